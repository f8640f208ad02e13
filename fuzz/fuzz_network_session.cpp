// A small grammar of session messages 113-120 from four fake senders (one of them this device's
// own address), with clock steps, locks and lost peers between them: whatever arrives, the
// session neither crashes nor lists more than four peers or neighbours, and a host lists itself.
#include "framework/network/network_messaging.h"
#include "network/network_message_wire.h"
#include "network/network_session.h"
#include "network/network_session_messages.h"
#include "network/network_transport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
namespace M = NetworkSessionMessages;

const NetworkPeerAddress g_fuzzLocal = NetworkPeerAddress::fromIpv4(10, 0, 0, 5, 5000);

// Sends go nowhere; the local address is fixed.
class FuzzSessionTransport : public NetworkTransport {
public:
  FuzzSessionTransport() : NetworkTransport(nullptr, nullptr) {}
  void send(const void*, uint32_t, const NetworkPeerAddress&, uint32_t, uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = g_fuzzLocal; }
};

uint32_t g_fuzzNow = 0;
uint32_t fuzzSessionClock(void*) { return g_fuzzNow; }

struct FuzzBytes {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

void fuzzInfo(FuzzBytes& in, NetworkSessionPeerInfo& info) {
  const uint8_t n = in.next() % 17;
  for (uint8_t i = 0; i < n; ++i) info.name[i] = static_cast<char>('A' + in.next() % 3);
  info.driver = in.next();
}

// A well-formed message of the id from the bytes, or the raw bytes themselves.
std::vector<uint8_t> fuzzMessage(uint32_t id, FuzzBytes& in, const NetworkPeerAddress* senders) {
  const uint8_t shape = in.next();
  if (shape & 0x80) {
    std::vector<uint8_t> raw(shape & 0x3f);
    for (auto& b : raw) b = in.next();
    return raw;
  }
  if (id == M::kNeighbourList) {
    M::NeighbourList m;
    m.addresses.count = static_cast<uint16_t>(shape % 5);
    for (uint32_t i = 0; i < m.addresses.count; ++i) m.storage[i] = senders[in.next() % 4];
    return M::toBytes(&m, M::schemaOf(id));
  }
  if (id == M::kJoinRequest || id == M::kPeerInfoUpdate) {
    M::Info m{id, {}};
    fuzzInfo(in, m.info);
    return M::toBytes(&m, M::schemaOf(id));
  }
  if (id == M::kDescription) {
    M::Description m;
    m.peerCount = shape % 6;
    m.lockedCount = in.next() % 6;
    for (uint32_t i = 0; i < M::kMaxAddresses; ++i) {
      for (M::WirePeer* p : {&m.peers[i], &m.lockedPeers[i]}) {
        p->address = senders[in.next() % 4];
        p->networkId = in.next() % 4;
        fuzzInfo(in, p->info);
      }
    }
    m.sessionHostIndex = in.next() % 6, m.gameHostIndex = in.next() % 6;
    m.locked = in.next() & 1;
    return M::toBytes(&m, M::schemaOf(id));
  }
  M::Bare m{id};
  return M::toBytes(&m, M::schemaOf(id));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSessionTransport transport;
  static NetworkMessageRouter router;
  static NetworkMessageWire wire(&transport, &router);
  const NetworkPeerAddress senders[4] = {NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000),
                                         NetworkPeerAddress::fromIpv4(10, 0, 0, 9, 5000),
                                         NetworkPeerAddress::fromPeerId("77"), g_fuzzLocal};
  g_fuzzNow = 1000;
  NetworkSession session(&transport, &wire, &router);
  session.setClock(fuzzSessionClock, nullptr);
  session.open(senders, 1);
  // Records: control (id, sender, clock step, lock, lost peer), then the message's bytes.
  FuzzBytes in{data, size};
  while (in.at < in.size) {
    const uint8_t control = in.next();
    const uint32_t id = M::kFirst + (control & 7);
    const NetworkPeerAddress& sender = senders[(control >> 3) & 3];
    if (control & 0x20) g_fuzzNow += 500u * (in.next() % 24), session.update();
    if (control & 0x40) (in.next() & 1) ? session.lock() : session.unlock();
    if (control & 0x80) session.onTransportPeerDisconnect(sender);
    session.receive(id, fuzzMessage(id, in, senders), sender);
    if (session.getPeerCount() > 4 || session.neighbourCount() > 4) __builtin_trap();
    if (session.role() == kNetworkSessionHost && !session.isLocked() && session.peerTable().find(g_fuzzLocal) < 0)
      __builtin_trap();
  }
  session.close(true);
  return 0;
}
