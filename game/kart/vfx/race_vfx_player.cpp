// The one race effect player the karts reach: the last made, until it goes.
#include "kart/vfx/race_vfx_player.h"

namespace {
RaceVFXPlayer* g_player = nullptr;
}

RaceVFXPlayer::RaceVFXPlayer() { g_player = this; }

RaceVFXPlayer::~RaceVFXPlayer() {
  if (g_player == this) g_player = nullptr;
}

RaceVFXPlayer* RaceVFXPlayer::get() { return g_player; }
