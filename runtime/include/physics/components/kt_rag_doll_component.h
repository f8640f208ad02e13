// "RagDoll": a ragdoll made from a description asset for its world object, with the three
// switches (simulated, geometry flag 6, ray-queryable) that saves carry.
#pragma once

#include "physics/components/kt_body_motion_log.h"
#include "physics/kt_physics_object.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtIAllocPool;
class KtPhysicsRagDoll;
class KtPhysicsWorld;
class KtXmlAsset;

class KtRagDollComponent : public KtGameComponent, public KtIPhysicsBodyStepListener {
  KT_DECLARE_TYPE()

public:
  KtRagDollComponent(KtIAllocPool* allocator, KtPhysicsWorld* world) : m_allocator(allocator), m_world(world) {}
  ~KtRagDollComponent() override;

  // "rootTranslation" (87 when absent); the description from "ragDollAsset", else the djb2 of
  // the text "ragDollData" as the asset id (2 when it names no XML asset); 12 when the ragdoll
  // cannot be allocated; the description's own code when it does not load.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // The root part's steps reach the log (where the ragdoll starts falling and comes to rest).
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  // "simulated" (bool): a write puts every part into the simulation or takes it out, as a
  // restore does; the console moves the sample's ragdoll through it.
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) override;
  void onBodyStepped(KtPhysicsRigidBody* body) override;
  // The three switches as bools: simulated, geometry flag 6, ray-queryable.
  KtErrorCode store(KtArchiveWriter& out) override;
  // Reads the switches in the same order, applying each as it comes.
  KtErrorCode restore(KtArchiveReader& in) override;

  KtPhysicsRagDoll* getRagDoll() const { return m_ragDoll; }

private:
  void release();
  void applySimulated();
  KtPhysicsRigidBody* rootBody() const;

  KtIAllocPool* m_allocator;
  KtPhysicsWorld* m_world;
  uint32_t m_userValue = 0;
  KtWorldObjectId m_spawnId;
  KtPhysicsRagDoll* m_ragDoll = nullptr;
  uint8_t m_simulated = 0;
  uint8_t m_flag6 = 1;
  uint8_t m_rayQueryable = 1;
  KtXmlAsset* m_asset = nullptr;
  KtBodyMotionLog m_motion;
};

class KtRagDollComponentFactory : public KtGameComponentFactory {
public:
  KtRagDollComponentFactory(KtIAllocPool* allocator, KtPhysicsWorld* world)
      : KtGameComponentFactory(KtRagDollComponent::s_typeInfo), m_allocator(allocator), m_world(world) {}
  KtGameComponent* createComponent() override;

private:
  KtIAllocPool* m_allocator;
  KtPhysicsWorld* m_world;
};
