// The transport's bit reader: the mirror of NetworkBitWriter over a received datagram.
#pragma once

#include "network/network_bit_writer.h"

#include <cstdint>

class NetworkBitReader {
public:
  void init(const void* data, uint32_t bytes);

  // Each fails, consuming nothing, when its bits would pass the size; there is no sticky flag.
  bool readBit(bool& out);
  // networkBitWidth(n) bits, without a range check.
  bool readRanged(uint32_t& out, uint32_t n);
  // Zeroes out first.
  bool readBytes(void* out, uint32_t count);

  uint32_t getPosition() const { return m_position; }
  uint32_t getRemainingBits() const { return m_size - m_position; }

private:
  uint32_t readValue(uint32_t bits);

  const uint8_t* m_data = nullptr;
  uint32_t m_position = 0;
  uint32_t m_size = 0;  // bits
};
