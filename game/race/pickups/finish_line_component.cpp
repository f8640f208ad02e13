// The finish line's marker (coloured from the game values, shown only where the race manager
// says) and the component factories of the pick-ups and the finish line.
#include "race/pickups/pickup_component.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_vector4.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "race/pickups/race_system_pickup.h"
#include "ui/utils/utils_material.h"
#include "world/kt_game_object_definitions.h"

#include <cstring>

// Binds the marker's rim and effect colour parameters, paints them once on activation and then
// hands the component to its race system. Deactivation withdraws it. The factories below create
// this component and the pick-ups with that same system as owner, so
// PickupFactories::registerAll() has to run before a definition can make one of them.
KT_DEFINE_TYPE(FinishLineComponent, "FinishLineComponent", &KtGameComponent::s_typeInfo);

namespace {
const char* const kMarker = "pickup_checkermarker";
const char* const kGlow = "pickup_checkermarker_glow";
} // namespace

// A missing entry or value gives 0 in all four channels, alpha included. Bytes 255, 51, 0, 255 in
// memory become 1.0, 0.2, 0.0, 1.0.
KtVector4 gameValueColourOf(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  const uint32_t* word = entry != nullptr ? GameValueColour::getColour(entry->value) : nullptr;
  const uint32_t w = word != nullptr ? *word : 0;
  uint8_t b[4];
  std::memcpy(b, &w, 4);
  return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
}

KtErrorCode FinishLineComponent::activate() {
  model = parent != nullptr ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo))
                            : nullptr;
  KT_FAIL_IF(model == nullptr, KtErr::kFailed, "FinishLine: no model");
  // The marker mesh group is required, while the glow is optional and only decides whether slots 2
  // and 3 are tried.
  KT_FAIL_IF(model->findMeshGroup(kMarker) < 0, KtErr::kFailed, "FinishLine: the model has no %s", kMarker);
  const bool glow = model->findMeshGroup(kGlow) >= 0;
  bound = 0;
  const char* const names[2] = {"m_rimColour", "m_effectColour"};
  // Even slots hold the rim colour and odd ones the effect colour, first for the marker, then for
  // the glow: i = 3 looks up m_effectColour on the glow. The colour loop below relies on the same
  // parity.
  for (uint32_t i = 0; i < 4; ++i) {
    // Cleared first so that a slot skipped or not found stays invalid and is passed over when the
    // colours are set.
    params[i] = KtModelShaderParameter{};
    if (i >= 2 && !glow) continue;
    if (Utils::findShaderParamByName(model, i < 2 ? kMarker : kGlow, names[i % 2], &params[i])) bound = 1;
  }
  // One bound parameter is enough. Failing here comes before setFinishLine(), so the owner is not
  // given a marker that cannot be coloured.
  KT_FAIL_IF(bound == 0, KtErr::kFailed, "FinishLine: no colour parameter on the marker");
  const KtVector4 effect = gameValueColourOf("gates.finish_line.colour"), rim = gameValueColourOf("gates.finish_line.rim_colour");
  for (uint32_t i = 0; i < 4; ++i)
    if (params[i].isValid()) Utils::setShaderParam(model, params[i], i % 2 == 0 ? rim : effect);
  reset();
  if (owner != nullptr) owner->setFinishLine(this);
  return 0;
}

KtErrorCode FinishLineComponent::deactivate() {
  if (owner != nullptr) owner->clearFinishLine(this);
  return 0;
}

KtErrorCode FinishLineComponent::setViewportMask(uint32_t mask) {
  // The mask is kept even when the call then fails for want of a bound parameter.
  viewportMask = mask;
  if (bound == 0) return KtErr::kFailed;
  model->setPlayerMask(mask);
  return 0;
}

namespace {
// Makes Component with the pick-up race system as its owner.
template <class Component> class OwnedFactory : public KtGameComponentFactory {
public:
  OwnedFactory() : KtGameComponentFactory(Component::s_typeInfo) {}
  KtGameComponent* createComponent() override { return ktPoolNew<Component>(owner, system); }
  // Read when a component is made, so a later setSystem() reaches only components created
  // afterwards.
  RaceSystemPickup* system = nullptr;
};

// Made at first use: the type records they copy their names from are filled by other files'
// static initialisers.
struct Factories {
  OwnedFactory<PickupComponentBase> base;
  OwnedFactory<FuelPickup> fuel;
  OwnedFactory<PowerupPickup> powerup;
  OwnedFactory<FloatingPowerupPickup> floating;
  OwnedFactory<FinishLineComponent> finishLine;
  // The order matters to registerAll(), which reports the failure nearest the end.
  KtGameComponentFactory* all[5] = {&base, &fuel, &powerup, &floating, &finishLine};
  void setSystem(RaceSystemPickup* system) {
    base.system = fuel.system = powerup.system = floating.system = finishLine.system = system;
  }
};

Factories& factories() {
  static Factories made;
  return made;
}
} // namespace

KtErrorCode PickupFactories::registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* pool, RaceSystemPickup* system) {
  // Removes earlier registrations, so a repeated call does not list a factory twice.
  unregisterAll(defs);
  factories().setSystem(system);
  KtErrorCode first = 0;
  // the first failure in the order finish line, floating, power-up, fuel, base
  for (KtGameComponentFactory* factory : factories().all)
    if (KtErrorCode code = defs.registerComponentFactory(factory, pool)) first = code;
  // Later failures overwrite earlier ones: if fuel and floating both fail, floating's code is
  // returned. The loop does not stop at a failure.
  return first;
}

void PickupFactories::unregisterAll(KtGameObjectDefinitions& defs) {
  for (KtGameComponentFactory* factory : factories().all) (void)defs.unregisterComponentFactory(factory);  // 2 when not listed
}
