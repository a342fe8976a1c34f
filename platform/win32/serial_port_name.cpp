#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/serial_port_name.h"

#include "platform/win32/emulation_store.h"

namespace win32 {

namespace {

// "COM" and one to three digits, then `end` (':' for the handheld's names, 0 for the desktop's).
template <class C>
bool IsComName(const C* name, C end, std::size_t* digits) {
  auto upper = [](C c) { return (c >= 'a' && c <= 'z') ? static_cast<C>(c - 32) : c; };
  if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') return false;
  std::size_t n = 0;
  while (n < 4 && name[3 + n] >= '0' && name[3 + n] <= '9') ++n;
  if (n == 0 || n > 3) return false;
  if (name[3 + n] != end || (end != 0 && name[4 + n] != 0)) return false;
  *digits = n;
  return true;
}

bool IsHandheldComName(const plat::Char* name, std::size_t* digits) {
  return IsComName<plat::Char>(name, u':', digits);
}

// The desktop port that stands in for the handheld's "COM1:": the emulation settings' SerialPort value,
// "COM1" when there is none. False for a value that names no serial port.
bool EmulatedPort(plat::Char* port, std::size_t* digits) {
  wchar_t value[8] = {};
  DWORD bytes = sizeof value - sizeof value[0];
  const LSTATUS read = RegGetValueW(HKEY_LOCAL_MACHINE, kEmulationKey, kSerialPortValue, RRF_RT_REG_SZ,
                                    nullptr, value, &bytes);
  if (read == ERROR_FILE_NOT_FOUND) {
    const plat::Char fallback[] = u"COM1";
    for (std::size_t i = 0; i < 5; ++i) port[i] = fallback[i];
    *digits = 1;
    return true;
  }
  if (read != ERROR_SUCCESS || !IsComName<wchar_t>(value, 0, digits)) return false;
  for (std::size_t i = 0; i <= 3 + *digits; ++i) port[i] = static_cast<plat::Char>(value[i]);
  return true;
}

bool IsProductPort(const plat::Char* name) {
  std::size_t digits = 0;
  return IsHandheldComName(name, &digits) && digits == 1 && name[3] == u'1';
}

bool CopyInto(const plat::Char* from, std::size_t chars, wchar_t* out, std::size_t* used,
              std::size_t outChars) {
  for (std::size_t i = 0; i < chars; ++i) {
    if (*used + 1 >= outChars) return false;
    out[(*used)++] = static_cast<wchar_t>(from[i]);
  }
  return true;
}

}  // namespace

bool DesktopSerialPortName(const plat::Char* name, wchar_t* out, std::size_t outChars) {
  if (name == nullptr || out == nullptr || outChars == 0) return false;
  std::size_t used = 0;
  std::size_t digits = 0;
  bool fits;
  plat::Char emulated[8];
  if (IsProductPort(name)) {
    if (!EmulatedPort(emulated, &digits)) {
      out[0] = 0;
      return false;
    }
    name = emulated;
  }
  if (IsHandheldComName(name, &digits) || name == emulated) {
    fits = CopyInto(u"\\\\.\\", 4, out, &used, outChars) && CopyInto(name, 3 + digits, out, &used, outChars);
  } else {
    std::size_t length = 0;
    while (name[length] != 0) ++length;
    fits = CopyInto(name, length, out, &used, outChars);
  }
  out[fits ? used : 0] = 0;
  return fits;
}

}  // namespace win32

namespace plat {

int GetSerialPortUserName(const Char* name, Char* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  buffer[0] = 0;
  wchar_t desktop[32];
  if (!win32::DesktopSerialPortName(name, desktop, sizeof desktop / sizeof desktop[0])) return 0;
  // The device path's "\\.\" is no part of the name the user knows.
  const wchar_t* shown = desktop;
  if (shown[0] == L'\\' && shown[1] == L'\\' && shown[2] == L'.' && shown[3] == L'\\') shown += 4;
  int copied = 0;
  while (shown[copied] != 0 && copied + 1 < chars) {
    buffer[copied] = static_cast<Char>(shown[copied]);
    ++copied;
  }
  buffer[copied] = 0;
  return copied;
}

}  // namespace plat
