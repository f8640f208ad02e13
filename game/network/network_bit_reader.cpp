// The transport's bit reader.
#include "network/network_bit_reader.h"

#include <cstring>

// Reads values from a buffer it does not copy, lowest bits first, moving one shared bit position.
// The public reads check the remaining bits before calling readValue, which checks nothing; null
// data gives size 0.
void NetworkBitReader::init(const void* data, uint32_t bytes) {
  m_data = static_cast<const uint8_t*>(data);
  m_position = 0;
  m_size = data != nullptr ? bytes * 8 : 0;
}

// At position 5, 6 bits touch (5 + 6 + 7) / 8 = 2 bytes. The window is 64 bits wide because 32
// bits at shift 7 reach across 39.
uint32_t NetworkBitReader::readValue(uint32_t bits) {
  // only the bytes the bits lie in are read
  const uint32_t shift = m_position & 7;
  const uint8_t* source = m_data + (m_position >> 3);
  const uint32_t touched = (shift + bits + 7) / 8;
  uint64_t window = 0;
  for (uint32_t b = 0; b < touched; ++b) window |= static_cast<uint64_t>(source[b]) << (8 * b);
  m_position += bits;
  return static_cast<uint32_t>((window >> shift) & ((uint64_t(1) << bits) - 1u));
}

bool NetworkBitReader::readBit(bool& out) {
  if (m_size - m_position < 1) return false;
  out = readValue(1) != 0;
  return true;
}

bool NetworkBitReader::readRanged(uint32_t& out, uint32_t n) {
  const uint32_t width = networkBitWidth(n);
  if (m_size - m_position < width) return false;
  out = readValue(width);
  return true;
}

bool NetworkBitReader::readBytes(void* out, uint32_t count) {
  if (count == 0) return true;
  uint8_t* target = static_cast<uint8_t*>(out);
  std::memset(target, 0, count);
  // Compared in bytes, so a huge count cannot overflow a multiplication by 8.
  if (count > (m_size - m_position) / 8) return false;
  if ((m_position & 7) == 0) {
    std::memcpy(target, m_data + (m_position >> 3), count);
    m_position += count * 8;
    return true;
  }
  const uint32_t shift = m_position & 7;
  const uint8_t* source = m_data + (m_position >> 3);
  // source[i + 1] stays inside the data: off a byte boundary, the last byte's upper bits lie
  // there.
  for (uint32_t i = 0; i < count; ++i)
    target[i] = static_cast<uint8_t>(static_cast<uint32_t>(source[i]) >> shift | static_cast<uint32_t>(source[i + 1]) << (8 - shift));
  m_position += count * 8;
  return true;
}
