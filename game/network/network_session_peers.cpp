// The session's peer lists.
#include "network/network_session_peers.h"

#include <cstdio>
#include <cstring>

namespace {
// Folds only the letters A-Z, so "ANN" equals "ann" while bytes outside that range must match
// exactly. The end test follows the mismatch test, so a shorter name never equals a longer one.
bool sessionPeersSameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

void sessionPeersCopyName(char* out, const char* name) {
  uint32_t i = 0;
  for (; i + 1 < NetworkSessionPeerInfo::kNameBytes && name[i] != '\0'; ++i) out[i] = name[i];
  out[i] = '\0';
}

// "name (n)" in 16 characters: the name gives up its last characters so the suffix stays whole.
void sessionPeersNumberedName(char* out, const char* name, int number) {
  // With a 16-character name and number 2, the suffix " (2)" takes 4, room is 17 - 1 - 4 = 12, and
  // the result is the first 12 characters plus " (2)".
  char suffix[16];
  const int suffixLength = std::snprintf(suffix, sizeof(suffix), " (%d)", number);
  const int room = static_cast<int>(NetworkSessionPeerInfo::kNameBytes) - 1 - suffixLength;
  int at = 0;
  for (; at < room && name[at] != '\0'; ++at) out[at] = name[at];
  for (int k = 0; k < suffixLength && at + 1 < static_cast<int>(NetworkSessionPeerInfo::kNameBytes); ++k) out[at++] = suffix[k];
  out[at] = '\0';
}
} // namespace

bool NetworkSessionPeerInfo::equals(const NetworkSessionPeerInfo& a, const NetworkSessionPeerInfo& b) {
  return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.pictureUrl, b.pictureUrl) == 0 &&
         a.entrantCount == b.entrantCount && a.cup == b.cup && a.event == b.event &&
         a.fantasyUnlocked == b.fantasyUnlocked && a.fantasyCup == b.fantasyCup && a.fantasyEvent == b.fantasyEvent &&
         a.female == b.female && a.driver == b.driver && a.gatesActive == b.gatesActive;
}

bool NetworkSessionLockedList::remove(const NetworkPeerAddress& address) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!NetworkPeerAddress::equals(peers[i].address, address)) continue;
    for (uint32_t j = i + 1; j < count; ++j) peers[j - 1] = peers[j];
    --count;
    // An entry's index mirrors its array position, so the shift above makes the later ones stale.
    for (uint32_t j = 0; j < count; ++j) peers[j].index = j;
    changed = true;
    return true;
  }
  return false;
}

int32_t NetworkSessionPeerTable::find(const NetworkPeerAddress& address) const {
  for (uint32_t i = 0; i < count; ++i)
    if (NetworkPeerAddress::equals(peers[i].address, address)) return static_cast<int32_t>(i);
  return -1;
}

bool NetworkSessionPeerTable::addPeer(const NetworkPeerAddress& address, bool sessionHost, bool gameHost,
                                      const NetworkSessionPeerInfo& info, const NetworkPeerAddress& localAddress) {
  // A refused peer uses up no network id and leaves changed as it was.
  if (find(address) >= 0 || count == kMaxPeers) return false;
  NetworkSessionPeer& peer = peers[count];
  peer = NetworkSessionPeer{};
  peer.address = address;
  peer.networkId = nextNetworkId;
  // Ids wrap from 65534 back to 0.
  nextNetworkId = (nextNetworkId + 1) % kIdCount;
  peer.sessionHost = sessionHost;
  peer.gameHost = gameHost;
  peer.isLocal = NetworkPeerAddress::equals(address, localAddress);
  peer.info = info;
  // The name as sent is kept apart because assignDisplayNames overwrites info.name with the
  // display form.
  std::memcpy(sentNames[count], info.name, sizeof(info.name));
  sentNames[count][sizeof(info.name) - 1] = '\0';
  ++count;
  renumber();
  assignDisplayNames();
  changed = true;
  return true;
}

bool NetworkSessionPeerTable::removePeer(const NetworkPeerAddress& address) {
  const int32_t at = find(address);
  if (at < 0) return false;
  for (uint32_t j = static_cast<uint32_t>(at) + 1; j < count; ++j) {
    peers[j - 1] = peers[j];
    // sentNames runs parallel to peers, so both must shift together or names would end up with the
    // wrong peer.
    std::memcpy(sentNames[j - 1], sentNames[j], kSentNameBytes);
  }
  --count;
  renumber();
  assignDisplayNames();
  changed = true;
  return true;
}

void NetworkSessionPeerTable::renumber() {
  for (uint32_t i = 0; i < count; ++i) peers[i].index = i;
}

// Rebuilds each display name from sentNames, so suffixes never pile up and one disappears once its
// double leaves. Sent names "Ann", "Bob", "ann" become "Ann (1)", "Bob", "ann (2)".
void NetworkSessionPeerTable::assignDisplayNames() {
  bool named[kMaxPeers] = {};
  for (uint32_t i = 0; i < count; ++i) {
    if (named[i]) continue;
    named[i] = true;
    int number = 1;
    for (uint32_t j = i + 1; j < count; ++j) {
      if (named[j] || !sessionPeersSameName(sentNames[i], sentNames[j])) continue;
      named[j] = true;
      sessionPeersNumberedName(peers[j].info.name, sentNames[j], ++number);
    }
    // The first holder of a name gets its " (1)" last, since only the inner loop shows whether
    // there is a double.
    if (number > 1) sessionPeersNumberedName(peers[i].info.name, sentNames[i], 1);
    else sessionPeersCopyName(peers[i].info.name, sentNames[i]);
  }
}

void NetworkSessionPeerTable::skipListedIds() {
  for (uint32_t i = 0; i < count;) {
    if (peers[i].networkId != nextNetworkId) {
      ++i;
      continue;
    }
    nextNetworkId = (nextNetworkId + 1) % kIdCount;
    // The new id may equal an entry already passed, so the scan restarts. With ids 5, 4 and next
    // id 4, it moves to 5, then to 6. It ends because the list is far shorter than the id range.
    i = 0;
  }
}
