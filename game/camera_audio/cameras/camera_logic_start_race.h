// The grid camera: before the lights go out it orbits the player's kart for a fixed time, changing
// angle, height, distance and aim, then ends so the chase component blends back to the chase camera.
#pragma once

#include "camera_audio/cameras/camera_logic_base.h"

class GameValueDatabase;
class Kart;
struct GameValueEntry;

class CameraLogicStartRace : public CameraLogicBase {
  KT_DECLARE_TYPE()

public:
  enum Key : uint32_t {
    kDistance, kHeight, kTargetHeight, kMaxTime, kBlendTime, kSpeed, kStartRotation, kEndRotation, kFinalHeight,
    kFinalDistance, kDistanceChangeStartTime, kFinalTargetHeight, kKeyCount
  };
  static const char* const kKeys[kKeyCount];

  // Takes the "start_modes.grid.camera" handles and the "default_slow" field of view (degrees).
  void loadTweakables(const GameValueDatabase* database, float slowFieldOfView);
  float value(Key key) const;
  // The sweep's camera at time t about a kart at kartTransform, into transform and fieldOfView.
  void computePose(float t, const KtMatrix4& kartTransform);
  // Without a target kart: true and no move. Else the sweep advances, ending (false) at maxTime.
  bool update(float dt) override;
  void reset() override {}

  float sweepTime = 0.0f;

private:
  const GameValueEntry* m_values[kKeyCount] = {};
  float m_slowFieldOfView = 60.0f;
};
