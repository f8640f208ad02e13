// Shared helpers of the online tests: kinds by name, payload bytes as hex, and a stream over a
// byte vector.
#pragma once

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "online/kt_vyrnet_value.h"

#include <cstdint>
#include <string>
#include <vector>

// "76 64 69 63 01 00" for the bytes; spaces in expectations are ignored by sameBytes.
inline std::string ktHex(const uint8_t* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (i) out += ' ';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Bytes from "76 64 69 63 ...".
inline std::vector<uint8_t> ktBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// A write stream over its own buffer; hex() is what was written.
struct KtVyrnetSink {
  explicit KtVyrnetSink(uint32_t capacity = 4096) : buffer(capacity), stream(buffer.data(), capacity) {}
  std::string hex() { return ktHex(buffer.data(), static_cast<size_t>(stream.tell())); }
  std::vector<uint8_t> bytes() { return {buffer.begin(), buffer.begin() + static_cast<long>(stream.tell())}; }
  std::vector<uint8_t> buffer;
  KtMemoryWriteStream stream;
};

inline const KtVyrnetValueType& ktVyrnetKind(const char (&id)[5]) {
  return *KtVyrnetValueType::findById(ktVyrnetTypeId(id));
}
