// Geometries, fixed objects and rigid bodies made from model descriptions.
#include "physics/components/kt_physics_model_instance.h"

#include "base/core/kt_log.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_physics_rigid_body_models.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"

namespace {
// Turns model descriptions into world objects: geometries first, then the fixed object or rigid
// body that carries them, then the joints between bodies. The static KtPhysicsModel functions
// build one object at a time, and on failure destroy what they had made for it.
// KtPhysicsModelInstance::create() runs them over a whole model and keeps the results in two
// lists, which moveBy() and destroy() walk later. Bodies are added in model order, because
// constraints name them by index and are built after them.
KtPhysicsGeometry* makeGeometry(const KtPhysicsShapeDesc& s, KtPhysicsWorld& world, int32_t group) {
  KtPhysicsGeometryDesc d;
  d.shellRadius = 0.02f;
  d.debugColour = 0xffc4c4c4u;
  d.rayQueryable = 1;
  d.bit6 = 1;
  if (s.hasLocalTransform != 0) {
    d.localTransform = s.localTransform;
    d.hasLocalTransform = 1;
  }
  d.sensor = s.trigger != 0 ? 1 : 0;
  d.tag = s.tag;
  d.collisionGroup = s.group;
  if (s.shapeTemplate != nullptr) s.shapeTemplate->apply(d);
  // a tag of its own overrides the template's material
  if (s.tag != 0) {
    d.tag = s.tag;
    d.materialId = s.tag;
  }
  // The group of the caller has the last word, then the template's, then the shape's. With shape
  // group 3 and template group 5, a caller's -1 gives 5 and a caller's 7 gives 7.
  if (group >= 0) d.collisionGroup = static_cast<uint32_t>(group);
  switch (s.type) {
    case 0:
      // The fourth component is set to 1 here, whatever w the shape description holds.
      d.typeParams.vec[0] = KtVector4{s.halfExtents.x, s.halfExtents.y, s.halfExtents.z, 1.0f};
      return world.createBoxGeometry(d, nullptr);
    case 3:
      d.typeParams.f[0] = s.params[0];
      return world.createSphereGeometry(d);
    case 4:
    case 5:
    case 6:
      // capsule and cylinder: radius, half length; cone: the two floats in order
      d.typeParams.f[0] = s.params[0];
      d.typeParams.f[1] = s.params[1];
      if (s.type == 4) return world.createCapsuleGeometry(d);
      if (s.type == 5) return world.createCylinderGeometry(d);
      return world.createConeGeometry(d);
    case 7:
    case 12:
      // Both blocks are read in place, so they must sit where the reader's padding put them.
      if (reinterpret_cast<uintptr_t>(s.blob) % 16 != 0) {
        (void)KT_FAIL(KtErr::kInvalid, "physics model: type %d block off 16 bytes", s.type);
        return nullptr;
      }
      d.typeParams.p[0] = s.blob;
      d.typeParams.u[2] = s.blobSize;
      if (s.type == 7) return world.createConvexHullGeometry(d);
      return world.createMeshGeometry(d);
    case 9:
      // With eight-byte pointers the two addresses cover words 0 to 3, which is why the counts
      // start at word 4.
      d.typeParams.p[0] = s.vertices;
      d.typeParams.p[1] = s.indices;
      d.typeParams.u[4] = s.vertexCount;
      // The world is given triangles, not indices: 36 indices make 12. A remainder of one or two
      // indices is dropped by the division.
      d.typeParams.u[5] = s.indexCount / 3;
      d.typeParams.f[6] = 1000.0f;
      return world.createIndexedTrianglesGeometry(d);
    default:
      // An unknown type gives null like a failed creation, and createGeometries() turns either
      // into kNotFound with the type in its message.
      return nullptr;
  }
}

// One joint from a model constraint that has a template; the frame is in model space, which
// the bodies were placed in, so it is handed over as the world frame of both sides.
KtPhysicsConstraint* makeConstraint(const KtPhysicsModelConstraintDesc& c, KtVector<KtPhysicsModelInstance::BodyEntry>& bodies,
                                    KtPhysicsWorld& world) {
  KtPhysicsConstraintDesc d;
  c.constraintTemplate->apply(d, 1.0f);
  d.linearFrame = c.frame;
  d.childFrame = c.frame;
  d.parentFrame = c.frame;
  d.framesOnA = 1;  // the second side may be fixed: the linear frame rides on body A
  const uint32_t count = bodies.count();
  // With an index of -1 the desc keeps its default first body.
  if (c.bodyA >= 0 && static_cast<uint32_t>(c.bodyA) < count) d.bodyA = bodies[static_cast<uint32_t>(c.bodyA)].body;
  // A second index of -1, or one past the list, attaches body A to the world's default fixed
  // object. With three bodies, 0 to 2 name an entry and 3 falls back to that object.
  if (c.bodyB < 0 || static_cast<uint32_t>(c.bodyB) >= count) {
    d.other = world.getDefaultFixedObject();
    d.otherIsFixed = 1;
  } else if (KtPhysicsModelInstance::BodyEntry& b = bodies[static_cast<uint32_t>(c.bodyB)]; b.isFixed != 0) {
    d.other = b.fixedObject;
    d.otherIsFixed = 1;
  } else {
    d.other = b.body;
  }
  return world.createConstraint(d);
}
} // namespace

// Fills out[0] to out[count - 1], so the caller must check count against its array first. Either
// the whole list is made or nothing is left behind: if geometry 2 fails, 0 and 1 are destroyed
// again. The pointers already written to out are then dead and must not be used. A count of zero
// succeeds.
KtErrorCode KtPhysicsModel::createGeometries(KtPhysicsShapeDesc* const* shapes, uint32_t count, KtPhysicsWorld& world,
                                             uintptr_t owner, KtPhysicsGeometry** out, int32_t group) {
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = makeGeometry(*shapes[i], world, group);
    if (out[i] == nullptr) {
      for (uint32_t k = 0; k < i; ++k) world.destroyObject(out[k]);
      return KT_FAIL(KtErr::kNotFound, "physics model: geometry %u (type %d) not made", i, shapes[i]->type);
    }
    out[i]->userData = owner;
  }
  return 0;
}

// Takes a model rather than a body and insists on exactly one body in it. The out pointer is null
// on every failed return.
KtErrorCode KtPhysicsModel::createFixedObject(KtPhysicsFixedObject*& out, const KtPhysicsModelDesc& model,
                                              KtPhysicsWorld& world, uintptr_t owner, int32_t group) {
  out = nullptr;
  KT_FAIL_IF(model.bodyCount != 1, KtErr::kInvalid, "physics model: %u bodies for one fixed object", model.bodyCount);
  const KtPhysicsBodyDesc& body = model.bodies[0];
  KtPhysicsFixedObjectDesc desc;
  // Tested before createGeometries(), which writes into the desc's own array without knowing its
  // size.
  KT_FAIL_IF(body.geometryCount > 32, KtErr::kInvalid, "physics model: %u geometries on a fixed object",
             body.geometryCount);
  if (KtErrorCode code = KtPhysicsModel::createGeometries(body.geometries, body.geometryCount, world, owner,
                                                          desc.geometries, group))
    return code;
  desc.geometryCount = static_cast<int32_t>(body.geometryCount);
  // Set even for a body without a transform, which is then placed by the default transform of the
  // desc.
  desc.hasTransform = 1;
  if (body.hasTransform != 0) desc.transform = body.transform;
  out = world.createFixedObject(desc);
  if (out == nullptr) {
    // The geometries have no object to carry them when the creation fails, so they are destroyed
    // here one by one.
    for (uint32_t k = 0; k < body.geometryCount; ++k) world.destroyObject(desc.geometries[k]);
    return KT_FAIL(KtErr::kNoMemory, "physics model: fixed object not made");
  }
  out->userData = owner;
  return 0;
}

// Shared by simulated and kinematic bodies. The steps depend on their order: defaults, then the
// template over them, then geometries and transform, then the motion type and mass changes asked
// for by the caller.
KtErrorCode KtPhysicsModel::createBody(KtPhysicsRigidBody*& out, const KtPhysicsBodyDesc& body, KtPhysicsWorld& world,
                                       const KtPhysicsModelCreation& creation, bool kinematic) {
  out = nullptr;
  KtPhysicsRigidBodyDesc desc;
  // These six values serve a body without a template; a template's apply() writes every one of
  // them again.
  desc.linearSleepSpeed = 0.1f;
  desc.angularSleepSpeed = 0.1f;
  desc.timeToSleep = 1.0f;
  desc.gravityScale = 1.0f;
  desc.sphereRadius = 1.0f;
  desc.sphereMass = 1.0f;
  if (body.bodyTemplate != nullptr) body.bodyTemplate->apply(desc, 1.0f);
  KT_FAIL_IF(body.geometryCount > static_cast<uint32_t>(kPhysicsBodyGeometryLimit), KtErr::kNoMemory,
             "physics model: %u geometries on a body", body.geometryCount);
  if (KtErrorCode code =
          KtPhysicsModel::createGeometries(body.geometries, body.geometryCount, world, creation.owner, desc.geometries))
    return code;
  // Must come after the template, whose apply() sets the geometry count back to zero.
  desc.geometryCount = static_cast<int32_t>(body.geometryCount);
  desc.hasTransform = 1;
  if (body.hasTransform != 0) desc.transform = body.transform;
  desc.startSimulated = 1;
  // The motion type of the caller counts when flag bit 2 is set; otherwise the value already in
  // the desc stays.
  if ((creation.flags & 2u) != 0) desc.motionType = creation.motion;
  if (kinematic) {
    desc.inertia = KtMatrix4();
    desc.massVector = KtVector4{};
  }
  out = world.createRigidBody(desc);
  if (out == nullptr) {
    for (uint32_t k = 0; k < body.geometryCount; ++k) world.destroyObject(desc.geometries[k]);
    return KT_FAIL(KtErr::kNoMemory, "physics model: body not made");
  }
  out->userData = creation.owner;
  return 0;
}

// Builds the first body of the model and ignores the others, along with the constraints. A model
// without bodies is refused, because bodies[0] is read unconditionally.
KtErrorCode KtPhysicsModel::createRigidBody(KtPhysicsRigidBody*& out, const KtPhysicsModelDesc& model,
                                            KtPhysicsWorld& world, uintptr_t owner) {
  out = nullptr;
  KT_FAIL_IF(model.bodyCount == 0, KtErr::kInvalid, "physics model without bodies");
  KtPhysicsModelCreation creation;
  creation.owner = owner;
  return createBody(out, model.bodies[0], world, creation);
}

KtErrorCode KtPhysicsModel::createKinematicBody(KtPhysicsRigidBody*& out, const KtPhysicsModelDesc& model,
                                                KtPhysicsWorld& world, uintptr_t owner) {
  out = nullptr;
  KT_FAIL_IF(model.bodyCount == 0, KtErr::kInvalid, "physics model without bodies");
  KtPhysicsModelCreation creation;
  creation.owner = owner;
  // Without this bit createBody() would not look at creation.motion.
  creation.flags = 2u;
  creation.motion = 1;  // placed by its owner, not moved by the simulation
  return createBody(out, model.bodies[0], world, creation, true);
}

KtPhysicsModelInstance::KtPhysicsModelInstance(KtIAllocPool* allocator) : m_bodies(allocator), m_constraints(allocator) {
  // no buffers yet: cannot fail
  (void)m_bodies.setCapacity(0, KtVector<BodyEntry>::kUnbounded);
  (void)m_constraints.setCapacity(0, KtVector<ConstraintEntry>::kUnbounded);
}

// Stops at the first body that cannot be made. Entries added before that stay in the lists, so
// destroy() is what releases them after a failed return. The entries point into the model's
// descriptions, which therefore have to stay in place while they are used.
KtErrorCode KtPhysicsModelInstance::create(const KtPhysicsModelDesc& model, KtPhysicsWorld& world,
                                           const KtPhysicsModelCreation& creation) {
  // Kept for destroy(), which has to return the objects to the world that made them.
  m_world = &world;
  for (uint32_t b = 0; b < model.bodyCount; ++b) {
    const KtPhysicsBodyDesc& body = model.bodies[b];
    BodyEntry entry;
    entry.isFixed = body.isFixed != 0 ? 1 : 0;
    entry.desc = &body;
    if (entry.isFixed != 0) {
      // createFixedObject() takes a model, so the body is wrapped in one of its own. The cast only
      // fits the field's type; the body is read and not changed.
      KtPhysicsModelDesc single;
      single.bodyCount = 1;
      single.bodies = const_cast<KtPhysicsBodyDesc*>(&body);
      if (KtErrorCode code = KtPhysicsModel::createFixedObject(entry.fixedObject, single, world, creation.owner))
        return code;
    } else if (KtErrorCode code = KtPhysicsModel::createBody(entry.body, body, world, creation)) {
      return code;
    }
    // An entry that did not get into the list would be unknown to destroy(), so its object is
    // destroyed on the spot.
    if (m_bodies.append(entry) != 0) {
      if (entry.fixedObject != nullptr) world.destroyObject(entry.fixedObject);
      if (entry.body != nullptr) world.destroyObject(entry.body);
      return KT_FAIL(KtErr::kNoMemory, "physics model: no room for body %u", b);
    }
  }
  for (uint32_t k = 0; k < model.constraintCount; ++k) {
    const KtPhysicsModelConstraintDesc& c = model.constraints[k];
    if (c.constraintTemplate == nullptr) continue;  // a constraint without a template is not built
    ConstraintEntry entry;
    entry.desc = &c;
    entry.constraint = makeConstraint(c, m_bodies, world);
    if (entry.constraint == nullptr) {
      // The bodies stand without it; the data named a pair the world cannot join.
      KtLog::output("physics model: constraint %u not made\n", k);
      continue;
    }
    if (m_constraints.append(entry) != 0) {
      world.destroyObject(entry.constraint);
      return KT_FAIL(KtErr::kNoMemory, "physics model: no room for constraint %u", k);
    }
  }
  return 0;
}

void KtPhysicsModelInstance::destroy() {
  // Joints go before the bodies they refer to. An instance that holds nothing never touches
  // m_world, so destroying it twice, or before create(), does nothing harmful.
  for (ConstraintEntry& e : m_constraints) m_world->destroyObject(e.constraint);
  m_constraints.clear();
  (void)m_constraints.setCapacity(0, KtVector<ConstraintEntry>::kUnbounded);
  for (BodyEntry& e : m_bodies) {
    if (e.fixedObject != nullptr) m_world->destroyObject(e.fixedObject);
    if (e.body != nullptr) m_world->destroyObject(e.body);
  }
  m_bodies.clear();
  (void)m_bodies.setCapacity(0, KtVector<BodyEntry>::kUnbounded);  // shrinking frees the buffer
}

void KtPhysicsModelInstance::moveBy(const KtMatrix4& delta) {
  for (BodyEntry& e : m_bodies) {
    KtMatrix4 current;
    KtMatrix4 moved;
    // create() fills one of the two pointers, fixedObject or body, so an entry is moved once.
    if (e.fixedObject != nullptr) {
      e.fixedObject->getTransform(current);
      KtMatrix4::multiply(moved, current, delta);
      e.fixedObject->setTransform(moved);
      // The broadphase entry is refreshed after the transform is set, so that it is worked out
      // from the new placement.
      e.fixedObject->updateBroadphase();
    } else if (e.body != nullptr) {
      e.body->getTransform(current);
      KtMatrix4::multiply(moved, current, delta);
      e.body->setTransform(moved, 1);
      e.body->updateBroadphase();
    }
  }
  // The joint frames were handed over in world space, so they have to be given the same delta as
  // the bodies.
  for (ConstraintEntry& e : m_constraints) e.constraint->moveBy(delta);
}
