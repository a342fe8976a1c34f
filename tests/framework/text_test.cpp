// CString: what the settings page shows in its labels comes out of Format; captions and titles come out of
// string resources and are compared whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/framework/text.h"

namespace {

// Compares CString results with expected UTF-16 text, through Str where a readable copy is needed.
// The cases cover formatting, reuse of one object, cutting at the fixed capacity, and equality,
// including null input.
std::u16string Str(const CString& s) {
  return std::u16string(s.GetString());
}

TEST(TextFormat, IntegersAndTextAreWrittenAsPrintfWould) {
  struct Case {
    const char* what;
    std::u16string expected;
    CString actual;
  };
  CString d150, dNeg, dZero, dMin, u, s, pct, mixed, unknown, trailing;
  d150.Format(u"%d", 150);
  dNeg.Format(u"%d", -5);
  dZero.Format(u"%d", 0);
  dMin.Format(u"%d", INT_MIN);
  u.Format(u"%u", 4000000000u);
  s.Format(u"[%s]", u"Arvo");
  pct.Format(u"100%%");
  mixed.Format(u"%d ms, %s", 355, u"slow");
  // The unknown %x is copied as it stands and uses up no argument, so 7 is still there for %d and
  // the result is %x7.
  unknown.Format(u"%x%d", 7);
  trailing.Format(u"50%");
  CString missing, wrongKind;
  missing.Format(u"%d of %d", 3);
  // A number cannot fill %s, so the directive stays in the text. This needs Format to know each
  // argument's type, which C varargs would not tell it.
  wrongKind.Format(u"[%s]", 5);
  const Case cases[] = {
      {"positive", u"150", d150},
      {"negative", u"-5", dNeg},
      {"zero", u"0", dZero},
      {"smallest int", u"-2147483648", dMin},
      {"unsigned", u"4000000000", u},
      {"text", u"[Arvo]", s},
      {"percent sign", u"100%", pct},
      {"mixed", u"355 ms, slow", mixed},
      {"unknown directive", u"%x7", unknown},
      {"lone percent at the end", u"50%", trailing},
      {"no value left", u"3 of %d", missing},
      {"number for a text", u"[%s]", wrongKind},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(c.actual), c.expected) << c.what;
    // Str stops at the terminator, so the length is checked separately to catch a count that
    // disagrees with the text.
    EXPECT_EQ(c.actual.GetLength(), static_cast<int>(c.expected.size())) << c.what;
  }
}

TEST(TextFormat, FormatReplacesThePreviousText) {
  CString label;
  label.Format(u"%d", 300);
  label.Format(u"%d", 7);
  EXPECT_EQ(Str(label), u"7");
}

TEST(TextCapacity, LongTextIsCutAndStaysTerminated) {
  // Must stay longer than kCapacity - 1, or nothing is cut and the test proves nothing.
  std::u16string longText(1000, u'x');
  CString cut(longText.c_str());
  EXPECT_EQ(cut.GetLength(), CString::kCapacity - 1);
  EXPECT_EQ(Str(cut), longText.substr(0, CString::kCapacity - 1));

  CString formatted;
  // The text alone fills the buffer, so the number after it has no room and the length still ends
  // at kCapacity - 1.
  formatted.Format(u"%s%d", longText.c_str(), 12345);
  EXPECT_EQ(formatted.GetLength(), CString::kCapacity - 1);
}

TEST(TextCompare, OnlyTheWholeTextIsEqual) {
  const CString name(u"Arvo Nimbra Keyboard");
  EXPECT_TRUE(name == u"Arvo Nimbra Keyboard");
  EXPECT_FALSE(name == u"Arvo Nimbra Keyboard ");
  EXPECT_FALSE(name == u"Arvo Nimbra Keyboar");
  EXPECT_FALSE(name == u"arvo nimbra keyboard");
  EXPECT_FALSE(name == u"");
  EXPECT_TRUE(CString() == u"");
  // Null compares equal to an empty string, and constructing from null gives an empty one.
  EXPECT_TRUE(CString() == nullptr);
  EXPECT_TRUE(CString(nullptr).IsEmpty());
}

}  // namespace
