// The race as the AI drivers read it, answered from the kart system's karts and their entrants.
#pragma once

#include "ai/ai_race_view.h"
#include "kart/kart_parameter_table.h"

class AIManagerSystem;
class KartSystem;
class MoverManagerSystem;

class KartAIView : public AIRaceView {
public:
  explicit KartAIView(const KartSystem* system);

  bool getKartState(int32_t kartIndex, AIKartState& out) const override;
  bool fillKartSlot(int32_t kartIndex, AIWorldKartSlot& out) const override;
  void getHints(int32_t kartIndex, AIHintSet& out) const override;
  int32_t findKartIndex(const void* kart) const override;
  int32_t findEntrantKartIndex(const void* entrant) const override;
  void refreshClassParameters(int32_t kartIndex) override;
  AIRaceSettings getRaceSettings() const override;
  bool getKartPose(int32_t kartIndex, AIKartPose& out) const override;
  bool getKartPosition(int32_t kartIndex, KtVector3& out) const override;
  bool getKartNeighbour(int32_t kartIndex, AIKartNeighbour& out) const override;
  float getHeadingError(int32_t kartIndex) const override;
  float getTuning(int32_t kartIndex, AITuning key) const override;
  float sampleTuning(int32_t kartIndex, AITuning key, float x) const override;
  bool castRay(int32_t kartIndex, const KtVector3& from, const KtVector3& to) const override;
  // The pick-ups and stars the node's registries hold, the movers inside it (hazards), then what
  // the sources show; at most max.
  uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const override;
  uint32_t getProjectiles(KtVector3* out, uint32_t max) const override;
  // The source that showed the gate answers; the listed reward otherwise.
  float getGateReward(int32_t kartIndex, const AITrackObject& gate) const override;
  int32_t getGatedLanePrice(int32_t kartIndex) const override;
  int32_t getPitPrice() const override;
  // A source is asked after the view's own registries, in the order added; false when all
  // kMaxSources slots are taken (a source added twice is listed once).
  bool addObjectSource(const AIObjectSource* source);
  void removeObjectSource(const AIObjectSource* source);
  // The movers the hazards come from; found through the kart system's module when not set.
  void setMovers(const MoverManagerSystem* movers) { m_movers = movers; }
  static constexpr uint32_t kMaxSources = 4;
  TrackSpaceVolume* getNextNode(const TrackSpaceVolume* node) const override;
  bool getBoundaryPlane(const TrackSpaceVolume* node, uint32_t i, KtVector3& normal, float& offset) const override;
  void resetKart(int32_t kartIndex, const KtMatrix4& transform) override;
  uint32_t getBranches(const TrackSpaceVolume* node, AIBranch* out, uint32_t max) const override;
  bool getRouteInfo(const TrackSpaceVolume* node, AIRouteInfo& out) const override;
  void setKartRoute(int32_t kartIndex, const TrackSpaceVolume* node) override;
  void clearHeldPowerup(int32_t kartIndex) override;
  bool getLevelInputs(AILevelInputs& out) const override;
  void applyLevel(int32_t kartIndex, float skill, float classBlend, int32_t starStart) override;

private:
  const KartSystem* m_system;
  const KartParam::Slot* m_tuningSlots;  // the kart parameter slot of each AI tuning, found once
  const AIObjectSource* m_sources[kMaxSources] = {};
  mutable const MoverManagerSystem* m_movers = nullptr;

  const MoverManagerSystem* movers() const;
  uint32_t moversInside(const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const;
  // The track-space objects overlapping the node (jumps, moving surfaces, obstacles, boost pads),
  // each with its kind as its state and the radius of its box.
  static uint32_t trackSpaceObjectsOf(const TrackSpaceVolume* node, AITrackObject* out, uint32_t max);
};
