// The registry through advapi32. Two things differ from the handheld and are bridged here:
//   - the handheld accepts a key path that starts with a separator ("\SOFTWARE\Apps\..."); the desktop
//     takes paths relative to the root without one, so leading separators are skipped;
//   - the handheld deletes a key together with everything under it; the desktop's RegDeleteKeyW refuses a
//     key with subkeys, so deletion goes through RegDeleteTreeW. An empty path (the root itself) is
//     refused rather than emptying a whole root.
// Keys are opened for reading and writing, as the handheld has no access modes; where writing is not
// granted (a protected root on a real desktop) the key is opened for reading only.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

HKEY Root(RegRoot root) {
  return root == RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const wchar_t* RelativePath(const Char* path) {
  while (*path == u'\\') ++path;
  return win32::Wide(path);
}

bool Finish(LSTATUS status, HKEY opened, RegKey* key) {
  if (status != ERROR_SUCCESS) return false;
  *key = reinterpret_cast<RegKey>(opened);
  return true;
}

}  // namespace

bool RegOpenKey(RegRoot root, const Char* path, RegKey* key) {
  if (key == nullptr) return false;
  *key = 0;
  if (path == nullptr) return false;
  HKEY opened = nullptr;
  LSTATUS status = RegOpenKeyExW(Root(root), RelativePath(path), 0, KEY_READ | KEY_WRITE, &opened);
  if (status == ERROR_ACCESS_DENIED)
    status = RegOpenKeyExW(Root(root), RelativePath(path), 0, KEY_READ, &opened);
  return Finish(status, opened, key);
}

bool RegCreateKey(RegRoot root, const Char* path, RegKey* key) {
  if (key == nullptr) return false;
  *key = 0;
  if (path == nullptr) return false;
  HKEY opened = nullptr;
  LSTATUS status = RegCreateKeyExW(Root(root), RelativePath(path), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                   nullptr, &opened, nullptr);
  if (status == ERROR_ACCESS_DENIED) {
    status =
        RegCreateKeyExW(Root(root), RelativePath(path), 0, nullptr, 0, KEY_READ, nullptr, &opened, nullptr);
  }
  return Finish(status, opened, key);
}

bool RegCloseKey(RegKey key) {
  if (key == 0) return false;
  return ::RegCloseKey(win32::Key(key)) == ERROR_SUCCESS;
}

bool RegDeleteKey(RegRoot root, const Char* path) {
  if (path == nullptr) return false;
  const wchar_t* relative = RelativePath(path);
  if (relative[0] == 0) return false;
  return RegDeleteTreeW(Root(root), relative) == ERROR_SUCCESS;
}

// Exactly one byte of data is a success; a longer value does not fit the one-byte buffer (the system
// answers ERROR_MORE_DATA) and an empty value has no byte to give. On failure *value is left as it was.
bool RegReadByte(RegKey key, const Char* name, std::uint8_t* value) {
  if (key == 0 || value == nullptr) return false;
  BYTE data = 0;
  DWORD bytes = sizeof data;
  if (RegQueryValueExW(win32::Key(key), win32::Wide(name), nullptr, nullptr, &data, &bytes) !=
          ERROR_SUCCESS ||
      bytes != sizeof data) {
    return false;
  }
  *value = data;
  return true;
}

bool RegWriteValue(RegKey key, const Char* name, std::uint32_t type, const void* data, std::uint32_t bytes) {
  if (key == 0 || (data == nullptr && bytes != 0)) return false;
  return RegSetValueExW(win32::Key(key), win32::Wide(name), 0, type, static_cast<const BYTE*>(data), bytes) ==
         ERROR_SUCCESS;
}

}  // namespace plat
