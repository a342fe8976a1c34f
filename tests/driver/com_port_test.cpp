// The port as the keyboard needs it: the exact line settings and time-outs that OpenComPort leaves, the RTS
// pulse as the port sees it, and the failures shown to the user.
#include "portsetup/com_port.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"

namespace {

// What a port reports before anyone configured it: every low flag bit set the wrong way round and reserved
// high bits that must survive, plus characters and limits that must be kept.
plat::LineSettings UnusualStartSettings(std::uint32_t flags) {
  plat::LineSettings settings{};
  settings.length = sizeof(settings);
  // Speed, byte size, parity and stop bits all differ from what the test expects after opening
  // (4800, 8, 0, 0), so a field that OpenComPort forgets to set makes the test fail.
  settings.baudRate = 115200;
  settings.flags = flags;
  // The two limits differ from each other, as do the characters below, so a swapped or zeroed
  // field shows up as a mismatch.
  settings.xonLimit = 11;
  settings.xoffLimit = 22;
  settings.byteSize = 7;
  settings.parity = 2;
  settings.stopBits = 2;
  settings.xonChar = 0x11;
  settings.xoffChar = 0x13;
  settings.errorChar = '?';
  settings.eofChar = 0x1A;
  settings.eventChar = '\n';
  return settings;
}

// One flag word the port reports before it is opened, and the word that must be applied in its
// place.
struct FlagCase {
  std::uint32_t reported;
  std::uint32_t configured;
};

class OpenComPortTest : public DriverTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(OpenComPortTest, SetsTheKeyboardLineAndKeepsEverythingElse) {
  const plat::LineSettings reported = UnusualStartSettings(GetParam().reported);
  // Must come before OpenComPort: the kept fields are checked against what the port reported at
  // the time of opening.
  sim::SetInitialLineSettings(kPort, reported);

  ASSERT_TRUE(OpenComPort(kPort));
  EXPECT_NE(g_hComPort, plat::kInvalidHandle);
  EXPECT_TRUE(sim::PortIsOpen(kPort));

  const std::vector<sim::LineChange> history = sim::LineSettingsHistory(kPort);
  // One entry means the whole configuration is applied in a single step, with no half-configured
  // state on the line. The ASSERT also guards the index below.
  ASSERT_EQ(history.size(), 1u);
  const plat::LineSettings& applied = history[0].settings;
  EXPECT_EQ(applied.flags, GetParam().configured);
  EXPECT_EQ(applied.baudRate, 4800u);
  EXPECT_EQ(applied.byteSize, 8);
  EXPECT_EQ(applied.parity, 0);
  EXPECT_EQ(applied.stopBits, 0);
  EXPECT_EQ(applied.xonLimit, reported.xonLimit);
  EXPECT_EQ(applied.xoffLimit, reported.xoffLimit);
  EXPECT_EQ(applied.xonChar, reported.xonChar);
  EXPECT_EQ(applied.xoffChar, reported.xoffChar);
  EXPECT_EQ(applied.errorChar, reported.errorChar);
  EXPECT_EQ(applied.eofChar, reported.eofChar);
  EXPECT_EQ(applied.eventChar, reported.eventChar);
  // The global copy must agree with what the port was really given.
  EXPECT_EQ(g_dcbComPort.flags, applied.flags);

  const plat::CommTimeouts timeouts = sim::CurrentTimeouts(kPort);
  // In the Win32 meaning of these fields, the maximum interval with both read totals at zero makes
  // a read return at once with whatever has already arrived, even nothing. A write may take 10 ms
  // per byte plus 1000 ms, so 1010 ms for a single byte.
  EXPECT_EQ(timeouts.readIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(timeouts.readTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.readTotalTimeoutConstant, 0u);
  EXPECT_EQ(timeouts.writeTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(timeouts.writeTotalTimeoutConstant, 1000u);
  EXPECT_TRUE(sim::Trace().empty()) << "nothing is shown when all goes well";
}

// The low 15 bits end up as 0x1093 whatever was reported, and bit 15 and above pass through. For
// 0xFFFF8000 the kept part is the whole word, and 0xFFFF8000 | 0x1093 gives 0xFFFF9093; for
// 0xABCD2000 bit 13 is cleared and 0xABCD0000 stays.
INSTANTIATE_TEST_SUITE_P(ReportedFlagWords, OpenComPortTest,
                         ::testing::Values(FlagCase{0x00000000, 0x00001093},  // everything off
                                           FlagCase{0x00007FFF, 0x00001093},  // every field on, RTS handshake
                                           FlagCase{0xABCD2000, 0xABCD1093},  // reserved bits kept
                                           FlagCase{0xFFFF8000, 0xFFFF9093}));

TEST_F(DriverTest, OpenComPortFailsQuietlyOnAMissingOrHeldPort) {
  EXPECT_FALSE(OpenComPort(u"COM2:"));
  EXPECT_EQ(g_hComPort, plat::kInvalidHandle);

  // The test takes the port itself, so the second failure comes from a port that exists but is
  // held, unlike COM2: above.
  plat::Handle other = plat::OpenSerialPort(kPort);
  ASSERT_NE(other, plat::kInvalidHandle);
  EXPECT_FALSE(OpenComPort(kPort));
  EXPECT_EQ(g_hComPort, plat::kInvalidHandle);
  EXPECT_TRUE(sim::Trace().empty());
}

// Which of the two configuration steps is refused, and the message expected for it.
struct ConfigureFailureCase {
  const char* name;
  bool failLine;
  bool failTimeouts;
  const char16_t* text;
};

class ConfigureFailureTest : public DriverTest, public ::testing::WithParamInterface<ConfigureFailureCase> {};

// The box has no owner; the port is closed again before it, so that nobody holds the port while it is shown.
TEST_P(ConfigureFailureTest, ShowsTheFailureWithThePortClosed) {
  const ConfigureFailureCase& c = GetParam();
  // Nobody in this test answers the box, so the simulator has to dismiss it for OpenComPort to
  // return.
  sim::SetAutoDismissMessageBoxes(true);
  if (c.failLine) {
    sim::FailSetLineSettings(kPort);
  }
  if (c.failTimeouts) {
    sim::FailSetCommTimeouts(kPort);
  }

  EXPECT_FALSE(OpenComPort(kPort));
  EXPECT_EQ(g_hComPort, plat::kInvalidHandle);
  EXPECT_FALSE(sim::PortIsOpen(kPort));

  // Only message boxes are counted; other effects in the trace don't matter here. Exactly one is
  // expected even when both steps would fail, because the refused line settings end the attempt
  // before the time-outs are tried.
  std::vector<sim::Effect> boxes;
  for (const sim::Effect& effect : sim::Trace()) {
    if (effect.kind == sim::EffectKind::MessageBox) {
      boxes.push_back(effect);
    }
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, c.text);
  EXPECT_EQ(boxes[0].caption, u"Error");
}

// The case names contain spaces and commas, which GoogleTest does not accept in test names, so
// they go through CaseName.
INSTANTIATE_TEST_SUITE_P(Failures, ConfigureFailureTest,
                         ::testing::Values(ConfigureFailureCase{"line settings", true, false,
                                                                u"Unable to configure the serial port"},
                                           ConfigureFailureCase{"time-outs", false, true,
                                                                u"Unable to set the time-out parameters"},
                                           ConfigureFailureCase{"both, the first stops it", true, true,
                                                                u"Unable to configure the serial port"}),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(DriverTest, CloseComPortClosesAnyHandleButNone) {
  EXPECT_FALSE(CloseComPort(plat::kInvalidHandle));
  ASSERT_TRUE(OpenComPort(kPort));
  // Kept separately so that the last check can show that CloseComPort leaves g_hComPort unchanged.
  const plat::Handle port = g_hComPort;
  EXPECT_TRUE(CloseComPort(port));
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_EQ(g_hComPort, port) << "the caller marks its own variable closed";
}

// On the line: RTS drops and rises again at once, and every other setting is as OpenComPort left it.
TEST_F(DriverTest, RtsPulseSeenOnThePort) {
  sim::SetInitialLineSettings(kPort, UnusualStartSettings(0xABCD2000));
  ASSERT_TRUE(OpenComPort(kPort));
  sim::RunFor(100);

  // Two pulses in a row show that the second starts from the same settings as the first, with
  // nothing left over from it.
  EXPECT_TRUE(PulseRts(plat::kNoWindow));
  EXPECT_TRUE(PulseRts(plat::kNoWindow));

  const std::vector<sim::LineChange> history = sim::LineSettingsHistory(kPort);
  // One change from opening plus two for each of the two pulses: 1 + 2 * 2 = 5.
  ASSERT_EQ(history.size(), 5u);
  const plat::LineSettings& opened = history[0].settings;
  for (std::size_t i = 1; i < history.size(); ++i) {
    SCOPED_TRACE(i);
    const plat::LineSettings& s = history[i].settings;
    // Odd entries are RTS off and even ones RTS on. The mask 0x3000 clears the whole two-bit RTS
    // field first: from 0xABCD1093, entries 1 and 3 must be 0xABCD0093, and entries 2 and 4
    // 0xABCD1093 again.
    const std::uint32_t rts = (i % 2 == 1) ? 0x0000 : 0x1000;
    EXPECT_EQ(s.flags, (opened.flags & ~0x3000u) | rts);
    // Compared with entry 1 throughout, so the second pulse must also fall in the same simulated
    // millisecond as the first.
    EXPECT_EQ(history[i].atMs, history[1].atMs) << "no pause between RTS off and on";
    EXPECT_EQ(s.baudRate, opened.baudRate);
    EXPECT_EQ(s.byteSize, opened.byteSize);
    EXPECT_EQ(s.parity, opened.parity);
    EXPECT_EQ(s.stopBits, opened.stopBits);
    EXPECT_EQ(s.xonLimit, opened.xonLimit);
    EXPECT_EQ(s.xoffLimit, opened.xoffLimit);
    EXPECT_EQ(s.xonChar, opened.xonChar);
    EXPECT_EQ(s.xoffChar, opened.xoffChar);
    EXPECT_EQ(s.errorChar, opened.errorChar);
    EXPECT_EQ(s.eofChar, opened.eofChar);
    EXPECT_EQ(s.eventChar, opened.eventChar);
  }
  EXPECT_EQ(sim::CurrentLineSettings(kPort).flags, opened.flags);
  EXPECT_TRUE(sim::Trace().empty());
}

// A refused application shows one box, ends the sequence and is the pulse's result.
TEST_F(DriverTest, RtsPulseFailureShowsOneBoxAndFails) {
  struct Case {
    const char* what;
    bool portOpen;
  };
  for (const Case& c : {Case{"closed port", false}, Case{"settings refused", true}}) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh world, since the trace is expected to hold exactly one effect and a
    // box from the previous case would be counted too.
    StartWorld();
    sim::SetAutoDismissMessageBoxes(true);
    if (c.portOpen) {
      ASSERT_TRUE(OpenComPort(kPort));
      // Set only after the port is open, because OpenComPort applies line settings itself and
      // would fail first.
      sim::FailSetLineSettings(kPort);
    }
    // Taken after any opening, so the later comparison shows that the refused pulse added no
    // entry.
    const std::size_t before = sim::LineSettingsHistory(kPort).size();

    EXPECT_FALSE(PulseRts(plat::kNoWindow));

    EXPECT_EQ(sim::LineSettingsHistory(kPort).size(), before);
    // A pulse applies settings twice, off and then on. Had it gone on after the refused first
    // step, a second box could appear here.
    ASSERT_EQ(sim::Trace().size(), 1u) << "the sequence ends at the first failure";
    EXPECT_EQ(sim::Trace()[0].kind, sim::EffectKind::MessageBox);
    EXPECT_EQ(sim::Trace()[0].text, u"Unable to configure the serial port");
    EXPECT_EQ(sim::Trace()[0].caption, u"Error");
  }
}

}  // namespace
