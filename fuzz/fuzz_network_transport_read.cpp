// Datagrams from two peers, one of them connected, read by the transport between its passes:
// whatever the bytes hold, it neither crashes nor keeps a message once closed.
#include "network/network_device.h"
#include "network/network_transport.h"
#include "network/network_transport_packet.h"

#include <cstddef>
#include <cstdint>

namespace {
class FuzzSilentDevice : public NetworkDevice {
public:
  bool open() override { return true; }
  void close() override {}
  bool send(const NetworkPeerAddress&, const void*, uint32_t) override { return true; }
  bool receive(NetworkPeerAddress&, void*, uint32_t&) override { return false; }
  void update(uint32_t) override {}
  void getLocalAddress(NetworkPeerAddress& out) override { out = NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000); }
};

uint32_t g_fuzzNow = 1000;
uint32_t fuzzClock(void*) { return g_fuzzNow; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  static FuzzSilentDevice device;
  static NetworkTransport* transport = new NetworkTransport(&device, nullptr);
  g_fuzzNow = 1000;
  transport->setClock(fuzzClock, nullptr);
  if (!transport->open(NetworkTransport::kModeUdp)) __builtin_trap();
  const NetworkPeerAddress peers[2] = {NetworkPeerAddress::fromIpv4(10, 0, 0, 2, 5000),
                                       NetworkPeerAddress::fromIpv4(10, 0, 0, 3, 5000)};
  // the first peer is connected: its messages reach the receive queues
  uint8_t accept[8];
  NetworkPacketWriter writer;
  (void)writer.begin(accept, sizeof(accept), 0);
  NetworkPacketFlags flags;
  flags.accept = true;
  transport->readDatagram(peers[0], accept, writer.finish(flags));
  transport->send("x", 1, peers[0], 2, 0);
  // each datagram: a byte of peer, length (x4) and the clock's step, then its bytes
  size_t at = 0;
  uint8_t out[NetworkTransport::kMaxMessageBytes];
  while (at < size) {
    const uint8_t head = data[at++];
    const size_t length = std::min<size_t>(size - at, (head & 0x7F) * 8u);
    transport->readDatagram(peers[head >> 7], data + at, static_cast<uint32_t>(length));
    at += length;
    g_fuzzNow += head & 0x3F;
    transport->update();
    uint32_t got = 0, channel = 0;
    NetworkPeerAddress from;
    while (transport->receive(out, got, sizeof(out), from, channel)) {
      if (got > NetworkTransport::kMaxMessageBytes || channel >= NetworkTransport::kChannels) __builtin_trap();
    }
  }
  transport->close(false);
  if (transport->messagesInUse() != 0 || transport->peerCount() != 0) __builtin_trap();
  return 0;
}
