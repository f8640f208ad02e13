// What the computer drivers see of the gates that sell: the purchase gates inside a track node,
// each with the price of what it sells while it is ready to sell (0 otherwise), and the price of
// the gated shortcut lanes.
#pragma once

#include "ai/ai_race_view.h"

class PurchaseGateManager;
class ShortcutGateManager;

class GateAIObjects : public AIObjectSource {
public:
  GateAIObjects(const PurchaseGateManager& purchase, const ShortcutGateManager& shortcuts) : m_purchase(purchase), m_shortcuts(shortcuts) {}
  uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const override;
  // What a shortcut gate asks of the kart's entrant; false on a track without shortcut gates.
  bool getGatedLanePrice(int32_t kartIndex, int32_t& out) const override;
  // The pit repair's cost in stars (the pit lanes sell with the gates' currency).
  bool getPitPrice(int32_t& out) const override;

private:
  const PurchaseGateManager& m_purchase;
  const ShortcutGateManager& m_shortcuts;
};
