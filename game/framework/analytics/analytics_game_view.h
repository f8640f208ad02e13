// What the game's progress reports read of the areas above the framework (the UI flow, the race
// settings, the play assists and perks, the cups): one small interface the program installs.
// Without one the defaults below answer, as a game without those areas would.
#pragma once

#include <cstdint>

class Player;

class AnalyticsGameView {
public:
  static constexpr int32_t kNoRaceMode = 13;
  virtual ~AnalyticsGameView() = default;
  // The installed view, else the defaults.
  static const AnalyticsGameView& get();
  // null puts the defaults back.
  static void install(const AnalyticsGameView* view);

  // The UI flow manager: the special-event flag, the connection mode (0 Bluetooth, 1 Wi-Fi, -1
  // none), the selected cup and the race mode of the launched event.
  virtual bool isEventFlagSet() const { return false; }
  virtual int32_t connectionMode() const { return -1; }
  virtual int32_t selectedCup() const { return 0; }
  virtual int32_t launchedRaceMode() const { return kNoRaceMode; }
  // The current race settings' track name and race-mode index.
  virtual const char* trackName() const { return ""; }
  virtual int32_t raceMode() const { return kNoRaceMode; }
  // The difficulty value of the current event of the current cup; 0 when the event has none.
  virtual int32_t raceDifficulty() const { return 0; }
  // A cup's name ("" outside the table); whether the player has unlocked it, and the final cup.
  virtual const char* cupName(int32_t cup) const { (void)cup; return ""; }
  virtual bool isCupUnlocked(const Player& player, int32_t cup) const;
  virtual bool isFinalCupUnlocked(const Player& player) const { (void)player; return false; }
  // The play assist in a slot (0-2), -1 when empty or when play assists are off; its name; the
  // equipped ones' cost.
  virtual int32_t equippedAssist(const Player& player, uint32_t slot) const;
  virtual const char* assistName(int32_t assist) const { (void)assist; return ""; }
  virtual int32_t equippedAssistCost(const Player& player) const { (void)player; return 0; }
  // A perk's name; null for an unknown perk.
  virtual const char* perkName(uint32_t perk) const { (void)perk; return nullptr; }
  // The driver the player races (the entrant's, else the profile's) and a driver's name.
  virtual int32_t raceDriver(const Player& player) const;
  virtual const char* driverName(int32_t driver) const { (void)driver; return ""; }
  // The display name of the driver livery (kart false) or kart livery of that name hash; null
  // when there is none.
  virtual const char* liveryName(bool kart, uint32_t hash) const { (void)kart, (void)hash; return nullptr; }
  // The player's kart ended the race with its damage at the limit.
  virtual bool finishedFullyDamaged(const Player& player) const { (void)player; return false; }
  // The race flow's state (4 running).
  virtual int32_t raceFlowState() const { return 0; }
  // Tutorial or feature flag n (0-34) is done.
  virtual bool isTutorialDone(int32_t flag) const { (void)flag; return true; }
  // The race set-up's entrants that are not AI.
  virtual int32_t humanEntrants() const { return 0; }
  // The description of a goal (its first descriptor word) into out; "" without one.
  virtual const char* goalDescription(uint32_t goal, char* out, uint32_t size) const {
    (void)goal;
    if (size > 0) out[0] = 0;
    return out;
  }
};
