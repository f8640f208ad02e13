// A device on the local multiplayer network: a peer-session id or an IPv4 address and UDP port.
// Every peer must elect the same host, so equality and the order are exactly those below.
#pragma once

#include "network/net_field_schema.h"

#include <cstddef>
#include <cstdint>

enum NetworkPeerAddressKind : uint8_t {
  kNetworkPeerIpv4 = 0,     // ipv4 and port
  kNetworkPeerSession = 1,  // peerId
};

// A plain value, copied whole; only the fields of its own kind take part in comparisons.
struct NetworkPeerAddress {
  static constexpr uint32_t kPeerIdBytes = 32;  // the terminator included

  uint8_t kind = kNetworkPeerIpv4;
  char peerId[kPeerIdBytes] = {};  // the session's decimal peer id, NUL-terminated
  uint32_t ipv4 = 0;               // network byte order in memory: first octet in the lowest byte
  uint16_t port = 0;               // host byte order

  // The wire record: kind (1 bit), peerId (its characters and a zero byte), ipv4, port.
  static const NetField kSchema[];

  static NetworkPeerAddress fromIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port = 0);
  // The id cut to 31 characters.
  static NetworkPeerAddress fromPeerId(const char* id);

  static void clear(NetworkPeerAddress& address);
  // A session address with an id, an IPv4 one with a port.
  static bool isSet(const NetworkPeerAddress& address);
  static bool equals(const NetworkPeerAddress& a, const NetworkPeerAddress& b);
  // A key equal for equal addresses (FNV-1a over the fields compared), never 0.
  static uint64_t key(const NetworkPeerAddress& address);
  // 0 for the same address, else 1: an equality test, not an order.
  static int compare(const NetworkPeerAddress& a, const NetworkPeerAddress& b);
  // The host election's order: every session address first (by id, byte-wise), then IPv4
  // addresses by the address read as a little-endian word (last octet most significant), then
  // by port.
  static bool isLess(const NetworkPeerAddress& a, const NetworkPeerAddress& b);
  // "a.b.c.d:port", or "name (id)" for a session address; always terminated, cut to size - 1.
  // The display name is the peer-session device's, empty without one.
  static void toText(const NetworkPeerAddress& address, char* buffer, size_t size);
};
