// The transport's bit writer and reader.
#include "network/network_bit_writer.h"

#include <cstring>

void NetworkBitWriter::init(void* buffer, uint32_t bytes) {
  m_data = static_cast<uint8_t*>(buffer);
  m_position = 0;
  m_mark = 0;
  m_capacity = buffer != nullptr ? bytes * 8 : 0;
  m_overflow = 0;
}

bool NetworkBitWriter::writeValue(uint32_t value, uint32_t bits) {
  if (m_overflow != 0) return false;
  if (bits > m_capacity - m_position) {
    m_overflow = 1;
    return false;
  }
  // the bits below the position in its byte stay; every byte touched is written whole, so the
  // bits above the value read 0 (a byte is cleared when first touched)
  const uint32_t shift = m_position & 7;
  uint8_t* target = m_data + (m_position >> 3);
  const uint64_t window = (shift != 0 ? target[0] & ((1u << shift) - 1u) : 0u) | (static_cast<uint64_t>(value) & ((uint64_t(1) << bits) - 1u)) << shift;
  const uint32_t touched = (shift + bits + 7) / 8;
  for (uint32_t b = 0; b < touched; ++b) target[b] = static_cast<uint8_t>(window >> (8 * b));
  m_position += bits;
  return true;
}

bool NetworkBitWriter::writeBit(bool bit) { return writeValue(bit ? 1u : 0u, 1); }

bool NetworkBitWriter::writeRanged(uint32_t value, uint32_t n) {
  const uint32_t width = networkBitWidth(n);
  return writeValue(width < 32 ? value & ((1u << width) - 1u) : value, width);
}

bool NetworkBitWriter::writeBytes(const void* data, uint32_t count) {
  if (m_overflow != 0) return false;
  if (count > (m_capacity - m_position) / 8) {
    m_overflow = 1;
    return false;
  }
  if (count == 0) return true;
  const uint8_t* source = static_cast<const uint8_t*>(data);
  if ((m_position & 7) == 0) {
    std::memcpy(m_data + (m_position >> 3), source, count);
    m_position += count * 8;
    return true;
  }
  // unaligned: each byte split over two, the last one's upper bits left clear
  const uint32_t shift = m_position & 7;
  uint8_t* target = m_data + (m_position >> 3);
  uint32_t carry = target[0] & ((1u << shift) - 1u);
  for (uint32_t i = 0; i < count; ++i) {
    target[i] = static_cast<uint8_t>(carry | static_cast<uint32_t>(source[i]) << shift);
    carry = static_cast<uint32_t>(source[i]) >> (8 - shift);
  }
  target[count] = static_cast<uint8_t>(carry);
  m_position += count * 8;
  return true;
}

void NetworkBitWriter::rollback() {
  m_position = m_mark;
  m_overflow = 0;
  if (m_mark < m_capacity) m_data[m_mark >> 3] = static_cast<uint8_t>(m_data[m_mark >> 3] & ((1u << (m_mark & 7)) - 1u));
}
