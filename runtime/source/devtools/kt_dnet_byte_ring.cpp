// The host link's byte ring.
#include "devtools/kt_dnet_byte_ring.h"

// Tracks the read position and fill level of a caller-owned buffer under one lock and copies no
// bytes itself: produce and consume merely report how many were written or read.
void KtDnetByteRing::setBuffer(void* base, uint32_t size) {
  KtMutexLock hold(m_lock);
  m_base = static_cast<uint8_t*>(base);
  m_size = base ? size : 0;
  m_count = 0;
  m_readPointer = m_base;
}

uint8_t* KtDnetByteRing::getReadable(uint32_t& length) {
  KtMutexLock hold(m_lock);
  // Stops at the buffer's end. With size 8, read offset 6 and count 5 it offers 2 bytes; after
  // consume(2) the next call offers the other 3.
  const uint32_t toEnd = static_cast<uint32_t>((m_base + m_size) - m_readPointer);
  length = m_count < toEnd ? m_count : toEnd;
  return m_readPointer;
}

KtErrorCode KtDnetByteRing::consume(uint32_t n) {
  KtMutexLock hold(m_lock);
  if (n > m_count) return KtError::setLast(KtErr::kOutOfRange);
  m_count -= n;
  m_readPointer += n;
  // One subtraction is enough, since n never exceeds m_size.
  if (m_readPointer >= m_base + m_size) m_readPointer -= m_size;
  return 0;
}

KtErrorCode KtDnetByteRing::produce(uint32_t n) {
  KtMutexLock hold(m_lock);
  if (n > m_size - m_count) return KtError::setLast(KtErr::kOutOfRange);
  m_count += n;
  return 0;
}

uint32_t KtDnetByteRing::getCount() {
  KtMutexLock hold(m_lock);
  return m_count;
}
