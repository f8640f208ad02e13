// AI perception: sensing the kart, choosing targets and collecting what lies nearby.
#include "ai/ai_perception.h"

#include "ai/ai_abilities.h"
#include "ai/ai_constants_set.h"
#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_world_system.h"
#include "ai/ai_vector_ops.h"
#include "base/core/kt_log.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace AIVec;

// The sign tells the side of the plane, and the result is measured in lengths of planeNormal,
// which equals true distance for a unit normal. With normal (0,2,0) and offset 4, the point
// (0,5,0) gives (10 - 4) / 4 = 1.5. A zero normal gives 0 instead of dividing by zero.
float AITrackExtent::distance(const KtVector3& x) const {
  const float nn = dot(planeNormal, planeNormal);
  return nn > 0.0f ? (dot(planeNormal, x) - planeOffset) / nn : 0.0f;
}

// A non-null view implies a non-null driver; chooseTargets() relies on this when it tests the view
// alone.
AIRaceView* AIPerception::view() const {
  return driver != nullptr && driver->manager != nullptr ? driver->manager->getRaceView() : nullptr;
}

// The static default keeps the returned reference valid when the driver, world or settings are
// missing.
const AIAvoidanceSettings& AIPerception::settings() const {
  static const AIAvoidanceSettings kNone;
  const AIWorldSystem* world = driver != nullptr ? driver->worldSystem : nullptr;
  const AIAvoidanceSettings* s = world != nullptr ? world->getAvoidanceSettings() : nullptr;
  return s != nullptr ? *s : kNone;
}

float AIPerception::ability(AvoidanceCategory category) const {
  if (driver == nullptr) return 0.0f;
  switch (category) {
  case AvoidanceCategory::kBoostJumps:
  case AvoidanceCategory::kPickups: return driver->getAbility(AIAbility::kPickupCollection);
  case AvoidanceCategory::kGates: return driver->getAbility(AIAbility::kRaceModeGates);
  case AvoidanceCategory::kStars: return driver->getAbility(AIAbility::kStarcoinCollection);
  case AvoidanceCategory::kPurchaseGates: return driver->getAbility(AIAbility::kPurchaseGates);
  default: return 0.0f;
  }
}

void AIPerception::prepareForRace() {
  nearbyCount = shortcutCount = pitLaneCount = 0;
  fuelThreshold = 0.0f;  // drawn once the kart's tank is seen on (the fuel race switches it on at the start)
  // Clearing the flag makes senseFuel() draw a new threshold for the coming race.
  fuelDrawn = 0;
  noShortcuts = driver != nullptr && driver->manager != nullptr && view() != nullptr && view()->getRaceSettings().timeTrial ? 1 : 0;
  for (GatePenalty& p : gatePenalties) p = GatePenalty{};
}

void AIPerception::activate() {
  prepareForRace();
  reset();
}

// Sensing with a dt of 0 refreshes the pose without advancing timers. Targets are chosen after it
// because they depend on the sensed position and direction.
void AIPerception::reset() {
  sense(0.0f);
  chooseTargets();
  moverResponse = obstacleResponse = 0;
  nearbyCount = 0;
  collectProjectiles();
}

void AIPerception::deactivate() {
  // Assigning a newly built object drops all sensed state at once; the driver pointer is carried
  // over so the perception can be activated again.
  AIDriver* owner = driver;
  *this = AIPerception(owner);
}

void AIPerception::onDriverEvent(int32_t code) {
  // Other codes have no effect. The timer restarts in full with each such event, and sense()
  // counts it down to 0.
  if (code == 11) eventTimer = kEventTime;
}

// Sensing comes first because target choice reads the position, travel direction, fuel need and
// currency it sets. Projectiles are collected last and take just the slots still free in the
// nearby list.
void AIPerception::update(float dt) {
  nearbyCount = 0;
  sense(dt);
  chooseTargets();
  if (dt > 0.0f) updateAvoidance(dt);
  collectProjectiles();
}

void AIPerception::sense(float dt) {
  AIRaceView* v = view();
  AIKartPose pose;
  // Without a pose everything keeps its value from the last successful update, timers included.
  if (v == nullptr || driver == nullptr || !v->getKartPose(driver->kartIndex, pose)) return;
  senseNode(pose, dt);
  sensePose(pose);
  senseSurface(pose, dt);
  isWetFlag = pose.wet ? 1 : 0;
  tailwindZone = pose.tailwindZone ? 1 : 0;
  boostActive = pose.boostActive ? 1 : 0, hitReaction = pose.hitReaction ? 1 : 0, inAir = pose.inAir ? 1 : 0;
  // This runs from 0 at the front to 1 at the back: with 12 entrants, position 11 gives 11 / 11 =
  // 1. Fewer than two entrants would divide by zero, so they get 0.
  positionRatio = pose.entrantCount >= 2 ? static_cast<float>(pose.racePosition) / static_cast<float>(pose.entrantCount - 1) : 0.0f;
  AIKartState kart;
  const bool known = v->getKartState(driver->kartIndex, kart);
  // An unreadable kart state is passed as null, which clears the fuel need.
  senseFuel(known ? &kart : nullptr);
  if (known && !kart.finished) {
    currency = pose.currency;
    // a track without gated lanes asks 0, which any amount covers; data without the ability's
    // curve weighs nothing, so every lane stays open (the pit decision waits on this flag too)
    const float a = driver->getAbility(AIAbility::kShortcutGates);
    // The ability scales what the driver is willing to spend: 50 currency at 0.5 opens a lane
    // priced 25 but not one priced 26.
    laneOpen = !driver->hasAbility(AIAbility::kShortcutGates) ||
                       std::floor(static_cast<float>(currency) * a) >= static_cast<float>(v->getGatedLanePrice(driver->kartIndex))
                   ? 1
                   : 0;
    canPayPit = currency >= v->getPitPrice() ? 1 : 0;
  } else {
    currency = 0, laneOpen = canPayPit = 0;
  }
  eventTimer = std::max(0.0, eventTimer - dt);
}

void AIPerception::senseFuel(const AIKartState* kart) {
  if (kart == nullptr || !kart->hasTank) {
    needsFuel = 0;
    return;
  }
  // The threshold is drawn once and then kept; a new draw each update would make the fuel need
  // flicker.
  if (fuelDrawn == 0) {
    const AIAbilities* abilities = driver->worldSystem != nullptr ? driver->worldSystem->getAbilities() : nullptr;
    const float r = std::clamp(driver->getAbility(AIAbility::kRaceModeRefuel), 0.0f, 1.0f);
    const float o = abilities != nullptr ? std::clamp(abilities->getNeedFuelOffset(), 0.0f, 1.0f) : 0.0f;
    // A higher refuel ability narrows the spread. With offset 0.4, spread 0.2 and ability 0.5 the
    // threshold falls between 0.3 and 0.5; with ability 1 it is the offset itself.
    const float s = (abilities != nullptr ? std::clamp(abilities->getNeedFuelSpread(), 0.0f, 1.0f) : 0.0f) * (1.0f - r);
    fuelThreshold = std::clamp(Utils::randomFloat(o - s, o + s), 0.0f, 1.0f);
    fuelDrawn = 1;
  }
  // a dry tank always seeks fuel: without it the kart only crawls
  needsFuel = kart->fuel < fuelThreshold || kart->fuel <= 0.0f ? 1 : 0;
}

void AIPerception::senseNode(const AIKartPose& pose, float dt) {
  // Branches and hints are fetched on a change of node, not each update. While there is no node at
  // all, the lists are kept empty.
  if (pose.node == trackNode) {
    nodeTime += dt;
    if (trackNode == nullptr) hints.clear(), shortcutCount = pitLaneCount = 0;
    return;
  }
  // The node must be stored before rateBranches() runs, since that method reads trackNode.
  trackNode = pose.node;
  nodeTime = 0.0;
  rateBranches();
  if (trackNode != nullptr && view() != nullptr && driver != nullptr) {
    view()->getHints(driver->kartIndex, hints);
  } else {
    hints.clear();
  }
}

void AIPerception::rateBranches() {
  shortcutCount = pitLaneCount = 0;
  AIRaceView* v = view();
  if (v == nullptr || trackNode == nullptr) return;
  AIBranch branches[kShortcutCapacity + kPitLaneCapacity];
  // The array has room for both lists together, but one kind may still exceed its own capacity, so
  // each append is checked and the surplus is dropped.
  const uint32_t count = v->getBranches(trackNode, branches, kShortcutCapacity + kPitLaneCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const AIBranch& b = branches[i];
    const float rating = b.hasUsage ? b.usage : kDefaultRating;
    if (b.kind == 1 && pitLaneCount < kPitLaneCapacity) pitLaneCandidates[pitLaneCount++] = {b.node, rating};
    // A shortcut with mainFlag set is rated 1 whatever its usage; pit lanes ignore the flag.
    if (b.kind == 2 && shortcutCount < kShortcutCapacity) shortcutCandidates[shortcutCount++] = {b.node, b.mainFlag ? 1.0f : rating};
  }
}

void AIPerception::sensePose(const AIKartPose& pose) {
  // A world matrix that can't be inverted is replaced by a default matrix, so the result of a
  // failed inversion isn't used.
  if (KtMatrix4::invert(worldToKart, pose.world) != 0) worldToKart = KtMatrix4{};
  position = point(pose.world.col[3]);
  forward = normalise(point(pose.world.col[2]));
  up = normalise(point(pose.world.col[1]));
  lateralAxis = normalise(point(pose.world.col[0]));
  speed = pose.speed;
  velocity = pose.velocity;
  // Target search follows the direction of movement, not the nose, which matters when the kart
  // slides. The side axis is built from it and is horizontal, being at right angles to worldUp.
  travelDirection = normalise(velocity);
  sideAxis = normalise(cross(travelDirection, worldUp));
}

void AIPerception::senseSurface(const AIKartPose& pose, float dt) {
  // The old value is saved before it is overwritten, because the hold starts on the change from
  // off track to on track.
  const float previous = offTrack;
  headingError = view()->getHeadingError(driver->kartIndex);
  offTrack = pose.offTrack;
  if (offTrack != 0.0f) {
    offTrackTimer = 0.0;
  } else if (previous >= kOffTrackTrigger) {
    // The hold begins when the last off-track value was at least kOffTrackTrigger, so a slight
    // excursion doesn't start it. The timer stays at 0 while the kart is still off the track.
    offTrackTimer = kRecentlyOffTrackHold;
    recentlyOffTrack = 1;
  } else {
    offTrackTimer = std::max(0.0, offTrackTimer - dt);
  }
}

bool AIPerception::canPayGate(int32_t price) const {
  const float a = driver != nullptr ? driver->getAbility(AIAbility::kPurchaseGates) : 0.0f;
  // Besides refusing drivers without the ability, this protects the division by a below; the
  // negated test also catches NaN.
  if (!(a > 0.0f)) return false;
  const float f = AiConstantsSet::get(AiConstantsSet::kPurchaseGateModifierFirstPlace);
  const float l = AiConstantsSet::get(AiConstantsSet::kPurchaseGateModifierLastPlace);
  // The share of currency on offer moves linearly from a * f in first place to l in last, where
  // the ability cancels out. With 100 currency, a = 0.5, f = 0.5 and l = 0.75, the driver offers
  // 25 in first, 50 halfway and 75 in last.
  return std::floor(static_cast<float>(currency) * a * (f + positionRatio * (l / a - f))) >= static_cast<float>(price);
}

bool AIPerception::eligible(AvoidanceCategory category, const AITrackObject& object, const AIKartState& kart) const {
  switch (category) {
  case AvoidanceCategory::kBoostJumps: return object.state == 0 || object.state == 3;
  case AvoidanceCategory::kGates: return true;
  case AvoidanceCategory::kPickups: {
    // Fuel and item pick-ups exclude each other: while fuel is needed, kind 0 qualifies and the
    // other kinds do not.
    if (object.kind == 0) return needsFuel != 0;  // only the Refuel mode sets it
    return kart.heldPowerup == 19 && needsFuel == 0;
  }
  case AvoidanceCategory::kStars: return object.active;
  case AvoidanceCategory::kPurchaseGates: return object.price > 0 && canPayGate(object.price);
  default: return false;
  }
}

// Lower scores are better. Distance adds up to 3 and reward takes off up to 5, so a valuable gate
// can beat a closer one.
float AIPerception::gateScore(float g, const AITrackObject& gate, float a) {
  AIRaceView* rv = view();
  float v = rv != nullptr && driver != nullptr ? rv->getGateReward(driver->kartIndex, gate) : gate.reward;
  // A bonus gate counts as at least 300, which is a worth of 0.6.
  if (gate.bonus) v = std::max(v, 300.0f);
  const float worth = std::min(v / 500.0f, 1.0f);
  float penalty = 0.0f;
  if (gate.index < 0 || gate.index >= static_cast<int32_t>(kGatePenalties)) {
    // the records hold ten gates by their own index: a gate beyond them has no penalty record
    if (gate.index != lastIgnoredGate)
      KtLog::warning("GAME", "AIPerception: gate index %d has no penalty record; ignored\n", gate.index);
    lastIgnoredGate = gate.index;  // one line per gate, not one a frame
    // chooseBest() drops an object with this score before counting it.
    return FLT_MAX;
  }
  GatePenalty& record = gatePenalties[gate.index];
  // The roll is made once per gate and remembered, so the driver doesn't change its mind each
  // update. With probability 1 - a the penalty equals the worth term and cancels it, leaving
  // distance alone to decide.
  if (record.gate != gate.index) {
    record.gate = gate.index, record.penalty = 0.0f;
    if (Utils::randomFloat(0.0f, 1.0f) > a) record.penalty = 5.0f * worth;
  }
  penalty = record.penalty;
  // For g = 750 and a reward of 250 this is 1.5 - 2.5 = -1, or 1.5 when the penalty of 2.5
  // applies.
  return 3.0f * std::min(g / 1500.0f, 1.0f) - 5.0f * worth + penalty;
}

void AIPerception::chooseTargets() {
  attractorSeen = 0;
  // A zero vector means no target, so a category that finds nothing this time doesn't keep an old
  // one.
  for (KtVector3& slot : targetSlots) slot = KtVector3{};
  // The kart's state is the same for every category: read once for the five passes.
  AIRaceView* v = view();
  AIKartState kart;
  if (v != nullptr && v->getKartState(driver->kartIndex, kart) && kart.hasEntrant)
    for (AvoidanceCategory c : {AvoidanceCategory::kGates, AvoidanceCategory::kPurchaseGates, AvoidanceCategory::kStars,
                                AvoidanceCategory::kPickups, AvoidanceCategory::kBoostJumps})
      chooseBest(c, kart);
  const KtVector3& gate = targetSlots[static_cast<uint32_t>(AvoidanceCategory::kPurchaseGates)];
  // The decision to buy is rolled once per new gate. lastGateTarget survives updates without a
  // gate, so the same gate coming back into view isn't rolled again.
  if (!isZero(gate) && !nearlySame(gate, lastGateTarget)) {
    lastGateTarget = gate;
    const AIAbilities* abilities = driver != nullptr && driver->worldSystem != nullptr ? driver->worldSystem->getAbilities() : nullptr;
    // Without abilities the probability is 0, and no draw from 0 up is below it, so the gate isn't
    // bought.
    const float p = abilities != nullptr ? abilities->getPositionProbability(AIPositionProbability::kPurchase, positionRatio) : 0.0f;
    willBuyGate = Utils::randomFloat(0.0f, 1.0f) < p ? 1 : 0;
  }
  // The line frame serves a single round of choices; unless it is set again, the next round
  // searches from the kart itself.
  lineFramePoint = KtVector3{};
}

void AIPerception::chooseBest(AvoidanceCategory category, const AIKartState& kart) {
  const bool lineFrame = !isZero(lineFramePoint);
  const KtVector3 o = lineFrame ? lineFramePoint : position;
  const KtVector3 d = lineFrame ? lineFrameDirection : travelDirection;
  const KtVector3 s = lineFrame ? lineFrameSide : sideAxis;
  // Without a direction of movement there is no ahead or side to measure, so the slot keeps the
  // zero set by chooseTargets().
  if (isZero(d) || isZero(s) || trackNode == nullptr) return;
  const uint32_t c = static_cast<uint32_t>(category);
  // no pick-up is eligible without a fuel need or the held kind that seeks them: nothing to scan
  if (category == AvoidanceCategory::kPickups && needsFuel == 0 && kart.heldPowerup != 19) {
    targetSlots[c] = KtVector3{};
    return;
  }
  const float a = ability(category);
  const float range = settings().get(category, AvoidanceField::kRangeSqr);
  const float maxAngle = settings().get(category, AvoidanceField::kMaxAngle);
  float best = FLT_MAX;
  uint32_t scored = 0;
  eachTrackObject(c, [&](const AITrackObject& object) {
    if (!eligible(category, object, kart)) return;
    const KtVector3 off = sub(object.position, o);
    // Sideways offset counts double in the range test, which makes the area an ellipse: a squared
    // range of 10000 reaches 100 ahead but just 50 to the side.
    const float ahead = dot(off, d), lateral = dot(off, s);
    // Range first: it is cheap and rules out most of the track, so few objects need the angle.
    if (4.0f * lateral * lateral + ahead * ahead > range) return;
    const float angle = std::fabs(horizontalAngle(d, off));
    // The object already being steered for may exceed the maximum angle as long as the kart hasn't
    // passed it. This keeps a target from being lost in the middle of a turn towards it.
    const bool remembered = nearlySame(object.position, attractorTarget);
    if (angle > maxAngle && !(remembered && dot(sub(object.position, position), travelDirection) >= 0.0f)) return;
    if (remembered && category != AvoidanceCategory::kGates) attractorSeen = 1;
    // This equals the squared distance ahead plus twice the squared offset off the line of travel:
    // 30 ahead and 10 aside gives 2000 - 900 = 1100. Objects close to the line therefore win over
    // equally distant ones to the side.
    float g = 2.0f * dot(off, off) - ahead * ahead;
    if (category == AvoidanceCategory::kGates) g = gateScore(g, object, a);
    if (g == FLT_MAX) return;
    ++scored;
    // On equal scores the object visited later wins.
    if (g <= best) best = g, targetSlots[c] = object.position;
  });
  // Stars are worth chasing from three scored ones up; with fewer, the slot chosen in the loop is
  // cleared again.
  if (scored < (category == AvoidanceCategory::kStars ? 3u : 1u)) targetSlots[c] = KtVector3{};
}

// False means the list is full and the entry was not stored.
bool AIPerception::addNearby(uint32_t category, float distanceSquared, const KtVector3& at) {
  if (nearbyCount >= kNearbyCapacity) return false;
  nearby[nearbyCount++] = AINearbyEntry{category, distanceSquared, at};
  return true;
}

void AIPerception::collectProjectiles() {
  AIRaceView* v = view();
  if (v == nullptr) return;
  // The buffer holds twice the nearby capacity because projectiles outside the range are read too
  // and then skipped.
  KtVector3 projectiles[kNearbyCapacity * 2];
  const uint32_t count = v->getProjectiles(projectiles, kNearbyCapacity * 2);
  for (uint32_t i = 0; i < count; ++i) {
    const KtVector3 off = sub(projectiles[i], position);
    const float d2 = dot(off, off);
    // Squared distances are compared to save the square root. A projectile out of range doesn't
    // end the loop, but a full list does.
    if (d2 <= kNearbyRange * kNearbyRange && !addNearby(AINearbyEntry::kProjectile, d2, projectiles[i])) break;
  }
}
