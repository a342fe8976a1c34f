#include "tools/kbemu/serial_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace kbemu {
namespace {

bool NamesSerialPort(std::string_view path) {
  return path.starts_with("/dev/ttyS");
}

// Major 4 holds the virtual consoles and the 8250 serial ports, major 5 /dev/tty, /dev/console and ptmx.
bool IsConsoleFamily(const struct stat& st) {
  return S_ISCHR(st.st_mode) && (major(st.st_rdev) == 4 || major(st.st_rdev) == 5);
}

std::string Failed(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

void SleepUntil(const timespec& start, std::int64_t at_ms) {
  timespec when = start;
  when.tv_sec += static_cast<time_t>(at_ms / 1000);
  when.tv_nsec += static_cast<long>((at_ms % 1000) * 1000000);
  if (when.tv_nsec >= 1000000000L) {
    when.tv_sec += 1;
    when.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

long long UnixMicros() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

Error CheckDevicePath(const std::string& path) {
  if (NamesSerialPort(path)) return "refusing " + path + ": /dev/ttyS* is the machine's serial console";
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) && NamesSerialPort(resolved)) {
    return "refusing " + path + ": it leads to " + resolved + ", the machine's serial console";
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && IsConsoleFamily(st)) {
    return "refusing " + path + ": a console or serial-port device of the machine";
  }
  return std::nullopt;
}

Error SendTimeline(const std::string& path, const std::vector<TimedByte>& bytes, bool log, std::FILE* out) {
  if (Error e = CheckDevicePath(path)) return e;
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed("cannot open", path);
  if (isatty(fd)) {
    termios settings;
    if (tcgetattr(fd, &settings) == 0) {
      cfmakeraw(&settings);
      settings.c_cflag |= CLOCAL;
      cfsetspeed(&settings, B4800);
      tcsetattr(fd, TCSANOW, &settings);
    }
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (const TimedByte& timed : bytes) {
    SleepUntil(start, timed.at_ms);
    ssize_t written;
    do {
      written = write(fd, &timed.byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written != 1) {
      Error e = Failed("cannot write to", path);
      close(fd);
      return e;
    }
    if (log) {
      std::fprintf(out, "sent %02x %lld\n", timed.byte, UnixMicros());
      std::fflush(out);
    }
  }
  close(fd);
  return std::nullopt;
}

}  // namespace kbemu
