// A computer driver's view of its kart and what lies around it, rebuilt every frame before the
// action is chosen: the kart's pose, the track node under it with its hints and branches, the
// targets worth collecting, the objects nearby, and the offers it makes to the driver's
// avoidance state (repellers and the frame's one attractor).
#pragma once

#include "ai/ai_avoidance.h"
#include "ai/ai_hint_set.h"
#include "ai/ai_race_view.h"

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"

#include <algorithm>
#include <cstdint>

class AIDriver;

struct AIRouteCandidate {
  TrackSpaceVolume* node = nullptr;
  float rating = 0.0f;
};

struct AINearbyEntry {
  enum Category : uint32_t { kProjectile, kTrap, kTailwindKart, kBounceKart };
  uint32_t category = 0;
  float distanceSquared = 0.0f;
  KtVector3 position;
};

// One boundary of the current node as the steering reads it.
struct AITrackExtent {
  KtVector3 planeNormal;
  float planeOffset = 0.0f;
  uint8_t hasPlane = 0;
  KtVector3 foot;     // the plane's point opposite the kart (or just beyond it)
  KtVector3 along;    // the boundary's direction
  KtVector3 inward;   // the plane's inward normal
  // Signed distance of x from the plane, positive outside.
  float distance(const KtVector3& x) const;
};

class AIPerception {
public:
  static constexpr float kNearbyRange = 80.0f;
  static constexpr uint32_t kNearbyCapacity = 10, kShortcutCapacity = 4, kPitLaneCapacity = 2;
  static constexpr uint32_t kNodeLookAhead = 5;
  static constexpr float kOffTrackTrigger = 0.35f;
  static constexpr double kRecentlyOffTrackHold = 0.2;
  static constexpr double kEventTime = 9.2;
  static constexpr uint32_t kGatePenalties = 10;
  static constexpr float kDefaultRating = 0.5f;  // a branch without a "shortcutUsage" hint
  static constexpr uint32_t kCategories = static_cast<uint32_t>(AvoidanceCategory::kCount);

  explicit AIPerception(AIDriver* owner = nullptr) : driver(owner) {}

  void prepareForRace();
  void activate();
  void reset();
  void deactivate();
  // Sense, choose targets, the avoidance offers (only with a positive dt), nearby projectiles.
  void update(float dt);
  void endFrame() { lapFlag = 0; }
  void onLapChanged() { lapFlag = 0; }
  void onDriverEvent(int32_t code);

  // Sensing and target choice alone (the steps of update).
  void sense(float dt);
  void chooseTargets();
  void updateAvoidance(float dt);
  void collectProjectiles();
  // Appends to the nearby list while it has room; false when full.
  bool addNearby(uint32_t category, float distanceSquared, const KtVector3& position);
  // Whether floor(currency x a x (F + ratio x (L / a - F))) covers price.
  bool canPayGate(int32_t price) const;

  TrackSpaceVolume* getTrackNode() const { return trackNode; }
  const AIRouteCandidate* getShortcutCandidates(uint32_t& count) const { return count = shortcutCount, shortcutCandidates; }
  const AIRouteCandidate* getPitLaneCandidates(uint32_t& count) const { return count = pitLaneCount, pitLaneCandidates; }
  void clearShortcutCandidates() { shortcutCount = 0; }
  void clearPitLaneCandidates() { pitLaneCount = 0; }
  const AINearbyEntry* getNearby(uint32_t& count) const { return count = nearbyCount, nearby; }
  uint32_t getNearbyCount() const { return nearbyCount; }
  const KtVector3& getPosition() const { return position; }
  const KtVector3& getForward() const { return forward; }
  const KtVector3& getLateralAxis() const { return lateralAxis; }
  const KtMatrix4& getWorldToKart() const { return worldToKart; }
  float getSpeed() const { return speed; }
  float getHeadingError() const { return headingError; }
  float getOffTrack() const { return offTrack; }
  const AIHintSet& getHints() const { return hints; }
  AIHintSet& getHints() { return hints; }
  bool isLaneOpen() const { return laneOpen != 0; }
  bool isWet() const { return isWetFlag != 0; }
  bool hasNoShortcuts() const { return noShortcuts != 0; }
  float getPositionRatio() const { return positionRatio; }
  double getEventTimer() const { return eventTimer; }
  const KtVector3& getTargetSlot(AvoidanceCategory c) const { return targetSlots[static_cast<uint32_t>(c)]; }

  AIDriver* driver;
  TrackSpaceVolume* trackNode = nullptr;
  AIRouteCandidate shortcutCandidates[kShortcutCapacity];
  uint32_t shortcutCount = 0;
  AIRouteCandidate pitLaneCandidates[kPitLaneCapacity];
  uint32_t pitLaneCount = 0;
  AINearbyEntry nearby[kNearbyCapacity];
  uint32_t nearbyCount = 0;
  KtVector3 position, forward, up, lateralAxis, travelDirection;
  KtVector3 worldUp{0.0f, 1.0f, 0.0f, 0.0f};
  KtVector3 sideAxis, velocity;
  AITrackExtent trackExtents[2];
  KtVector3 lineFramePoint, lineFrameDirection, lineFrameSide;
  KtVector3 targetSlots[kCategories];
  KtVector3 attractorTarget;
  int32_t attractorCategory = -1;
  uint8_t attractorSeen = 0;
  uint8_t willBuyGate = 0;
  KtVector3 lastGateTarget;
  struct GatePenalty {
    int32_t gate = -1;  // the gate's index; -1 none
    float penalty = 0.0f;
  } gatePenalties[kGatePenalties];
  int32_t lastIgnoredGate = -1;
  KtMatrix4 worldToKart;
  float speed = 0.0f;
  float headingError = 0.0f;
  float offTrack = 0.0f;
  double nodeTime = 0.0;
  uint8_t needsFuel = 0, laneOpen = 0, canPayPit = 0;
  AIHintSet hints;
  float fuelThreshold = 0.0f;
  uint8_t fuelDrawn = 0;  // the threshold was drawn for this race
  uint8_t moverResponse = 0, obstacleResponse = 0;
  uint8_t noShortcuts = 0;
  uint8_t lapFlag = 0;
  double offTrackTimer = 0.0;
  double eventTimer = 0.0;
  uint8_t recentlyOffTrack = 0;
  uint8_t isWetFlag = 0, tailwindZone = 0;
  uint8_t boostActive = 0, hitReaction = 0, inAir = 0;
  int32_t currency = 0;
  float positionRatio = 0.0f;

private:
  static constexpr uint32_t kNodeObjectCapacity = 16;
  // The view writes a node's objects here: a buffer on the stack was built afresh, all sixteen
  // records, for every node of every walk. A visit never starts another walk.
  mutable AITrackObject nodeObjects[kNodeObjectCapacity];

  AIRaceView* view() const;
  const AIAvoidanceSettings& settings() const;
  float ability(AvoidanceCategory category) const;
  void senseNode(const AIKartPose& pose, float dt);
  // The shortcut and pit-lane candidates of a new node, rated by their hints.
  void rateBranches();
  void sensePose(const AIKartPose& pose);
  void senseSurface(const AIKartPose& pose, float dt);
  // needsFuel from the kart's tank (none: no need); the threshold is drawn on the first sight of one.
  void senseFuel(const AIKartState* kart);
  void chooseBest(AvoidanceCategory category, const AIKartState& kart);
  // kart: the driver's own state, read once for all the objects of a pass.
  bool eligible(AvoidanceCategory category, const AITrackObject& object, const AIKartState& kart) const;
  float gateScore(float g, const AITrackObject& gate, float a);
  // Calls visit(object) for the category's objects on the track node and the nodes after it.
  template <class Visit> void eachTrackObject(uint32_t category, Visit&& visit) const;
  AvoidanceOffer offerOf(AvoidanceCategory category, const KtVector3& at, float radius, uint8_t mark) const;
  // Hazards (the track's movers) or obstacles, swept against the kart: true when an offer was kept.
  bool avoidTrackObjects(AvoidanceCategory category, float dt);
  bool avoidHazards(float dt) { return avoidTrackObjects(AvoidanceCategory::kHazards, dt); }
  bool avoidObstacles(float dt) { return avoidTrackObjects(AvoidanceCategory::kObstacles, dt); }
  bool avoidKarts();
  void avoidTraps();
  void avoidUnwantedPickups();
  void attractTargets();
  void avoidTrackExtents();
};

template <class Visit>
void AIPerception::eachTrackObject(uint32_t category, Visit&& visit) const {
  AIRaceView* v = view();
  const TrackSpaceVolume* node = trackNode;
  for (uint32_t n = 0; n <= kNodeLookAhead && node != nullptr && v != nullptr; ++n, node = v->getNextNode(node)) {
    const uint32_t count = std::min(v->getTrackObjects(category, node, nodeObjects, kNodeObjectCapacity), kNodeObjectCapacity);
    for (uint32_t i = 0; i < count; ++i) visit(nodeObjects[i]);
  }
}
