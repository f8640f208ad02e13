// The gameplay objects' messages (category 5, ids 35 to 41) as peers send them: the first byte
// picks the id (35 plus the byte modulo 7), the next the sender, the rest is the payload, read
// through the field schemas by the receivers (one star and one entrant in slot 0 to reach).
#include "framework/network/network_messaging.h"
#include "network/net_field_schema.h"
#include "progression/entrants/entrant.h"
#include "progression/entrants/race_currencies.h"
#include "race/objects/gameplay_object_system.h"
#include "race/objects/star_pickup_messages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  NetworkMessaging device;  // outlives the system, which unregisters from it
  GameplayObjectSystem system;
  if (system.registerMessages(device.router()) != 0) __builtin_trap();
  StarPickupNetwork star(&system.starPickups);
  star.objectIndex = 0;
  Entrant entrant;
  EntrantIterator::add(&entrant);
  entrant.setLocallyControlled((data[1] & 1u) != 0);
  NetworkMessage message;
  message.id = 35u + data[0] % 7u;
  message.sender = data[1] >> 1;
  message.payload.assign(data + 2, data + size);
  (void)device.router().dispatch(message);
  // what the readers accept stays within each field's range
  if (const NetField* schema = RaceCurrencyNetMessage::schema(message.id)) {
    RaceCurrencyNetMessage read(message.id);
    if (NetFieldSchema::fromBytes(message.payload, &read, schema, "fuzz") == 0 &&
        (read.kart > 12 || read.index > 6 || read.amount > 16385 || read.requestId > 65536))
      __builtin_trap();
  }
  if (entrant.currencies.pendingCount > RaceCurrencies::kMaxPending) __builtin_trap();
  EntrantIterator::remove(&entrant);
  return 0;
}
