// The trace in the replay tool's line format, and the effects that the format leaves out.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

// Causes effects of several kinds from the test thread and compares the recorded trace twice: as
// text, where a line starts with the virtual time, and as records, which keep details that the
// text drops. Named events are then followed through two handles to one name.
TEST(Trace, FormatsEachKindInTheReplayFormat) {
  sim::Reset();
  plat::Handle backlight = plat::CreateNamedEvent(u"BackLightChangeEvent", false, false);
  plat::Sleep(5);
  plat::InjectKeyEvent(0x09, 0, plat::KEYEVENT_DOWN, 0);
  plat::InjectKeyEvent(0x09, 0, plat::KEYEVENT_UP, 0);
  std::uint32_t states[] = {0x80};
  std::uint32_t chars[] = {0x61};
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, 0x41, 0x80, 1, states, chars);
  // Moves the clock from 5 to 17, the time at the start of the later lines.
  plat::Sleep(12);
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_MOVE, -3, 12, 0, 0);
  plat::PulseEvent(backlight);
  plat::PlaySystemSound(plat::SOUND_KEYBOARD_CONTROL);
  plat::ResetIdleTimer();
  plat::ShowInputPanel(0);
  EXPECT_FALSE(plat::PulseEvent(0)) << "no event, no pulse";
  EXPECT_EQ(sim::FormatTrace(sim::Trace()),
            "5 key 09 down\n"
            "5 key 09 up\n"
            "5 post 41 80 1 61\n"
            "17 mouse 1 -3 12\n"
            "17 pulse\n"
            "17 sound 20\n");
  // Eight records but six lines: the idle reset and the input panel call have no text form, and
  // the failed pulse left no record.
  ASSERT_EQ(sim::Trace().size(), 8u);
  EXPECT_EQ(sim::Trace()[4].text, u"BackLightChangeEvent");
  EXPECT_EQ(sim::Trace()[6].kind, sim::EffectKind::IdleReset);
  EXPECT_EQ(sim::Trace()[2].target, plat::kTargetSystemChooses);
}

TEST(Trace, NamedEventsAreSharedByNameAndLiveWhileAHandleIsOpen) {
  sim::Reset();
  plat::Handle a = plat::CreateNamedEvent(u"WriteEvent", true, true);
  plat::Handle b = plat::CreateNamedEvent(u"WriteEvent", false, false);
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(sim::NamedEventIsSet(u"WriteEvent")) << "the second create does not change the state";
  plat::CloseHandle(a);
  EXPECT_TRUE(sim::NamedEventExists(u"WriteEvent"));
  // The event disappears with its last open handle, not with the one that created it.
  plat::CloseHandle(b);
  EXPECT_FALSE(sim::NamedEventExists(u"WriteEvent"));
}

}  // namespace
