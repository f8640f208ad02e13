// The points gates as the computer drivers read them.
#include "race/modes/points_gate_ai_objects.h"

#include "ai/ai_avoidance.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "race/modes/points_gate.h"
#include "race/modes/race_system_points_gate.h"
#include "track/track_space_volume.h"

#include <algorithm>

// Turns the system's gate list into plain records for the computer drivers and prices a gate for
// one kart. Each record keeps its gate's address in source, which getGateReward later uses to find
// the gate again. Gates are taken in list order until max is reached, and another category or a
// null argument gives none.
uint32_t PointsGateAIObjects::getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
  if (category != static_cast<uint32_t>(AvoidanceCategory::kGates) || node == nullptr || out == nullptr) return 0;
  uint32_t n = 0;
  for (const PointsGate* gate : m_system.gates) {
    if (n == max) break;
    const KtVector4& at = gate->transform.col[3];
    if (!node->contains(KtVector4{at.x, at.y, at.z, 1.0f})) continue;
    AITrackObject& o = out[n++];
    o = AITrackObject{};
    o.position = {at.x, at.y, at.z, 0.0f};
    o.index = gate->gateId;
    o.bonus = gate->hasStar != 0;
    o.state = static_cast<int32_t>(gate->state);
    o.source = gate;
  }
  return n;
}

bool PointsGateAIObjects::getGateReward(int32_t kartIndex, const AITrackObject& gate, float& out) const {
  // The address is looked up in the list before it is used as a gate, so a record whose gate has
  // since been unregistered returns false and leaves out untouched.
  if (std::find(m_system.gates.begin(), m_system.gates.end(), gate.source) == m_system.gates.end()) return false;
  const auto* points = static_cast<const PointsGate*>(gate.source);
  const KartSystem* karts = KartSystem::get();
  const Kart* kart = karts != nullptr && kartIndex >= 0 ? karts->getKart(kartIndex) : nullptr;
  // a gate the kart cannot score (one of its recent three) pays nothing
  out = kart != nullptr && m_system.canScoreGate(*kart, points) != 0 ? static_cast<float>(points->previewPoints(*kart)) : 0.0f;
  return true;
}
