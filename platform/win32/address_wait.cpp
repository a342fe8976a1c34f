#include "platform/win32/address_wait.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace win32 {
namespace address_wait {

namespace {

using WaitFunction = BOOL(WINAPI*)(volatile VOID*, PVOID, SIZE_T, DWORD);
using WakeFunction = VOID(WINAPI*)(PVOID);

struct Functions {
  WaitFunction wait;
  WakeFunction wakeOne;
  WakeFunction wakeAll;
};

INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;
Functions g_functions{};
bool g_turnedOff = false;

BOOL CALLBACK LookUp(INIT_ONCE*, void*, void**) {
  if (g_turnedOff) return TRUE;
  // The documented library of the three, from the system folder only (a bare name would also be looked
  // for in the program's folder, the current one and along PATH); it stays loaded for the life of the
  // process.
  HMODULE library =
      LoadLibraryExW(L"api-ms-win-core-synch-l1-2-0.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return TRUE;
  const Functions found{FunctionCast<WaitFunction>(GetProcAddress(library, "WaitOnAddress")),
                        FunctionCast<WakeFunction>(GetProcAddress(library, "WakeByAddressSingle")),
                        FunctionCast<WakeFunction>(GetProcAddress(library, "WakeByAddressAll"))};
  if (found.wait != nullptr && found.wakeOne != nullptr && found.wakeAll != nullptr) g_functions = found;
  return TRUE;
}

const Functions& Get() {
  InitOnceExecuteOnce(&g_once, LookUp, nullptr, nullptr);
  return g_functions;
}

}  // namespace

void TurnOffBeforeFirstUse() {
  g_turnedOff = true;
}

bool Available() {
  return Get().wait != nullptr;
}

bool Wait(volatile LONG* word, LONG seen, DWORD ms) {
  return Get().wait(word, &seen, sizeof seen, ms) != FALSE || GetLastError() != ERROR_TIMEOUT;
}

DWORD TimeLeft(std::uint64_t start, DWORD ms) {
  if (ms == INFINITE) return INFINITE;
  const std::uint64_t waited = plat::GetMonotonicMs() - start;
  return waited >= ms ? 0 : static_cast<DWORD>(ms - waited);
}

void WakeOne(volatile LONG* word) {
  Get().wakeOne(const_cast<LONG*>(word));
}

void WakeAll(volatile LONG* word) {
  Get().wakeAll(const_cast<LONG*>(word));
}

}  // namespace address_wait
}  // namespace win32
