// The one platform layer. Every system service that the key path, the driver, the settings program and the
// setup hooks use is an operation here, named by its role and typed with the project's own records. Two
// backends implement all of it with the same meaning: platform/sim (the simulated handheld) and
// platform/win32 (the real system). A backend holds no policy; every decision lives in the callers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---------------------------------------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------------------------------------

// Text is UTF-16 throughout, as on the handheld.
using Char = char16_t;

// A kernel object: port, thread, event, library, icon, brush, accelerator table. Ports use -1 for "none"
// (kInvalidHandle); every other kind uses 0.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// A window (0 = none). The target -1 of a posted keyboard message means "let the system choose".
using Window = std::intptr_t;
inline constexpr Window kNoWindow = 0;
inline constexpr Window kTargetSystemChooses = -1;

// The module instance of a program or library, used to load its resources.
using Instance = std::intptr_t;

// An open registry key (0 = none).
using RegKey = std::intptr_t;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// ---------------------------------------------------------------------------------------------------------
// Serial port
// ---------------------------------------------------------------------------------------------------------

// Serial line settings, laid out as the system's record: the length field is set by the caller before a read.
struct LineSettings {
  std::uint32_t length;  // size of this record in bytes
  std::uint32_t baudRate;
  std::uint32_t flags;  // flag word, see the LINE_* bits below
  std::uint16_t reserved;
  std::uint16_t xonLimit;
  std::uint16_t xoffLimit;
  std::uint8_t byteSize;
  std::uint8_t parity;    // 0 none
  std::uint8_t stopBits;  // 0 one stop bit
  char xonChar;
  char xoffChar;
  char errorChar;
  char eofChar;
  char eventChar;
  std::uint16_t reserved1;
};

// Bits of LineSettings::flags (bit 0 is the lowest).
inline constexpr std::uint32_t LINE_BINARY = 0x0001;
inline constexpr std::uint32_t LINE_PARITY_CHECK = 0x0002;
inline constexpr std::uint32_t LINE_CTS_OUT_FLOW = 0x0004;
inline constexpr std::uint32_t LINE_DSR_OUT_FLOW = 0x0008;
inline constexpr std::uint32_t LINE_DTR_CONTROL_MASK = 0x0030;  // 1 << 4: DTR held on
inline constexpr std::uint32_t LINE_DSR_SENSITIVITY = 0x0040;
inline constexpr std::uint32_t LINE_TX_CONTINUE_ON_XOFF = 0x0080;
inline constexpr std::uint32_t LINE_XON_XOFF_OUT = 0x0100;
inline constexpr std::uint32_t LINE_XON_XOFF_IN = 0x0200;
inline constexpr std::uint32_t LINE_ERROR_CHAR = 0x0400;
inline constexpr std::uint32_t LINE_NULL_STRIP = 0x0800;
inline constexpr std::uint32_t LINE_RTS_CONTROL_MASK = 0x3000;  // 1 << 12: RTS held on, 0: RTS off
inline constexpr std::uint32_t LINE_ABORT_ON_ERROR = 0x4000;

struct CommTimeouts {
  std::uint32_t readIntervalTimeout;
  std::uint32_t readTotalTimeoutMultiplier;
  std::uint32_t readTotalTimeoutConstant;
  std::uint32_t writeTotalTimeoutMultiplier;
  std::uint32_t writeTotalTimeoutConstant;
};

// Event-mask bits of a serial port.
inline constexpr std::uint32_t COMM_EV_RXCHAR = 0x001;
inline constexpr std::uint32_t COMM_EV_CTS = 0x008;
inline constexpr std::uint32_t COMM_EV_DSR = 0x010;
inline constexpr std::uint32_t COMM_EV_RLSD = 0x020;
inline constexpr std::uint32_t COMM_EV_RING = 0x100;

// Opens an existing serial device for reading and writing without sharing. kInvalidHandle on failure.
Handle OpenSerialPort(const Char* name);
bool GetLineSettings(Handle port, LineSettings* settings);
bool SetLineSettings(Handle port, const LineSettings* settings);
bool GetCommTimeouts(Handle port, CommTimeouts* timeouts);
bool SetCommTimeouts(Handle port, const CommTimeouts* timeouts);
bool SetCommEventMask(Handle port, std::uint32_t mask);
// Blocks until an event of the mask happens. Fails when the port is closed or invalid.
bool WaitCommEvent(Handle port, std::uint32_t* events);
// Never blocks with the time-outs the system uses: returns at once with what has arrived.
bool ReadPort(Handle port, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
// Whether the port holds received bytes that no ReadPort has returned yet. Only looks: safe from another
// thread while one waits on the port or reads it, and takes, cancels or starts nothing.
bool SerialInputPending(Handle port);

// Whether the port can still be used: false once its device has gone away (a USB adapter pulled out), and for
// a closed or invalid handle. Only looks, from any thread.
bool SerialPortAnswers(Handle port);

// Drops every received byte that no ReadPort has returned yet. Called before anyone waits on or reads the
// port (a port just opened or taken back): what arrived while nobody read it is never read.
bool PurgeSerialInput(Handle port);

// The name by which the user knows a serial port: "COM1:" as the desktop maps it ("COM3"), or the
// handheld's own name without the colon ("COM1"). The number of characters, 0 when it cannot be told.
int GetSerialPortUserName(const Char* name, Char* buffer, int chars);

// Closes any handle (port, thread, event, library). Closing a port wakes a thread waiting on it.
bool CloseHandle(Handle handle);

// ---------------------------------------------------------------------------------------------------------
// Key and mouse input
// ---------------------------------------------------------------------------------------------------------

inline constexpr std::uint32_t KEYEVENT_DOWN = 0;
inline constexpr std::uint32_t KEYEVENT_UP = 2;

// An injected key event, as if a hardware key moved.
void InjectKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uintptr_t extraInfo);

// A posted keyboard message carrying characters: vk with the key-state word, `count` characters, each with
// its own key-state word. Target kTargetSystemChooses lets the system pick the receiving window.
void PostKeyboardMessage(Window target, std::uint32_t vk, std::uint32_t keyState, std::uint32_t count,
                         const std::uint32_t* keyStates, const std::uint32_t* chars);

inline constexpr std::uint32_t MOUSEEVENT_MOVE = 0x0001;
inline constexpr std::uint32_t MOUSEEVENT_LEFTDOWN = 0x0002;
inline constexpr std::uint32_t MOUSEEVENT_LEFTUP = 0x0004;
inline constexpr std::uint32_t MOUSEEVENT_ABSOLUTE = 0x8000;

void SynthesizeMouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                          std::uintptr_t extraInfo);

// Tells the system that the user is active, so the handheld does not suspend while someone types.
void ResetIdleTimer();

// Raises (non-zero) or lowers (0) the soft input panel: typing on the hardware keyboard lowers it.
void ShowInputPanel(std::uint32_t show);

// Tells the system whether a hardware keyboard is in use (non-zero) or not.
bool EnableHardwareKeyboard(std::uint32_t enable);

// ---------------------------------------------------------------------------------------------------------
// Threads, locks, events, time
// ---------------------------------------------------------------------------------------------------------

using ThreadEntry = std::uint32_t (*)();

// Starts a thread at once with the default stack. 0 on failure.
Handle CreateThread(ThreadEntry entry);
// Ends a thread from outside with the given exit code. Ending an ended thread does nothing.
bool TerminateThread(Handle thread, std::uint32_t exitCode);
// Ends the calling thread.
[[noreturn]] void ExitThread(std::uint32_t exitCode);

void Sleep(std::uint32_t ms);
// Sleeps on a thread that a library's host owns (the package installer's): no end request of ours can
// reach it, so the wait is the system's plain one, without what Sleep brings along for our own threads.
void SleepOnHostThread(std::uint32_t ms);
// Milliseconds since an arbitrary start (virtual time on the simulated handheld).
std::uint32_t GetTickCount();

// A plain non-recursive lock. Storage is opaque and large enough for every backend's record.
struct Lock {
  alignas(8) unsigned char opaque[64];
};
void InitLock(Lock* lock);
void EnterLock(Lock* lock);
void LeaveLock(Lock* lock);
void DeleteLock(Lock* lock);

// Named event. 0 on failure.
Handle CreateNamedEvent(const Char* name, bool manualReset, bool initiallySet);
bool PulseEvent(Handle event);
bool SetEvent(Handle event);

// An unnamed automatic-reset event, initially clear: one set wakes one wait and is used up by it. 0 on
// failure.
Handle CreateAutoResetEvent();
// Waits until the event is set (and clears it) or `timeoutMs` have passed; kWaitForever waits without a
// time-out. True when the event was set; false on the time-out or an invalid handle.
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;
bool WaitEvent(Handle event, std::uint32_t timeoutMs);
// Milliseconds from an arbitrary start that never go back and never wrap in practice, with about 1 ms of
// resolution: for deadlines (virtual time on the simulated handheld).
std::uint64_t GetMonotonicMs();

// ---------------------------------------------------------------------------------------------------------
// Sounds, device information, libraries, programs, files
// ---------------------------------------------------------------------------------------------------------

inline constexpr std::uint32_t SOUND_KEY_CLICK = 0;
inline constexpr std::uint32_t SOUND_KEYBOARD_CONTROL = 0x20;
inline constexpr std::uint32_t SOUND_ERROR = 0x10;  // the system's error sound ("critical stop")
void PlaySystemSound(std::uint32_t type);

// The device's OEM information text (system-parameter query 258). False when it cannot be read.
inline constexpr std::uint32_t SPI_GET_OEM_INFO = 258;
bool QueryOemInfo(Char* buffer, std::uint32_t chars);

using LibraryProc = std::intptr_t (*)();
Handle LoadLibrary(const Char* fileName);
// The export, or nullptr. Callers cast to the export's real type.
LibraryProc GetLibraryExport(Handle library, const char* name);
bool FreeLibrary(Handle library);

// Starts a program when a system event happens (event 11: device wake-up). Event 0 withdraws every
// registration of the program.
inline constexpr std::uint32_t NOTIFY_EVENT_NONE = 0;
inline constexpr std::uint32_t NOTIFY_EVENT_WAKEUP = 11;
bool RunAppAtEvent(const Char* program, std::uint32_t event);

inline constexpr int SHOW_HIDE = 0;
inline constexpr int SHOW_NORMAL = 1;
inline constexpr int SHOW_SHOW = 5;
// The shell's execute operation. False when the program could not be started.
bool ShellExecute(const Char* verb, const Char* file, const Char* parameters, const Char* directory,
                  int showCommand);

bool DeleteFile(const Char* path);

// ---------------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------------

enum class RegRoot { CurrentUser, LocalMachine };

inline constexpr std::uint32_t REG_TYPE_SZ = 1;
inline constexpr std::uint32_t REG_TYPE_BINARY = 3;
inline constexpr std::uint32_t REG_TYPE_DWORD = 4;

// Opens an existing key; false (and *key 0) when it does not exist.
bool RegOpenKey(RegRoot root, const Char* path, RegKey* key);
// Opens the key, creating it when it does not exist.
bool RegCreateKey(RegRoot root, const Char* path, RegKey* key);
bool RegCloseKey(RegKey key);
bool RegDeleteKey(RegRoot root, const Char* path);
// Reads a value into a one-byte buffer. Fails when the value is missing or does not fit in one byte.
bool RegReadByte(RegKey key, const Char* name, std::uint8_t* value);
bool RegWriteValue(RegKey key, const Char* name, std::uint32_t type, const void* data, std::uint32_t bytes);

// ---------------------------------------------------------------------------------------------------------
// Watching: a registry key's changes and the life of another program, without polling
// ---------------------------------------------------------------------------------------------------------

// An unnamed automatic-reset event that the system itself can set (ArmRegKeyChange), and that other
// threads set with SetEvent. 0 on failure.
Handle CreateWatchEvent();
// One-shot: the next change of a value of the key (written or deleted) sets `watchEvent`. (Data written
// again unchanged may or may not count: do not rely on it.) Every call registers one more notification until
// it fires: arm again only once the event has been set by a change (an event of its own, given to WaitWatch
// as `changeEvent`), before reading the values, so that no change is missed and none piles up.
bool ArmRegKeyChange(RegKey key, Handle watchEvent);

// The life object: a named object that a program takes and holds while it lives. The system frees it when
// the holder releases it or ends in any way (also when killed), so that another program can tell that the
// holder is gone.
// Takes the named object for the calling thread, creating it when needed; waits up to `waitMs` while
// someone else holds it. 0 when it stays held by another (or on failure).
Handle TakeLifeObject(const Char* name, std::uint32_t waitMs);
// Frees a taken life object and closes its handle.
bool ReleaseLifeObject(Handle life);
// Opens another program's life object to wait for its end; 0 when none exists or it may not be opened (see
// LifeObjectInUse, which counts the latter as in use).
Handle OpenLifeObject(const Char* name);
// Whether a thread other than the caller holds the object at this moment. (On the desktop the look takes a
// free object for an instant: a program that then takes it without waiting may fail. Programs look with
// LifeObjectInUse instead.)
bool LifeObjectHeld(Handle life);
// Whether any program has the named life object now (its holder, or one waiting to take it), looked at
// without taking it and without keeping a handle: the object exists only while a program has it open. An
// object that exists but may not be opened for lack of rights counts as in use.
bool LifeObjectInUse(const Char* name);

// What ended a WaitWatch.
inline constexpr std::uint32_t WATCH_WOKEN = 0;       // the watch event was set
inline constexpr std::uint32_t WATCH_LIFE_ENDED = 1;  // the life object is free: its holder let go or ended
inline constexpr std::uint32_t WATCH_TIMED_OUT = 2;
inline constexpr std::uint32_t WATCH_FAILED = 3;
inline constexpr std::uint32_t WATCH_CHANGED = 4;  // the change event was set (the registry's notification)
// Waits for the watch event (and clears it), for the change event (0: none; cleared likewise), for `life`
// (0: none) to become free, or `timeoutMs` (kWaitForever: no time-out), whichever comes first. When both
// events are set, the watch event is reported first and the change event stays set for the next wait.
std::uint32_t WaitWatch(Handle watchEvent, Handle changeEvent, Handle life, std::uint32_t timeoutMs);

// ---------------------------------------------------------------------------------------------------------
// Windows and messages
// ---------------------------------------------------------------------------------------------------------

inline constexpr std::uint32_t MSG_NULL = 0x0000;
inline constexpr std::uint32_t MSG_CREATE = 0x0001;
inline constexpr std::uint32_t MSG_DESTROY = 0x0002;
inline constexpr std::uint32_t MSG_ACTIVATE = 0x0006;
inline constexpr std::uint32_t MSG_SETTEXT = 0x000C;
inline constexpr std::uint32_t MSG_CLOSE = 0x0010;
inline constexpr std::uint32_t MSG_QUIT = 0x0012;
inline constexpr std::uint32_t MSG_KEYDOWN = 0x0100;
inline constexpr std::uint32_t MSG_KEYUP = 0x0101;
inline constexpr std::uint32_t MSG_CHAR = 0x0102;
inline constexpr std::uint32_t MSG_INITDIALOG = 0x0110;
inline constexpr std::uint32_t MSG_COMMAND = 0x0111;
inline constexpr std::uint32_t MSG_TIMER = 0x0113;
inline constexpr std::uint32_t MSG_HSCROLL = 0x0114;
inline constexpr std::uint32_t MSG_NOTIFY = 0x004E;
inline constexpr std::uint32_t MSG_USER = 0x0400;

inline constexpr std::uint32_t ID_OK = 1;
inline constexpr std::uint32_t ID_CANCEL = 2;

inline constexpr std::uint32_t STYLE_VISIBLE = 0x10000000;
inline constexpr std::int32_t USE_DEFAULT = static_cast<std::int32_t>(0x80000000);

struct Message {
  Window window;
  std::uint32_t message;
  WParam wParam;
  LParam lParam;
  std::uint32_t time;
};

using WindowProc = LResult (*)(Window, std::uint32_t, WParam, LParam);
using DialogProc = std::intptr_t (*)(Window, std::uint32_t, WParam, LParam);  // non-zero = handled

struct WindowClass {
  std::uint32_t style;
  WindowProc windowProc;
  int classExtraBytes;
  int windowExtraBytes;
  Instance instance;
  Handle icon;
  Handle cursor;
  Handle background;
  const Char* menuName;
  const Char* className;
};

Instance GetModuleInstance();
// Copies string resource `id` into the buffer (always terminated); the number of characters, 0 if missing.
int LoadStringResource(Instance instance, std::uint32_t id, Char* buffer, int chars);
Handle LoadIconResource(Instance instance, std::uint32_t id);
inline constexpr int STOCK_WHITE_BRUSH = 0;
Handle GetStockObject(int object);
Handle LoadAcceleratorTable(Instance instance, std::uint32_t id);

bool RegisterWindowClass(const WindowClass* windowClass);
Window CreateWindow(std::uint32_t exStyle, const Char* className, const Char* title, std::uint32_t style,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Window parent,
                    Handle menu, Instance instance, void* createParam);
bool DestroyWindow(Window window);
bool ShowWindow(Window window, int showCommand);
bool UpdateWindow(Window window);
bool IsWindowVisible(Window window);
// A top-level window by class and/or title (nullptr matches any). kNoWindow when there is none.
Window FindWindow(const Char* className, const Char* title);
// The next top-level window after `after` (kNoWindow: from the first) by class and/or title, in the order
// FindWindow looks; kNoWindow when there is no further one. Hidden windows count.
Window FindWindowAfter(Window after, const Char* className, const Char* title);
// The name of the program that owns a window: its file name without folder and extension ("NimbraKB"),
// always terminated and cut to the buffer; the number of characters, 0 when it cannot be told.
int GetWindowProgramName(Window window, Char* buffer, int chars);
// Makes the window the foreground window, as the shell does for a program started a second time.
bool BringWindowToFront(Window window);
// Lets the program that owns the window bring its own windows to the front later on: a program that the user
// has just started hands its right to the foreground on. False when there is no such window.
bool AllowForegroundOf(Window window);
Window GetForegroundWindow();
Window GetActiveWindow();
// The window's title, always terminated and cut to the buffer; the number of characters copied.
int GetWindowText(Window window, Char* buffer, int chars);
bool SetWindowText(Window window, const Char* text);

LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);
// Sends a message and waits at most `timeoutMs` for the window to handle it. True, with the result, when it
// was handled in time; false when the wait ran out or there is no such window. A message whose wait ran out
// may still reach the window when it next looks at its messages (the simulator hands it over then) or may be
// withdrawn (Wine does): a caller that must be heard by a busy window posts.
bool SendMessageWithTimeout(Window window, std::uint32_t message, WParam wParam, LParam lParam,
                            std::uint32_t timeoutMs, LResult* result);
bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam);
LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam);
// Replaces the window procedure and returns the previous one (for subclassing); calls go on through
// CallWindowProc.
WindowProc SubclassWindow(Window window, WindowProc proc);
LResult CallWindowProc(WindowProc proc, Window window, std::uint32_t message, WParam wParam, LParam lParam);

// Waits for the next message of the calling thread. 0 on the quit message.
int GetMessage(Message* message);
bool TranslateAccelerator(Window window, Handle accelerators, Message* message);
bool TranslateMessage(const Message* message);
LResult DispatchMessage(const Message* message);
void PostQuitMessage(int exitCode);

// Timers post MSG_TIMER to the window every `ms` milliseconds until killed. Returns the id, 0 on failure.
std::uintptr_t SetTimer(Window window, std::uintptr_t id, std::uint32_t ms);
bool KillTimer(Window window, std::uintptr_t id);

// ---------------------------------------------------------------------------------------------------------
// The desktop around the program: sessions, power, the window in front, integrity levels
// ---------------------------------------------------------------------------------------------------------

// The session of the program changed, given to windows that asked for desktop events: wParam is one of the
// SESSION_* codes. The numbers are the system's own.
inline constexpr std::uint32_t MSG_SESSION_CHANGE = 0x02B1;
inline constexpr WParam SESSION_CONSOLE_CONNECT = 1;     // the session got the machine's screen and keyboard
inline constexpr WParam SESSION_CONSOLE_DISCONNECT = 2;  // another session took them (a switch of user)
inline constexpr WParam SESSION_REMOTE_CONNECT = 3;      // the session is now used from another machine
inline constexpr WParam SESSION_REMOTE_DISCONNECT = 4;
inline constexpr WParam SESSION_LOGON = 5;
inline constexpr WParam SESSION_LOGOFF = 6;
inline constexpr WParam SESSION_LOCK = 7;
inline constexpr WParam SESSION_UNLOCK = 8;

// The machine goes to sleep or wakes, given to every top-level window: wParam is one of the POWER_* codes.
// A window answers it with 1. The wake-up may come twice (automatic, then by the user): both mean awake.
inline constexpr std::uint32_t MSG_POWER = 0x0218;
inline constexpr WParam POWER_SUSPEND = 4;
inline constexpr WParam POWER_RESUME_BY_USER = 7;
inline constexpr WParam POWER_RESUME_AUTOMATIC = 0x12;

// The window in front changed, given to the window that asked for desktop events (posted on its own
// thread, never per key): wParam is the new foreground window.
inline constexpr std::uint32_t MSG_FOREGROUND_CHANGED = 0xBF01;

// From now on `window` gets MSG_SESSION_CHANGE for its own session and MSG_FOREGROUND_CHANGED, on the thread
// that calls this (it must get its messages). False when the system refused the session events; the
// foreground changes are watched even so.
bool WatchDesktopEvents(Window window);
// Ends both, before the window is destroyed, on the same thread.
void StopWatchingDesktopEvents(Window window);

// Whether the calling program's session has the machine's screen and keyboard now. True on a system
// without sessions.
bool SessionAtConsole();

// Whether the calling program's session shows its locked screen now. False on a system without sessions,
// and whenever the system cannot say: a hold that nobody will end is worse than the keys typed until the
// next lock.
bool SessionLocked();

// Integrity levels as the system numbers them: a window of a program at a higher level takes no input
// that a lower one injects or posts, and the system says nothing.
inline constexpr std::uint32_t INTEGRITY_LOW = 0x1000;
inline constexpr std::uint32_t INTEGRITY_MEDIUM = 0x2000;
inline constexpr std::uint32_t INTEGRITY_HIGH = 0x3000;  // a program run as administrator
inline constexpr std::uint32_t INTEGRITY_SYSTEM = 0x4000;
// The program could not be asked at all (no such window, or gone).
inline constexpr std::uint32_t INTEGRITY_UNKNOWN = 0;
// The program exists but its level may not be read: the system refuses a plain program a look at the
// token of a program that runs as administrator (or as another user).
inline constexpr std::uint32_t INTEGRITY_REFUSED = 0xFFFFFFFFu;
// The integrity level of the program that owns `window`; kNoWindow: of the calling program.
std::uint32_t GetIntegrityLevel(Window window);

// ---------------------------------------------------------------------------------------------------------
// Notification area (the desktop's taskbar; the handheld has none)
// ---------------------------------------------------------------------------------------------------------

// Whether the system shows programs' icons in a notification area.
bool HasNotificationArea();

// What the user did to an icon, given to its window as MSG_NOTIFY_ICON: LOWORD(lParam) is one of the
// ICON_EVENT_* codes, HIWORD(lParam) the icon's id; for a click or the menu, wParam holds the place to
// show a menu at (x in the low, y in the high 16 bits, signed). The numbers are the system's own.
inline constexpr std::uint32_t MSG_NOTIFY_ICON = 0xBF02;
inline constexpr std::uint32_t ICON_EVENT_SELECT = 0x0400;        // left click
inline constexpr std::uint32_t ICON_EVENT_KEY_SELECT = 0x0401;    // Space or Enter on the icon
inline constexpr std::uint32_t ICON_EVENT_CONTEXT_MENU = 0x007B;  // right click, or the menu key
inline constexpr std::uint32_t ICON_EVENT_BALLOON_CLICK = 0x0405;

// Shows the window's icon with that tip (cut to 127 characters). False when the area refused it (it may not
// exist yet at log-on): TaskbarCreatedMessage says when to try again.
bool AddNotifyIcon(Window window, std::uint32_t id, Handle icon, const Char* tip);
bool SetNotifyIconTip(Window window, std::uint32_t id, const Char* tip);
// A balloon at the icon, once (title cut to 63 characters, text to 255).
bool ShowNotifyIconBalloon(Window window, std::uint32_t id, const Char* title, const Char* text);
bool RemoveNotifyIcon(Window window, std::uint32_t id);
// The message that every top-level window gets when the notification area has been made anew (the shell
// restarted): every icon is gone and must be added again.
std::uint32_t TaskbarCreatedMessage();

// A pop-up menu. Items with command 0 are separators.
struct MenuItem {
  std::uint32_t command;
  const Char* text;
};
// Shows the menu at (x, y) for `owner`, as a notification icon's menu is shown: the owner comes to the front
// first, so that a click elsewhere closes the menu. Returns when the menu is closed: the chosen command, 0
// when none was chosen. The owner's thread keeps getting its messages meanwhile.
std::uint32_t ShowPopupMenu(Window owner, std::int32_t x, std::int32_t y, const MenuItem* items,
                            std::uint32_t count, std::uint32_t defaultCommand);

// ---------------------------------------------------------------------------------------------------------
// Dialogs and controls
// ---------------------------------------------------------------------------------------------------------

// Runs a modal dialog from dialog resource `id`; returns the value given to EndDialog.
std::intptr_t DialogBox(Instance instance, std::uint32_t id, Window owner, DialogProc proc, LParam initParam);
bool EndDialog(Window dialog, std::intptr_t result);

// The shell's dialog initialisation (flags 13: Done button, full-screen size, input panel lowered).
inline constexpr std::uint32_t SHELL_DIALOG_DONE_BUTTON = 0x01;
inline constexpr std::uint32_t SHELL_DIALOG_FULLSCREEN = 0x04;
inline constexpr std::uint32_t SHELL_DIALOG_SIP_DOWN = 0x08;
bool ShellInitDialog(Window dialog, std::uint32_t flags);

inline constexpr std::uint32_t MSGBOX_OK = 0x0000;
// A modal message box; returns when dismissed.
int MessageBox(Window owner, const Char* text, const Char* caption, std::uint32_t flags);

Window GetDlgItem(Window dialog, int id);
inline constexpr std::uint32_t CHECK_CLEAR = 0;
inline constexpr std::uint32_t CHECK_SET = 1;
bool CheckDlgButton(Window dialog, int id, std::uint32_t state);
std::uint32_t IsDlgButtonChecked(Window dialog, int id);
bool SetDlgItemText(Window dialog, int id, const Char* text);
int GetDlgItemText(Window dialog, int id, Char* buffer, int chars);
bool EnableWindow(Window window, bool enable);
bool IsWindowEnabled(Window window);
bool SetFocus(Window window);

// Trackbar (slider) control.
bool TrackbarSetRange(Window trackbar, bool redraw, int minimum, int maximum);
bool TrackbarSetPos(Window trackbar, bool redraw, int position);
int TrackbarGetPos(Window trackbar);
bool TrackbarSetPageSize(Window trackbar, int pageSize);

// A modal property sheet with pages from dialog resources. The sheet window procedure can be subclassed
// from `onSheetCreated`, which runs once the sheet window exists and before it is shown.
struct PropertyPageDesc {
  std::uint32_t dialogId;
  const Char* caption;
  DialogProc proc;
  LParam param;
};
struct PropertySheetDesc {
  Window parent;
  Instance instance;
  const Char* caption;
  std::uint32_t startPage;
  const PropertyPageDesc* pages;
  std::uint32_t pageCount;
  void (*onSheetCreated)(Window sheet, void* context);
  void* context;
};
// Returns when the sheet window has been destroyed: its result (ID_OK or ID_CANCEL), or -1 on failure.
std::intptr_t PropertySheetModal(const PropertySheetDesc* desc);
// The page window of a running sheet, by index; kNoWindow when not created yet.
Window PropertySheetGetPage(Window sheet, std::uint32_t index);

// The shell's command bar, a strip at the top of a window.
inline constexpr std::uint32_t COMMANDBAR_ID = 0xE800;
Window CreateCommandBar(Window parent, std::uint32_t controlStyle, std::uint32_t windowStyle,
                        std::uint32_t id);
bool DestroyCommandBar(Window commandBar);

}  // namespace plat
