// Animation channel names, interned once in a process-wide reference-counted table so that
// curves, targets and bindings compare names as small integers; and the animation allocator.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>
#include <type_traits>

class KtIAllocPool;

namespace KtAnimAllocator {
// The pool the animation module installs; the process's default pool until then.
KtIAllocPool* get();
void set(KtIAllocPool* pool);
} // namespace KtAnimAllocator

// Appends to a vector that may still have no room and no limit (12 when it cannot grow).
template <class T>
[[nodiscard]] KtErrorCode ktAnimAppend(KtVector<T>& vector, const std::type_identity_t<T>& value) {
  if (vector.maxCapacity() == 0)
    if (KtErrorCode code = vector.setCapacity(4, KtVector<T>::kUnbounded)) return code;
  return vector.append(value);
}

class KtAnimName {
public:
  KtAnimName() = default;
  // Interns text (case-sensitive); no name (-1) with 12 reported when the table cannot grow.
  explicit KtAnimName(const char* text);
  KtAnimName(const KtAnimName& other);
  KtAnimName(KtAnimName&& other) noexcept : m_index(other.m_index) { other.m_index = -1; }
  KtAnimName& operator=(const KtAnimName& other);
  KtAnimName& operator=(KtAnimName&& other) noexcept;
  ~KtAnimName() { release(m_index); }

  bool operator==(const KtAnimName& other) const { return m_index == other.m_index; }
  bool operator!=(const KtAnimName& other) const { return m_index != other.m_index; }
  bool isValid() const { return m_index >= 0; }
  int32_t getIndex() const { return m_index; }
  // The interned text; null for no name. Stays valid while this name holds its reference.
  const char* text() const;

  // Creates the table with room for capacity entries (12 when that fails); nothing when it
  // exists. Interning creates it with 512 on first use anyway.
  [[nodiscard]] static KtErrorCode createTable(uint32_t capacity);
  // References of an entry (0 when free or out of range) and whether the table exists.
  static uint32_t getRefCount(int32_t index);
  static bool hasTable();

private:
  static int32_t intern(const char* text);
  static void addRef(int32_t index);
  static void release(int32_t index);

  int32_t m_index = -1;
};
