// The session's message schemas and their bytes.
#include "network/network_session_messages.h"

#include "base/core/kt_log.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_stream.h"
#include "base/io/kt_bit_writer.h"

#include <cstddef>

namespace NetworkSessionMessages {
namespace {
// Bounds both directions: the size of the write buffer and the largest payload that fromBytes
// accepts.
constexpr uint32_t kMaxMessageBytes = 16384;

using I = NetworkSessionPeerInfo;
// Shared by join requests, info updates and each peer of a description, so a change here alters
// all of these messages. Devices must agree on the order and the limits, since both reading and
// writing follow this table.
const NetField g_info[] = {
    netFieldText(offsetof(I, name), I::kNameBytes),
    netFieldText(offsetof(I, pictureUrl), I::kPictureUrlBytes),
    netFieldUInt(offsetof(I, entrantCount), 12),
    netFieldUInt(offsetof(I, cup), 32),
    netFieldUInt(offsetof(I, event), 8),
    netFieldBool(offsetof(I, fantasyUnlocked)),
    netFieldUInt(offsetof(I, fantasyCup), 32),
    netFieldUInt(offsetof(I, fantasyEvent), 8),
    netFieldUInt(offsetof(I, female), 2),
    netFieldUInt(offsetof(I, driver), 64),
    netFieldBool(offsetof(I, gatesActive)),
    netFieldEnd(),
};

const NetField g_bare[] = {netFieldUInt(offsetof(Bare, id), 255), netFieldEnd()};

// The list's entries pointer is set to the record's own storage by its constructor, so a record
// must be constructed before it is read into.
const NetField g_neighbours[] = {
    netFieldUInt(offsetof(NeighbourList, id), 255),
    netFieldList(offsetof(NeighbourList, addresses), NetworkPeerAddress::kSchema, sizeof(NetworkPeerAddress)),
    netFieldEnd(),
};

const NetField g_infoMessage[] = {
    netFieldUInt(offsetof(Info, id), 255),
    netFieldNested(offsetof(Info, info), g_info),
    netFieldEnd(),
};

const NetField g_peer[] = {
    netFieldNested(offsetof(WirePeer, address), NetworkPeerAddress::kSchema),
    netFieldUInt(offsetof(WirePeer, networkId), 65535),
    netFieldUInt(offsetof(WirePeer, index), 4),
    netFieldNested(offsetof(WirePeer, info), g_info),
    netFieldEnd(),
};

using D = Description;
// The arrays span all four slots whatever the counts say; peerCount and lockedCount tell how many
// are meaningful. Counts run from 0 to 4 and an index of 4 means no host, hence a limit of 5 where
// a peer's own index has 4.
const NetField g_description[] = {
    netFieldUInt(offsetof(D, id), 255),
    netFieldArray(offsetof(D, peers), g_peer, kMaxAddresses, sizeof(WirePeer)),
    netFieldUInt(offsetof(D, peerCount), 5),
    netFieldUInt(offsetof(D, sessionHostIndex), 5),
    netFieldUInt(offsetof(D, gameHostIndex), 5),
    netFieldArray(offsetof(D, lockedPeers), g_peer, kMaxAddresses, sizeof(WirePeer)),
    netFieldUInt(offsetof(D, lockedCount), 5),
    netFieldUInt(offsetof(D, lockedSessionHostIndex), 5),
    netFieldUInt(offsetof(D, lockedGameHostIndex), 5),
    netFieldBool(offsetof(D, locked)),
    netFieldEnd(),
};
} // namespace

const NetField* infoSchema() { return g_info; }

// Null for a foreign id can go straight into fromBytes, which refuses it.
const NetField* schemaOf(uint32_t id) {
  switch (id) {
  case kHostQuery:
  case kHostAnnounce:
  case kLeave:
  case kChannelOpen: return g_bare;
  case kNeighbourList: return g_neighbours;
  case kJoinRequest:
  case kPeerInfoUpdate: return g_infoMessage;
  case kDescription: return g_description;
  default: return nullptr;
  }
}

std::vector<uint8_t> toBytes(const void* record, const NetField* schema) {
  std::vector<uint8_t> bytes(kMaxMessageBytes);
  KtBitStream stream;
  KtBitWriter::init(stream, bytes.data(), kMaxMessageBytes, false);
  // A record that does not fit gives an empty vector, never a truncated message.
  if (!NetFieldSchema::write(stream, record, schema)) return {};
  // writePosition counts bits, so it is rounded up to whole bytes: 13 bits give 20 / 8 = 2 bytes,
  // 16 bits give 23 / 8 = 2.
  bytes.resize((stream.writePosition + 7) / 8);
  return bytes;
}

// The id only names the message in the log and is not compared with the one in the bytes. Use the
// record only when this returns true.
bool fromBytes(const std::vector<uint8_t>& bytes, void* record, const NetField* schema, uint32_t id) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes || schema == nullptr) {
    KtLog::warning("Network", "session message %u of %zu bytes refused", id, bytes.size());
    return false;
  }
  KtBitStream stream;
  // The size check above keeps the bit count at 131072 or less. The count includes the padding of
  // the last byte: a 13-bit message is read as 16 bits.
  KtBitReader::init(stream, bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
  if (!NetFieldSchema::read(stream, record, schema)) {
    KtLog::warning("Network", "session message %u does not read", id);
    return false;
  }
  return true;
}
} // namespace NetworkSessionMessages
