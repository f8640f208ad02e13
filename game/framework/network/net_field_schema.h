// Field schemas of network messages: a static table per message names each field's code, place and
// range, and the message serialiser walks it over the engine's bit stream.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KtIAllocPool;
struct KtBitStream;

// One field of a message: where it sits and how it travels. The codes are the wire's own; a
// plain stream carries no tags, a typed (debug) one a tag before every field.
struct NetField {
  enum Code : uint8_t {
    kBuffer = 0,        // NetByteBuffer: varuint size, then the bytes (at most capacity kept)
    kInt8 = 1,          // i8 ranged: value - min in the bits of max - min
    kInt16 = 2,         // i16 ranged
    kInt = 3,           // i32 ranged
    kUInt8 = 4,         // u8 ranged
    kUInt16 = 5,        // u16 ranged
    kUInt = 6,          // u32 ranged
    kI8 = 7,            // 8 raw bits (tag 2)
    kU8 = 8,            // 8 raw bits (tag 3)
    kI16 = 9,           // 16 raw bits (tag 4)
    kU16 = 10,          // 16 raw bits (tag 5)
    kI32 = 11,          // 32 raw bits (tag 6)
    kRaw32 = 12,        // 32 raw bits (tag 7)
    kRaw64 = 13,        // 64 raw bits
    kFloat = 14,        // f32, its 32 raw bits
    kQuantised = 15,    // f32 over [min, max] in steps
    kBool = 16,         // one bit (the field is a byte)
    kVector3 = 17,      // three f32, their raw bits
    kVector4 = 18,      // four f32, their raw bits
    kQuaternion = 19,   // four f32 (x, y, z, w) packed in 32 bits
    kNested = 20,       // a record at the offset, written by its own schema (entry), offsets from its start
    kFixedText = 21,    // char[16]: at most 15 characters and the terminator
    kText = 22,         // char[capacity], NUL-terminated
    kByteArray = 23,    // uint8_t[capacity]: varuint count, then the bytes
    kPlatformIdentity = 24,  // this platform's identity is empty: nothing travels
    kList = 25,         // NetFieldList: u16 count, then that many entries of the sub-schema
    kArray = 26,        // capacity records of the sub-schema, entrySize bytes apart
    kVector2 = 27,      // two f32, 64 raw bits
    kEnd = 28,
  };
  uint8_t code = kEnd;
  uint32_t offset = 0;
  // Ranged bounds (doubles hold every u32 and i32 exactly) and the quantised range and step.
  double min = 0.0;
  double max = 0.0;
  float step = 0.0f;
  const NetField* entry = nullptr;  // kList, kArray: the entries' schema; kNested: the record's
  uint32_t entrySize = 0;           // kList, kArray: bytes of one entry
  // Bytes the field holds (kText, kByteArray, kBuffer) or entries of a kArray: a read never
  // stores more, whatever the peer sends.
  uint32_t capacity = 0;
};

// The list object of a kList field: the message owns the storage, capacity entries of it.
struct NetFieldList {
  uint16_t count = 0;
  uint16_t capacity = 0;
  void* entries = nullptr;
};

// The record of a kBuffer field. A read with no buffer here takes one from the serialiser's pool;
// release gives it back.
struct NetByteBuffer {
  KtIAllocPool* pool = nullptr;  // owns data when set
  uint32_t size = 0;
  uint8_t* data = nullptr;
  uint32_t allocated = 0;        // bytes of data

  void release();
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
inline NetField netFieldUInt(size_t offset, uint32_t max) { return {NetField::kUInt, static_cast<uint32_t>(offset), 0.0, static_cast<double>(max)}; }
inline NetField netFieldInt(size_t offset, int32_t min, int32_t max) {
  return {NetField::kInt, static_cast<uint32_t>(offset), static_cast<double>(min), static_cast<double>(max)};
}
// Codes 1 to 6 with their bounds.
inline NetField netFieldRanged(NetField::Code code, size_t offset, int64_t min, int64_t max) {
  return {code, static_cast<uint32_t>(offset), static_cast<double>(min), static_cast<double>(max)};
}
inline NetField netFieldQuantised(size_t offset, float min, float max, float step) {
  return {NetField::kQuantised, static_cast<uint32_t>(offset), min, max, step};
}
// The codes without parameters: raw bits, floats, vectors, the quaternion, the fixed text and the
// platform identity.
inline NetField netFieldPlain(NetField::Code code, size_t offset) {
  return {code, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, nullptr, 0, code == NetField::kFixedText ? 16u : 0u};
}
inline NetField netFieldBool(size_t offset) { return netFieldPlain(NetField::kBool, offset); }
inline NetField netFieldFloat(size_t offset) { return netFieldPlain(NetField::kFloat, offset); }
inline NetField netFieldU16(size_t offset) { return netFieldPlain(NetField::kU16, offset); }
inline NetField netFieldRaw32(size_t offset) { return netFieldPlain(NetField::kRaw32, offset); }
inline NetField netFieldVector3(size_t offset) { return netFieldPlain(NetField::kVector3, offset); }
inline NetField netFieldQuaternion(size_t offset) { return netFieldPlain(NetField::kQuaternion, offset); }
// A text field of capacity bytes (the terminator included); code 22.
inline NetField netFieldText(size_t offset, uint32_t capacity) {
  return {NetField::kText, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, nullptr, 0, capacity};
}
// A byte array of count bytes; code 23.
inline NetField netFieldByteArray(size_t offset, uint32_t count) {
  return {NetField::kByteArray, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, nullptr, 0, count};
}
// A NetByteBuffer that keeps at most capacity bytes (1024 at most); code 0.
inline NetField netFieldBuffer(size_t offset, uint32_t capacity) {
  return {NetField::kBuffer, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, nullptr, 0, capacity};
}
// A nested record at offset; its schema's offsets count from the record's start.
inline NetField netFieldNested(size_t offset, const NetField* record) {
  return {NetField::kNested, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, record, 0};
}
inline NetField netFieldList(size_t offset, const NetField* entry, uint32_t entrySize) {
  return {NetField::kList, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, entry, entrySize};
}
// count records of the entry schema, stride bytes apart; code 26.
inline NetField netFieldArray(size_t offset, const NetField* entry, uint32_t count, uint32_t stride) {
  return {NetField::kArray, static_cast<uint32_t>(offset), 0.0, 0.0, 0.0f, entry, stride, count};
}
inline NetField netFieldEnd() { return {}; }
