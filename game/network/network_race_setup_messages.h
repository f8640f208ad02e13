// The race set-up's messages 126-138 as records with their schemas.
#pragma once

#include "network/net_field_schema.h"
#include "network/network_race_setup.h"

#include <cstdint>

namespace network_race_setup {
struct SlotStage {  // 126, 127, 138 (slot unused), 134, 135 (stage unused)
  uint32_t id = 0;
  uint32_t slot = 0;
  uint32_t stage = 0;
};
struct Driver {
  uint32_t id = NetworkRaceSetup::kDriver;
  uint32_t slot = 0;
  uint32_t driver = 0;
};
struct Perks {
  uint32_t id = NetworkRaceSetup::kPerks;
  uint32_t slot = 0;
  uint32_t perks[3] = {};
};
struct Vote {
  uint32_t id = NetworkRaceSetup::kVote;
  uint32_t slot = 0;
  uint32_t vote = 0;
};
struct Flags {  // 131 (96 flags) and 132 (16)
  uint32_t id = 0;
  uint32_t slot = 0;
  uint8_t flags[NetworkRaceSetupEntrant::kMaxTrackFlags] = {};
  uint32_t count = 0;
};
struct WireEntrant {
  uint32_t networkId = 0;
  uint32_t slot = 0;
  uint8_t ai = 0;
  uint8_t ready[2] = {};
  uint8_t veto = 0;
  uint32_t driver = 0;
  uint32_t perks[3] = {};
  uint32_t vote = 0;
  uint32_t gridSlot = 0;
  uint8_t trackFlags[NetworkRaceSetupEntrant::kMaxTrackFlags] = {};
  uint32_t trackFlagCount = 0;
  uint8_t raceModeFlags[NetworkRaceSetupEntrant::kMaxRaceModeFlags] = {};
  uint32_t raceModeFlagCount = 0;
};
// Longer lists than the field are refused by the reader.
struct Entrants {
  uint32_t id = NetworkRaceSetup::kEntrants;
  NetFieldList list{0, NetworkRaceSetup::kMaxEntrants, nullptr};
  WireEntrant storage[NetworkRaceSetup::kMaxEntrants];
  Entrants() { list.entries = storage; }
  Entrants(const Entrants&) = delete;
  Entrants& operator=(const Entrants&) = delete;
};
struct Event {
  uint32_t id = NetworkRaceSetup::kEvent;
  uint32_t track = 0;
  uint32_t raceMode = 0;
  uint32_t difficulty = 0;
  uint64_t value = 0;
};
struct Stage {  // 137
  uint32_t id = NetworkRaceSetup::kStage;
  uint32_t stage = 0;
  uint32_t deadline = 0;
};

// The schema of a set-up message id; null for another id.
const NetField* schemaOf(uint32_t id);
} // namespace network_race_setup
