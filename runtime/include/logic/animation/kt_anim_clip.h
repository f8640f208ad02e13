// A clip: a named list of curves and text tracks with a time range; and the timeline that maps
// the time a component has played to a time inside its clip.
#pragma once

#include "base/core/kt_error.h"
#include "logic/animation/kt_anim_name.h"

#include <cstdint>

class KtAnimBindingSet;
class KtAnimCurve;
class KtAnimTextTrack;
class KtIAllocPool;
struct KtAnimCurveOutput;

// Does not own its curves and tracks: the clip asset that fills it holds their assets.
class KtAnimClip {
public:
  KtAnimClip() = default;
  ~KtAnimClip();
  KtAnimClip(const KtAnimClip&) = delete;
  KtAnimClip& operator=(const KtAnimClip&) = delete;

  // A new array keeping the first min(old, n) entries, the rest null; 12 (unchanged) when it
  // cannot be had.
  [[nodiscard]] KtErrorCode setCurveCount(uint32_t n);
  [[nodiscard]] KtErrorCode setTextTrackCount(uint32_t n);
  void setCurve(uint32_t i, KtAnimCurve* curve) {
    if (i < m_curveCount) m_curves[i] = curve;
  }
  void setTextTrack(uint32_t i, KtAnimTextTrack* track) {
    if (i < m_trackCount) m_tracks[i] = track;
  }
  KtAnimCurve* getCurve(uint32_t i) const { return i < m_curveCount ? m_curves[i] : nullptr; }
  KtAnimTextTrack* getTextTrack(uint32_t i) const { return i < m_trackCount ? m_tracks[i] : nullptr; }
  uint32_t getCurveCount() const { return m_curveCount; }
  uint32_t getTextTrackCount() const { return m_trackCount; }
  void setName(const KtAnimName& name) { m_name = name; }
  const KtAnimName& getName() const { return m_name; }

  // Over every curve present; from the largest finite float and the smallest positive normal.
  void getTimeRange(float& min, float& max) const;
  // Clears every weight, then evaluates each curve with its binding of the row, in order.
  void evaluate(const KtAnimBindingSet* bindings, uint32_t row, float t, KtAnimCurveOutput& output) const;

private:
  KtAnimCurve** m_curves = nullptr;
  uint32_t m_curveCount = 0;
  KtAnimTextTrack** m_tracks = nullptr;
  uint32_t m_trackCount = 0;
  KtAnimName m_name;
};

struct KtAnimTimeline {
  float elapsed = 0.0f;
  float duration = 0.0f;
  float clipTime = 0.0f;
  float clipLength = 0.0f;
  float clipStart = 0.0f;
  uint32_t loopCount = 1;  // 0: endless
  bool playing = true;
  bool hold = true;  // false: playing clears once elapsed passes the duration

  void advance(float dt);
  void setElapsed(float t);
  void setDuration(float d);
  void setClipLength(float l);
  void setClipStart(float s);

private:
  void position();
};
