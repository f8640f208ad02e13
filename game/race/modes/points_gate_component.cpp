// The placed points gate: its properties, its trigger and its factory.
#include "race/modes/points_gate_component.h"

#include "base/core/kt_log.h"
#include "physics/components/kt_static_physics_component.h"
#include "race/pickups/pickup_component.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

// Ties a gate placed in the world to the points-gate system. A single shared factory builds each
// component with the system it was last given; initialise then reads the properties, and activate
// hands transform and trigger to the embedded gate, which registers itself. Deactivation undoes
// only a registration that succeeded.
KT_DEFINE_TYPE(PointsGateComponent, "PointsGate", &KtGameComponent::s_typeInfo);

KtErrorCode PointsGateComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtRenderPropertyReader::readInt(ctx.sources, "GateColour", colour);
  return PickupComponentBase::readPlacementId(ctx, placementId);
}

KtErrorCode PointsGateComponent::activate() {
  if (m_system == nullptr) return 0;
  KtMatrix4 at;
  // A parent that is not a world object leaves the matrix as it was constructed.
  if (parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    at = static_cast<KtWorldObjectComponent*>(parent)->transform;
  gate.trigger = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                         KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                                   : nullptr;
  // Only a warning: the gate is still registered, but its update then skips the kart test.
  if (gate.trigger == nullptr) KtLog::warning("GAME", "PointsGate: gate %d has no trigger zone and scores nothing\n", placementId);
  if (KtErrorCode code = gate.initialise(placementId, colour, at)) return code;
  KtErrorCode code = gate.activate();
  // Remembered so that deactivate does not unregister a gate the system refused.
  m_listed = code == 0;
  return code;
}

KtErrorCode PointsGateComponent::deactivate() {
  if (m_listed) gate.deactivate();
  m_listed = false;
  // The pointer belongs to the parent's physics component, so it is not kept past deactivation;
  // activate looks it up afresh.
  gate.trigger = nullptr;
  return 0;
}

namespace {
class GateFactory : public KtGameComponentFactory {
public:
  GateFactory() : KtGameComponentFactory(PointsGateComponent::s_typeInfo) {}
  // The system is fixed at creation: a later registration with another one does not change
  // components already made.
  KtGameComponent* createComponent() override { return ktPoolNew<PointsGateComponent>(owner, system); }
  RaceSystemPointsGate* system = nullptr;
};

// Made at first use: the type record it copies its name from is filled by a static initialiser.
GateFactory& factory() {
  static GateFactory made;
  return made;
}
} // namespace

KtErrorCode PointsGateFactory::registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* pool, RaceSystemPointsGate* system) {
  // Removing the factory first lets this be called again to change the system or pool. The
  // removal's result is ignored, so a first call passes too.
  unregisterFactory(defs);
  factory().system = system;
  return defs.registerComponentFactory(&factory(), pool);
}

void PointsGateFactory::unregisterFactory(KtGameObjectDefinitions& defs) { (void)defs.unregisterComponentFactory(&factory()); }
