// The perk machine of one entrant: its four property blocks, the effect instances it runs and
// the boost hooks and setters through which the kart, weapon and race code meet the perks.
// Until the perk runtime lands it keeps the perk events it is handed (the last sixteen) and the
// held and used power-up kinds, and runs no perk.
#pragma once

#include "progression/perks/perk_properties.h"

#include <cstdint>

class Entrant;

struct PerkEvent {
  int32_t id = 0;
  Entrant* entrant = nullptr;
  Entrant* argument = nullptr;  // the other entrant, when the event has one
};

class PerkBase;

// A perk operation another device asked of this entrant's machine (messages 95 to 97).
struct PerkRemoteCall {
  enum Kind : uint32_t { kApplyFrom, kTimed, kTarget };
  uint32_t kind = kApplyFrom;
  const PerkBase* perk = nullptr;  // null: none (a timed event without a perk)
  Entrant* other = nullptr;
  uint32_t value = 0;
  float time = 0.0f;
  bool flag = false;
};

class PerkProcessMachine {
public:
  static constexpr uint32_t kKept = 16;
  static constexpr int32_t kNoPowerup = 19;

  PerkProcessMachine() { values.writable.build(); }
  PerkProcessMachine(const PerkProcessMachine&) = delete;
  // Copies the blocks' values; the machine keeps its own entrant and effects.
  PerkProcessMachine& operator=(const PerkProcessMachine& other);
  // Gives every block and slot its owner, and every slot its index.
  void attachEntrant(Entrant* entrant);
  void handleEvent(const PerkEvent& event) { events[eventCount++ % kKept] = event; }
  // The perk, applied to this entrant by the other one with a value.
  void applyPerkFrom(const PerkBase* perk, Entrant* other, uint32_t value) { keep({PerkRemoteCall::kApplyFrom, perk, other, value, 0.0f, false}); }
  // A timed perk event (perk null: none) with its time and flag.
  void runTimedPerk(const PerkBase* perk, float time, bool flag) { keep({PerkRemoteCall::kTimed, perk, nullptr, 0, time, flag}); }
  // The perk, run by this entrant against the other one.
  void runPerkAgainst(const PerkBase* perk, Entrant* other) { keep({PerkRemoteCall::kTarget, perk, other, 0, 0.0f, false}); }
  // The i-th remote call handed over (0 the first), while it is still kept.
  const PerkRemoteCall* getRemoteCall(uint32_t i) const {
    return i < remoteCallCount && remoteCallCount - i <= kKept ? &remoteCalls[i % kKept] : nullptr;
  }
  // The kart's damage changed (the perks that react to damage read it here).
  void onDamageChanged() { ++damageNotices; }
  void setHeldPowerup(int32_t kind) {
    heldPowerup = kind;
    setHeldPowerupFlags(kind);
  }
  // The race is over: the events it kept and the power-up kinds are forgotten.
  void clear() {
    eventCount = 0;
    remoteCallCount = 0;
    damageNotices = 0;
    heldPowerup = usedPowerup = kNoPowerup;
  }
  void setUsedPowerup(int32_t kind) {
    usedPowerup = kind;
    setUsedPowerupFlags(kind);
  }
  // The battery upgrade perks: asked at level 1 or 2, the answer is the level the battery's peak
  // jumps to (2 or 3), 0 for none.
  int32_t askBatteryUpgrade(int32_t level) { return level == 1 ? upgradeFromLevel1 : level == 2 ? upgradeFromLevel2 : 0; }
  int32_t upgradeFromLevel1 = 0;
  int32_t upgradeFromLevel2 = 0;
  // The i-th event handed over (0 the first), while it is still kept.
  const PerkEvent* getEvent(uint32_t i) const {
    return i < eventCount && eventCount - i <= kKept ? &events[i % kKept] : nullptr;
  }

  // The setters of the readable flags (nothing on an entrant simulated elsewhere).
  void setFlagZero(bool value) { flags.readable.setFlag(0, value); }
  // Flags 1-2 (no session, a session), 3-8 (the race mode of the six the perks know) and 9-24
  // (the track's country) from the current race settings.
  void setRaceStartFlags();
  // The same from the given facts: the race-mode table's index of the race and the country name
  // of its track (null for none).
  void setRaceStartFlags(bool sessionOpen, int32_t raceMode, const char* country);
  // Flag 25: the driver is at the last level of "unlocks.experience.driverlevels.required_experience".
  void setDriverLevelFlag(int32_t driverLevel);
  // Flags 41-56 from the held kind (19: none held -> 41; Repair and unknown kinds: none).
  void setHeldPowerupFlags(int32_t kind) { setPowerupFlags(41, kind); }
  // The same rule on flags 57-72 for the kind last used.
  void setUsedPowerupFlags(int32_t kind) { setPowerupFlags(57, kind); }
  // Value 0 := headroom; flags 27, 73, 74 from whether the kart is damaged or wrecked.
  void setDamageState(float damage, float capacity);
  // The boost word's level moved by the level multiplier slots; true when the boost turns
  // special. A zero word is left and answers false.
  bool modifyBoost(uint32_t& boostWord);
  // A battery level 1-3 moved by the level multiplier slots; other levels unchanged.
  int32_t modifyBatteryLevel(int32_t& level);

  // Whether the entrant is simulated on this device (true before one is attached).
  bool isSimulatedHere() const;
  Entrant* getEntrant() const { return owner; }
  // Whether the effect instance is still one of this machine's.
  bool hasEffect(const PerkEffect::Instance* effect) const;

  PerkPropertiesFlags flags;
  PerkPropertiesValues values;
  PerkEffect::Instance* effects = nullptr;  // the newest effect instance
  PerkEvent events[kKept];
  uint32_t eventCount = 0;
  PerkRemoteCall remoteCalls[kKept];
  uint32_t remoteCallCount = 0;
  uint32_t damageNotices = 0;
  int32_t heldPowerup = kNoPowerup;
  int32_t usedPowerup = kNoPowerup;

private:
  void keep(const PerkRemoteCall& call) { remoteCalls[remoteCallCount++ % kKept] = call; }
  void setPowerupFlags(uint32_t first, int32_t kind);
  Entrant* owner = nullptr;
};
