#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

// The linker's name for the start of the image this code is linked into: the program, or the library
// when the backend is linked into one.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace plat {

static_assert(STOCK_WHITE_BRUSH == WHITE_BRUSH);

Instance GetModuleInstance() {
  return reinterpret_cast<Instance>(&__ImageBase);
}

int LoadStringResource(Instance instance, std::uint32_t id, Char* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  buffer[0] = 0;
  return LoadStringW(win32::Module(instance), id, win32::Wide(buffer), chars);
}

Handle LoadIconResource(Instance instance, std::uint32_t id) {
  return reinterpret_cast<Handle>(LoadIconW(win32::Module(instance), MAKEINTRESOURCEW(id)));
}

Handle GetStockObject(int object) {
  return reinterpret_cast<Handle>(::GetStockObject(object));
}

Handle LoadAcceleratorTable(Instance instance, std::uint32_t id) {
  return reinterpret_cast<Handle>(LoadAcceleratorsW(win32::Module(instance), MAKEINTRESOURCEW(id)));
}

}  // namespace plat
