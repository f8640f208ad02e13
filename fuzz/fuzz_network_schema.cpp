// A message payload as a peer sends it, read by the message serialiser: the first byte picks a
// schema of the table (the peer address record, nested records and lists, texts, buffers and
// arrays; a plain or typed stream as the bytes' first bit says), the rest is the stream.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "network/net_field_schema.h"
#include "network/network_message_serialiser.h"
#include "network/network_peer_address.h"

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {
// Reads one untrusted payload into a Record through a schema chosen by the first byte, then traps
// if any bound was broken. Each schema is a table of fields located by offsetof, so the structs'
// layout and the tables must change together. Entry is the element type for both the list and the
// fixed array, and itself nests a peer address. The checks run on the record after failed reads as
// well as successful ones.
struct Entry {
  int32_t lap = 0;
  float distance = 0.0f;
  NetworkPeerAddress address;
  static const NetField kSchema[];
};
// Defined outside the struct because offsetof needs the complete type. A new member is read only
// once it has a line here, before the end marker.
const NetField Entry::kSchema[] = {
    netFieldInt(offsetof(Entry, lap), -1, 400),
    netFieldQuantised(offsetof(Entry, distance), 0.0f, 8000.0f, 0.5f),
    netFieldNested(offsetof(Entry, address), NetworkPeerAddress::kSchema),
    netFieldEnd(),
};

// Guards after every bounded field: a read that stores past its field shows in them.
struct Record {
  // The list points into this record's own storage, so a copied Record would still refer to the
  // original's entries. The capacity must equal the length of storage.
  Record() { list.capacity = 4, list.entries = storage; }
  uint32_t id = 0;
  NetworkPeerAddress address;
  char text[20] = {};
  uint8_t guardA[8] = {};
  char fixed[16] = {};
  uint8_t guardB[8] = {};
  uint8_t bytes[6] = {};
  uint8_t guardC[8] = {};
  NetByteBuffer buffer;
  NetFieldList list;
  Entry storage[4];
  Entry array[2];
  float rotation[4] = {};
  uint64_t raw = 0;
};

const NetField kAddressOnly[] = {netFieldUInt(offsetof(Record, id), 255), netFieldNested(offsetof(Record, address), NetworkPeerAddress::kSchema),
                                 netFieldEnd()};
const NetField kTexts[] = {netFieldUInt(offsetof(Record, id), 255), netFieldText(offsetof(Record, text), sizeof(Record::text)),
                           netFieldPlain(NetField::kFixedText, offsetof(Record, fixed)),
                           netFieldByteArray(offsetof(Record, bytes), sizeof(Record::bytes)), netFieldEnd()};
const NetField kBuffers[] = {netFieldUInt(offsetof(Record, id), 255), netFieldBuffer(offsetof(Record, buffer), 64),
                             netFieldPlain(NetField::kRaw64, offsetof(Record, raw)), netFieldEnd()};
// The array's count of 2 must match Record::array, since the schema cannot see the real length.
const NetField kLists[] = {netFieldUInt(offsetof(Record, id), 255), netFieldList(offsetof(Record, list), Entry::kSchema, sizeof(Entry)),
                           netFieldArray(offsetof(Record, array), Entry::kSchema, 2, sizeof(Entry)),
                           netFieldQuaternion(offsetof(Record, rotation)), netFieldEnd()};
// The first byte modulo the table's size picks the entry: 6 % 4 = 2 selects kBuffers. A table
// added here is picked up without other changes.
const NetField* const kSchemas[] = {kAddressOnly, kTexts, kBuffers, kLists};

bool zero(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) return false;
  return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  static const NetworkMessageSerialiser serialiser(&KtMemorySystem::getDefault());
  const NetField* schema = kSchemas[data[0] % (sizeof(kSchemas) / sizeof(kSchemas[0]))];
  Record record;
  KtBitStream in;
  // The reader takes its length in bits. A one-byte input gives an empty stream, and the 4096
  // limit keeps the count at 32760 or less.
  KtBitReader::init(in, data + 1, static_cast<uint32_t>((size - 1) * 8));
  const bool ok = serialiser.read(schema, &record, &in);
  // The return value and the stream's failed flag must be opposites; success with the flag set, or
  // failure without it, traps.
  if (ok == (in.failed != 0)) __builtin_trap();
  if (!zero(record.guardA, 8) || !zero(record.guardB, 8) || !zero(record.guardC, 8)) __builtin_trap();
  // The last byte of each text must be zero even after a failed read, so that the texts stay
  // terminated.
  if (record.text[sizeof(record.text) - 1] != 0 || record.fixed[15] != 0) __builtin_trap();
  if (record.address.peerId[NetworkPeerAddress::kPeerIdBytes - 1] != 0) __builtin_trap();
  if (record.list.count > record.list.capacity || record.buffer.size > 64) __builtin_trap();
  // All four slots are checked whatever the list's count says; slots the read did not touch keep
  // their initial value.
  for (const Entry& e : record.storage)
    if (e.address.peerId[NetworkPeerAddress::kPeerIdBytes - 1] != 0) __builtin_trap();
  // Only NaN traps here. Schemas without a rotation leave the zeros from construction, which pass.
  for (float v : record.rotation)
    if (std::isnan(v)) __builtin_trap();
  // Comes after the size check and also runs when the read failed, as a partial read may have
  // filled the buffer.
  record.buffer.release();
  return 0;
}
