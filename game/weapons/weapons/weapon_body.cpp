// A weapon's body: built out of the simulation, moved by transform (or by the step while it
// falls), gathered for overlaps and told of its solid shapes' contacts.
#include "weapons/weapons/weapon_body.h"

#include "base/core/kt_log.h"
#include "kart/kart.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/kt_game_component.h"

namespace {
// Passes a solid shape's contact on to the weapon whose pointer build stored with the callback.
// Around it, WeaponBody keeps one rigid body per weapon: build creates or reuses it, moveTo places
// it, setSimulated and readBack serve a falling weapon, and gather lists the karts and weapons it
// overlaps. The owner pointer that build writes on each shape is what ownerOf later reads back, so
// it must point to a component hierarchy that outlives the body.
void onShapeContact(const KtPhysicsContact& contact, float, int32_t isNew, uintptr_t user) {
  WeaponPowerupComponent::onGeometryContact(reinterpret_cast<WeaponPowerupComponent*>(user), contact, 0, isNew != 0);
}
} // namespace

KtErrorCode WeaponBody::build(KtPhysicsWorld* world, const WeaponBodyShape* shapes, uint32_t count, uintptr_t owner,
                              const KtMatrix4& at, WeaponPowerupComponent* weapon) {
  // Nothing to build counts as success, and an existing body is left as it is.
  if (world == nullptr || shapes == nullptr || count == 0) return 0;
  KT_FAIL_IF(count > kMaxShapes, KtErr::kInvalid, "WeaponBody: %u shapes, at most %u", count, kMaxShapes);
  // An identical request keeps the body and only moves it. A single difference in world, owner,
  // weapon or shape leads to a full rebuild.
  bool same = m_body != nullptr && world == m_world && count == m_count && owner == m_owner && weapon == m_weapon;
  for (uint32_t i = 0; same && i < count; ++i) same = shapes[i] == m_shapes[i];
  if (same) {
    moveTo(at);
    return 0;
  }
  // Must come before m_world changes, since destroy frees the old body through the world that made
  // it.
  destroy();
  m_world = world;
  KtPhysicsRigidBodyDesc d;
  bool solid = false;
  for (uint32_t i = 0; i < count; ++i) {
    const WeaponBodyShape& s = shapes[i];
    KtPhysicsGeometryDesc g;
    g.localTransform.col[3] = {s.offset.x, s.offset.y, s.offset.z, 1.0f};
    g.hasLocalTransform = 1;
    // a sensor makes no contact; a solid shape's contacts are reported, never solved: either
    // way a kart is never pushed by a weapon, nor wakes its body
    g.sensor = s.solid != 0 ? 0 : 1;
    g.rayQueryable = 1;  // the others' gathers only see queryable shapes
    g.massOrDensity = 10.0f;
    g.collisionGroup = s.group;
    g.materialId = s.tag;
    if (s.kind == WeaponBodyShape::kCube) {
      g.typeParams.vec[0] = {s.radius, s.radius, s.radius, 1.0f};
      m_geometries[i] = world->createBoxGeometry(g, nullptr);
    } else {
      g.typeParams.f[0] = s.radius;
      g.typeParams.f[1] = s.halfLength;
      m_geometries[i] = s.kind == WeaponBodyShape::kCylinder ? static_cast<KtPhysicsGeometry*>(world->createCylinderGeometry(g))
                                                             : static_cast<KtPhysicsGeometry*>(world->createSphereGeometry(g));
    }
    m_shapes[i] = s;
    if (m_geometries[i] == nullptr) {
      // No body holds the shapes yet, so they are freed one by one: a failure at shape 2 frees
      // shapes 0 and 1.
      for (uint32_t k = 0; k < i; ++k) world->destroyObject(m_geometries[k]), m_geometries[k] = nullptr;
      return KT_FAIL(KtErr::kNoMemory, "WeaponBody: no room for shape %u of %u", i, count);
    }
    m_geometries[i]->userData = owner;
    // Three things are needed for a callback: a solid shape, its reports flag and a weapon to
    // tell.
    if (s.solid != 0 && s.reports != 0 && weapon != nullptr) m_geometries[i]->setContactCallback(&onShapeContact, reinterpret_cast<uintptr_t>(weapon));
    d.geometries[i] = m_geometries[i];
    solid = solid || s.solid != 0;
  }
  d.geometryCount = static_cast<int32_t>(count);
  d.gravityScale = 0.0f;
  d.hasTransform = 1;
  d.transform = at;
  m_body = world->createRigidBody(d);
  if (m_body == nullptr) {
    for (uint32_t k = 0; k < count; ++k) world->destroyObject(m_geometries[k]), m_geometries[k] = nullptr;
    return KT_FAIL(KtErr::kNoMemory, "WeaponBody: no room for the body");
  }
  m_body->userData = owner;
  m_body->setSimulated(0);
  m_body->setReportsContacts(solid ? 1 : 0);
  // Recorded only once the body exists. After a failure m_body is null, so the next build cannot
  // mistake the leftovers for a match.
  m_count = count;
  m_owner = owner;
  m_weapon = weapon;
  m_body->updateBroadphase();
  return 0;
}

// Can be called repeatedly: a second call finds no body and destroys nothing. The shape pointers
// are only cleared, because freeing them as well would free them twice.
void WeaponBody::destroy() {
  if (m_body != nullptr && m_world != nullptr) m_world->destroyObject(m_body);  // its shapes go with it
  m_body = nullptr;
  for (KtPhysicsGeometry*& g : m_geometries) g = nullptr;
  m_count = 0;
  m_owner = 0;
  m_weapon = nullptr;
}

void WeaponBody::moveTo(const KtMatrix4& m) {
  if (m_body == nullptr) return;
  m_body->setTransform(m, 0);
  m_body->setSecondaryTransform(m);
  // The broadphase is refreshed by hand because a body kept out of the simulation is moved only by
  // calls like this one.
  m_body->updateBroadphase();
}

void WeaponBody::setSimulated(bool simulated, const KtVector4& velocity) {
  if (m_body == nullptr) return;
  // Switching the simulation off also zeroes the velocity, so no old speed is left for the next
  // time it is switched on.
  m_body->setLinearVelocity(simulated ? velocity : KtVector4{});
  m_body->setAngularVelocity(KtVector4{});
  m_body->setGravityScale(0.0f);  // the weapon adds its own gravity to the velocity
  m_body->setSimulated(simulated ? 1 : 0);
}

bool WeaponBody::isSimulated() const { return m_body != nullptr && m_body->isSimulated(); }

void WeaponBody::readBack(KtVector4& position, KtVector4& velocity) const {
  // Without a body both outputs keep the caller's values.
  if (m_body == nullptr) return;
  KtVector4 at;
  m_body->getPosition(at);
  position = {at.x, at.y, at.z, 1.0f};
  m_body->getLinearVelocity(velocity);
  velocity.w = 0.0f;
}

void WeaponBody::setVelocity(const KtVector4& velocity) {
  if (m_body != nullptr) m_body->setLinearVelocity(velocity);
}

void WeaponBody::setQueryable(uint32_t shape, bool queryable) {
  if (KtPhysicsGeometry* g = geometry(shape)) g->setRayQueryable(queryable ? 1u : 0u);
}

WeaponBodyContact WeaponBody::ownerOf(const KtPhysicsGeometry* geometry) {
  WeaponBodyContact found;
  auto* object = geometry != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(geometry->getUserData()) : nullptr;
  if (object == nullptr) return found;
  // The kart is looked for first and a weapon only when there is none, so at most one of the two
  // pointers is set.
  found.kart = static_cast<Kart*>(KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo));
  if (found.kart == nullptr)
    found.weapon = static_cast<WeaponPowerupComponent*>(KtGameObjectInstance::findComponent(object, &WeaponPowerupComponent::s_typeInfo));
  return found;
}

uint32_t WeaponBody::gather(uint32_t shape, WeaponBodyContact* out, uint32_t capacity) const {
  KtPhysicsGeometry* own = geometry(shape);
  if (own == nullptr || m_world == nullptr) return 0;
  // precise overlaps; the track's triangles are never a kart or a weapon
  m_world->gatherContacts(own, 0, 3);
  const uint32_t found = m_world->getGatheredContactCount(0);
  uint32_t n = 0;
  for (uint32_t i = 0; i < found && n < capacity; ++i) {
    const WeaponBodyContact c = ownerOf(m_world->getGatheredContact(0, i));
    if (c.kart == nullptr && c.weapon == nullptr) continue;
    bool seen = false;
    // A kart touching with three shapes gives three overlaps but one entry, so callers handle each
    // kart or weapon once per gather.
    for (uint32_t k = 0; k < n && !seen; ++k) seen = (c.kart != nullptr && out[k].kart == c.kart) || (c.weapon != nullptr && out[k].weapon == c.weapon);
    if (!seen) out[n++] = c;
  }
  // found counts raw overlaps, including repeats and shapes with no kart or weapon, so it can
  // exceed the number of distinct objects.
  if (n == capacity && found > capacity) KtLog::outputArgs("GAME", "WeaponBody: %u overlaps, the first %u taken\n", found, capacity);
  return n;
}
