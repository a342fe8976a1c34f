/*
 * Builds short texts in a fixed buffer. Assignment, number output and formatting all add
 * characters through Append, which keeps the terminator and m_length in step. LoadString instead
 * lets the platform fill the buffer and resets both when nothing was loaded.
 */
#include "platform/framework/text.h"

#include "platform/framework/win_app.h"

CString::CString(const plat::Char* text) {
  *this = text;
}

CString& CString::operator=(const plat::Char* text) {
  // The buffer is emptied before text is read, so text must not point into it; nullptr gives an
  // empty text.
  m_length = 0;
  m_text[0] = 0;
  for (const plat::Char* c = text; c != nullptr && *c != 0; ++c) {
    Append(*c);
  }
  return *this;
}

bool CString::operator==(const plat::Char* text) const {
  if (text == nullptr) {
    return m_length == 0;
  }
  int i = 0;
  for (; i < m_length; ++i) {
    if (text[i] != m_text[i]) {
      return false;
    }
  }
  return text[i] == 0;
}

void CString::Append(plat::Char c) {
  // One place is kept for the terminator: at length 255, 255 + 1 reaches 256 and the character is
  // dropped.
  if (m_length + 1 >= kCapacity) {
    return;
  }
  m_text[m_length++] = c;
  m_text[m_length] = 0;
}

bool CString::LoadString(std::uint32_t id) {
  m_length = plat::LoadStringResource(GetAppInstance(), id, m_text, kCapacity);
  if (m_length <= 0) {
    m_length = 0;
    m_text[0] = 0;
    return false;
  }
  return true;
}

void CString::AppendNumber(long long value) {
  // Negating as unsigned also covers the lowest long long, whose magnitude does not fit the signed
  // type.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  if (value < 0) {
    Append(u'-');
  }
  plat::Char digits[24];
  int count = 0;
  // Digits come out lowest first, 305 as 5, 0, 3, and are appended backwards; the do loop still
  // yields one digit for 0.
  do {
    digits[count++] = static_cast<plat::Char>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) {
    Append(digits[--count]);
  }
}

void CString::FormatValues(const plat::Char* format, const FormatArg* values, int count) {
  m_length = 0;
  m_text[0] = 0;
  int next = 0;
  for (const plat::Char* f = format; f != nullptr && *f != 0; ++f) {
    if (*f != u'%') {
      Append(*f);
      continue;
    }
    const plat::Char directive = f[1];
    if (directive == u'%') {
      Append(u'%');
      ++f;
      continue;
    }
    const bool wantsNumber = directive == u'd' || directive == u'u';
    const bool wantsText = directive == u's';
    // A value is used up only when its kind fits: "%d %s" with the single text "x" gives "%d x".
    if ((wantsNumber || wantsText) && next < count && values[next].isText == wantsText) {
      const FormatArg& value = values[next++];
      if (wantsText) {
        for (const plat::Char* s = value.text; s != nullptr && *s != 0; ++s) {
          Append(*s);
        }
      } else {
        AppendNumber(value.number);
      }
      ++f;
      continue;
    }
    Append(u'%');
    // The format ended right after the %; going on would step past its terminator.
    if (directive == 0) {
      break;
    }
    Append(directive);
    ++f;
  }
}
