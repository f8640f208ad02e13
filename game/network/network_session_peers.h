// The session's peer lists: what a peer tells the others about itself, one entry of a list, the
// live table with its network ids and display names, and the list frozen while a race runs.
#pragma once

#include "network/network_peer_address.h"

#include <cstdint>

struct NetworkSessionPeerInfo {
  static constexpr uint32_t kNameBytes = 17;         // 16 characters and the terminator
  static constexpr uint32_t kPictureUrlBytes = 256;  // 255 characters and the terminator

  char name[kNameBytes] = {};
  char pictureUrl[kPictureUrlBytes] = {};
  uint32_t entrantCount = 0;
  uint32_t cup = 0;
  uint32_t event = 0;
  uint8_t fantasyUnlocked = 0;
  uint32_t fantasyCup = 0;
  uint32_t fantasyEvent = 0;
  uint32_t female = 0;
  uint32_t driver = 0;
  uint8_t gatesActive = 0;

  // Both texts byte for byte and all nine values.
  static bool equals(const NetworkSessionPeerInfo& a, const NetworkSessionPeerInfo& b);
};

struct NetworkSessionPeer {
  NetworkPeerAddress address;
  uint32_t networkId = 0;
  bool sessionHost = false;
  bool gameHost = false;
  bool isLocal = false;
  uint32_t index = 0;
  NetworkSessionPeerInfo info;  // its name holds the display name
};

// The frozen list: entries leave it but never join.
struct NetworkSessionLockedList {
  static constexpr uint32_t kMaxPeers = 4;
  bool changed = false;
  uint32_t count = 0;
  NetworkSessionPeer peers[kMaxPeers];

  // Removes the address's entry, closing the gap in order; false when it is not listed.
  bool remove(const NetworkPeerAddress& address);
  void clear() { count = 0; }
};

class NetworkSessionPeerTable {
public:
  static constexpr uint32_t kMaxPeers = 4;
  static constexpr uint32_t kIdCount = 65535;  // ids 0-65534
  static constexpr uint32_t kSentNameBytes = 256;

  // Appends the peer under the next network id (nothing when listed already or full).
  bool addPeer(const NetworkPeerAddress& address, bool sessionHost, bool gameHost, const NetworkSessionPeerInfo& info,
               const NetworkPeerAddress& localAddress);
  bool removePeer(const NetworkPeerAddress& address);
  // The entry of the address, -1 when not listed.
  int32_t find(const NetworkPeerAddress& address) const;
  void clear() { count = 0; }
  // Same names, whatever their case, are told apart by " (1)", " (2)", ... in list order.
  void assignDisplayNames();
  // Moves the next id past every listed one (a client adopting the host's table).
  void skipListedIds();

  uint32_t count = 0;
  NetworkSessionPeer peers[kMaxPeers];
  char sentNames[kMaxPeers][kSentNameBytes] = {};
  bool changed = false;
  uint32_t nextNetworkId = 0;

private:
  void renumber();
};
