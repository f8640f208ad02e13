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

// An answer of the online service as the project's own writer makes it: the byte-order word 1,
// then a "valdict" of the entries (each value is taken by the dictionary).
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"

#include <utility>

inline std::vector<uint8_t> ktVyrnetAnswer(KtIAllocPool* pool,
                                           const std::vector<std::pair<const char*, KtVyrnetValue*>>& entries) {
  KtVyrnetValue* dict = KtVyrnetKind::Dict::type().createValue(pool);
  auto& payload = *static_cast<KtVyrnetValueDict*>(dict->getData());
  for (const auto& entry : entries) (void)payload.insert(KtShortName(entry.first), entry.second);
  KtVyrnetSink sink(65536);
  (void)KtVyrnetSerialiserHandle::writeU32(1, sink.stream, 1);
  (void)KtVyrnetSerialiserHandle::writeValue(1, sink.stream, *dict);
  ktVyrnetFree(pool, dict);
  return sink.bytes();
}

// A value of a scalar kind holding v.
template <class Kind>
KtVyrnetValue* ktVyrnetScalar(KtIAllocPool* pool, typename Kind::Payload v) {
  KtVyrnetValue* value = Kind::type().createValue(pool);
  *static_cast<typename Kind::Payload*>(value->getData()) = v;
  return value;
}
