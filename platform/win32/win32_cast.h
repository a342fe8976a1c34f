// Private to the Windows backend: conversions between the platform layer's types and the system's.
#pragma once

#include "platform/win32/win32_system.h"

#include <cstdint>

#include "platform/platform.h"

namespace win32 {

static_assert(sizeof(wchar_t) == sizeof(plat::Char), "text is UTF-16 on both sides");
static_assert(sizeof(void*) == 8 && sizeof(plat::Window) == sizeof(HWND) &&
                  sizeof(plat::Handle) == sizeof(HANDLE),
              "the backend is built for x86-64 Windows only");

inline HWND Hwnd(plat::Window window) {
  return reinterpret_cast<HWND>(window);
}
inline plat::Window FromHwnd(HWND window) {
  return reinterpret_cast<plat::Window>(window);
}
inline HANDLE Kernel(plat::Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
inline plat::Handle FromKernel(HANDLE handle) {
  return reinterpret_cast<plat::Handle>(handle);
}
inline HINSTANCE Module(plat::Instance instance) {
  return reinterpret_cast<HINSTANCE>(instance);
}
inline HKEY Key(plat::RegKey key) {
  return reinterpret_cast<HKEY>(key);
}

inline const wchar_t* Wide(const plat::Char* text) {
  return reinterpret_cast<const wchar_t*>(text);
}
inline wchar_t* Wide(plat::Char* text) {
  return reinterpret_cast<wchar_t*>(text);
}

// On x86-64 Windows there is one calling convention, so a plat:: window, dialog or export procedure and
// the system's WNDPROC, DLGPROC or FARPROC are the same code to call: both take their arguments in the
// same four registers and return in the same one. Going through void(*)() tells the compiler the change
// of type is deliberate.
template <class To, class From>
inline To FunctionCast(From function) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(function));
}

}  // namespace win32
