#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/serial_port_name.h"

namespace win32 {

namespace {

bool IsHandheldComName(const plat::Char* name, std::size_t* digits) {
  auto upper = [](plat::Char c) { return (c >= u'a' && c <= u'z') ? static_cast<plat::Char>(c - 32) : c; };
  if (upper(name[0]) != u'C' || upper(name[1]) != u'O' || upper(name[2]) != u'M') return false;
  std::size_t n = 0;
  while (n < 4 && name[3 + n] >= u'0' && name[3 + n] <= u'9') ++n;
  if (n == 0 || n > 3) return false;
  if (name[3 + n] != u':' || name[4 + n] != 0) return false;
  *digits = n;
  return true;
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
  if (IsHandheldComName(name, &digits)) {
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
