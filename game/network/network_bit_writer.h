// The transport's own bit coding: values of n possible states in the bits of n - 1, packed from
// the least significant bit of each byte upwards, with no mode bit and no tags.
#pragma once

#include <cstdint>

// Bits for a value that takes n values 0 to n - 1: the bit length of n - 1, at least 1.
constexpr uint32_t networkBitWidth(uint32_t n) {
  uint32_t width = 1;
  while (width < 32 && ((n - 1) >> width) != 0) ++width;
  return width;
}

class NetworkBitWriter {
public:
  // Position and mark at 0, overflow clear; the buffer need not be zeroed (a byte is cleared
  // when the writer first touches it).
  void init(void* buffer, uint32_t bytes);

  // Each fails, writing nothing, once overflow is set, and sets it when its bits would pass
  // the capacity.
  bool writeBit(bool bit);
  // The low networkBitWidth(n) bits of value, unchecked.
  bool writeRanged(uint32_t value, uint32_t n);
  bool writeBytes(const void* data, uint32_t count);

  // A half-written entry is undone with mark before it and rollback after: the position goes
  // back, overflow clears and the bits from the mark up in its byte are cleared.
  void mark() { m_mark = m_position; }
  void rollback();

  uint8_t* getData() const { return m_data; }
  uint32_t getPosition() const { return m_position; }
  uint32_t getByteCount() const { return (m_position + 7) / 8; }
  uint32_t getRemainingBytes() const { return (m_capacity - m_position) / 8; }
  bool hasOverflowed() const { return m_overflow != 0; }

private:
  bool writeValue(uint32_t value, uint32_t bits);

  uint8_t* m_data = nullptr;
  uint32_t m_position = 0;
  uint32_t m_mark = 0;
  uint32_t m_capacity = 0;  // bits
  uint8_t m_overflow = 0;   // sticky until a rollback
};
