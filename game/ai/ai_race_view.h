// What the AI drivers read of the race they drive in: the karts by index, their entrants and
// progress, and the race's settings. The kart area implements it and hands it to the AI manager,
// so the drivers never reach into the areas above them.
#pragma once

#include <cstdint>

class AIHintSet;
struct AIWorldKartSlot;

// One kart as the drivers see it in a frame.
struct AIKartState {
  bool hasEntrant = false;
  bool controlledByPlayer = false;  // the entrant has a player
  bool remotePlayer = false;        // that player races on another device
  bool aiFlag = false;              // the kart's copy of its entrant's computer-driver flag
  uint32_t entrantId = 0;
  int32_t team = 0;  // 0: in no team
  bool hasProgress = false;
  bool finished = false;
  float raceDistance = 0.0f;
  bool inPits = false;  // repairing in the pit lane
  bool outOfRace = false;
  bool disabled = false;
  bool aiHandicap = false;  // the race modifiers' handicap
  bool hasPowerupHolder = false;
  int32_t heldPowerup = 19;  // PowerupKind; 19 none
  bool continuation = false;  // the holder keeps its kind for another use
};

// The race as a whole.
struct AIRaceSettings {
  bool timeTrial = false;
  bool teamRace = false;
  uint32_t laps = 0;
  float lapLength = 0.0f;  // track space 0's main route
  bool uiAutomation = false;  // the scripted UI automation drives every kart
};

class AIRaceView {
public:
  virtual ~AIRaceView() = default;
  // False when there is no kart at index (0 to 11); out is then left as it was.
  virtual bool getKartState(int32_t kartIndex, AIKartState& out) const = 0;
  // The kart, its power-up holder and start transform for the AI world's slot; false without a kart.
  virtual bool fillKartSlot(int32_t kartIndex, AIWorldKartSlot& out) const = 0;
  // The AI hints of the volume the kart is in and its route (out is cleared first).
  virtual void getHints(int32_t kartIndex, AIHintSet& out) const = 0;
  // The kart index of a kart or an entrant named in an event's payload; -1 when it is no kart of the race.
  virtual int32_t findKartIndex(const void* kart) const = 0;
  virtual int32_t findEntrantKartIndex(const void* entrant) const = 0;
  // The kart re-applies its class parameters as a driver takes or hands it back.
  virtual void refreshClassParameters(int32_t kartIndex) = 0;
  virtual AIRaceSettings getRaceSettings() const = 0;
};
