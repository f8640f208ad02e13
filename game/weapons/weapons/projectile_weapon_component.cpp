// The bubble projectiles' shared flight, contacts, sends and smoothing.
#include "weapons/weapons/projectile_weapon_component.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_physics.h"
#include "kart/kart_system.h"
#include "kart/weapon_ray_cast.h"
#include "physics/kt_physics_contact.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_state_sends.h"

#include <cmath>
#include <cstring>

// Flies a projectile on its owner's device and replays it on the others. The state shared
// throughout is position plus orientation, which frame() turns into a matrix and placeAt() reads
// back from one. On the owner's device flightStep() probes the ground and sets the vertical speed,
// move() then uses both to advance and to find terrain, checkContacts() looks for karts and other
// weapons at the new place, and sendState() passes the pose on. On the other devices
// applyNetworkState() feeds received poses to the smoothing and remoteStep() takes the position
// from it. What a touch or a hit does is left to touchTerrain(), touchWeapon() and hitKart().
KT_DEFINE_TYPE(ProjectileWeaponComponent, "ProjectileWeap", &WeaponPowerupComponent::s_typeInfo);

namespace {

KtVector4 point(const KtVector4& p) { return {p.x, p.y, p.z, 1.0f}; }
// Only x, y and z move; w stays that of p, so a point stays a point whatever w the direction
// carries.
KtVector4 moved(const KtVector4& p, const KtVector4& d, float s) { return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, p.w}; }

// The default ray, with the physics world as its context. It writes out on a hit only, so on a
// miss the caller keeps what it put there.
bool physicsCast(void* context, const KtVector4& from, const KtVector4& to, BubbleRayHit& out) {
  WeaponRayHit hit;
  if (!weaponCastRay(static_cast<KtPhysicsWorld*>(context), from, to, kStaticWorldOnly, hit)) return false;
  out.position = hit.position;
  out.normal = hit.normal;
  out.fraction = hit.fraction;
  out.geometry = hit.geometry;
  out.surface = hit.surface;
  return true;
}
} // namespace

ProjectileWeaponComponent::ProjectileWeaponComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world) {}

// Expects a rotation without scale. Each branch divides by four times the component it knows to be
// large, which keeps the divisor away from 0. A half turn about the up axis has the diagonal -1,
// 1, -1 and the trace -1, so the second element's branch runs: s is 4, y is 1 and the rest are 0.
KtQuaternion ProjectileWeaponComponent::quaternionOf(const KtMatrix4& m) {
  // trace method: the trace branch when it is positive, else the largest diagonal element's
  const float m00 = m.col[0].x, m11 = m.col[1].y, m22 = m.col[2].z;
  const float trace = m00 + m11 + m22;
  KtQuaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m.col[1].z - m.col[2].y) / s, (m.col[2].x - m.col[0].z) / s, (m.col[0].y - m.col[1].x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m.col[1].x + m.col[0].y) / s, (m.col[2].x + m.col[0].z) / s, (m.col[1].z - m.col[2].y) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m.col[1].x + m.col[0].y) / s, 0.25f * s, (m.col[2].y + m.col[1].z) / s, (m.col[2].x - m.col[0].z) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m.col[2].x + m.col[0].z) / s, (m.col[2].y + m.col[1].z) / s, 0.25f * s, (m.col[0].y - m.col[1].x) / s};
  }
  // Takes out rounding drift; a zero length gives the default quaternion instead of a division by
  // 0.
  const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return l > 0.0f ? KtQuaternion{q.x / l, q.y / l, q.z / l, q.w / l} : KtQuaternion{};
}

KtMatrix4 ProjectileWeaponComponent::frame() const {
  KtMatrix4 m;
  Utils::rotationFromQuaternion(m, orientation);
  m.col[3] = point(position);
  return m;
}

void ProjectileWeaponComponent::placeAt(const KtMatrix4& m) {
  position = point(m.col[3]);
  orientation = quaternionOf(m);
}

// The body's transform wins while there is a body. Without one the object's transform is
// dereferenced unchecked, so such a kart must have one.
KtMatrix4 ProjectileWeaponComponent::kartFrame(const Kart& kart) {
  return kart.getPhysics().body != nullptr ? kart.getPhysics().getTransform() : *kart.getWorldTransform();
}

float ProjectileWeaponComponent::kartSpeed(const Kart& kart) {
  // the handling's most recent velocity sample
  return Utils::length(kart.getHandling().velocity);
}

// Ghosted karts and karts already reacting to a hit are passed over. The kart that launched it can
// be hit only once ownerProtection has run down to 0.
bool ProjectileWeaponComponent::canHit(const Kart& kart) const {
  if (kart.getGhostFlags().isGhosted() || kart.getHitReaction() != 0) return false;
  return &kart != launch.owner || ownerProtection <= 0.0f;
}

// The velocity is rebuilt from the matrix's forward axis and the current speed, so speed has to be
// final before this call. With released set, only the pose changes and the velocity is left alone.
void ProjectileWeaponComponent::setTransform(const KtMatrix4& m) {
  lastTransform = m;
  placeAt(m);
  if (instance != nullptr && instance->released != 0) return;
  velocity = Utils::scale(Utils::normalise(m.col[2]), speed);
}

bool ProjectileWeaponComponent::castRay(const KtVector4& from, const KtVector4& to, BubbleRayHit& out) const {
  // Cleared first, so after a miss the caller reads default values and not those of an earlier
  // ray.
  out = BubbleRayHit();
  return m_cast != nullptr ? m_cast(m_castContext, from, to, out) : physicsCast(physicsWorld, from, to, out);
}

KtMatrix4 ProjectileWeaponComponent::launchFrame(const KtVector4& offset) const {
  const KtMatrix4 f = launch.owner != nullptr ? kartFrame(*launch.owner) : activeTransform();
  KtMatrix4 m = f;
  // The offset is measured along the kart's own axes, before any turn below. A backward shot
  // therefore starts behind the kart only if offset.z is negative: -2 puts it 2 units back.
  m.col[3] = point(moved(moved(moved(f.col[3], f.col[0], offset.x), f.col[1], offset.y), f.col[2], offset.z));
  // Side and forward flip together, which is a half turn about the up axis; flipping only one
  // would mirror the frame, and quaternionOf() could not represent that.
  if (firedBackwards != 0) m.col[0] = Utils::scale(f.col[0], -1.0f), m.col[2] = Utils::scale(f.col[2], -1.0f);
  return m;
}

// Adds the owner's speed as a plain length, whatever its direction. Each call adds it again, so it
// belongs once in a launch, before the velocity is built from speed.
void ProjectileWeaponComponent::addOwnerSpeed(bool add) {
  const float owner = launch.owner != nullptr ? kartSpeed(*launch.owner) : 0.0f;
  if (add && owner > 0.0f) speed += owner;
}

// Casts one ray on either side, rearDistance out along the side axis and rearDepth down the
// projectile's own up axis, so the probes tilt with it. Entry 0 is not touched here.
void ProjectileWeaponComponent::probeSides(const KtMatrix4& axes) {
  const ProjectileFlightValues& v = flightValues();
  const KtVector4 down = Utils::scale(axes.col[1], -v.rearDepth);
  for (uint32_t i = 1; i < 3; ++i) {
    BubbleGroundProbes::Entry& e = groundProbes.entries[i];
    const KtVector4 from = point(moved(position, axes.col[0], i == 1 ? v.rearDistance : -v.rearDistance));
    BubbleRayHit hit;
    e.hit = castRay(from, point(Utils::add(from, down)), hit) ? 1 : 0;
    e.point = hit.position;
    e.normal = hit.normal;
    // A miss counts as the full depth. With a rearDepth of 2, a fraction of 0.25 means ground 0.5
    // below the start.
    e.fraction = e.hit != 0 ? hit.fraction : 1.0f;
  }
}

// Must run before move() in a step, since move() reads the probes and the vertical speed set here.
// The floor is the lowest vertical speed allowed, so it is normally negative.
void ProjectileWeaponComponent::flightStep(float dt, float floor) {
  previousPosition = position;
  previousOrientation = orientation;
  probeSides(frame());
  groundStateTime += dt;
  // One side touching is enough to count as grounded and stop the fall; aligning below asks for
  // sidesHit() as well.
  const uint8_t grounded = groundProbes.entries[1].hit != 0 || groundProbes.entries[2].hit != 0 ? 1 : 0;
  // The time restarts only when the state flips, so it tells how long the present state, ground or
  // air, has lasted.
  if (grounded != onGround) onGround = grounded, groundStateTime = 0.0f;
  if (onGround != 0) {
    verticalSpeed = 0.0f;
    const KtVector4 n = Utils::normalise(Utils::add(groundProbes.entries[1].normal, groundProbes.entries[2].normal));
    if (groundProbes.sidesHit() && Utils::dot(n, n) > 0.0f) alignToGround(n, velocity);
    return;
  }
  // With a gravityPower of 20 and a dt of 0.05 each step takes off 1; from -9.5 with a floor of
  // -10 the result is -10, not -10.5.
  verticalSpeed -= flightValues().gravityPower * dt;
  if (verticalSpeed < floor) verticalSpeed = floor;
}

// Two cross products flatten the forward direction onto the ground plane, giving three axes at
// right angles. On level ground a forward of (0, -0.6, 0.8) becomes (0, 0, 1): the heading stays
// and the pitch goes.
void ProjectileWeaponComponent::alignToGround(const KtVector4& n, const KtVector4& forward) {
  const KtVector4 up = Utils::normalise(n);
  const KtVector4 side = Utils::normalise(Utils::cross(up, Utils::normalise(forward)));
  const KtVector4 ahead = Utils::normalise(Utils::cross(side, up));
  if (Utils::dot(ahead, ahead) == 0.0f) return;  // no direction: keep the last orientation
  KtMatrix4 m;
  m.col[0] = side, m.col[1] = up, m.col[2] = ahead, m.col[3] = point(position);
  orientation = quaternionOf(m);
}

void ProjectileWeaponComponent::move(float dt) {
  const ProjectileFlightValues& v = flightValues();
  // The parent's movement is applied once and the flag cleared, or the same delta would be added
  // every step. Only its translation is used, and it comes before the ray's start is taken, so it
  // is not swept for terrain.
  if (parentMoved != 0) {
    parentMoved = 0;
    position = moved(position, parentDelta.col[3], 1.0f);
  }
  KtVector4 step = Utils::scale(KtVector4{velocity.x, velocity.y + verticalSpeed, velocity.z, 0.0f}, dt);
  if (groundProbes.sidesHit()) {
    // the hover: toward stickyHeight over the ground along the up axis
    const float m = 0.5f * (groundProbes.entries[1].fraction + groundProbes.entries[2].fraction);
    const KtVector4 up = frame().col[1];
    // A spring along the up axis. With a stickyHeight of 0.5, a rearDepth of 2 and a mean fraction
    // of 0.4 the ground is 0.8 away, so the step is pulled 0.3 times stickyPower times dt toward
    // it; nearer than 0.5 it pushes away.
    step = moved(step, up, v.stickyPower * (v.stickyHeight - m * v.rearDepth) * dt);
  }
  const float length = Utils::length(step);
  const KtVector4 from = position;
  position = point(Utils::add(position, step));
  if (length <= 0.0f) return;
  BubbleRayHit hit;
  // The ray runs from the old place to terrainRadius beyond the new one, so a fast step cannot
  // skip a thin wall and the sphere's front counts, not its centre.
  const KtVector4 to = point(moved(position, Utils::scale(step, 1.0f / length), v.terrainRadius));
  if (!castRay(from, to, hit)) return;
  KtPhysicsContact contact;
  contact.geometryA = terrainSphere;
  contact.geometryB = hit.geometry;
  contact.position = point(hit.position);
  contact.normal = hit.normal;
  // The part of the ray past the surface, as a positive depth. A step of 0.5 with a radius of 0.3
  // that hits at fraction 0.75 gives 0.25 times 0.8, or 0.2.
  contact.separation = (1.0f - hit.fraction) * (length + v.terrainRadius);
  const KtVector4 n{hit.normal.x, hit.normal.y, hit.normal.z, 0.0f};
  // A surface facing along the velocity is being left, so it is ignored. Exactly 0, such as level
  // ground under level flight, still counts as a touch.
  if (Utils::dot(n, Utils::normalise(velocity)) > 0.0f) return;
  touchTerrain(contact, n, hit.surface);
}

// The physics step's route to touchTerrain(), beside the ray in move(). Both hand over a normal
// pointing from the surface toward the projectile and a depth that is not negative.
void ProjectileWeaponComponent::onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) {
  (void)frameStamp, (void)isNew;
  if (!isOwnerLocal() || terrainSphere == nullptr) return;
  KtVector4 n;
  const KtPhysicsMaterial* material = nullptr;
  // the step's normal points from the second geometry into the first
  if (contact.geometryA == terrainSphere) {
    n = contact.normal, material = contact.materialB;
  } else if (contact.geometryB == terrainSphere) {
    // Here the projectile is the second geometry, so the normal is turned round and the surface's
    // material is that of the first.
    n = Utils::scale(contact.normal, -1.0f), material = contact.materialA;
  } else {
    return;
  }
  n.w = 0.0f;
  if (Utils::dot(n, Utils::normalise(velocity)) > 0.0f) return;  // moving away from it
  // the push-out takes the depth (the step's separation, positive while they overlap)
  KtPhysicsContact touch = contact;
  touch.separation = contact.separation > 0.0f ? contact.separation : 0.0f;
  touchTerrain(touch, n, SurfaceMaterialProperties::get(material));
}

// One body with three spheres: one to meet karts, a solid one that reports terrain contacts, and a
// solid one carrying the tag, as wide as the kart sphere.
void ProjectileWeaponComponent::buildBody() {
  const ProjectileFlightValues& v = flightValues();
  WeaponBodyShape shapes[3];
  shapes[kKartSphere].radius = v.kartRadius;
  shapes[kKartSphere].group = WeaponBody::kWeaponGroup;
  shapes[kTerrainSphere].radius = v.terrainRadius;
  shapes[kTerrainSphere].group = WeaponBody::kTerrainGroup;
  shapes[kTerrainSphere].solid = 1;
  shapes[kTerrainSphere].reports = 1;
  shapes[kTagSphere].radius = v.kartRadius;
  shapes[kTagSphere].group = WeaponBody::kTagGroup;
  shapes[kTagSphere].tag = physicsTag();
  shapes[kTagSphere].solid = 1;
  (void)body.build(physicsWorld, shapes, 3, reinterpret_cast<uintptr_t>(parent), frame(), this);  // logged; no body touches nothing
  // onContact() recognises its own contacts by this pointer and ignores every contact while it is
  // null.
  terrainSphere = body.geometry(kTerrainSphere);
}

// Karts come before weapons, and the first kart that can be hit ends the check, so one call hits
// at most one kart and then touches no weapon.
void ProjectileWeaponComponent::checkContacts() {
  body.moveTo(frame());  // where this step's flight left it
  WeaponBodyContact touching[16];
  const uint32_t n = body.gather(0, touching, 16);
  for (uint32_t i = 0; i < n; ++i) {
    Kart* kart = touching[i].kart;
    if (kart == nullptr || !canHit(*kart)) continue;
    (void)hitKart(*kart);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    WeaponPowerupComponent* other = touching[i].weapon;
    // Weapons owned by another device are left out, as are this one and those already being
    // removed.
    if (other == nullptr || other == this || other->removing != 0 || !other->isOwnerLocal()) continue;
    if (other->instance != nullptr && other->instance->released != 0) continue;
    touchWeapon(*other);
    if (removing != 0) return;  // this one is gone
  }
}

// The position goes through the smoothing while the orientation is taken over at once. A state the
// smoothing refuses changes neither.
void ProjectileWeaponComponent::applyNetworkState(const WeaponNetState& state) {
  if (isOwnerLocal()) return;
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  received.velocity = state.velocity;
  received.flag = state.fixed;
  if (smoothing.addState(received) != 0) return;  // logged there
  orientation = quaternionOf(state.transform);
}

void ProjectileWeaponComponent::remoteStep(float dt) {
  previousPosition = position;
  previousOrientation = orientation;
  smoothing.update(position, dt, GameClock::getRaceTime());
  KtVector4 smoothed;
  // Without a smoothed position the projectile stays where it is, and the velocity below comes out
  // as 0.
  if (smoothing.getPosition(smoothed) == 1) position = point(smoothed);
  // Derived from the distance really covered: 0.5 units in 0.02 s is 25 units a second. A dt of 0
  // gives no velocity instead of a division by 0.
  velocity = dt > 0.0f ? Utils::scale(Utils::sub(position, previousPosition), 1.0f / dt) : KtVector4{};
  speed = Utils::length(velocity);
}

void ProjectileWeaponComponent::sendState(float dt) {
  sendTicket.registerPaced(kTicketKind);
  if (sendTicket.queued == 0) sendTicket.requestSend();  // the limiter grants a queued one at its kind's rate
  sendTicket.pace(dt, WeaponStateSends::kInterval);
  // Not granted yet: the ticket is not marked sent, and the pose is built only when a send is due,
  // so a late grant still carries the current one.
  if (sendTicket.maySend == 0) return;
  sendTicket.markSent();
  WeaponNetState state;
  state.transform = frame();
  // Race time, the same clock remoteStep() hands to the smoothing.
  state.time = GameClock::getRaceTime();
  state.fixed = true;  // the bubbles send no velocity: always the resting-weapon message
  PowerupMessageHandlers::sendWeaponState(*this, state, false);
}

// Gives up the send ticket, then moves the pose, the body and the object far off together, so the
// body does not stay where the projectile last flew.
void ProjectileWeaponComponent::park() {
  (void)sendTicket.unregister();
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  placeAt(parked);
  lastTransform = parked;
  applyTransform();
}

// Pushes the pose to the body and the visible object. Without an object control or an object only
// the body moves.
void ProjectileWeaponComponent::applyTransform() {
  const KtMatrix4 m = frame();
  lastTransform = m;
  body.moveTo(m);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, m);
}

// Takes a value stored as a boolean or as a number, where any number but 0 is true. A missing
// entry or value is false.
bool ProjectileWeaponComponent::readFlag(const char* key) {
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  return entry != nullptr && entry->value != nullptr &&
         (GameValueBool::read(entry->value) || GameValueFloat::readNumber(entry->value) != 0.0f);
}

void ProjectileWeaponComponent::readSpeedLimits(const char* minKey, const char* maxKey, float& minimum, float& maximum) {
  minimum = RaceSystemWeapons::gameValue(minKey);
  maximum = RaceSystemWeapons::gameValue(maxKey);
  if (minimum <= maximum) return;
  KtLog::warning("GAME", "Weapons: %s %.2f is above %s %.2f; the minimum is taken as the maximum\n", minKey,
                 static_cast<double>(minimum), maxKey, static_cast<double>(maximum));
  // Keeps minimum no greater than maximum for whoever clamps with them: 40 and 30 become 30 and
  // 30.
  minimum = maximum;
}


void ProjectileWeaponComponent::postWeaponHit(Kart& kart, uint32_t backwards, uint32_t count, float distance, uint32_t victimState) const {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  WeaponHitMessage post{};
  post.kind = static_cast<uint32_t>(launch.kind);
  post.attacker = launch.owner;
  post.victim = &kart;
  post.altFire = backwards;
  post.words[0] = count;
  // The distance travels as the float's raw bytes, so a reader has to copy them back into a float;
  // reading the word as a number gives nonsense.
  std::memcpy(&post.words[1], &distance, sizeof(float));
  post.words[2] = launch.netTag;
  post.flags = victimState;
  bus->post(&post.header, "WEAPONHIT", sizeof(post));
}

void ProjectileWeaponComponent::updatePresentation() {
  presentation.follow(frame());
  // a bubble back in its pool stays silent where it was parked
  if (instance == nullptr || instance->released == 0) presentation.updateSound(position, velocity);
}
