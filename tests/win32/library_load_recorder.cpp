// Records how this program asks the system to load libraries: its import slots for LoadLibraryW and
// LoadLibraryExW are pointed at recorders that note the call and pass it on. The backend is linked into
// the program, so its loads go through these slots too.
#include "platform/win32/win32_system.h"

#include <cstring>

#include "platform/win32/address_wait.h"
#include "tests/win32/tests.h"

namespace {

using LoadW = HMODULE(WINAPI*)(LPCWSTR);
using LoadExW = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

LoadW g_loadW = nullptr;
LoadExW g_loadExW = nullptr;
bool g_unsafeLoad = false;  // a load that searches more than the system folder and the program's own

HMODULE WINAPI RecordLoadW(LPCWSTR name) {
  g_unsafeLoad = true;
  return g_loadW(name);
}

HMODULE WINAPI RecordLoadExW(LPCWSTR name, HANDLE file, DWORD flags) {
  constexpr DWORD kSafe = LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR;
  if ((flags & kSafe) == 0 || (flags & ~kSafe) != 0) g_unsafeLoad = true;
  return g_loadExW(name, file, flags);
}

void Patch(void** slot, void* recorder) {
  DWORD was = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
  *slot = recorder;
  VirtualProtect(slot, sizeof *slot, was, &was);
}

void RecordLoads() {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "LoadLibraryW") == 0) {
        g_loadW = reinterpret_cast<LoadW>(*slot);
        Patch(slot, reinterpret_cast<void*>(RecordLoadW));
      } else if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "LoadLibraryExW") == 0) {
        g_loadExW = reinterpret_cast<LoadExW>(*slot);
        Patch(slot, reinterpret_cast<void*>(RecordLoadExW));
      }
    }
  }
}

}  // namespace

int LookUpAddressWaitAndReport() {
  RecordLoads();
  win32::address_wait::Available();
  if (GetEnvironmentVariableW(L"NIMBRA_PLANTED_SYNCH_LOADED", nullptr, 0) != 0) return 3;
  return g_unsafeLoad ? 4 : 0;
}
