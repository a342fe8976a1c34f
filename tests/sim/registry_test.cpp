// The registry: keys by path without case, typed values, and the one-byte read that only an exactly one-byte
// value satisfies.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

TEST(Registry, AOneByteReadSucceedsOnlyForAValueOfExactlyOneByte) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;  // empty name below: missing value
    bool present;
    bool ok;
  };
  const Case cases[] = {
      {"one byte", {7}, true, true},
      {"two bytes", {7, 0}, true, false},
      {"a four-byte number", {1, 0, 0, 0}, true, false},
      {"zero bytes", {}, true, false},
      {"missing", {}, false, false},
  };
  for (const Case& c : cases) {
    sim::Reset();
    sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, u"Software\\KBAppFlag");
    if (c.present)
      sim::RegSetValue(plat::RegRoot::CurrentUser, u"Software\\KBAppFlag", u"InitedFlag", 3, c.data);
    plat::RegKey key = 0;
    ASSERT_TRUE(plat::RegOpenKey(plat::RegRoot::CurrentUser, u"software\\kbappflag", &key));
    std::uint8_t value = 0xEE;
    EXPECT_EQ(plat::RegReadByte(key, u"InitedFlag", &value), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(value, 7) << c.what;
    }
    plat::RegCloseKey(key);
  }
}

TEST(Registry, KeysOpenOnlyWhenPresentCreateWithTheirParentsAndDeleteWithTheirSubkeys) {
  sim::Reset();
  plat::RegKey key = 123;
  EXPECT_FALSE(plat::RegOpenKey(plat::RegRoot::CurrentUser, u"Software\\ZelqAppFlag", &key));
  EXPECT_EQ(key, 0);
  ASSERT_TRUE(plat::RegCreateKey(plat::RegRoot::CurrentUser, u"Software\\ZelqAppFlag", &key));
  EXPECT_TRUE(sim::RegKeyExists(plat::RegRoot::CurrentUser, u"Software"));
  EXPECT_FALSE(sim::RegKeyExists(plat::RegRoot::LocalMachine, u"Software\\ZelqAppFlag"));
  std::uint8_t one = 1;
  EXPECT_TRUE(plat::RegWriteValue(key, u"ZelqAppInited", plat::REG_TYPE_BINARY, &one, 1));
  auto v = sim::RegGetValue(plat::RegRoot::CurrentUser, u"SOFTWARE\\zelqappflag", u"zelqappinited");
  EXPECT_TRUE(v.exists);
  EXPECT_EQ(v.type, plat::REG_TYPE_BINARY);
  EXPECT_EQ(v.data, std::vector<std::uint8_t>{1});

  EXPECT_TRUE(plat::RegDeleteKey(plat::RegRoot::CurrentUser, u"Software"));
  EXPECT_FALSE(sim::RegKeyExists(plat::RegRoot::CurrentUser, u"Software\\ZelqAppFlag"));
  EXPECT_FALSE(plat::RegWriteValue(key, u"ZelqAppInited", plat::REG_TYPE_BINARY, &one, 1))
      << "a handle to a deleted key fails";
  EXPECT_FALSE(plat::RegDeleteKey(plat::RegRoot::CurrentUser, u"Software"));
}

}  // namespace
