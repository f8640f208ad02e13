// "KARTICONVFXTRIGGER": a status icon arrived over a kart (on 1) or left it (on 0); the kart's
// effects light or put out the glow of its colour (0 good, 1 bad, 2 coins, 3 other, 4 none).
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Kart;

struct KartIconVfxTrigger {
  MessageRecord header;
  Kart* kart = nullptr;
  uint32_t on = 0;
  uint32_t icon = 4;
};
