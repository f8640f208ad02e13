// Little-endian appends shared by the writers of renderer resource blobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KtBlobBytes {
inline void put(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) { put(out, &v, 4); }
// The registry's blob of a kind: {kind key, header size 0}.
inline std::vector<uint8_t> kindBlob(char a, char b) {
  std::vector<uint8_t> out;
  put32(out, 0x50490000u | uint32_t(uint8_t(a) | uint8_t(b) << 8));
  put32(out, 0);
  return out;
}
// The registry's blob of a kind whose reader takes a header.
inline std::vector<uint8_t> kindBlob(char a, char b, const std::vector<uint8_t>& header) {
  std::vector<uint8_t> out = kindBlob(a, b);
  const uint32_t size = uint32_t(header.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
  put(out, header.data(), header.size());
  return out;
}
// A resource pack's record: its kind's key, the data's size, the data padded to four bytes.
inline void packRecord(std::vector<uint8_t>& out, char a, char b, const std::vector<uint8_t>& data) {
  const std::vector<uint8_t> key = kindBlob(a, b);
  out.insert(out.end(), key.begin(), key.begin() + 4);
  put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  while (out.size() % 4 != 0) out.push_back(0);
}
} // namespace KtBlobBytes
