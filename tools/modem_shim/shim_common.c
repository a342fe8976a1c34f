#define _GNU_SOURCE
#include "shim_common.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

void shim_next(const char* name, void* fn, unsigned long size) {
  /* POSIX guarantees that a dlsym result converts to a function pointer; ISO C only allows the copy. */
  void* sym = dlsym(RTLD_NEXT, name);
  memcpy(fn, &sym, size);
}

static void append_log(const char* text) {
  const char* path = getenv("NIMBRA_MODEM_LOG");
  if (!path || !*path) return;
  int saved_errno = errno;
  int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    /* One write per line, so lines from several Wine processes never interleave. */
    ssize_t ignored = write(fd, text, strlen(text));
    (void)ignored;
    syscall(SYS_close, fd);
  }
  errno = saved_errno;
}

void shim_log(const char* prefix, int fd, const char* what, const char* detail) {
  struct timespec mono, real;
  clock_gettime(CLOCK_MONOTONIC, &mono);
  clock_gettime(CLOCK_REALTIME, &real);
  char name[64];
  if (ttyname_r(fd, name, sizeof name) != 0) snprintf(name, sizeof name, "fd%d", fd);
  char line[256];
  snprintf(line, sizeof line, "%s%lld.%09ld %lld.%09ld pid=%d %s %s %s\n", prefix, (long long)mono.tv_sec,
           mono.tv_nsec, (long long)real.tv_sec, real.tv_nsec, (int)getpid(), name, what, detail);
  append_log(line);
}

int shim_tracing(void) {
  const char* trace = getenv("NIMBRA_MODEM_TRACE");
  return trace && *trace;
}
