// The gate's record of karts in contact.
#include "race/objects/shortcut_gate_control.h"

#include "kart/kart.h"
#include "progression/entrants/entrant.h"

// Collects the karts that touched the gate as one bit per entrant slot, so slot 5 sets 0x20;
// contacts without a slot from 0 to 31 are merely counted.
KT_DEFINE_TYPE(ShortcutGateControl, "ShortcutGate", &KtGameComponent::s_typeInfo);

int32_t ShortcutGateControl::onKartContact(const Kart* kart) {
  ++contactCalls;
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr || entrant->slotIndex < 0 || entrant->slotIndex >= 32) return 0;
  contactMask |= 1u << entrant->slotIndex;
  return 1;
}
