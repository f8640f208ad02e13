// Clips: arrays of curves and tracks, time range, evaluation; timelines.
#include "logic/animation/kt_anim_clip.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_curve.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
// Holds a clip's curves and text tracks in pooled pointer arrays, evaluates the curves into
// weighted output slots, and runs the clock that maps elapsed time to clip time. Resizing keeps
// the surviving pointers and nulls new places, but does not delete the curves or tracks pointed
// at. Evaluation pairs curve i with entry i of a binding row, so the bindings must have been built
// from the same clip. Each timeline setter adjusts the values that depend on the one it changes.
template <class T>
KtErrorCode resizeArray(T**& array, uint32_t& count, uint32_t n) {
  KtIAllocPool* pool = KtAnimAllocator::get();
  T** fresh = nullptr;
  if (n != 0) {
    fresh = static_cast<T**>(pool->allocateAligned(n * sizeof(T*), 16));
    if (fresh == nullptr) return KtError::setLast(KtErr::kNoMemory);
    std::memset(fresh, 0, n * sizeof(T*));
    if (array != nullptr) std::memcpy(fresh, array, (count < n ? count : n) * sizeof(T*));
  }
  if (array != nullptr) ktPoolFree(pool, array);
  array = fresh;
  count = n;
  return 0;
}
} // namespace

KtAnimClip::~KtAnimClip() {
  (void)setCurveCount(0);  // shrinking to nothing cannot fail
  (void)setTextTrackCount(0);
}

KtErrorCode KtAnimClip::setCurveCount(uint32_t n) { return resizeArray(m_curves, m_curveCount, n); }

KtErrorCode KtAnimClip::setTextTrackCount(uint32_t n) { return resizeArray(m_tracks, m_trackCount, n); }

void KtAnimClip::getTimeRange(float& min, float& max) const {
  min = FLT_MAX;
  max = FLT_MIN;
  for (uint32_t i = 0; i < m_curveCount; ++i) {
    if (m_curves[i] == nullptr) continue;
    float a = 0.0f, b = 0.0f;
    m_curves[i]->getTimeRange(a, b);
    if (a < min) min = a;
    if (b > max) max = b;
  }
}

void KtAnimClip::evaluate(const KtAnimBindingSet* bindings, uint32_t row, float t, KtAnimCurveOutput& output) const {
  // Cleared before the early returns, so a clip without usable bindings leaves zero weights
  // instead of those of the last call.
  for (uint32_t s = 0; s < output.slotCount; ++s) output.weights[s] = 0.0f;
  if (m_curveCount == 0 || bindings == nullptr) return;
  KtAnimBinding* const* rowBindings = bindings->getRow(row);
  if (rowBindings == nullptr) return;
  for (uint32_t i = 0; i < m_curveCount; ++i)
    if (m_curves[i] != nullptr) m_curves[i]->evaluate(rowBindings[i], t, output);
}

// With clip length 2, 3 loops, duration 6 and elapsed 5, p is 5 and pass is 2, so clipTime is
// clipStart + 1. At elapsed 6 pass would be 3; capping it at 2 leaves the clip at its end instead
// of jumping to its start.
void KtAnimTimeline::position() {
  // with a loop count the duration covers every pass, so one pass takes duration / count
  const bool timeless = duration == 0.0f || std::isnan(duration);
  const float passes = loopCount != 0 ? static_cast<float>(loopCount) : 1.0f;
  const float p = elapsed * (timeless ? 0.0f : clipLength * passes / duration);
  float pass = clipLength != 0.0f ? std::floor(p / clipLength) : 0.0f;
  if (loopCount != 0 && pass > passes - 1.0f) pass = passes - 1.0f;
  clipTime = clipStart + p - clipLength * pass;
}

void KtAnimTimeline::advance(float dt) {
  if (playing) {
    elapsed += dt;
    position();
  }
  // Checked after the move, so the last position is already set when playing ends. Elapsed equal
  // to duration still counts as playing.
  if (!hold && duration - elapsed < 0.0f) playing = false;
}

void KtAnimTimeline::setElapsed(float t) {
  elapsed = t;
  position();
}

void KtAnimTimeline::setDuration(float d) {
  // Keeps the fraction played: 1 second into 4 becomes 2 into 8. A zero duration has no fraction,
  // so elapsed restarts at 0.
  elapsed *= duration != 0.0f ? d / duration : 0.0f;
  duration = d;
  position();
}

void KtAnimTimeline::setClipLength(float l) {
  clipTime *= clipLength != 0.0f ? l / clipLength : 0.0f;
  clipLength = l;
  elapsed = l != 0.0f ? duration / l * (clipTime - clipStart) : 0.0f;
}

void KtAnimTimeline::setClipStart(float s) {
  clipTime += s - clipStart;
  clipStart = s;
  elapsed = clipLength != 0.0f ? duration / clipLength * (clipTime - s) : 0.0f;
}
