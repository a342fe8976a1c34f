// The command bar stand-in: an empty strip along the top of its parent, with the caller's id, that does
// not cover the parent's controls; and gone again when destroyed.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>

#include "tests/win32/check.h"
#include "tests/win32/test_window.h"
#include "tests/win32/tests.h"

namespace {

void StripAtTheTop() {
  testwin::EditWindow parent = testwin::OpenEditWindow(L"Nimbra command bar test", 0);
  CHECK(parent.frame != nullptr);
  if (parent.frame == nullptr) return;
  const plat::Window frame = reinterpret_cast<plat::Window>(parent.frame);
  // The settings program's styles: flat buttons; child, visible, aligned to the top.
  const plat::Window bar = plat::CreateCommandBar(frame, 0x800, 0x50002000, plat::COMMANDBAR_ID);
  CHECK(bar != plat::kNoWindow);
  HWND strip = reinterpret_cast<HWND>(bar);
  CHECK(GetParent(strip) == parent.frame);
  CHECK_EQ(GetDlgCtrlID(strip), static_cast<int>(plat::COMMANDBAR_ID));
  CHECK(plat::IsWindowVisible(bar));
  CHECK(GetDlgItem(parent.frame, plat::COMMANDBAR_ID) == strip);

  RECT client, stripRect, editRect;
  GetClientRect(parent.frame, &client);
  GetWindowRect(strip, &stripRect);
  MapWindowPoints(nullptr, parent.frame, reinterpret_cast<POINT*>(&stripRect), 2);
  GetWindowRect(parent.edit, &editRect);
  MapWindowPoints(nullptr, parent.frame, reinterpret_cast<POINT*>(&editRect), 2);
  CHECK_EQ(stripRect.top, client.top);
  CHECK_EQ(stripRect.right - stripRect.left, client.right - client.left);
  CHECK(stripRect.bottom <= editRect.top);  // the edit sits 8 pixels down and stays uncovered

  CHECK(plat::DestroyCommandBar(bar));
  CHECK(!IsWindow(strip));
  CHECK(GetDlgItem(parent.frame, plat::COMMANDBAR_ID) == nullptr);
  CHECK(!plat::DestroyCommandBar(plat::kNoWindow));
  CHECK(plat::CreateCommandBar(plat::kNoWindow, 0x800, 0x50002000, plat::COMMANDBAR_ID) == plat::kNoWindow);
  testwin::Close(&parent);
}

}  // namespace

void RunCommandBarTests() {
  check::Group("the command bar is an empty strip at the top of its parent", StripAtTheTop);
}
