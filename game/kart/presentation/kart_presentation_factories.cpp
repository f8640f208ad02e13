// The kart presentation's component factories.
#include "kart/presentation/kart_presentation_factories.h"

#include "base/core/memory/kt_pool_new.h"
#include "kart/presentation/kart_driver_component.h"
#include "kart/presentation/kart_events.h"
#include "kart/presentation/kart_skinning_test.h"
#include "world/kt_game_object_definitions.h"

// Supplies the game object definitions with the factories that build the kart presentation
// components. registerAll puts the kart system into one shared set of factories and then registers
// them, and createComponent later passes that system to the components that take it.
KT_DEFINE_TYPE(KartAnimTTest, "KartAnimTTest", &KtGameComponent::s_typeInfo);

namespace {
// Makes Component from the owner pool, handing the kart system to those that register with it.
template <class Component, bool kWithSystem>
class Factory : public KtGameComponentFactory {
public:
  Factory() : KtGameComponentFactory(Component::s_typeInfo) {}
  KtGameComponent* createComponent() override {
    // The two constructors differ, so the choice is made at compile time and the branch that would
    // not fit Component is never instantiated. The first owner is the pool to allocate from, the
    // second the constructor's allocator argument.
    if constexpr (kWithSystem) return ktPoolNew<Component>(owner, owner, system);
    else return ktPoolNew<Component>(owner);
  }
  KartSystem* system = nullptr;
};

class NoComponentFactory : public KtGameComponentFactory {
public:
  NoComponentFactory() : KtGameComponentFactory(KartAnimTTest::s_typeInfo) {}
  KtGameComponent* createComponent() override { return nullptr; }
};

// Separate from the template because the KartEvents constructor takes the system alone, without an
// allocator.
class KartEventsFactory : public KtGameComponentFactory {
public:
  KartEventsFactory() : KtGameComponentFactory(KartEvents::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<KartEvents>(owner, system); }
  KartSystem* system = nullptr;
};

// Made on first use: a factory copies its type's name, which another file's static
// initialiser registers.
struct Factories {
  Factory<KartSkinningTest, true> controllers;
  NoComponentFactory placeholders;
  Factory<KartDriverComponent, true> drivers;
  Factory<KartDriverEvents, false> driverEvents;
  KartEventsFactory kartEvents;
  // These point into the same object, so a copied Factories would still refer to the original's
  // members.
  KtGameComponentFactory* all[5] = {&controllers, &placeholders, &drivers, &driverEvents, &kartEvents};
};
Factories& factories() {
  static Factories f;
  return f;
}
} // namespace

KtErrorCode KartPresentationFactories::registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* pool, KartSystem* system) {
  Factories& f = factories();
  // Set before registration, so no component is created through these registrations without it.
  f.controllers.system = f.drivers.system = f.kartEvents.system = system;
  for (KtGameComponentFactory* factory : f.all) {
    (void)defs.unregisterComponentFactory(factory);  // absent is fine
    // A failure leaves the earlier factories registered; unregisterAll can clear such a partial
    // set.
    if (KtErrorCode code = defs.registerComponentFactory(factory, pool)) return code;
  }
  return 0;
}

void KartPresentationFactories::unregisterAll(KtGameObjectDefinitions* defs) {
  if (defs == nullptr) return;
  for (KtGameComponentFactory* factory : factories().all) (void)defs->unregisterComponentFactory(factory);
}
