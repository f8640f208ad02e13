// The kart's body, its wheel probes and ground plane, and its contacts.
#include "kart/kart_physics.h"

#include "base/core/kt_log.h"
#include "base/math/kt_math.h"
#include "kart/kart.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_platform_rider.h"
#include "kart/presentation/kart_skinning_test.h"
#include "kart/presentation/kart_wheel_hubs.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "physics/solver/kt_physics_simulation.h"
#include "game_clock.h"
#include "physics/components/kt_mover_collision_component.h"
#include "progression/entrants/entrant.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"
#include "world/kt_game_object_instances.h"

#include <cmath>

// Gives a kart its rigid body and works out at each update what ground is under it. create builds
// the body from two boxes, one for the world and one for other karts. update casts rays from the
// wheels, fits a plane to the contacts, decides whether the kart is in the air and lists the karts
// it touches. Between updates, probes keeps a wheel's last ray hit and ground the last hit fit to
// stand on. Solver contacts arrive separately through onContact, which feeds listeners, sound,
// damage and the message bus. s_frame is shared by the karts, and its parity picks the wheel pair
// to probe.
uint32_t KartPhysics::s_frame = 0;

namespace {
constexpr float kExpiry = 1.0f;          // seconds an unconfirmed ground record lives
constexpr float kDriftSquared = 4.0f;    // a ground record farther than 2 from its place is stale
// The dot is between the hit normal and the kart's own up axis; 0.3 is an angle of about 72
// degrees.
constexpr float kSteepDot = 0.3f;        // hits steeper than this keep an earlier contact only
// The world height of a unit normal: 0.1 is a slope of about 84 degrees, and ceilings are below it
// with a negative y.
constexpr float kWallNormalY = 0.1f;
// Measured in the kart's frame: with the plane's centre more than 0.35 below the kart's origin,
// the kart counts as in the air.
constexpr float kLowestContact = -0.35f;

KtVector4 transformPoint(const KtMatrix4& m, const KtVector4& p) {
  KtVector4 out = Utils::add(HandlingMath::applyRows(m, p), m.col[3]);
  out.w = 1.0f;
  return out;
}

} // namespace

// A single NaN or infinity fails the whole matrix. update uses this to keep a broken pose out of
// the wheel rays and the records they fill.
bool KartPhysics::isFinite(const KtMatrix4& m) {
  for (const KtVector4& c : m.col)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
  return true;
}

// Terrains keep a material per triangle, other geometries one each: the casts name the struck
// triangle's by its tag (0: it has none).
const SurfaceMaterialProperties* KartPhysics::surfaceOf(const KtPhysicsRayResult& hit) {
  const KtCollisionGeometry* record = hit.hitGeometry != nullptr ? hit.hitGeometry->getRecord() : nullptr;
  if (record == nullptr) return nullptr;
  const KtPhysicsMaterial* material = record->material;
  // A terrain's own material is replaced even when the result is null, so a triangle without a tag
  // does not pick up a material that is not its own.
  if (hit.hitGeometry->getType() == kPhysicsGeometryTerrain)
    material = hit.surfaceId != 0 && record->simulation != nullptr ? record->simulation->getMaterialTable().find(hit.surfaceId)
                                                                   : nullptr;
  return SurfaceMaterialProperties::get(material);
}

KartPhysics::KartPhysics() {
  for (int i = 0; i < 4; ++i) {
    probes[i] = KartWheelContact();
    ground[i] = KartWheelContact();
  }
}

// Keeps the three pointers without taking ownership. The parameters are read again at later
// updates, so they must outlive the body.
KtErrorCode KartPhysics::initialise(Kart* owner, KtPhysicsWorld* physicsWorld, KartClassParameters* params) {
  kart = owner;
  world = physicsWorld;
  parameters = params;
  return create();
}

// The tuning holds the angles in degrees, turned to radians here. The shell radius is not part of
// the result; create adds it where needed.
void KartPhysics::getCollisionBox(const KartClassParameters& params, KtVector4& half, KtMatrix4& local) {
  using namespace KartParam;
  half = {params.getFloat(physics_KG_physicsGeometryHalfWidth), params.getFloat(physics_KG_physicsGeometryHalfHeight),
          params.getFloat(physics_KG_physicsGeometryHalfLength), 0.0f};
  const float toRadians = KtMath::kPi / 180.0f;
  const KtVector4 angles{params.getFloat(physics_KG_physicsGeoRotationX) * toRadians,
                         params.getFloat(physics_KG_physicsGeoRotationY) * toRadians,
                         params.getFloat(physics_KG_physicsGeoRotationZ) * toRadians, 0.0f};
  local = KtMatrix4();
  KtMatrix4::makeRotationFromEuler(local, angles);
  // Filled in after the rotation is built, so the offset stands whatever that call writes to this
  // column.
  local.col[3] = {params.getFloat(physics_KG_physicsGeoOffsetX), params.getFloat(physics_KG_physicsGeoOffsetY),
                  params.getFloat(physics_KG_physicsGeoOffsetZ), 1.0f};
}

// Reads and checks the box size, makes the two boxes, then the body. A failure at a later step
// destroys what the earlier ones made, so body and boxes exist together or not at all. probeWheel
// relies on this, as it uses the boxes without a null check.
KtErrorCode KartPhysics::create() {
  KT_FAIL_IF(world == nullptr || parameters == nullptr, KtErr::kMissingObject, "KartPhysics: no physics world");
  using namespace KartParam;
  KtMatrix4 local;
  getCollisionBox(*parameters, halfExtents, local);
  const float toRadians = KtMath::kPi / 180.0f;
  rotation = {parameters->getFloat(physics_KG_physicsGeoRotationX) * toRadians,
              parameters->getFloat(physics_KG_physicsGeoRotationY) * toRadians,
              parameters->getFloat(physics_KG_physicsGeoRotationZ) * toRadians, 0.0f};
  offset = {local.col[3].x, local.col[3].y, local.col[3].z, 0.0f};
  shellRadius = parameters->getFloat(physics_KG_physicsGeometryShellRadius);
  // Without a box size the data has no kart tuning (as the sample has none yet): a body of no
  // size would fall through the track, so there is none. Said, not warned: nothing was refused.
  if (!(halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f)) {
    KtLog::outputArgs("GAME", "KartPhysics: the kart tuning gives no box (physics.KG_physicsGeometryHalf*); no body\n");
    return KtError::setLast(KtErr::kInvalid);
  }
  // Until the kart's rig gives the hubs, they sit at the box's lower corners.
  const float hubs[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
  // A position of exactly zero means not set yet; one already given is kept. Wheels 0 and 1 are in
  // front at +z, 2 and 3 behind, with 1 and 2 on the right. Half extents of 0.5 in x and 0.9 in z
  // without an offset put wheel 0 at (-0.5, 0, 0.9).
  for (int i = 0; i < 4; ++i)
    if (wheelPositions[i].x == 0.0f && wheelPositions[i].y == 0.0f && wheelPositions[i].z == 0.0f)
      wheelPositions[i] = {offset.x + hubs[i][0] * halfExtents.x, 0.0f, offset.z + hubs[i][1] * halfExtents.z, 1.0f};

  const uintptr_t owner = kart != nullptr ? reinterpret_cast<uintptr_t>(kart->gameObject) : 0;
  KtPhysicsGeometryDesc g;
  g.localTransform = local;
  g.hasLocalTransform = 1;
  g.rayQueryable = 1;
  g.hasDebugColour = 1;
  g.massOrDensity = 1.0f;
  // The kart-to-kart box is grown by the shell radius: a half width of 0.5 and a radius of 0.05
  // give 0.55. The world box below takes the bare half extents.
  g.typeParams.vec[0] = {halfExtents.x + shellRadius, halfExtents.y + shellRadius, halfExtents.z + shellRadius, 1.0f};
  g.shellRadius = shellRadius;
  g.collisionGroup = kKartGroup;
  g.debugColour = 0xff0000ffu;
  kartBox = world->createBoxGeometry(g, nullptr);
  // The descriptor is reused, so pose, mass and shell radius carry over. The material id is set
  // after the first box was made, hence it applies to the world box alone.
  g.typeParams.vec[0] = {halfExtents.x, halfExtents.y, halfExtents.z, 1.0f};
  g.collisionGroup = kWorldGroup;
  g.materialId = KtPhysics::makeTag("KART");
  g.debugColour = 0xff80ff80u;
  worldBox = world->createBoxGeometry(g, nullptr);
  if (kartBox == nullptr || worldBox == nullptr) {
    if (kartBox != nullptr) world->destroyObject(kartBox);
    if (worldBox != nullptr) world->destroyObject(worldBox);
    kartBox = worldBox = nullptr;
    return KT_FAIL(KtErr::kNoMemory, "KartPhysics: no room for the kart's boxes");
  }
  for (KtPhysicsGeometry* box : {worldBox, kartBox}) {
    // userData holds the whole pointer, which the contact code casts back to the owning object;
    // tag has room for its low 32 bits.
    box->tag = static_cast<uint32_t>(owner);
    box->userData = owner;
    // The callback is given this object's address, so the KartPhysics must stay where it is while
    // the boxes exist.
    box->setContactCallback(&KartPhysics::onContact, reinterpret_cast<uintptr_t>(this));
  }
  KtPhysicsRigidBodyDesc d;
  d.geometries[0] = worldBox;
  d.geometries[1] = kartBox;
  d.geometryCount = 2;
  d.gravityScale = 0.0f;  // the handling applies the vertical speed itself
  d.hasTransform = 1;
  if (kart != nullptr) d.transform = kart->worldTransform;
  body = world->createRigidBody(d);
  if (body == nullptr) {
    world->destroyObject(kartBox);
    world->destroyObject(worldBox);
    kartBox = worldBox = nullptr;
    return KT_FAIL(KtErr::kNoMemory, "KartPhysics: no room for the kart's body");
  }
  body->userData = owner;
  gravityScale = 0.0f;
  // Without this the first update would measure a move from wherever lastPosition stood before.
  lastPosition = d.transform.col[3];
  return 0;
}

// The pointers are nulled after the destroy, so a second call finds nothing to destroy. Listeners,
// wheel positions and ground records stay as they are.
void KartPhysics::shutdown() {
  if (body != nullptr && world != nullptr) world->destroyObject(body);  // the boxes go with it
  body = nullptr;
  worldBox = kartBox = nullptr;
  touchingCount = 0;
}

// lastPosition follows the new pose before simulation starts, so the jump does not show up as
// positionDelta in the next update.
void KartPhysics::activate(const KtMatrix4& transform) {
  if (body == nullptr) return;
  setTransform(transform);
  lastPosition = transform.col[3];
  body->setSimulated(1);
}

void KartPhysics::deactivate() {
  if (body != nullptr) body->setSimulated(0);
}

// Leaves the kart in the air until an update finds ground; that update then has wasInAir 1 and
// inAir 0, just as after a landing. The pose is not touched.
void KartPhysics::reset() {
  groundClearance = 0.0f;
  inAir = 1;
  wasInAir = 0;
  heldGroundNormal = {0.0f, 1.0f, 0.0f, 0.0f};
  setLinearVelocity(KtVector4{});
  setAngularVelocity(KtVector4{});
  if (body != nullptr) body->clearAccumulators();
}

KtMatrix4 KartPhysics::getTransform() const {
  KtMatrix4 out;
  if (body != nullptr) body->getTransform(out);
  return out;
}

// Writes both transforms the body keeps, so neither is left at the pose from before the move.
void KartPhysics::setTransform(const KtMatrix4& transform) {
  if (body == nullptr) return;
  body->setSecondaryTransform(transform);
  body->setTransform(transform, 1);
}

KtVector4 KartPhysics::getLinearVelocity() const {
  KtVector4 v;
  if (body != nullptr) body->getLinearVelocity(v);
  return v;
}

KtVector4 KartPhysics::getAngularVelocity() const {
  KtVector4 v;
  if (body != nullptr) body->getAngularVelocity(v);
  return v;
}

void KartPhysics::setLinearVelocity(const KtVector4& v) {
  if (body != nullptr) body->setLinearVelocity(v);
}

void KartPhysics::setAngularVelocity(const KtVector4& v) {
  if (body != nullptr) body->setAngularVelocity(v);
}

void KartPhysics::setGravityScale(float scale) {
  gravityScale = scale;
  if (body != nullptr) body->setGravityScale(scale);
}

// 0 stands for no body, so a caller that divides by the mass has to check first.
float KartPhysics::getMass() const { return body != nullptr ? body->getMass() : 0.0f; }

KtVector4 KartPhysics::getPreviousPosition() const {
  KtVector4 p{0.0f, 0.0f, 0.0f, 1.0f};
  if (body != nullptr) body->getPreviousPosition(p);
  return p;
}

KtMatrix4 KartPhysics::getInertiaFrame() const {
  KtMatrix4 m;
  if (body != nullptr) body->getInertiaMatrix2(m);
  return m;
}

void KartPhysics::applyImpulse(const KtVector4& impulse) {
  if (body != nullptr) body->applyImpulse(&impulse);
}

// Puts both boxes in one group, which gives up the split between world and kart box until
// restoreCollisionGroups brings it back.
void KartPhysics::setCollisionGroup(uint32_t group) {
  for (KtPhysicsGeometry* box : {worldBox, kartBox})
    if (box != nullptr) (void)box->setCollisionGroup(group);  // groups below 64 are always taken
}

void KartPhysics::restoreCollisionGroups() {
  if (worldBox != nullptr) (void)worldBox->setCollisionGroup(kWorldGroup);
  if (kartBox != nullptr) (void)kartBox->setCollisionGroup(kKartGroup);
}

void KartPhysics::forgetContacts() {
  for (KtPhysicsGeometry* box : {worldBox, kartBox})
    if (box != nullptr) box->forgetContacts();
}

// Takes the lowest free slot and returns its index, or -1 when the slots are full. Null marks a
// free slot, so the listener must not be null. The same function added twice fills two slots and
// is called twice for a contact.
int32_t KartPhysics::addContactListener(KartContactListener listener, void* user) {
  for (int32_t i = 0; i < kListenerSlots; ++i)
    if (contactListeners[i] == nullptr) {
      contactListeners[i] = listener;
      contactListenerData[i] = user;
      return i;
    }
  return -1;
}

// Gathers what touches the kart-to-kart box, without the kart's own two boxes. One object can
// appear through several geometries. On overflow the error comes with count equal to capacity and
// the entries filled so far, which updateTouching makes use of.
KtErrorCode KartPhysics::getTouchingGeometries(KtPhysicsGeometry** out, uint32_t capacity, uint32_t& count) const {
  count = 0;
  KT_FAIL_IF(kartBox == nullptr || world == nullptr, KtErr::kInvalid, "KartPhysics: no kart-to-kart box");
  world->gatherContacts(kartBox, 0, 7);
  const uint32_t found = world->getGatheredContactCount(0);
  for (uint32_t i = 0; i < found; ++i) {
    KtPhysicsGeometry* other = world->getGatheredContact(0, i);
    if (other == nullptr || other == kartBox || other == worldBox) continue;
    // Tested when a further geometry turns up, so a list that is exactly full is no error: with a
    // capacity of 8 the ninth one fails.
    if (count == capacity) return KT_FAIL(KtErr::kNoMemory, "KartPhysics: more than %u touching geometries", capacity);
    out[count++] = other;
  }
  return 0;
}

// The order matters: the probes fill ground, updateGroundPlane fits the plane to it, and
// resolveGrounded reads that plane's normal, centre and sticky flag. Skid marks are laid before
// inAir is renewed, so they go by the previous update's answer. Without a body, or with a pose
// that is not finite, the records are neither probed nor aged.
void KartPhysics::update(float dt, float forwardSpeed, bool probeAll) {
  const KtMatrix4 transform = getTransform();
  positionDelta = Utils::sub(transform.col[3], lastPosition);
  lastPosition = transform.col[3];
  groundCentre = {0.0f, 0.0f, 0.0f, 1.0f};
  if (body != nullptr && isFinite(transform)) {
    // Computer karts spread their rays over two frames: front wheels on even, rear on odd.
    for (int32_t wheel = 0; wheel < 4; ++wheel) {
      const bool due = probeAll || ((s_frame & 1u) == 0 ? wheel < 2 : wheel >= 2);
      if (due) {
        probeWheel(wheel, transform, dt);
      } else {
        // fresh is left as the wheel's last probe set it, so a computer kart can have four fresh
        // contacts although two were cast this frame.
        probes[wheel].age += dt;
        ground[wheel].age += dt;
        if (ground[wheel].age > kExpiry) ground[wheel].valid = 0;  // a record lives 1 s unconfirmed
      }
    }
  }
  updateSkidMarks(transform, kart != nullptr ? kart->getCosmetics().skidTypeIndex : 0);
  const bool grounded = resolveGrounded(transform, updateGroundPlane(transform, dt), forwardSpeed);
  updateTouching();
  // Saved before inAir is overwritten: the pair (wasInAir, inAir) reads 1, 0 on landing and 0, 1
  // on take-off.
  wasInAir = inAir;
  inAir = grounded ? 0 : 1;
  // Counts up until a contact clears it; onContact wants more than 0.5 s here before it plays
  // another kart collision.
  collisionSoundTimer += dt;
}

// Lays marks under the rear wheels of a player's kart that accelerates on the ground. The null
// test of skidMarks is part of laying, so the calls on it below are not reached without one.
void KartPhysics::updateSkidMarks(const KtMatrix4& transform, int32_t skidType) {
  const bool laying = skidMarks != nullptr && kart != nullptr && kart->accelerating && !kart->getHandling().hasPendingDisplacement &&
                      inAir == 0 && kart->getEntrant() != nullptr && kart->getEntrant()->player != nullptr &&
                      kart->heldBy == nullptr;
  const KtVector4 right = transform.col[0];
  // A distance along the kart's right axis. Inside this method it hides the member of the same
  // name, which is the collision box's place.
  const float offset = parameters != nullptr ? parameters->getFloat(KartParam::physics_KG_physicsWheelSkidDistance) : 0.0f;
  for (int32_t wheel = 2; wheel < 4; ++wheel) {
    KartWheelContact& contact = ground[wheel];
    if (!laying || contact.valid == 0 || contact.fresh == 0 || contact.surface == nullptr) {
      // Forgetting the strip ends it. When laying resumes a new one is allocated, so no mark is
      // drawn across the gap.
      contact.skidStrip = -1;
      continue;
    }
    // A negative answer leaves the wheel without a strip, and the next update asks again.
    if (contact.skidStrip < 0) contact.skidStrip = skidMarks->allocateStrip(static_cast<uint32_t>(skidType));
    if (contact.skidStrip < 0) continue;
    // Wheel 2 moves inward along -right and runs its strip back with side -1; wheel 3 mirrors it.
    const float side = wheel == 2 ? -1.0f : 1.0f;
    const KtVector4 at = Utils::add(contact.point, Utils::scale(right, side * offset));
    (void)skidMarks->addStripPoint(contact.skidStrip, at, contact.normal, right, side);
  }
}

bool KartPhysics::resolveGrounded(const KtMatrix4& transform, bool hasPlane, float forwardSpeed) {
  // Set first so that the early returns below leave the clearance at "no ground".
  groundClearance = kNoGround;
  bool grounded = hasPlane;
  if (grounded && groundNormal.y <= kWallNormalY) {
    // Walls, loops and ceilings hold only a fast kart, or one on a super-sticky surface.
    const float minSpeed = parameters != nullptr ? parameters->getFloat(KartParam::physics_KG_physicsExtremeElementsMinSpeed) : 0.0f;
    // A normal with y 0.05 needs the minimum speed, while one with y 0.5 skips this test and holds
    // a standing kart too. A single valid contact on a super-sticky surface is enough to set
    // superStickyUnder.
    grounded = forwardSpeed >= minSpeed || superStickyUnder;
  }
  if (!grounded) return false;
  // Turned into the kart's frame, so y runs along the kart's own up axis and works on a loop as on
  // the flat. A y of -0.2 gives a clearance of 0.2; a y of -0.4 puts the kart in the air.
  const KtVector4 local = HandlingMath::applyRows(HandlingMath::invertRows(transform), Utils::sub(groundCentre, transform.col[3]));
  if (local.y < kLowestContact) return false;
  groundClearance = -local.y;
  // An offset from the kart's origin in world axes, not a world position. It keeps its old value
  // while there is no ground.
  groundPoint = Utils::sub(groundCentre, transform.col[3]);
  return true;
}

// Casts one wheel's ray and sorts the hit into the two records. Both age before the early returns,
// so a wheel that gets no hit or no ray still loses its ground in time. probe takes whatever was
// hit; contact takes it when the surface may be driven on and is not too steep. A body must exist.
void KartPhysics::probeWheel(int32_t wheel, const KtMatrix4& transform, float dt) {
  // The stored position serves when the kart has neither animation nor skinning; animation is
  // asked first. A rig that cannot give the wheel yields zero, which stops the probe below, and
  // does not fall back to the stored position.
  KtVector4 hub = wheelPositions[wheel];
  if (kart != nullptr && kart->getAnimation() != nullptr) {
    if (!kart->getAnimation()->getWheelPosition(wheel, hub)) hub = KtVector4{};
  } else if (kart != nullptr && kart->skinning != nullptr && !kart->skinning->getWheelPosition(wheel, hub)) {
    hub = KtVector4{};
  }
  KartWheelContact& probe = probes[wheel];
  KartWheelContact& contact = ground[wheel];
  probe.age += dt;
  contact.age += dt;
  if (contact.age > kExpiry) contact.valid = 0;
  // A wheel without a hub is never probed; its records only age.
  if (hub.x == 0.0f && hub.y == 0.0f && hub.z == 0.0f) return;
  const KtVector4 up = transform.col[1];
  const KtVector4 wheelPoint = transformPoint(transform, KtVector4{hub.x, hub.y, hub.z, 0.0f});
  using namespace KartParam;
  const KtVector4 start = Utils::add(wheelPoint, Utils::scale(up, parameters->getFloat(physics_KG_physicsWheelFloorTestStartOffset)));
  float length = parameters->getFloat(physics_KG_physicsWheelFloorTestLength);
  // Each of the two records can double the ray: 0.5 becomes 1 with one of them on a super-sticky
  // surface and 2 with both. The longer reach still finds such a surface when the kart has lifted
  // off a little.
  if (probe.valid != 0 && probe.surface != nullptr && probe.surface->superSticky != 0) length *= 2.0f;
  KtVector4 end = Utils::sub(start, Utils::scale(up, length));
  // Comes before the drift test, so a ground record about to be dropped still lengthens this ray.
  if (contact.valid != 0 && contact.surface != nullptr && contact.surface->superSticky != 0)
    end = Utils::add(start, Utils::scale(Utils::sub(end, start), 2.0f));
  if (contact.valid != 0) {
    const KtVector4 moved = Utils::sub(contact.point, wheelPoint);
    // A move of (1.5, 0, 1.5) squares to 4.5 and drops the record; (1, 0, 1.5) squares to 3.25 and
    // keeps it. Without the test, a kart put elsewhere could go on standing on its old ground
    // after a steep hit.
    if (Utils::dot(moved, moved) > kDriftSquared) contact.valid = 0;
  }
  KtPhysicsRayQuery query;
  query.setWorld(world);
  KtPhysicsRayResult hit;
  // The kart's own boxes stay out of its rays by the query switch, not by group (ghosts probe too).
  worldBox->setRayQueryable(0);
  kartBox->setRayQueryable(0);
  const int32_t found = query.castRay(KtVector4{start.x, start.y, start.z, 1.0f}, KtVector4{end.x, end.y, end.z, 1.0f}, hit, kRayGroup);
  // Switched back on before the result is looked at; otherwise the return on a miss would leave
  // the boxes hidden from later rays.
  worldBox->setRayQueryable(1);
  kartBox->setRayQueryable(1);
  if (found == 0) {
    // A miss drops the ground at once, with no time of grace. The probe record stays as it was, so
    // the surface it last struck still counts for the next ray's length.
    contact.invalidate();
    return;
  }
  const SurfaceMaterialProperties* surface = surfaceOf(hit);
  const KtVector4 offsetToHit = Utils::sub(hit.hitPosition, start);
  probe.ray = hit;
  probe.platform = KartPlatformRider::platformOf(
      reinterpret_cast<KtGameComponentHierarchy*>(hit.hitGeometry->getUserData()));
  probe.valid = 1;
  probe.fresh = 1;
  probe.age = 0.0f;
  probe.point = hit.hitPosition;
  probe.normal = hit.hitNormal;
  probe.localNormal = HandlingMath::applyRows(HandlingMath::invertRows(transform), hit.hitNormal);
  // Measured from the ray's start, not from the hub; updateGroundPlane compares it between wheels
  // to find the one hanging farthest.
  probe.distanceSquared = Utils::dot(offsetToHit, offsetToHit);
  probe.surface = surface;
  // A surface known as not driveable ends the ground contact whatever its slope. A hit without
  // surface properties goes on to the slope test.
  if (surface != nullptr && surface->driveable == 0) {
    contact.invalidate();
  } else if (Utils::dot(hit.hitNormal, up) >= kSteepDot) {
    // The copy below would overwrite the strip with the probe's, and the skid mark would break at
    // each probe, so the index is carried across.
    const int32_t strip = contact.skidStrip;
    contact = probe;
    contact.skidStrip = strip;
  } else if (contact.valid != 0) {
    // A steep hit, such as a kerb's face, keeps the earlier ground but marks it unconfirmed. It
    // then lays no skid mark, does not count toward heldGroundNormal and expires unless a better
    // hit renews it.
    contact.fresh = 0;
  } else {
    contact.invalidate();
  }
}

// With one to three contacts the plane is their mean point and the normalised sum of their
// normals, taken at once. With four it goes through three of the points and its normal is smoothed
// over time. With none it returns false and groundNormal keeps its last value.
bool KartPhysics::updateGroundPlane(const KtMatrix4& transform, float dt) {
  int32_t count = 0;
  int32_t fresh = 0;
  KtVector4 pointSum;
  KtVector4 normalSum;
  superStickyUnder = false;
  int32_t farthest = -1;
  for (int32_t i = 0; i < 4; ++i) {
    const KartWheelContact& c = ground[i];
    if (c.valid == 0) continue;
    ++count;
    fresh += c.fresh != 0 ? 1 : 0;
    pointSum = Utils::add(pointSum, c.point);
    normalSum = Utils::add(normalSum, c.normal);
    superStickyUnder = superStickyUnder || (c.surface != nullptr && c.surface->superSticky != 0);
    // Strictly greater, so on a tie the lower wheel stays chosen: 0.04, 0.04, 0.09 and 0.04 leave
    // out wheel 2, and four equal distances leave out wheel 0.
    if (farthest < 0 || c.distanceSquared > ground[farthest].distanceSquared) farthest = i;
  }
  if (count == 0) return false;
  if (count < 4) {
    // groundOrientation is not touched on this path, so the smoothing later resumes from the last
    // plane with four contacts.
    groundNormal = Utils::normalise(normalSum);
    groundCentre = Utils::scale(pointSum, 1.0f / static_cast<float>(count));
    groundCentre.w = 1.0f;
    return true;
  }
  // Four contacts: the wheel hanging farthest (over a kerb, say) leaves the plane.
  KtVector4 points[3];
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (i != farthest) points[n++] = ground[i].point;
  const KtVector4 axis = Utils::normalise(Utils::sub(points[1], points[0]));
  KtVector4 normal = Utils::normalise(Utils::cross(Utils::sub(points[1], points[0]), Utils::sub(points[2], points[0])));
  // The cross product's sign depends on the order of the three points; the flip keeps the normal
  // on the side of the kart's up axis.
  if (Utils::dot(normal, transform.col[1]) < 0.0f) normal = Utils::scale(normal, -1.0f);
  KtMatrix4 frame;
  // The slerp needs a whole frame, so the line between the first two points serves as its first
  // column. That line, and so the frame's heading, changes with the wheel left out; only the up
  // direction is read back afterwards.
  frame.col[0] = Utils::normalise(Utils::cross(normal, Utils::cross(axis, normal)));
  frame.col[1] = normal;
  frame.col[2] = Utils::cross(frame.col[0], normal);
  const KtVector4 target = HandlingMath::matrixToQuaternion(frame);
  // The share of the remaining turn made in this step, independent of the frame rate: at 1/60 s it
  // is 1 - 0.7 = 0.3, at 1/30 s it is 1 - 0.49 = 0.51, the same as two steps of 0.3. A dt of 0
  // leaves the orientation where it is.
  float t = 1.0f - std::pow(0.7f, 60.0f * dt);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  KtQuaternion turned;
  KtQuaternion goal;
  goal.x = target.x;
  goal.y = target.y;
  goal.z = target.z;
  goal.w = target.w;
  KtQuaternion::slerp(turned, t, groundOrientation, goal);
  groundOrientation = turned;
  KtMatrix4 rows;
  HandlingMath::quaternionToRows(KtVector4{turned.x, turned.y, turned.z, turned.w}, rows);
  groundNormal = Utils::normalise(rows.col[1]);
  groundCentre = Utils::scale(Utils::add(Utils::add(points[0], points[1]), points[2]), 1.0f / 3.0f);
  groundCentre.w = 1.0f;
  // Taken when each of the four contacts was confirmed by its latest probe; otherwise the earlier
  // normal is held.
  if (fresh == 4) heldGroundNormal = groundNormal;
  return true;
}

// The list is cleared before the box test, so without a body it ends up empty rather than stale.
void KartPhysics::updateTouching() {
  touchingCount = 0;
  touchingKart = false;
  if (kartBox == nullptr) return;
  KtPhysicsGeometry* found[kMaxTouching];
  uint32_t count = 0;
  (void)getTouchingGeometries(found, kMaxTouching, count);  // a full list keeps what fitted
  for (uint32_t i = 0; i < count; ++i) {
    auto* owner = reinterpret_cast<KtGameComponentHierarchy*>(found[i]->getUserData());
    if (owner == nullptr || KtGameObjectInstance::findComponent(owner, &Kart::s_typeInfo) == nullptr) continue;
    if (kart != nullptr && owner == kart->gameObject) continue;
    touchingKart = true;
    bool listed = false;
    // A kart has two boxes with the same owner and can turn up twice, but is listed once.
    // touchingKart is set before this, so it holds even when the list is full.
    for (uint32_t k = 0; k < touchingCount; ++k) listed = listed || touchingObjects[k] == owner;
    if (!listed && touchingCount < kMaxTouching) touchingObjects[touchingCount++] = owner;
  }
}

// Listeners are told first, before any sorting by owner or material. After that another kart, a
// mover or unowned geometry, and other owned objects part ways, and the branches differ in whether
// they clear the sound timer.
void KartPhysics::onContact(const KtPhysicsContact& contact, float, int32_t isNew, uintptr_t user) {
  auto* self = reinterpret_cast<KartPhysics*>(user);
  // a contact the materials' rules let through (an open gate, a trap) holds the kart back in no way
  if ((contact.words[0] & 1u) != 0) return;
  // The normal always points from the other object into the kart.
  const bool first = contact.geometryA == self->worldBox || contact.geometryA == self->kartBox;
  KtPhysicsGeometry* other = first ? contact.geometryB : contact.geometryA;
  const KtVector4 normal = first ? contact.normal : Utils::scale(contact.normal, -1.0f);
  const KtPhysicsMaterial* material = first ? contact.materialB : contact.materialA;
  const uint32_t materialWord = material != nullptr ? material->name : 0;
  for (int32_t i = 0; i < kListenerSlots; ++i)
    if (self->contactListeners[i] != nullptr)
      self->contactListeners[i](contact.position, self->kart, self->contactListenerData[i], other, contact.position, normal,
                                material, isNew, contact.contactLimit);
  Kart* kart = self->kart;
  // A speed ratio of 0.5 gives 5; a ratio of 1.3 gives 13, which is cut to 10 before the message
  // goes out.
  float intensity = kart != nullptr ? kart->getSpeedRatio() * 10.0f : 0.0f;
  auto* owner = other != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(other->getUserData()) : nullptr;
  if (owner != nullptr) {
    if (KtGameComponent* otherKart = KtGameObjectInstance::findComponent(owner, &Kart::s_typeInfo)) {
      // The timer is cleared by a kart contact whether or not it sounded, so karts that stay
      // pressed together do not repeat the sound until more than 0.5 s pass without such a
      // contact. Terrain contacts clear the same timer.
      if (kart != nullptr && self->collisionSoundTimer > 0.5f) kart->getAudio().playKartCollision(static_cast<Kart*>(otherKart));
      if (kart != nullptr) kart->lastKartContactTime = GameClock::getRaceTime();
      self->collisionSoundTimer = 0.0f;
      return;
    }
    // Other owned objects count only when they move the world (movers).
    if (KtGameObjectInstance::findComponent(owner, &KtMoverCollisionComponent::s_typeInfo) == nullptr) return;
  }
  // Without a material name no surface is looked up: the timer is cleared, but no message goes
  // out.
  if (materialWord == 0) {
    self->collisionSoundTimer = 0.0f;
    return;
  }
  const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(material);
  // Leaves before the wall handling as well, so a wall without collision audio neither stamps
  // lastWallContactTime nor reaches the damage.
  if (surface == nullptr || surface->audioCollisionMaterial == 0) return;
  intensity = std::fmin(intensity, 10.0f);
  // Contacts with driveable ground skip this block but still post the message below.
  if (surface->driveable == 0 && kart != nullptr) {
    kart->lastWallContactTime = GameClock::getRaceTime();
    kart->getDamage().onWallContact();
  }
  if (MessageSystem* bus = MessageSystem::get()) {
    // isNew went to the listeners but is not tested here, so it does not limit how often this is
    // posted.
    KartTerrainCollisionMessage message;
    message.intensity = intensity;
    message.kart = kart;
    bus->post(&message.header, "COLLISIONWITHTERRAIN", sizeof(message));
  }
  self->collisionSoundTimer = 0.0f;
}
