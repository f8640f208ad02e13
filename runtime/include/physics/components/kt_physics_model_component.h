// "PhysicsModel": a rigid-body model simulated freely, its object's bones following the bodies;
// hanging, swinging and breakable scenery. A step that moves any body queues one skeleton
// update for the frame.
#pragma once

#include "physics/components/kt_bone_bound_model.h"
#include "physics/components/kt_physics_system_module.h"
#include "physics/kt_physics_object.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtPhysicsWorld;

class KtPhysicsModelComponent : public KtGameComponent,
                                public KtITransformListener,
                                public KtIPhysicsUpdatable,
                                public KtIPhysicsBodyStepListener {
  KT_DECLARE_TYPE()

public:
  KtPhysicsModelComponent(KtIAllocPool* allocator, KtPhysicsWorld* world, KtIPhysicsUpdateQueue* queue)
      : m_world(world), m_queue(queue), m_model(allocator) {}

  void* getInterface(const KtObjectTypeInfo* type) override;
  // The model's bodies, simulated: 87 without "guid", 2, 5 or 12 as the model answers.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Binds the model to the pose of the object's model and hooks every body's step.
  KtErrorCode activate() override;
  // Unhooks the bodies: the bones stop following.
  KtErrorCode deactivate() override;
  // Every body moves by the change of the object's transform.
  virtual void setTransform(const KtMatrix4& world) { m_model.moveTo(world); }
  void onTransformChanged(const KtMatrix4& transform) override { setTransform(transform); }
  // Queues the skeleton update once a frame, however many bodies moved.
  void requestUpdate();
  void onBodyStepped(KtPhysicsRigidBody*) override { requestUpdate(); }
  // From the physics module's update: the bound bones take their bodies' placements.
  void update(float dt) override;

  const KtBoneBoundModel& getModel() const { return m_model; }
  uint32_t getUpdateCount() const { return m_updates; }

private:
  KtPhysicsWorld* m_world;
  KtIPhysicsUpdateQueue* m_queue;
  KtBoneBoundModel m_model;
  KtWorldObjectId m_spawnId;
  uint8_t m_queued = 0;
  uint32_t m_updates = 0;
};

class KtPhysicsModelComponentFactory : public KtGameComponentFactory {
public:
  KtPhysicsModelComponentFactory(KtIAllocPool* allocator, KtPhysicsWorld* world, KtIPhysicsUpdateQueue* queue)
      : KtGameComponentFactory(KtPhysicsModelComponent::s_typeInfo), m_allocator(allocator), m_world(world),
        m_queue(queue) {}
  KtGameComponent* createComponent() override;

private:
  KtIAllocPool* m_allocator;
  KtPhysicsWorld* m_world;
  KtIPhysicsUpdateQueue* m_queue;
};
