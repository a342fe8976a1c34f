// Desktop stand-in for the handheld's OEM information query (system parameter 258): the text is the
// string value OemInfo of HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation (see emulation_store.h), set by
// whoever plays the device's maker, a test for example. Without that value the query fails, as it does on
// a device that does not answer it; a text that does not fit the caller's buffer with its terminator also
// fails, like the system query with a buffer too small.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/emulation_store.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool QueryOemInfo(Char* buffer, std::uint32_t chars) {
  if (buffer == nullptr || chars == 0) return false;
  buffer[0] = 0;
  if (chars > 0x7FFFFFFF / sizeof(Char)) chars = 0x7FFFFFFF / sizeof(Char);
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD bytes = chars * sizeof(Char);
  const LSTATUS status =
      RegQueryValueExW(key, win32::kOemInfoValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  // Only a success says how much of the buffer holds the value: for ERROR_MORE_DATA `bytes` is the size
  // the value would need, which says nothing about the buffer.
  if (status != ERROR_SUCCESS || type != REG_SZ || bytes > chars * sizeof(Char)) {
    buffer[0] = 0;
    return false;
  }
  const std::uint32_t got = bytes / sizeof(Char);
  const bool terminated = got > 0 && buffer[got - 1] == 0;
  if (!terminated && got >= chars) {
    buffer[0] = 0;
    return false;
  }
  if (!terminated) buffer[got] = 0;
  return true;
}

}  // namespace plat
