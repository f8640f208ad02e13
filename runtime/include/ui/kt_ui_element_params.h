// The parameters of one element while its package loads: value texts under the djb2 hash of
// their names, parsed only when the element asks for one.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtUIElementParams {
public:
  // Values keep 63 characters, as the package's longest parameter needs.
  static constexpr uint32_t kValueCapacity = 64;

  explicit KtUIElementParams(KtIAllocPool* pool) : m_entries(pool) {}

  // The first of two equal names wins; 12 (reported) when the list cannot grow.
  [[nodiscard]] KtErrorCode add(const char* name, const char* value);
  // 1 and the value cut to capacity - 1 characters when the name is present, else 0.
  int getString(const char* name, char* out, uint32_t capacity) const;
  // 1 and the value read with C base prefixes ("0x10") when present, else 0.
  int getUnsigned(const char* name, uint32_t& out) const;
  int getFloat(const char* name, float& out) const;
  // 1 only for "0", "1", "true" and "false".
  int getBool(const char* name, bool& out) const;
  uint32_t count() const { return m_entries.count(); }

private:
  struct Entry {
    uint32_t hash;
    char value[kValueCapacity];
  };
  const Entry* find(const char* name) const;

  // Elements carry a handful of parameters: a short list beats a table.
  KtVector<Entry> m_entries;
};
