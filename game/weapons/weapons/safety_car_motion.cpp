// The safety car's body: its boxes, the four ground probes and the hover, the speed pads, the
// drive of the body along the tracker's velocity, the landing in the air, contacts and the
// remote copy's correction toward the owner's motion messages.
#include "weapons/weapons/safety_car_powerup_component.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "kart/kart.h"
#include "kart/kart_physics.h"
#include "kart/weapon_ray_cast.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/projectile_weapon_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_body.h"

#include <cmath>

namespace safety_car_motion {
KtVector4 unit(const KtVector4& v) {
  const float n = std::sqrt(Utils::dot(v, v));
  return n > 0.0f ? Utils::scale(v, 1.0f / n) : KtVector4{};
}

KtVector4 point(const KtVector4& v) { return {v.x, v.y, v.z, 1.0f}; }

// Side and forward rebuilt about up, forward kept in the plane of the old forward axis and up.
void uprightAbout(KtMatrix4& m, const KtVector4& up, const KtVector4& heading) {
  const KtVector4 u = unit(up);
  KtVector4 side = unit(Utils::cross(u, heading));
  if (Utils::dot(side, side) == 0.0f) return;  // heading along up: keep the axes
  m.col[0] = side;
  m.col[1] = u;
  m.col[2] = unit(Utils::cross(side, u));
}

bool physicsRay(void* context, const KtVector4& from, const KtVector4& to, SafetyCarRayHit& out) {
  WeaponRayHit hit;
  if (!weaponCastRay(static_cast<KtPhysicsWorld*>(context), from, to, 3, hit)) return false;
  out.position = hit.position;
  out.normal = hit.normal;
  out.driveable = hit.driveable() ? 1 : 0;
  out.boost = hit.boost() ? 1 : 0;
  return true;
}

void carContact(const KtPhysicsContact& contact, float, int32_t isNew, uintptr_t user) {
  WeaponPowerupComponent::onGeometryContact(reinterpret_cast<WeaponPowerupComponent*>(user), contact, 0, isNew != 0);
}
} // namespace safety_car_motion

const KtVector4 SafetyCarPowerupComponent::kProbePoints[kProbes] = {
    {-0.6f, 0.5f, 0.4f, 0.0f}, {0.6f, 0.5f, 0.4f, 0.0f}, {-0.6f, 0.5f, -1.0f, 0.0f}, {0.6f, 0.5f, -1.0f, 0.0f}};

bool SafetyCarPowerupComponent::castRay(const KtVector4& from, const KtVector4& to, SafetyCarRayHit& out) const {
  if (m_probe != nullptr) return m_probe(m_probeContext, from, to, out);
  return safety_car_motion::physicsRay(physicsWorld, from, to, out);
}

// Three boxes about (0, 0.5, -0.3): the body box meets the track, whose contacts reach onContact;
// the sensing box is a sensor over the karts' and weapons' shapes, which checkContacts gathers;
// the "SAFE" box meets only the bubbles' and traps' tagged spheres, whose rules end a bubble that
// touches it. No ray group sees the car's groups, so its own probes never find it.
void SafetyCarPowerupComponent::createPhysics() {
  if (physicsWorld == nullptr || body != nullptr) return;
  const uintptr_t user = reinterpret_cast<uintptr_t>(static_cast<WeaponPowerupComponent*>(this));
  // the world object, as a kart's boxes carry theirs: a jump zone and the gathers find the car by it
  const uintptr_t object = reinterpret_cast<uintptr_t>(parent);
  KtPhysicsGeometryDesc g;
  g.localTransform.col[3] = {0.0f, 0.5f, -0.3f, 1.0f};
  g.hasLocalTransform = 1;
  g.rayQueryable = 1;  // the step's contacts and the others' gathers see only queryable shapes
  g.massOrDensity = 1.0f;
  g.shellRadius = 0.02f;
  g.typeParams.vec[0] = {0.5f, 0.25f, 1.0f, 1.0f};
  g.collisionGroup = KartPhysics::kWorldGroup;
  bodyBox = physicsWorld->createBoxGeometry(g, nullptr);
  g.collisionGroup = KartPhysics::kKartGroup;
  g.sensor = 1;  // it touches karts without pushing them: the impulse of hitKart does that
  senseBox = physicsWorld->createBoxGeometry(g, nullptr);
  g.collisionGroup = WeaponBody::kTagGroup;
  g.sensor = 0;
  g.materialId = KtPhysics::makeTag("SAFE");
  safeBox = physicsWorld->createBoxGeometry(g, nullptr);
  KtPhysicsGeometry* boxes[3] = {bodyBox, senseBox, safeBox};
  KtPhysicsRigidBodyDesc d;
  for (int32_t i = 0; i < 3; ++i) d.geometries[i] = boxes[i];
  d.geometryCount = 3;
  d.gravityScale = 0.0f;
  d.hasTransform = 1;
  d.transform = carTransform;
  body = bodyBox != nullptr && senseBox != nullptr && safeBox != nullptr ? physicsWorld->createRigidBody(d) : nullptr;
  if (body == nullptr) {
    for (KtPhysicsGeometry* box : boxes)
      if (box != nullptr) physicsWorld->destroyObject(box);
    bodyBox = senseBox = safeBox = nullptr;
    KtLog::warning("GAME", "SafetyCar: no room for its body; it drives without one\n");
    return;
  }
  for (KtPhysicsGeometry* box : boxes) box->userData = object;
  bodyBox->setContactCallback(&safety_car_motion::carContact, user);
  body->userData = object;
  body->setSimulated(0);
}

void SafetyCarPowerupComponent::destroyPhysics() {
  if (body != nullptr && physicsWorld != nullptr) physicsWorld->destroyObject(body);  // the boxes go with it
  body = nullptr;
  bodyBox = senseBox = safeBox = nullptr;
}

// The body out of the simulation at the transform, still.
void SafetyCarPowerupComponent::setTransform(const KtMatrix4& transform) {
  carTransform = transform;
  lastTransform = transform;
  previousForward = transform.col[2];
  currentSpeed = 0.0f;
  velocity = KtVector4{};
  contactPush = KtVector4{};
  if (body != nullptr) {
    body->setTransform(transform, 1);
    body->setSecondaryTransform(transform);
    body->updateBroadphase();
    body->setLinearVelocity(KtVector4{});
    body->setAngularVelocity(KtVector4{});
    body->setSimulated(0);
    body->setGravityScale(0.0f);
  }
  presentTransform();
  smoothing.reset();
  ticket.requestSend();
}

void SafetyCarPowerupComponent::placeAtOwner() {
  if (ownerKart == nullptr) return;
  KtMatrix4 offset;
  offset.col[3] = {0.0f, 0.5f, 3.0f, 1.0f};  // half a metre up, three ahead in the kart's frame
  const KtMatrix4 at = ownerKart->getPhysics().body != nullptr ? ownerKart->getPhysics().getTransform() : *ownerKart->getWorldTransform();
  KtMatrix4::multiply(carTransform, at, offset);
  lastTransform = carTransform;
  previousForward = carTransform.col[2];
  if (body != nullptr) {
    body->setTransform(carTransform, 1);
    body->setSecondaryTransform(carTransform);
  }
  presentTransform();
}

void SafetyCarPowerupComponent::park() {
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  setTransform(parked);
  volumeHint = nullptr;
  boostTimer = 0.0f;
  lapCount = 0;
  cumulativeDistance = lapDistance = 0.0f;
  leader = nullptr;
  aheadOfLeader = 0;
}

// ---- owner's motion ---------------------------------------------------------------------

void SafetyCarPowerupComponent::probeGround() {
  const KtMatrix4& m = carTransform;
  KtVector4 points[kProbes], normals[kProbes];
  uint32_t n = 0;
  for (uint32_t i = 0; i < kProbes; ++i) {
    const KtVector4& p = kProbePoints[i];
    const KtVector4 start = safety_car_motion::point(Utils::add(
        Utils::add(m.col[3], Utils::scale(m.col[0], p.x)), Utils::add(Utils::scale(m.col[1], p.y), Utils::scale(m.col[2], p.z))));
    const KtVector4 end = safety_car_motion::point(Utils::sub(start, Utils::scale(m.col[1], 2.0f)));
    SafetyCarRayHit hit;
    probeFlags[i] = castRay(start, end, hit) && hit.driveable != 0 ? 1 : 0;
    if (probeFlags[i] == 0) continue;
    probeHits[i] = hit;
    points[n] = hit.position;
    normals[n++] = hit.normal;
  }
  grounded = groundFromProbes(points, normals, n, m.col[1], groundNormal) ? 1 : 0;
  laySkidMark(grounded != 0);
  if (grounded == 0) return;
  // hover at the ground distance; a missed hover ray leaves the car where it is
  SafetyCarRayHit hover;
  const KtVector4 from = safety_car_motion::point(Utils::add(m.col[3], m.col[1]));
  const KtVector4 to = safety_car_motion::point(Utils::sub(m.col[3], m.col[1]));
  if (castRay(from, to, hover))
    carTransform.col[3] = safety_car_motion::point(Utils::add(hover.position, Utils::scale(hover.normal, SafetyCarTuning::get().groundDistance)));
}

void SafetyCarPowerupComponent::checkBoostSurface(float dt) {
  const KtMatrix4& m = carTransform;
  const KtVector4 start = safety_car_motion::point(Utils::add(m.col[3], Utils::scale(m.col[1], 0.5f)));
  const KtVector4 end = safety_car_motion::point(Utils::sub(start, Utils::scale(m.col[1], 2.5f)));
  SafetyCarRayHit hit;
  if (castRay(start, end, hit) && hit.boost != 0) boostTimer = 0.5f;
  if (boostTimer <= 0.0f) return;
  const float top = ownerKart != nullptr ? ownerKart->getBoostSpeedModifier() : 0.0f;
  targetSpeed = currentSpeed = 1.5f * top;
  boostTimer = boostTimer - dt > 0.0f ? boostTimer - dt : 0.0f;
}

// Steps along the velocity's path under gravity three times the world's; the first driveable
// surface gives the attitude to land with.
bool SafetyCarPowerupComponent::predictLanding(KtMatrix4& out) {
  out = KtMatrix4();
  KtVector4 g{0.0f, -9.81f, 0.0f, 0.0f};
  if (physicsWorld != nullptr) physicsWorld->getGravity(g);
  g = Utils::scale(g, 3.0f);
  KtVector4 p = safety_car_motion::point(Utils::add(carTransform.col[3], Utils::scale(carTransform.col[1], 1.5f)));
  for (int step = 0; step < 10; ++step) {
    KtVector4 v = velocity;
    if (body != nullptr) body->getLinearVelocity(v);
    const KtVector4 e = safety_car_motion::point(Utils::add(p, Utils::scale(Utils::add(v, Utils::scale(g, 0.2f)), 0.2f)));
    SafetyCarRayHit hit;
    if (castRay(p, e, hit) && hit.driveable != 0) {
      out.col[2] = Utils::dot(v, v) > 0.0f ? v : carTransform.col[2];
      safety_car_motion::uprightAbout(out, hit.normal, out.col[2]);
      return true;
    }
    p = e;
  }
  return false;
}

void SafetyCarPowerupComponent::driveBody(float dt) {
  const bool jumping = inJump();
  const KtVector4 heading = Utils::dot(velocity, velocity) < 1.4210855e-14f ? carTransform.col[2] : safety_car_motion::unit(velocity);
  KtMatrix4 wanted = carTransform;
  if (!jumping || grounded != 0) {
    // just out of a jump: the jump's climb or fall is not carried on
    if (wasJumping != 0) velocity.y = 0.0f;
    if (grounded != 0) {
      landingPredicted = 0;
      safety_car_motion::uprightAbout(wanted, groundNormal, heading);
    } else if (landingPredicted != 0) {
      wanted = landingAttitude;
    } else {
      landingPredicted = predictLanding(landingAttitude) ? 1 : 0;
    }
  } else {
    velocity = tracker.jumpVelocity;
    if (Utils::dot(velocity, velocity) > 0.0f) safety_car_motion::uprightAbout(wanted, carTransform.col[1], velocity);
  }
  KtQuaternion present = ProjectileWeaponComponent::quaternionOf(carTransform);
  const KtQuaternion target = ProjectileWeaponComponent::quaternionOf(wanted);
  KtQuaternion::slerp(present, 0.4f, present, target);
  const float len = std::sqrt(present.x * present.x + present.y * present.y + present.z * present.z + present.w * present.w);
  if (len > 0.0f) present = {present.x / len, present.y / len, present.z / len, present.w / len};
  KtMatrix4 next;
  Utils::rotationFromQuaternion(next, present);
  next.col[3] = safety_car_motion::point(Utils::add(carTransform.col[3], parentDelta.col[3]));
  next.col[3].w = 1.0f;
  // without a simulated body the car moves itself
  if (body == nullptr || !body->isSimulated()) next.col[3] = safety_car_motion::point(Utils::add(next.col[3], Utils::scale(velocity, dt)));
  carTransform = next;
  lastTransform = next;
  if (body != nullptr) {
    body->setTransform(next, 1);
    body->setLinearVelocity(velocity);
    body->setAngularVelocity(KtVector4{});
    body->setGravityScale(grounded != 0 || jumping ? 0.0f : 3.0f);
  }
  presentTransform();
  sendMotion(dt);
  wasJumping = jumping ? 1 : 0;
}

// The world object's transform, the axes scaled by the owner kart's rendering scale.
void SafetyCarPowerupComponent::presentTransform() {
  KtMatrix4 shown = carTransform;
  const float scale = ownerKart != nullptr ? ownerKart->renderingScale() : 1.0f;
  for (int axis = 0; axis < 3; ++axis) shown.col[axis] = Utils::scale(shown.col[axis], scale);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, shown);
}

// Message 20 (21 at rest) ten times a second while the ticket is registered.
void SafetyCarPowerupComponent::sendMotion(float dt) {
  lastSentVelocity = velocity;
  ticket.registerPaced(3);
  if (ticket.queued == 0) ticket.requestSend();  // the limiter grants a queued one at its kind's rate
  ticket.pace(dt, 0.1f);
  if (ticket.maySend == 0) return;
  WeaponNetState state;
  state.transform = carTransform;
  state.velocity = velocity;
  state.time = GameClock::getRaceTime();
  PowerupMessageHandlers::sendWeaponState(*this, state, false);
  ticket.markSent();
  ++motionSent;
}

// ---- every peer -------------------------------------------------------------------------

// Out of what the body box meets, by 1.1 times the depth: the step's normal points from the
// second geometry into the first, and its separation is the depth, positive while they overlap.
// A face's corners come as contacts of one depth each: what this frame's pushes already moved
// along the normal counts, else a face would push the car out four times over.
void SafetyCarPowerupComponent::onContact(const KtPhysicsContact& contact, uint32_t, bool) {
  if (bodyBox == nullptr || (contact.geometryA != bodyBox && contact.geometryB != bodyBox)) return;
  const bool first = contact.geometryA == bodyBox;
  KtVector4 n = first ? contact.normal : Utils::scale(contact.normal, -1.0f);
  n.w = 0.0f;
  const KtPhysicsMaterial* other = first ? contact.materialB : contact.materialA;
  const float depth = contact.separation > 0.0f ? contact.separation : 0.0f;
  const float push = depth * 1.1f - Utils::dot(contactPush, n);
  if (push > 0.0f) {
    contactPush = Utils::add(contactPush, Utils::scale(n, push));
    carTransform.col[3] = safety_car_motion::point(Utils::add(carTransform.col[3], Utils::scale(n, push)));
  }
  const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(other);
  if (surface != nullptr && surface->driveable != 0) safety_car_motion::uprightAbout(carTransform, n, carTransform.col[2]);
  if (body != nullptr) {
    body->setTransform(carTransform, 1);
    body->setSecondaryTransform(carTransform);
  }
  presentTransform();
}

void SafetyCarPowerupComponent::applyNetworkState(const WeaponNetState& state) {
  const KtVector4& p = state.transform.col[3];
  const KtVector4& v = state.velocity;
  if (!std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z + state.time)) {
    KtLog::warning("GAME", "SafetyCar: a motion state that is not a number; dropped\n");
    return;
  }
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  received.orientation = ProjectileWeaponComponent::quaternionOf(state.transform);
  received.velocity = state.velocity;
  receivedSpeed = std::sqrt(Utils::dot(state.velocity, state.velocity));
  // the copy counts the teleports as the owner does (Reappear), so a teleport snaps
  received.resetCounter = teleportCounter;
  (void)smoothing.addState(received);  // a refused state is logged there
}

void SafetyCarPowerupComponent::stopNetworkSync() {
  smoothing.shutdown();
  ticket.unregister();
  destroyPhysics();
}

// The remote copy: corrected toward the owner's messages, then moved by the corrected velocity.
void SafetyCarPowerupComponent::applyNetCorrection() {
  KtVector4 angular;
  if (body != nullptr) {
    body->getTransform(carTransform);
    body->getLinearVelocity(velocity);
  }
  smoothing.update(carTransform, velocity, KtVector4{}, teleportCounter);
  KtMatrix4 corrected = carTransform;
  uint8_t snap = 0;
  KtVector4 linear;
  if (smoothing.getCorrection(corrected, snap, linear, angular) != 1) return;
  if (snap != 0) carTransform = corrected;
  velocity = linear;
  if (body != nullptr) {
    if (snap != 0) body->setTransform(carTransform, 1);
    body->setLinearVelocity(linear);
    body->setAngularVelocity(angular);
    body->setGravityScale(0.0f);
  }
}
