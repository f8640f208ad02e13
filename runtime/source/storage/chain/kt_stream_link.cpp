// The pull loop shared by every link kind, and the copy link.
#include "storage/chain/kt_stream_link.h"

#include "base/core/kt_string.h"

// Moves bytes through a chain of links by pulling from the far end. read() asks its source for a
// block when its own input is used up, and fillBuffer() answers by running read() on the source,
// so one call can reach back to the first link. Input goes to process(); once no more comes,
// finish() drains what the link still holds.
KtErrorCode KtStreamLink::read(uint8_t* dst, uint32_t size, uint32_t& got) {
  uint32_t total = 0;
  while (size > 0) {
    if (m_source != nullptr && m_inputRemaining == 0) {
      const uint8_t* data = nullptr;
      uint32_t count = 0;
      KtErrorCode code = m_source->fillBuffer(data, count);
      // Recorded before the code is checked, so a failed pull leaves no old block behind as input.
      m_input = m_blockStart = data;
      m_inputRemaining = m_blockSize = count;
      if (code != KtErr::kOk) return code;
    }
    uint32_t n = 0;
    if (m_inputRemaining != 0) {
      const uint32_t before = m_inputRemaining;
      KtErrorCode code = process(dst, size, n);
      if (code != KtErr::kOk) return code;
      // A link that can neither consume nor produce (a decoder past its end) ends the read.
      if (n == 0 && m_inputRemaining == before) break;
    } else {
      KtErrorCode code = finish(dst, size, n);
      if (code != KtErr::kOk) return code;
      if (n == 0) break;
    }
    total += n;
    dst += n;
    size -= n;
  }
  // Written on success alone: after an error the caller's count does not cover bytes already
  // placed in dst.
  got = total;
  return KtErr::kOk;
}

KtErrorCode KtStreamLink::reset() {
  if (m_source == nullptr) {
    // The first link replays the range from setRange(), whose bytes must therefore stay valid.
    m_input = m_blockStart;
    m_inputRemaining = m_blockSize;
  } else {
    // Re-offering the block last pulled from upstream would transform it twice: drop it.
    m_input = m_blockStart = nullptr;
    m_inputRemaining = m_blockSize = 0;
  }
  KtErrorCode code = resetState();
  if (code == KtErr::kOk && m_source != nullptr) return m_source->reset();
  return code;
}

KtErrorCode KtStreamLink::setSource(KtStreamLink* link) {
  m_source = link;
  m_input = nullptr;
  m_inputRemaining = 0;
  return resetState();
}

KtErrorCode KtStreamLink::setRange(const uint8_t* data, uint32_t size) {
  m_input = m_blockStart = data;
  m_inputRemaining = m_blockSize = size;
  return resetState();
}

// For links that hold nothing back: a count of 0 ends the read.
KtErrorCode KtStreamLink::finish(uint8_t*, uint32_t, uint32_t& got) {
  got = 0;
  return KtErr::kOk;
}

void KtStreamLink::setBuffer(uint8_t* buffer, uint32_t size) {
  m_buffer = buffer;
  m_bufferSize = size;
}

KtErrorCode KtStreamLink::fillBuffer(const uint8_t*& data, uint32_t& count) {
  if (m_buffer == nullptr || m_bufferSize == 0) return KtError::setLast(KtErr::kInvalid);
  uint32_t n = 0;
  KtErrorCode code = read(m_buffer, m_bufferSize, n);
  if (code != KtErr::kOk) return code;
  data = m_buffer;
  // A count of 0 is a success and tells the reader that the stream has ended.
  count = n;
  return KtErr::kOk;
}

KtErrorCode KtCopyLink::process(uint8_t* dst, uint32_t size, uint32_t& got) {
  const uint32_t n = size < m_inputRemaining ? size : m_inputRemaining;
  KtMemory::copy(dst, m_input, n);
  consume(n);
  got = n;
  return KtErr::kOk;
}
