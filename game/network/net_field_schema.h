// Field schemas of race messages: a static table per message names each field's code, place and
// range, and one writer and one reader walk it over the engine's bit stream.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct KtBitStream;

// One field of a message: where it sits and how it travels.
struct NetField {
  enum Code : uint8_t {
    kInt = 3,         // i32 ranged: value - min in the bits of max - min
    kUInt = 6,        // u32 ranged
    kU16 = 10,        // u16, 16 raw bits
    kRaw32 = 12,      // u32, its 32 raw bits (name hashes)
    kFloat = 14,      // f32, its 32 raw bits
    kQuantised = 15,  // f32 over [min, max] in steps
    kBool = 16,       // one bit (the field is a byte)
    kList = 25,       // u16 count, then that many entries of the sub-schema
    kEnd = 28,
  };
  uint8_t code = kEnd;
  uint32_t offset = 0;
  float min = 0.0f;
  float max = 0.0f;
  float step = 0.0f;
  const NetField* entry = nullptr;  // kList: the entries' schema
  uint32_t entrySize = 0;           // kList: bytes of one entry
};

// The list object of a kList field: the message owns the storage, max entries of it.
struct NetFieldList {
  uint16_t count = 0;
  uint16_t capacity = 0;
  void* entries = nullptr;
};

namespace NetFieldSchema {
// Writes every field up to the end marker; false when the stream is full.
bool write(KtBitStream& stream, const void* message, const NetField* fields);
// Reads every field; false (the stream's sticky flag set) for a short stream or a list longer
// than its capacity. Ranged values out of range are limited to it by the reader.
bool read(KtBitStream& stream, void* message, const NetField* fields);
// The message as payload bytes.
std::vector<uint8_t> toBytes(const void* message, const NetField* fields);
// 5 for bytes that do not hold the message (logged with name), else 0.
[[nodiscard]] KtErrorCode fromBytes(const std::vector<uint8_t>& bytes, void* message, const NetField* fields,
                                    const char* name);
} // namespace NetFieldSchema

// Table rows, for the message files' static initialisers.
inline NetField netFieldUInt(size_t offset, uint32_t max) { return {NetField::kUInt, static_cast<uint32_t>(offset), 0.0f, static_cast<float>(max)}; }
inline NetField netFieldInt(size_t offset, int32_t min, int32_t max) {
  return {NetField::kInt, static_cast<uint32_t>(offset), static_cast<float>(min), static_cast<float>(max)};
}
inline NetField netFieldQuantised(size_t offset, float min, float max, float step) {
  return {NetField::kQuantised, static_cast<uint32_t>(offset), min, max, step};
}
inline NetField netFieldBool(size_t offset) { return {NetField::kBool, static_cast<uint32_t>(offset)}; }
inline NetField netFieldFloat(size_t offset) { return {NetField::kFloat, static_cast<uint32_t>(offset)}; }
inline NetField netFieldU16(size_t offset) { return {NetField::kU16, static_cast<uint32_t>(offset)}; }
inline NetField netFieldRaw32(size_t offset) { return {NetField::kRaw32, static_cast<uint32_t>(offset)}; }
inline NetField netFieldList(size_t offset, const NetField* entry, uint32_t entrySize) {
  return {NetField::kList, static_cast<uint32_t>(offset), 0.0f, 0.0f, 0.0f, entry, entrySize};
}
inline NetField netFieldEnd() { return {}; }
