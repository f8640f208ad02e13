// The power-up messages (category 4) as peers send them: the first byte picks the id (16 plus
// the byte modulo 19, so the unused ids 24, 25, 28 and 30 come too), the rest is the payload,
// read through the field schemas by the receivers (no kart system: every kart index finds none).
#include "framework/network/network_messaging.h"
#include "network/net_field_schema.h"
#include "weapons/powerups/powerup_message_handlers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  NetworkMessaging device;
  PowerupMessageHandlers handlers(device);
  if (handlers.registerHandlers() != 0) __builtin_trap();
  NetworkMessage message;
  message.id = 16u + data[0] % 19u;
  message.sender = 2;
  message.payload.assign(data + 1, data + size);
  (void)device.router().dispatch(message);
  // the schema reader alone: what it accepts stays within each field's range
  PowerupNetMessage read(message.id);
  if (const NetField* schema = PowerupNetMessage::schema(message.id);
      schema != nullptr && NetFieldSchema::fromBytes(message.payload, &read, schema, "fuzz") == 0) {
    if (read.kartIndex > 12 || read.use.ownerIndex > 12 || read.use.kind > 19 || read.weaponType > 9 || read.count > 4)
      __builtin_trap();
  }
  handlers.unregisterHandlers();
  return 0;
}
