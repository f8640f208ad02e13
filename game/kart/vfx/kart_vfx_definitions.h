// The "kart_vfx." names of every kart effect and attachment point, read once when the kart
// system activates; a missing value reads as an empty name (an effect that shows nothing).
#pragma once

#include <cstdint>

struct GameValueEntry;

namespace KartVFXDefinitions {
// Reads every key (a missing value gives ""); the table stays valid until the next load.
void load();
// The text of key (one of the keys below), "" when missing or before load.
const char* text(const char* key);
// The integer or float of a numeric key (0 when missing).
int32_t integer(const char* key);
float number(const char* key);

// Boost particles (7 entries, 0/2/4/6 used), loop particles (0/2/4) and ribbons (0-6): name and
// attachment keys, null where the entry has no key.
struct KeyPair {
  const char* name;
  const char* attachment;
};
extern const KeyPair kBoostParticles[7];
extern const KeyPair kLoopParticles[7];
extern const KeyPair kRibbons[7];
// The named handles in handle order (KartVFXHandle::kSuperSpeed .. kInvulnerable, then the four
// status icons): name and attachment keys, attachment null for screen effects.
struct Roster {
  uint32_t handle;
  const char* name;
  const char* attachment;
};
extern const Roster kRoster[];
extern const uint32_t kRosterCount;
extern const char* const kPowerslide[4];
} // namespace KartVFXDefinitions
