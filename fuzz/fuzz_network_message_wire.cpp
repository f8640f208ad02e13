// Payload sequences from three senders on any channel, with resets and leaving senders between
// them, read by the message wire: whatever the bytes hold, it neither crashes nor stores more
// than its 256 fragments, and every delivered message fits the longest one.
#include "framework/network/network_messaging.h"
#include "network/network_message_wire.h"

#include <cstddef>
#include <cstdint>

namespace {
void fuzzWireHandler(const NetworkMessage& message) {
  if (message.payload.size() > NetworkMessageWire::kMessageBytes) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NetworkMessageRouter* router = [] {
    auto* r = new NetworkMessageRouter;
    for (uint32_t id = 1; id < 200; ++id)
      (void)r->registerHandler(id, NetworkMessageRouter::Handler::fromFunction(&fuzzWireHandler));
    return r;
  }();
  static NetworkMessageWire& wire = *new NetworkMessageWire(nullptr, router);
  wire.reset();
  const NetworkPeerAddress senders[3] = {NetworkPeerAddress::fromIpv4(10, 0, 0, 1, 5000),
                                         NetworkPeerAddress::fromIpv4(10, 0, 0, 2, 5000),
                                         NetworkPeerAddress::fromPeerId("12345")};
  // Records: control byte (sender, channel, reset, leave), 16-bit length, the payload.
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t control = data[at];
    const uint32_t length = (data[at + 1] | (data[at + 2] << 8)) % (NetworkMessageWire::kPayloadBytes + 2);
    at += 3;
    const NetworkPeerAddress& sender = senders[(control & 3) % 3];
    if (control & 0x40) wire.reset();
    if (control & 0x80) wire.dropSender(sender);
    const uint32_t take = static_cast<uint32_t>(length <= size - at ? length : size - at);
    wire.receivePayload(data + at, take, sender, (control >> 2) & 0xf);
    at += take;
    if (wire.storedFragments() > NetworkMessageWire::kStoredFragments) __builtin_trap();
  }
  return 0;
}
