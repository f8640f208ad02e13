// "AnimCollision": the bodies of a rigid-body model, each tied to a bone of its object's
// skeleton and driven there by velocities every frame, so what they meet is pushed.
#pragma once

#include "physics/components/kt_bone_bound_model.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

class KtAnimatedCollisionModule;
class KtPhysicsWorld;

class KtAnimatedCollisionComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  KtAnimatedCollisionComponent(KtIAllocPool* allocator, KtPhysicsWorld* world, KtAnimatedCollisionModule* module)
      : m_world(world), m_module(module), m_model(allocator) {}

  void* getInterface(const KtObjectTypeInfo* type) override;
  // The model's bodies, kinematic: 87 without "guid", 2, 5 or 12 as the model answers.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Binds the bodies to the pose of the object's model and joins the module's list.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  // Every body moves by the change of the object's transform.
  virtual void setTransform(const KtMatrix4& world) { m_model.moveTo(world); }
  void onTransformChanged(const KtMatrix4& transform) override { setTransform(transform); }
  // Once a frame: each bound body gets the velocities that reach its bone in dt.
  void drive(float dt);

  const KtBoneBoundModel& getModel() const { return m_model; }

private:
  KtPhysicsWorld* m_world;
  KtAnimatedCollisionModule* m_module;
  KtBoneBoundModel m_model;
  KtWorldObjectId m_spawnId;
};

class KtAnimatedCollisionComponentFactory : public KtGameComponentFactory {
public:
  KtAnimatedCollisionComponentFactory(KtIAllocPool* allocator, KtPhysicsWorld* world,
                                      KtAnimatedCollisionModule* module)
      : KtGameComponentFactory(KtAnimatedCollisionComponent::s_typeInfo),
        m_allocator(allocator), m_world(world), m_module(module) {}
  KtGameComponent* createComponent() override;

private:
  KtIAllocPool* m_allocator;
  KtPhysicsWorld* m_world;
  KtAnimatedCollisionModule* m_module;
};

// The pose a sibling of component keeps (its model's skeleton), or null.
KtSkeletonInstance* ktFindOwnerPose(KtGameComponent* component);
