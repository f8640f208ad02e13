// Growable array over a pool, bounded by a maximum capacity, and the growth rule that every
// engine container shares.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace KtContainerGrowth {
// Next capacity for a full container of `count`: count + count / 2, at least count + 1, at most
// the maximum; 12 (recorded) when the maximum is below count + 1.
[[nodiscard]] inline KtErrorCode next(uint32_t count, uint32_t maxCapacity, uint32_t& out) {
  uint64_t want = static_cast<uint64_t>(count) + 1;
  if (maxCapacity < want) return KtError::setLast(KtErr::kNoMemory);
  uint64_t grown = static_cast<uint64_t>(count) + count / 2;
  if (grown > want) want = grown;
  out = static_cast<uint32_t>(want < maxCapacity ? want : maxCapacity);
  return 0;
}
} // namespace KtContainerGrowth

template <class T>
class KtVector {
public:
  static constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

  // No buffer and maximum 0: owners call setCapacity before the first add.
  explicit KtVector(KtIAllocPool* allocator) : m_allocator(allocator) {}
  ~KtVector() { (void)setCapacity(0, m_maxCapacity); }
  KtVector(const KtVector&) = delete;
  KtVector& operator=(const KtVector&) = delete;

  // Grows (moving the elements to a new buffer) or shrinks (dropping elements past the new
  // capacity, then shrinking the block in place); stores both values. 12 leaves it unchanged.
  [[nodiscard]] KtErrorCode setCapacity(uint32_t newCapacity, uint32_t newMaxCapacity) {
    if (newCapacity > m_capacity) {
      if (static_cast<uint64_t>(newCapacity) * sizeof(T) > 0xFFFFFFFFull) return KtError::setLast(KtErr::kNoMemory);
      T* fresh = static_cast<T*>(
          m_allocator->allocateAligned(static_cast<uint32_t>(newCapacity * sizeof(T)), m_alignment));
      if (!fresh) return KtError::setLast(KtErr::kNoMemory);
      uint32_t n = count();
      if constexpr (std::is_trivially_copyable_v<T>) {
        if (n) std::memcpy(static_cast<void*>(fresh), m_begin, n * sizeof(T));
      } else {
        for (uint32_t i = 0; i < n; ++i) {
          new (fresh + i) T(std::move(m_begin[i]));
          m_begin[i].~T();
        }
      }
      if (m_begin) ktPoolFree(m_allocator, m_begin);
      m_begin = fresh;
      m_end = fresh + n;
    } else if (newCapacity < m_capacity) {
      truncate(newCapacity);
      if (newCapacity == 0) {
        if (m_begin) ktPoolFree(m_allocator, m_begin);
        m_begin = m_end = nullptr;
      } else {
        (void)m_allocator->reallocDown(m_begin, static_cast<uint32_t>(newCapacity * sizeof(T)));
      }
    }
    m_capacity = newCapacity;
    m_maxCapacity = newMaxCapacity;
    return 0;
  }

  [[nodiscard]] KtErrorCode append(const T& value) {
    // Room left: no growth check beyond this one.
    if (count() < m_capacity) {
      new (m_end) T(value);
      ++m_end;
      return 0;
    }
    return insert(count(), value);
  }

  // Places value at position (0..count), moving the following elements up by one.
  [[nodiscard]] KtErrorCode insert(uint32_t position, const T& value) {
    if (count() == m_capacity) {
      uint32_t grown = 0;
      if (KtErrorCode code = KtContainerGrowth::next(count(), m_maxCapacity, grown)) return code;
      if (KtErrorCode code = setCapacity(grown, m_maxCapacity)) return code;
    }
    uint32_t n = count();
    if (position > n) position = n;
    if (position == n) {
      new (m_end) T(value);
    } else {
      new (m_end) T(std::move(m_end[-1]));
      for (uint32_t i = n - 1; i > position; --i) m_begin[i] = std::move(m_begin[i - 1]);
      m_begin[position] = value;
    }
    ++m_end;
    return 0;
  }

  // Moves the following elements down by one; the buffer is kept.
  void remove(uint32_t position) {
    uint32_t n = count();
    if (position >= n) return;
    for (uint32_t i = position; i + 1 < n; ++i) m_begin[i] = std::move(m_begin[i + 1]);
    (--m_end)->~T();
  }

  // Drops the elements from position n on; the buffer is kept.
  void truncate(uint32_t n) {
    if (count() <= n) return;
    if constexpr (std::is_trivially_destructible_v<T>)
      m_end = m_begin + n;  // per-frame lists are cleared often: no walk when nothing needs destroying
    else
      while (count() > n) (--m_end)->~T();
  }

  void clear() { truncate(0); }

  // Only before the first buffer is taken.
  void setAlignment(uint32_t alignment) { m_alignment = alignment; }

  uint32_t count() const { return static_cast<uint32_t>(m_end - m_begin); }
  bool isEmpty() const { return m_end == m_begin; }
  uint32_t capacity() const { return m_capacity; }
  uint32_t maxCapacity() const { return m_maxCapacity; }
  // Lifts the maximum and keeps the buffer: cannot fail.
  void removeMaximum() { (void)setCapacity(m_capacity, kUnbounded); }
  KtIAllocPool* allocator() const { return m_allocator; }
  T& operator[](uint32_t index) { return m_begin[index]; }
  const T& operator[](uint32_t index) const { return m_begin[index]; }
  T* begin() { return m_begin; }
  T* end() { return m_end; }
  const T* begin() const { return m_begin; }
  const T* end() const { return m_end; }

private:
  KtIAllocPool* m_allocator;
  T* m_begin = nullptr;
  T* m_end = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_maxCapacity = 0;
  uint32_t m_alignment = alignof(T) > 4 ? alignof(T) : 4;
};
