// "RigidBody": one simulated body from a rigid-body asset that its world object follows, with
// the body's state as a network record.
#pragma once

#include "base/math/kt_matrix4.h"
#include "physics/components/kt_body_motion_log.h"
#include "physics/components/kt_physics_body_record.h"
#include "physics/kt_physics_object.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_net_synchronisable.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtPhysicsWorld;

// The owner world object of self takes transform and its other transform listeners hear it
// (self would only be moved onto itself).
void ktMoveOwnerObject(KtGameComponent* self, const KtMatrix4& transform);

class KtRigidBodyComponent : public KtGameComponent,
                             public KtINetSynchronisable,
                             public KtIPhysicsBodyStepListener,
                             public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  explicit KtRigidBodyComponent(KtPhysicsWorld* world) : m_world(world) {}
  ~KtRigidBodyComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 without "guid", 2 when it names no rigid-body asset, 12 when the body is not made.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Hooks the body: from then on the world object follows it.
  KtErrorCode activate() override;
  // Takes the body out of the simulation.
  KtErrorCode deactivate() override;

  // The record: tag 1 (typed mode only), simulated byte, transform, and when simulated the
  // angular and linear velocity. 5 when a write does not fit.
  KtErrorCode serialise(KtBitStream& writer) override;
  // 5 for a short record, another tag, or a transform or velocity that is not finite; the
  // body is left untouched then.
  KtErrorCode deserialise(KtBitStream& reader) override;
  bool hasChanged() override;
  // The world object was moved: the body is teleported and the transform counts as written.
  virtual void setTransformAndMarkWritten(const KtMatrix4& transform);
  void onTransformChanged(const KtMatrix4& transform) override { setTransformAndMarkWritten(transform); }
  // After each step: the world object and its other listeners take the body's transform.
  void onBodyStepped(KtPhysicsRigidBody* body) override;

  KtPhysicsRigidBody* getBody() const { return m_body; }

private:
  KtPhysicsWorld* m_world;
  KtWorldObjectId m_spawnId;
  KtPhysicsRigidBody* m_body = nullptr;
  KtPhysicsBodyRecord m_record;
  KtBodyMotionLog m_motion;
};

class KtRigidBodyComponentFactory : public KtGameComponentFactory {
public:
  explicit KtRigidBodyComponentFactory(KtPhysicsWorld* world)
      : KtGameComponentFactory(KtRigidBodyComponent::s_typeInfo), m_world(world) {}
  KtGameComponent* createComponent() override;

private:
  KtPhysicsWorld* m_world;
};
