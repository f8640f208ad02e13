// Steers the local physics body of a remote object toward the states its owning peer sends, by
// correcting the body's velocities (or, when it has jumped, snapping it to the target first).
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

// The state a peer sends for one of its objects.
struct NetKinematicState {
  float time = 0.0f;  // the sender's race time
  KtVector4 position;  // w 0
  KtQuaternion orientation;
  KtVector4 velocity;  // linear, units a second, w 0
  bool flag = false;   // snap: the state does not continue the motion before it
  uint32_t resetCounter = 0;  // the sender's reset count, 0 to 3

  // Earlier time first; at equal times an unflagged state before a snap-flagged one.
  static bool before(const NetKinematicState& a, const NetKinematicState& b) {
    return a.time < b.time || (a.time == b.time && !a.flag && b.flag);
  }
};

class NetPhysicsSmoothing {
public:
  enum Kind : uint32_t { kKartPhysics, kTyrePhysics, kSafetyCarPhysics, kBottle, kCork, kKinds };
  enum Mode : uint32_t { kSnap = 0, kBlend = 1, kNoCorrection = 2 };
  static constexpr uint32_t kSlots = 4;        // one per reset count
  static constexpr uint32_t kNoSlot = 4;
  static constexpr uint32_t kMaxHistory = 32;  // never more after an insertion

  // deriveVelocity: velocities from successive positions instead of the received ones.
  NetPhysicsSmoothing(Kind kind, bool deriveVelocity, KtIAllocPool* allocator);
  NetPhysicsSmoothing(const NetPhysicsSmoothing&) = delete;
  NetPhysicsSmoothing& operator=(const NetPhysicsSmoothing&) = delete;

  // Looks the settings up in the process's game values (when it has them), then resets; 0.
  [[nodiscard]] KtErrorCode initialise();
  // No history, no target, no correction.
  void reset();
  void shutdown() {}
  // A received state into the time-ordered history; 22 (logged, dropped) for a reset count
  // above 3, 12 when the history cannot grow.
  KtErrorCode addState(const NetKinematicState& state);
  // The body's transform and velocities and the owner's reset count: the target and correction.
  void update(const KtMatrix4& current, const KtVector4& linearVelocity, const KtVector4& angularVelocity,
              uint32_t resetCount);
  // 0 without a target (nothing written but snap 0); 1 with velocities to set, and in snap mode
  // (snap 1) the transform to set first.
  int32_t getCorrection(KtMatrix4& transform, uint8_t& snap, KtVector4& linearVelocity, KtVector4& angularVelocity) const;

  // The velocity of the newest state's run (zero with no history).
  KtVector4 getNewestVelocity() const;
  uint32_t getHistoryCount() const { return m_history.count(); }
  Mode getMode() const { return m_mode; }

  // The settings' suffixes after the kind's prefix, in loading order.
  enum Setting : uint32_t {
    kMaxRecordedState, kMaxVelImpulse, kVelocityTime, kAngularVelocityTime, kMaxPosDistance, kMaxAngle, kVelocityTween,
    kAngularVelocityTween, kSettings
  };
  // A setting of this smoothing's kind: its default before loading, else the game value (0 unset).
  float setting(Setting s) const;
  static float maxPredictionTime();

private:
  void summarise();
  // Every setting of the kind at once: one look at the database per frame, not one per value.
  void readSettings(float (&out)[kSettings]) const;
  void correct(const KtQuaternion& q, const KtVector4& p, const KtVector4& v, const KtVector4& angular, uint32_t resetCount,
               const float (&t)[kSettings]);

  KtPooledList<NetKinematicState> m_history;
  Kind m_kind;
  uint8_t m_deriveVelocity;
  uint32_t m_lastResetCount = kNoSlot;
  uint32_t m_newestSlot = kNoSlot;  // the newest state's reset count
  KtVector4 m_firstPosition[kSlots];
  KtQuaternion m_latestOrientation[kSlots];
  KtVector4 m_latestVelocity[kSlots];
  float m_firstTime[kSlots] = {};
  KtVector4 m_targetPosition;
  KtQuaternion m_targetOrientation;
  uint8_t m_hasTarget = 0;
  KtVector4 m_correctedLinear;
  KtVector4 m_correctedAngular;
  Mode m_mode = kNoCorrection;
};
