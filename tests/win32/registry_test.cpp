// The registry operations: the one-byte read rule, paths with a leading separator, deletion of a key with
// everything under it, and refusal to delete a root.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>
#include <initializer_list>

#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

constexpr const plat::Char* kTestKey = u"Software\\NimbraBackendTest";

struct ByteCase {
  const char* name;
  const plat::Char* valueName;
  std::uint32_t type;
  std::uint8_t data[4];
  std::uint32_t bytes;
  bool readable;
  std::uint8_t expected;
};

const ByteCase kByteCases[] = {
    {"one byte", u"One", plat::REG_TYPE_BINARY, {0x5A}, 1, true, 0x5A},
    {"one zero byte", u"Zero", plat::REG_TYPE_BINARY, {0}, 1, true, 0},
    {"empty value", u"Empty", plat::REG_TYPE_BINARY, {0}, 0, false, 0},
    {"two bytes", u"Two", plat::REG_TYPE_BINARY, {1, 0}, 2, false, 0},
    {"a DWORD holding 1", u"Dword", plat::REG_TYPE_DWORD, {1, 0, 0, 0}, 4, false, 0},
    {"the string \"1\"", u"Text", plat::REG_TYPE_SZ, {'1', 0, 0, 0}, 4, false, 0},
    {"missing", u"Missing", 0, {0}, 0, false, 0},
};

void ReadByteRules(plat::RegRoot root) {
  plat::RegKey key = 0;
  CHECK(plat::RegCreateKey(root, kTestKey, &key));
  for (const ByteCase& c : kByteCases) {
    if (c.type != 0) CHECK(plat::RegWriteValue(key, c.valueName, c.type, c.data, c.bytes));
    std::uint8_t value = 0xEE;
    const bool read = plat::RegReadByte(key, c.valueName, &value);
    if (read != c.readable) std::printf("  case \"%s\": read %d\n", c.name, read);
    CHECK(read == c.readable);
    CHECK_EQ(value, c.readable ? c.expected : 0xEE);  // a failed read leaves the byte alone
  }
  CHECK(plat::RegCloseKey(key));
  CHECK(plat::RegDeleteKey(root, kTestKey));
}

void OneByteReads() {
  ReadByteRules(plat::RegRoot::CurrentUser);
  ReadByteRules(plat::RegRoot::LocalMachine);
}

void KeyPathsAndDeletion() {
  plat::RegKey key = 7;
  CHECK(!plat::RegOpenKey(plat::RegRoot::CurrentUser, u"Software\\NimbraBackendTest\\Missing", &key));
  CHECK_EQ(key, 0);

  // A path with a leading separator, as the setup hook writes the package record key.
  CHECK(plat::RegCreateKey(plat::RegRoot::LocalMachine, u"\\Software\\NimbraBackendTest\\Package\\Inner",
                           &key));
  const std::uint8_t one = 1;
  CHECK(plat::RegWriteValue(key, u"Flag", plat::REG_TYPE_BINARY, &one, 1));
  CHECK(plat::RegCloseKey(key));
  CHECK(plat::RegOpenKey(plat::RegRoot::LocalMachine, u"Software\\NimbraBackendTest\\Package\\Inner", &key));
  std::uint8_t value = 0;
  CHECK(plat::RegReadByte(key, u"Flag", &value) && value == 1);
  CHECK(plat::RegCloseKey(key));

  // The key goes with its subkeys and values; its parent stays.
  CHECK(plat::RegDeleteKey(plat::RegRoot::LocalMachine, u"\\Software\\NimbraBackendTest\\Package"));
  CHECK(!plat::RegOpenKey(plat::RegRoot::LocalMachine, u"Software\\NimbraBackendTest\\Package", &key));
  CHECK(plat::RegOpenKey(plat::RegRoot::LocalMachine, u"Software\\NimbraBackendTest", &key));
  CHECK(plat::RegCloseKey(key));
  CHECK(!plat::RegDeleteKey(plat::RegRoot::LocalMachine, u"Software\\NimbraBackendTest\\Package"));

  // A path naming the root itself is refused, and the root keeps its keys.
  for (const plat::Char* root : {u"", u"\\", u"\\\\"}) {
    CHECK(!plat::RegDeleteKey(plat::RegRoot::CurrentUser, root));
    CHECK(!plat::RegDeleteKey(plat::RegRoot::LocalMachine, root));
  }
  CHECK(plat::RegOpenKey(plat::RegRoot::CurrentUser, u"Software", &key));
  CHECK(plat::RegCloseKey(key));
  CHECK(plat::RegDeleteKey(plat::RegRoot::LocalMachine, u"Software\\NimbraBackendTest"));

  CHECK(!plat::RegReadByte(0, u"Flag", &value));
  CHECK(!plat::RegWriteValue(0, u"Flag", plat::REG_TYPE_BINARY, &one, 1));
  CHECK(!plat::RegCloseKey(0));
}

}  // namespace

void RunRegistryTests() {
  check::Group("a one-byte read succeeds on exactly one byte of data", OneByteReads);
  check::Group("key paths, deletion with subkeys, and no deletion of a root", KeyPathsAndDeletion);
}
