// The menus' scene camera: committing shots as moves, easing through the queue, the view records.
#include "camera_audio/cameras/ui_scene_camera.h"

#include "base/core/kt_log.h"
#include "ui/kt_ui_resolution.h"

#include <cstring>

namespace {
constexpr float kNearPlane = 0.2f;
constexpr float kFarPlane = 2500.0f;

// Runs from 0 at u = 0 through 0.5 at the middle to 1 at u = 1, with zero slope at both ends. It
// does not clamp, so u has to lie in 0 to 1.
float smootherstep(float u) { return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f); }

// An exact test without tolerance. The rotation is compared by bytes, so a quaternion and its
// negation count as different shots although they turn the view the same way.
bool sameShot(const UiSceneCamera::Shot& a, const UiSceneCamera::Shot& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
         std::memcmp(&a.rotation, &b.rotation, sizeof(a.rotation)) == 0 && a.fieldOfView == b.fieldOfView;
}

void moveToward(UiSceneCamera::Shot& running, const UiSceneCamera::Shot& to, float e) {
  KtQuaternion::slerp(running.rotation, e, running.rotation, to.rotation);
  running.position = {running.position.x + (to.position.x - running.position.x) * e,
                      running.position.y + (to.position.y - running.position.y) * e,
                      running.position.z + (to.position.z - running.position.z) * e, 1.0f};
  running.fieldOfView += (to.fieldOfView - running.fieldOfView) * e;
}
} // namespace

UiSceneCamera::UiSceneCamera() {
  for (KtCameraState& view : m_views) {
    view.lens.nearClip = kNearPlane;
    view.lens.farClip = kFarPlane;
    view.lens.setFieldOfView(kInitialFieldOfView);
  }
}

// Each kind maps 0 to 0 and 1 to 1, so a finished move lands exactly on its shot. Halfway, kind 1
// gives 0.5, kind 2 about 0.79 (fast start, soft stop) and kind 3 about 0.21 (soft start, fast
// end).
float UiSceneCamera::ease(int32_t kind, float u) {
  switch (kind) {
  case 1: return smootherstep(u);
  case 2: return 2.0f * (smootherstep(0.5f + 0.5f * u) - 0.5f);
  case 3: return 2.0f * smootherstep(0.5f * u);
  default: return u;
  }
}

void UiSceneCamera::setFieldOfView(uint32_t screenClass, float radians) {
  if (screenClass < kClasses) m_target[screenClass].fieldOfView = radians;
}

void UiSceneCamera::setPosition(uint32_t screenClass, const KtVector4& position) {
  if (screenClass < kClasses) m_target[screenClass].position = {position.x, position.y, position.z, 1.0f};
}

// The eye only serves to work out the rotation here; the shot's own position changes through
// setPosition alone.
void UiSceneCamera::setLookAt(uint32_t screenClass, const KtVector4& eye, const KtVector4& target) {
  if (screenClass >= kClasses) return;
  KtCameraState look;
  look.position = eye;
  look.lookAt(target);
  m_target[screenClass].rotation = look.rotation;
  m_targetLookAt[screenClass] = target;
}

void UiSceneCamera::tell(int32_t id) const {
  if (m_listener != nullptr) m_listener->onCameraMove(id);
}

// Turns pending changes of all classes into one move. True only when the queue was empty, because
// that move is the base at once and update has to report it.
bool UiSceneCamera::commitTargets() {
  bool changed = false;
  for (uint32_t c = 0; c < kClasses; ++c) changed = changed || !sameShot(m_target[c], m_committed[c]);
  if (!changed) return false;
  // A full queue keeps its moves; the shot waits and is committed once there is room.
  if (m_moveCount == kMaxMoves) {
    if (!m_fullLogged) KtLog::warning("GAME", "UiSceneCamera: %u moves are queued; move %d waits\n", kMaxMoves, m_next.id);
    m_fullLogged = true;
    // m_committed is still the old shot, so the difference is found again on the next update.
    return false;
  }
  m_fullLogged = false;
  Move& move = m_moves[m_moveCount];
  // m_next is copied, not cleared: duration, easing and id carry over to later moves until they
  // are set again.
  move = m_next;
  for (uint32_t c = 0; c < kClasses; ++c) {
    move.changed[c] = !sameShot(m_target[c], m_committed[c]);
    m_committed[c] = m_target[c];
    move.shots[c] = m_target[c];
    move.lookAt[c] = m_targetLookAt[c];
  }
  move.timeLeft = move.duration;
  return m_moveCount++ == 0;
}

// Starts from the base shot and lets each later move pull the running result toward its own shot,
// all timers running together. With the base at x = 0, a move to 10 at e = 0.5 gives 5, and a
// further move to 20 at e = 0.25 gives 8.75.
void UiSceneCamera::blend(float dt, Shot out[kClasses]) {
  // With nothing committed yet, entry 0 is a default move, so the default shot is shown.
  for (uint32_t c = 0; c < kClasses; ++c) out[c] = m_moves[0].shots[c];
  for (uint32_t i = 1; i < m_moveCount; ++i) {
    Move& move = m_moves[i];
    // A move without duration counts as complete, which also avoids dividing by zero.
    const float u = move.duration > 0.0f ? 1.0f - move.timeLeft / move.duration : 1.0f;
    const float e = ease(move.easing, u);
    for (uint32_t c = 0; c < kClasses; ++c) moveToward(out[c], move.shots[c], e);
    move.timeLeft = move.timeLeft > dt ? move.timeLeft - dt : 0.0f;
  }
}

void UiSceneCamera::dropBefore(uint32_t index) {
  const uint32_t kept = m_moveCount - index;
  for (uint32_t i = 0; i < kept; ++i) m_moves[i] = m_moves[i + index];
  for (uint32_t i = kept; i < m_moveCount; ++i) m_moves[i] = Move{};
  m_moveCount = kept;
}

KtErrorCode UiSceneCamera::update(double dt) {
  if (commitTargets()) tell(m_moves[0].id);
  Shot shots[kClasses];
  blend(static_cast<float>(dt), shots);
  // the last finished move becomes the base the later ones blend from
  for (uint32_t i = m_moveCount; i-- > 1;)
    if (m_moves[i].timeLeft == 0.0f) {
      // At e = 1 a move covers everything before it, so earlier moves can go even with time left;
      // their ids are then not reported.
      dropBefore(i);
      tell(m_moves[0].id);
      break;
    }
  for (uint32_t c = 0; c < kClasses; ++c) {
    m_views[c].position = shots[c].position;
    m_views[c].rotation = shots[c].rotation;
    m_views[c].lens.setFieldOfView(shots[c].fieldOfView);
  }
  return 0;
}

KtCameraState* UiSceneCamera::getState(uint32_t display) {
  const int32_t screenClass = KtUIResolution::getResolutionClass(static_cast<int32_t>(display));
  return &m_views[screenClass >= 0 && screenClass < static_cast<int32_t>(kClasses) ? screenClass : 2];
}
