// The action selector: progress and stuck timers, the action by the kart's state and route, the
// re-plan of the line, shortcut and pit-lane choices, the start and the pack speed.
#include "ai/ai_action_selector.h"

#include "ai/ai_abilities.h"
#include "ai/ai_constants_set.h"
#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_context.h"
#include "ai/ai_route_source.h"
#include "ai/ai_spline_set.h"
#include "ai/ai_vector_ops.h"
#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>

using namespace AIVec;

namespace {
// The start choice's three options and the start hold's two: centre and width over the ability.
constexpr float kStartChoice[3][2] = {{0.0f, 0.65f}, {0.5f, 0.45f}, {1.0f, 0.65f}};
constexpr float kStartHold[2][2] = {{0.0f, 0.65f}, {1.0f, 0.65f}};

// The null test sits in the loop condition, so a null line matches nothing, even where the family
// itself returns a null entry.
template <class Family>
bool inFamily(const Spline* line, uint32_t count, Family at) {
  for (uint32_t i = 0; line != nullptr && i < count; ++i)
    if (at(i) == line) return true;
  return false;
}
} // namespace

// Copies the set pointer once per race. It may stay null here, which is why the lookups below fall
// back to the world system's set.
void AIDriverLines::prepareForRace() { splineSet = driver != nullptr ? driver->splineSet : nullptr; }

// The track line stands in only for index 0 of a set without racing lines. With none loaded, 0
// gives the track line and 1 gives null; with some loaded, an index that yields no line gives
// null.
Spline* AIDriverLines::getRacingLine(uint32_t i) const {
  // a race begun without its links still has the AI world's set
  const AISplineSet* set = splineSet;
  if (set == nullptr && driver != nullptr && driver->worldSystem != nullptr) set = driver->worldSystem->getSplineSet();
  if (set == nullptr) return nullptr;
  if (Spline* line = set->getRacingLine(i)) return line;
  return i == 0 && set->getRacingLineCount() == 0 ? set->getTrackLine() : nullptr;
}

// Accepts the track line even when the set has racing lines, although getRacingLine() would not
// hand it out then. decideAction() relies on this test to tell whether the current line may be
// kept without a re-plan.
bool AIDriverLines::isRacingLine(const Spline* line) const {
  const AISplineSet* set = splineSet;
  if (set == nullptr && driver != nullptr && driver->worldSystem != nullptr) set = driver->worldSystem->getSplineSet();
  if (set == nullptr || line == nullptr) return false;
  return line == set->getTrackLine() || inFamily(line, set->getRacingLineCount(), [set](uint32_t i) { return set->getRacingLine(i); });
}

namespace {
// The same fallback as in getRacingLine(), for the searches that need the whole set: the race's
// own set first, then the AI world's, else null.
const AISplineSet* setOf(const AIDriverLines& lines) {
  if (lines.splineSet != nullptr) return lines.splineSet;
  return lines.driver != nullptr && lines.driver->worldSystem != nullptr ? lines.driver->worldSystem->getSplineSet() : nullptr;
}

// Two volumes of one route: the same first volume of their route.
bool sameRoute(const SplineVolumeSpace& space, const TrackSpaceVolume* a, const TrackSpaceVolume* b) {
  // The count is tested before the comparison so that a volume belonging to no route never matches
  // another one through an empty list.
  return a != nullptr && b != nullptr && space.getRouteVolumeCount(a) != 0 && space.getRouteVolume(a, 0) == space.getRouteVolume(b, 0);
}

// Finds the line whose entry volume lies on the same route as routeVolume, so callers may pass a
// volume from anywhere along the route. The first match wins; a null set or a set without a route
// source gives null.
template <class Family>
Spline* lineOfRoute(const AISplineSet* set, const TrackSpaceVolume* routeVolume, uint32_t count, Family at) {
  const AIRouteSource* space = set != nullptr ? set->getRouteSource() : nullptr;
  for (uint32_t i = 0; space != nullptr && i < count; ++i)
    if (Spline* line = at(i); line != nullptr && sameRoute(*space, line->getEntryVolume(), routeVolume)) return line;
  return nullptr;
}

// The nearest point of line among its segments filed under volume (the grid search).
bool nearestInGrid(Spline* line, const KtVector4& point, TrackSpaceVolume* volume, AINearbySpline& out) {
  // Callers pass the result of a line lookup straight in, so a null line is an ordinary miss. On a
  // miss, out is left untouched.
  if (line == nullptr) return false;
  SplineQuery query;
  query.position = {point.x, point.y, point.z, 0.0f};
  query.volume = volume;
  SplinePoint found;
  if (!line->findNearestInGrid(query, found)) return false;
  out.spline = line;
  out.distanceAlong = found.distance;
  out.point = {found.point.x, found.point.y, found.point.z, 0.0f};
  out.distanceSquared = found.distanceSquared;
  return true;
}
} // namespace

// Any volume of the shortcut's route will do as the argument, since routes are compared by their
// first volume.
Spline* AIDriverLines::findShortcutLine(const TrackSpaceVolume* routeVolume) const {
  const AISplineSet* set = setOf(*this);
  return set != nullptr ? lineOfRoute(set, routeVolume, set->getShortcutCount(), [set](uint32_t i) { return set->getShortcut(i); }) : nullptr;
}

Spline* AIDriverLines::findPitLaneLine(const TrackSpaceVolume* routeVolume) const {
  const AISplineSet* set = setOf(*this);
  return set != nullptr ? lineOfRoute(set, routeVolume, set->getPitLaneCount(), [set](uint32_t i) { return set->getPitLane(i); }) : nullptr;
}

// Writes at most maxCount entries and returns how many. The result follows the order of routes and
// their volumes, not distance, and a route can appear more than once when several of its volumes
// contain the point.
uint32_t AIDriverLines::findNearbyLinePoints(const KtVector4& point, float maxDistanceSquared, AINearbySpline* out,
                                             uint32_t maxCount) const {
  const AISplineSet* set = setOf(*this);
  const AIRouteSource* space = set != nullptr ? set->getRouteSource() : nullptr;
  if (space == nullptr || out == nullptr) return 0;
  const KtVector3 at{point.x, point.y, point.z, 0.0f};
  uint32_t written = 0;
  for (uint32_t r = 0; r < space->getAIRouteCount() && written < maxCount; ++r) {
    AIRoute route;
    if (!space->getAIRoute(r, route) || route.entry == nullptr) continue;
    for (uint32_t n = 0; n < space->getRouteVolumeCount(route.entry) && written < maxCount; ++n) {
      TrackSpaceVolume* node = space->getRouteVolume(route.entry, n);
      // The containment test comes before the line search, so the grid is searched only for
      // volumes that hold the point.
      if (node == nullptr || space->testSplineVolumeContains(at, node) == nullptr) continue;
      AINearbySpline found;
      bool kept = false;
      // Kind 1 is a pit lane, 2 a shortcut and 0 the main route; another kind keeps nothing and
      // writes no entry.
      if (route.kind == 1 || route.kind == 2) {
        kept = nearestInGrid(route.kind == 1 ? findPitLaneLine(node) : findShortcutLine(node), point, node, found);
      } else if (route.kind == 0) {
        // every racing line is searched; the last one found stands for the main route
        for (uint32_t i = 0; i < set->getRacingLineCount(); ++i) {
          AINearbySpline candidate;
          if (nearestInGrid(set->getRacingLine(i), point, node, candidate)) found = candidate, kept = true;
        }
      }
      // The limit is squared and strict: with maxDistanceSquared at 100, a point 10 units away is
      // dropped and one 9.9 units away (98.01) is kept.
      if (kept && found.distanceSquared < maxDistanceSquared) out[written++] = found;
    }
  }
  return written;
}

// Random numbers go through m_draw, which starts as Utils::randomFloat and can be swapped; clear()
// takes care to keep a swapped one.
AIActionSelector::AIActionSelector(AIDriver* owner) : driver(owner), lines(owner), m_draw(&Utils::randomFloat) {}

// The decision is stored in the driver, not here, so the executor reads the same object this class
// writes. It needs a non-null driver.
AIActionSelection& AIActionSelector::sel() const { return driver->selection; }

AIRaceView* AIActionSelector::view() const {
  return driver != nullptr && driver->manager != nullptr ? driver->manager->getRaceView() : nullptr;
}

float AIActionSelector::tuning(AITuning key) const {
  AIRaceView* v = view();
  return v != nullptr ? v->getTuning(driver->kartIndex, key) : 0.0f;
}

// Fails when there is no race view. Code that has seen it return true may therefore use view()
// without testing it again, as keepStart() and returnToRacingLine() do.
bool AIActionSelector::kartState(AIKartState& out) const {
  AIRaceView* v = view();
  return v != nullptr && v->getKartState(driver->kartIndex, out);
}

void AIActionSelector::prepareForRace() { lines.prepareForRace(); }

// The race speed is cached here. A changed tuning value does not reach decideAction() or
// packSpeed() until this is called again.
void AIActionSelector::refreshBaseSpeed() { baseSpeed = tuning(AITuning::kRaceSpeedTarget); }

int32_t AIActionSelector::getAction() const { return sel().action; }
int32_t AIActionSelector::getFollowTarget() const { return sel().followKart; }
Spline* AIActionSelector::getLine() const { return sel().line; }
float AIActionSelector::getTargetSpeed() const { return sel().targetSpeed; }
int32_t AIActionSelector::getPowerupDecision() const { return sel().powerupDecision; }
uint8_t AIActionSelector::getReleaseBoost() const { return sel().releaseBoost; }
int32_t AIActionSelector::getStartChoice() const { return sel().startChoice; }
bool AIActionSelector::isDriving() const { return sel().isDriving(); }

// Assigning a fresh selector wipes every field, so the owner and the draw function are saved
// first. The selection lives in the driver and has to be reset separately.
void AIActionSelector::clear() {
  AIDriver* owner = driver;
  Draw keep = m_draw;
  *this = AIActionSelector(owner);
  m_draw = keep;
  if (owner != nullptr) owner->selection = AIActionSelection{};
}

// Both choices are rebuilt from nothing on each call, so no weights carry over from an earlier
// start. The options are set first, then the starting ability is applied, then one is picked, and
// the results are copied to the selection for the executor.
void AIActionSelector::rollStartChoices() {
  const float a = driver->getAbility(AIAbility::kStarting);
  startChoice = AIWeightedChoice{};
  for (int32_t i = 0; i < 3; ++i) startChoice.setOption(i, kStartChoice[i][0], kStartChoice[i][1]);
  startChoice.update(a);
  startChoice.pick();
  startHold = AIWeightedChoice{};
  for (int32_t i = 0; i < 2; ++i) startHold.setOption(i, kStartHold[i][0], kStartHold[i][1]);
  startHold.update(a);
  startHold.pick();
  sel().startChoice = startChoice.getChosen();
  sel().startHold = startHold.getChosen();
}

void AIActionSelector::activate() {
  AIActionSelection& s = sel();
  AIKartState kart;
  AIKartPose pose;
  AIRaceView* v = view();
  s.line = lines.getRacingLine(0);
  clock = 0.0;
  // progress counts from where the kart stands
  lastProgress = kartState(kart) && kart.hasProgress ? kart.raceDistance : 0.0f;
  if (kartState(kart) && kart.hasProgress && kart.lap == 0 && v != nullptr && v->getKartPose(driver->kartIndex, pose)) {
    // The same random r moves the steering target forwards and the path's end backwards. With r =
    // 2 the target lies 2 units ahead of the grid position and the path ends at kStartPathLength -
    // 2.
    const float r = m_draw(0.0f, kStartPathJitter);
    startOrigin = point(pose.world.col[3]);
    startDirection = point(pose.world.col[2]);
    s.startTarget = add(startOrigin, scale(startDirection, r));
    startEnd = add(startOrigin, scale(startDirection, kStartPathLength - r));
    s.action = AIActionSelection::kStart;
    rollStartChoices();
    return;
  }
  s.action = AIActionSelection::kFollowLine;
  replan = 1;
}

// Unlike activate(), this never chooses the start action, even on lap 0. The line in the selection
// is left as it is; the re-plan requested here replaces it if the kart's route calls for another.
void AIActionSelector::reset() {
  AIActionSelection& s = sel();
  reverseTime = stuckTime = noProgressTime = 0.0;
  s.action = AIActionSelection::kFollowLine;
  s.followKart = -1;
  rollStartChoices();
  startEnd = startOrigin = startDirection = s.startTarget = KtVector3{};
  replan = 1;
  AIKartState kart;
  lastProgress = kartState(kart) && kart.hasProgress ? kart.raceDistance : 0.0f;
  driftBoostLevel = 0;
  s.releaseBoost = 0;
}

// Called with the kind of the route the kart is now on. A re-plan is requested when the kart is
// recovering or when the new kind agrees with the current action; otherwise the replan flag is
// left alone.
void AIActionSelector::routeSwitched(int32_t kind) {
  routeKind = static_cast<uint8_t>(kind);
  const int32_t a = sel().action;
  if (a == AIActionSelection::kRecover || (a == AIActionSelection::kFollowLine && kind == 0) ||
      (a == AIActionSelection::kFollowLineShortcut && kind == 2) || (a == AIActionSelection::kFollowLinePit && kind == 1))
    replan = 1;
  // With the mark at zero, the next update() takes the current race distance as fresh progress
  // once it exceeds kProgressStep, so distances from before the switch cannot make the kart look
  // stuck.
  lastProgress = 0.0f;
  reverseTime = stuckTime = noProgressTime = 0.0;
}

// Tells whether the kart is expected to make progress. While this is false, update() skips
// handleStuck(), so a kart waiting on the grid or halted behind another is not sent into reverse.
bool AIActionSelector::isMoving() const {
  switch (sel().action) {
  case AIActionSelection::kNone:
  case AIActionSelection::kStart: return false;
  case AIActionSelection::kRecover: return driver->perception.getOffTrack() >= kRecoverStuckGate;
  case AIActionSelection::kFollowKart: return driver->executor.getSpeedTarget() != 0.0f;  // a halted follower waits
  default: return true;
  }
}

// Escalates with the time spent without progress: re-plan only if far from the line, then re-plan
// every frame, then reverse, and finally give up. Returns true when it has set the action itself,
// and update() then makes no other decision that frame.
bool AIActionSelector::handleStuck(double dt) {
  AIActionSelection& s = sel();
  if (noProgressTime >= kGiveUpAfter) {
    s.action = AIActionSelection::kGiveUp;
    s.powerupDecision = 0;
    return true;
  }
  if (stuckTime >= kReverseAfter) {
    reverseTime += dt;
    if (reverseTime < kReverseFor) {
      s.action = AIActionSelection::kReverse;
      s.targetSpeed = kReverseSpeed;
      s.powerupDecision = 0;
      return true;
    }
    // The reversing attempt is over and the kart gets another try at driving. noProgressTime is
    // deliberately not cleared here: only progress, a route switch or a reset does that, so a kart
    // that reverses again and again in vain still reaches kGiveUpAfter.
    reverseTime = stuckTime = 0.0;
    replan = 1;
  } else if (stuckTime < kSuspicionTime) {
    // Even a kart that is not suspected of being stuck re-plans when its nearest point on the
    // executor's line is too far away.
    if (driver->executor.getKartPoint().distanceSquared >= kNoLineDistanceSquared) replan = 1;
  } else {
    replan = 1;
  }
  return false;
}

// The order within a frame matters: progress timers first, then the stuck handling that reads
// them, then the normal decisions, and the overrides last on every way out.
void AIActionSelector::update(double dt) {
  AIActionSelection& s = sel();
  clock += dt;
  AIKartState kart;
  if (s.action == AIActionSelection::kNone) {
    // A kart without an action is not trying to move, so its idle time must not count towards
    // reversing or giving up.
    lastProgress = 0.0f;
    reverseTime = stuckTime = noProgressTime = 0.0;
  } else if (kartState(kart) && kart.hasProgress) {
    if (kart.raceDistance < lastProgress - kOriginJump) {
      // the distance's origin moved (the grid stands a lap back until the line is crossed): no kart
      // drives that far backwards in a frame, so it counts as progress
      lastProgress = kart.raceDistance;
      reverseTime = stuckTime = noProgressTime = 0.0;
    } else if (kart.raceDistance > lastProgress + kProgressStep) {
      lastProgress = kart.raceDistance;
      reverseTime = stuckTime = noProgressTime = 0.0;
    } else {
      // lastProgress stays put in this branch, so a slow kart is measured against its last mark
      // rather than the previous frame. Steps smaller than kProgressStep add up and count as
      // progress once their sum exceeds it.
      stuckTime += dt;
      noProgressTime += dt;
    }
  }
  const bool moving = isMoving();
  // recovering below the stuck gate still gives up in the end: a kart stopped off the road
  // would otherwise wait there for good
  if (!moving && s.action == AIActionSelection::kRecover && noProgressTime >= kGiveUpAfter) {
    s.action = AIActionSelection::kGiveUp;
    s.powerupDecision = 0;
    applyOverrides();
    return;
  }
  const bool decided = moving && handleStuck(dt);
  // Giving up is sticky: even if the kart is pushed forwards and the timers clear, no new decision
  // is made, and the action stays until something else sets it, such as reset().
  if (!decided && !(moving && (reverseTime > 0.0 || s.action == AIActionSelection::kGiveUp))) {
    // decideAction() follows the power-up decision because it may cancel a boost while the kart is
    // dodging. packSpeed() comes last because the action step writes targetSpeed, which the pack
    // speed then replaces.
    updateBoostWindow();
    decidePowerup();
    decideDriftBoost();
    decideAction();
    packSpeed();
  }
  applyOverrides();
}

// A value of -1 means no override. A forced action is written into the selection itself, so the
// next frame's update() starts from it as if it had been chosen.
void AIActionSelector::applyOverrides() {
  AIActionSelection& s = sel();
  if (driver->targetSpeedOverride != -1.0f) s.targetSpeed = driver->targetSpeedOverride;
  if (driver->actionOverride != -1) s.action = driver->actionOverride;
}

void AIActionSelector::decideAction() {
  AIActionSelection& s = sel();
  AIRaceView* v = view();
  AIKartPose pose;
  const bool posed = v != nullptr && v->getKartPose(driver->kartIndex, pose);
  // Both early returns leave before replanLine(), so a pending re-plan stays pending until the
  // kart is placed and back near the track.
  if (posed && pose.teleporting) {
    s.action = AIActionSelection::kNone;
    return;
  }
  if (driver->perception.getOffTrack() > kRecoverThreshold) {
    s.action = AIActionSelection::kRecover;
    return;
  }
  switch (s.action) {
  case AIActionSelection::kStart: keepStart(); break;
  case AIActionSelection::kFollowLineShortcut:
  case AIActionSelection::kFollowLinePit: keepRouteLine(s.action); break;
  case AIActionSelection::kFollowKart: {
    AIKartState self, other;
    // The followed kart is kept only while its lead in race distance lies between kFollowBehind
    // and kFollowAhead. Otherwise the re-plan drops it, since replanLine() sets followKart back to
    // -1.
    const bool known = s.followKart >= 0 && kartState(self) && v->getKartState(s.followKart, other);
    const float lead = known ? other.raceDistance - self.raceDistance : 0.0f;
    if (!known || lead < kFollowBehind || lead > kFollowAhead) replan = 1;
    break;
  }
  default:
    // Reversing and recovering also land here once their cause has gone, which is how the kart
    // returns to normal driving.
    s.action = AIActionSelection::kFollowLine;
    s.targetSpeed = baseSpeed;
    // Written as a negated comparison so that a NaN length also leads to a re-plan, not just zero
    // or a negative one.
    if (s.line == nullptr || !lines.isRacingLine(s.line) || !(s.line->getLength() > 0.0f)) replan = 1;
    break;
  }
  replanLine();
  // A kart already on a side route does not look for another. For the rest shortcuts are tried
  // first, and the pit lane only if no shortcut was taken.
  if (s.action != AIActionSelection::kFollowLineShortcut && s.action != AIActionSelection::kFollowLinePit) {
    scanBranches(true);
    if (s.action != AIActionSelection::kFollowLineShortcut) scanBranches(false);
  }
  const int32_t a = s.action;
  // These are the cases in which isDriving() is false; no line is being steered, so there is no
  // dodge to weigh a boost against.
  if (a == AIActionSelection::kNone || a == AIActionSelection::kRecover || (a == AIActionSelection::kStart && s.startHold == 0)) return;
  AIKartState kart;
  const bool boostHeld = kartState(kart) && kart.powerupReady && (kart.heldPowerup == 5 || kart.heldPowerup == 13);  // Overdrive, Tailwind
  if (!boostHeld) return;
  AvoidanceRequest request;
  driver->avoidance.combine(request, 0);
  // a boost while dodging would carry the kart off its line
  if (!isZero(request.offset)) s.powerupDecision = 0, s.releaseBoost = 0;
}

// Keeps the start action while the kart is on lap 0, points along the start direction, has not
// passed the path's end and has clear track ahead. When one of these fails, it goes over to the
// line that activate() already set.
void AIActionSelector::keepStart() {
  AIActionSelection& s = sel();
  AIKartState kart;
  AIKartPose pose;
  AIRaceView* v = view();
  bool keep = kartState(kart) && kart.hasProgress && kart.lap == 0 && v->getKartPose(driver->kartIndex, pose);
  if (keep) {
    const KtVector3 at = point(pose.world.col[3]);
    const KtVector3 path = sub(startEnd, startOrigin);
    const float length2 = dot(path, path);
    // t is how far along the start path the kart has come, as a fraction. On a path 20 units long,
    // 5 units along gives 100 / 400 = 0.25 and the start goes on; 21 units gives 1.05 and ends it.
    // A path of zero length yields 2, which ends the start without dividing by zero.
    const float t = length2 > 0.0f ? dot(sub(at, startOrigin), path) / length2 : 2.0f;
    keep = dot(point(pose.world.col[2]), startDirection) >= kStartAlignment && t <= 1.0f && startPathClear();
  }
  if (!keep) s.action = AIActionSelection::kFollowLine;
  s.targetSpeed = baseSpeed;
}

// Projects the kart forwards by the executor's prediction distance and tests that one point
// against the boundary planes of the current volume and up to kStartPathNodes after it. A positive
// distance is outside the track. Volumes without planes block nothing, and the caller must already
// know that the view exists.
bool AIActionSelector::startPathClear() const {
  AIRaceView* v = view();
  const AIPerception& p = driver->perception;
  const KtVector3 ahead = add(p.getPosition(), scale(p.getForward(), driver->executor.computePredictionDistance()));
  const TrackSpaceVolume* node = p.getTrackNode();
  for (uint32_t n = 0; n <= kStartPathNodes && node != nullptr; ++n, node = v->getNextNode(node)) {
    for (uint32_t i = 0; i < 2; ++i) {
      KtVector3 normal;
      float offset = 0.0f;
      if (v->getBoundaryPlane(node, i, normal, offset) && dot(normal, ahead) - offset > 0.0f) return false;
    }
  }
  return true;
}

void AIActionSelector::keepRouteLine(int32_t action) {
  AIActionSelection& s = sel();
  const bool shortcut = action == AIActionSelection::kFollowLineShortcut;
  AIRaceView* v = view();
  AIRouteInfo route;
  const TrackSpaceVolume* node = driver->perception.getTrackNode();
  const bool onRoute = v != nullptr && node != nullptr && v->getRouteInfo(node, route) && route.kind == (shortcut ? 2 : 1);
  // the route's own line is the shortcut (pit-lane) line made for it
  if (!onRoute || s.line == nullptr || s.line != route.line || driver->executor.getLine() != s.line) {
    replan = 1;
    return;
  }
  if (s.line->getLength() - driver->executor.getKartPoint().distance < kLineEnd) {
    returnToRacingLine();
    return;
  }
  s.targetSpeed = baseSpeed;
  // A closed lane asks for a re-plan only while the last route reported to routeSwitched() was the
  // main one; after a switch to a side route, the kart keeps going.
  if (shortcut && route.vip != 0 && !driver->perception.isLaneOpen() && routeKind == 0) replan = 1;
}

void AIActionSelector::returnToRacingLine() {
  AIActionSelection& s = sel();
  s.action = AIActionSelection::kFollowLine;
  s.line = lines.getRacingLine(0);
  s.targetSpeed = tuning(AITuning::kRaceSpeedBlended);
  AIKartState kart;
  if (kartState(kart) && kart.hasProgress) {
    // Clearing the route and refreshing perception with a zero time step lets the rest of this
    // frame's decision, including the branch scan that follows, work from the main route.
    view()->setKartRoute(driver->kartIndex, nullptr);
    driver->perception.update(0.0f);
  }
}

// The flag is cleared only at the very end, so each early return means another attempt next frame.
// Any attempt also stops the following of a kart.
void AIActionSelector::replanLine() {
  if (replan == 0) return;
  AIActionSelection& s = sel();
  s.followKart = -1;
  AIRaceView* v = view();
  const TrackSpaceVolume* node = driver->perception.getTrackNode();
  AIRouteInfo route;
  AIKartPose pose;
  const bool hasRoute = v != nullptr && v->getKartPose(driver->kartIndex, pose) && pose.hasRoute && node != nullptr;
  if (driver->perception.getOffTrack() > kRecoverThreshold || !hasRoute) {
    s.action = AIActionSelection::kRecover;
    return;
  }
  // a track without route records is one main route
  if (!v->getRouteInfo(node, route)) route.kind = 0;
  Spline* line = nullptr;
  int32_t action = s.action;
  switch (route.kind) {
  case 0: line = lines.getRacingLine(0), action = AIActionSelection::kFollowLine; break;
  case 1: line = route.line, action = AIActionSelection::kFollowLinePit; break;
  case 2:
    if (!replanShortcut(route, line, action)) return;
    break;
  default: return;
  }
  if (line == nullptr) return;
  // The blended speed is set only when the line or action really changes, so a kart that re-plans
  // every frame onto the same line keeps its target speed.
  if (line != s.line || action != s.action) {
    s.line = line, s.action = action;
    s.targetSpeed = tuning(AITuning::kRaceSpeedBlended);
  }
  replan = 0;
}

// Tries the shortcut the kart is on, then the other routes at this spot, then the racing line.
// Only if there is no racing line does it fall back to the current shortcut although it was
// refused; if that line is null, replanLine() keeps the request open.
bool AIActionSelector::replanShortcut(const AIRouteInfo& route, Spline*& line, int32_t& action) {
  AIActionSelection& s = sel();
  const bool recovery = s.action == AIActionSelection::kRecover;
  if (route.line != nullptr && isShortcutEligible(route, 1.0f, true, recovery)) {
    line = route.line, action = AIActionSelection::kFollowLineShortcut;
    return true;
  }
  AIRaceView* v = view();
  TrackSpaceVolume* others[AISplineSet::kShortcutRoom];
  const uint32_t n = v->getOtherRoutes(driver->perception.getTrackNode(), driver->kartIndex, others, AISplineSet::kShortcutRoom);
  for (uint32_t i = 0; i < n; ++i) {
    AIRouteInfo other;
    if (!v->getRouteInfo(others[i], other) || other.line == nullptr || !isShortcutEligible(other, 1.0f, true, recovery)) continue;
    line = other.line, action = AIActionSelection::kFollowLineShortcut;
    return true;
  }
  if (Spline* racing = lines.getRacingLine(0)) {
    line = racing, action = AIActionSelection::kFollowLine;
    v->setKartRoute(driver->kartIndex, nullptr);
    driver->perception.update(0.0f);
    return true;
  }
  line = route.line, action = AIActionSelection::kFollowLineShortcut;
  return true;
}

// Fixed conditions come first and chance last. In replanMode the kart is already at the route, so
// every path returns before the rating x is read and no random number is drawn.
bool AIActionSelector::isShortcutEligible(const AIRouteInfo& route, float x, bool replanMode, bool recovery) {
  const AIPerception& p = driver->perception;
  if (p.hasNoShortcuts()) return false;
  bool flag = false;
  if (p.getHints().getBool(AIHintSet::kShortcutNeedActivation, flag) && flag) {
    const AIWorldSystem* world = driver->worldSystem;
    if (world == nullptr || route.line == nullptr) return false;
    // the shortcut's timer is the one its route line sits at among the set's shortcuts
    const AISplineSet* set = lines.splineSet;
    int32_t index = -1;
    for (uint32_t i = 0; set != nullptr && i < set->getShortcutCount(); ++i)
      if (set->getShortcut(i) == route.line) index = static_cast<int32_t>(i);
    if (!world->isShortcutOpen(index)) return false;
  }
  AIKartState kart;
  const bool known = kartState(kart);
  // The kart must be damaged more than the hint's value; an undamaged kart fails a hint of 0. If
  // the kart's state is unknown, this test is passed over.
  if (float least = 0.0f; p.getHints().getFloat(AIHintSet::kMinDamage, least) && known && kart.damageRatio <= least) return false;
  if (route.aiRecovery != 0 && !recovery) return false;
  if (route.main != 0 && !replanMode) return draw() >= 0.5f;
  if (route.vip != 0) {
    if (!p.isLaneOpen()) return false;
    if (replanMode) return true;
    const AIAbilities* abilities = driver->worldSystem != nullptr ? driver->worldSystem->getAbilities() : nullptr;
    const float chance = abilities != nullptr ? abilities->getPositionProbability(AIPositionProbability::kShortcut, p.getPositionRatio()) : 0.0f;
    return draw() < chance;
  }
  if (route.containsVip == 0) {
    // Counts the boosts at hand: one for a ready power-up of these kinds and one for a drift boost
    // above level 1. A ready power-up 9 with drift level 1 counts 1, enough for a route marked
    // boost but not for one marked boost2.
    const int32_t held = known && kart.powerupReady && (kart.heldPowerup == 5 || kart.heldPowerup == 9 || kart.heldPowerup == 13) ? 1 : 0;
    const int32_t count = held + (driftBoostLevel > 1 ? 1 : 0);
    if ((route.boost != 0 && count < 1) || (route.boost2 != 0 && count < 2)) return false;
    if (replanMode) return true;
  } else if (replanMode) {
    return true;
  }
  const float s = driver->getShortcuts();
  // The rating must lie within kShortcutWindow below the driver's shortcut ability: an ability of
  // 0.8 refuses a rating of 0.9 outright.
  if (x < s - kShortcutWindow || x > s) return false;
  const float r1 = draw(), r2 = draw();
  // From 0.5 upwards both draws must stay within the ability, below that one draw at or above it
  // is enough. For draws spread evenly from 0 to 1, an ability of 0.8 passes the first test 64% of
  // the time, and 0.4 passes the second 84% of the time.
  if (x >= 0.5f) return r1 <= s && r2 <= s && (route.containsVip == 0 || draw() <= kContainsVipChance);
  return r1 >= s || r2 >= s;
}

// Uses no random draw, so the same damage, position and lap always give the same answer for a
// driver.
bool AIActionSelector::decidePit() const {
  const AIPerception& p = driver->perception;
  AIKartState kart;
  AIKartPose pose;
  AIRaceView* v = view();
  if (p.hasNoShortcuts() || !p.isLaneOpen() || !kartState(kart) || !(kart.damageRatio > kPitDamageFloor)) return false;
  // lap is the lap under way (1 from the grid's first crossing): none on the last lap or after it
  if (kart.lap > 0 && static_cast<uint32_t>(kart.lap) >= v->getRaceSettings().laps) return false;
  const int32_t position = v->getKartPose(driver->kartIndex, pose) ? pose.racePosition : 0;
  const bool same = (position < kPitPositionLimit) == (kart.damageRatio > kPitHighDamage);
  // The damage needed depends on the pitting ability p. When position and damage agree (in front
  // and badly damaged, or behind and lightly damaged) it is 0.6p - 0.25, or 0.35 at p = 1;
  // otherwise it is 1.25 - 0.6p, or 0.65 at p = 1.
  const float a = same ? 0.6f : -0.6f, b = same ? -0.25f : 1.25f;
  return kart.damageRatio > driver->getPitting() * a + b;
}

// Takes the first candidate that qualifies, in the order perception lists them, and moves the kart
// onto its route at once.
void AIActionSelector::scanBranches(bool shortcuts) {
  AIPerception& p = driver->perception;
  uint32_t count = 0;
  const AIRouteCandidate* candidates = shortcuts ? p.getShortcutCandidates(count) : p.getPitLaneCandidates(count);
  AIRaceView* v = view();
  for (uint32_t i = 0; i < count && v != nullptr; ++i) {
    AIRouteInfo route;
    if (!v->getRouteInfo(candidates[i].node, route) || route.line == nullptr) continue;
    if (!(shortcuts ? isShortcutEligible(route, candidates[i].rating, false, false) : decidePit())) continue;
    AIActionSelection& s = sel();
    s.action = shortcuts ? AIActionSelection::kFollowLineShortcut : AIActionSelection::kFollowLinePit;
    s.line = route.line;
    s.targetSpeed = tuning(AITuning::kRaceSpeedBlended);
    v->setKartRoute(driver->kartIndex, candidates[i].node);
    p.update(0.0f);
    // Leaving the loop here also matters because p.update() has just run, and the candidate array
    // being read belongs to perception.
    break;
  }
  // The list is emptied whether or not a branch was taken, so a refused candidate is not drawn for
  // again on the next frame from the same entry.
  if (shortcuts) {
    p.clearShortcutCandidates();
  } else {
    p.clearPitLaneCandidates();
  }
}

// Applies only to the actions that follow a line or a kart; reversing, starting and the rest keep
// the speed they were given. With the spread off, the speed set earlier in the frame stands.
void AIActionSelector::packSpeed() {
  AIActionSelection& s = sel();
  const int32_t a = s.action;
  const bool paced = a == AIActionSelection::kFollowLine || a == AIActionSelection::kFollowLineShortcut ||
                     a == AIActionSelection::kFollowLinePit || a == AIActionSelection::kFollowKart;
  if (!paced || driver->raceContext == nullptr || !driver->raceContext->isSpreadEnabled()) return;
  const float f = driver->packBandFactor;
  // The sign of the factor picks the limit for speeding up or slowing down. With a base speed of
  // 60 and a limit of 8, a factor of 0.5 gives 64 and -0.5 gives 56, before the handling limits
  // are applied.
  const float c = driver->getSpread(f > 0.0f ? AISpread::kMaxSpeed : AISpread::kMaxSpeedDec);
  // loaded constants may cross: the upper one wins
  s.targetSpeed = std::min(std::max(baseSpeed + c * f, AiConstantsSet::get(AiConstantsSet::kHandlingMinSpeed)),
                           AiConstantsSet::get(AiConstantsSet::kHandlingMaxSpeed));
}
