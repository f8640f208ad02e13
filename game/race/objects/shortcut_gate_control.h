// A shortcut gate's control, until the race objects land: the mask of entrant slots whose karts
// touched the gate this frame.
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class Kart;

class ShortcutGateControl : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // Records the kart's entrant slot (a kart without entrant is not recorded); 1 when recorded.
  int32_t onKartContact(const Kart* kart);
  void clearContacts() { contactMask = 0; }

  uint32_t contactMask = 0;
  uint32_t contactCalls = 0;
};
