// Avoidance: the tuning of the ten categories of things an AI kart steers around or towards
// (AIAvoidanceSettings, shared), and the per-driver store that rates one frame's offers, keeps the
// strongest and combines them into one lateral offset (AIAvoidanceState).
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"

#include <cstdint>

class GameValueDatabase;
struct GameValueEntry;

enum class AvoidanceCategory : uint32_t {
  kBoostJumps, kGates, kHazards, kKarts, kObstacles, kPickups, kTraps, kStars, kPurchaseGates, kUnwantedPickups, kCount
};

enum class AvoidanceField : uint32_t {
  kRangeSqr, kMaxResponse, kSensitivity, kFlexibility, kPriority, kMinRadius, kMaxRadius, kRadiusExtension,
  kRadiusMultiplier, kOffset, kMaxAngle, kCount
};

enum class AvoidanceSelf : uint32_t { kRadius, kForceDistance, kTimeHorizon, kRepelAngle, kSensitiveAngle, kAttractAngle, kCount };

class AIAvoidanceSettings {
public:
  AIAvoidanceSettings();
  // The instances of "ai_dev.avoidance" (type "avoidance") and the self values (null: none).
  void load(const GameValueDatabase* database);
  // 0 when absent.
  float get(AvoidanceCategory category, AvoidanceField field) const;
  float get(AvoidanceSelf value) const;

private:
  static constexpr uint32_t kCategories = static_cast<uint32_t>(AvoidanceCategory::kCount);
  static constexpr uint32_t kFields = static_cast<uint32_t>(AvoidanceField::kCount);
  static constexpr uint32_t kSelf = static_cast<uint32_t>(AvoidanceSelf::kCount);
  const GameValueEntry* m_fields[kCategories][kFields];
  const GameValueEntry* m_self[kSelf];
};

// What the perception offers for one object.
struct AvoidanceOffer {
  KtVector3 position;
  float radius = 0.0f;
  int32_t priority = 0;  // a lower number wins
  float maxResponse = 0.0f;
  float sensitivity = 0.0f;
  float flexibility = 0.0f;
  uint8_t mark = 0;  // 1 for repellers, 0 for the attractor
};

struct AvoidanceCandidate {
  static constexpr uint32_t kMulti = 2, kMarked = 32, kSingle = 8, kSelected = 4;
  KtVector3 position;
  float response = 0.0f;
  KtVector3 localPosition;  // x lateral, y up, z forward
  float angle = 0.0f;       // radians between forward and the direction to the candidate
  float side = 0.0f;        // cosine between that direction and the lateral axis
  int32_t priority = 0;
  uint32_t flags = 0;
  float radius = 0.0f;
  float maxResponse = 0.0f;
  float sensitivity = 0.0f;
  float flexibility = 0.0f;
  uint8_t mark = 0;
};

// The frame of one driver's avoidance; angles in degrees.
struct AvoidanceFrame {
  KtVector3 position;
  KtVector3 target;
  KtVector3 up;
  float selfRadius = 1.0f;
  float repelAngle = 45.0f;
  float attractAngle = 90.0f;
  float sensitiveAngle = 45.0f;
};

struct AvoidanceRequest {
  KtVector3 offset;  // written by combine
  uint32_t flags = 0;
};

class AIAvoidanceState {
public:
  static constexpr uint32_t kMaxMulti = 4;
  static constexpr int32_t kStored = 1, kDropped = -2;
  enum Angle : uint32_t { kRepel, kAttract, kSensitive };

  AIAvoidanceState();
  // Every frame: the frame back to the axes, the candidates emptied (angles and maxima kept).
  void reset();
  void setFrame(const AvoidanceFrame& frame);
  // A repeller; kStored or kDropped.
  int32_t offerMulti(const AvoidanceOffer& offer);
  // The attractor; kStored or kDropped.
  int32_t offerSingle(const AvoidanceOffer& offer);
  // The lateral offset of the stored repellers (mode 0 sum, 1 right - left, other the stronger
  // side) into request.offset and the state's offset.
  void combine(AvoidanceRequest& request, int32_t mode);

  // e^x by its seventh-order Taylor polynomial, at least 1.1920929e-07.
  static float p7(float x);
  // 2 / (1 + P7((pi / 2) / angle)).
  static float weightOf(float angle);

  int32_t getMultiCount() const { return multiCount; }
  int32_t getSingleCount() const { return singleCount; }
  const AvoidanceCandidate& getMulti(uint32_t i) const { return multi[i < kMaxMulti ? i : 0]; }
  const AvoidanceCandidate& getSingle() const { return single; }
  // Repellers offered since the last reset, kept or not.
  int32_t getMultiOffered() const { return multiOffered; }
  const KtVector3& getOffset() const { return offset; }
  const KtVector3& getLateral() const { return lateral; }
  float getAngle(Angle a) const { return angles[a]; }
  float getWeight(Angle a) const { return weights[a]; }

private:
  // The candidate rated from offer; false when its response is too small to matter.
  bool evaluate(const AvoidanceOffer& offer, uint32_t flags, AvoidanceCandidate& out) const;
  float shapedResponse(const AvoidanceCandidate& c) const;

  KtVector3 position;
  KtVector3 target;
  KtVector3 up;
  float selfRadius = 1.0f;
  KtVector3 direction;
  KtVector3 forward;
  KtVector3 lateral;
  KtMatrix4 frame;
  KtMatrix4 inverseFrame;
  AvoidanceCandidate multi[kMaxMulti];
  AvoidanceCandidate single;
  int32_t multiCount = 0, singleCount = 0;
  float angles[3];
  float weights[3];
  int32_t multiOffered = 0, singleOffered = 0;
  int32_t multiOfferedMax = 0, singleOfferedMax = 0;
  KtVector3 offset;
};
