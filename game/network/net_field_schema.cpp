// The schema walk: one writer and one reader for every race message.
#include "network/net_field_schema.h"

#include "base/core/kt_log.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"

#include <cstring>

namespace {
// Walks a table of NetField rows up to its end marker and moves each field between a message
// struct and a bit stream. Writer and reader take the rows in the same order, and nothing in the
// stream names a field, so both ends need identical tables. Lists recurse into the table of their
// entries. toBytes and fromBytes wrap the walk for whole payloads, with an empty vector standing
// for a message that could not be written.
constexpr uint32_t kMaxPayloadBytes = 1024;
// Lists nest at most this deep (a schema is static data, but a loop in one must not recurse).
constexpr uint32_t kMaxDepth = 4;

// Copies bytes because the place is only known as an offset, which spares any alignment or
// aliasing rule. T must have the size of the field; nothing here checks it.
template <typename T> T load(const void* message, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(message) + offset, sizeof(T));
  return value;
}

template <typename T> void store(void* message, uint32_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(message) + offset, &value, sizeof(T));
}

bool writeFields(KtBitStream& s, const void* m, const NetField* f, uint32_t depth) {
  // The message itself is depth 0, so four levels of lists below it pass and a fifth is refused.
  if (depth > kMaxDepth) return false;
  for (; f->code != NetField::kEnd; ++f) {
    bool ok = false;
    switch (f->code) {
    case NetField::kUInt: {
      // The table keeps its limits as floats, which hold whole numbers exactly up to 16777216. The
      // value is clamped at the top only, since netFieldUInt sets the minimum to 0: with max 10, a
      // 12 travels as 10.
      const uint32_t max = static_cast<uint32_t>(f->max);
      const uint32_t v = load<uint32_t>(m, f->offset);
      ok = KtBitWriter::writeRanged(s, v > max ? max : v, static_cast<uint32_t>(f->min), max);
      break;
    }
    case NetField::kInt: {
      const int32_t min = static_cast<int32_t>(f->min);
      const int32_t max = static_cast<int32_t>(f->max);
      const int32_t v = load<int32_t>(m, f->offset);
      ok = KtBitWriter::writeInt(s, v < min ? min : (v > max ? max : v), min, max);
      break;
    }
    case NetField::kU16: {
      const uint16_t v = load<uint16_t>(m, f->offset);
      ok = KtBitWriter::writeBits(s, &v, 16);
      break;
    }
    case NetField::kRaw32:
    case NetField::kFloat: {
      // A float is moved as its bit pattern too, so it arrives unchanged, without clamping or
      // rounding.
      const uint32_t v = load<uint32_t>(m, f->offset);
      ok = KtBitWriter::writeBits(s, &v, 32);
      break;
    }
    case NetField::kQuantised: {
      // The first test is negated so that a NaN, for which every comparison is false, also becomes
      // min.
      float v = load<float>(m, f->offset);
      // clamped here, so a value outside the range arrives as its nearest end
      if (!(v >= f->min)) v = f->min;
      if (v > f->max) v = f->max;
      ok = KtBitWriter::writeQuantisedFloat(s, v, f->min, f->max, f->step);
      break;
    }
    case NetField::kBool: {
      // Any non-zero byte becomes 1, so a 2 still arrives as true through the single bit.
      const uint8_t v = load<uint8_t>(m, f->offset) != 0 ? 1 : 0;
      ok = KtBitWriter::writeBits(s, &v, 1);
      break;
    }
    case NetField::kList: {
      const NetFieldList list = load<NetFieldList>(m, f->offset);
      // Entries past the capacity are not sent: a count of 9 with capacity 8 writes 8, which a
      // reader with the same capacity accepts.
      const uint16_t count = list.count < list.capacity ? list.count : list.capacity;
      ok = KtBitWriter::writeBits(s, &count, 16);
      for (uint16_t i = 0; ok && i < count; ++i)
        ok = writeFields(s, static_cast<const uint8_t*>(list.entries) + static_cast<size_t>(i) * f->entrySize, f->entry,
                         depth + 1);
      break;
    }
    default:
      return false;
    }
    if (!ok) return false;
  }
  return true;
}

// Stores each field as soon as it is read, so after a failure the message holds the new values up
// to that point and its old ones after it.
bool readFields(KtBitStream& s, void* m, const NetField* f, uint32_t depth) {
  if (depth > kMaxDepth) return false;
  for (; f->code != NetField::kEnd; ++f) {
    switch (f->code) {
    case NetField::kUInt: {
      uint32_t v = 0;
      if (!KtBitReader::readRanged(s, v, static_cast<uint32_t>(f->min), static_cast<uint32_t>(f->max))) return false;
      store(m, f->offset, v);
      break;
    }
    case NetField::kInt: {
      int32_t v = 0;
      if (!KtBitReader::readInt(s, v, static_cast<int32_t>(f->min), static_cast<int32_t>(f->max))) return false;
      store(m, f->offset, v);
      break;
    }
    case NetField::kU16: {
      uint16_t v = 0;
      if (!KtBitReader::readBits(s, &v, 16)) return false;
      store(m, f->offset, v);
      break;
    }
    case NetField::kRaw32:
    case NetField::kFloat: {
      uint32_t v = 0;
      if (!KtBitReader::readBits(s, &v, 32)) return false;
      store(m, f->offset, v);
      break;
    }
    case NetField::kQuantised: {
      float v = 0.0f;
      if (!KtBitReader::readQuantisedFloat(s, v, f->min, f->max, f->step)) return false;
      store(m, f->offset, v);
      break;
    }
    case NetField::kBool: {
      uint8_t v = 0;
      if (!KtBitReader::readBits(s, &v, 1)) return false;
      store<uint8_t>(m, f->offset, v);
      break;
    }
    case NetField::kList: {
      // The receiver must have set entries and capacity before the read; only the count comes from
      // the stream.
      NetFieldList list = load<NetFieldList>(m, f->offset);
      uint16_t count = 0;
      if (!KtBitReader::readBits(s, &count, 16)) return false;
      // never more entries than the message holds
      if (count > list.capacity) return s.failed = 1, false;
      for (uint16_t i = 0; i < count; ++i)
        if (!readFields(s, static_cast<uint8_t*>(list.entries) + static_cast<size_t>(i) * f->entrySize, f->entry,
                        depth + 1))
          return false;
      // Set after the last entry, so a list that breaks off keeps its earlier count.
      list.count = count;
      store(m, f->offset, list);
      break;
    }
    default:
      return s.failed = 1, false;
    }
  }
  return !s.failed;
}
} // namespace

bool NetFieldSchema::write(KtBitStream& stream, const void* message, const NetField* fields) {
  return writeFields(stream, message, fields, 0);
}

bool NetFieldSchema::read(KtBitStream& stream, void* message, const NetField* fields) {
  if (readFields(stream, message, fields, 0)) return true;
  // The depth check fails without touching the stream, so the flag is set here for every kind of
  // failure.
  stream.failed = 1;
  return false;
}

std::vector<uint8_t> NetFieldSchema::toBytes(const void* message, const NetField* fields) {
  std::vector<uint8_t> bytes(kMaxPayloadBytes);
  KtBitStream stream;
  KtBitWriter::init(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  if (!write(stream, message, fields)) return {};
  // The write position counts bits and is rounded up to whole bytes: 17 bits give (17 + 7) / 8 = 3
  // bytes.
  bytes.resize((stream.writePosition + 7) / 8);
  return bytes;
}

KtErrorCode NetFieldSchema::fromBytes(const std::vector<uint8_t>& bytes, void* message, const NetField* fields,
                                      const char* name) {
  KT_FAIL_IF(bytes.empty() || bytes.size() > kMaxPayloadBytes, KtErr::kIoError, "Network: %s of %zu bytes refused", name,
             bytes.size());
  KtBitStream stream;
  // The reader takes its length in bits where the writer above took bytes: a full 1024-byte
  // payload is 8192 bits.
  KtBitReader::init(stream, bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
  KT_FAIL_IF(!read(stream, message, fields), KtErr::kIoError, "Network: %s does not read", name);
  return 0;
}
