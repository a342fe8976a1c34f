#include "platform/framework/text.h"

#include <cstdarg>

#include "platform/framework/win_app.h"

CString::CString(const plat::Char* text) {
  *this = text;
}

CString& CString::operator=(const plat::Char* text) {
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
  if (m_length + 1 >= kCapacity) {
    return;
  }
  m_text[m_length++] = c;
  m_text[m_length] = 0;
}

bool CString::LoadString(std::uint32_t id) {
  m_length = plat::LoadStringResource(AfxGetInstanceHandle(), id, m_text, kCapacity);
  if (m_length <= 0) {
    m_length = 0;
    m_text[0] = 0;
    return false;
  }
  return true;
}

namespace {

// Appends the decimal digits of `magnitude` through `append`.
template <class AppendFn>
void AppendDecimal(unsigned long long magnitude, AppendFn append) {
  plat::Char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<plat::Char>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) {
    append(digits[--count]);
  }
}

}  // namespace

void CString::Format(const plat::Char* format, ...) {
  m_length = 0;
  m_text[0] = 0;
  auto append = [this](plat::Char c) { Append(c); };
  va_list args;
  va_start(args, format);
  for (const plat::Char* f = format; *f != 0; ++f) {
    if (*f != u'%') {
      Append(*f);
      continue;
    }
    const plat::Char directive = f[1];
    if (directive == u'd') {
      const long long value = va_arg(args, int);
      if (value < 0) {
        Append(u'-');
      }
      AppendDecimal(static_cast<unsigned long long>(value < 0 ? -value : value), append);
    } else if (directive == u'u') {
      AppendDecimal(va_arg(args, unsigned), append);
    } else if (directive == u's') {
      for (const plat::Char* s = va_arg(args, const plat::Char*); s != nullptr && *s != 0; ++s) {
        Append(*s);
      }
    } else if (directive == u'%') {
      Append(u'%');
    } else {
      Append(u'%');
      if (directive == 0) {
        break;
      }
      Append(directive);
    }
    ++f;
  }
  va_end(args);
}
