// The gates' messages (categories 6 and 7, ids 42 to 49) as peers send them: the first byte picks
// the id (42 plus the byte modulo 8), the rest is the payload, read through the field schemas by
// the receivers (one purchase gate and one shortcut gate to reach, no karts).
#include "framework/network/network_messaging.h"
#include "network/net_field_schema.h"
#include "race/objects/gameplay_object_system.h"
#include "race/objects/gate_messages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  NetworkMessaging device;  // outlives the system, which unregisters from it
  GameplayObjectSystem system;
  if (system.registerMessages(device.router()) != 0) __builtin_trap();
  PurchaseGateNetwork purchase(&system.purchaseGates);
  purchase.objectIndex = 0;
  ShortcutGateNetwork shortcut(&system.shortcutGates);
  shortcut.objectIndex = 0;
  NetworkMessage message;
  message.id = 42u + data[0] % 8u;
  message.payload.assign(data + 1, data + size);
  (void)device.router().dispatch(message);
  // what the readers accept stays within each field's range
  GateNetMessage read(message.id);
  if (NetFieldSchema::fromBytes(message.payload, &read, GateNetMessage::schema(message.id), "fuzz") == 0 &&
      (read.gate > 65535 || read.kart > 13 || read.lap > 400 || read.kind > 5))
    __builtin_trap();
  if (purchase.open > 1 || purchase.tally.count > GateTally::kRecords || shortcut.tally.count > GateTally::kRecords) __builtin_trap();
  return 0;
}
