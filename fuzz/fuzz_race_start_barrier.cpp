// The race-start barrier's network messages: the first byte picks 139 (arrived) or 140
// (release) and the sender, the rest is the payload, delivered to a waiting host and a peer.
#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"
#include "framework/network/race_start_barrier.h"

#include <cstddef>
#include <cstdint>

namespace {
int64_t fixedClock() { return 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1);
  NetworkMessaging peer(&hub, 2);
  RaceStartBarrier hostBarrier(host, &fixedClock);
  RaceStartBarrier peerBarrier(peer, &fixedClock);
  hostBarrier.arrive();
  NetworkMessage message;
  message.id = (data[0] & 1) != 0 ? RaceStartBarrier::kReleaseMessage : RaceStartBarrier::kArrivedMessage;
  message.sender = (data[0] >> 1) & 3;
  message.payload.assign(data + 1, data + size);
  uint32_t decoded = 0;
  (void)RaceStartBarrier::decodeArrived(message.payload.data(), message.payload.size(), decoded);
  (void)RaceStartBarrier::decodeRelease(message.payload.data(), message.payload.size());
  (void)host.router().dispatch(message);
  (void)peer.router().dispatch(message);
  hub.pump();
  hostBarrier.checkTimeout();
  return 0;
}
