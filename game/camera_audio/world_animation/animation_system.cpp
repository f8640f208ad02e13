// The animation system: its pools and the generic animation-network factory.
#include "camera_audio/world_animation/animation_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/world_animation/generic_morpheme_component.h"
#include "framework/game_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

// Looks up two memory pools and puts one component factory on the game-object builder's
// definitions. The karts pool found by initialise is what postInitialise hands to the factory, so
// initialise has to come first. m_registeredOn remembers which definitions hold the factory; it
// stops postInitialise from registering again and tells shutdown what to undo.
KT_DEFINE_TYPE(AnimationSystem, "AnimationSys", &GameSubsystem::s_typeInfo);

GameSubsystem* AnimationSystem::make(KtIAllocPool* heap) { return ktPoolNew<AnimationSystem>(heap); }

AnimationSystem::GenericMorphemeFactory::GenericMorphemeFactory() : KtGameComponentFactory(GenericMorphemeComponent::s_typeInfo) {}

// The owner pool both supplies the memory and is passed to the component; without one, nothing is
// made.
KtGameComponent* AnimationSystem::GenericMorphemeFactory::createComponent() {
  return owner != nullptr ? ktPoolNew<GenericMorphemeComponent>(owner, owner) : nullptr;
}

AnimationSystem::AnimationSystem() = default;

// The factory is a member, so it has to leave the definitions before it is destroyed. After an
// earlier shutdown m_registeredOn is null and this does nothing.
AnimationSystem::~AnimationSystem() { (void)shutdown(); }

KtErrorCode AnimationSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // A missing module, map manager or owner leaves the pools null without an error; postInitialise
  // then falls back to the default pool.
  systemModulesPool = maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr;
  kartsPool = maps != nullptr ? maps->findPool("UPDATE", "KARTS") : nullptr;
  enabled = 1;
  return 0;
}

KtErrorCode AnimationSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  if (definitions == nullptr || m_registeredOn != nullptr) return 0;
  return registerFactories(*definitions, kartsPool != nullptr ? kartsPool : &KtMemorySystem::getDefault());
}

KtErrorCode AnimationSystem::registerFactories(KtGameObjectDefinitions& defs, KtIAllocPool* pool) {
  (void)defs.unregisterComponentFactory(&m_genericMorpheme);  // absent is fine
  if (KtErrorCode code = defs.registerComponentFactory(&m_genericMorpheme, pool)) return code;
  // Set only after success, so a failed registration leaves postInitialise free to try again.
  m_registeredOn = &defs;
  return 0;
}

void AnimationSystem::unregisterFactories(KtGameObjectDefinitions& defs) {
  (void)defs.unregisterComponentFactory(&m_genericMorpheme);
  if (m_registeredOn == &defs) m_registeredOn = nullptr;
}

KtErrorCode AnimationSystem::shutdown() {
  if (m_registeredOn != nullptr) unregisterFactories(*m_registeredOn);
  return 0;
}
