// A transport datagram as a peer sends it, read the way the transport reads every packet: the
// ranges, the messages and the flags, whatever the bytes hold.
#include "network/network_transport_packet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > NetworkTransportPacket::kMaxBytes * 2) return 0;
  NetworkPacketReader reader;
  if (!reader.begin(data, static_cast<uint32_t>(size))) return 0;
  if (reader.sequence() >= NetworkTransportPacket::kSequenceCount) __builtin_trap();
  uint32_t first = 0, count = 0;
  while (reader.nextAck(first, count))
    if (first >= NetworkTransportPacket::kSequenceCount || count >= NetworkTransportPacket::kAckCountLimit) __builtin_trap();
  NetworkPacketMessage message;
  while (reader.nextMessage(message))
    if (message.channel >= NetworkTransportPacket::kChannelCount || message.length > NetworkTransportPacket::kMaxMessageBytes ||
        (message.channel == 0 && message.sequence != 0))
      __builtin_trap();
  NetworkPacketFlags flags;
  if (reader.readFlags(flags) == reader.failed()) __builtin_trap();
  return 0;
}
