// A library under the name of the system's library of waits on words of memory, for the test that the
// backend loads that one from the system folder only. Loaded, it marks the process; its functions do
// nothing (a wait returns at once, as a spurious wake-up may).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"NIMBRA_PLANTED_SYNCH_LOADED", L"1");
  return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI WaitOnAddress(volatile VOID*, PVOID, SIZE_T, DWORD) {
  return TRUE;
}
extern "C" __declspec(dllexport) VOID WINAPI WakeByAddressSingle(PVOID) {}
extern "C" __declspec(dllexport) VOID WINAPI WakeByAddressAll(PVOID) {}
