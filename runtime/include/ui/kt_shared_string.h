// The UI's text type: one pointer to an immutable, reference-counted text block of the UI
// string heap, so records of texts copy with one atomic increment per text and no allocation.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

class KtSharedString {
public:
  // Longer texts are cut here (logged): the block's 16-bit capacity holds at most 65,524.
  static constexpr uint32_t kMaxLength = 65500;

  // The process-wide UI string heap, published by the UI module; every string allocates from
  // and frees to it, so it must outlive every string that holds a block.
  static void setAllocator(KtIAllocPool* pool) { s_allocator = pool; }
  static KtIAllocPool* getAllocator() { return s_allocator; }

  KtSharedString() = default;  // no text
  KtSharedString(const KtSharedString& other);
  KtSharedString& operator=(const KtSharedString& other) { return share(other); }
  ~KtSharedString() { clear(); }

  static KtSharedString createFrom(const char* text);
  // A copy of text in a new block (an empty text gets a block too); the block is kept when it
  // already holds this text. 12 (logged) without a block from the heap: the old text stays.
  [[nodiscard]] KtErrorCode assign(const char* text);
  KtSharedString& operator=(const char* text);
  // Points at other's block; sharing a null string, or itself, changes nothing.
  KtSharedString& share(const KtSharedString& other);
  // printf into 256 bytes, so at most 255 characters are kept; the formatter's count. Without a
  // block from the heap: -1 with 12 recorded, and the old text stays.
  int format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void clear();

  // -1 when this string is null, else strcmp order against text.
  int compare(const char* text) const;
  // -1 when this string is null; 0 for the same block; -1 when only other is null; else strcmp.
  int compare(const KtSharedString& other) const;
  // A null string counts as length 0; a cheap pre-test before compare.
  bool hasSameLength(const KtSharedString& other) const { return length() == other.length(); }

  bool isNull() const { return m_block == nullptr; }
  const char* c_str() const;  // "" when null
  uint32_t length() const;
  uint32_t capacity() const;  // bytes for the text and its NUL: the block size minus 12
  const void* block() const { return m_block; }

private:
  struct Block;
  [[nodiscard]] KtErrorCode fill(const char* text, uint32_t length);
  bool holds(const char* text, uint32_t length) const;

  Block* m_block = nullptr;
  static inline KtIAllocPool* s_allocator = nullptr;
};
