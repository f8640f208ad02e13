// A rigid-body model made real in the world: its bodies (fixed objects or rigid bodies) with
// their geometries; and the model operations the components build from.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtIAllocPool;
class KtPhysicsConstraint;
class KtPhysicsFixedObject;
class KtPhysicsGeometry;
class KtPhysicsRigidBody;
class KtPhysicsWorld;
struct KtPhysicsBodyDesc;
struct KtPhysicsModelConstraintDesc;
struct KtPhysicsModelDesc;
struct KtPhysicsShapeDesc;

// What the caller hands instantiation: bit 1 of flags sets the bodies' motion to motion.
struct KtPhysicsModelCreation {
  uint32_t flags = 0;
  uintptr_t owner = 0;  // user data of every geometry and body
  int32_t motion = 0;
};

namespace KtPhysicsModel {
// One geometry per shape into out (room for count); 2 for a type the world cannot make (its
// geometries made so far are destroyed again).
[[nodiscard]] KtErrorCode createGeometries(KtPhysicsShapeDesc* const* shapes, uint32_t count, KtPhysicsWorld& world,
                                           uintptr_t owner, KtPhysicsGeometry** out, int32_t group = -1);
// A fixed object from the model's only body; 22 unless it has exactly one, 12 when not made.
// A group of 0 or more replaces every geometry's own.
[[nodiscard]] KtErrorCode createFixedObject(KtPhysicsFixedObject*& out, const KtPhysicsModelDesc& model,
                                            KtPhysicsWorld& world, uintptr_t owner, int32_t group = -1);
// A simulated body from one body description; 12 when not made, 2 for a geometry. A kinematic
// body has an identity inertia frame and its centre of mass at its origin.
[[nodiscard]] KtErrorCode createBody(KtPhysicsRigidBody*& out, const KtPhysicsBodyDesc& body, KtPhysicsWorld& world,
                                     const KtPhysicsModelCreation& creation, bool kinematic = false);
// A simulated body from body 0 of the model; 22 when it has none.
[[nodiscard]] KtErrorCode createRigidBody(KtPhysicsRigidBody*& out, const KtPhysicsModelDesc& model,
                                          KtPhysicsWorld& world, uintptr_t owner);
// The same body placed by its owner instead of moved by the simulation; 22 or 12 likewise.
[[nodiscard]] KtErrorCode createKinematicBody(KtPhysicsRigidBody*& out, const KtPhysicsModelDesc& model,
                                              KtPhysicsWorld& world, uintptr_t owner);
} // namespace KtPhysicsModel

class KtPhysicsModelInstance {
public:
  struct BodyEntry {
    uint8_t isFixed = 0;
    KtPhysicsFixedObject* fixedObject = nullptr;
    KtPhysicsRigidBody* body = nullptr;
    const KtPhysicsBodyDesc* desc = nullptr;
  };
  struct ConstraintEntry {
    KtPhysicsConstraint* constraint = nullptr;
    const KtPhysicsModelConstraintDesc* desc = nullptr;
  };

  explicit KtPhysicsModelInstance(KtIAllocPool* allocator);
  ~KtPhysicsModelInstance() { destroy(); }
  KtPhysicsModelInstance(const KtPhysicsModelInstance&) = delete;
  KtPhysicsModelInstance& operator=(const KtPhysicsModelInstance&) = delete;

  // Bodies in model order, then the joints of every constraint that has a template (body B -1
  // or fixed: the joint holds to a fixed side); 12 when a body or an entry cannot be made (what
  // was made stays until destroy), 2 for a geometry the world cannot make. A joint the world
  // refuses is logged and left out.
  [[nodiscard]] KtErrorCode create(const KtPhysicsModelDesc& model, KtPhysicsWorld& world,
                                   const KtPhysicsModelCreation& creation);
  // Joints first, then the bodies.
  void destroy();
  // Every body's transform becomes transform x delta, and every joint's fixed side moves with it.
  void moveBy(const KtMatrix4& delta);

  uint32_t getBodyCount() const { return m_bodies.count(); }
  const BodyEntry& getBody(uint32_t index) const { return m_bodies[index]; }
  uint32_t getConstraintCount() const { return m_constraints.count(); }
  const ConstraintEntry& getConstraint(uint32_t index) const { return m_constraints[index]; }

private:
  KtVector<BodyEntry> m_bodies;
  KtVector<ConstraintEntry> m_constraints;
  KtPhysicsWorld* m_world = nullptr;
};
