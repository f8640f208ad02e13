// The session's messages 113-120 as records with their schemas, and their bytes: each begins with
// its id, like every game message.
#pragma once

#include "network/net_field_schema.h"
#include "network/network_peer_address.h"
#include "network/network_session_peers.h"

#include <cstdint>
#include <vector>

namespace NetworkSessionMessages {
constexpr uint32_t kHostQuery = 113;
constexpr uint32_t kHostAnnounce = 114;
constexpr uint32_t kNeighbourList = 115;
constexpr uint32_t kJoinRequest = 116;
constexpr uint32_t kPeerInfoUpdate = 117;
constexpr uint32_t kLeave = 118;
constexpr uint32_t kDescription = 119;
constexpr uint32_t kChannelOpen = 120;
constexpr uint32_t kFirst = kHostQuery;
constexpr uint32_t kLast = kChannelOpen;
constexpr uint32_t kCategory = 23;
constexpr uint32_t kMaxAddresses = 4;
constexpr uint32_t kNoIndex = 4;  // no entry carries the flag

// 113, 114, 118 and 120: the id alone.
struct Bare {
  uint32_t id = 0;
};

// 115.
struct NeighbourList {
  uint32_t id = kNeighbourList;
  NetFieldList addresses{0, kMaxAddresses, nullptr};
  NetworkPeerAddress storage[kMaxAddresses];
  NeighbourList() { addresses.entries = storage; }
  NeighbourList(const NeighbourList&) = delete;
  NeighbourList& operator=(const NeighbourList&) = delete;
};

// 116 and 117.
struct Info {
  uint32_t id = 0;
  NetworkSessionPeerInfo info;
};

// One entry of a description.
struct WirePeer {
  NetworkPeerAddress address;
  uint32_t networkId = 0;
  uint32_t index = 0;
  NetworkSessionPeerInfo info;
};

// 119: both lists, each with the positions of its two host entries.
struct Description {
  uint32_t id = kDescription;
  WirePeer peers[kMaxAddresses];
  uint32_t peerCount = 0;
  uint32_t sessionHostIndex = kNoIndex;
  uint32_t gameHostIndex = kNoIndex;
  WirePeer lockedPeers[kMaxAddresses];
  uint32_t lockedCount = 0;
  uint32_t lockedSessionHostIndex = kNoIndex;
  uint32_t lockedGameHostIndex = kNoIndex;
  uint8_t locked = 0;
};

const NetField* infoSchema();
// The schema of the message id (113-120), null for another id.
const NetField* schemaOf(uint32_t id);

// The record's bytes by its schema (a description can pass one transport payload); empty when
// it does not fit.
std::vector<uint8_t> toBytes(const void* record, const NetField* schema);
// False (with a log line) for bytes that do not hold the record.
bool fromBytes(const std::vector<uint8_t>& bytes, void* record, const NetField* schema, uint32_t id);
} // namespace NetworkSessionMessages
