// The roster record's side of its links.
#include "race_entrant_slot.h"

#include "player.h"

void RaceEntrantSlot::unlinkAll() {
  if (player != nullptr && player->entrant != nullptr && player->entrant == asEntrant()) player->entrant = nullptr;
  player = nullptr;
}
