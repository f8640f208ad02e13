// The animated-collision module: its lists of driven components and their factories.
#include "physics/components/kt_animated_collision_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "physics/components/kt_mover_collision_component.h"
#include "physics/components/kt_physics_system_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

KT_DEFINE_TYPE(KtAnimatedCollisionModule, "AnimCollision", &KtModule::s_typeInfo);

namespace {
KtModuleFactoryOf<KtAnimatedCollisionModule> g_module("KtAnimatedCollisionModule");
} // namespace

KtAnimatedCollisionModule::~KtAnimatedCollisionModule() { release(); }

KtErrorCode KtAnimatedCollisionModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "AnimCollision: no \"Application\" module");
  m_physics = ktFindModule<KtPhysicsSystemModule>(system, "PhysicsSystem");
  KT_FAIL_IF(m_physics == nullptr, KtErr::kInvalid, "AnimCollision: no \"PhysicsSystem\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "AnimCollision: no \"GameObjectBuilder\" module");
  return 0;
}

KtErrorCode KtAnimatedCollisionModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_PHYSICS") : nullptr;
  return initialiseWith(pool, m_physics != nullptr ? m_physics->getWorld() : nullptr,
                        m_builder != nullptr ? m_builder->getDefinitions() : nullptr);
}

KtErrorCode KtAnimatedCollisionModule::initialiseWith(KtIAllocPool* pool, KtPhysicsWorld* world,
                                                      KtGameObjectDefinitions* defs) {
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "AnimCollision: no pool \"VYR_PHYSICS\"");
  KT_FAIL_IF(world == nullptr, KtErr::kMissingObject, "AnimCollision: no physics world");
  m_pool = pool;
  m_movers = ktPoolNew<KtVector<KtMoverCollisionComponent*>>(pool, pool);
  m_moverFactory = ktPoolNew<KtMoverCollisionComponentFactory>(pool, world, this);
  if (m_movers == nullptr || m_moverFactory == nullptr) {
    release();
    return KT_FAIL(KtErr::kNoMemory, "AnimCollision: no room for its lists");
  }
  (void)m_movers->setCapacity(0, KtVector<KtMoverCollisionComponent*>::kUnbounded);  // no buffer yet
  m_moverFactory->owner = pool;
  if (defs != nullptr) {
    if (KtErrorCode code = defs->registerComponentFactory(m_moverFactory, pool)) {
      release();
      return code;
    }
    m_definitions = defs;
  }
  return 0;
}

KtErrorCode KtAnimatedCollisionModule::update(const KtFrameTime& time) {
  drive(static_cast<float>(time.realDelta));
  return 0;
}

void KtAnimatedCollisionModule::drive(float dt) {
  if (m_movers == nullptr) return;
  for (KtMoverCollisionComponent* mover : *m_movers) mover->drive(dt);
}

KtErrorCode KtAnimatedCollisionModule::shutdown() {
  release();
  return 0;
}

void KtAnimatedCollisionModule::release() {
  if (m_moverFactory != nullptr) {
    if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(m_moverFactory);  // absent: nothing
    ktPoolDelete(m_pool, m_moverFactory);
  }
  m_moverFactory = nullptr;
  m_definitions = nullptr;
  if (m_movers != nullptr) ktPoolDelete(m_pool, m_movers);
  m_movers = nullptr;
}

KtErrorCode KtAnimatedCollisionModule::addMover(KtMoverCollisionComponent* mover) {
  KT_FAIL_IF(m_movers == nullptr, KtErr::kNoMemory, "AnimCollision: not initialised");
  (void)removeMover(mover);
  return m_movers->append(mover);
}

KtErrorCode KtAnimatedCollisionModule::removeMover(KtMoverCollisionComponent* mover) {
  if (m_movers != nullptr)
    for (uint32_t i = 0; i < m_movers->count(); ++i)
      if ((*m_movers)[i] == mover) {
        m_movers->remove(i);
        return 0;
      }
  return KtErr::kNotFound;  // the caller decides whether that is a fault
}
