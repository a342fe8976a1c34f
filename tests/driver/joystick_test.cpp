// LockJoystick on the models a handheld can be: whether the maker's library is loaded, whether its export
// is called with the address of the value, and that the library is released again.
#include <optional>

#include "portsetup/joystick.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr const char16_t* kLibrary = u"OndoUtil48.dll";

int g_exportCalls = 0;
// Empty both when the export was not called and when it was called with a null address;
// g_exportCalls tells the two apart.
std::optional<std::uint32_t> g_valueSeen;

std::int32_t FakeSetJoyStickLock(std::uint32_t* value) {
  ++g_exportCalls;
  g_valueSeen = value != nullptr ? std::optional<std::uint32_t>(*value) : std::nullopt;
  return 1;
}

// Exported under another name, so that the library loads but the lookup of the wanted export finds
// nothing.
std::intptr_t FakeOtherExport() {
  return 0;
}

enum class Library { Missing, WithExport, WithoutExport };

struct JoystickCase {
  const char* name;
  std::optional<std::u16string> oemText;  // nullopt: the query fails
  Library library;
  // Counts successful loads only, so it is false for a missing library even on a model that would
  // ask for it.
  bool loaded;
  bool called;
};

// Only the exact text, in the same case, keeps the library from being loaded. Longer, shorter,
// empty or unreadable text counts as another model, so a failing query still leads to the call.
const JoystickCase kJoystickCases[] = {
    {"the one model without lock", u"Vorlex Ondo 5000", Library::WithExport, false, false},
    {"model text continued", u"Vorlex Ondo 5000 Plus", Library::WithExport, true, true},
    {"one character differs", u"Vorlex Ondo 5001", Library::WithExport, true, true},
    {"model text cut short", u"Vorlex Ondo 500", Library::WithExport, true, true},
    {"differs in case", u"vorlex ondo 5000", Library::WithExport, true, true},
    {"model text then a long tail",
     u"Vorlex Ondo 5000 with a tail longer than the fifty-place buffer of the query", Library::WithExport,
     true, true},
    {"another model", u"Pocket Handheld 3", Library::WithExport, true, true},
    {"empty text", u"", Library::WithExport, true, true},
    {"failing query", std::nullopt, Library::WithExport, true, true},
    {"no library", u"Pocket Handheld 3", Library::Missing, false, false},
    {"library without the export", u"Pocket Handheld 3", Library::WithoutExport, true, false},
    {"no library on the one model", u"Vorlex Ondo 5000", Library::Missing, false, false},
};

class LockJoystickTest : public DriverTest, public ::testing::WithParamInterface<JoystickCase> {
 protected:
  // The globals outlive a case, and the counts expected at the end of the test hold only from
  // zero.
  void SetUp() override {
    DriverTest::SetUp();
    g_exportCalls = 0;
    g_valueSeen.reset();
  }
};

TEST_P(LockJoystickTest, TellsTheMakersLibraryUnlessTheModelIsExcepted) {
  const JoystickCase& c = GetParam();
  if (c.oemText) {
    sim::SetOemInfo(*c.oemText);
  } else {
    sim::SetOemInfoFails(true);
  }
  if (c.library == Library::WithExport) {
    // The fake takes a pointer, unlike LibraryProc, hence the cast by way of a plain function
    // pointer.
    sim::RegisterLibrary(
        kLibrary, {{"OndoSetJoyStickLock",
                    reinterpret_cast<plat::LibraryProc>(reinterpret_cast<void (*)()>(FakeSetJoyStickLock))}});
  } else if (c.library == Library::WithoutExport) {
    sim::RegisterLibrary(kLibrary, {{"OndoSetJoyStickUnlock", FakeOtherExport}});
  }

  for (std::uint32_t value : {0u, 1u}) {
    SCOPED_TRACE(value);
    // Without this, a second call that never reached the export would still show the value of the
    // first.
    g_valueSeen.reset();
    LockJoystick(value);
    EXPECT_EQ(g_valueSeen, c.called ? std::optional<std::uint32_t>(value) : std::nullopt);
    EXPECT_EQ(sim::LibraryLoadCount(kLibrary), 0) << "the library must be released after every call";
  }
  // The loop calls LockJoystick twice, with 0 and with 1, and each call loads the library anew:
  // two loads in total, though none is still held.
  EXPECT_EQ(sim::LibraryTotalLoads(kLibrary), c.loaded ? 2 : 0);
  EXPECT_EQ(g_exportCalls, c.called ? 2 : 0);
}

// GoogleTest takes only letters, digits and underscores in these names, and the table's names
// contain spaces.
INSTANTIATE_TEST_SUITE_P(Models, LockJoystickTest, ::testing::ValuesIn(kJoystickCases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
