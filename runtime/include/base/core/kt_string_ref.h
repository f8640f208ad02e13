// The engine's string objects over a bounded buffer: the shared view KtStringRef and the
// inline-buffer KtFixedString<N>. No operation writes past the capacity.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtStringRef {
public:
  // The buffer stays the caller's; capacity counts the terminator.
  KtStringRef(char* data, uint32_t capacity) : m_capacity(capacity), m_data(data) {}
  virtual ~KtStringRef() = default;
  KtStringRef(const KtStringRef&) = delete;
  KtStringRef& operator=(const KtStringRef&) = delete;

  const char* c_str() const { return m_data; }
  char* data() { return m_data; }
  uint32_t getCapacity() const { return m_capacity; }
  uint32_t length() const;
  bool isEmpty() const { return !m_data || !m_data[0]; }

  // Bounded copy; true when the whole text is held. A dynamic string grows first.
  virtual bool assign(const char* text);
  // Bounded append; true when the whole text was appended.
  bool append(const char* text);
  // strcmp order against text.
  int compare(const char* text) const;
  int compareNoCase(const char* text) const;
  bool equals(const char* text) const { return compare(text) == 0; }

  // vsnprintf into the buffer, always terminated; the untruncated length (>= capacity means cut).
  int format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Replaces every non-overlapping occurrence, left to right, never rescanning replaced text.
  // 34 when the result would not fit (length must stay below capacity); unchanged then.
  [[nodiscard]] KtErrorCode replaceAll(const char* from, const char* to);

protected:
  uint32_t m_capacity;
  char* m_data;
};

// A string with its buffer inside the object; the usual member or local for names and paths.
template <uint32_t N>
class KtFixedString : public KtStringRef {
  static_assert(N >= 1, "room for the terminator");

public:
  KtFixedString() : KtStringRef(m_buffer, N) { m_buffer[0] = 0; }
  explicit KtFixedString(const char* text) : KtFixedString() { assign(text); }
  // Copies point at their own buffer, never at the source's.
  KtFixedString(const KtFixedString& other) : KtFixedString(other.c_str()) {}
  KtFixedString& operator=(const KtFixedString& other) {
    if (this != &other) assign(other.c_str());
    return *this;
  }
  KtFixedString& operator=(const char* text) {
    assign(text);
    return *this;
  }

private:
  char m_buffer[N];
};
