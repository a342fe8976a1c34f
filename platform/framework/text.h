// CString: a short UTF-16 text of fixed capacity, with string-resource loading and "%d" formatting.
//
// Captions, titles and labels are short, so the text lives inside the object: nothing is allocated, and
// text beyond the capacity is cut off.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class CString {
 public:
  static constexpr int kCapacity = 256;  // characters, the terminating null included

  CString() = default;
  CString(const plat::Char* text);  // NOLINT(google-explicit-constructor): used like a text value

  CString& operator=(const plat::Char* text);
  operator const plat::Char*() const { return m_text; }  // NOLINT(google-explicit-constructor)
  const plat::Char* GetString() const { return m_text; }
  int GetLength() const { return m_length; }
  bool IsEmpty() const { return m_length == 0; }
  bool operator==(const plat::Char* text) const;

  // The program's string resource; false (and empty text) when it is missing.
  bool LoadString(std::uint32_t id);

  // One value for Format: a number or a text.
  struct FormatArg {
    FormatArg(int value) : number(value) {}                            // NOLINT(google-explicit-constructor)
    FormatArg(unsigned value) : number(value) {}                       // NOLINT(google-explicit-constructor)
    FormatArg(const plat::Char* value) : text(value), isText(true) {}  // NOLINT(google-explicit-constructor)
    long long number = 0;
    const plat::Char* text = nullptr;
    bool isText = false;
  };

  // printf-like, for what the program shows: %d and %u (numbers), %s (texts) and %%. A directive that is
  // unknown, or has no value left, or whose value is of the other kind, is copied as it stands.
  template <class... Args>
  void Format(const plat::Char* format, Args... args) {
    const FormatArg values[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg(0)};
    FormatValues(format, values, static_cast<int>(sizeof...(Args)));
  }

 private:
  void Append(plat::Char c);
  void AppendNumber(long long value);
  void FormatValues(const plat::Char* format, const FormatArg* values, int count);

  plat::Char m_text[kCapacity] = {};
  int m_length = 0;
};
