// Shared operations of the string objects, all through the bounded helpers.
#include "base/core/kt_string_ref.h"

#include "base/core/kt_string.h"

#include <cstdio>
#include <cstring>

// Gives string operations over a buffer described by m_data and m_capacity, where the capacity
// includes the terminator. Nothing here allocates: assign, append and format cut what does not
// fit, while replaceAll refuses it. Most operations accept a null buffer and treat it as empty or
// do nothing.
uint32_t KtStringRef::length() const {
  return static_cast<uint32_t>(KtString::lengthBounded(m_data, m_capacity));
}

bool KtStringRef::assign(const char* text) {
  if (!m_data) return false;
  return KtString::copyBounded(m_data, text, m_capacity) == 1;
}

bool KtStringRef::append(const char* text) {
  if (!m_data) return false;
  return KtString::appendBounded(m_data, text, m_capacity) == 1;
}

int KtStringRef::compare(const char* text) const {
  return KtString::compare(m_data ? m_data : "", text ? text : "");
}

int KtStringRef::compareNoCase(const char* text) const {
  return KtString::compareNoCase(m_data ? m_data : "", text ? text : "");
}

// The result is vsnprintf's: when the text is cut it is the full length, which is at least the
// capacity.
int KtStringRef::format(const char* fmt, ...) {
  if (!m_data || m_capacity == 0) return 0;
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(m_data, m_capacity, fmt, args);
  va_end(args);
  m_data[m_capacity - 1] = 0;
  return n;
}

KtErrorCode KtStringRef::replaceAll(const char* from, const char* to) {
  if (!m_data || !from || !*from) return 0;
  if (!to) to = "";
  const size_t fromLen = strlen(from);
  const size_t toLen = strlen(to);
  const size_t current = strnlen(m_data, m_capacity);

  size_t occurrences = 0;
  for (const char* p = strstr(m_data, from); p; p = strstr(p + fromLen, from)) ++occurrences;
  const size_t result = current + occurrences * toLen - occurrences * fromLen;
  // Measured before any change, so a refusal leaves the text intact. Replacing "." by "::" in
  // "a.b.c" gives 5 + 4 - 2 = 7, which needs a capacity of 8.
  if (result >= m_capacity) return KtError::setLast(KtErr::kOutOfRange);
  if (occurrences == 0) return 0;

  char* p = strstr(m_data, from);
  while (p) {
    if (toLen != fromLen) {
      // the measure above guarantees the moved tail and its terminator fit
      char* tail = p + fromLen;
      memmove(p + toLen, tail, strlen(tail) + 1);
    }
    memcpy(p, to, toLen);
    // Resumes behind the inserted text, so replacing "a" by "aa" ends.
    p = strstr(p + toLen, from);
  }
  return 0;
}
