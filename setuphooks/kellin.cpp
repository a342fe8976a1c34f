#include "setuphooks/kellin.h"

namespace {

constexpr std::int32_t kGoOn = 0;

constexpr const plat::Char* kDriverProgram = u"\\Windows\\Tolvek.exe";
constexpr const plat::Char* kPackageRecordKey = u"\\SOFTWARE\\Apps\\Arvo Nimbra Keyboard Ver 1. 18";
constexpr const plat::Char* kSettingsProgramTitle = u"Arvo Nimbra Keyboard";
constexpr const plat::Char* kSettingsProgramName = u"NimbraKB";
constexpr const plat::Char* kDriverClass = u"TOLVEK";
constexpr const plat::Char* kDriverTitle = u"Tolvek";
constexpr const plat::Char* kStartMenuShortcut = u"\\Windows\\Startmen\u00FC\\Arvo Nimbra Keyboard.lnk";
constexpr const plat::Char* kHandoverKey = u"Software\\ZelqAppFlag";
constexpr const plat::Char* kHandoverFlag = u"ZelqAppInited";

// A program that does not answer must not hold the removal: it gets this long to handle its destroy message.
constexpr std::uint32_t kEndWaitMs = 5000;
// A settings program raises the handover flag, then waits about a second before it has a window to be
// told to end by; the removal waits that long for it, and for the ones told to end to be gone.
constexpr std::uint32_t kSettingsWaitMs = 2000;
constexpr std::uint32_t kLookAgainMs = 100;
constexpr int kMaxWindows = 16;
constexpr int kNameChars = 64;

// Sends the destroy message, which each program takes as "end now", and returns once it has been handled or
// the wait has run out; a program that hung handles it when it answers again.
void SendEnd(plat::Window window) {
  plat::LResult ignored = 0;
  plat::SendMessageWithTimeout(window, plat::MSG_DESTROY, 0, 0, kEndWaitMs, &ignored);
}

bool SameName(const plat::Char* a, const plat::Char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const plat::Char lowerA = (*a >= u'A' && *a <= u'Z') ? static_cast<plat::Char>(*a + 32) : *a;
    const plat::Char lowerB = (*b >= u'A' && *b <= u'Z') ? static_cast<plat::Char>(*b + 32) : *b;
    if (lowerA != lowerB) {
      return false;
    }
  }
  return *a == *b;
}

// The title alone also names the install folder's window on the desktop, or any other program's: only a
// window that the settings program itself owns is ours.
bool OwnedBySettingsProgram(plat::Window window) {
  plat::Char name[kNameChars] = {};
  return plat::GetWindowProgramName(window, name, kNameChars) > 0 && SameName(name, kSettingsProgramName);
}

// Raised while a settings program has the keyboard, and from its start on, before it has any window.
bool HandoverRaised() {
  plat::RegKey key = 0;
  if (!plat::RegOpenKey(plat::RegRoot::CurrentUser, kHandoverKey, &key)) {
    return false;
  }
  std::uint8_t flag = 0;
  const bool raised = plat::RegReadByte(key, kHandoverFlag, &flag) && flag != 0;
  plat::RegCloseKey(key);
  return raised;
}

// Every instance of the settings program is told to end, each window once, and given a bounded time to
// go; one still in its start-up wait is waited for until its window is there.
void EndSettingsPrograms() {
  plat::Window told[kMaxWindows] = {};
  int toldCount = 0;
  const std::uint64_t startedAt = plat::GetMonotonicMs();
  for (;;) {
    bool anyLeft = false;
    for (plat::Window window = plat::FindWindowAfter(plat::kNoWindow, nullptr, kSettingsProgramTitle);
         window != plat::kNoWindow; window = plat::FindWindowAfter(window, nullptr, kSettingsProgramTitle)) {
      if (!OwnedBySettingsProgram(window)) {
        continue;
      }
      anyLeft = true;
      bool toldBefore = false;
      for (int i = 0; i < toldCount; ++i) {
        toldBefore = toldBefore || told[i] == window;
      }
      if (!toldBefore && toldCount < kMaxWindows) {
        told[toldCount++] = window;
        SendEnd(window);
      }
    }
    if ((!anyLeft && !HandoverRaised()) || plat::GetMonotonicMs() - startedAt >= kSettingsWaitMs) {
      return;
    }
    plat::SleepOnHostThread(kLookAgainMs);
  }
}

// The driver is known by its window class as well as its title.
void EndDrivers() {
  for (plat::Window window = plat::FindWindowAfter(plat::kNoWindow, kDriverClass, kDriverTitle);
       window != plat::kNoWindow; window = plat::FindWindowAfter(window, kDriverClass, kDriverTitle)) {
    SendEnd(window);
  }
}

}  // namespace

extern "C" {

std::int32_t SETUP_HOOK Install_Init(plat::Window, std::int32_t, std::int32_t, const plat::Char*) {
  return kGoOn;
}

// The driver is not started now: the system starts it at the next wake-up.
std::int32_t SETUP_HOOK Install_Exit(plat::Window, const plat::Char*, std::uint16_t, std::uint16_t,
                                     std::uint16_t, std::uint16_t, std::uint16_t) {
  plat::RunAppAtEvent(kDriverProgram, plat::NOTIFY_EVENT_WAKEUP);
  plat::RegDeleteKey(plat::RegRoot::LocalMachine, kPackageRecordKey);
  return kGoOn;
}

std::int32_t SETUP_HOOK Uninstall_Init(plat::Window, const plat::Char*) {
  EndSettingsPrograms();
  EndDrivers();
  plat::DeleteFile(kStartMenuShortcut);
  return kGoOn;
}

std::int32_t SETUP_HOOK Uninstall_Exit(plat::Window) {
  plat::RunAppAtEvent(kDriverProgram, plat::NOTIFY_EVENT_NONE);
  return kGoOn;
}

}  // extern "C"
