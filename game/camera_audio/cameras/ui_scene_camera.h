// The menus' scene camera: per screen class (4:3, 3:2, wide) a shot the UI pages set, and a queue
// of timed, eased moves between shots; each move is reported as it starts.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/camera/kt_camera_component.h"

#include <cstdint>

// What the UI renderer steers the camera through.
class UiCameraController {
public:
  // Told the id of each move as it starts.
  class Listener {
  public:
    virtual ~Listener() = default;
    virtual void onCameraMove(int32_t id) = 0;
  };
  virtual ~UiCameraController() = default;
  virtual void setFieldOfView(uint32_t screenClass, float radians) = 0;
  virtual void setPosition(uint32_t screenClass, const KtVector4& position) = 0;
  // Keeps target and turns the shot to look from eye at it (world up).
  virtual void setLookAt(uint32_t screenClass, const KtVector4& eye, const KtVector4& target) = 0;
  virtual void setListener(Listener* listener) = 0;
  virtual void setDuration(float seconds) = 0;
  virtual void setEasing(int32_t kind) = 0;
  virtual void setFurtherValue1(float value) = 0;
  virtual void setFurtherValue2(float value) = 0;
  virtual void setNextMoveId(int32_t id) = 0;
  virtual void setVector(const KtVector4& value) = 0;
  virtual void setScaledValue(float value) = 0;  // kept x 0.05
};

class UiSceneCamera : public KtICamera, public UiCameraController {
public:
  static constexpr uint32_t kClasses = 3;
  static constexpr uint32_t kMaxMoves = 64;
  static constexpr float kInitialFieldOfView = 0.785398163f;  // pi / 4

  struct Shot {
    KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    KtQuaternion rotation;
    float fieldOfView = kInitialFieldOfView;  // radians
  };
  struct Move {
    Shot shots[kClasses];
    KtVector4 lookAt[kClasses] = {};
    uint8_t changed[kClasses] = {};
    float duration = 0.0f;
    float timeLeft = 0.0f;
    int32_t easing = 0;
    float further[2] = {};
    int32_t id = 0;
  };

  UiSceneCamera();
  // Commits a changed shot as a new move, blends the queue and drops finished moves.
  [[nodiscard]] KtErrorCode update(double dt) override;
  // The view record of the display's screen class (no display: the wide one).
  KtCameraState* getState(uint32_t display) override;
  void commit() override {}
  void getWorldObjectId(KtWorldObjectId&) override {}
  // The record of one screen class.
  const KtCameraState& view(uint32_t screenClass) const { return m_views[screenClass < kClasses ? screenClass : 2]; }

  void setFieldOfView(uint32_t screenClass, float radians) override;
  void setPosition(uint32_t screenClass, const KtVector4& position) override;
  void setLookAt(uint32_t screenClass, const KtVector4& eye, const KtVector4& target) override;
  void setListener(Listener* listener) override { m_listener = listener; }
  void setDuration(float seconds) override { m_next.duration = seconds; }
  void setEasing(int32_t kind) override { m_next.easing = kind; }
  void setFurtherValue1(float value) override { m_next.further[0] = value; }
  void setFurtherValue2(float value) override { m_next.further[1] = value; }
  void setNextMoveId(int32_t id) override { m_next.id = id; }
  void setVector(const KtVector4& value) override { m_nextVector = value; }
  void setScaledValue(float value) override { m_nextScaled = value * 0.05f; }

  // The move's ease at progress u (0-1): 1 smootherstep, 2 its second half, 3 its first half, else u.
  static float ease(int32_t kind, float u);
  uint32_t getMoveCount() const { return m_moveCount; }
  const Move& getMove(uint32_t index) const { return m_moves[index < kMaxMoves ? index : 0]; }

private:
  bool commitTargets();
  void blend(float dt, Shot out[kClasses]);
  void dropBefore(uint32_t index);
  void tell(int32_t id) const;

  KtCameraState m_views[kClasses];
  Shot m_committed[kClasses];
  Shot m_target[kClasses];
  KtVector4 m_targetLookAt[kClasses] = {};
  Listener* m_listener = nullptr;
  Move m_next;
  KtVector4 m_nextVector{};
  float m_nextScaled = 0.0f;
  Move m_moves[kMaxMoves];
  uint32_t m_moveCount = 0;
  bool m_fullLogged = false;
};
