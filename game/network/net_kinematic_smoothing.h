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
  };

  explicit NetKinematicSmoothing(NetKinematicSmoothingKind kind) : m_kind(kind) {}

  // The kind's settings from the game values (a value absent keeps its default); the history emptied.
  KtErrorCode initialise();
  void reset() { m_count = 0; }
  void shutdown() {}
  // A received state into the history, in time order; the summary follows. A non-finite state is refused (22).
  [[nodiscard]] KtErrorCode addState(const NetKinematicState& state);
  // One frame: the prediction at race time now and the blend from current toward it.
  void update(const KtVector4& current, float dt, float now);
  // The same for a whole transform: the position as above, the axes turned toward the newest
  // state's orientation by the same share (all the way when the position jumps or settles).
  void updateTransform(const KtMatrix4& current, float dt, float now);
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

  NetKinematicSmoothingKind m_kind;
  Settings m_settings;
  NetKinematicState m_states[kMaxStates + 1];  // one over: the newest before the trim
  uint32_t m_count = 0;
  KtVector4 m_meanPosition;
  KtVector4 m_meanVelocity;
  float m_meanTime = 0.0f;
  KtVector4 m_predicted;
  KtVector4 m_output;
  float m_share = 1.0f;  // of the way the last update moved
  KtQuaternion m_outputOrientation;
};
