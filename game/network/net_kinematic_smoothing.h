// Moves the local copy of a remote, kinematically placed object (a trap bubble) toward the states
// its owning peer sends: a short time-ordered history, extrapolated to the present and blended in
// a little each frame, jumping when far off and settling when close. The orientation turns toward
// the newest state's by the same share.
#pragma once

#include "network/net_physics_smoothing.h"

#include <cstdint>

// The settings sets; the prefix of each kind's game values ("network.smoothing.oil_splat", ...).
enum NetKinematicSmoothingKind : uint32_t {
  kNetSmoothKart = 0,
  kNetSmoothTyre = 1,
  kNetSmoothOilSplat = 2,
  kNetSmoothSafetyCar = 3,
  kNetSmoothTrophy = 4,
  kNetSmoothBalloon = 5,
  kNetSmoothKindCount = 6,
};

class NetKinematicSmoothing {
public:
  static constexpr uint32_t kMaxStates = 9;

  struct Settings {
    float maxPredictionTime = 5.0f;  // s the extrapolation reaches forward at most
    float maxRecordedState = 1.0f;   // s of history kept
    float positionFactor = 1.0f;     // blend rate, a second
    float maxBlendDistance = 100.0f; // farther than this the object jumps
    float orientationFactor = 1.0f;  // turn rate, a second
  };
  // Within both the prediction is taken whole: close enough to settle.
  static constexpr float kSettleDistanceSq = 0.01f;
  static constexpr float kSettleAngle = 0.031415928f;

  // useMeanVelocity: extrapolate with the history's mean velocity rather than the newest state's.
  explicit NetKinematicSmoothing(NetKinematicSmoothingKind kind, bool useMeanVelocity = false)
      : m_kind(kind), m_useMeanVelocity(useMeanVelocity ? 1 : 0) {}

  // The kind's settings from the game values (a value absent keeps its default); the history emptied.
  KtErrorCode initialise();
  void reset() { m_count = 0; }
  void shutdown() {}
  // A received state into the history, in time order; the summary follows. A non-finite state is refused (22).
  [[nodiscard]] KtErrorCode addState(const NetKinematicState& state);
  // One frame: the prediction at race time now and the blend from current toward it.
  void update(const KtVector4& current, float dt, float now);
  // The same for a whole transform: the axes turn toward the newest state's orientation at the
  // orientation rate; both parts are taken whole on a jump, or when position and every axis are
  // within the settling bounds.
  void updateTransform(const KtMatrix4& current, float dt, float now);
  // updateTransform at the present race time.
  void update(const KtMatrix4& current, float dt);
  // The largest angle between an axis of a and the same axis of b, in radians.
  static float axisAngleError(const KtQuaternion& a, const KtQuaternion& b);
  // 1 with the blended position once a state has been received; 0 and out untouched before.
  int getPosition(KtVector4& out) const;
  // 1 with the blended transform (after updateTransform) once a state has been received.
  int getTransform(KtMatrix4& out) const;

  const Settings& settings() const { return m_settings; }
  void setSettings(const Settings& settings) { m_settings = settings; }
  uint32_t count() const { return m_count; }
  const KtVector4& predicted() const { return m_predicted; }

private:
  void summarise();
  // The prediction at now and the shares of the way to move: position, orientation.
  void predict(const KtVector4& current, float angleError, float dt, float now, float& pf, float& rf);

  NetKinematicSmoothingKind m_kind;
  uint8_t m_useMeanVelocity = 0;
  Settings m_settings;
  NetKinematicState m_states[kMaxStates + 1];  // one over: the newest before the trim
  uint32_t m_count = 0;
  KtVector4 m_meanPosition;
  KtVector4 m_meanVelocity;
  float m_meanTime = 0.0f;
  KtVector4 m_predicted;
  KtVector4 m_output;
  KtQuaternion m_outputOrientation;
};
