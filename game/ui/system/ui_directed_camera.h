// The menus' scene camera: per screen class (4:3, 3:2, wide) a shot the UI pages set, and a queue
// of timed, eased moves between shots; each move is reported as it starts. The UI camera
// director drives it through its listener part and hears when each blend has ended.
#pragma once

#include "base/math/kt_matrix4.h"
#include "ui/kt_ui_camera_director.h"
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

// The UI system builds it in memory of its own (16-byte aligned) and owns it.
class alignas(16) UiDirectedCamera : public KtICamera, public UiCameraController, public KtIUICameraListener {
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

  UiDirectedCamera();
  // Commits a changed shot as a new move, blends the queue and drops finished moves.
  [[nodiscard]] KtErrorCode update(double dt) override;
  // The view record of the display's screen class (no display: the wide one).
  KtCameraState* getState(uint32_t display) override;
  void commit() override {}
  void getWorldObjectId(KtWorldObjectId&) override {}
  // The record of one screen class.
  const KtCameraState& view(uint32_t screenClass) const { return m_views[screenClass < kClasses ? screenClass : 2]; }

  void setFieldOfView(uint32_t screenClass, float radians) override;
  // The controller's and the director's: a slot is a screen class.
  void setPosition(uint32_t screenClass, const KtVector4& position) override;
  void setLookAt(uint32_t screenClass, const KtVector4& eye, const KtVector4& target) override;

  // The director's calls become the next move: blend time its duration, blend type its easing
  // (0 linear, 1 in and out, 2 in, 3 out), wobble and tweak its further values, thumb axes its
  // vector and zoom its scaled value.
  void setFov(uint32_t slot, float fov) override { setFieldOfView(slot, fov); }
  void attachDirector(KtUICameraDirector* director) override { m_director = director; }
  // Comes after startBlend: it times the blend just started as well.
  void setBlendTime(float seconds) override {
    setDuration(seconds);
    m_blendLeft = seconds;
  }
  void setBlendType(uint32_t type) override;
  void setWobbleFactor(float factor) override { setFurtherValue1(factor); }
  void setTweakFactor(float factor) override { setFurtherValue2(factor); }
  // The node hears "complete" through the director once the blend's time has run.
  void startBlend(KtUINodeBase* node) override;
  void setThumbAxes(const KtVector4& axes) override { setVector(axes); }
  void setZoom(float zoom) override { setScaledValue(zoom); }
  const KtUINodeBase* getBlendingNode() const { return m_blendNode; }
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
  KtUICameraDirector* m_director = nullptr;
  KtUINodeBase* m_blendNode = nullptr;  // the node whose blend runs, null when none
  float m_blendLeft = 0.0f;
  int32_t m_blendCount = 0;  // ids of the director's moves
  Move m_next;
  KtVector4 m_nextVector{};
  float m_nextScaled = 0.0f;
  Move m_moves[kMaxMoves];
  uint32_t m_moveCount = 0;
  bool m_fullLogged = false;
};
