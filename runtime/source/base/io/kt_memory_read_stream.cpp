// Reads, skips and queries over a caller's memory block.
#include "base/io/kt_memory_read_stream.h"

#include "base/core/kt_string.h"

// The memory is never written through a read stream; the cast lets the write stream share the field.
KtMemoryReadStream::KtMemoryReadStream(const void* data, uint32_t size)
    : m_data(static_cast<uint8_t*>(const_cast<void*>(data))), m_size(size) {}

// The stream keeps just the block's pointer and size, so the memory behind them must outlive it.
KtMemoryReadStream::KtMemoryReadStream(const KtMemoryBlock& block)
    : KtMemoryReadStream(block.data, block.size) {}

KtErrorCode KtMemoryReadStream::read(void* buffer, uint32_t length, uint32_t& count) {
  // Cannot wrap, because skip and the write stream's operations keep m_position at or below
  // m_size.
  uint32_t left = m_size - m_position;
  // A short read still answers kOk: with size 10 and position 8, asking for 4 gives a count of 2,
  // and the next read gives 0. readExact is what turns this into an error.
  count = length < left ? length : left;
  // After close the size is 0, so the null pointer never reaches the copy.
  if (count) KtMemory::copy(buffer, m_data + m_position, count);
  m_position += count;
  return KtErr::kOk;
}

KtErrorCode KtMemoryReadStream::write(const void*, uint32_t) { return KtError::setLast(KtErr::kIoError); }
KtErrorCode KtMemoryReadStream::copyFrom(KtStream&, uint32_t) { return KtError::setLast(KtErr::kIoError); }
KtErrorCode KtMemoryReadStream::writeByte(uint32_t) { return KtError::setLast(KtErr::kIoError); }

KtErrorCode KtMemoryReadStream::skip(int64_t offset) {
  int64_t target = static_cast<int64_t>(m_position) + offset;
  // The end itself is a valid target. At position 5 of 10, an offset of 5 gives 10 and -5 gives 0,
  // while 6 or -6 is refused and the position stays put.
  if (target < 0 || target > static_cast<int64_t>(m_size)) return KtError::setLast(KtErr::kIoError);
  m_position = static_cast<uint32_t>(target);
  return KtErr::kOk;
}

KtErrorCode KtMemoryReadStream::rewind() {
  m_position = 0;
  return KtErr::kOk;
}

KtErrorCode KtMemoryReadStream::flush() { return KtErr::kOk; }

KtErrorCode KtMemoryReadStream::close() {
  // Forgets the memory without freeing it, which is why KtMemoryBufferStream::close returns its
  // block to the pool before calling this.
  m_data = nullptr;
  m_size = 0;
  m_position = 0;
  return KtErr::kOk;
}

uint64_t KtMemoryReadStream::getSize() { return m_size; }
uint64_t KtMemoryReadStream::tell() { return m_position; }
int KtMemoryReadStream::isOpen() { return m_data ? 1 : 0; }
int KtMemoryReadStream::isSeekable() { return 1; }
int KtMemoryReadStream::isReadable() { return 1; }
int KtMemoryReadStream::isWritable() { return 0; }

KtMemoryBlock KtMemoryReadStream::getBlock() { return KtMemoryBlock{m_data, m_size}; }
void* KtMemoryReadStream::getData() { return m_data; }
void* KtMemoryReadStream::getCurrentPointer() { return m_data + m_position; }
uint64_t KtMemoryReadStream::getRemaining() { return getSize() - tell(); }
