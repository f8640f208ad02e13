// The animated-collision module: its lists of driven components and their factories.
#include "physics/components/kt_animated_collision_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "physics/components/kt_animated_collision_component.h"
#include "physics/components/kt_mover_collision_component.h"
#include "physics/components/kt_physics_system_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

// Drives two kinds of collision component on each update and owns their lists and factories. The
// modules must be resolved before initialise, which takes the pool, world and definitions from
// them. Components enter a list when activated and leave it when deactivated or destroyed; the
// lists hold plain pointers and do not own them. Shutdown, the destructor and a failed
// initialisation all go through release.
KT_DEFINE_TYPE(KtAnimatedCollisionModule, "AnimCollision", &KtModule::s_typeInfo);

namespace {
KtModuleFactoryOf<KtAnimatedCollisionModule> g_animatedCollisionFactory("KtAnimatedCollisionModule");
} // namespace

KtAnimatedCollisionModule::~KtAnimatedCollisionModule() { release(); }

KtErrorCode KtAnimatedCollisionModule::resolveModules(KtModuleSystem* system) {
  // The lookups stop at the first module that is absent, so a later pointer is not looked up once
  // an earlier one has failed.
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "AnimCollision: no \"Application\" module");
  m_physics = ktFindModule<KtPhysicsSystemModule>(system, "PhysicsSystem");
  KT_FAIL_IF(m_physics == nullptr, KtErr::kInvalid, "AnimCollision: no \"PhysicsSystem\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "AnimCollision: no \"GameObjectBuilder\" module");
  return 0;
}

KtErrorCode KtAnimatedCollisionModule::initialise() {
  // An absent module is passed on as a null argument. initialiseWith rejects a null pool or world
  // but accepts null definitions.
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_PHYSICS") : nullptr;
  return initialiseWith(pool, m_physics != nullptr ? m_physics->getWorld() : nullptr,
                        m_builder != nullptr ? m_builder->getDefinitions() : nullptr);
}

KtErrorCode KtAnimatedCollisionModule::initialiseWith(KtIAllocPool* pool, KtPhysicsWorld* world,
                                                      KtGameObjectDefinitions* defs) {
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "AnimCollision: no pool \"VYR_PHYSICS\"");
  KT_FAIL_IF(world == nullptr, KtErr::kMissingObject, "AnimCollision: no physics world");
  // Stored before the first allocation, because release hands everything back to this pool, also
  // on the failure path below.
  m_pool = pool;
  m_animated = ktPoolNew<KtVector<KtAnimatedCollisionComponent*>>(pool, pool);
  m_movers = ktPoolNew<KtVector<KtMoverCollisionComponent*>>(pool, pool);
  m_animatedFactory = ktPoolNew<KtAnimatedCollisionComponentFactory>(pool, pool, world, this);
  m_moverFactory = ktPoolNew<KtMoverCollisionComponentFactory>(pool, world, this);
  // One test covers all four allocations: release skips whatever is null, so any mix of successes
  // and failures is undone correctly.
  if (m_animated == nullptr || m_movers == nullptr || m_animatedFactory == nullptr || m_moverFactory == nullptr) {
    release();
    return KT_FAIL(KtErr::kNoMemory, "AnimCollision: no room for its lists");
  }
  // no buffers yet: cannot fail
  (void)m_animated->setCapacity(0, KtVector<KtAnimatedCollisionComponent*>::kUnbounded);
  (void)m_movers->setCapacity(0, KtVector<KtMoverCollisionComponent*>::kUnbounded);
  // The factories allocate the components they create from this owner pool, so it must be set
  // before they are registered.
  m_animatedFactory->owner = pool;
  m_moverFactory->owner = pool;
  // Without definitions the module still lists and drives components; its factories are just not
  // registered anywhere.
  if (defs == nullptr) return 0;
  // Set before registering, so that if the second factory is refused, release can still unregister
  // the first.
  m_definitions = defs;
  for (KtGameComponentFactory* f : {m_animatedFactory, m_moverFactory})
    if (KtErrorCode code = defs->registerComponentFactory(f, pool)) {
      release();
      return code;
    }
  return 0;
}

KtErrorCode KtAnimatedCollisionModule::update(const KtFrameTime& time) {
  drive(static_cast<float>(time.realDelta));
  return 0;
}

// Animated components go first, then movers, each in list order. Null lists, as before
// initialisation or after release, are skipped.
void KtAnimatedCollisionModule::drive(float dt) {
  if (m_animated != nullptr)
    for (KtAnimatedCollisionComponent* component : *m_animated) component->drive(dt);
  if (m_movers != nullptr)
    for (KtMoverCollisionComponent* mover : *m_movers) mover->drive(dt);
}

KtErrorCode KtAnimatedCollisionModule::shutdown() {
  release();
  return 0;
}

// May run more than once, as when shutdown is followed by the destructor: each pointer is nulled
// after its delete, so a second pass finds nothing to do.
void KtAnimatedCollisionModule::release() {
  for (KtGameComponentFactory** f : {&m_animatedFactory, &m_moverFactory}) {
    if (*f == nullptr) continue;
    // Unregistering comes before the delete, so the definitions are not left with a pointer to a
    // freed factory.
    if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(*f);  // absent: nothing
    ktPoolDelete(m_pool, *f);
    *f = nullptr;
  }
  m_definitions = nullptr;
  // Only the list itself is freed; the components in it belong to others.
  if (m_animated != nullptr) ktPoolDelete(m_pool, m_animated);
  m_animated = nullptr;
  if (m_movers != nullptr) ktPoolDelete(m_pool, m_movers);
  m_movers = nullptr;
}

namespace {
// Moves a listed entry to the end, or appends a new one; 12 when the list cannot grow.
template <class T>
KtErrorCode relist(KtVector<T*>* list, T* entry) {
  KT_FAIL_IF(list == nullptr, KtErr::kNoMemory, "AnimCollision: not initialised");
  for (uint32_t i = 0; i < list->count(); ++i)
    if ((*list)[i] == entry) {
      // Taking the old entry out first keeps each pointer in the list at most once, so a repeated
      // activation does not drive a component twice per update. Relisting A in {A, B} gives {B,
      // A}.
      list->remove(i);
      break;
    }
  return list->append(entry);
}

// 2 when the entry is not listed; the caller decides whether that is a fault.
template <class T>
KtErrorCode unlist(KtVector<T*>* list, T* entry) {
  if (list != nullptr)
    for (uint32_t i = 0; i < list->count(); ++i)
      if ((*list)[i] == entry) {
        // Stopping at the first match is enough, because relist never leaves a second copy.
        list->remove(i);
        return 0;
      }
  // A null list gives the same answer as an unlisted entry, so removal before initialisation or
  // after release is harmless.
  return KtErr::kNotFound;
}
} // namespace

KtErrorCode KtAnimatedCollisionModule::addAnimated(KtAnimatedCollisionComponent* component) {
  return relist(m_animated, component);
}

// A component's destroy ignores the kNotFound of one that was never active, while its deactivate
// passes the code on to the caller.
KtErrorCode KtAnimatedCollisionModule::removeAnimated(KtAnimatedCollisionComponent* component) {
  return unlist(m_animated, component);
}

KtErrorCode KtAnimatedCollisionModule::addMover(KtMoverCollisionComponent* mover) { return relist(m_movers, mover); }

KtErrorCode KtAnimatedCollisionModule::removeMover(KtMoverCollisionComponent* mover) { return unlist(m_movers, mover); }
