// The schema walk: one writer and one reader for every network message.
#include "framework/network/network_message_serialiser.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"
#include "base/math/kt_quaternion.h"
#include "framework/network/net_field_schema.h"

#include <cmath>
#include <cstring>

namespace {
// Turns a record into bits and back by walking a table of NetField entries that ends with kEnd.
// write and read enter writeFields and readFields, which pass each entry to writeField or
// readField; these handle plain values and hand buffers, texts, lists and nested records to the
// compound functions, which recurse with a greater depth. In a plain stream nothing identifies a
// field, so both ends must walk the same schema and derive the same widths; a typed stream also
// carries tags. Every change to a writer therefore needs the matching change in its reader and in
// fieldMinimumBits. A failed read marks the stream as failed.
constexpr uint32_t kMaxBufferBytes = 1024;
// Counts the terminator, and sizes the local array in readText.
constexpr uint32_t kMaxTextBytes = 255;
constexpr uint32_t kFixedTextBytes = 16;
// Records nest at most this deep (a schema is static data, but a loop in one must not recurse).
constexpr uint32_t kMaxDepth = 4;
// Maps -1 to 1 onto 0 to 1022. Zero lands exactly on 511 and comes back as exactly zero.
constexpr float kQuaternionScale = 511.0f;

using Stream = KtBitStream;

// Fields are found by byte offset, so they are copied out with memcpy and not read through a cast
// pointer, which would depend on alignment and aliasing.
template <typename T> T load(const uint8_t* field) {
  T value;
  std::memcpy(&value, field, sizeof(T));
  return value;
}

// Writes exactly sizeof(T) bytes. Callers cast to the field's own width first; storing a 32-bit
// value into an 8-bit field would overwrite its neighbours.
template <typename T> void store(uint8_t* field, T value) { std::memcpy(field, &value, sizeof(T)); }

// Schema bounds are doubles, and converting one outside the integer's range is undefined, so the
// ends are caught first: 3000000000 becomes INT32_MAX.
int32_t toI32(double v) { return v <= -2147483648.0 ? INT32_MIN : (v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v)); }
uint32_t toU32(double v) { return v <= 0.0 ? 0u : (v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v)); }

// Returns false so that a reader can mark the stream and leave in one statement.
bool fail(Stream& s) {
  s.failed = 1;
  return false;
}

// The comparison keeps the subtraction from wrapping to a huge count when the read position is not
// below the write position.
uint64_t bitsLeft(const Stream& s) { return s.readPosition < s.writePosition ? s.writePosition - s.readPosition : 0; }

// Passes over bits the field has no room for; they are there (checked before).
bool skipBits(Stream& s, uint64_t bits) {
  // Checked before moving, so that readPosition cannot pass writePosition.
  if (s.failed || bits > bitsLeft(s)) return fail(s);
  s.readPosition += static_cast<uint32_t>(bits);
  return true;
}

// The codes whose value is its raw bits, with the typed mode's tag; bits 0 for the others.
struct RawCode {
  uint32_t bits;
  uint32_t tag;
};
// kVector2 counts as one 64-bit value, while kVector3 and kVector4 go float by float and so get 0
// bits here. fieldMinimumBits relies on that 0 to go on to its own cases.
RawCode rawCode(uint8_t code) {
  switch (code) {
  case NetField::kI8: return {8, Stream::kTagInt8};
  case NetField::kU8: return {8, Stream::kTagUInt8};
  case NetField::kI16: return {16, Stream::kTagInt16};
  case NetField::kU16: return {16, Stream::kTagUInt16};
  case NetField::kI32: return {32, Stream::kTagInt32};
  case NetField::kRaw32: return {32, Stream::kTagUInt32};
  case NetField::kRaw64: return {64, Stream::kTagBits64};
  case NetField::kFloat: return {32, Stream::kTagFloat};
  case NetField::kVector2: return {64, Stream::kTagBits64b};
  default: return {0, 0};
  }
}

// Compares positions in the enumeration, so the signed ranged codes must stay together between
// kInt8 and kInt. The same holds for the unsigned ones below.
bool isSigned(uint8_t code) { return code >= NetField::kInt8 && code <= NetField::kInt; }
bool isUnsigned(uint8_t code) { return code >= NetField::kUInt8 && code <= NetField::kUInt; }
uint32_t floatCount(uint8_t code) { return code == NetField::kVector3 ? 3 : (code == NetField::kVector4 ? 4 : 0); }
// The capacity includes the terminator: a field of 300 bytes is treated as 255 and carries at most
// 254 characters.
uint32_t textCapacity(const NetField& f) {
  const uint32_t capacity = f.code == NetField::kFixedText ? kFixedTextBytes : f.capacity;
  return capacity < kMaxTextBytes ? capacity : kMaxTextBytes;
}
// Used by writer and reader alike, so a declared capacity of 4096 means 1024 on both sides.
uint32_t bufferCapacity(const NetField& f) { return f.capacity < kMaxBufferBytes ? f.capacity : kMaxBufferBytes; }

// ---- writing

bool writeFields(Stream& s, const uint8_t* record, const NetField* f, uint32_t depth);

// Sends the distance from the lower bound, in just enough bits for the whole span. The plain
// 32-bit codes are handled here directly; narrower codes and typed streams go through the writer's
// ranged calls.
bool writeRangedField(Stream& s, const uint8_t* field, const NetField& f) {
  if (!s.typed && f.code == NetField::kUInt) {
    // the common id and index fields, on the writer's word path
    const uint32_t min = toU32(f.min), max = toU32(f.max);
    uint32_t v = load<uint32_t>(field);
    // Clamped before the subtraction, which would otherwise wrap for a value below min. With
    // bounds 10 to 20, a value of 25 is sent as offset 10.
    v = v < min ? min : (v > max ? max : v);
    return KtBitWriter::writeUInt(s, v - min, Stream::bitLength(max - min));
  }
  if (!s.typed && f.code == NetField::kInt) {
    const int32_t min = toI32(f.min), max = toI32(f.max);
    int32_t v = load<int32_t>(field);
    v = v < min ? min : (v > max ? max : v);
    // Subtracted as unsigned, because the span of two int32_t bounds may not fit a signed one. For
    // -5 to 5 the span is 10, and a value of -2 travels as 3.
    const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    return KtBitWriter::writeUInt(s, static_cast<uint32_t>(v) - static_cast<uint32_t>(min), Stream::bitLength(span));
  }
  // Each case loads with the field's own width, since a wider load would take in the bytes after
  // it.
  switch (f.code) {
  case NetField::kInt8: return KtBitWriter::writeInt(s, load<int8_t>(field), toI32(f.min), toI32(f.max));
  case NetField::kInt16: return KtBitWriter::writeInt(s, load<int16_t>(field), toI32(f.min), toI32(f.max));
  case NetField::kInt: return KtBitWriter::writeInt(s, load<int32_t>(field), toI32(f.min), toI32(f.max));
  case NetField::kUInt8: return KtBitWriter::writeRanged(s, load<uint8_t>(field), toU32(f.min), toU32(f.max));
  case NetField::kUInt16: return KtBitWriter::writeRanged(s, load<uint16_t>(field), toU32(f.min), toU32(f.max));
  default: return KtBitWriter::writeRanged(s, load<uint32_t>(field), toU32(f.min), toU32(f.max));
  }
}

bool writeText(Stream& s, const uint8_t* field, uint32_t capacity) {
  // Without this, capacity - 1 would wrap and the length below would have no limit.
  if (capacity == 0) return false;
  // Looks at no more than capacity - 1 bytes, so a field without a terminator is cut and not
  // overrun. "abc" is sent as 24 bits and then the 8-bit terminator.
  const size_t length = strnlen(reinterpret_cast<const char*>(field), capacity - 1);
  const uint8_t terminator = 0;
  return KtBitWriter::writeTag(s, Stream::kTagText) && KtBitWriter::writeBits(s, field, static_cast<uint32_t>(length) * 8) &&
         KtBitWriter::writeBits(s, &terminator, 8);
}

bool writeBuffer(Stream& s, const uint8_t* field, const NetField& f) {
  const NetByteBuffer buffer = load<NetByteBuffer>(field);
  // A null block counts as empty whatever its size says.
  uint32_t size = buffer.data != nullptr ? buffer.size : 0;
  // never more than the peer keeps
  if (size > bufferCapacity(f)) size = bufferCapacity(f);
  return KtBitWriter::writeTag(s, Stream::kTagBytes) && KtBitWriter::writeVarUInt(s, size) &&
         KtBitWriter::writeBits(s, buffer.data, size * 8);
}

bool writeList(Stream& s, const uint8_t* field, const NetField& f, uint32_t depth) {
  const NetFieldList list = load<NetFieldList>(field);
  // A null entry pointer writes a count of 0. A count of 12 in a list with capacity 8 is sent as
  // 8, since readList refuses a count above the capacity of its own list.
  const uint16_t count = list.entries == nullptr ? 0 : (list.count < list.capacity ? list.count : list.capacity);
  bool ok = KtBitWriter::writeTag(s, Stream::kTagUInt16) && KtBitWriter::writeBits(s, &count, 16);
  for (uint16_t i = 0; ok && i < count; ++i)
    ok = writeFields(s, static_cast<const uint8_t*>(list.entries) + static_cast<size_t>(i) * f.entrySize, f.entry, depth + 1);
  return ok;
}

bool writeCompound(Stream& s, const uint8_t* record, const NetField& f, uint32_t depth) {
  const uint8_t* field = record + f.offset;
  switch (f.code) {
  case NetField::kBuffer: return writeBuffer(s, field, f);
  case NetField::kFixedText:
  case NetField::kText: return writeText(s, field, textCapacity(f));
  // The full capacity is always sent, preceded by the count, which lets a reader with another
  // capacity cut or pad.
  case NetField::kByteArray:
    return KtBitWriter::writeTag(s, Stream::kTagBytes) && KtBitWriter::writeVarUInt(s, f.capacity) &&
           KtBitWriter::writeBits(s, field, f.capacity * 8);
  case NetField::kPlatformIdentity: return true;  // this platform's identity writes nothing
  case NetField::kNested: return writeFields(s, field, f.entry, depth + 1);
  case NetField::kList: return writeList(s, field, f, depth);
  // No count is sent, so both ends must have the same capacity in their schemas.
  case NetField::kArray: {
    bool ok = true;
    for (uint32_t i = 0; ok && i < f.capacity; ++i) ok = writeFields(s, field + static_cast<size_t>(i) * f.entrySize, f.entry, depth + 1);
    return ok;
  }
  // An unknown code fails the whole write instead of leaving a gap that the reader could not
  // notice.
  default: return false;
  }
}

// Raw bits of up to 32: in a plain stream as a ranged value over all of them (the same bits, on
// the writer's word path); a typed one carries the tag.
inline bool writeRaw(Stream& s, uint32_t value, uint32_t bits, uint32_t tag) {
  if (!s.typed) return KtBitWriter::writeUInt(s, value, bits);
  // Passes the address of a 32-bit value even for fewer bits, which relies on the low byte being
  // first in memory.
  return KtBitWriter::writeTag(s, tag) && KtBitWriter::writeBits(s, &value, bits);
}

bool writeQuantised(Stream& s, const uint8_t* field, const NetField& f) {
  // The bounds are narrowed to float here and in readQuantised alike; both sides must derive the
  // same range from them, or the bit widths would differ.
  const float min = static_cast<float>(f.min);
  const float max = static_cast<float>(f.max);
  // A NaN fails every comparison, so the negated test below turns it into min.
  float v = load<float>(field);
  // clamped here, so a value outside the range arrives as its nearest end
  if (!(v >= min)) v = min;
  if (v > max) v = max;
  uint64_t range = 0;
  // plain streams: the writer's own quantising, without its call and mode checks
  if (!s.typed && Stream::quantisedRange(min, max, f.step, range))
    return KtBitWriter::writeUInt(s, Stream::quantise(v, min, max, f.step, range), Stream::bitLength(range));
  // Taken for typed streams, and for bounds and steps that quantisedRange refuses.
  return KtBitWriter::writeQuantisedFloat(s, v, min, max, f.step);
}

bool writeField(Stream& s, const uint8_t* record, const NetField& f, uint32_t depth) {
  const uint8_t* field = record + f.offset;
  switch (f.code) {
  case NetField::kInt8:
  case NetField::kInt16:
  case NetField::kInt:
  case NetField::kUInt8:
  case NetField::kUInt16:
  case NetField::kUInt: return writeRangedField(s, field, f);
  case NetField::kI8:
  // The signed code is loaded as unsigned too, so that no sign bits spread above the field's
  // width: -1 travels as 255 in 8 bits and is -1 again once stored in a byte.
  case NetField::kU8: return writeRaw(s, load<uint8_t>(field), 8, rawCode(f.code).tag);
  case NetField::kI16:
  case NetField::kU16: return writeRaw(s, load<uint16_t>(field), 16, rawCode(f.code).tag);
  case NetField::kI32:
  case NetField::kRaw32:
  // A float is moved as its bit pattern, not converted, so negative zero and NaN patterns are
  // kept.
  case NetField::kFloat: return writeRaw(s, load<uint32_t>(field), 32, rawCode(f.code).tag);
  case NetField::kRaw64:
  // writeRaw holds only 32 bits, so 64-bit values are written straight from the field.
  case NetField::kVector2: return KtBitWriter::writeTag(s, rawCode(f.code).tag) && KtBitWriter::writeBits(s, field, 64);
  case NetField::kVector3:
  case NetField::kVector4: {
    bool ok = true;
    for (uint32_t i = 0; ok && i < floatCount(f.code); ++i) ok = writeRaw(s, load<uint32_t>(field + 4 * i), 32, Stream::kTagFloat);
    return ok;
  }
  case NetField::kQuantised: return writeQuantised(s, field, f);
  // Reduced to 0 or 1 first, because only one bit is sent: a byte of 2 would otherwise lose its
  // truth.
  case NetField::kBool: return writeRaw(s, load<uint8_t>(field) != 0 ? 1u : 0u, 1, Stream::kTagBool);
  case NetField::kQuaternion: {
    KtQuaternion q;
    // Copies four floats starting at x, which relies on x, y, z and w lying next to each other in
    // KtQuaternion in that order.
    std::memcpy(&q.x, field, 4 * sizeof(float));
    return writeRaw(s, NetworkMessageSerialiser::packQuaternion(q), 32, Stream::kTagUInt32);
  }
  default: return writeCompound(s, record, f, depth);
  }
}

bool writeFields(Stream& s, const uint8_t* record, const NetField* f, uint32_t depth) {
  // The top record has depth 0, so four levels below it are accepted and a fifth fails. A null
  // schema, such as a nested field without an entry table, fails as well.
  if (depth > kMaxDepth || f == nullptr) return false;
  for (; f->code != NetField::kEnd; ++f)
    if (!writeField(s, record, *f, depth)) return false;
  return true;
}

// ---- reading: a field is stored only once all of it has read

bool readFields(Stream& s, KtIAllocPool* pool, uint8_t* record, const NetField* f, uint32_t depth);

bool readRangedField(Stream& s, uint8_t* field, const NetField& f) {
  if (!s.typed && f.code == NetField::kInt) {
    // as the engine reader: min + the offset in 64 bits, limited to max
    const int32_t min = toI32(f.min), max = toI32(f.max);
    uint64_t offset = 0;
    if (s.failed || !KtBitReader::readUInt(s, offset, Stream::bitLength(static_cast<uint32_t>(max) - static_cast<uint32_t>(min))))
      return false;
    // The bits can hold more than the span: a span of 10 needs four bits, which can also carry 15.
    // With a min near INT32_MAX a 32-bit sum could overflow, hence the wider type before the limit
    // is applied.
    const int64_t sum = static_cast<int64_t>(min) + static_cast<int64_t>(offset);
    store(field, sum > max ? max : static_cast<int32_t>(sum));
    return true;
  }
  if (isSigned(f.code)) {
    int32_t v = 0;
    if (!KtBitReader::readInt(s, v, toI32(f.min), toI32(f.max))) return false;
    // The value is stored in the field's own width, so bytes behind a narrow field stay untouched.
    if (f.code == NetField::kInt8) store(field, static_cast<int8_t>(v));
    else if (f.code == NetField::kInt16) store(field, static_cast<int16_t>(v));
    else store(field, v);
    return true;
  }
  uint32_t v = 0;
  if (!s.typed && f.code == NetField::kUInt) {
    const uint32_t min = toU32(f.min), max = toU32(f.max);
    uint64_t offset = 0;
    if (s.failed || !KtBitReader::readUInt(s, offset, Stream::bitLength(max - min))) return false;
    const uint32_t sum = min + static_cast<uint32_t>(offset);
    // An offset above the span is limited to max. A sum that wrapped past 32 bits shows as less
    // than min and is stored as min.
    store(field, sum < min ? min : (sum > max ? max : sum));
    return true;
  }
  if (!KtBitReader::readRanged(s, v, toU32(f.min), toU32(f.max))) return false;
  if (f.code == NetField::kUInt8) store(field, static_cast<uint8_t>(v));
  else if (f.code == NetField::kUInt16) store(field, static_cast<uint16_t>(v));
  else store(field, v);
  return true;
}

// Characters up to the terminator, all of them consumed, at most capacity - 1 kept; the rest of
// the field zero.
bool readText(Stream& s, uint8_t* field, uint32_t capacity) {
  if (capacity == 0) return fail(s);
  // Collects the text apart from the field, so a read that fails midway leaves the old text in
  // place.
  uint8_t text[kMaxTextBytes + 1] = {};
  if (!KtBitReader::expectTag(s, Stream::kTagText)) return false;
  uint32_t kept = 0;
  for (;;) {
    uint8_t c = 0;
    if (!KtBitReader::readBits(s, &c, 8)) return false;
    if (c == 0) break;
    // Characters beyond the room are dropped but still read, so the next field starts at the right
    // bit. With capacity 4, "abcdef" is kept as "abc".
    if (kept + 1 < capacity) text[kept++] = c;
  }
  // Copies the whole capacity; the zeros already in text supply the terminator and the cleared
  // tail.
  std::memcpy(field, text, capacity);
  return true;
}

// A count of bytes, checked against the stream before anything is taken or stored for it.
bool readCount(Stream& s, uint32_t& count) {
  if (!KtBitReader::expectTag(s, Stream::kTagBytes) || !KtBitReader::readVarUInt(s, count)) return false;
  // Multiplied in 64 bits: a count of 536870912 times 8 would wrap to 0 in 32 bits and pass the
  // check.
  return static_cast<uint64_t>(count) * 8 <= bitsLeft(s) || fail(s);
}

bool readBuffer(Stream& s, KtIAllocPool* pool, uint8_t* field, const NetField& f) {
  uint32_t size = 0;
  if (!readCount(s, size)) return false;
  // The smaller part is kept and the rest is skipped below: of 3000 bytes sent to a field limited
  // to 1024, 1976 are passed over.
  const uint32_t keep = size < bufferCapacity(f) ? size : bufferCapacity(f);
  NetByteBuffer buffer = load<NetByteBuffer>(field);
  // A block that is already large enough is reused, so repeated reads into the same record need
  // not allocate.
  if (keep > 0 && (buffer.data == nullptr || buffer.allocated < keep)) {
    // Taken before the old block is released, so a failed or impossible allocation leaves the
    // record's buffer as it was.
    void* block = pool != nullptr ? pool->allocateAligned(keep, 8) : nullptr;
    if (block == nullptr) return fail(s);
    buffer.release();
    buffer.pool = pool;
    buffer.data = static_cast<uint8_t*>(block);
    buffer.allocated = keep;
  }
  if (!KtBitReader::readBits(s, buffer.data, keep * 8) || !skipBits(s, static_cast<uint64_t>(size - keep) * 8)) {
    // The old block may already be gone, so the field must receive the new pointer even on
    // failure. Otherwise the record would keep a pointer to released memory and the new block
    // would be lost.
    store(field, buffer);
    return false;
  }
  // An empty buffer only sets the size to 0 and keeps the block for later reads.
  buffer.size = keep;
  store(field, buffer);
  return true;
}

bool readByteArray(Stream& s, uint8_t* field, const NetField& f) {
  uint32_t count = 0;
  if (!readCount(s, count)) return false;
  const uint32_t keep = count < f.capacity ? count : f.capacity;
  if (!KtBitReader::readBits(s, field, keep * 8)) return false;
  // Bytes the sender did not supply become zero: a count of 2 for a capacity of 4 clears the last
  // two.
  std::memset(field + keep, 0, f.capacity - keep);
  return skipBits(s, static_cast<uint64_t>(count - keep) * 8);
}

bool readList(Stream& s, KtIAllocPool* pool, uint8_t* field, const NetField& f, uint32_t depth) {
  // The list is not allocated here: its entries and capacity must be set in the record before
  // reading. An empty list is accepted even without entries.
  NetFieldList list = load<NetFieldList>(field);
  uint16_t count = 0;
  if (!KtBitReader::expectTag(s, Stream::kTagUInt16) || !KtBitReader::readBits(s, &count, 16)) return false;
  // never more entries than the message holds, nor than the stream can still carry
  if (count > list.capacity || (count != 0 && list.entries == nullptr)) return fail(s);
  // Rejects a count the stream cannot satisfy before any entry is touched. For entries of at least
  // 16 bits, a count of 1000 needs 16000 bits left.
  if (static_cast<uint64_t>(count) * NetworkMessageSerialiser::minimumBits(f.entry) > bitsLeft(s)) return fail(s);
  for (uint16_t i = 0; i < count; ++i)
    if (!readFields(s, pool, static_cast<uint8_t*>(list.entries) + static_cast<size_t>(i) * f.entrySize, f.entry, depth + 1))
      return false;
  // Set only after all entries were read. After a failure the count is still the old one, though
  // some entries may already hold new values.
  list.count = count;
  store(field, list);
  return true;
}

bool readCompound(Stream& s, KtIAllocPool* pool, uint8_t* record, const NetField& f, uint32_t depth) {
  uint8_t* field = record + f.offset;
  switch (f.code) {
  case NetField::kBuffer: return readBuffer(s, pool, field, f);
  case NetField::kFixedText:
  case NetField::kText: return readText(s, field, textCapacity(f));
  case NetField::kByteArray: return readByteArray(s, field, f);
  case NetField::kPlatformIdentity: return true;  // nothing travels; the field keeps its value
  case NetField::kNested: return readFields(s, pool, field, f.entry, depth + 1);
  case NetField::kList: return readList(s, pool, field, f, depth);
  case NetField::kArray:
    for (uint32_t i = 0; i < f.capacity; ++i)
      if (!readFields(s, pool, field + static_cast<size_t>(i) * f.entrySize, f.entry, depth + 1)) return false;
    return true;
  // Marks the stream as well, since the position of whatever follows an unknown code cannot be
  // known.
  default: return fail(s);
  }
}

// The mirror of writeRaw.
inline bool readRaw(Stream& s, uint32_t& value, uint32_t bits, uint32_t tag) {
  // The typed path fills only the low bits of value, so the others must already be zero.
  value = 0;
  if (!s.typed) {
    uint64_t v = 0;
    if (!KtBitReader::readUInt(s, v, bits)) return false;
    value = static_cast<uint32_t>(v);
    return true;
  }
  return KtBitReader::expectTag(s, tag) && KtBitReader::readBits(s, &value, bits);
}

bool readQuantised(Stream& s, uint8_t* field, const NetField& f) {
  const float min = static_cast<float>(f.min);
  const float max = static_cast<float>(f.max);
  float value = 0.0f;
  uint64_t range = 0;
  // Has to be the same condition as in writeQuantised, so that both ends choose the same encoding.
  if (!s.typed && Stream::quantisedRange(min, max, f.step, range)) {
    uint64_t count = 0;
    if (!KtBitReader::readUInt(s, count, Stream::bitLength(range))) return false;
    value = Stream::dequantise(count, min, max, f.step);
  } else if (!KtBitReader::readQuantisedFloat(s, value, min, max, f.step)) {
    return false;
  }
  store(field, value);
  return true;
}

bool readField(Stream& s, KtIAllocPool* pool, uint8_t* record, const NetField& f, uint32_t depth) {
  uint8_t* field = record + f.offset;
  uint32_t v = 0;
  switch (f.code) {
  case NetField::kInt8:
  case NetField::kInt16:
  case NetField::kInt:
  case NetField::kUInt8:
  case NetField::kUInt16:
  case NetField::kUInt: return readRangedField(s, field, f);
  case NetField::kI8:
  // store returns nothing, so the comma supplies the true result. It runs only if the read
  // succeeded.
  case NetField::kU8: return readRaw(s, v, 8, rawCode(f.code).tag) && (store(field, static_cast<uint8_t>(v)), true);
  case NetField::kI16:
  case NetField::kU16: return readRaw(s, v, 16, rawCode(f.code).tag) && (store(field, static_cast<uint16_t>(v)), true);
  case NetField::kI32:
  case NetField::kRaw32:
  case NetField::kFloat: return readRaw(s, v, 32, rawCode(f.code).tag) && (store(field, v), true);
  case NetField::kRaw64:
  case NetField::kVector2: {
    // Read into a local block first, so the field is not left half written.
    uint8_t bytes[8] = {};
    if (!KtBitReader::expectTag(s, rawCode(f.code).tag) || !KtBitReader::readBits(s, bytes, 64)) return false;
    std::memcpy(field, bytes, 8);
    return true;
  }
  case NetField::kVector3:
  case NetField::kVector4: {
    uint32_t words[4] = {};
    // All components are read before any is copied, so a vector is never a mixture of old and new
    // values.
    for (uint32_t i = 0; i < floatCount(f.code); ++i)
      if (!readRaw(s, words[i], 32, Stream::kTagFloat)) return false;
    std::memcpy(field, words, floatCount(f.code) * sizeof(float));
    return true;
  }
  case NetField::kQuantised: return readQuantised(s, field, f);
  case NetField::kBool: return readRaw(s, v, 1, Stream::kTagBool) && (store(field, static_cast<uint8_t>(v)), true);
  case NetField::kQuaternion: {
    if (!readRaw(s, v, 32, Stream::kTagUInt32)) return false;
    KtQuaternion q;
    NetworkMessageSerialiser::unpackQuaternion(v, q);
    std::memcpy(field, &q.x, 4 * sizeof(float));
    return true;
  }
  default: return readCompound(s, pool, record, f, depth);
  }
}

bool readFields(Stream& s, KtIAllocPool* pool, uint8_t* record, const NetField* f, uint32_t depth) {
  if (depth > kMaxDepth || f == nullptr) return fail(s);
  for (; f->code != NetField::kEnd; ++f)
    if (!readField(s, pool, record, *f, depth)) return false;
  // Also reports a stream that had failed before, even when the schema has no fields.
  return !s.failed;
}

uint64_t minimumBitsOf(const NetField* f, uint32_t depth);

// Gives the fewest bits a field can take, for the check in readList. Tags are not counted, so for
// a typed stream the figure is simply lower than the real need. It must not exceed what the writer
// can produce, or valid lists would be refused.
uint64_t fieldMinimumBits(const NetField& f, uint32_t depth) {
  // the reader's own widths: the span of the bounds as a 32-bit difference
  if (isSigned(f.code)) return Stream::bitLength(static_cast<uint32_t>(toI32(f.max)) - static_cast<uint32_t>(toI32(f.min)));
  if (isUnsigned(f.code)) return Stream::bitLength(static_cast<uint32_t>(toU32(f.max) - toU32(f.min)));
  if (const RawCode raw = rawCode(f.code); raw.bits != 0) return raw.bits;
  switch (f.code) {
  case NetField::kVector3: return 96;
  case NetField::kVector4: return 128;
  case NetField::kQuaternion: return 32;
  case NetField::kBool: return 1;
  case NetField::kQuantised: {
    uint64_t n = 0;
    return Stream::quantisedRange(static_cast<float>(f.min), static_cast<float>(f.max), f.step, n) ? Stream::bitLength(n) : 32;
  }
  case NetField::kFixedText:
  // An empty text still has its terminator.
  case NetField::kText: return 8;
  case NetField::kBuffer:
  case NetField::kByteArray: return 6;
  // Only the count, since a list may be empty.
  case NetField::kList: return 16;
  case NetField::kNested: return minimumBitsOf(f.entry, depth + 1);
  // An array has no count and is always full: 4 entries of 8 bits need 32.
  case NetField::kArray: return f.capacity * minimumBitsOf(f.entry, depth + 1);
  default: return 0;
  }
}

uint64_t minimumBitsOf(const NetField* f, uint32_t depth) {
  // Too deep or without a schema gives 0, which only weakens the check; readFields itself refuses
  // such a record.
  if (depth > kMaxDepth || f == nullptr) return 0;
  uint64_t bits = 0;
  for (; f->code != NetField::kEnd; ++f) bits += fieldMinimumBits(*f, depth);
  return bits;
}
} // namespace

// Bits written before a failure stay in the stream, so after false the caller must not treat its
// content as a whole message.
bool NetworkMessageSerialiser::write(const NetField* schema, const void* record, KtBitStream* writer) const {
  if (schema == nullptr || record == nullptr || writer == nullptr) return false;
  return writeFields(*writer, static_cast<const uint8_t*>(record), schema, 0);
}

bool NetworkMessageSerialiser::read(const NetField* schema, void* record, KtBitStream* reader) const {
  if (schema == nullptr || record == nullptr || reader == nullptr) return false;
  if (readFields(*reader, m_pool, static_cast<uint8_t*>(record), schema, 0)) return true;
  // Set here for the paths that return false without marking the stream themselves. Fields read
  // before the failure keep their new values in the record.
  reader->failed = 1;
  return false;
}

uint64_t NetworkMessageSerialiser::minimumBits(const NetField* schema) { return minimumBitsOf(schema, 0); }

// Sends the index of the largest component and the other three in 10 bits each, 32 in all. The
// largest can be left out because the squares of a unit quaternion add up to 1. The identity (0,
// 0, 0, 1) gives index 3 and three fields of 511.
uint32_t NetworkMessageSerialiser::packQuaternion(const KtQuaternion& q) {
  const float values[4] = {q.x, q.y, q.z, q.w};
  uint32_t largest = 0;
  for (uint32_t i = 1; i < 4; ++i)
    if (std::fabs(values[i]) > std::fabs(values[largest])) largest = i;  // ties keep the earlier
  // A quaternion and its negative are the same rotation. Flipping all signs when the largest is
  // negative makes the omitted component positive, so its sign need not be sent.
  const float sign = values[largest] < 0.0f ? -1.0f : 1.0f;
  uint32_t word = largest;
  uint32_t shift = 2;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    // Shifts -1 to 1 up to 0 to 1022, and the conversion below drops the fraction: 0.5 gives
    // 766.5, is sent as 766 and comes back as about 0.499.
    const float scaled = (sign * values[i] + 1.0f) * kQuaternionScale;
    // a rotation that is not unit (or not a number) still packs into the 10 bits
    const uint32_t field = scaled >= 1022.0f ? 1022u : (scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u);
    word |= field << shift;
    shift += 10;
  }
  return word;
}

// Undoes packQuaternion up to rounding and sign: (0, 0, 0, -1) comes back as (0, 0, 0, 1).
void NetworkMessageSerialiser::unpackQuaternion(uint32_t word, KtQuaternion& out) {
  const uint32_t largest = word & 3u;
  float values[4] = {};
  float sumOfSquares = 0.0f;
  uint32_t shift = 2;
  for (uint32_t i = 0; i < 4; ++i) {
    // Skips without advancing the shift, as the writer does, so the three fields pair up with the
    // same components.
    if (i == largest) continue;
    values[i] = static_cast<float>((word >> shift) & 0x3FFu) / kQuaternionScale - 1.0f;
    sumOfSquares += values[i] * values[i];
    shift += 10;
  }
  // a word no writer makes can leave more than 1: the root is then 0, not a NaN
  const float rest = 1.0f - sumOfSquares;
  // The positive root is the right one, because the writer made the omitted component positive.
  values[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
  out.x = values[0];
  out.y = values[1];
  out.z = values[2];
  out.w = values[3];
}
