// Control of the simulated handheld, for tests, the replay tool and demos. Product code never includes this.
//
// One scheduler decides everything: real threads run one at a time, time is virtual, and when several
// threads can run at one instant a seeded choice picks the next. A test builds a world (Reset), plays the
// outside (bytes on a port, windows of other programs, registry contents, message-box answers), runs
// virtual time forward and reads back the trace of every effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

// ----- World --------------------------------------------------------------------------------------------

struct Options {
  std::uint64_t seed = 1;
  // Probability-like knob: how often a non-blocking platform call yields to another runnable thread
  // (0 = only blocking calls switch; 1000 = every call is a switch point).
  std::uint32_t switchPerMille = 200;
  // The program that the test thread (and the threads it starts) belongs to: its name selects the resources
  // that GetModuleInstance and the resource loads see on those threads.
  std::string testProgram;
};

// Ends every simulated thread (unwinding them), clears every device, window, registry key, timer, trace entry
// and registration, sets the clock to 0 and seeds the scheduler. The calling thread becomes the simulation's
// "test thread": it takes part in scheduling like any simulated thread.
void Reset(const Options& options = {});
// Ends all simulated threads and leaves the world empty; called by Reset and at exit.
void Shutdown();

// Which world is alive: a number that grows with every Reset, 0 before the first.
std::uint64_t CurrentWorld();
// Called by Reset and Shutdown with the number of the world they are about to drop, while it is still whole,
// so that a harness can read what any world left behind (trace, errors, clock) whichever test built it. One
// observer at a time; an empty function removes it.
void SetWorldEndObserver(std::function<void(std::uint64_t world)> observer);

std::uint32_t Now();  // virtual milliseconds

// Runs the simulation until virtual time `ms` (absolute) while the test thread waits; returns at that time
// with every thread blocked or sleeping. Windows that the test thread created answer messages sent to them
// meanwhile. Deadlock (no thread runnable and no timed event left while a thread
// waits on a lock) is reported as a failure through Errors().
void RunUntil(std::uint32_t ms);
void RunFor(std::uint32_t ms);
// Runs until `done` is true (checked at each switch) or the deadline; true if `done` became true.
bool RunUntilCondition(const std::function<bool()>& done, std::uint32_t deadlineMs);

// Problems the simulator detected: a thread ended while it held a lock, a deadlock, a lock released by a
// thread that does not hold it, a recursive take of the non-recursive lock. Empty when all went well.
const std::vector<std::string>& Errors();

// ----- Threads
// ----------------------------------------------------------------------------------------------

// Starts a simulated thread running `entry` (like plat::CreateThread, for tests that play another program).
plat::Handle StartThread(std::function<void()> entry, const std::string& name = "");
bool ThreadEnded(plat::Handle thread);
bool ThreadExitCode(plat::Handle thread, std::uint32_t* code);
// Number of simulated threads that have not ended.
int LiveThreadCount();
// Every end of a thread by another thread (plat::TerminateThread), oldest first: which thread, with which
// exit code, by which thread, and whether the ending thread held any lock at that moment.
struct ThreadEndFromOutside {
  std::uint32_t atMs;
  plat::Handle thread;
  std::uint32_t exitCode;
  plat::Handle endedBy;
  bool enderHeldALock;
  bool alreadyEnded;  // the thread had ended before: the call had no effect
};
std::vector<ThreadEndFromOutside> ThreadEndsFromOutside();
// Makes the next plat::CreateThread calls fail (count times).
void FailCreateThread(int count = 1);
// From virtual time `atMs` on, the thread is kept from running for `forMs` ms, whatever it waits for: a
// starved thread on a loaded machine. Time and the other threads go on meanwhile. An end asked for
// meanwhile (plat::TerminateThread) waits for the starvation's end for at most 2 s, as the Windows backend
// waits for a thread to reach its end: beyond that it fails, and the thread ends when it runs again.
void StarveThread(plat::Handle thread, std::uint32_t atMs, std::uint32_t forMs);
// The name used in error messages ("thread <name> ended while holding a lock"); threads that product code
// starts are named "<program>#<handle>" until a test names them.
void SetThreadName(plat::Handle thread, const std::string& name);
// Whether any simulated thread holds this lock right now.
bool LockHeld(plat::Lock* lock);

// ----- Programs -----------------------------------------------------------------------------------------

// A simulated program: a main thread running `main` with its own module instance. Windows created by the
// program's threads belong to it. When `main` returns (or its thread ends otherwise), the program's other
// threads end without unwinding errors, its windows and timers go silently and its ports, events and
// libraries are released, as at process exit; its exit code is kept.
//
// How the simulated system hands over what platform.h leaves open: MSG_CREATE carries CreateWindow's
// createParam as lParam; a property page's MSG_INITDIALOG carries its PropertyPageDesc::param; a sheet's
// window gets MSG_INITDIALOG (through any subclass) and creates its first page there.
plat::Handle StartProgram(const std::string& name, std::function<int(plat::Instance)> main);
bool ProgramEnded(plat::Handle program);
// Kills the program from outside, as the system's task manager does: every thread of it ends at once, without
// running its code again; its windows, ports, events and life objects go as at any process end. Each of its
// threads is listed among the ends from outside (ThreadEndsFromOutside).
void KillProgram(plat::Handle program);
int ProgramExitCode(plat::Handle program);
// The threads of a program that have not ended, main thread first.
std::vector<plat::Handle> ProgramThreads(plat::Handle program);
// The module instance that programs of that name get (the same value for the world's life).
plat::Instance ProgramInstance(const std::string& name);

// Resources of a program, given as the text of its resource script (.rc): string tables, accelerator
// tables, icons, dialogs with their controls. Resource ids used by LoadStringResource, DialogBox, ... are
// looked up in the script registered for the instance (or the program name).
void RegisterResourceScript(const std::string& program, const std::string& rcText);
// The same from a file: `#include "header.h"` lines are read relative to it for their `#define` lines.
// False when the file cannot be read. Problems in a script (an unknown symbol, a statement that cannot be
// read) are reported through Errors().
bool RegisterResourceScriptFile(const std::string& program, const std::string& path);

// What a resource script holds, for tests that check a program's resources.
enum class ControlKind { None, Label, Edit, CheckBox, Button, Trackbar, Icon, Other };
struct ControlTemplate {
  std::u16string className;  // as in the script: "BUTTON", "STATIC", "EDIT", "msctls_trackbar32", ...
  ControlKind kind = ControlKind::None;
  std::u16string text;
  int id = 0;
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::uint32_t style = 0, exStyle = 0;
  std::uint32_t iconId = 0;  // ICON controls: the icon resource shown
};
struct DialogTemplate {
  std::u16string caption;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t style = 0, exStyle = 0;
  std::u16string fontName;
  int fontSize = 0;
  std::vector<ControlTemplate> controls;
};
struct Accelerator {
  std::uint32_t key = 0;  // virtual key, or the character for a non-VIRTKEY entry
  std::uint32_t command = 0;
  bool virtKey = false, control = false, shift = false, alt = false;
};
bool GetDialogTemplate(const std::string& program, std::uint32_t id, DialogTemplate* out);
std::vector<Accelerator> GetAcceleratorTable(const std::string& program, std::uint32_t id);
bool GetStringResource(const std::string& program, std::uint32_t id, std::u16string* out);
bool HasIconResource(const std::string& program, std::uint32_t id);

// ----- Serial ports
// -----------------------------------------------------------------------------------------

// Creates a port device by name ("COM1:"). Opening a name that does not exist fails.
void AddSerialPort(const std::u16string& name);
// Bytes that arrive together as one burst at virtual time `atMs` (at once when that time has come). They are
// readable all at once from then on; a burst for a port that is not open at that moment is lost, as on the
// wire. An empty burst is a received-character event with nothing to read.
void FeedBytes(const std::u16string& port, std::uint32_t atMs, const std::vector<std::uint8_t>& bytes);
// A modem-line change event (CTS) at that time, for the first wait's wider mask.
void FeedLineChange(const std::u16string& port, std::uint32_t atMs, std::uint32_t eventBits);
bool PortIsOpen(const std::u16string& port);
// The device is pulled out (a USB adapter unplugged, the connector's driver reset): the open handle goes
// stale, a wait on it fails, bytes are lost and opens fail until it is put back.
void PullSerialPort(const std::u16string& port);
void PutBackSerialPort(const std::u16string& port);
// The name of the program that has the port open; "" while it is closed.
std::string SerialPortHolder(const std::u16string& port);
// Makes the next SetLineSettings / SetCommTimeouts on that port fail (count times).
void FailSetLineSettings(const std::u16string& port, int count = 1);
void FailSetCommTimeouts(const std::u16string& port, int count = 1);
// Ends the failures asked for above: the port takes its set-up again.
void StopFailingSetUp(const std::u16string& port);
// Every successful SetLineSettings of that port, with its virtual time.
struct LineChange {
  std::uint32_t atMs;
  plat::LineSettings settings;
};
std::vector<LineChange> LineSettingsHistory(const std::u16string& port);
// Every burst that reached the port while it was open, oldest first; bursts lost on the wire are not listed.
struct Arrival {
  std::uint32_t atMs;
  std::vector<std::uint8_t> bytes;
};
std::vector<Arrival> ArrivalHistory(const std::u16string& port);
// Every byte read from the port, oldest first: when, when it had arrived, which byte, and by which program
// and thread.
struct PortRead {
  std::uint32_t atMs;
  std::uint32_t arrivedMs;
  std::uint8_t byte;
  plat::Handle program;
  std::string programName;
  plat::Handle thread;
};
std::vector<PortRead> ReadHistory(const std::u16string& port);
std::size_t ReadCount(const std::u16string& port);
plat::LineSettings CurrentLineSettings(const std::u16string& port);
plat::CommTimeouts CurrentTimeouts(const std::u16string& port);
// The line settings a port reports before anyone set them (reserved high bits included).
void SetInitialLineSettings(const std::u16string& port, const plat::LineSettings& settings);
// Bytes that have arrived and not been read yet; the event mask set by the port's user.
std::size_t PortBytesWaiting(const std::u16string& port);
std::uint32_t PortEventMask(const std::u16string& port);

// ----- Registry
// ---------------------------------------------------------------------------------------------

void RegSetValue(plat::RegRoot root, const std::u16string& key, const std::u16string& name,
                 std::uint32_t type,
                 const std::vector<std::uint8_t>& data);  // creates the key
void RegSetByte(plat::RegRoot root, const std::u16string& key, const std::u16string& name,
                std::uint8_t value);
void RegCreateKeyOnly(plat::RegRoot root, const std::u16string& key);
bool RegKeyExists(plat::RegRoot root, const std::u16string& key);
struct RegValue {
  bool exists = false;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};
RegValue RegGetValue(plat::RegRoot root, const std::u16string& key, const std::u16string& name);
void RegDeleteValueOnly(plat::RegRoot root, const std::u16string& key, const std::u16string& name);
// Change notifications armed (plat::ArmRegKeyChange) that have not fired yet, over every key.
std::size_t ArmedRegKeyChanges();
// Makes the next plat::ArmRegKeyChange calls fail (count times).
void FailRegKeyChangeArms(int count = 1);

// ----- Windows of other programs, foreground, message boxes
// -------------------------------------------------

// A window that another program owns (no procedure of ours): exists by class and title until closed.
plat::Window AddForeignWindow(const std::u16string& className, const std::u16string& title);
void CloseForeignWindow(plat::Window window);
// Timed versions, applied by the scheduler at that virtual time.
void AddForeignWindowAt(std::uint32_t atMs, const std::u16string& className, const std::u16string& title);
void CloseWindowsAt(std::uint32_t atMs, const std::u16string* className, const std::u16string* title);
// The foreground window from then on (kNoWindow: none).
void SetForegroundWindow(plat::Window window);
void SetForegroundTitleAt(std::uint32_t atMs, const std::u16string* title);  // nullptr: no foreground window
// From now on a read of another program's window title takes `ms` of virtual time (it goes through the
// window manager); 0, the default, makes it instant.
void SetForeignTitleReadTime(std::uint32_t ms);
plat::Window FindAnyWindow(const std::u16string* className, const std::u16string* title);
std::u16string WindowTitle(plat::Window window);
std::u16string WindowClass(plat::Window window);
bool WindowExists(plat::Window window);
bool WindowVisible(plat::Window window);
bool WindowEnabled(plat::Window window);
std::string WindowProgram(plat::Window window);
// Messages given to a foreign window (sent or posted), oldest first.
std::vector<plat::Message> ForeignWindowMessages(plat::Window window);
std::uint32_t WindowStyle(plat::Window window);
plat::Window WindowParent(plat::Window window);
std::vector<plat::Window> WindowChildren(plat::Window window);  // in creation order
// The keyboard focus of the thread that owns the window; kNoWindow when none.
plat::Window FocusedWindow(plat::Window anyWindowOfThread);
// Whether a timer runs on that window, and its period.
bool TimerRunning(plat::Window window, std::uintptr_t id, std::uint32_t* periodMs = nullptr);
// Posted messages for that window not yet taken from its thread's queue.
std::size_t QueuedMessageCount(plat::Window window);

// Message boxes: each one blocks its thread until the test dismisses it (or auto-dismiss is on).
struct MessageBoxInfo {
  plat::Window owner;
  std::u16string text;
  std::u16string caption;
  std::uint32_t flags;
  std::uint32_t atMs;
};
void SetAutoDismissMessageBoxes(bool on);
std::vector<MessageBoxInfo> OpenMessageBoxes();
bool DismissMessageBox(int result = plat::ID_OK);  // the oldest open box

// Makes the next plat::CreateWindow calls fail (count times).
void FailCreateWindow(int count = 1);
// Makes the next plat::GetMessage calls fail (count times): they return -1 and leave the record as it was.
void FailGetMessage(int count = 1);
// The flags of the last plat::ShellInitDialog on that dialog window; 0 when there was none.
std::uint32_t ShellDialogFlags(plat::Window dialog);

// Keyboard messages typed by the user into the program's focused window (for accelerators).
void PostUserKey(plat::Window window, std::uint8_t vk, bool ctrl);

// ----- Dialogs, controls and property sheets
// ----------------------------------------------------------------

// A control (or any window) as the user sees it.
struct ControlInfo {
  bool exists = false;
  ControlKind kind = ControlKind::None;
  int id = 0;
  std::u16string className;
  std::u16string text;
  std::uint32_t checked = 0;
  int rangeMin = 0, rangeMax = 0, position = 0, pageSize = 0;  // trackbar
  bool enabled = false, visible = false;
  std::uint32_t style = 0, exStyle = 0;
  std::uint32_t controlStyle = 0;  // command bar
};
ControlInfo Control(plat::Window control);
ControlInfo DialogItem(plat::Window dialog, int id);
// The user clicks a button or check box of a dialog or page: a check box that toggles itself changes state,
// then the dialog gets MSG_COMMAND (notification 0, the control as lParam); the call returns once the
// dialog's thread has handled it. False when the control is missing, disabled or hidden.
bool ClickButton(plat::Window dialog, int id);
// The user drags a trackbar: the position changes and the parent gets MSG_HSCROLL (thumb position, then end
// of tracking). False when the control is no trackbar, disabled or hidden.
bool MoveTrackbar(plat::Window trackbar, int position);
// The user types characters into a control: MSG_CHAR messages queued for its thread.
bool TypeText(plat::Window control, const std::u16string& text);
// The tabs of a running property sheet (page captions), the selected one, and a tap on a tab.
std::vector<std::u16string> SheetTabs(plat::Window sheet);
int SheetCurrentTab(plat::Window sheet);
bool SelectSheetTab(plat::Window sheet, std::uint32_t index);

// ----- Device services
// --------------------------------------------------------------------------------------

void SetOemInfo(const std::u16string& text);  // the text the OEM query yields
void SetOemInfoFails(bool fails);
// A loadable library by file name, with its exports (each a plain function pointer).
void RegisterLibrary(const std::u16string& fileName,
                     const std::vector<std::pair<std::string, plat::LibraryProc>>& exports);
int LibraryLoadCount(const std::u16string& fileName);  // loads not yet released
int LibraryTotalLoads(const std::u16string& fileName);
void AddFile(const std::u16string& path);
bool FileExists(const std::u16string& path);
struct AppAtEvent {
  std::u16string program;
  std::uint32_t event;
};
std::vector<AppAtEvent> AppAtEventRegistrations();
// Named events that exist (created by any thread), and whether set.
bool NamedEventExists(const std::u16string& name);
bool NamedEventIsSet(const std::u16string& name);
bool NamedEventIsManualReset(const std::u16string& name);
// Open handles of the named event, over every program.
int NamedEventHandleCount(const std::u16string& name);
// How often an event (named or not) has been set through plat::SetEvent.
std::uint64_t EventSetCount(plat::Handle event);
// Whether a thread holds the named life object (plat::TakeLifeObject) now; its holder's program name.
bool LifeObjectHeldByName(const std::u16string& name);
// How many times threads of that program woke from WaitWatch (for the idle cost of a watcher).
std::uint64_t WatchWakeUps(const std::string& program);

// ----- The desktop around the programs: sessions, power, the window in front, the notification area ------

// Session and power events as the system gives them, at virtual time `atMs`: MSG_SESSION_CHANGE (a
// plat::SESSION_* code) to the windows that watch desktop events, MSG_POWER (a plat::POWER_* code) to every
// top-level window of our programs. A console disconnect or remote connect takes the session from the
// console (SessionAtConsole), a console connect gives it back; a lock locks the session (SessionLocked), an
// unlock unlocks it.
void SessionEventAt(std::uint32_t atMs, plat::WParam code);
void PowerEventAt(std::uint32_t atMs, plat::WParam code);
void SetSessionAtConsole(bool atConsole);
void SetSessionLocked(bool locked);
// Windows that watch desktop events now (plat::WatchDesktopEvents).
std::vector<plat::Window> DesktopEventWatchers();
// The integrity level of the program that owns `window` (plat::INTEGRITY_*, also INTEGRITY_REFUSED); every
// window's program is at the medium level until told, and so are our own programs.
void SetWindowIntegrity(plat::Window window, std::uint32_t level);

// Whether the system has a notification area: none by default (the handheld), present on a desktop.
void SetNotificationArea(bool present);
// The name the user knows a port by (plat::GetSerialPortUserName); without it, the name without its colon.
void SetSerialPortUserName(const std::u16string& port, const std::u16string& userName);
struct NotifyIconState {
  plat::Window window = 0;
  std::uint32_t id = 0;
  plat::Handle icon = 0;
  std::u16string tip;
};
// The icons in the notification area, oldest first. An icon stays there after its window has gone (until the
// user moves the mouse over it, on the real system): only its removal takes it away.
std::vector<NotifyIconState> NotifyIcons();
// The tip of the oldest icon; "" when there is none. Every tip shown is also in the trace
// (EffectKind::IconTip, FormatTrace line `<ms> icon "<tip>"`).
std::u16string NotifyIconTip();
struct NotifyIconBalloon {
  std::uint32_t atMs = 0;
  plat::Window window = 0;
  std::uint32_t id = 0;
  std::u16string title;
  std::u16string text;
};
std::vector<NotifyIconBalloon> NotifyIconBalloons();
// The user clicks the oldest icon (left or right): its window gets MSG_NOTIFY_ICON, posted. False when there
// is no icon or its window has gone.
bool ClickNotifyIcon();
bool RightClickNotifyIcon();
// The shell restarts: every icon is gone, and every top-level window of our programs gets the
// TaskbarCreatedMessage (posted).
void RestartShell();
// The pop-up menu that is open (plat::ShowPopupMenu holds its thread until the test closes it).
struct PopupMenuInfo {
  plat::Window owner = 0;
  std::vector<std::pair<std::uint32_t, std::u16string>> items;  // command (0: separator) and text
  std::uint32_t defaultCommand = 0;
};
bool PopupMenuOpen(PopupMenuInfo* out = nullptr);
// The user picks an item of the open menu (0: closes it without a choice). False when no menu is open or it
// has no such item.
bool ChoosePopupMenuItem(std::uint32_t command);

// ----- The trace of effects on the outside world --------------------------------------------------------

enum class EffectKind {
  Key,               // injected key event: vk, flags (0 down, 2 up)
  Post,              // posted keyboard message: vk, keyState, count, chars[0], target
  Mouse,             // mouse event: flags, dx, dy
  Pulse,             // an event was pulsed: name
  Sound,             // system sound: type
  MessageBox,        // a message box was shown: text, caption
  ShellExecute,      // a start was asked for: text = file, caption = verb, vk = show command, flags 1 if it
                     // started
  IdleReset,         // the idle timer was reset
  InputPanel,        // the input panel call: value
  HardwareKeyboard,  // the hardware-keyboard call: value
  IconTip,      // a notification icon was shown with a tip or its tip changed: text = tip, target = window
  IconBalloon,  // a balloon at a notification icon: caption = title, text
};

struct Effect {
  std::uint32_t atMs = 0;
  EffectKind kind = EffectKind::Key;
  std::uint32_t vk = 0;
  std::uint32_t flags = 0;         // key flags, mouse flags, sound type, posted key-state word, call value
  std::uint32_t count = 0;         // posted: number of characters
  std::uint32_t ch = 0;            // posted: first character
  std::uint32_t charKeyState = 0;  // posted: first key-state word of the buffer
  std::int32_t dx = 0, dy = 0;
  plat::Window target = 0;
  std::u16string text, caption;  // pulse: event name; message box: text and caption
  bool underLock = false;        // the thread that made the effect held a lock at that moment
  plat::Handle thread = 0;       // the thread that made it
  plat::Handle program = 0;      // the program of that thread then (0 for the test's own thread)
};

const std::vector<Effect>& Trace();
void ClearTrace();
// The trace in the replay tool's line format ("<ms> key 41 down", "<ms> post 41 80 1 61", ...), with the
// kinds that format does not know left out.
std::string FormatTrace(const std::vector<Effect>& effects);

}  // namespace sim
