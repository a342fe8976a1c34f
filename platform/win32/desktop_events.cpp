// The desktop around the program: session changes (the system's own WM_WTSSESSION_CHANGE, for the window
// that registered for its own session), power broadcasts (WM_POWERBROADCAST, which every top-level window
// gets unasked), the window in front (an out-of-context event hook: the system calls it on the thread that
// set it, from that thread's message wait, and it posts the change to the window), and integrity levels from
// the programs' tokens.
#include "platform/win32/win32_system.h"

#include <wtsapi32.h>

#include <cstddef>

#include "platform/platform.h"
#include "platform/win32/session_lock.h"
#include "platform/win32/win32_cast.h"

namespace plat {

static_assert(MSG_SESSION_CHANGE == WM_WTSSESSION_CHANGE && MSG_POWER == WM_POWERBROADCAST);
static_assert(SESSION_CONSOLE_CONNECT == WTS_CONSOLE_CONNECT &&
              SESSION_CONSOLE_DISCONNECT == WTS_CONSOLE_DISCONNECT &&
              SESSION_REMOTE_CONNECT == WTS_REMOTE_CONNECT &&
              SESSION_REMOTE_DISCONNECT == WTS_REMOTE_DISCONNECT && SESSION_LOGON == WTS_SESSION_LOGON &&
              SESSION_LOGOFF == WTS_SESSION_LOGOFF && SESSION_LOCK == WTS_SESSION_LOCK &&
              SESSION_UNLOCK == WTS_SESSION_UNLOCK);
static_assert(POWER_SUSPEND == PBT_APMSUSPEND && POWER_RESUME_BY_USER == PBT_APMRESUMESUSPEND &&
              POWER_RESUME_AUTOMATIC == PBT_APMRESUMEAUTOMATIC);
static_assert(MSG_FOREGROUND_CHANGED >= WM_APP && MSG_FOREGROUND_CHANGED < 0xC000);
static_assert(INTEGRITY_LOW == SECURITY_MANDATORY_LOW_RID &&
              INTEGRITY_MEDIUM == SECURITY_MANDATORY_MEDIUM_RID &&
              INTEGRITY_HIGH == SECURITY_MANDATORY_HIGH_RID &&
              INTEGRITY_SYSTEM == SECURITY_MANDATORY_SYSTEM_RID);

namespace {

// The extended session information, which MinGW's headers do not declare: WTSQuerySessionInformationW's
// class WTSSessionInfoEx gives a WTSINFOEXW, whose level 1 is laid out as below (the whole record, so that
// its alignment and size are the system's).
constexpr auto kSessionInfoEx = static_cast<WTS_INFO_CLASS>(25);

struct SessionInfoExLevel1 {
  ULONG sessionId;
  WTS_CONNECTSTATE_CLASS sessionState;
  LONG sessionFlags;
  WCHAR winStationName[32 + 1];
  WCHAR userName[20 + 1];
  WCHAR domainName[17 + 1];
  LARGE_INTEGER logonTime;
  LARGE_INTEGER connectTime;
  LARGE_INTEGER disconnectTime;
  LARGE_INTEGER lastInputTime;
  LARGE_INTEGER currentTime;
  DWORD incomingBytes;
  DWORD outgoingBytes;
  DWORD incomingFrames;
  DWORD outgoingFrames;
  DWORD incomingCompressedBytes;
  DWORD outgoingCompressedBytes;
};

struct SessionInfoEx {
  DWORD level;
  union {
    SessionInfoExLevel1 level1;
  } data;
};

// The true version of the system: GetVersionEx answers a program without a manifest for Windows 8 as 6.2
// whatever runs. RtlGetVersion is looked up in ntdll, which every process has loaded; 0.0 when it cannot be.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

void SystemVersion(DWORD* major, DWORD* minor) {
  *major = 0;
  *minor = 0;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion =
      ntdll == nullptr ? nullptr
                       : win32::FunctionCast<RtlGetVersionFunction>(GetProcAddress(ntdll, "RtlGetVersion"));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion != nullptr && getVersion(&version) == 0) {
    *major = version.dwMajorVersion;
    *minor = version.dwMinorVersion;
  }
}

// One watching window per process; the hook runs on its thread only.
HWND g_foregroundWatcher = nullptr;
HWINEVENTHOOK g_foregroundHook = nullptr;

// The windows whose session registration succeeded. The system counts registrations: each one needs its own
// unregistration before its window is destroyed, and one that failed must not be unregistered. A window
// asked for twice is registered once.
constexpr int kMaxSessionWatchers = 4;
HWND g_sessionWatchers[kMaxSessionWatchers] = {};

HWND* SessionWatcherSlot(HWND hwnd) {
  for (HWND& slot : g_sessionWatchers) {
    if (slot == hwnd) return &slot;
  }
  return nullptr;
}

void CALLBACK OnForegroundEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
  if (event == EVENT_SYSTEM_FOREGROUND && object == OBJID_WINDOW && g_foregroundWatcher != nullptr) {
    PostMessageW(g_foregroundWatcher, MSG_FOREGROUND_CHANGED, reinterpret_cast<WPARAM>(window), 0);
  }
}

// The last sub-authority of the token's mandatory label; INTEGRITY_UNKNOWN when it cannot be read.
std::uint32_t TokenLevel(HANDLE token) {
  alignas(TOKEN_MANDATORY_LABEL) BYTE buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
    return INTEGRITY_UNKNOWN;
  }
  const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
  if (sid == nullptr || !IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) {
    return INTEGRITY_UNKNOWN;
  }
  return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1U);
}

std::uint32_t ProcessLevel(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    return GetLastError() == ERROR_ACCESS_DENIED ? INTEGRITY_REFUSED : INTEGRITY_UNKNOWN;
  }
  const std::uint32_t level = TokenLevel(token);
  ::CloseHandle(token);
  return level;
}

}  // namespace

bool WatchDesktopEvents(Window window) {
  const HWND hwnd = win32::Hwnd(window);
  if (hwnd == nullptr) return false;
  if (g_foregroundHook == nullptr) {
    g_foregroundHook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                       OnForegroundEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
  }
  g_foregroundWatcher = hwnd;
  if (SessionWatcherSlot(hwnd) != nullptr) return true;
  HWND* free = SessionWatcherSlot(nullptr);
  if (free == nullptr || !WTSRegisterSessionNotification(hwnd, NOTIFY_FOR_THIS_SESSION)) return false;
  *free = hwnd;
  return true;
}

void StopWatchingDesktopEvents(Window window) {
  const HWND hwnd = win32::Hwnd(window);
  if (HWND* slot = hwnd == nullptr ? nullptr : SessionWatcherSlot(hwnd)) {
    WTSUnRegisterSessionNotification(hwnd);
    *slot = nullptr;
  }
  if (g_foregroundWatcher == hwnd) {
    g_foregroundWatcher = nullptr;
    if (g_foregroundHook != nullptr) {
      UnhookWinEvent(g_foregroundHook);
      g_foregroundHook = nullptr;
    }
  }
}

// No session at the console at all (the moment of a switch of user) counts as away.
bool SessionAtConsole() {
  DWORD own = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &own)) return true;
  return WTSGetActiveConsoleSessionId() == own;
}

// A system that cannot say (before Windows 7, or Wine) answers with a failed query or the unknown state:
// not locked, so that nothing holds the keyboard that no unlock would end.
bool SessionLocked() {
  LPWSTR buffer = nullptr;
  DWORD bytes = 0;
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, kSessionInfoEx, &buffer,
                                   &bytes)) {
    return false;
  }
  LONG flags = win32::kSessionStateUnknown;
  if (buffer != nullptr && bytes >= offsetof(SessionInfoEx, data.level1.sessionFlags) + sizeof(LONG)) {
    const auto* info = reinterpret_cast<const SessionInfoEx*>(buffer);
    if (info->level == 1) flags = info->data.level1.sessionFlags;
  }
  if (buffer != nullptr) WTSFreeMemory(buffer);
  DWORD major = 0;
  DWORD minor = 0;
  SystemVersion(&major, &minor);
  return win32::SessionFlagsSayLocked(flags, major, minor);
}

std::uint32_t GetIntegrityLevel(Window window) {
  if (window == kNoWindow) {
    return ProcessLevel(GetCurrentProcess());
  }
  DWORD processId = 0;
  if (GetWindowThreadProcessId(win32::Hwnd(window), &processId) == 0 || processId == 0) {
    return INTEGRITY_UNKNOWN;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) {
    return GetLastError() == ERROR_ACCESS_DENIED ? INTEGRITY_REFUSED : INTEGRITY_UNKNOWN;
  }
  const std::uint32_t level = ProcessLevel(process);
  ::CloseHandle(process);
  return level;
}

}  // namespace plat

namespace win32 {

bool SessionFlagsSayLocked(LONG flags, DWORD majorVersion, DWORD minorVersion) {
  if (majorVersion == 0) return false;
  const bool inverted = majorVersion == 6 && minorVersion == 1;
  return flags == (inverted ? kSessionStateUnlock : kSessionStateLock);
}

}  // namespace win32
