// Serial ports: exclusive open, bursts that arrive at virtual times, waits that end on bytes, line changes
// and closing, reads that never block, and the history of line settings.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

// The tests open a simulated port with the plat calls, schedule bytes or line changes for it at
// virtual times, and run the clock so that a reader thread can meet them. Feeding only plans an
// arrival; a reader sees it once the test thread runs the clock that far. A reader sets its event
// mask, blocks in WaitCommEvent and reads after each wake, and a failed wait ends its loop. The
// fixture makes a new world with one port before each test, so handles, settings and history do
// not carry over.
const plat::Char* kPort = u"COM1:";

class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::AddSerialPort(kPort);
  }
};

TEST_F(SerialPort, OpensOnceAndOnlyWhenTheDeviceExists) {
  EXPECT_EQ(plat::OpenSerialPort(u"COM2:"), plat::kInvalidHandle);
  plat::Handle port = plat::OpenSerialPort(kPort);
  ASSERT_NE(port, plat::kInvalidHandle);
  EXPECT_TRUE(sim::PortIsOpen(kPort));
  EXPECT_EQ(plat::OpenSerialPort(kPort), plat::kInvalidHandle) << "no sharing";
  EXPECT_TRUE(plat::CloseHandle(port));
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_FALSE(plat::CloseHandle(port));
  plat::Handle again = plat::OpenSerialPort(kPort);
  EXPECT_NE(again, plat::kInvalidHandle);
  // The second opening gets a new value, so an old handle that was kept by mistake does not name
  // the reopened port.
  EXPECT_NE(again, port);
}

TEST_F(SerialPort, AWaitEndsWhenABurstArrivesAndTheBurstIsReadableAllAtOnce) {
  plat::Handle port = plat::OpenSerialPort(kPort);
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> got;
  sim::StartThread([port, &got] {
    plat::SetCommEventMask(port, plat::COMM_EV_RXCHAR);
    std::uint32_t events = 0;
    while (plat::WaitCommEvent(port, &events)) {
      std::vector<std::uint8_t> bytes;
      std::uint8_t b = 0;
      std::uint32_t n = 0;
      while (plat::ReadPort(port, &b, 1, &n) && n == 1) bytes.push_back(b);
      got.emplace_back(plat::GetTickCount(), bytes);
    }
  });
  sim::FeedBytes(kPort, 100, {0x1E, 0x9E});
  sim::FeedBytes(kPort, 250, {0x30});
  sim::RunUntil(1000);
  // Three bytes but two wakes: the pair fed at 100 ends one wait, and the inner loop takes both
  // bytes, one per read, until a read brings none.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (std::pair<std::uint32_t, std::vector<std::uint8_t>>{100, {0x1E, 0x9E}}));
  EXPECT_EQ(got[1], (std::pair<std::uint32_t, std::vector<std::uint8_t>>{250, {0x30}}));
}

TEST_F(SerialPort, ClosingThePortWakesItsWaiterWithFailureAndLaterWaitsFailAtOnce) {
  plat::Handle port = plat::OpenSerialPort(kPort);
  // Starts as true so that the false expected later can only come from the wait itself.
  bool waitResult = true;
  std::uint32_t endedAt = 0;
  plat::Handle waiter = sim::StartThread([&] {
    plat::SetCommEventMask(port, plat::COMM_EV_RXCHAR);
    std::uint32_t events = 0;
    waitResult = plat::WaitCommEvent(port, &events);
    endedAt = plat::GetTickCount();
  });
  sim::RunUntil(300);
  EXPECT_FALSE(sim::ThreadEnded(waiter));
  plat::CloseHandle(port);
  // The extra millisecond gives the waiter its turn. It still wakes at 300, the time of the close.
  sim::RunUntil(301);
  EXPECT_TRUE(sim::ThreadEnded(waiter));
  EXPECT_FALSE(waitResult);
  EXPECT_EQ(endedAt, 300u);
  std::uint32_t events = 0;
  EXPECT_FALSE(plat::WaitCommEvent(port, &events));
  std::uint8_t b;
  // Starts at a value other than 0, so the check shows that a failing read still sets the count.
  std::uint32_t n = 7;
  EXPECT_FALSE(plat::ReadPort(port, &b, 1, &n));
  EXPECT_EQ(n, 0u);
}

TEST_F(SerialPort, LineChangesWakeOnlyWhenInTheMaskAndReadsNeverBlock) {
  plat::Handle port = plat::OpenSerialPort(kPort);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wakes;
  sim::StartThread([&] {
    plat::SetCommEventMask(port, 0x139);
    std::uint32_t events = 0;
    while (plat::WaitCommEvent(port, &events)) {
      wakes.emplace_back(plat::GetTickCount(), events);
      // From the first wake on only received bytes count, so of the feeds at 50, 80, 90 and 95 the
      // one at 80 leaves no entry.
      plat::SetCommEventMask(port, plat::COMM_EV_RXCHAR);
      std::uint8_t b;
      std::uint32_t n = 1;
      EXPECT_TRUE(plat::ReadPort(port, &b, 1, &n));
      if (events == plat::COMM_EV_CTS) {
        // The line change brought no bytes: the read succeeds at once with a count of 0 and does
        // not wait for one.
        EXPECT_EQ(n, 0u);
      }
    }
  });
  sim::FeedLineChange(kPort, 50, plat::COMM_EV_CTS);
  sim::FeedLineChange(kPort, 80, plat::COMM_EV_CTS);  // no longer in the mask
  sim::FeedBytes(kPort, 90, {0x1E});
  sim::FeedBytes(kPort, 95, {});  // an event with nothing to read
  sim::RunUntil(200);
  EXPECT_EQ(wakes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                       {50, plat::COMM_EV_CTS}, {90, plat::COMM_EV_RXCHAR}, {95, plat::COMM_EV_RXCHAR}}));
}

TEST_F(SerialPort, KeepsEverySuccessfulLineSettingWithItsTimeAndFailsOnRequest) {
  plat::LineSettings initial{};
  initial.length = sizeof initial;
  initial.flags = 0xABCD0000u | plat::LINE_BINARY;
  initial.baudRate = 9600;
  sim::SetInitialLineSettings(kPort, initial);
  plat::Handle port = plat::OpenSerialPort(kPort);
  plat::LineSettings s{};
  s.length = sizeof s;
  ASSERT_TRUE(plat::GetLineSettings(port, &s));
  EXPECT_EQ(s.flags, 0xABCD0001u);
  s.baudRate = 4800;
  // Clears the bits 0x6F6C and sets 0x1093, leaving the upper half as it was read: 0xABCD0001
  // becomes 0xABCD1093. The history check relies on that upper half coming through unchanged.
  s.flags = (s.flags & 0xFFFF9093u) | 0x1093u;
  ASSERT_TRUE(plat::SetLineSettings(port, &s));
  sim::RunUntil(20);
  s.flags &= ~plat::LINE_RTS_CONTROL_MASK;
  ASSERT_TRUE(plat::SetLineSettings(port, &s));
  // The failure applies to one call: the next set fails, and the same call repeated right after it
  // succeeds.
  sim::FailSetLineSettings(kPort);
  EXPECT_FALSE(plat::SetLineSettings(port, &s));
  EXPECT_TRUE(plat::SetLineSettings(port, &s));
  auto history = sim::LineSettingsHistory(kPort);
  // Four set calls were made and one failed, so three entries remain; neither the failed call nor
  // the initial settings appear among them.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].atMs, 0u);
  EXPECT_EQ(history[0].settings.flags, 0xABCD1093u);
  EXPECT_EQ(history[1].atMs, 20u);
  EXPECT_EQ(history[1].settings.flags & plat::LINE_RTS_CONTROL_MASK, 0u);
  EXPECT_EQ(sim::CurrentLineSettings(kPort).baudRate, 4800u);

  plat::CommTimeouts t{0xFFFFFFFFu, 0, 0, 10, 1000};
  sim::FailSetCommTimeouts(kPort);
  EXPECT_FALSE(plat::SetCommTimeouts(port, &t));
  EXPECT_TRUE(plat::SetCommTimeouts(port, &t));
  EXPECT_EQ(sim::CurrentTimeouts(kPort).writeTotalTimeoutConstant, 1000u);
}

TEST_F(SerialPort, BytesForAClosedPortAreLost) {
  sim::FeedBytes(kPort, 10, {0x1E});
  sim::RunUntil(20);
  plat::Handle port = plat::OpenSerialPort(kPort);
  EXPECT_EQ(sim::PortBytesWaiting(kPort), 0u);
  sim::FeedBytes(kPort, 30, {0x1E, 0x9E});
  sim::RunUntil(30);
  std::uint8_t buffer[4];
  std::uint32_t n = 0;
  // Asks for four bytes and gets the two that are there; the read does not wait to fill the
  // buffer.
  EXPECT_TRUE(plat::ReadPort(port, buffer, 4, &n));
  EXPECT_EQ(n, 2u);
}

}  // namespace
