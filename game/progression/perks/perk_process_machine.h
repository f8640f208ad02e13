// The perk machine of one entrant, until the perk system lands: it keeps the perk events it is
// handed (the last sixteen) and the held and used power-up kinds, and runs no perk.
#pragma once

#include <cstdint>

class Entrant;

struct PerkEvent {
  int32_t id = 0;
  Entrant* entrant = nullptr;
  Entrant* argument = nullptr;  // the other entrant, when the event has one
};

class PerkProcessMachine {
public:
  static constexpr uint32_t kKept = 16;
  static constexpr int32_t kNoPowerup = 19;

  void handleEvent(const PerkEvent& event) { events[eventCount++ % kKept] = event; }
  // The kart's damage changed (the perks that react to damage read it here).
  void onDamageChanged() { ++damageNotices; }
  void setHeldPowerup(int32_t kind) { heldPowerup = kind; }
  // The race is over: the events it kept and the power-up kinds are forgotten.
  void clear() {
    eventCount = 0;
    damageNotices = 0;
    heldPowerup = usedPowerup = kNoPowerup;
  }
  void setUsedPowerup(int32_t kind) { usedPowerup = kind; }
  // The battery upgrade perks: asked at level 1 or 2, the answer is the level the battery's peak
  // jumps to (2 or 3), 0 for none.
  int32_t askBatteryUpgrade(int32_t level) { return level == 1 ? upgradeFromLevel1 : level == 2 ? upgradeFromLevel2 : 0; }
  int32_t upgradeFromLevel1 = 0;
  int32_t upgradeFromLevel2 = 0;
  // The i-th event handed over (0 the first), while it is still kept.
  const PerkEvent* getEvent(uint32_t i) const {
    return i < eventCount && eventCount - i <= kKept ? &events[i % kKept] : nullptr;
  }

  PerkEvent events[kKept];
  uint32_t eventCount = 0;
  uint32_t damageNotices = 0;
  int32_t heldPowerup = kNoPowerup;
  int32_t usedPowerup = kNoPowerup;
};
