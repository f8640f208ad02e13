// The purchase gates as the computer drivers read them.
#include "race/objects/purchase_gate_ai_objects.h"

#include "ai/ai_avoidance.h"
#include "race/objects/purchase_gates.h"
#include "track/track_space_volume.h"

uint32_t PurchaseGateAIObjects::getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
  if (category != static_cast<uint32_t>(AvoidanceCategory::kPurchaseGates) || node == nullptr || out == nullptr) return 0;
  uint32_t n = 0;
  m_gates.controls.forEach([&](const PurchaseGateControl* control) {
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
