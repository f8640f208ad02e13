// The karts' race messages and the score messages as peers send them: the first byte picks the
// id (12 to 15, 82 to 85, 88, 6, the ghost and spline-jump flags 10 and 11, out of fuel 5, or the
// kart state, pose and reset 1, 3 and 9, boost, launch and the pair flag 7, 8 and 59, the scare,
// points and away state 81, 87 and 89), the rest is the payload, read through the field schemas
// by the receivers (no kart system: every kart index finds none).
#include "framework/network/network_messaging.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/race_sync_messages.h"
#include "network/net_field_schema.h"
#include "progression/entrants/score_net_messages.h"
#include "progression/modifiers/play_modifiers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint32_t kIds[] = {12, 13, 14, 15, 82, 83, 84, 85, 88, 6, 10, 11, 5, 1, 3, 9, 7, 8, 59, 81, 87, 89};
  NetworkMessaging device;
  KartNetMessages karts;
  ScoreNetMessages scores;
  RaceSyncMessages entrants;
  if (karts.registerHandlers(device.router()) != 0 || scores.registerHandlers(device.router()) != 0 ||
      entrants.registerHandlers(device.router()) != 0)
    __builtin_trap();
  // a ScaredyCat entrant hears the scares on the device's router
  NetworkMessaging::install(&device);
  ScaredyCat cat;
  PlayModifierData modifier;
  cat.apply(modifier);
  NetworkMessage message;
  message.id = kIds[data[0] % (sizeof(kIds) / sizeof(kIds[0]))];
  message.sender = 2;
  message.payload.assign(data + 1, data + size);
  (void)device.router().dispatch(message);
  cat.remove(modifier);
  NetworkMessaging::install(nullptr);
  // the schema reader alone on the standings, whose list is the one count the peer chooses
  RaceStandingsMessage standings;
  (void)NetFieldSchema::fromBytes(message.payload, &standings, RaceStandingsMessage::kSchema, "fuzz");
  if (standings.entries.count > RaceStandingsMessage::kMaxEntries) __builtin_trap();
  return 0;
}
