// The roster record's side of its links.
#include "race_entrant_slot.h"

#include "player.h"

void RaceEntrantSlot::unlinkAll() {
  // only a full entrant is linked back from its player
  if (Entrant* self = asEntrant(); self != nullptr && player != nullptr && player->entrant == self) player->entrant = nullptr;
  player = nullptr;
}
