// What the computer drivers see of the "Gates" race mode: the gates inside a track node, with
// their star, and what each would pay a kart now.
#pragma once

#include "ai/ai_race_view.h"

class RaceSystemPointsGate;

class PointsGateAIObjects : public AIObjectSource {
public:
  explicit PointsGateAIObjects(const RaceSystemPointsGate& system) : m_system(system) {}
  // Gates: every listed gate whose centre lies inside the node, its star as the bonus flag.
  uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const override;
  // The points the kart would score at one of these gates (0 for a kart that cannot score there).
  bool getGateReward(int32_t kartIndex, const AITrackObject& gate, float& out) const override;

private:
  const RaceSystemPointsGate& m_system;
};
