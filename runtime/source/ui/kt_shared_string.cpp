// The shared UI string: blocks of 32-byte multiples from the UI string heap, released by the
// holder whose decrement ends the count.
#include "ui/kt_shared_string.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

// Keeps UI text in reference-counted heap blocks: a 12-byte header, the characters and a closing
// zero. assign and format first compare the new text with the current one, and a difference goes
// to fill, which builds a fresh block before letting go of the old one. share points a second
// string at the same block and raises its count. Since fill writes only to a block it has just
// allocated, changing one string leaves the others that share its old block untouched. s_allocator
// must be set before the first text is stored.
static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free);

namespace {
constexpr uint32_t kHeader = 12;
constexpr uint32_t kFormatBuffer = 256;

// Rounds header, text and closing zero up to 32 bytes: length 19 needs exactly 32, length 20 needs
// 33 and gets 64.
uint32_t blockSizeFor(uint32_t length) { return (length + kHeader + 1 + 31) / 32 * 32; }
} // namespace

KtSharedString KtSharedString::createFrom(const char* text) {
  KtSharedString made;
  (void)made.assign(text);  // refused: a null string, reported
  return made;
}

// An empty text never counts as held, so assigning one goes through fill each time.
bool KtSharedString::holds(const char* text, uint32_t length) const {
  return length > 0 && m_block != nullptr && m_block->length == length && std::memcmp(m_block->text(), text, length) == 0;
}

KtErrorCode KtSharedString::assign(const char* text) {
  uint32_t length = static_cast<uint32_t>(KtString::length(text));
  if (length > kMaxLength) {
    KtLog::outputArgs("UI", "UI string: a text of %u characters cut to %u\n", length, kMaxLength);
    length = kMaxLength;
  }
  return holds(text, length) ? 0 : fill(text, length);
}

KtSharedString& KtSharedString::operator=(const char* text) {
  (void)assign(text);  // refused: the old text stays, reported
  return *this;
}

KtErrorCode KtSharedString::fill(const char* text, uint32_t length) {
  const uint32_t size = blockSizeFor(length);
  void* memory = s_allocator != nullptr ? s_allocator->allocateAligned(size, alignof(Block)) : nullptr;
  KT_FAIL_IF(memory == nullptr, KtErr::kNoMemory, "UI string: no block of %u bytes; the old text stays", size);
  Block* block = static_cast<Block*>(memory);
  block->length = static_cast<uint16_t>(length);
  // Capacity includes the closing zero: a 32-byte block has 20, enough for 19 characters.
  block->capacity = static_cast<uint16_t>(size - kHeader);
  new (&block->references) std::atomic<int32_t>(1);
  block->textOffset = kHeader;
  if (length > 0) std::memcpy(block->text(), text, length);
  block->text()[length] = 0;
  // The old block goes last, so a failed allocation keeps the old text and the source may point
  // into it.
  clear();
  m_block = block;
  return 0;
}

KtSharedString& KtSharedString::share(const KtSharedString& other) {
  if (&other == this || other.m_block == nullptr) return *this;
  // Raised before clear, so the count cannot reach zero in between when both strings already hold
  // this block.
  other.m_block->references.fetch_add(1, std::memory_order_relaxed);
  clear();
  m_block = other.m_block;
  return *this;
}

// Returns the full formatted length even when the text is cut: 300 characters return 300 but store
// 255.
int KtSharedString::format(const char* fmt, ...) {
  char buffer[kFormatBuffer];
  va_list args;
  va_start(args, fmt);
  const int count = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  if (count < 0) buffer[0] = 0;  // a format the C library rejects keeps nothing
  const uint32_t kept = static_cast<uint32_t>(std::strlen(buffer));
  if (holds(buffer, kept)) return count;
  return fill(buffer, kept) == 0 ? count : -1;
}

void KtSharedString::freeBlock(Block* block) {
  block->references.store(-1, std::memory_order_relaxed);
  (void)s_allocator->deallocate(block);  // the heap's own report stands
}

int KtSharedString::compare(const char* text) const {
  return m_block == nullptr ? -1 : KtString::compare(m_block->text(), text != nullptr ? text : "");
}

// A string without a block gives -1 even against another without one, so 0 needs a block on both
// sides.
int KtSharedString::compare(const KtSharedString& other) const {
  if (m_block == nullptr) return -1;
  if (m_block == other.m_block) return 0;
  if (other.m_block == nullptr) return -1;
  return KtString::compare(m_block->text(), other.m_block->text());
}

const char* KtSharedString::c_str() const { return m_block != nullptr ? m_block->text() : ""; }
uint32_t KtSharedString::length() const { return m_block != nullptr ? m_block->length : 0; }
uint32_t KtSharedString::capacity() const { return m_block != nullptr ? m_block->capacity : 0; }
