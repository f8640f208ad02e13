// "MoverCollision": a moving object's kinematic body, given each frame the velocities that
// bring it to the object's placement, so what rides or meets it is carried and pushed.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtAnimatedCollisionModule;
class KtPhysicsRigidBody;
class KtPhysicsWorld;

class KtMoverCollisionComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  KtMoverCollisionComponent(KtPhysicsWorld* world, KtAnimatedCollisionModule* module)
      : m_world(world), m_module(module) {}
  ~KtMoverCollisionComponent() override;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // 87 without "guid", 2 when it names no rigid-body asset, 5 for an asset without models, 22
  // for a model without bodies, 12 when the body is not made.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Listed with the module; the next transform places the body instead of sweeping it there.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  // The target becomes world x the body's rest transform.
  virtual void setTransform(const KtMatrix4& world);
  void onTransformChanged(const KtMatrix4& transform) override { setTransform(transform); }
  // Once a frame: the velocities that reach the target in dt.
  void drive(float dt);

  KtPhysicsRigidBody* getBody() const { return m_body; }

private:
  KtPhysicsWorld* m_world;
  KtAnimatedCollisionModule* m_module;
  KtMatrix4 m_rest;
  KtMatrix4 m_target;
  KtPhysicsRigidBody* m_body = nullptr;
  uint8_t m_teleportPending = 1;
  KtWorldObjectId m_spawnId;
};

class KtMoverCollisionComponentFactory : public KtGameComponentFactory {
public:
  KtMoverCollisionComponentFactory(KtPhysicsWorld* world, KtAnimatedCollisionModule* module)
      : KtGameComponentFactory(KtMoverCollisionComponent::s_typeInfo), m_world(world), m_module(module) {}
  KtGameComponent* createComponent() override;

private:
  KtPhysicsWorld* m_world;
  KtAnimatedCollisionModule* m_module;
};
