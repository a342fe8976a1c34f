// Message maps: the most derived table that names a message wins, a command is told apart by its control id
// and notification code, and what no table names is left to the standard handling.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/message_map.h"

namespace {

// Checks message lookup through two chained tables by having each handler append a tag to one
// shared string. CDerivedTarget's table names CBaseTarget as its base, so a lookup that finds no
// row in the derived table goes on to the base one. Commands enter through OnCmdMsg, window
// messages through Deliver. The string holds the order of calls across both classes, so each test
// clears it before acting.
std::string g_calls;

class CBaseTarget : public CCmdTarget {
 public:
  bool Handles(std::uint32_t message) const { return FindMessageEntry(message, 0, 0) != nullptr; }
  // Uses the lookup result unchecked, so the message must have a row in some table of the chain;
  // for one that may have none, ask Handles.
  void Deliver(std::uint32_t message, plat::WParam wParam) {
    FindMessageEntry(message, 0, 0)->invoke(this, wParam);
  }

 protected:
  void OnButtonA() { g_calls += "base:A "; }
  void OnButtonB() { g_calls += "base:B "; }
  void OnTimer(std::uintptr_t id) { g_calls += "base:timer" + std::to_string(id) + " "; }
  void OnClose() { g_calls += "base:close "; }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
ON_BN_CLICKED(10, OnButtonA)
ON_BN_CLICKED(11, OnButtonB)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
 protected:
  void OnButtonA() { g_calls += "derived:A "; }
  void OnEditChanged() { g_calls += "derived:edit "; }
  void OnTimer(std::uintptr_t id) { g_calls += "derived:timer" + std::to_string(id) + " "; }
  void OnDestroy() { g_calls += "derived:destroy "; }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
ON_BN_CLICKED(10, OnButtonA)
ON_EN_CHANGE(10, OnEditChanged)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(MessageMap, CommandsGoToTheMostDerivedEntryForTheirIdAndCode) {
  struct Case {
    std::uint32_t id;
    std::uint32_t code;
    bool handled;
    const char* calls;
  };
  // Id and code must match in the same row: 10 with an edit change reaches the derived edit
  // handler, while 11 with that code matches nothing, although the base table lists 11 for a
  // click.
  const Case cases[] = {
      {10, NOTIFY_BUTTON_CLICKED, true, "derived:A "}, {11, NOTIFY_BUTTON_CLICKED, true, "base:B "},
      {10, NOTIFY_EDIT_CHANGE, true, "derived:edit "}, {11, NOTIFY_EDIT_CHANGE, false, ""},
      {12, NOTIFY_BUTTON_CLICKED, false, ""},
  };
  CDerivedTarget target;
  for (const Case& c : cases) {
    g_calls.clear();
    EXPECT_EQ(target.OnCmdMsg(c.id, c.code), c.handled) << c.id << "/" << c.code;
    EXPECT_EQ(g_calls, c.calls) << c.id << "/" << c.code;
  }
}

TEST(MessageMap, WindowMessagesFallBackToTheBaseTable) {
  CDerivedTarget derived;
  CBaseTarget base;
  g_calls.clear();
  derived.Deliver(plat::MSG_TIMER, 6);
  derived.Deliver(plat::MSG_CLOSE, 0);
  derived.Deliver(plat::MSG_DESTROY, 0);
  base.Deliver(plat::MSG_TIMER, 10);
  EXPECT_EQ(g_calls, "derived:timer6 base:close derived:destroy base:timer10 ");
  // Lookup runs from derived to base only, so the derived row for this message is invisible to a
  // plain base object.
  EXPECT_FALSE(base.Handles(plat::MSG_DESTROY));
  EXPECT_FALSE(derived.Handles(plat::MSG_SETTEXT));
}

}  // namespace
