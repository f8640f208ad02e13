// The projectile steering behaviours: thrust, route-line following with the corner factor, and
// the chase of a kart along a Catmull-Rom curve.
#include "weapons/steering/projectile_steering.h"

#include "ai/spline.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_physics.h"
#include "kart/weapon_ray_cast.h"
#include "track/surface_material_properties.h"
#include "track/track_space.h"
#include "ui/utils/utils.h"
#include "weapons/steering/steering_vectors.h"

#include <cfloat>
#include <cmath>

namespace {
// One shared copy for every projectile. get() hands out a reference to it, so a reload changes the
// values in place for whoever still holds that reference.
ProjectileSteeringValues s_values;

// The order must match the Single enum, because load() fills singles[i] from name i and read()
// indexes by the enum value. Insert or move an entry in both places together, or one setting is
// silently read as another.
constexpr const char* kSingleNames[ProjectileSteeringValues::kSingleCount] = {
    "weapon_debug.homingprojectile.lookahead",
    "weapon_debug.homingprojectile.contactsplinedepth",
    "weapon_debug.ricochetprojectile.stickytargetheight",
    "weapon_debug.ricochetprojectile.contactfrontdistance",
    "weapon_debug.homingprojectile.Cornering.maximumLookahead",
    "weapon_debug.homingprojectile.Cornering.subdivideTriggerAngle",
    "weapon_debug.homingprojectile.Cornering.subdivideSections",
    "weapon_debug.homingprojectile.Cornering.maximumSpeedModifier",
    "weapon_debug.homingprojectile.closingspeed",
};

void loadLaw(SteeringLawValues& law, const GameValueDatabase* database, const char* path, const char* instance) {
  GameValueCollection collection(database, path, "SteeringVelocity");
  uint8_t found = 0;
  GameValueCollection view = collection.findInstanceByName(instance, &found);
  law.load(view, instance);
}

// Looks at x, y and z only; w takes no part in the test.
bool hasNaN(const KtVector4& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

KtMatrix4 axesOf(const KtQuaternion& orientation) {
  KtMatrix4 m;
  Utils::rotationFromQuaternion(m, orientation);
  return m;
}

} // namespace

// Accepts null, so lineOf() can pass a volume's list straight through and callers need only test
// the resulting line.
Spline* steeringRouteLine(const TrackSpaceVolumeList* route) { return route != nullptr ? route->powerupLine : nullptr; }

namespace {
Spline* lineOf(const TrackSpaceVolume* volume) { return volume != nullptr ? steeringRouteLine(volume->list) : nullptr; }
} // namespace

// The line must not be null; the callers test it first. distanceSquared starts at FLT_MAX as a
// "nothing written" mark. The walk's own result is ignored, and success is judged by whether that
// mark was replaced.
bool steeringNearest(Spline* line, const KtVector4& position, TrackSpaceVolume* volume, SplinePoint& out, bool gridOnly) {
  SplineQuery query;
  query.position = KtVector3{position.x, position.y, position.z, 0.0f};
  query.acceptDistance = 0.25f;
  query.volume = volume;
  out = SplinePoint{};
  out.distanceSquared = FLT_MAX;
  if (line->findNearestInGrid(query, out)) return true;
  if (!gridOnly) (void)line->findNearestFromHint(query, out);
  return out.distanceSquared < FLT_MAX;
}

void evaluateCatmullRom(KtVector4& out, float t, const KtVector4& p0, const KtVector4& p1, const KtVector4& p2,
                        const KtVector4& p3) {
  const float t2 = t * t, t3 = t2 * t;
  // The four weights sum to 1 for any t. At t = 0 they are 0, 1, 0, 0, which gives p1, and at t =
  // 1 they give p2. At t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625, so the outer points push
  // the curve away from themselves.
  const float w0 = 0.5f * (-t + 2.0f * t2 - t3);
  const float w1 = 0.5f * (2.0f - 5.0f * t2 + 3.0f * t3);
  const float w2 = 0.5f * (t + 4.0f * t2 - 3.0f * t3);
  const float w3 = 0.5f * (t3 - t2);
  out = KtVector4{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y,
                  w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z, 1.0f};
}

// Starts from a cleared set so that no handle from an earlier database survives. loaded is set
// even for a null database: every value then reads as 0, and get() does not try again until the
// process has a different database.
void ProjectileSteeringValues::load(const GameValueDatabase* database) {
  forget();
  s_values.database = database;
  s_values.loaded = 1;
  if (database == nullptr) return;
  loadLaw(s_values.spline, database, "weapon_debug.homingprojectile", "SplineSteering");
  loadLaw(s_values.shortcut, database, "weapon_debug.homingprojectile", "ShortcutSplineSteering");
  loadLaw(s_values.target, database, "weapon_debug.homingprojectile", "TargetSteering");
  loadLaw(s_values.thrust, database, "weapon_debug.ricochetprojectile", "ThrustSteering");
  for (uint32_t i = 0; i < kSingleCount; ++i) s_values.singles[i] = database->lookup(kSingleNames[i]);
}

void ProjectileSteeringValues::forget() { s_values = ProjectileSteeringValues{}; }

// Databases are compared by address. Values loaded by hand from a database that is not the
// process's current one are therefore replaced at the next call.
const ProjectileSteeringValues& ProjectileSteeringValues::get() {
  const GameValueDatabase* current = GameValueDatabase::instance();
  if (s_values.loaded == 0 || s_values.database != current) load(current);
  return s_values;
}

// A setting the database does not have reads as 0 rather than failing, so callers must cope with a
// zero look-ahead, angle or section count.
float ProjectileSteeringValues::read(Single which) const {
  const GameValueEntry* entry = singles[which];
  return entry != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f;
}

void ThrustSteering::update(float, float, const KtVector4& position, const KtQuaternion& orientation,
                            const KtVector4& currentVelocity, KtPhysicsWorld*, int32_t mode) {
  const ProjectileSteeringValues& values = ProjectileSteeringValues::get();
  const float front = values.read(ProjectileSteeringValues::kContactFrontDistance);
  const KtMatrix4 axes = axesOf(orientation);
  // While touching a surface, the aim is at the touch point raised along the projectile's own up
  // axis, but only the direction to it counts: targetPoint is always placed contactFrontDistance
  // away from the projectile.
  if (contact != nullptr && contact->hasContact != 0) {
    const KtVector4& side = axes.col[0];
    const KtVector4 lifted = Utils::add(contact->point, Utils::scale(axes.col[1], values.read(ProjectileSteeringValues::kStickyTargetHeight)));
    targetPoint = SteeringVectors::asPoint(Utils::add(position, Utils::scale(Utils::normalise(Utils::sub(lifted, position)), front)));
    // the surface normal with its side component gone; across it from the side, the way along the surface
    const KtVector4 planeNormal = Utils::normalise(Utils::sub(contact->normal, Utils::scale(side, Utils::dot(side, contact->normal))));
    // With side (1,0,0) and a surface normal of (0,1,0) the cross product is (0,0,1), the
    // projectile's forward. Swapping the operands would send it backwards along the surface. The
    // length is the member speed, since the parameter of that name is unnamed here.
    const KtVector4 wanted = Utils::scale(Utils::normalise(Utils::cross(side, planeNormal)), speed);
    SteeringVelocity::solve(position, currentVelocity, targetPoint, wanted, values.thrust.timeToAct(), speed,
                            values.thrust.limitMin(), values.thrust.blend(), velocity);
    return;
  }
  const KtVector4 direction = mode == 1 ? Utils::normalise(axes.col[2]) : Utils::normalise(currentVelocity);
  targetPoint = SteeringVectors::asPoint(Utils::add(position, Utils::scale(direction, front)));
  // Free flight does not use the thrust law's game values. The constants fill the same argument
  // places as time to act, upper limit, lower limit and blend in the other solve calls, and the
  // current velocity is also the wanted one.
  SteeringVelocity::solve(position, currentVelocity, targetPoint, currentVelocity, 0.1f, 100.0f, 20.0f, 1.0f, velocity);
}

// trackSpace, speed, referenceSpeed and the last velocity are kept. Resetting thrust also drops
// its contact pointer, so the owner has to set that again if the projectile is to hug a surface.
void SplineSteering::reset() {
  onMainRoute = 0;
  volume = nullptr;
  reversed = 0;
  followReversed = 0;
  cornerFactor = 0.0f;
  triedMainRoute = 0;
  thrust.reset();
}

void SplineSteering::findVolume(const KtVector4& position) {
  const KtVector4 at = SteeringVectors::asPoint(position);
  // The previous volume and the route flag are passed on, so the search continues from the last
  // result. A vip volume is swapped for a main-route one at the same place. If there is none,
  // triedMainRoute stays set until reset() and the vip route is followed from then on.
  volume = trackSpace->findVolumeAt(at, volume, onMainRoute);
  if (volume != nullptr && volume->list != nullptr && volume->list->vip != 0 && triedMainRoute == 0) {
    // a vip route is for karts that earned it: back onto the main route where it overlaps
    if (TrackSpaceVolume* main = trackSpace->findVolumeAt(at, nullptr, 1)) volume = main;
    else triedMainRoute = 1;
  }
  // Last attempt: without the previous volume and without asking for the main route, so a
  // projectile that has left its route can pick up whichever volume holds it now.
  if (volume == nullptr) {
    onMainRoute = 0;
    volume = trackSpace->findVolumeAt(at, nullptr, 0);
  }
}

// Runs the thrust behaviour in mode 1 and copies its result, so the owner reads targetPoint and
// velocity from the same members either way. The null world is fine because thrust does not read
// it. A NaN result is replaced by the current velocity.
void SplineSteering::fallBack(const KtVector4& position, const KtQuaternion& orientation, const KtVector4& currentVelocity) {
  thrust.speed = speed;
  thrust.update(thrust.speed, 0.0f, position, orientation, currentVelocity, nullptr, 1);
  targetPoint = thrust.targetPoint;
  velocity = hasNaN(thrust.velocity) ? currentVelocity : thrust.velocity;
}

// A chased kart on the shortcut (or pit lane) that branches off here leads the projectile onto it.
Spline* SplineSteering::followChasedKart(Spline* line, Kart* chasedKart) {
  TrackSpaceVolume* kartVolume = chasedKart != nullptr ? chasedKart->getProgress().getCurrentVolume() : nullptr;
  if (kartVolume == nullptr || volume->branchStarts.isEmpty()) return line;
  // The links are copied before they are read, from the volume's own allocator.
  KtVector<TrackSpaceVolume*> links(volume->getAllocator());
  // A non-zero result means the allocation failed. The projectile then stays on the line it
  // already had.
  if (links.setCapacity(volume->branchStarts.count(), volume->branchStarts.count()) != 0) {
    KtError::setLast(KtErr::kNoMemory);
    KtLog::warning("GAME", "SplineSteering: no room to copy the linked volumes; the shortcut is not checked\n");
    return line;
  }
  for (TrackSpaceVolume* link : volume->branchStarts) (void)links.append(link);
  // Only the first branch is considered. The index is valid because an empty list returned
  // earlier.
  TrackSpaceVolume* linked = links[0];
  const TrackSpaceVolumeList* linkedRoute = linked->list;
  const TrackSpaceVolumeList* kartRoute = kartVolume->list;
  // Both type and index must match: a kart on shortcut 2 does not draw the projectile into
  // shortcut 1. A vip pit lane is refused as well.
  if (linkedRoute == nullptr || kartRoute == nullptr || linkedRoute->index != kartRoute->index) return line;
  const bool shortcut = linkedRoute->type == TrackSpaceVolumeList::kShortcut && kartRoute->type == TrackSpaceVolumeList::kShortcut;
  const bool pitLane = linkedRoute->type == TrackSpaceVolumeList::kPitLane && kartRoute->type == TrackSpaceVolumeList::kPitLane &&
                       linkedRoute->vip == 0;
  if (!shortcut && !pitLane) return line;
  // Line, volume and flag change together. With the flag still set, nearestOnRoute() would not
  // hand over at the end of the branch and the main-route law would be used on it.
  onMainRoute = 0;
  volume = linked;
  return lineOf(linked);
}

// The nearest point on line; near the end of a side route the main route's line takes over.
bool SplineSteering::nearestOnRoute(Spline*& line, const KtVector4& position, SplinePoint& nearest) {
  bool found = steeringNearest(line, position, volume, nearest);
  if (volume != nullptr && volume->list != nullptr && volume->list->type == TrackSpaceVolumeList::kMain) onMainRoute = 1;
  if (onMainRoute != 0 || !(nearest.distance + 10.0f > line->getLength())) return found;
  onMainRoute = 1;
  const TrackSpaceVolumeList* main = trackSpace->findVolumeList(TrackSpaceVolumeList::kMain, 0);
  line = steeringRouteLine(main);
  if (line == nullptr) return false;
  if (TrackSpaceVolume* onMain = trackSpace->findVolumeAt(SteeringVectors::asPoint(position), nullptr, 1)) volume = onMain;
  return steeringNearest(line, position, volume, nearest);
}

void SplineSteering::update(float dt, const KtVector4& position, const KtQuaternion& orientation, const KtVector4& currentVelocity,
                            KtPhysicsWorld* world, Kart* chasedKart, uint8_t probeGround) {
  const ProjectileSteeringValues& values = ProjectileSteeringValues::get();
  if (trackSpace != nullptr) findVolume(position);
  Spline* line = trackSpace != nullptr ? lineOf(volume) : nullptr;
  if (volume == nullptr || line == nullptr) return fallBack(position, orientation, currentVelocity);
  line = followChasedKart(line, chasedKart);
  SplinePoint nearest;
  // The order matters: nearestOnRoute() can swap the line, so the length is tested afterwards on
  // the line that will be used. A positive length is needed for the divisions below.
  if (line == nullptr || (reversed != 0 && followReversed == 0) || !nearestOnRoute(line, position, nearest) || !(line->getLength() > 0.0f))
    return fallBack(position, orientation, currentVelocity);
  // Computed before solve() runs, so the member velocity read inside is still the previous result,
  // while the speed passed in is the current one. The factor is only stored here; it does not
  // scale this velocity.
  cornerFactor = getCornerFactor(position, Utils::length(currentVelocity), volume);
  const float sign = reversed != 0 ? -1.0f : 1.0f;
  const float length = line->getLength();
  float ahead = nearest.distance + values.read(ProjectileSteeringValues::kLookahead) * sign;
  // The line is treated as a closed loop. With length 1000 and a look-ahead of 30, a projectile at
  // 990 aims at 20, and a reversed one at 10 aims at 980. A single wrap suffices as long as the
  // look-ahead is shorter than the line.
  if (ahead / length >= 1.0f) ahead -= length;
  else if (ahead / length <= 0.0f) ahead += length;
  SplinePoint sample = nearest;
  if (!line->sampleAtDistance(ahead, sample)) sample = nearest;
  const KtVector4 s = SteeringVectors::point3(sample.point);
  const KtVector4 tangent = SteeringVectors::direction3(sample.tangent);
  KtVector4 wanted;
  splinePoint = s;
  const KtVector4 dir = Utils::normalise(Utils::scale(tangent, sign));
  if (probeGround == 0) {
    onGround = 0;
    const KtVector4 up = Utils::normalise(Utils::cross(tangent, SteeringVectors::direction3(sample.horizontalNormal)));
    // Moves the line point along up to the projectile's own height, so the line steers sideways
    // and forwards but not up or down. With up (0,1,0), a line point at height 2 and a projectile
    // at height 5, the target is at height 5.
    targetPoint = SteeringVectors::asPoint(Utils::sub(s, Utils::scale(up, Utils::dot(Utils::sub(s, position), up))));
    wanted = Utils::normalise(Utils::add(dir, Utils::scale(up, Utils::dot(up, dir))));
  } else {
    const KtVector4 up = volume->getStartTransform().col[1];
    probeEnd = SteeringVectors::asPoint(Utils::sub(s, Utils::scale(up, values.read(ProjectileSteeringValues::kContactSplineDepth))));
    WeaponRayHit hit;
    // The ray runs from the line point down the volume's up axis, not from the projectile. A hit
    // on a surface that is not driveable counts as no ground, and the projectile then keeps its
    // current course for this frame.
    if (weaponCastRay(world, s, probeEnd, 15, hit) && hit.driveable()) {
      onGround = 1;
      groundPoint = SteeringVectors::asPoint(hit.position);
      const KtVector4 n = hit.normal;
      targetPoint = SteeringVectors::asPoint(Utils::add(hit.position, Utils::scale(n, values.read(ProjectileSteeringValues::kStickyTargetHeight))));
      wanted = Utils::normalise(Utils::add(dir, Utils::scale(n, Utils::dot(n, dir))));
    } else {
      onGround = 0;
      targetPoint = SteeringVectors::asPoint(Utils::add(position, Utils::scale(currentVelocity, dt)));
      wanted = currentVelocity;
    }
  }
  // Chosen after followChasedKart() and nearestOnRoute() have settled the flag, so the law fits
  // the line actually followed.
  const SteeringLawValues& law = onMainRoute != 0 ? values.spline : values.shortcut;
  SteeringVelocity::solve(position, currentVelocity, targetPoint, wanted, law.timeToAct(), law.limitMax(), law.limitMin(),
                          law.blend(), velocity);
  // A NaN must not stay in velocity, because the next getCornerFactor() call reads it back.
  if (hasNaN(velocity)) velocity = currentVelocity;
}

// Returns 0 without touching reversed when there is no track space or volume, so the earlier
// direction stands.
int32_t SplineSteering::updateDirection(const KtVector4& position, const KtQuaternion& orientation) {
  if (trackSpace == nullptr) return 0;
  volume = trackSpace->findVolumeAt(SteeringVectors::asPoint(position), volume, onMainRoute);
  Spline* line = lineOf(volume);
  if (volume == nullptr) return 0;
  SplinePoint nearest;
  // the line's direction where the projectile is; without a line, the volume's own axis
  KtVector4 forward = volume->getStartTransform().col[2];
  if (line != nullptr && steeringNearest(line, position, volume, nearest)) forward = SteeringVectors::direction3(nearest.tangent);
  // Exactly sideways, a dot product of 0, counts as going forward.
  reversed = Utils::dot(forward, axesOf(orientation).col[2]) < 0.0f ? 1 : 0;
  return 1;
}

float SplineSteering::getCornerFactor(const KtVector4& position, float currentSpeed, TrackSpaceVolume* at) {
  const ProjectileSteeringValues& values = ProjectileSteeringValues::get();
  Spline* line = lineOf(at);
  if (at == nullptr || line == nullptr) return 1.0f;
  SplinePoint point;
  // Measures from where the last computed velocity would lead in a tenth of a time unit, so the
  // corner is judged slightly ahead of the projectile.
  if (!steeringNearest(line, Utils::add(position, Utils::scale(velocity, 0.1f)), at, point)) return 1.0f;
  // Scales with speed: at half the reference speed, a maximum of 80 gives 40. The result is not
  // capped, so a faster projectile looks beyond the maximum. Without a reference speed it is 0.
  const float lookahead = referenceSpeed > 0.0f ? currentSpeed / referenceSpeed * values.read(ProjectileSteeringValues::kMaximumLookahead) : 0.0f;
  // Unlike update(), this does not wrap: where the look-ahead would pass the end of the line, no
  // slow-down is given.
  if (point.distance + lookahead >= line->getLength()) return 1.0f;
  const KtVector4 heading = Utils::normalise(velocity);
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
  // hence the clamp.
  const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Utils::dot(heading, SteeringVectors::direction3(point.tangent))));
  if (std::acos(cosine) <= values.read(ProjectileSteeringValues::kSubdivideTriggerAngle) * 3.14159265f / 180.0f) return 1.0f;
  const int32_t sections = static_cast<int32_t>(values.read(ProjectileSteeringValues::kSubdivideSections));
  const float along = point.distance;
  const float step = sections > 0 ? lookahead / static_cast<float>(sections) : 0.0f;
  float largest = 0.0f;
  // Samples start at the nearest point and stop one step short of the full look-ahead: 40 units in
  // 4 sections are sampled at 0, 10, 20 and 30. With no sections the loop is skipped and the
  // factor is 1.
  for (int32_t i = 0; i < sections; ++i) {
    (void)line->sampleAtDistance(along + static_cast<float>(i) * step, point);
    KtVector3 direction;
    line->getSegmentDirection(direction, point.segmentIndex, point.t);  // t as the nearest-point query left it
    const float c = std::fmax(-1.0f, std::fmin(1.0f, Utils::dot(SteeringVectors::direction3(direction), heading)));
    largest = std::fmax(largest, std::acos(c) / 3.14159265f);
  }
  const float modifier = values.read(ProjectileSteeringValues::kMaximumSpeedModifier);
  // largest is the sharpest angle as a share of 180 degrees. With a modifier of 0.6, a 90 degree
  // turn gives 1 - 0.5 * 0.4 = 0.8, and a full reversal gives 0.6.
  return 1.0f - largest * (1.0f - modifier);
}

void TargetSteering::update(float dt, const KtVector4& position, const KtQuaternion&, const KtVector4& currentVelocity,
                            KtPhysicsWorld*) {
  const ProjectileSteeringValues& values = ProjectileSteeringValues::get();
  const SteeringLawValues& law = values.target;
  KtVector4 wanted = currentVelocity;
  if (target == nullptr) {
    targetPoint = SteeringVectors::asPoint(Utils::add(position, Utils::scale(currentVelocity, dt)));
  } else {
    // Kept as a local copy because at and forward below refer into it.
    const KtMatrix4 body = target->getPhysics().getTransform();
    const KtVector4& at = body.col[3];
    const KtVector4& forward = body.col[2];
    const float distance = Utils::length(Utils::sub(position, at));
    closeness = std::fmax(0.0f, std::fmin(1.0f, (distance - 5.0f) / 35.0f));
    const float sign = reversed != 0 ? -1.0f : 1.0f;
    const KtVector4 heading = Utils::normalise(currentVelocity);
    // Zero when the projectile already flies the way the target faces, which puts p0 on the
    // projectile and p3 on the target. Headings at 90 degrees or more to it count the same, so the
    // bend then depends on distance alone.
    const float k = closeness * (1.0f - std::fmax(0.0f, std::fmin(1.0f, Utils::dot(heading, forward))));
    const KtVector4 p0 = Utils::sub(position, Utils::scale(heading, 200.0f * k));
    const KtVector4 p3 = Utils::add(at, Utils::scale(forward, 300.0f * k * sign));
    // At 22.5 units closeness is 0.5 and the point is taken halfway along the curve. If the
    // headings are also perpendicular, k is 0.5, placing p0 100 units behind the projectile and p3
    // 150 units ahead of the target. The point slides towards the target as the gap closes.
    evaluateCatmullRom(targetPoint, 1.0f - closeness, p0, position, at, p3);
    // The wanted velocity is the target's own, scaled by closingSpeed, so a value above 1 asks for
    // more speed than the kart has.
    wanted = Utils::scale(target->getPhysics().getLinearVelocity(), values.read(ProjectileSteeringValues::kClosingSpeed));
  }
  SteeringVelocity::solve(position, currentVelocity, targetPoint, wanted, law.timeToAct(), law.limitMax(), law.limitMin(),
                          law.blend(), velocity);
}
