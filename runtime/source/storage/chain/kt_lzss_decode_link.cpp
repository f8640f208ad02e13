// LZSS decoder whose whole state survives between calls: a group, a reference or the two
// bytes of one reference may be split across input blocks and output reads.
#include "storage/chain/kt_lzss_decode_link.h"

#include <cstring>

KtLzssDecodeLink::KtLzssDecodeLink() { (void)resetState(); }  // only clears the window: it cannot fail

KtErrorCode KtLzssDecodeLink::resetState() {
  memset(m_window, ' ', sizeof(m_window));
  m_writePosition = kStartPosition;
  m_flags = 0;
  m_havePendingByte = false;
  m_pendingByte = 0;
  m_copyRemaining = 0;
  m_copyPosition = 0;
  return KtErr::kOk;
}

KtErrorCode KtLzssDecodeLink::process(uint8_t* dst, uint32_t size, uint32_t& got) {
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  constexpr uint32_t kMask = kWindowSize - 1;
  uint32_t produced = 0;
  uint32_t wpos = m_writePosition;
  while (produced < size) {
    if (m_copyRemaining > 0) {
      const uint8_t b = m_window[m_copyPosition];
      dst[produced++] = b;
      m_window[wpos] = b;
      wpos = (wpos + 1) & kMask;
      m_copyPosition = (m_copyPosition + 1) & kMask;
      --m_copyRemaining;
      continue;
    }
    if (m_inputRemaining == 0) break;
    uint8_t c = *m_input;
    consume(1);
    if (m_flags <= 0xFF) {
      m_flags = uint32_t(c) | 0xFF00;
      if (m_inputRemaining == 0) break;
      c = *m_input;
      consume(1);
    }
    if (m_flags & 1) {
      dst[produced++] = c;
      m_window[wpos] = c;
      wpos = (wpos + 1) & kMask;
      m_flags >>= 1;
    } else if (!m_havePendingByte) {
      m_havePendingByte = true;
      m_pendingByte = c;
    } else {
      m_copyPosition = m_pendingByte | ((uint32_t(c) & 0xF0) << 4);
      m_copyRemaining = (c & 0x0F) + 3;
      m_havePendingByte = false;
      m_flags >>= 1;
    }
  }
  m_writePosition = wpos;
  got = produced;
  return KtErr::kOk;
}

KtErrorCode KtLzssDecodeLink::finish(uint8_t* dst, uint32_t size, uint32_t& got) {
  got = 0;
  // Input that ends between the two bytes of a reference was cut short.
  if (m_havePendingByte) return KtError::setLast(KtErr::kInvalid);
  if (m_copyRemaining == 0) return KtErr::kOk;
  return process(dst, size, got);
}
