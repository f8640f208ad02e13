// The UI's text type: one pointer to an immutable, reference-counted text block of the UI
// string heap, so records of texts copy with one atomic increment per text and no allocation.
#pragma once

#include "base/core/kt_error.h"

#include <atomic>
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
  // Copies take the block with one atomic increment; inline, as records of texts copy often.
  KtSharedString(const KtSharedString& other) : m_block(other.m_block) {
    if (m_block != nullptr) m_block->references.fetch_add(1, std::memory_order_relaxed);
  }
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
  void clear() {
    if (m_block == nullptr) return;
    // The holder whose decrement ends the count frees; nobody reads the block after their own
    // decrement, so a block freed by another thread is never touched.
    if (m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(m_block);
    m_block = nullptr;
  }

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
  // 12 bytes of header, then the text: the text's place is kept as an offset (always 12) so the
  // header stays 12 bytes with 64-bit pointers and block sizes stay multiples of 32.
  struct Block {
    uint16_t length;
    uint16_t capacity;
    std::atomic<int32_t> references;  // -1 once the last reference is gone
    uint32_t textOffset;
    char* text() { return reinterpret_cast<char*>(this) + textOffset; }
  };
  static void freeBlock(Block* block);
  [[nodiscard]] KtErrorCode fill(const char* text, uint32_t length);
  bool holds(const char* text, uint32_t length) const;

  Block* m_block = nullptr;
  static inline KtIAllocPool* s_allocator = nullptr;
};
