// AI driver: the level in effect, the hand-over of the kart and the per-frame order of its parts.
#include "ai/ai_driver.h"

#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_spline_set.h"
#include "ai/ai_world_system.h"

#include <algorithm>

// Runs one computer driver: it settles the ability level, refreshes the hints, then lets
// perception, selector and executor work in a fixed order that ends in the inputs for the kart.
// The parts hold a pointer back to this driver and share its state through it. The race view is
// fetched from the manager at each use and may be null, in which case the kart is not driven.
AIDriver::AIDriver(int32_t kartIndex, AIManagerSystem* manager, AIRaceContext* raceContext, AIWorldSystem* worldSystem)
    : manager(manager), raceContext(raceContext), kartIndex(kartIndex), worldSystem(worldSystem) {
  inputs.reset();
}

void AIDriver::setRaceLinks(const AIWorldKartSlot* slot, AISplineSet* splines, bool hasProgress) {
  kartSlot = slot;
  splineSet = splines;
  hasKartProgress = hasProgress ? 1 : 0;
}

void AIDriver::prepareForRace() {
  inputs.reset();
  hints.clear();
  eventTimer = 0.0f;
  hatShortcutRequested = 0;
  lap = 0;
  routeType = 0, routeIndex = 0;
  // The selector goes back to its constructed state before it prepares, so nothing of the previous
  // race survives into the new one.
  selector.clear();
  selector.prepareForRace();
  perception.prepareForRace();
  executor.prepareForRace();
}

// Later lines override earlier ones. With an assigned level of 60 and a hint of 40 the result is
// 40; a handicap or a running Balloon timer makes it 0, and a time trial makes it 100 regardless.
void AIDriver::preUpdate() {
  level = assignedLevel;
  if (float dds = 0.0f; hints.getFloat(AIHintSet::kDdsOverride, dds)) level = dds;
  AIRaceView* view = manager != nullptr ? manager->getRaceView() : nullptr;
  AIKartState kart;
  if (view != nullptr && view->getKartState(kartIndex, kart) && kart.aiHandicap) level = 0.0f;
  if (eventTimer > 0.0f) level = 0.0f;
  if (view != nullptr && view->getRaceSettings().timeTrial) level = 100.0f;
}

void AIDriver::update(float dt) {
  AIRaceView* view = manager != nullptr ? manager->getRaceView() : nullptr;
  AIKartState kart;
  const bool drives = active != 0 && view != nullptr && view->getKartState(kartIndex, kart) && !kart.outOfRace && !kart.disabled;
  if (!drives) {
    inputs.reset();  // a kart the AI does not drive never sees stale AI inputs
    return;
  }
  // Runs ahead of perceive, so the level rests on the hints and the timer as the previous frame,
  // or a route switch, left them.
  preUpdate();
  perceive(dt);
  selector.refreshBaseSpeed();
  perception.update(dt);
  selectAction(dt);
  executor.update(dt);
  perception.endFrame();
  // Emptied only after the parts have run, so the offers last for the whole frame and the next one
  // starts with none.
  avoidance.reset();
}

void AIDriver::selectAction(double dt) { selector.update(dt); }

float AIDriver::getClassValue(AITuning key) const {
  AIRaceView* view = manager != nullptr ? manager->getRaceView() : nullptr;
  return view != nullptr && key < AITuning::kCount ? view->getTuning(kartIndex, key) : 0.0f;
}

void AIDriver::perceive(float dt) {
  // Stops at exactly 0, since preUpdate takes anything above it as a hit still in effect.
  if (eventTimer > 0.0f) eventTimer = std::max(0.0f, eventTimer - dt);
  AIRaceView* view = manager != nullptr ? manager->getRaceView() : nullptr;
  if (view != nullptr) view->getHints(kartIndex, hints);
}

void AIDriver::refreshKart() {
  if (AIRaceView* view = manager != nullptr ? manager->getRaceView() : nullptr) view->refreshClassParameters(kartIndex);
}

// The class parameters are refreshed before the selector works out its base speed, and that speed
// is in place before the selector activates.
void AIDriver::activate() {
  airSteerPid.reset();
  refreshKart();
  perception.activate();
  selector.refreshBaseSpeed();
  selector.activate();
  executor.activate();
}

// Leaves the active flag, the race links and the assigned level as they are; fullReset clears
// those.
void AIDriver::deactivate() {
  reserved = -1;
  targetSpeedOverride = -1.0f;
  actionOverride = -1;
  packBandFactor = 0.0f;
  inTimedSection = 0;
  eventTimer = 0.0f;
  hatShortcutRequested = 0;
  inputs.reset();
  perception.deactivate();
  executor.clear();
  selector.clear();
  refreshKart();
}

void AIDriver::fullReset() {
  active = 0;
  // Done while the spline set and kart slot are still linked, so the parts shut down before those
  // pointers go null.
  deactivate();
  hints.clear();
  clearPacedEntrant();
  positionFactor = 0.0f;
  assignedLevel = level = 0.0f;
  hasKartProgress = 0;
  splineSet = nullptr;
  kartSlot = nullptr;
}

void AIDriver::resetForKartMove() {
  hints.clear();
  airSteerPid.reset();
  perception.reset();
  executor.reset();
  selector.reset();
}

void AIDriver::routeSwitched(int32_t type, uint32_t index) {
  // Fetches the hints of the new place before the selector reacts to the switch; a time step of 0
  // leaves the Balloon timer untouched.
  perceive(0.0f);
  routeType = type, routeIndex = index;
  selector.routeSwitched(type);
}

void AIDriver::lapCountChanged(int32_t newLap) {
  lap = newLap;
  perception.onLapChanged();
}

void AIDriver::onHit(int32_t powerupKind) {
  if (powerupKind == kBalloon) {
    // A further Balloon hit restarts the full time instead of adding to it. The level itself drops
    // at the next preUpdate.
    eventTimer = kBalloonLevelTime;
    perception.onDriverEvent(kBalloon);  // no dodging while the Balloon's slow-down lasts
  }
  // Applies to every kind of hit, not just the Balloon.
  airSteerPid.reset();
}

float AIDriver::getAbility(AIAbility ability) const {
  const AIAbilities* abilities = worldSystem != nullptr ? worldSystem->getAbilities() : nullptr;
  return abilities != nullptr ? abilities->getAbility(ability, level) : 0.0f;
}

bool AIDriver::hasAbility(AIAbility ability) const {
  const AIAbilities* abilities = worldSystem != nullptr ? worldSystem->getAbilities() : nullptr;
  return abilities != nullptr && abilities->hasAbility(ability);
}

float AIDriver::getSpread(AISpread spread) const {
  const AIAbilities* abilities = worldSystem != nullptr ? worldSystem->getAbilities() : nullptr;
  // A positionFactor of 0 asks for the spread at 1, 3 for 0.5 and 6 for 0.
  return abilities != nullptr ? abilities->getSpread(spread, (6.0f - positionFactor) / 6.0f) : 0.0f;
}
