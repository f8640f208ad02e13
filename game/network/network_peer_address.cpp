// Peer addresses: equality, the host election's order, text and the wire record.
#include "network/network_peer_address.h"

#include "network/network_ios_gk_session.h"
#include "base/core/kt_string.h"

#include <cstring>

// Addresses come in two kinds, and the kind decides which fields count when they are compared,
// hashed, ordered or printed. Equality, key and order must agree on those fields: what equals
// ignores, key and isLess ignore too. The record below sends the kind as one bit, which suffices
// because its values are 0 and 1.
const NetField NetworkPeerAddress::kSchema[] = {
    netFieldBool(offsetof(NetworkPeerAddress, kind)),
    netFieldText(offsetof(NetworkPeerAddress, peerId), NetworkPeerAddress::kPeerIdBytes),
    netFieldPlain(NetField::kI32, offsetof(NetworkPeerAddress, ipv4)),
    netFieldPlain(NetField::kI16, offsetof(NetworkPeerAddress, port)),
    netFieldEnd(),
};

namespace {
// Copies the bytes as they lie in memory, so index 0 is the first octet on any host. The index
// must be below 4.
uint8_t octet(const NetworkPeerAddress& address, uint32_t index) {
  uint8_t bytes[4];
  std::memcpy(bytes, &address.ipv4, sizeof(bytes));
  return bytes[index];
}

// The in-memory bytes as a little-endian word, whatever the host's order.
uint32_t electionWord(const NetworkPeerAddress& address) {
  return static_cast<uint32_t>(octet(address, 0)) | static_cast<uint32_t>(octet(address, 1)) << 8 |
         static_cast<uint32_t>(octet(address, 2)) << 16 | static_cast<uint32_t>(octet(address, 3)) << 24;
}
} // namespace

NetworkPeerAddress NetworkPeerAddress::fromIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
  NetworkPeerAddress address;
  const uint8_t bytes[4] = {a, b, c, d};
  std::memcpy(&address.ipv4, bytes, sizeof(bytes));
  address.port = port;
  return address;
}

// A null id gives an empty one, for which isSet is false.
NetworkPeerAddress NetworkPeerAddress::fromPeerId(const char* id) {
  NetworkPeerAddress address;
  address.kind = kNetworkPeerSession;
  (void)KtString::copyBounded(address.peerId, id != nullptr ? id : "", kPeerIdBytes);
  return address;
}

void NetworkPeerAddress::clear(NetworkPeerAddress& address) {
  address.kind = kNetworkPeerIpv4;
  // Ending the text at its first character is enough, since comparison and hashing stop there.
  address.peerId[0] = 0;
  address.ipv4 = 0;
  address.port = 0;
}

bool NetworkPeerAddress::isSet(const NetworkPeerAddress& address) {
  return address.kind == kNetworkPeerSession ? address.peerId[0] != 0 : address.port != 0;
}

bool NetworkPeerAddress::equals(const NetworkPeerAddress& a, const NetworkPeerAddress& b) {
  if (a.kind != b.kind) return false;
  // The bound keeps the comparison inside the array even if an id lacks its terminator.
  if (a.kind == kNetworkPeerSession) return std::strncmp(a.peerId, b.peerId, kPeerIdBytes) == 0;
  return a.ipv4 == b.ipv4 && a.port == b.port;
}

uint64_t NetworkPeerAddress::key(const NetworkPeerAddress& address) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint64_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  // The kind goes in first, so the two kinds do not start from the same state.
  mix(address.kind);
  if (address.kind == kNetworkPeerSession) {
    // Bytes after the terminator are left out, as in equals; otherwise equal addresses could get
    // different keys.
    for (uint32_t i = 0; i < kPeerIdBytes && address.peerId[i] != '\0'; ++i) mix(static_cast<uint8_t>(address.peerId[i]));
  } else {
    for (uint32_t shift = 0; shift < 32; shift += 8) mix((address.ipv4 >> shift) & 0xffu);
    mix(address.port & 0xffu), mix(address.port >> 8);
  }
  // A hash of 0 becomes 1. Different addresses may still share a key.
  return hash != 0 ? hash : 1;
}

int NetworkPeerAddress::compare(const NetworkPeerAddress& a, const NetworkPeerAddress& b) { return equals(a, b) ? 0 : 1; }

bool NetworkPeerAddress::isLess(const NetworkPeerAddress& a, const NetworkPeerAddress& b) {
  if (a.kind == kNetworkPeerSession) {
    if (b.kind != kNetworkPeerSession) return true;
    return std::strncmp(a.peerId, b.peerId, kPeerIdBytes) < 0;
  }
  if (b.kind == kNetworkPeerSession) return false;
  // The port decides only between equal IPv4 addresses; two equal addresses are not less either
  // way round.
  if (a.ipv4 == b.ipv4) return a.port < b.port;
  return electionWord(a) < electionWord(b);
}

void NetworkPeerAddress::toText(const NetworkPeerAddress& address, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  if (address.kind == kNetworkPeerSession) {
    char id[kPeerIdBytes];
    (void)KtString::copyBounded(id, address.peerId, sizeof(id));
    // Zeroed so that the name prints as empty when there is no session device.
    char name[32] = {};
    if (NetworkIOSGKSessionImplementation* device = NetworkIOSGKSessionImplementation::get()) device->getDisplayName(id, name, sizeof(name));
    (void)KtString::format(buffer, size, "%s (%s)", name, id);
    return;
  }
  (void)KtString::format(buffer, size, "%d.%d.%d.%d:%d", octet(address, 0), octet(address, 1), octet(address, 2),
                         octet(address, 3), address.port);
}
