// Writes a message record to the engine's bit stream by its schema, and reads it back bounded by
// what each field holds: the one place where peers' message bytes are parsed.
#pragma once

#include <cstdint>

class KtIAllocPool;
struct KtBitStream;
struct KtQuaternion;
struct NetField;

class NetworkMessageSerialiser {
public:
  // pool: where reads take the buffers of kBuffer fields that hold none (null: such a read fails).
  explicit NetworkMessageSerialiser(KtIAllocPool* pool = nullptr) : m_pool(pool) {}

  // Every field up to the end marker; false, and nothing more written, at the first field that
  // does not fit. Nothing happens (false) for a null schema, record or writer.
  bool write(const NetField* schema, const void* record, KtBitStream* writer) const;
  // Every field up to the end marker. At the first field that does not read (the stream ends,
  // a tag differs, a count exceeds what the field holds or what the stream still carries) the
  // reader's sticky flag is set and that field and the ones after it keep what they held, so
  // the caller drops the message. Texts and buffers longer than their field are read whole and
  // cut.
  bool read(const NetField* schema, void* record, KtBitStream* reader) const;

  // The largest of x, y, z, w (ties keep the earlier) as an index in bits 0-1, the rotation
  // negated when it is negative, the other three as (v + 1) * 511 in bits 2-11, 12-21, 22-31.
  static uint32_t packQuaternion(const KtQuaternion& q);
  // The three back as v / 511 - 1, the left-out one as the root of what remains (0 at least).
  static void unpackQuaternion(uint32_t word, KtQuaternion& out);

  // Lower bound of a record's bits in a plain stream, for checking counts against what is left.
  static uint64_t minimumBits(const NetField* schema);

  KtIAllocPool* pool() const { return m_pool; }

private:
  KtIAllocPool* m_pool;
};
