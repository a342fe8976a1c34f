// Windows, timers, message boxes and resources of the simulated handheld: the records that the window,
// message, dialog, control, property-sheet and resource parts share.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace sim::detail {

enum class WindowKind { Plain, Foreign, Dialog, Sheet, Control, CommandBar };

struct SheetRec;

struct WindowRec {
  plat::Window handle = 0;
  WindowKind kind = WindowKind::Plain;
  std::u16string className;
  std::u16string title;
  plat::WindowProc proc = nullptr;
  Thread* thread = nullptr;  // the thread that owns it; none for another program's window
  Program* program = nullptr;
  plat::Window parent = 0;  // a child window's parent
  plat::Window owner = 0;   // a top-level window's owner
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  bool visible = false;
  bool enabled = true;
  bool alive = true;
  bool destroying = false;
  int id = 0;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::vector<plat::Window> children;  // in creation order

  // Controls as models.
  ControlKind control = ControlKind::None;
  std::uint32_t checked = 0;
  int rangeMin = 0, rangeMax = 100, position = 0, pageSize = 0;
  std::uint32_t controlStyle = 0;  // command bar

  // Dialogs and pages.
  plat::DialogProc dialogProc = nullptr;
  bool modal = false;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  bool shellInitialised = false;
  std::uint32_t shellFlags = 0;
  std::uint32_t templateId = 0;
  plat::Window sheetOf = 0;  // a page's sheet
  std::unique_ptr<SheetRec> sheet;

  std::vector<plat::Message> foreignMessages;
};

struct SheetRec {
  std::vector<plat::PropertyPageDesc> pages;
  std::vector<std::u16string> captions;
  std::vector<plat::Window> pageWindows;
  Program* program = nullptr;
  plat::Instance instance = 0;
  std::uint32_t current = 0;
  std::intptr_t result = -1;
  bool ended = false;
};

struct ClassRec {
  std::u16string name;
  plat::WindowProc proc = nullptr;
  std::uint32_t style = 0;
  Program* program = nullptr;
  plat::Handle icon = 0;
  plat::Handle background = 0;
};

struct WindowState {
  std::map<plat::Window, std::unique_ptr<WindowRec>> windows;
  std::vector<ClassRec> classes;
  plat::Window nextWindow = 0x10010;
  plat::Window foreground = 0;
  std::vector<plat::Window> activation;  // most recently activated last
  std::uint32_t foreignTitleReadMs = 0;  // virtual time a read of another program's window title takes
};

struct TimerRec {
  plat::Window window = 0;
  std::uintptr_t id = 0;
  std::uint32_t period = 0;
  Clock next = 0;
  Thread* thread = nullptr;
};

struct TimerState {
  std::vector<TimerRec> timers;
  std::uintptr_t nextThreadTimer = 0x7F00;
};

struct MessageBoxRec {
  MessageBoxInfo info;
  Thread* thread = nullptr;
  bool dismissed = false;
  int result = 0;
};

struct MessageBoxState {
  std::vector<std::shared_ptr<MessageBoxRec>> open;
  bool autoDismiss = false;
};

struct ResourceSet {
  std::map<std::uint32_t, std::u16string> strings;
  std::map<std::uint32_t, std::vector<Accelerator>> accelerators;
  std::set<std::uint32_t> icons;
  std::map<std::uint32_t, DialogTemplate> dialogs;
};

struct ResourceState {
  std::map<std::string, ResourceSet> byProgram;
  std::vector<std::unique_ptr<std::vector<Accelerator>>> loadedTables;
  plat::Handle whiteBrush = 0;
};

// ----- shared by the window parts -------------------------------------------------------------------------

WindowRec* FindWindowRec(plat::Window window);
// A window of our own (not another program's) that still exists.
WindowRec* OwnWindow(plat::Window window);
WindowRec* NewWindowRec(WindowKind kind, const std::u16string& className, const std::u16string& title,
                        plat::Window parent);
// Makes a window the foreground window and its thread's active window.
void Activate(plat::Window window);
void ForgetActivation(plat::Window window);
// Posts the foreground change to the windows that watch desktop events, when the window in front changed.
void NoteForegroundChange();
// Calls the window's procedure on the calling thread (the owner thread).
plat::LResult CallProc(WindowRec* w, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
// Runs messages of the calling thread until `done` holds; false when the quit message came first (it is
// posted again for the outer loop).
bool ModalLoop(const std::function<bool()>& done, const char* what);
// Handles the messages that other threads sent to the calling thread; true if there were any.
bool HandleSentMessages(Thread* self);
ResourceSet* ResourcesFor(plat::Instance instance);
// Built-in procedures of dialogs, controls and sheets.
plat::LResult DialogWindowProc(plat::Window, std::uint32_t, plat::WParam, plat::LParam);
plat::LResult ControlWindowProc(plat::Window, std::uint32_t, plat::WParam, plat::LParam);
plat::LResult SheetWindowProc(plat::Window, std::uint32_t, plat::WParam, plat::LParam);
// Creates a dialog window and its controls from a template, without sending it any message.
WindowRec* CreateDialogFromTemplate(const DialogTemplate& t, plat::Window parent, plat::Window owner,
                                    plat::DialogProc proc, bool child);
ControlKind ControlKindOf(const std::u16string& className, std::uint32_t style);
// Visible itself and every parent up to the top-level window.
bool VisibleWithParents(const WindowRec* w);

}  // namespace sim::detail
