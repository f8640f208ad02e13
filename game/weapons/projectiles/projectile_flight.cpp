// The bubbles' shared flight: probes, landing, fall, turn, terrain contacts and the launch frame.
#include "weapons/projectiles/projectile_flight.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_physics.h"
#include "kart/weapon_ray_cast.h"
#include "track/surface_material_properties.h"
#include "weapons/weapons/race_system_weapons.h"
#include "world/camera/kt_camera_component.h"

#include <cmath>

using namespace ProjectileMath;

namespace {
// Carries a bubble along the track, using rays to find the ground. Each step adds the caller's
// velocity and the fall to the position, tries to land a bubble in the air, then turns it to the
// plane under three ground probes or, with no ground, along its fall. The step does not change
// velocity: the caller steers between steps and adds the hover, which reads the probes of the last
// step. Terrain contacts come from a sweep over the last move or from the physics contacts, and
// are sorted into ignored, driveable, flat and wall.
constexpr float kLandingDepthFactor = 0.8f;
constexpr float kWallReach = 0.95f;       // share of the distance to a wall probe 0 may reach
constexpr float kPushOut = 1.1f;          // the terrain push-out's factor on the depth
constexpr float kMinTurn = 0.0001f;       // the turn quaternion's smallest vector part that turns
constexpr uint32_t kLandingGroups = 15;   // groups 0 to 3

// The physics world's answer; a surface without material is not driveable.
bool physicsCast(void* context, const KtVector4& from, const KtVector4& to, bool staticOnly, ProjectileRayHit& out) {
  WeaponRayHit hit;
  if (!weaponCastRay(static_cast<KtPhysicsWorld*>(context), from, to, staticOnly ? kStaticWorldOnly : kLandingGroups, hit)) return false;
  out.point = hit.position;
  out.normal = hit.normal;
  out.fraction = hit.fraction;
  out.driveable = hit.driveable();
  return true;
}

// The product turns by b first and then by a, which turnToward relies on to get a world-space
// difference.
KtQuaternion multiply(const KtQuaternion& a, const KtQuaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

KtQuaternion normalised(const KtQuaternion& q) {
  const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return l > 0.0f ? KtQuaternion{q.x / l, q.y / l, q.z / l, q.w / l} : KtQuaternion{};
}

// v in the frame whose axes are m's columns.
KtVector4 toLocal(const KtMatrix4& m, const KtVector4& v) { return {dot(m.col[0], v), dot(m.col[1], v), dot(m.col[2], v), 0.0f}; }
} // namespace

float ProjectileMath::dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KtVector4 ProjectileMath::cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// The w of a survives, so a position stays a position, whereas scale and cross give a w of 0.
KtVector4 ProjectileMath::add(const KtVector4& a, const KtVector4& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w}; }
KtVector4 ProjectileMath::scale(const KtVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
float ProjectileMath::length(const KtVector4& a) { return std::sqrt(dot(a, a)); }
KtVector4 ProjectileMath::unit(const KtVector4& a) {
  const float l = length(a);
  // A zero vector gives zero and not NaN. Callers use that: the dot product of the result with
  // itself tells whether there was a direction.
  return l > 0.0f ? KtVector4{a.x / l, a.y / l, a.z / l, 0.0f} : KtVector4{};
}
KtMatrix4 ProjectileMath::frame(const KtVector4& right, const KtVector4& up, const KtVector4& forward, const KtVector4& position) {
  KtMatrix4 m;
  m.col[0] = {right.x, right.y, right.z, 0.0f};
  m.col[1] = {up.x, up.y, up.z, 0.0f};
  m.col[2] = {forward.x, forward.y, forward.z, 0.0f};
  m.col[3] = {position.x, position.y, position.z, 1.0f};
  return m;
}

ProjectileTuning& ProjectileTuning::get() {
  static ProjectileTuning tuning;
  return tuning;
}

void ProjectileTuning::load() {
  ProjectileTuning& t = get();
  struct Key {
    const char* name;
    float* field;
  };
  const Key keys[] = {{"startcooldown", &t.startCooldown},
                      {"offsety", &t.offsetY},
                      {"offsetzfront", &t.offsetZFront},
                      {"offsetzrear", &t.offsetZRear},
                      {"maxspeedlimit", &t.maxSpeedLimit},
                      {"collisionradiusterrain", &t.radiusTerrain},
                      {"collisionradiuskart", &t.radiusKart},
                      {"contactfrontdistance", &t.contactFrontDistance},
                      {"contactfrontdepth", &t.contactFrontDepth},
                      {"contactreardistance", &t.contactRearDistance},
                      {"contactreardepth", &t.contactRearDepth},
                      {"stickytargetheight", &t.stickyTargetHeight},
                      {"gravitypower", &t.gravityPower},
                      {"speedstarting", &t.speedStarting},
                      {"rotationspeed", &t.rotationSpeed},
                      {"modelOffsetY", &t.modelOffsetY},
                      {"renderradius", &t.renderRadius}};
  char key[96];
  for (const Key& k : keys) {
    // The bubbles share the ricochet projectile's keys. The longest one here has 54 characters and
    // fits the 96; a longer name than the buffer holds would be cut short without notice.
    std::snprintf(key, sizeof(key), "weapon_debug.ricochetprojectile.%s", k.name);
    *k.field = RaceSystemWeapons::gameValue(key);
  }
  // the energy bubble reads the homing bubble's hover strength
  t.stickyPower = RaceSystemWeapons::gameValue("weapon_debug.homingprojectile.stickypower");
  const char* addKey = "weapon_debug.ricochetprojectile.speedaddkartspeed";
  const GameValueEntry* add = GameValueDatabase::findValue(addKey);
  // The entry may be a bool or a number, and a number counts as true when it is not 0. A missing
  // entry gives false.
  t.speedAddKartSpeed = add != nullptr && add->value != nullptr &&
                        (add->value->getType() == GameValueType::kBool ? GameValueBool::read(add->value) : RaceSystemWeapons::gameValue(addKey) != 0.0f);
}

void ProjectileGroundProbeSet::clear() {
  for (Entry& e : entries) e = Entry();
  wallProbe = Entry();
  planeNormal = KtVector4{};
  for (Segment& s : segments) s = Segment();
}

void ProjectileGroundProbeSet::probe(uint32_t i, const KtVector4& from, const KtVector4& to, const KtVector4& up, ProjectileRayCaster caster,
                                     void* context) {
  // On a miss the entry still gets usable values: the ray's end as its point and a fraction of 1.
  // A hit whose normal points away from up has it turned round.
  Entry& e = entries[i];
  if (i < 3) segments[i] = {from, to};
  ProjectileRayHit hit;
  e.hit = caster(context, from, to, false, hit) ? 1 : 0;
  e.point = e.hit != 0 ? hit.point : to;
  e.normal = e.hit != 0 && dot(hit.normal, up) < 0.0f ? scale(hit.normal, -1.0f) : hit.normal;
  e.fraction = e.hit != 0 ? hit.fraction : 1.0f;
}

void ProjectileGroundProbeSet::updatePlane() {
  // One miss leaves entries 3 to 5 and the plane as they were, so they hold the last complete set.
  // With the front at (0,0,1), right at (1,0,0) and left at (-1,0,0), the cross product is (0,2,0)
  // and the normal points up.
  if (entries[0].hit == 0 || entries[1].hit == 0 || entries[2].hit == 0) return;
  for (uint32_t i = 0; i < 3; ++i) entries[i + 3] = entries[i];
  const KtVector4 n = unit(cross(add(entries[4].point, entries[3].point, -1.0f), add(entries[5].point, entries[3].point, -1.0f)));
  planeNormal = {n.x, n.y, n.z, -dot(n, entries[3].point)};
}

ProjectileFlight::ProjectileFlight() { clear(); }

void ProjectileFlight::clear() {
  groundProbes.clear();
  onGround = 0;
  groundStateTime = verticalSpeed = speed = maxSpeed = 0.0f;
  velocity = KtVector4{};
  position = previousPosition = {0.0f, 0.0f, 0.0f, 1.0f};
  orientation = previousOrientation = KtQuaternion{};
}

bool ProjectileFlight::cast(const KtVector4& from, const KtVector4& to, bool staticOnly, ProjectileRayHit& out) const {
  ++const_cast<ProjectileFlight*>(this)->rays;
  // Emptied here because a miss may write nothing.
  out = ProjectileRayHit();
  return caster != nullptr ? caster(casterContext, from, to, staticOnly, out) : physicsCast(world, from, to, staticOnly, out);
}

KtMatrix4 ProjectileFlight::matrix() const { return KtCameraMath::matrixOf(orientation, position); }

void ProjectileFlight::place(const KtMatrix4& m) {
  position = {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f};
  orientation = normalised(KtCameraMath::quaternionOf(m));
  // Previous and current are made equal, so a placed bubble has no travel for findTerrainContact
  // to sweep.
  previousPosition = position;
  previousOrientation = orientation;
}

KtMatrix4 ProjectileFlight::launchFrame(const Kart& owner, float offsetZ, float launchSpeed) {
  const ProjectileTuning& t = ProjectileTuning::get();
  const KtMatrix4 o = owner.getPhysics().body != nullptr ? owner.getPhysics().getTransform() : *owner.getWorldTransform();
  KtMatrix4 m = o;
  m.col[3] = add(add(o.col[3], o.col[1], t.offsetY), o.col[2], offsetZ);
  m.col[3].w = 1.0f;
  speed = launchSpeed;
  velocity = scale(m.col[2], speed);
  // the owner in the air: the bubble flies along the ground-aligned heading, not the kart's pitch
  if (owner.getAirTime() > 0.0f) {
    onGround = 0;
    const KtVector4 forward = unit(KtVector4{o.col[2].x, 0.0f, o.col[2].z, 0.0f});
    velocity = scale(forward, speed);
    const KtVector4 up = unit(cross(forward, m.col[0]));
    m = frame(unit(cross(up, forward)), up, forward, m.col[3]);
  } else {
    onGround = 1;
  }
  groundStateTime = 0.0f;
  verticalSpeed = 0.0f;
  groundProbes.clear();
  place(m);
  return m;
}

void ProjectileFlight::land(const ProjectileTuning& t) {
  // The ray goes straight down the world's Y for 0.8 of the rear probe depth: with a depth of 2 it
  // reaches 1.6. Ground that is not driveable does not land the bubble. A landing turns it at
  // once, without turnToward.
  const KtVector4 to = add(position, KtVector4{0.0f, -1.0f, 0.0f, 0.0f}, t.contactRearDepth * kLandingDepthFactor);
  ProjectileRayHit hit;
  if (!cast(position, to, false, hit) || !hit.driveable) return;
  onGround = 1;
  const KtVector4 n = unit(hit.normal);
  const KtVector4 right = unit(cross(n, unit(velocity)));
  const KtVector4 forward = unit(cross(right, n));
  orientation = normalised(KtCameraMath::quaternionOf(frame(right, n, forward, position)));
  verticalSpeed = 0.0f;
}

// The probes of a bubble on the ground; true when entries 3 to 5 gave the target frame.
bool ProjectileFlight::probeGround(float dt, const ProjectileTuning& t, const KtMatrix4& axes) {
  const KtVector4 up = axes.col[1], right = axes.col[0];
  const KtVector4 p = unit(add(velocity, up, dot(velocity, up)));
  ProjectileRayHit wall;
  ProjectileGroundProbeSet::Entry& w = groundProbes.wallProbe;
  w.hit = 0;
  float reach = t.contactFrontDistance;
  if (cast(position, add(position, p, t.contactFrontDistance), true, wall)) {
    w = {wall.point, wall.normal, 1, wall.fraction};
    // A wall 4 ahead brings the front probe to 3.8, so that it looks for ground on this side of
    // the wall.
    reach = kWallReach * length(add(wall.point, position, -1.0f));
  }
  ProjectileRayCaster c = caster;
  void* context = casterContext;
  if (c == nullptr) c = physicsCast, context = world;
  rays += 3;
  const KtVector4 s = add(position, p, reach);
  groundProbes.probe(0, s, add(s, up, -t.contactFrontDepth), up, c, context);
  // On a steep rise the start may already lie below the surface, so a miss downwards is tried
  // upwards. probe() then turns the normal to the upper side.
  if (groundProbes.entries[0].hit == 0) ++rays, groundProbes.probe(0, s, add(s, up, t.contactFrontDepth), up, c, context);
  const KtVector4 sideR = add(position, right, t.contactRearDistance), sideL = add(position, right, -t.contactRearDistance);
  groundProbes.probe(1, sideR, add(sideR, up, -t.contactRearDepth), up, c, context);
  groundProbes.probe(2, sideL, add(sideL, up, -t.contactRearDepth), up, c, context);
  groundProbes.updatePlane();
  groundStateTime += dt;
  const uint8_t grounded = groundProbes.entries[1].hit != 0 || groundProbes.entries[2].hit != 0 ? 1 : 0;
  if (grounded != onGround) onGround = grounded, groundStateTime = 0.0f;
  const ProjectileGroundProbeSet::Entry* e = groundProbes.entries;
  // Entries 3 to 5 can come from an earlier step, so the bubble keeps its last target frame when a
  // probe misses.
  if (onGround == 0 || e[3].hit == 0 || e[4].hit == 0 || e[5].hit == 0) return false;
  const KtVector4 r = unit(add(e[4].point, e[5].point, -1.0f));
  const KtVector4 mid = scale(add(e[4].point, e[5].point), 0.5f);
  const KtVector4 f = unit(add(e[3].point, mid, -1.0f));
  // The right axis runs from the left hit to the right one, and the forward axis from their
  // midpoint to the front hit. Only the orientation changes; the height is left to
  // hoverCorrection.
  turnToward(frame(r, unit(cross(f, r)), f, position), dt, t.rotationSpeed);
  verticalSpeed = 0.0f;
  return true;
}

void ProjectileFlight::step(float dt, const ProjectileTuning& t) {
  previousPosition = position;
  previousOrientation = normalised(orientation);
  // the body's move over the step: its velocity with the fall added
  position = add(position, add(velocity, KtVector4{0.0f, verticalSpeed, 0.0f, 0.0f}), dt);
  position.w = 1.0f;
  const KtMatrix4 axes = matrix();
  if (onGround == 0) land(t);
  if (onGround != 0 && probeGround(dt, t, axes)) return;
  const KtVector4 forward = unit(add(velocity, KtVector4{0.0f, verticalSpeed, 0.0f, 0.0f}));
  const KtVector4 up = unit(cross(forward, axes.col[0]));
  turnToward(frame(unit(cross(up, forward)), up, forward, position), dt, t.rotationSpeed);
  // The new fall speed counts from the next step, as the move is already made. With a gravityPower
  // of 50 and a dt of 0.02 it changes by 1 per step, down to the limit.
  verticalSpeed -= t.gravityPower * dt;
  if (verticalSpeed < kMinVerticalSpeed) verticalSpeed = kMinVerticalSpeed;
}

// The remaining angle decays with the time constant rotationSpeed.
void ProjectileFlight::turnToward(const KtMatrix4& target, float dt, float rotationSpeed) {
  const KtQuaternion want = KtCameraMath::quaternionOf(target);
  // The conjugate is the inverse only of a unit quaternion, which is why orientation is normalised
  // wherever it is built.
  const KtQuaternion inverse{-orientation.x, -orientation.y, -orientation.z, orientation.w};
  const KtQuaternion q = multiply(want, inverse);  // world-space turn from orientation to the target
  const float vectorLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (!(vectorLength > kMinTurn)) return;
  if (!(rotationSpeed > 0.0f)) {  // no time constant: take the target at once
    orientation = normalised(want);
    return;
  }
  // Rounding can push w just past 1, where acos gives NaN.
  const float angle = 2.0f * std::acos(std::fmin(std::fabs(q.w), 1.0f));
  const float sign = q.w < 0.0f ? -1.0f : 1.0f;  // the shorter way round
  // The turn rate is the remaining angle over the time constant. At 1.5 rad and 0.5 s it is 3
  // rad/s, so a step of 0.1 s takes about 0.3 rad, a fifth of the rest.
  const float k = sign * angle / rotationSpeed / vectorLength;
  const KtQuaternion omega{q.x * k, q.y * k, q.z * k, 0.0f};
  const KtQuaternion change = multiply(omega, orientation);
  orientation = normalised({orientation.x + 0.5f * change.x * dt, orientation.y + 0.5f * change.y * dt, orientation.z + 0.5f * change.z * dt,
                            orientation.w + 0.5f * change.w * dt});
}

KtVector4 ProjectileFlight::hoverCorrection(const ProjectileTuning& t) const {
  const ProjectileGroundProbeSet::Entry* e = groundProbes.entries;
  if (e[1].hit == 0 || e[2].hit == 0) return KtVector4{};
  // The mean fraction times the rear depth is the height over the ground. Fractions 0.4 and 0.6
  // with a depth of 2 give 1; a target of 1.5 and a stickyPower of 10 then push up by 5. Above the
  // target the result is negative and pulls the bubble down.
  const float m = 0.5f * (e[1].fraction + e[2].fraction);
  if (m > 1.0f) return KtVector4{};
  return scale(matrix().col[1], t.stickyPower * (t.stickyTargetHeight - m * t.contactRearDepth));
}

ProjectileContact ProjectileFlight::terrainContact(const KtVector4& normal, float depth, bool driveable) {
  const KtVector4 n{normal.x, normal.y, normal.z, 0.0f};
  const KtVector4 v = unit(velocity);
  // A bubble already moving away from the surface must not be reflected back into it.
  if (dot(n, v) > 0.0f) return ProjectileContact::kIgnored;
  if (driveable) return ProjectileContact::kDriveable;
  const KtVector4 N = unit(n);
  // The path is mirrored at the surface: a heading of (0,0,1) against a normal of (0,0,-1) gives
  // (0,0,-1). Position and orientation take it up below; velocity is left to the caller.
  KtVector4 r = add(v, N, -2.0f * dot(v, N));
  const KtMatrix4 axes = matrix();
  // running on a surface: the bubble turns within it
  if (groundProbes.entries[1].hit != 0 && groundProbes.entries[2].hit != 0) {
    KtVector4 local = toLocal(axes, r);
    local.y = 0.0f;
    r = unit(add(scale(axes.col[0], local.x), scale(axes.col[2], local.z)));
  }
  position = add(position, n, depth * kPushOut);
  const KtVector4 side = unit(cross(axes.col[1], r));
  const KtVector4 up = unit(cross(r, side));
  orientation = normalised(KtCameraMath::quaternionOf(frame(side, up, r, position)));
  // Where r was not levelled above, this is the sine of the angle between path and surface: 1
  // head-on, about 0.17 at 10 degrees. Steep hits are walls, shallow ones flat.
  const float test = dot(N, r);
  return static_cast<double>(test) > kWallSine ? ProjectileContact::kWall : ProjectileContact::kFlat;
}

void ProjectileFlight::settle(const KtVector4& normal) {
  onGround = 1;
  const KtVector4 n = unit(normal);
  const KtVector4 side = unit(cross(n, velocity));
  // no velocity: keep the orientation (no forward to build from)
  if (dot(side, side) > 0.0f) orientation = normalised(KtCameraMath::quaternionOf(frame(side, n, unit(cross(side, n)), position)));
  verticalSpeed = 0.0f;
}

bool ProjectileFlight::findTerrainContact(float radius, KtVector4& normal, float& depth, bool& driveable) {
  const KtVector4 travel = add(position, previousPosition, -1.0f);
  const KtVector4 direction = unit(travel);
  if (dot(direction, direction) == 0.0f || !(radius > 0.0f)) return false;
  ProjectileRayHit hit;
  // Starting at the previous position and reaching a radius ahead, the ray also finds a thin wall
  // that the move has jumped over entirely.
  if (!cast(previousPosition, add(position, direction, radius), true, hit)) return false;
  const KtVector4 n = unit(hit.normal);
  // With a radius of 1, a centre 0.4 in front of the surface gives 0.6, and one 0.3 behind it
  // gives 1.3. A result of 0 or less is no contact, though depth has been written by then.
  depth = radius - dot(add(position, hit.point, -1.0f), n);
  if (!(depth > 0.0f)) return false;
  normal = n;
  driveable = hit.driveable;
  return true;
}
