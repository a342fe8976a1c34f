#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

// Thread entries take no argument; the system's takes one, which carries the entry itself.
DWORD WINAPI RunThreadEntry(void* entry) {
  return reinterpret_cast<ThreadEntry>(reinterpret_cast<std::uintptr_t>(entry))();
}

}  // namespace

Handle CreateThread(ThreadEntry entry) {
  if (entry == nullptr) return 0;
  void* argument = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(entry));
  HANDLE thread = ::CreateThread(nullptr, 0, RunThreadEntry, argument, 0, nullptr);
  return thread == nullptr ? 0 : win32::FromKernel(thread);
}

// A thread that has ended keeps the exit code it ended with. The system only sets another thread's end in
// motion and returns; the callers go on as if it had ended (they lift the keys it left pressed), so the end
// is waited for, a bounded while.
bool TerminateThread(Handle thread, std::uint32_t exitCode) {
  constexpr DWORD kEndWaitMs = 1000;
  HANDLE system = win32::Kernel(thread);
  if (thread == 0 || thread == kInvalidHandle) return false;
  if (WaitForSingleObject(system, 0) == WAIT_OBJECT_0) return true;
  if (::TerminateThread(system, exitCode) == FALSE) return false;
  WaitForSingleObject(system, kEndWaitMs);
  return true;
}

void ExitThread(std::uint32_t exitCode) {
  ::ExitThread(exitCode);
}

void Sleep(std::uint32_t ms) {
  ::Sleep(ms);
}

std::uint32_t GetTickCount() {
  return ::GetTickCount();
}

}  // namespace plat
