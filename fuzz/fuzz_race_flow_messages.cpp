// The race flow's request (104) and order (105) as a peer receives them offline: the first byte
// picks the message and its sender (the low bit: this device or another peer), the rest is the
// payload. Whatever arrives, the flow stays in one of its eight states.
#include "framework/network/network_messaging.h"
#include "race/flow/race_flow_system.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  NetworkMessaging device;
  RaceFlowSystem flow;
  flow.network = &device;
  if (flow.initialise() != 0) __builtin_trap();
  NetworkMessage message;
  message.id = (data[0] & 2) != 0 ? RaceFlowStateMessage::kId : RaceFlowRequestMessage::kId;
  message.sender = (data[0] & 1) != 0 ? 7 : 0;
  message.payload.assign(data + 1, data + size);
  (void)device.router().dispatch(message);
  if (flow.getState() >= kRaceFlowStateCount) __builtin_trap();
  (void)flow.shutdown();
  return 0;
}
