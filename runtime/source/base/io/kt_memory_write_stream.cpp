// Bounded writes into caller memory; asynchronous copies finish through wait, poll or completeAsync.
#include "base/io/kt_memory_write_stream.h"

#include "base/core/kt_string.h"

// Writes into a fixed block owned by the caller, using the pointer, size and position of the read
// stream, where the size is the capacity and the position marks how much has been written or
// reserved. When a source answers kPending to an asynchronous copy, m_pendingSource remembers it,
// and wait, poll or completeAsync then ask that source for the outcome.
KtMemoryWriteStream::KtMemoryWriteStream(void* buffer, uint32_t capacity)
    : KtMemoryReadStream(buffer, capacity) {}

KtMemoryWriteStream::KtMemoryWriteStream(const KtMemoryBlock& block)
    : KtMemoryWriteStream(block.data, block.size) {}

KtErrorCode KtMemoryWriteStream::wait(uint32_t timeoutMs) {
  if (!m_pendingSource) return KtErr::kOk;
  KtErrorCode code = m_pendingSource->wait(timeoutMs);
  // Any other answer keeps the source, so a wait that timed out can be repeated.
  if (code == KtErr::kOk) m_pendingSource = nullptr;
  return code;
}

KtErrorCode KtMemoryWriteStream::poll() {
  if (!m_pendingSource) return KtErr::kOk;
  KtErrorCode code = m_pendingSource->poll();
  if (code == KtErr::kOk) m_pendingSource = nullptr;
  return code;
}

KtErrorCode KtMemoryWriteStream::write(const void* data, uint32_t length) {
  // Subtracting avoids the 32-bit wrap that m_position + length could give. With capacity 16 and
  // position 12, 4 bytes fit, while 5 are refused before anything is copied.
  if (m_size - m_position < length) return KtError::setLast(KtErr::kOverflow);
  if (length) KtMemory::copy(m_data + m_position, data, length);
  m_position += length;
  return KtErr::kOk;
}

KtErrorCode KtMemoryWriteStream::writeByte(uint32_t value) {
  // Keeps the low eight bits, so 0x1FF is stored as 0xFF.
  uint8_t byte = static_cast<uint8_t>(value);
  return write(&byte, 1);
}

KtErrorCode KtMemoryWriteStream::copyFrom(KtStream& source, uint32_t length) {
  if (m_size - m_position < length) return KtError::setLast(KtErr::kOverflow);
  KtErrorCode code = source.readExact(m_data + m_position, length);
  // The position stays put on failure, though a short read may already have changed bytes beyond
  // it.
  if (code != KtErr::kOk) return code;
  m_position += length;
  return KtErr::kOk;
}

KtErrorCode KtMemoryWriteStream::copyFromAsync(KtStream& source, uint32_t length) {
  if (m_size - m_position < length) return KtError::setLast(KtErr::kOverflow);
  KtErrorCode code = source.readExactAsync(m_data + m_position, length);
  if (code != KtErr::kOk && code != KtErr::kPending) return code;
  if (code == KtErr::kPending) m_pendingSource = &source;
  // Moves on even while the copy is pending, so a later write lands behind the reserved range.
  // Those bytes are not ready until the source finishes.
  m_position += length;
  return code;
}

KtErrorCode KtMemoryWriteStream::completeAsync() {
  if (!m_pendingSource) return KtErr::kOk;
  KtStream* source = m_pendingSource;
  // Cleared before the source answers, so the source is forgotten even on failure, unlike in wait
  // and poll.
  m_pendingSource = nullptr;
  return source->completeAsync();
}

int KtMemoryWriteStream::isWritable() { return 1; }
