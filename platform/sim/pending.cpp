// Dialogs, controls, property sheets and resources arrive in the next step; until then they fail cleanly.
#include "platform/sim/windowing.h"

namespace sim::detail {
// Answers calls for dialogs, controls, property sheets, command bars and resources with fixed
// results that mean failure or nothing found, storing none of the arguments and writing at most an
// empty string to a caller's buffer.
sim::ControlKind ControlKindOf(const std::u16string&, std::uint32_t) {
  return sim::ControlKind::None;
}
// Control messages get the default handling, so MSG_SETTEXT still changes the title and MSG_CLOSE
// still destroys the window.
plat::LResult ControlWindowProc(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::DefWindowProc(w, m, wp, lp);
}
}  // namespace sim::detail

namespace plat {
int LoadStringResource(Instance, std::uint32_t, Char* buffer, int chars) {
  // Callers that ignore the returned length still read a terminated, empty string. With chars at 0
  // there is no room even for the terminator.
  if (buffer && chars > 0) buffer[0] = 0;
  return 0;
}
Handle LoadIconResource(Instance, std::uint32_t) {
  return 0;
}
Handle GetStockObject(int) {
  return 0;
}
Handle LoadAcceleratorTable(Instance, std::uint32_t) {
  return 0;
}
// The dialog procedure is never called, and -1 keeps this apart from a dialog that ended with 0.
std::intptr_t DialogBox(Instance, std::uint32_t, Window, DialogProc, LParam) {
  return -1;
}
bool EndDialog(Window, std::intptr_t) {
  return false;
}
bool ShellInitDialog(Window, std::uint32_t) {
  return false;
}
Window GetDlgItem(Window, int) {
  return 0;
}
bool CheckDlgButton(Window, int, std::uint32_t) {
  return false;
}
std::uint32_t IsDlgButtonChecked(Window, int) {
  return 0;
}
bool SetDlgItemText(Window, int, const Char*) {
  return false;
}
int GetDlgItemText(Window, int, Char* buffer, int chars) {
  if (buffer && chars > 0) buffer[0] = 0;
  return 0;
}
bool TrackbarSetRange(Window, bool, int, int) {
  return false;
}
bool TrackbarSetPos(Window, bool, int) {
  return false;
}
// 0 can also be a real position, so callers cannot detect failure from it.
int TrackbarGetPos(Window) {
  return 0;
}
bool TrackbarSetPageSize(Window, int) {
  return false;
}
std::intptr_t PropertySheetModal(const PropertySheetDesc*) {
  return -1;
}
Window PropertySheetGetPage(Window, std::uint32_t) {
  return 0;
}
Window CreateCommandBar(Window, std::uint32_t, std::uint32_t, std::uint32_t) {
  return 0;
}
bool DestroyCommandBar(Window) {
  return false;
}
}  // namespace plat

namespace sim {
void RegisterResourceScript(const std::string&, const std::string&) {}
}  // namespace sim
namespace sim {
std::uint32_t ShellDialogFlags(plat::Window) {
  return 0;
}
}  // namespace sim
