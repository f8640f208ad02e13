// The first event's guided race, as far as the karts need it until its pages and prompts land:
// once the boost lesson is through (stage 6) the lead kart's stored racing-line boost is released,
// then the tutorial waits for the race to finish (stage 7) and stops.
#pragma once

#include <cstdint>

class Entrant;
class Kart;
class Player;

class FirstEventTutorial {
public:
  static constexpr int32_t kRaceFinished = 5;  // the race flow's state once the race is over

  static constexpr uint32_t kNoPage = 13;
  static constexpr uint32_t kFirstPickupPage = 4;

  void reset() { active = 0, stage = 0, shownPage = kNoPage, lastLap = 0; }
  // on: running at the stage; off: stopped.
  void start(bool on, uint32_t at);
  uint8_t isActive() const { return active != 0 ? 1 : 0; }
  uint32_t getStage() const { return active != 0 ? stage : 0; }
  // The kart the player drives; null without a player or a kart.
  static Kart* kartOf(const Player* player);
  // One frame with the lead player's kart (null: nothing happens) and the race flow's state.
  void update(Kart* leadKart, int32_t raceFlowState);
  // The race was entered (or restarted): the message timer off, a running tutorial not yet past
  // its race (stage 7) back to its first stage.
  void onRaceEnter() {
    messageTimer = -1.0f;
    if (active != 0 && stage <= 7) stage = 0;
  }

  // 1 when not running or past the first lap.
  uint8_t pickupsAllowed() const { return active == 0 || lastLap > 1 ? 1 : 0; }
  // While the race runs (state 4), for a local player's entrant whose profile has not seen its
  // first pick-up: the flag set (once per profile), page 4 shown outside a session; 1 then.
  uint8_t checkFirstPickup(const Entrant* entrant, int32_t raceFlowState, bool networkSession);
  // The purchase-gate hint at a gate's track distance: nothing until the tutorial's hints land.
  static void checkPurchaseGate(float trackDistance) { (void)trackDistance; }

  uint32_t active = 0;  // 0 off, 1 running, 2 a page is shown
  uint32_t stage = 0;
  float messageTimer = -1.0f;
  uint32_t shownPage = kNoPage;  // the last page shown (the pages themselves are the UI's)
  int32_t lastLap = 0;
};
