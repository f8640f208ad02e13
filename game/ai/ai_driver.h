// The computer driver of one kart index: its links to the kart and the shared AI objects, its
// ability level, the pack manager's outputs and the inputs it gives the kart. The driving routines
// (perception, lines, action selection and execution) plug in as parts run in a fixed order.
#pragma once

#include "ai/ai_abilities.h"
#include "ai/ai_action_executor.h"
#include "ai/ai_action_selection.h"
#include "ai/ai_action_selector.h"
#include "ai/ai_avoidance.h"
#include "ai/ai_hint_set.h"
#include "ai/ai_input_controllers.h"
#include "ai/ai_perception.h"

#include <cstdint>

class AIManagerSystem;
class AIRaceContext;
class AISplineSet;
class AIWorldSystem;
struct AIWorldKartSlot;

class AIDriver : public AIDriverKart {
public:
  static constexpr float kBalloonLevelTime = 9.2f;  // seconds at level 0 after a Balloon hit
  static constexpr int32_t kBalloon = 11;            // PowerupKind

  AIDriver(int32_t kartIndex, AIManagerSystem* manager, AIRaceContext* raceContext, AIWorldSystem* worldSystem);

  // The race's links (each may be null), then inputs and parts back to their start.
  void setRaceLinks(const AIWorldKartSlot* slot, AISplineSet* splines, bool hasProgress);
  void prepareForRace();
  // Drives when active and the kart is in the race; otherwise only the inputs are reset.
  void update(float dt);
  // The level in effect this frame.
  void preUpdate();
  // The AI takes the kart / hands it back (the caller sets the active flag).
  void activate();
  void deactivate();
  // Race uninitialise: inactive, deactivated, every race link cleared.
  void fullReset();
  void resetForKartMove();
  void routeSwitched(int32_t routeType, uint32_t routeIndex);
  void lapCountChanged(int32_t lap);
  void onHit(int32_t powerupKind);
  // Asked for by "HATSHORTCUT"; no routine reads it yet.
  void takeHatShortcut() { hatShortcutRequested = 1; }

  // What the controllers read of the kart: this driver's last inputs and the kart's tuning.
  float getAccelerateInput() const override { return inputs.accelerate; }
  float getBrakeInput() const override { return inputs.brake; }
  float getClassValue(AITuning key) const override;
  // The selector's decisions of the frame (the overrides win).
  void selectAction(double dt = 0.0);

  // The ability's curve at the level in effect; 0 without the AI world's tuning.
  float getAbility(AIAbility ability) const;
  // Whether the data gives the ability's curve at all.
  bool hasAbility(AIAbility ability) const;
  // One getter per ability, each at the level in effect.
  float getHandling() const { return getAbility(AIAbility::kHandling); }
  float getRacingLines() const { return getAbility(AIAbility::kRacingLines); }
  float getStarting() const { return getAbility(AIAbility::kStarting); }
  float getShortcuts() const { return getAbility(AIAbility::kShortcuts); }
  float getPickupCollection() const { return getAbility(AIAbility::kPickupCollection); }
  float getStarcoinCollection() const { return getAbility(AIAbility::kStarcoinCollection); }
  float getPurchaseGates() const { return getAbility(AIAbility::kPurchaseGates); }
  float getShortcutGates() const { return getAbility(AIAbility::kShortcutGates); }
  float getPickupLobt() const { return getAbility(AIAbility::kPickupLobt); }
  float getPickupTargeting() const { return getAbility(AIAbility::kPickupTargeting); }
  float getPickupDefensive() const { return getAbility(AIAbility::kPickupDefensive); }
  float getPitting() const { return getAbility(AIAbility::kPitting); }
  float getLowDriftBoostPanic() const { return getAbility(AIAbility::kLowDriftBoostPanic); }
  float getMediumDriftBoostPanic() const { return getAbility(AIAbility::kMediumDriftBoostPanic); }
  float getHighDriftBoostPanic() const { return getAbility(AIAbility::kHighDriftBoostPanic); }
  float getLowDriftBoostSatisfied() const { return getAbility(AIAbility::kLowDriftBoostSatisfied); }
  float getMediumDriftBoostSatisfied() const { return getAbility(AIAbility::kMediumDriftBoostSatisfied); }
  float getHighDriftBoostSatisfied() const { return getAbility(AIAbility::kHighDriftBoostSatisfied); }
  float getDriftBoostCurvatureThreshold() const { return getAbility(AIAbility::kDriftBoostCurvatureThreshold); }
  float getRaceModeTrophy() const { return getAbility(AIAbility::kRaceModeTrophy); }
  float getRaceModeGates() const { return getAbility(AIAbility::kRaceModeGates); }
  float getRaceModeCorners() const { return getAbility(AIAbility::kRaceModeCorners); }
  float getRaceModePaint() const { return getAbility(AIAbility::kRaceModePaint); }
  float getRaceModeRefuel() const { return getAbility(AIAbility::kRaceModeRefuel); }
  float getRaceModeTotal() const { return getAbility(AIAbility::kRaceModeTotal); }
  float getRaceModeElimination() const { return getAbility(AIAbility::kRaceModeElimination); }
  // A spread value at (6 - positionFactor) / 6.
  float getSpread(AISpread spread) const;

  int32_t getKartIndex() const { return kartIndex; }
  bool isActive() const { return active != 0; }
  const AIDriverInputs& getInputs() const { return inputs; }
  AIDriverInputs& getInputs() { return inputs; }
  const AIHintSet& getHints() const { return hints; }
  AIHintSet& getHints() { return hints; }
  const AIWorldKartSlot* getKartSlot() const { return kartSlot; }
  bool pacesHuman() const { return hasPacedEntrant != 0; }
  void setPacedEntrant(uint32_t entrantId) { pacedEntrantId = entrantId, hasPacedEntrant = 1; }
  void clearPacedEntrant() { pacedEntrantId = 0, hasPacedEntrant = 0; }

  AIManagerSystem* manager;
  AIRaceContext* raceContext;
  uint8_t active = 0;
  int32_t kartIndex;
  int32_t reserved = -1;
  float targetSpeedOverride = -1.0f;
  int32_t actionOverride = -1;
  float packBandFactor = 0.0f;  // -1 ahead of its band (ease off) to 1 behind (push)
  float assignedLevel = 0.0f;
  float level = 0.0f;
  uint8_t hasKartProgress = 0;
  AISplineSet* splineSet = nullptr;
  const AIWorldKartSlot* kartSlot = nullptr;
  AIWorldSystem* worldSystem;
  uint32_t pacedEntrantId = 0;  // the human entrant this driver is paced against
  uint8_t hasPacedEntrant = 0;
  AIHintSet hints;               // of the volume the kart is in
  float eventTimer = 0.0f;       // seconds of a Balloon hit's level 0 left
  AIAvoidanceState avoidance;
  AISteerPid airSteerPid;
  AIDriverInputs inputs;
  uint8_t inTimedSection = 0;
  float packSpeedOffset = 0.0f;
  float positionFactor = 0.0f;
  uint8_t hatShortcutRequested = 0;
  int32_t lap = 0;
  int32_t routeType = 0;
  uint32_t routeIndex = 0;
  AIActionSelection selection;
  AIActionSelector selector{this};
  AIPerception perception{this};
  AIActionExecutor executor{this};

private:
  void perceive(float dt);
  void refreshKart();
};
