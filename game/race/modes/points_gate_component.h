// The placed points gate ("PointsGate" component): reads its placement id and colour, finds the
// trigger zone beside it and runs a PointsGate of the points-gate race system there.
#pragma once

#include "race/modes/points_gate.h"
#include "world/kt_game_component.h"

class KtGameObjectDefinitions;
class KtIAllocPool;

class PointsGateComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit PointsGateComponent(RaceSystemPointsGate* system) : gate(system), m_system(system) {}
  // "GateColour" (red when absent) and "WOPSUniqueId" (87 when missing or not an integer).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The gate at the object's transform, its trigger the object's static physics zone, listed with
  // the system (nothing without one).
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  PointsGate gate;
  int32_t placementId = -1;
  int32_t colour = PointsGate::kRed;

private:
  RaceSystemPointsGate* m_system;
  bool m_listed = false;
};

namespace PointsGateFactory {
// The component factory over pool, its gates owned by system.
[[nodiscard]] KtErrorCode registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* pool, RaceSystemPointsGate* system);
void unregisterFactory(KtGameObjectDefinitions& defs);
} // namespace PointsGateFactory
