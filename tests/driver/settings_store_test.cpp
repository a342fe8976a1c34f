// LoadSettings against the values a registry can hold: each row a stored state, the answer and the settings.
#include <optional>
#include <vector>

#include "driver/settings_store.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"

namespace {

// Runs LoadSettings once per table row against a simulated registry and compares its answer and
// three global settings with the row's expectations. A row's stored values are written under the
// settings key first, because LoadSettings takes no arguments and finds its input only there. The
// rows cover absent, disabled, extreme and wrongly sized values.
struct StoredValue {
  const char16_t* name;
  std::uint32_t type;
  // The length matters as much as the content: rows with zero, two or four bytes where one is
  // expected are treated as if the value were missing.
  std::vector<std::uint8_t> data;
};

// Builds the well-formed shape, a binary value of exactly one byte; the inner braces make a
// one-element list, so 200 gives one byte holding 200, not 200 bytes.
StoredValue Byte(const char16_t* name, std::uint8_t value) {
  return {name, plat::REG_TYPE_BINARY, {value}};
}

struct LoadCase {
  const char* name;
  bool keyExists;
  std::vector<StoredValue> values;
  bool enabled;
  // The expected interval is 100 plus the stored byte, so 20 gives 120 and 255 gives 355, past the
  // range of a byte; a missing value gives 150, as a stored 50 does.
  std::uint32_t soundOn, repeatInterval, repeatDelay;
};

// Disabled rows leave every setting at its start value 0.
const LoadCase kLoadCases[] = {
    {"no settings key", false, {}, true, 0, 150, 250},
    {"key without values", true, {}, true, 0, 150, 250},
    {"enabled, click on, 50",
     true,
     {Byte(u"InitedFlag", 1), Byte(u"RegSoundFlag", 1), Byte(u"RegREPReat", 50)},
     true,
     1,
     150,
     250},
    {"disabled",
     true,
     {Byte(u"InitedFlag", 0), Byte(u"RegSoundFlag", 1), Byte(u"RegREPReat", 10)},
     false,
     0,
     0,
     0},
    {"enabled flag missing counts as enabled",
     true,
     {Byte(u"RegSoundFlag", 1), Byte(u"RegREPReat", 0)},
     true,
     1,
     100,
     250},
    {"repeat 0", true, {Byte(u"InitedFlag", 1), Byte(u"RegREPReat", 0)}, true, 0, 100, 250},
    {"repeat 200", true, {Byte(u"InitedFlag", 1), Byte(u"RegREPReat", 200)}, true, 0, 300, 250},
    {"repeat 255", true, {Byte(u"InitedFlag", 1), Byte(u"RegREPReat", 255)}, true, 0, 355, 250},
    {"repeat missing", true, {Byte(u"InitedFlag", 1), Byte(u"RegSoundFlag", 0)}, true, 0, 150, 250},
    {"click 2 counts as on", true, {Byte(u"InitedFlag", 1), Byte(u"RegSoundFlag", 2)}, true, 1, 150, 250},
    {"enabled flag stored as four bytes of 0 reads as missing",
     true,
     {{u"InitedFlag", plat::REG_TYPE_DWORD, {0, 0, 0, 0}}, Byte(u"RegREPReat", 20)},
     true,
     0,
     120,
     250},
    {"click stored as two bytes reads as off",
     true,
     {Byte(u"InitedFlag", 1), {u"RegSoundFlag", plat::REG_TYPE_BINARY, {1, 1}}},
     true,
     0,
     150,
     250},
    {"repeat stored as two bytes reads as missing",
     true,
     {Byte(u"InitedFlag", 1), {u"RegREPReat", plat::REG_TYPE_BINARY, {200, 0}}},
     true,
     0,
     150,
     250},
    {"repeat stored empty reads as missing",
     true,
     {Byte(u"InitedFlag", 1), {u"RegREPReat", plat::REG_TYPE_BINARY, {}}},
     true,
     0,
     150,
     250},
};

class LoadSettingsTest : public DriverTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSettingsTest, ReadsTheStoredSettings) {
  const LoadCase& c = GetParam();
  // Creating the key separately keeps "no settings key" distinct from "key without values"; a row
  // without a key must list no values.
  if (c.keyExists) {
    sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kSettingsKey);
  }
  for (const StoredValue& value : c.values) {
    sim::RegSetValue(plat::RegRoot::CurrentUser, kSettingsKey, value.name, value.type, value.data);
  }

  // This call fills the globals checked below, so it has to come first.
  EXPECT_EQ(LoadSettings(), c.enabled);
  EXPECT_EQ(g_bSoundOn, c.soundOn);
  EXPECT_EQ(g_nRepeatInterval, c.repeatInterval);
  EXPECT_EQ(g_nRepeatDelay, c.repeatDelay);
  // Reading never writes: the stored state is what the settings program left.
  EXPECT_EQ(sim::RegKeyExists(plat::RegRoot::CurrentUser, kSettingsKey), c.keyExists);
}

// Test names must be unique, so each row needs its own name.
INSTANTIATE_TEST_SUITE_P(StoredStates, LoadSettingsTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
