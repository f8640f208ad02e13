// The entrant's answers that need the player.
#include "progression/entrants/entrant.h"

#include "player.h"

bool Entrant::isRemote() const { return player != nullptr && player->remote != 0; }
