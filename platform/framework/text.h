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

  // printf-like, for what the program shows: %d (int), %u (unsigned), %s (const plat::Char*) and %%.
  // An unknown directive is copied as it stands.
  void Format(const plat::Char* format, ...);

 private:
  void Append(plat::Char c);

  plat::Char m_text[kCapacity] = {};
  int m_length = 0;
};
