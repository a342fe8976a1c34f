// Controls as models: check boxes, labels, edit boxes, trackbars and buttons, with the operations the
// programs use on them and the ways a test plays the user on them.
#include <algorithm>

#include "platform/sim/windowing.h"

namespace sim::detail {

constexpr std::uint32_t kEnChange = 0x0300;
constexpr std::uint32_t kEsMultiline = 0x0004;
// These go in the low 16 bits of a MSG_HSCROLL WParam, whereas kEnChange goes in the high 16 bits
// of a MSG_COMMAND one.
constexpr std::uint32_t kTbThumbPosition = 4, kTbEndTrack = 8;

// Searches direct children only, in list order, so the first match wins if two share an id.
// Handles that no longer resolve to a record are skipped.
static WindowRec* Item(plat::Window dialog, int id) {
  WindowRec* d = FindWindowRec(dialog);
  if (!d) return nullptr;
  for (plat::Window h : d->children) {
    WindowRec* c = FindWindowRec(h);
    if (c && c->id == id) return c;
  }
  return nullptr;
}

// Packs the code above the id: kEnChange from control 5 arrives as 0x03000005. The mask keeps a
// negative id from spreading its sign bits over the code. A control without a parent notifies
// nobody.
static void Notify(WindowRec* c, std::uint32_t code) {
  if (c->parent) {
    plat::SendMessage(c->parent, plat::MSG_COMMAND, (plat::WParam{code} << 16) | (c->id & 0xFFFF),
                      static_cast<plat::LParam>(c->handle));
  }
}

static WindowRec* Trackbar(plat::Window window) {
  WindowRec* c = FindWindowRec(window);
  return (c && c->control == ControlKind::Trackbar) ? c : nullptr;
}

plat::LResult ControlWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
  WindowRec* c = OwnWindow(window);
  if (!c) return 0;
  if (message == plat::MSG_SETTEXT) {
    // The text is stored before the parent is notified, so a handler that reads the control back
    // sees the new value.
    c->title = Text(reinterpret_cast<const plat::Char*>(lParam));
    // Like the system's edit box, a multi-line box does not report text set by the program.
    if (c->control == ControlKind::Edit && !(c->style & kEsMultiline)) Notify(c, kEnChange);
    return 1;
  }
  // Typing into a disabled edit box, or into another kind of control, falls through to
  // DefWindowProc and leaves the title alone.
  if (message == plat::MSG_CHAR && c->control == ControlKind::Edit && c->enabled) {
    auto ch = static_cast<char16_t>(wParam);
    if (ch == 0x08) {
      if (!c->title.empty()) c->title.pop_back();
    } else if (ch == 0x0D) {
      if (c->style & kEsMultiline) c->title += u"\r\n";
    } else if (ch >= 0x20) {
      c->title += ch;
    }
    Notify(c, kEnChange);
    return 0;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

Window GetDlgItem(Window dialog, int id) {
  SwitchPoint();
  WindowRec* c = Item(dialog, id);
  return c ? c->handle : kNoWindow;
}

// Stores the state as given, whatever the kind of control, and sends the parent nothing, unlike
// ClickButton.
bool CheckDlgButton(Window dialog, int id, std::uint32_t state) {
  SwitchPoint();
  WindowRec* c = Item(dialog, id);
  if (!c) return false;
  c->checked = state;
  return true;
}

std::uint32_t IsDlgButtonChecked(Window dialog, int id) {
  SwitchPoint();
  WindowRec* c = Item(dialog, id);
  return c ? c->checked : 0;
}

bool SetDlgItemText(Window dialog, int id, const Char* text) {
  WindowRec* c = Item(dialog, id);
  if (!c) {
    SwitchPoint();
    return false;
  }
  return SetWindowText(c->handle, text);
}

int GetDlgItemText(Window dialog, int id, Char* buffer, int chars) {
  SwitchPoint();
  WindowRec* c = Item(dialog, id);
  if (!c) {
    // A missing item still leaves the caller a terminated empty string, provided the buffer has
    // room for one character.
    if (buffer && chars > 0) buffer[0] = 0;
    return 0;
  }
  return CopyOut(c->title, buffer, chars);
}

bool TrackbarSetRange(Window trackbar, bool redraw, int minimum, int maximum) {
  SwitchPoint();
  (void)redraw;
  WindowRec* c = Trackbar(trackbar);
  if (!c) return false;
  c->rangeMin = minimum;
  c->rangeMax = maximum;
  // Pulls the old position into the new range: 80 becomes 50 when the range shrinks to 0..50.
  // std::clamp requires low <= high, so the inner max makes a reversed range such as 10..5
  // collapse to 10.
  c->position = std::clamp(c->position, minimum, std::max(minimum, maximum));
  return true;
}

// Clamps like TrackbarSetRange but sends no MSG_HSCROLL; only MoveTrackbar, which plays the user,
// does that.
bool TrackbarSetPos(Window trackbar, bool redraw, int position) {
  SwitchPoint();
  (void)redraw;
  WindowRec* c = Trackbar(trackbar);
  if (!c) return false;
  c->position = std::clamp(position, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
  return true;
}

int TrackbarGetPos(Window trackbar) {
  SwitchPoint();
  WindowRec* c = Trackbar(trackbar);
  return c ? c->position : 0;
}

bool TrackbarSetPageSize(Window trackbar, int pageSize) {
  SwitchPoint();
  WindowRec* c = Trackbar(trackbar);
  if (!c) return false;
  c->pageSize = pageSize;
  return true;
}

}  // namespace plat

namespace sim {

using namespace detail;

ControlInfo Control(plat::Window control) {
  ControlInfo info;
  WindowRec* c = FindWindowRec(control);
  if (!c) return info;
  info.exists = true;
  info.kind = c->control;
  info.id = c->id;
  info.className = c->className;
  info.text = c->title;
  info.checked = c->checked;
  info.rangeMin = c->rangeMin;
  info.rangeMax = c->rangeMax;
  info.position = c->position;
  info.pageSize = c->pageSize;
  info.enabled = c->enabled;
  // Takes the parents into account, so it can be false while the control's own visible flag is
  // set.
  info.visible = VisibleWithParents(c);
  info.style = c->style;
  info.exStyle = c->exStyle;
  info.controlStyle = c->controlStyle;
  return info;
}

ControlInfo DialogItem(plat::Window dialog, int id) {
  WindowRec* c = Item(dialog, id);
  return c ? Control(c->handle) : ControlInfo{};
}

bool ClickButton(plat::Window dialog, int id) {
  WindowRec* c = Item(dialog, id);
  if (!c || !c->enabled || !VisibleWithParents(c)) return false;
  // Only these two low-nibble style values make a check box flip itself; with others the mark is
  // left to the program. The flip precedes Notify so that the handler reads the new state, and any
  // nonzero state becomes 0.
  bool autoCheck =
      c->control == ControlKind::CheckBox && ((c->style & 0xF) == 0x3 || (c->style & 0xF) == 0x6);
  if (autoCheck) c->checked = c->checked ? 0 : 1;
  Notify(c, 0);  // clicked
  return true;
}

bool MoveTrackbar(plat::Window trackbar, int position) {
  WindowRec* c = Trackbar(trackbar);
  if (!c || !c->enabled || !VisibleWithParents(c)) return false;
  c->position = std::clamp(position, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
  if (c->parent) {
    // Position 30 gives 0x001E0004. The cast to 16 bits keeps a negative position from filling the
    // upper bits of WParam. The end message that follows carries no position.
    auto code = (static_cast<plat::WParam>(static_cast<std::uint16_t>(c->position)) << 16) | kTbThumbPosition;
    plat::SendMessage(c->parent, plat::MSG_HSCROLL, code, static_cast<plat::LParam>(c->handle));
    plat::SendMessage(c->parent, plat::MSG_HSCROLL, kTbEndTrack, static_cast<plat::LParam>(c->handle));
  }
  return true;
}

// Queues one MSG_CHAR per UTF-16 unit on the control's thread, so true means posted, not yet
// applied: the title changes when ControlWindowProc receives the messages, and it checks enabled
// again then. Empty text queues nothing and still returns true.
bool TypeText(plat::Window control, const std::u16string& text) {
  WindowRec* c = OwnWindow(control);
  if (!c || !c->thread || !c->enabled) return false;
  for (char16_t ch : text) {
    c->thread->posted.push_back(
        plat::Message{control, plat::MSG_CHAR, ch, 0, static_cast<std::uint32_t>(W().now)});
  }
  return true;
}

}  // namespace sim
