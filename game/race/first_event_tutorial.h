// The first event's guided race and the one-time prompts: the first event a new player launches
// walks through the controls, charging and using the boost, and the end of the race by stages,
// showing in-game tutorial pages offline, with the lead kart's damage off and the race held open
// for the player's own finish. Outside it, the first pick-up, purchase gate, damage and race-mode
// prompts show their page once per profile.
#pragma once

#include <cstdint>

class Entrant;
class Kart;
class Player;
class RaceManagerSystem;
struct GameValueEntry;

class FirstEventTutorial {
public:
  static constexpr int32_t kRaceRunning = 4;   // the race flow's state while the race runs
  static constexpr int32_t kRaceFinished = 5;  // the race flow's state once the race is over

  static constexpr uint32_t kNoPage = 13;
  enum Page : uint32_t {
    kControlsPage = 1, kChargeBoostPage = 2, kUseBoostPage = 3, kFirstPickupPage = 4, kPurchaseGatePage = 6,
    kDamagePage = 7, kGatesPage = 9, kEliminationPage = 10, kRefuelPage = 11, kPolePositionPage = 12
  };
  // The game values by their last part under "tutorials.firstEventTutorial".
  enum Value : uint32_t {
    kDistanceToPurchaseGate, kDistanceToPitLane, kBoostChargeDelta, kUseBoostDelta, kStage1FinishDuration,
    kRestartFadeTime, kLapsInRace, kDamageDelay, kSkipControls, kDamageForRepair, kValueCount
  };

  // What one frame reads of the race.
  struct Frame {
    Player* leadPlayer = nullptr;
    Kart* leadKart = nullptr;  // the kart the lead player drives
    int32_t raceFlowState = 0;
    bool networkSession = false;
  };

  // The race's state now: its lead player and kart, the race manager's flow state (0 without
  // one) and whether a session is open.
  static Frame gather(const RaceManagerSystem* race);
  // The kart the player drives; null without a player or a kart.
  static Kart* kartOf(const Player* player);

  void initialise() {
    reset();
    enabled = 0;
  }
  // The game values, at the race manager's activate.
  void loadValues();
  void shutdown() { start(false, 0); }
  void reset() { active = 0, stage = 0, shownPage = kNoPage, lastLap = 0, damageTimer = -1.0f; }
  // The UI's launch of the first event.
  void enable() { enabled = 1; }
  // on: running at the stage; off: stopped (and no longer enabled).
  void start(bool on, uint32_t at);
  // When enabled: from the start, at stage 2 when the player needs no controls page, else 1.
  void beginAfterControls(const Player* leadPlayer);
  // The race was entered (or restarted): the damage timer off; an enabled event not yet past its
  // race (stage 7) starts again at stage 1, except on the first entry of a lesson already begun.
  void onRaceEnter(Player* leadPlayer, bool restart);
  // "RACE_FLOW_QUIT".
  void onRaceQuit() { start(false, 0); }
  uint8_t isActive() const { return active != 0 ? 1 : 0; }
  uint32_t getStage() const { return active != 0 ? stage : 0; }
  // 1 when not running or past the first lap.
  uint8_t pickupsAllowed() const { return active == 0 || lastLap > 1 ? 1 : 0; }

  // One frame: the damage prompt, then the stage's step.
  void update(float dt, const Frame& frame);

  // While the race runs, for a local player's entrant whose profile has not seen its first
  // pick-up: the flag set, page 4 shown outside a session; 1 then.
  uint8_t checkFirstPickup(const Entrant* entrant, int32_t raceFlowState, bool networkSession);
  // While the race runs, with the lead kart within "distanceToPurchaseGate" before a gate at
  // gateDistance: the purchase-gate prompt, once per profile.
  void checkPurchaseGate(float gateDistance);
  uint8_t checkPurchaseGate(float gateDistance, const Frame& frame);
  // In "Gates", "Elimination", "Refuel" and "Pole Position": the mode's intro once per profile,
  // offline only; 1 when it fired.
  uint8_t checkRaceModeIntro(const Player* leadPlayer, bool networkSession);
  // A screen fade of "eventRestartFadeTime" seconds.
  void fadeForRestart() const;

  const RaceManagerSystem* race = nullptr;  // whose flow state the gates' check reads
  uint32_t active = 0;  // 0 off, 1 running, 2 a page is shown
  uint32_t stage = 0;
  uint32_t shownPage = kNoPage;  // the last page shown
  int32_t lastLap = 0;
  uint8_t enabled = 0;
  float damageTimer = -1.0f;
  const GameValueEntry* values[kValueCount] = {};

private:
  float value(Value v) const;
  // A stage's page: only while running with no page up.
  void showStagePage(uint32_t page, bool networkSession);
  // A prompt's page: shown whether or not the event runs.
  void showPrompt(uint32_t page, bool networkSession);
  void nextStage(uint32_t at);
  void updateDamagePrompt(float dt, const Frame& frame);
  void step(const Frame& frame, Kart* kart);
};
