// What the computer drivers see of the purchase gates: the gates inside a track node, each with
// the price of what it sells while it is ready to sell (0 otherwise).
#pragma once

#include "ai/ai_race_view.h"

class PurchaseGateManager;

class PurchaseGateAIObjects : public AIObjectSource {
public:
  explicit PurchaseGateAIObjects(const PurchaseGateManager& gates) : m_gates(gates) {}
  uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const override;

private:
  const PurchaseGateManager& m_gates;
};
