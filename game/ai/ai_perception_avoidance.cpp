// AI perception: the frame's offers to the driver's avoidance state (repellers for hazards,
// obstacles, karts, traps and unwanted pick-ups; one attractor among the chosen targets) and the
// two track-extent records the steering keeps inside.
#include "ai/ai_perception.h"

#include "ai/ai_action_executor.h"
#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_vector_ops.h"
#include "base/math/kt_math.h"

#include <cmath>

using namespace AIVec;

// Gathers the category's four tuning values for one offer. Callers work out the radius themselves,
// and pass mark 1 for repellers and 0 for the attractor.
AvoidanceOffer AIPerception::offerOf(AvoidanceCategory category, const KtVector3& at, float radius, uint8_t mark) const {
  const AIAvoidanceSettings& s = settings();
  AvoidanceOffer offer;
  offer.position = at;
  offer.radius = radius;
  offer.priority = static_cast<int32_t>(s.get(category, AvoidanceField::kPriority));
  offer.maxResponse = s.get(category, AvoidanceField::kMaxResponse);
  offer.sensitivity = s.get(category, AvoidanceField::kSensitivity);
  offer.flexibility = s.get(category, AvoidanceField::kFlexibility);
  offer.mark = mark;
  return offer;
}

// The frame goes in before the offers, because they are made against it. Hazards and obstacles
// must come before attractTargets, which reads the two response flags they set. A zero, negative
// or NaN dt leaves the avoidance state untouched.
void AIPerception::updateAvoidance(float dt) {
  if (!(dt > 0.0f) || driver == nullptr) return;
  const AIAvoidanceSettings& s = settings();
  AvoidanceFrame frame;
  frame.position = position;
  frame.target = driver->executor.getDodgePoint();
  // A dodge point on the kart itself gives no direction, so a point along the kart's forward axis
  // stands in for it.
  if (isZero(sub(frame.target, position))) frame.target = add(position, forward);
  frame.up = worldUp;
  frame.selfRadius = s.get(AvoidanceSelf::kRadius);
  frame.repelAngle = s.get(AvoidanceSelf::kRepelAngle);
  frame.attractAngle = s.get(AvoidanceSelf::kAttractAngle);
  frame.sensitiveAngle = s.get(AvoidanceSelf::kSensitiveAngle);
  driver->avoidance.setFrame(frame);
  moverResponse = avoidHazards(dt) ? 1 : 0;
  obstacleResponse = avoidObstacles(dt) ? 1 : 0;
  (void)avoidKarts();
  avoidTraps();
  avoidUnwantedPickups();
  attractTargets();
  avoidTrackExtents();
}

// Offers a repeller for each listed object the kart touches now or would meet within the time
// horizon. The result tells whether at least one was stored, and that is what later holds back the
// attractor. With the movers-as-attractors hint set, hazards make no repellers.
bool AIPerception::avoidTrackObjects(AvoidanceCategory category, float dt) {
  bool moversAttract = false;
  if (category == AvoidanceCategory::kHazards && hints.getBool(AIHintSet::kMoversAreAttractors, moversAttract) && moversAttract) return false;
  AIRaceView* v = view();
  if (v == nullptr) return false;
  const AIAvoidanceSettings& s = settings();
  // The range setting is already squared and is compared with a squared distance: a reach of 30
  // has to be held as 900.
  const float range = s.get(category, AvoidanceField::kRangeSqr), horizon = s.get(AvoidanceSelf::kTimeHorizon);
  // The multiplier can enlarge but not shrink an object. Radius 2 with multiplier 0.5 and
  // extension 1 gives 2 * 1 + 1 = 3.
  const float grow = std::max(1.0f, s.get(category, AvoidanceField::kRadiusMultiplier)), extension = s.get(category, AvoidanceField::kRadiusExtension);
  const float selfRadius = s.get(AvoidanceSelf::kRadius), fallback = s.get(category, AvoidanceField::kMaxRadius);
  // hazards are the track's movers; obstacles the boost jumps that stand in the way (state 2)
  const uint32_t listed = category == AvoidanceCategory::kObstacles ? static_cast<uint32_t>(AvoidanceCategory::kBoostJumps)
                                                                    : static_cast<uint32_t>(category);
  bool kept = false;
  eachTrackObject(listed, [&](const AITrackObject& object) {
    if (category == AvoidanceCategory::kObstacles && object.state != 2) return;
    const KtVector3 off = sub(object.position, position);
    // Only obstacles behind the kart are dropped here. A hazard behind goes on to the sweep, since
    // it may be moving towards the kart.
    if (category == AvoidanceCategory::kObstacles && dot(off, travelDirection) < 0.0f) return;
    if (dot(off, off) > range) return;
    // the object's box (or the category's radius without one), swept against the kart over the
    // time horizon: only what the kart would meet soon is avoided
    const float radius = (object.radius > 0.0f ? object.radius : fallback) * grow + extension;
    // The sweep needs a velocity, so the object's movement over the frame is divided by dt: 0.5 in
    // 0.02 s becomes 25 per second.
    const KtVector3 moving = dt > 0.0f ? scale(object.moved, 1.0f / dt) : KtVector3{};
    float tIn = 0.0f, tOut = 0.0f;
    if (!KtMath::sphereSweepTimes(position, object.position, velocity, moving, radius + selfRadius, tIn, tOut)) return;
    // Contact is happening now when the interval from tIn to tOut contains 0. With a horizon of 2,
    // times (-0.3, 0.4) and (1.5, 1.8) are kept, while (3, 4) is too far off and (-2, -1) is
    // already over.
    const bool touching = tIn <= 0.0f && tOut >= 0.0f;
    if (!touching && !(tIn > 0.0f && tIn <= horizon)) return;
    // The |= does not short-circuit, so the offer is still made after an earlier one was stored.
    kept |= driver->avoidance.offerMulti(offerOf(category, object.position, radius, 1)) == AIAvoidanceState::kStored;
  });
  return kept;
}

// Does two jobs in one pass over the karts: offers repellers and fills the nearby list that the
// defensive power-up choice reads. Entries are listed before the sweep test, so a kart that is on
// no collision course still counts as a threat.
bool AIPerception::avoidKarts() {
  AIRaceView* v = view();
  if (v == nullptr) return false;
  const AIAvoidanceSettings& s = settings();
  const AvoidanceCategory c = AvoidanceCategory::kKarts;
  const float r = s.get(c, AvoidanceField::kMaxRadius);
  // The sweep uses the summed radii of both karts plus the extension, but the offers below carry
  // only a multiple of r.
  const float sweep = r + s.get(AvoidanceSelf::kRadius) + s.get(c, AvoidanceField::kRadiusExtension);
  const float range = s.get(c, AvoidanceField::kRangeSqr), horizon = s.get(AvoidanceSelf::kTimeHorizon);
  bool unique = false;
  (void)hints.getBool(AIHintSet::kTakeUniqueLine, unique);
  const bool boostJumpTarget = !isZero(targetSlots[static_cast<uint32_t>(AvoidanceCategory::kBoostJumps)]);
  AIKartState self;
  const bool hasSelf = v->getKartState(driver->kartIndex, self);
  const bool teams = v->getRaceSettings().teamRace;
  bool stored = false;
  for (int32_t i = 0; i < AIManagerSystem::kMaxDrivers; ++i) {
    KtVector3 at;
    if (i == driver->kartIndex || !v->getKartPosition(i, at)) continue;
    const KtVector3 off = sub(at, position);
    // Where the kart is rules most out before its whole pose is read.
    if (dot(off, travelDirection) < 0.0f || dot(off, off) > range) continue;
    AIKartNeighbour other;
    if (!v->getKartNeighbour(i, other) || other.teleporting) continue;
    if (tailwindZone != 0 && !other.tailwindZone) continue;
    // Team mates are not listed as threats. Team 0 counts as no team, so two karts that both have
    // 0 remain rivals even in a team race.
    if (!(teams && hasSelf && self.team != 0 && self.team == other.team)) {
      if (other.heldPowerup == 3) (void)addNearby(AINearbyEntry::kBounceKart, dot(off, off), at);  // Bounce
      if (other.tailwindOpen) (void)addNearby(AINearbyEntry::kTailwindKart, dot(off, off), at);
    }
    float radius = r;
    // When heading for a boost jump or keeping a unique line, the sweep is skipped and karts ahead
    // within range repel regardless of their speed. With r = 2 the radius is 5.2 for a kart in a
    // hit reaction, 3 with a boost jump target and 2 otherwise.
    if (boostJumpTarget || unique) {
      radius = other.hitReaction ? 2.6f * r : (boostJumpTarget ? 1.5f * r : r);
    } else {
      float tIn = 0.0f, tOut = 0.0f;
      // A kart in a hit reaction is met earlier and given more room: with r = 2 the reach grows by
      // 4 and the offered radius is 6.
      const float reach = sweep + (other.hitReaction ? 2.0f * r : 0.0f);
      if (!KtMath::sphereSweepTimes(position, at, velocity, other.velocity, reach, tIn, tOut)) continue;
      const bool touching = tIn <= 0.0f && tOut >= 0.0f;
      if (!touching && !(tIn > 0.0f && tIn <= horizon)) continue;
      radius = other.hitReaction ? 3.0f * r : r;
    }
    stored |= driver->avoidance.offerMulti(offerOf(c, at, radius, 1)) == AIAvoidanceState::kStored;
  }
  return stored;
}

void AIPerception::avoidTraps() {
  AIRaceView* v = view();
  if (v == nullptr) return;
  const float range = settings().get(AvoidanceCategory::kTraps, AvoidanceField::kRangeSqr);
  const float radius = settings().get(AvoidanceCategory::kTraps, AvoidanceField::kMaxRadius);
  eachTrackObject(static_cast<uint32_t>(AvoidanceCategory::kTraps), [&](const AITrackObject& object) {
    const KtVector3 off = sub(object.position, position);
    // Keeps a wedge ahead whose sideways offset is no larger than its forward one: 3 aside and 5
    // ahead stays, 6 aside and 5 ahead goes. Anything behind has a negative forward part and
    // always fails.
    if (dot(off, off) > range || std::fabs(dot(off, sideAxis)) > dot(off, travelDirection)) return;
    (void)driver->avoidance.offerMulti(offerOf(AvoidanceCategory::kTraps, object.position, radius, 1));
    (void)addNearby(AINearbyEntry::kTrap, dot(off, off), object.position);
  });
}

void AIPerception::avoidUnwantedPickups() {
  AIRaceView* v = view();
  // only the Refuel mode has fuel to leave; needsFuel is its word
  if (v == nullptr || needsFuel != 0 || fuelThreshold <= 0.0f) return;
  // The objects are listed under kPickups, but range, radius and response come from the separate
  // unwanted category.
  const AvoidanceCategory c = AvoidanceCategory::kUnwantedPickups;
  const float range = settings().get(c, AvoidanceField::kRangeSqr), radius = settings().get(c, AvoidanceField::kMaxRadius);
  eachTrackObject(static_cast<uint32_t>(AvoidanceCategory::kPickups), [&](const AITrackObject& object) {
    if (object.state != 2 || object.kind != 0) return;
    const KtVector3 off = sub(object.position, position);
    if (std::fabs(dot(off, sideAxis)) > dot(off, travelDirection) || dot(off, off) > range) return;
    (void)driver->avoidance.offerMulti(offerOf(c, object.position, radius, 1));
  });
}

// Tries the targets in order and stops at the first one stored, so the list order is the
// preference. A stored hazard or obstacle repeller cancels attraction for the frame.
void AIPerception::attractTargets() {
  if (moverResponse != 0 || obstacleResponse != 0) return;
  struct Try {
    AvoidanceCategory category;
    // The array below holds the remembered attractor plus the five listed categories; another
    // category needs a larger array.
    KtVector3 at;
  } tries[6];
  uint32_t n = 0;
  // The previous attractor goes first while it is still seen, which keeps the kart from switching
  // between targets. The range check matters because the category, -1 when there is none, is used
  // to look up settings.
  if (attractorSeen != 0 && attractorCategory >= 0 && attractorCategory < static_cast<int32_t>(kCategories))
    tries[n++] = {static_cast<AvoidanceCategory>(attractorCategory), attractorTarget};
  for (AvoidanceCategory c : {AvoidanceCategory::kGates, AvoidanceCategory::kPurchaseGates, AvoidanceCategory::kBoostJumps,
                              AvoidanceCategory::kPickups, AvoidanceCategory::kStars}) {
    if (c == AvoidanceCategory::kPurchaseGates && willBuyGate == 0) continue;
    tries[n++] = {c, targetSlots[static_cast<uint32_t>(c)]};
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (isZero(tries[i].at)) continue;
    const float lo = settings().get(tries[i].category, AvoidanceField::kMinRadius);
    const float hi = settings().get(tries[i].category, AvoidanceField::kMaxRadius);
    // Ability moves the radius between its limits: 1 to 3 at ability 0.5 gives 2.
    const AvoidanceOffer offer = offerOf(tries[i].category, tries[i].at, lo + (hi - lo) * ability(tries[i].category), 0);
    if (driver->avoidance.offerSingle(offer) != AIAvoidanceState::kStored) continue;
    attractorTarget = tries[i].at;
    attractorCategory = static_cast<int32_t>(tries[i].category);
    return;
  }
}

void AIPerception::avoidTrackExtents() {
  AIRaceView* v = view();
  if (trackNode == nullptr || v == nullptr) return;
  for (uint32_t i = 0; i < 2; ++i) {
    AITrackExtent& e = trackExtents[i];
    KtVector3 n;
    float offset = 0.0f;
    if (!v->getBoundaryPlane(trackNode, i, n, offset)) continue;
    // The plane is stored before distance() is called, since that works on the record's own plane.
    e.planeNormal = n, e.planeOffset = offset, e.hasPlane = 1;
    const float d = e.distance(position);
    // Distance is negative inside. At d = -3 the foot lies 3 along the normal, on the plane; at d
    // = -0.05 or outside, it is put 0.1 beyond the kart so that it never coincides with it.
    const float a = d < -0.1f ? -d : 0.1f;
    e.foot = add(position, scale(n, a));
    e.inward = scale(n, -1.0f);
    // The operands swap with the side, so two opposite normals give the same direction along the
    // track.
    e.along = i == 0 ? cross(n, worldUp) : cross(worldUp, n);
  }
}
