// The modem shim is linked into this test directly (not preloaded), so its ioctl, tcsetattr, open and
// close stand in front of the C library's exactly as they do in Wine's processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ModemShim : public testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/modem-shim-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    log_path_ = path;
    setenv("NIMBRA_MODEM_LOG", path, 1);
    unsetenv("NIMBRA_MODEM_SHARED");
    // A fresh pair per test; the pairs of earlier tests stay open so no device number is reused.
    ASSERT_EQ(openpty(&master_, &slave_, name_, nullptr, nullptr), 0);
  }
  void TearDown() override {
    unsetenv("NIMBRA_MODEM_LOG");
    std::remove(log_path_.c_str());
  }

  // The log's lines without their time stamps, pid and device: "<what> <detail>".
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    std::ifstream in(log_path_);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string mono, real, pid, device, what, detail;
      fields >> mono >> real >> pid >> device >> what;
      std::getline(fields, detail);
      events.push_back(what + detail);
    }
    return events;
  }

  std::string log_path_;
  int master_ = -1, slave_ = -1;
  char name_[128] = {};
};

TEST_F(ModemShim, TerminalGetsModemLinesAndEveryRtsChangeIsLogged) {
  int bits = 0;
  ASSERT_EQ(ioctl(slave_, TIOCMGET, &bits), 0);
  EXPECT_EQ(bits, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_DTR | TIOCM_RTS);

  // What Wine does for RTS off and on again: read, then set the whole word.
  bits &= ~TIOCM_RTS;
  ASSERT_EQ(ioctl(slave_, TIOCMSET, &bits), 0);
  ASSERT_EQ(ioctl(slave_, TIOCMGET, &bits), 0);
  EXPECT_EQ(bits & TIOCM_RTS, 0);
  bits |= TIOCM_RTS;
  ASSERT_EQ(ioctl(slave_, TIOCMSET, &bits), 0);

  int dtr = TIOCM_DTR;
  ASSERT_EQ(ioctl(slave_, TIOCMBIC, &dtr), 0);
  ASSERT_EQ(ioctl(slave_, TIOCMBIS, &dtr), 0);
  ASSERT_EQ(ioctl(slave_, TIOCMBIS, &dtr), 0);  // no change, no line

  const std::vector<std::string> expected = {"RTS 1->0 TIOCMSET", "RTS 0->1 TIOCMSET", "DTR 1->0 TIOCMBIC",
                                             "DTR 0->1 TIOCMBIS"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(ModemShim, FlowControlChangesAreLogged) {
  termios settings;
  ASSERT_EQ(tcgetattr(slave_, &settings), 0);
  settings.c_cflag &= ~CRTSCTS;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);  // first sight: remembered, not a change
  settings.c_cflag |= CRTSCTS;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
  settings.c_cflag &= ~CRTSCTS;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
  const std::vector<std::string> expected = {"CRTSCTS 0->1 tcsetattr", "CRTSCTS 1->0 tcsetattr"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(ModemShim, OtherDescriptorsAreLeftAlone) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int bits = 0;
  errno = 0;
  EXPECT_EQ(ioctl(pipe_fds[0], TIOCMGET, &bits), -1);
  EXPECT_EQ(errno, ENOTTY);
  int available = -1;
  EXPECT_EQ(ioctl(slave_, FIONREAD, &available), 0);  // other requests pass through
  EXPECT_EQ(available, 0);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ModemShim, AnOpenTerminalCannotBeOpenedAgainUntilClosed) {
  const int first = open(name_, O_RDWR | O_NOCTTY);
  ASSERT_GE(first, 0);
  errno = 0;
  EXPECT_EQ(open(name_, O_RDWR | O_NOCTTY), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(openat(AT_FDCWD, name_, O_RDWR | O_NOCTTY), -1);
  ::close(first);

  const int again = open(name_, O_RDWR | O_NOCTTY);
  EXPECT_GE(again, 0) << "a closed port can be opened again";

  setenv("NIMBRA_MODEM_SHARED", "1", 1);
  const int shared = open(name_, O_RDWR | O_NOCTTY);
  EXPECT_GE(shared, 0);
  ::close(shared);
  ::close(again);
  const std::vector<std::string> expected = {"OPEN refused already-open", "OPEN refused already-open"};
  EXPECT_EQ(Events(), expected);
}

}  // namespace
