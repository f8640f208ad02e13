// The menus' scene camera: committing shots as moves, easing through the queue, the view records.
#include "ui/system/ui_directed_camera.h"

#include "base/core/kt_log.h"
#include "ui/kt_ui_resolution.h"

#include <cstring>

namespace {
// The constructor gives these to all the view lenses; update later rewrites only position,
// rotation and field of view, so they stay as set there.
constexpr float kNearPlane = 0.2f;
constexpr float kFarPlane = 2500.0f;

// Slope is zero at both ends, and the halves mirror each other around u = 0.5, where the result is
// 0.5; ease relies on this to cut the curve in two.
float smootherstep(float u) { return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f); }

// Exact comparison with no tolerance: the smallest difference in a shot counts as a change and
// queues a move. Position w is ignored.
bool sameShot(const UiDirectedCamera::Shot& a, const UiDirectedCamera::Shot& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
         std::memcmp(&a.rotation, &b.rotation, sizeof(a.rotation)) == 0 && a.fieldOfView == b.fieldOfView;
}

void moveToward(UiDirectedCamera::Shot& running, const UiDirectedCamera::Shot& to, float e) {
  KtQuaternion::slerp(running.rotation, e, running.rotation, to.rotation);
  running.position = {running.position.x + (to.position.x - running.position.x) * e,
                      running.position.y + (to.position.y - running.position.y) * e,
                      running.position.z + (to.position.z - running.position.z) * e, 1.0f};
  running.fieldOfView += (to.fieldOfView - running.fieldOfView) * e;
}
} // namespace

UiDirectedCamera::UiDirectedCamera() {
  for (KtCameraState& view : m_views) {
    view.lens.nearClip = kNearPlane;
    view.lens.farClip = kFarPlane;
    view.lens.setFieldOfView(kInitialFieldOfView);
  }
}

// All kinds run from 0 at u = 0 to 1 at u = 1. At u = 0.5, kind 2 is already at about 0.79 and
// kind 3 only at about 0.21.
float UiDirectedCamera::ease(int32_t kind, float u) {
  switch (kind) {
  case 1: return smootherstep(u);
  case 2: return 2.0f * (smootherstep(0.5f + 0.5f * u) - 0.5f);
  case 3: return 2.0f * smootherstep(0.5f * u);
  default: return u;
  }
}

void UiDirectedCamera::setFieldOfView(uint32_t screenClass, float radians) {
  if (screenClass < kClasses) m_target[screenClass].fieldOfView = radians;
}

void UiDirectedCamera::setPosition(uint32_t screenClass, const KtVector4& position) {
  if (screenClass < kClasses) m_target[screenClass].position = {position.x, position.y, position.z, 1.0f};
}

// Only the rotation and the remembered target are stored; eye does not become the shot's position,
// which setPosition must supply.
void UiDirectedCamera::setLookAt(uint32_t screenClass, const KtVector4& eye, const KtVector4& target) {
  if (screenClass >= kClasses) return;
  KtCameraState look;
  look.position = eye;
  look.lookAt(target);
  m_target[screenClass].rotation = look.rotation;
  m_targetLookAt[screenClass] = target;
}

void UiDirectedCamera::tell(int32_t id) const {
  if (m_listener != nullptr) m_listener->onCameraMove(id);
}

// True only when the new move lands in an empty queue and so is the base at once; update then
// reports its id.
bool UiDirectedCamera::commitTargets() {
  bool changed = false;
  for (uint32_t c = 0; c < kClasses; ++c) changed = changed || !sameShot(m_target[c], m_committed[c]);
  if (!changed) return false;
  // A full queue keeps its moves; the shot waits and is committed once there is room.
  if (m_moveCount == kMaxMoves) {
    if (!m_fullLogged) KtLog::warning("GAME", "UiDirectedCamera: %u moves are queued; move %d waits\n", kMaxMoves, m_next.id);
    m_fullLogged = true;
    return false;
  }
  m_fullLogged = false;
  Move& move = m_moves[m_moveCount];
  // m_next is copied, not reset, so duration, easing and id carry over to later moves until set
  // again.
  move = m_next;
  for (uint32_t c = 0; c < kClasses; ++c) {
    // Must be compared before m_committed is overwritten below, or no class would ever be marked
    // as changed.
    move.changed[c] = !sameShot(m_target[c], m_committed[c]);
    m_committed[c] = m_target[c];
    move.shots[c] = m_target[c];
    move.lookAt[c] = m_targetLookAt[c];
  }
  move.timeLeft = move.duration;
  return m_moveCount++ == 0;
}

// Slot 0 is the base, and each later move pulls the result so far toward its own shot, so a move
// queued during another bends the path without a jump. Progress is read before time is taken off:
// with duration 1 and dt 0.25 the frames show u = 0, 0.25, 0.5 and 0.75, and the next one shows
// the finished shot as base.
void UiDirectedCamera::blend(float dt, Shot out[kClasses]) {
  for (uint32_t c = 0; c < kClasses; ++c) out[c] = m_moves[0].shots[c];
  for (uint32_t i = 1; i < m_moveCount; ++i) {
    Move& move = m_moves[i];
    const float u = move.duration > 0.0f ? 1.0f - move.timeLeft / move.duration : 1.0f;
    const float e = ease(move.easing, u);
    for (uint32_t c = 0; c < kClasses; ++c) moveToward(out[c], move.shots[c], e);
    move.timeLeft = move.timeLeft > dt ? move.timeLeft - dt : 0.0f;
  }
}

// index must be below m_moveCount, or the subtraction wraps. At least one move therefore remains
// as the base.
void UiDirectedCamera::dropBefore(uint32_t index) {
  const uint32_t kept = m_moveCount - index;
  for (uint32_t i = 0; i < kept; ++i) m_moves[i] = m_moves[i + index];
  for (uint32_t i = kept; i < m_moveCount; ++i) m_moves[i] = Move{};
  m_moveCount = kept;
}

KtErrorCode UiDirectedCamera::update(double dt) {
  if (commitTargets()) tell(m_moves[0].id);
  Shot shots[kClasses];
  blend(static_cast<float>(dt), shots);
  // the last finished move becomes the base the later ones blend from
  for (uint32_t i = m_moveCount; i-- > 1;)
    if (m_moves[i].timeLeft == 0.0f) {
      // The search runs from the newest move, as a finished one hides everything before it. If the
      // third of three ends first, the first two go and the second's id is never told.
      dropBefore(i);
      tell(m_moves[0].id);
      break;
    }
  for (uint32_t c = 0; c < kClasses; ++c) {
    m_views[c].position = shots[c].position;
    m_views[c].rotation = shots[c].rotation;
    m_views[c].lens.setFieldOfView(shots[c].fieldOfView);
  }
  // A blend whose shot did not change queues no move: the blend time alone ends it.
  if (m_blendNode != nullptr) {
    m_blendLeft -= static_cast<float>(dt);
    if (m_blendLeft <= 0.0f) {
      KtUINodeBase* node = m_blendNode;
      // Cleared before the call so that a blend started from inside onBlendComplete is kept.
      m_blendNode = nullptr;
      if (m_director != nullptr) m_director->onBlendComplete(node);
    }
  }
  return 0;
}

void UiDirectedCamera::setBlendType(uint32_t type) {
  // ease in is the first half of the smootherstep, ease out its second
  static constexpr int32_t kEasing[4] = {0, 1, 3, 2};
  setEasing(type < 4 ? kEasing[type] : 0);
}

// A blend still running is replaced, and its node gets no completion from here.
void UiDirectedCamera::startBlend(KtUINodeBase* node) {
  setNextMoveId(++m_blendCount);
  m_blendNode = node;
  m_blendLeft = m_next.duration;
}

KtCameraState* UiDirectedCamera::getState(uint32_t display) {
  const int32_t screenClass = KtUIResolution::getResolutionClass(static_cast<int32_t>(display));
  return &m_views[screenClass >= 0 && screenClass < static_cast<int32_t>(kClasses) ? screenClass : 2];
}
