// How the perk controls find a perk by id and what they draw of it. The perk database installs
// its look-ups as it is made and takes them away with it, so the controls never read the
// progression area; without them no id finds a perk and a perk draws as a Common one.
#pragma once

#include <cstdint>

class PerkDescription;

// What a perk control draws: the rarity picks the base (0-3; anything else Common) and the
// class's icon file ("" without a class).
struct UiPerkLook {
  int32_t rarity = 0;
  const char* icon = "";
};

struct UiPerkLookups {
  const PerkDescription* (*find)(uint32_t id) = nullptr;
  UiPerkLook (*look)(const PerkDescription& perk) = nullptr;

  // Kept by pointer; null takes them away.
  static void install(const UiPerkLookups* lookups) { s_installed = lookups; }
  static const UiPerkLookups* installed() { return s_installed; }
  // Null for an unknown id or without look-ups.
  static const PerkDescription* findPerk(uint32_t id) {
    return s_installed != nullptr && s_installed->find != nullptr ? s_installed->find(id) : nullptr;
  }
  static UiPerkLook lookOf(const PerkDescription& perk) {
    return s_installed != nullptr && s_installed->look != nullptr ? s_installed->look(perk) : UiPerkLook{};
  }

private:
  static inline const UiPerkLookups* s_installed = nullptr;
};
