// Resolving the entrant's tyre, horn and item choices.
#include "kart/kart_cosmetic_selection.h"

#include "kart/kart.h"
#include "platform/host/kt_sound_kit.h"
#include "progression/entrants/entrant.h"
#include "progression/vanity/cosmetic_table.h"
#include "track/effects/skid_marks_renderer.h"
#include "ui/utils/utils_material.h"
#include "ui/utils/utils_text.h"

// Resolves the entrant's three cosmetic entries into the ids and names the kart keeps. The skid
// type and horn defaults are written first, so the early return without an entrant leaves them in
// place. The item's hash comes from names[0] while itemName is name(1); a null names[0] gives hash
// 0.
void KartCosmeticSelection::initialise(const Kart* kart, const CosmeticTable& table, const SkidMarksRenderer* skidMarks) {
  skidTypeIndex = 0;
  hornSoundId = kDefaultHorn;
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr) return;
  const CosmeticEntry& tyres = table.entry(entrant->cosmetics[0]);
  const CosmeticEntry& horn = table.entry(entrant->cosmetics[1]);
  const CosmeticEntry& item = table.entry(entrant->cosmetics[2]);
  skidTypeIndex = skidMarks != nullptr ? skidMarks->findSkidType(tyres.name(0)) : -1;
  hornSoundId = KtSoundKit::getId(horn.name(0));
  itemName = item.name(1);
  itemNameHash = item.names[0] != nullptr ? Utils::md5NameHash(item.names[0]) : 0;
}
