// The selling gates as the computer drivers read them.
#include "race/objects/gate_ai_objects.h"

#include "ai/ai_avoidance.h"
#include "kart/kart.h"
#include "race/damage/pit_lane_component.h"
#include "kart/kart_system.h"
#include "race/objects/purchase_gates.h"
#include "race/objects/shortcut_gates.h"
#include "track/track_space_volume.h"

uint32_t GateAIObjects::getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
  if (category != static_cast<uint32_t>(AvoidanceCategory::kPurchaseGates) || node == nullptr || out == nullptr) return 0;
  uint32_t n = 0;
  m_purchase.controls.forEach([&](const PurchaseGateControl* control) {
    const KtVector4& at = control->trackObject.worldTransform.col[3];
    if (n == max || !node->contains(KtVector4{at.x, at.y, at.z, 1.0f})) return;
    AITrackObject& o = out[n++];
    o = AITrackObject{};
    o.position = {at.x, at.y, at.z, 0.0f};
    o.state = static_cast<int32_t>(control->state);
    // only a ready gate sells: one charging or cooling down asks nothing a driver could pay
    o.price = control->state == kGateReady && control->network != nullptr ? control->network->getPrice() : 0;
    o.index = control->network != nullptr ? static_cast<int32_t>(control->network->objectIndex) : -1;
    o.source = control;
  });
  return n;
}

bool GateAIObjects::getGatedLanePrice(int32_t kartIndex, int32_t& out) const {
  const ShortcutGateNetwork* gate = m_shortcuts.networks.head();
  if (gate == nullptr) return false;
  // every shortcut gate asks the same of an entrant: the list's price at the race's index
  const KartSystem* karts = KartSystem::get();
  const Kart* kart = karts != nullptr && kartIndex >= 0 ? karts->getKart(kartIndex) : nullptr;
  out = gate->getPrice(kart != nullptr ? kart->getEntrant() : nullptr);
  return true;
}

bool GateAIObjects::getPitPrice(int32_t& out) const {
  out = PitLaneComponent::getRepairCost();
  return true;
}
