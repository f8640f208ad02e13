// "AnimCollision": once a frame, on real time, drives the kinematic bodies of animated objects
// toward their bones and those of moving objects toward where their objects are.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"

class KtAnimatedCollisionComponent;
class KtApplicationModule;
class KtGameComponentFactory;
class KtGameObjectBuilderModule;
class KtIAllocPool;
class KtMoverCollisionComponent;
class KtPhysicsSystemModule;
class KtPhysicsWorld;

class KtAnimatedCollisionModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtAnimatedCollisionModule() = default;
  ~KtAnimatedCollisionModule() override;

  // "Application", "PhysicsSystem" and "GameObjectBuilder"; 22 (logged) at the first missing.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool "VYR_PHYSICS" or the physics world; registers the two component factories.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The set-up without the module system: pool, world and the definitions to register with.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtPhysicsWorld* world, class KtGameObjectDefinitions* defs);
  // Drives every listed animated component, then every mover, by dt.
  void drive(float dt);

  // A listed component moves to the end; 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode addAnimated(KtAnimatedCollisionComponent* component);
  // 2 when it is not listed.
  [[nodiscard]] KtErrorCode removeAnimated(KtAnimatedCollisionComponent* component);
  uint32_t getAnimatedCount() const { return m_animated != nullptr ? m_animated->count() : 0; }

  // A listed component moves to the end; 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode addMover(KtMoverCollisionComponent* mover);
  // 2 when it is not listed.
  [[nodiscard]] KtErrorCode removeMover(KtMoverCollisionComponent* mover);
  uint32_t getMoverCount() const { return m_movers != nullptr ? m_movers->count() : 0; }

private:
  void release();

  KtApplicationModule* m_application = nullptr;
  KtPhysicsSystemModule* m_physics = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtIAllocPool* m_pool = nullptr;
  class KtGameObjectDefinitions* m_definitions = nullptr;
  KtVector<KtAnimatedCollisionComponent*>* m_animated = nullptr;
  KtVector<KtMoverCollisionComponent*>* m_movers = nullptr;
  KtGameComponentFactory* m_animatedFactory = nullptr;
  KtGameComponentFactory* m_moverFactory = nullptr;
};
