#include "portsetup/joystick.h"

#include <string_view>

#include "platform/platform.h"

namespace {

constexpr std::u16string_view kModelWithoutLock = u"Vorlex Ondo 5000";
constexpr const plat::Char* kMakerLibrary = u"OndoUtil48.dll";
constexpr const char* kLockExport = "OndoSetJoyStickLock";
constexpr std::uint32_t kOemTextChars = 50;

using SetJoyStickLockProc = std::int32_t (*)(std::uint32_t* value);

// The model text compared as a whole: a text that only begins with it, or differs in one character, is
// another model. The query fills at most the buffer, and the last place stays a terminator whatever it
// does, so a long text is never read past the buffer.
bool IsModelWithoutLock() {
  plat::Char text[kOemTextChars] = {};
  if (!plat::QueryOemInfo(text, kOemTextChars)) {
    return false;
  }
  text[kOemTextChars - 1] = 0;
  return std::u16string_view(text) == kModelWithoutLock;
}

}  // namespace

void LockJoystick(std::uint32_t value) {
  if (IsModelWithoutLock()) {
    return;
  }
  plat::Handle library = plat::LoadLibrary(kMakerLibrary);
  if (library == 0) {
    return;
  }
  plat::LibraryProc proc = plat::GetLibraryExport(library, kLockExport);
  if (proc != nullptr) {
    // The export's real type; going through void(*)() is the sanctioned way to change a function type.
    auto setLock = reinterpret_cast<SetJoyStickLockProc>(reinterpret_cast<void (*)()>(proc));
    std::uint32_t lockValue = value;
    setLock(&lockValue);
  }
  plat::FreeLibrary(library);
}
