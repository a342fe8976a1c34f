// The toolchain's start-up code keeps the compiler's thread-locals working in threads of ours: each thread
// gets its own, initialised copy, and the destructor of one runs when the thread ends.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

volatile LONG g_made = 0;
volatile LONG g_unmade = 0;

struct Counted {
  Counted() { InterlockedIncrement(&g_made); }
  ~Counted() { InterlockedIncrement(&g_unmade); }
  int value = 7;
};

thread_local int t_plain = 5;
thread_local Counted t_counted;

// 0 when this thread's copies start as initialised; then changes them.
std::uint32_t UseThreadLocals() {
  const bool fresh = t_plain == 5 && t_counted.value == 7;
  t_plain = 11;
  t_counted.value = 12;
  return fresh ? 0 : 1;
}

void ThreadLocalsInOurThreads() {
  t_plain = 3;
  t_counted.value = 4;
  const LONG madeBefore = g_made;
  const LONG unmadeBefore = g_unmade;
  for (int round = 0; round < 2; ++round) {
    const plat::Handle thread = plat::CreateThread(UseThreadLocals);
    CHECK(thread != 0);
    if (thread == 0) return;
    CHECK(WaitForSingleObject(reinterpret_cast<HANDLE>(thread), 5000) == WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(reinterpret_cast<HANDLE>(thread), &code);
    CHECK_EQ(code, 0);
    plat::CloseHandle(thread);
  }
  CHECK_EQ(g_made - madeBefore, 2);
  CHECK_EQ(g_unmade - unmadeBefore, 2);
  CHECK_EQ(t_plain, 3);
  CHECK_EQ(t_counted.value, 4);
}

}  // namespace

void RunThreadLocalTests() {
  check::Group("thread-locals in threads of ours: own copies, destructors at the thread's end",
               ThreadLocalsInOurThreads);
}
