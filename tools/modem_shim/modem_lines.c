/*
 * Modem lines of the test-only LD_PRELOAD library that lets Wine's serial code run on a
 * pseudo-terminal, and records what it does to those lines.
 *
 * A pseudo-terminal has no modem lines, so TIOCMGET/TIOCMBIS/TIOCMBIC/TIOCMSET fail with ENOTTY.
 * Wine 8 reads the modem status before and during every WaitCommEvent (it polls TIOCMGET about once a
 * millisecond while it waits) and gives up when it cannot; it also drives DTR and RTS with TIOCMGET
 * followed by TIOCMSET, on every SetCommState. On a terminal
 * whose real call fails, this library answers TIOCMGET with CTS, DSR and CD on plus the DTR and RTS
 * bits last set, and accepts the set requests by remembering the bits. Everything else passes
 * through to the next definition (dlsym RTLD_NEXT).
 *
 * Every change of RTS or DTR, and of CRTSCTS in the line settings, is appended to the file named by
 * NIMBRA_MODEM_LOG, one line each:
 *
 *     <monotonic s.ns> <realtime s.ns> pid=<pid> <device> <RTS|DTR|CRTSCTS> <old>-><new> <request>
 *
 * With NIMBRA_MODEM_TRACE set (non-empty), every intercepted call on a terminal is logged as well, in
 * lines starting with '#', which is how one finds out what a Wine version actually does.
 *
 * The line state is kept per device (st_rdev), not per file descriptor, because Wine hands the same
 * port to its threads through different descriptors received from the wineserver.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "shim_common.h"

typedef int (*ioctl_fn)(int, unsigned long, ...);
typedef int (*tcsetattr_fn)(int, int, const struct termios*);

enum { MAX_DEVICES = 32, LINE_BITS = TIOCM_DTR | TIOCM_RTS, INPUT_BITS = TIOCM_CTS | TIOCM_DSR | TIOCM_CD };

/* What we remember about one terminal device. A device starts with DTR and RTS raised, as the open
 * of a real serial port leaves them. */
struct device_state {
  dev_t rdev;
  int bits;
  int crtscts_known;
  int crtscts;
};

static struct device_state g_devices[MAX_DEVICES];
static int g_device_count;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

static ioctl_fn next_ioctl(void) {
  static ioctl_fn fn;
  if (!fn) shim_next("ioctl", &fn, sizeof fn);
  return fn;
}

static tcsetattr_fn next_tcsetattr(void) {
  static tcsetattr_fn fn;
  if (!fn) shim_next("tcsetattr", &fn, sizeof fn);
  return fn;
}

/* Returns the state of the terminal behind fd, or NULL when fd is not a character device we track. */
static struct device_state* device_for(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return NULL;
  for (int i = 0; i < g_device_count; ++i)
    if (g_devices[i].rdev == st.st_rdev) return &g_devices[i];
  if (g_device_count == MAX_DEVICES) return NULL;
  struct device_state* dev = &g_devices[g_device_count++];
  dev->rdev = st.st_rdev;
  dev->bits = LINE_BITS;
  dev->crtscts_known = 0;
  dev->crtscts = 0;
  return dev;
}

static const char* request_name(unsigned long request) {
  switch (request) {
    case TIOCMGET:
      return "TIOCMGET";
    case TIOCMBIS:
      return "TIOCMBIS";
    case TIOCMBIC:
      return "TIOCMBIC";
    case TIOCMSET:
      return "TIOCMSET";
    case TCSETS:
      return "TCSETS";
    case TCSETSW:
      return "TCSETSW";
    case TCSETSF:
      return "TCSETSF";
    default:
      return NULL;
  }
}

static void record_line_change(int fd, const char* line_name, int was, int now, const char* how) {
  if (was == now) return;
  char detail[64];
  snprintf(detail, sizeof detail, "%d->%d %s", was, now, how);
  shim_log("", fd, line_name, detail);
}

static void record_bits(int fd, struct device_state* dev, int now, const char* how) {
  record_line_change(fd, "RTS", !!(dev->bits & TIOCM_RTS), !!(now & TIOCM_RTS), how);
  record_line_change(fd, "DTR", !!(dev->bits & TIOCM_DTR), !!(now & TIOCM_DTR), how);
  dev->bits = now & LINE_BITS;
}

static void record_cflag(int fd, struct device_state* dev, tcflag_t cflag, const char* how) {
  int now = (cflag & CRTSCTS) != 0;
  if (dev->crtscts_known) record_line_change(fd, "CRTSCTS", dev->crtscts, now, how);
  dev->crtscts_known = 1;
  dev->crtscts = now;
}

/* The modem-control requests: real device first, our emulation when a terminal refuses them. */
static int modem_ioctl(int fd, unsigned long request, int* arg) {
  int saved_errno = errno;
  int result = next_ioctl()(fd, request, arg);
  int real_errno = errno;
  if (!arg) return result;

  pthread_mutex_lock(&g_lock);
  struct device_state* dev = device_for(fd);
  int refused = result == -1 && (real_errno == ENOTTY || real_errno == EINVAL);
  int emulate = dev && refused && isatty(fd);
  if (dev && (emulate || result == 0)) {
    switch (request) {
      case TIOCMGET:
        if (emulate)
          *arg = INPUT_BITS | dev->bits;
        else
          dev->bits = *arg & LINE_BITS;
        break;
      case TIOCMBIS:
        record_bits(fd, dev, dev->bits | (*arg & LINE_BITS), "TIOCMBIS");
        break;
      case TIOCMBIC:
        record_bits(fd, dev, dev->bits & ~*arg, "TIOCMBIC");
        break;
      case TIOCMSET:
        record_bits(fd, dev, *arg & LINE_BITS, "TIOCMSET");
        break;
    }
  }
  if (dev && shim_tracing()) {
    char detail[96];
    snprintf(detail, sizeof detail, "arg=0x%x real=%d errno=%d%s", (unsigned)*arg, result,
             result ? real_errno : 0, emulate ? " emulated" : "");
    shim_log("# ", fd, request_name(request), detail);
  }
  pthread_mutex_unlock(&g_lock);

  if (emulate) {
    errno = saved_errno;
    return 0;
  }
  errno = real_errno;
  return result;
}

/* Requests that set the line settings directly (termios and termios2 both keep c_cflag third). */
static int is_set_termios(unsigned long request) {
  if (request == TCSETS || request == TCSETSW || request == TCSETSF) return 1;
  /* TCSETS2, TCSETSW2, TCSETSF2 */
  return _IOC_TYPE(request) == 'T' && _IOC_DIR(request) == _IOC_WRITE && _IOC_NR(request) >= 0x2B &&
         _IOC_NR(request) <= 0x2D;
}

static void note_termios(int fd, const struct termios* settings, const char* how) {
  if (!settings || !isatty(fd)) return;
  pthread_mutex_lock(&g_lock);
  struct device_state* dev = device_for(fd);
  if (dev) {
    record_cflag(fd, dev, settings->c_cflag, how);
    if (shim_tracing()) {
      char detail[64];
      snprintf(detail, sizeof detail, "cflag=0x%x", (unsigned)settings->c_cflag);
      shim_log("# ", fd, how, detail);
    }
  }
  pthread_mutex_unlock(&g_lock);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);

  switch (request) {
    case TIOCMGET:
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
      return modem_ioctl(fd, request, (int*)arg);
  }
  int result = next_ioctl()(fd, request, arg);
  if (result == 0 && is_set_termios(request)) {
    int saved_errno = errno;
    note_termios(fd, (const struct termios*)arg, request_name(request) ? request_name(request) : "TCSETS2");
    errno = saved_errno;
  }
  return result;
}

int tcsetattr(int fd, int optional_actions, const struct termios* settings) {
  int result = next_tcsetattr()(fd, optional_actions, settings);
  if (result == 0) {
    int saved_errno = errno;
    note_termios(fd, settings, "tcsetattr");
    errno = saved_errno;
  }
  return result;
}
