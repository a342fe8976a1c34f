/*
 * Exclusive open of the test-only modem shim. A Windows COM port can be open only once: a second
 * CreateFile fails with ERROR_ACCESS_DENIED. Wine 8 does not enforce that for a serial device (two
 * programs both open COM1), and the kernel's TIOCEXCL does not stop root. The wineserver opens every
 * device on behalf of all Wine programs, so in that process this refuses a second open of a terminal
 * that is still open, with EACCES, which Wine reports as access denied.
 *
 * Applies to terminals other than /dev/tty, /dev/console and /dev/ptmx (major 5). NIMBRA_MODEM_SHARED
 * set (non-empty) turns it off. Every refusal is logged: "<device> OPEN refused already-open".
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "shim_common.h"

typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);
typedef int (*close_fn)(int);

enum { MAX_OPEN = 64 };

/* The terminals this process has open, by descriptor. */
struct open_terminal {
  int fd;
  dev_t rdev;
};

static struct open_terminal g_open[MAX_OPEN];
static int g_open_count;
static pthread_mutex_t g_open_lock = PTHREAD_MUTEX_INITIALIZER;

static int shared_ports(void) {
  const char* shared = getenv("NIMBRA_MODEM_SHARED");
  return shared && *shared;
}

static close_fn next_close(void) {
  static close_fn fn;
  if (!fn) shim_next("close", &fn, sizeof fn);
  return fn;
}

/* Checks a freshly opened descriptor: keeps it when its terminal was not open yet, refuses it otherwise. */
static int admit(int fd) {
  if (fd < 0 || shared_ports()) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) == 5 || !isatty(fd)) return fd;
  int saved_errno = errno;
  pthread_mutex_lock(&g_open_lock);
  int busy = 0;
  for (int i = 0; i < g_open_count; ++i) busy |= g_open[i].rdev == st.st_rdev;
  if (!busy && g_open_count < MAX_OPEN) g_open[g_open_count++] = (struct open_terminal){fd, st.st_rdev};
  pthread_mutex_unlock(&g_open_lock);
  if (!busy) {
    errno = saved_errno;
    return fd;
  }
  shim_log("", fd, "OPEN", "refused already-open");
  next_close()(fd);
  errno = EACCES;
  return -1;
}

static void forget(int fd) {
  pthread_mutex_lock(&g_open_lock);
  for (int i = 0; i < g_open_count; ++i) {
    if (g_open[i].fd == fd) {
      g_open[i] = g_open[--g_open_count];
      break;
    }
  }
  pthread_mutex_unlock(&g_open_lock);
}

static mode_t mode_argument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

#define OPEN_WRAPPER(name)                           \
  int name(const char* path, int flags, ...) {       \
    static open_fn next;                             \
    if (!next) shim_next(#name, &next, sizeof next); \
    va_list args;                                    \
    va_start(args, flags);                           \
    mode_t mode = mode_argument(flags, args);        \
    va_end(args);                                    \
    return admit(next(path, flags, mode));           \
  }

#define OPENAT_WRAPPER(name)                              \
  int name(int dirfd, const char* path, int flags, ...) { \
    static openat_fn next;                                \
    if (!next) shim_next(#name, &next, sizeof next);      \
    va_list args;                                         \
    va_start(args, flags);                                \
    mode_t mode = mode_argument(flags, args);             \
    va_end(args);                                         \
    return admit(next(dirfd, path, flags, mode));         \
  }

OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

int close(int fd) {
  forget(fd);
  return next_close()(fd);
}
