// The AI world system as the track space sees it: a spline set whose first member is the main
// racing line. A stand-in until the AI drivers land; the track's "AiSpline" is handed to it.
#pragma once

#include "game_subsystem.h"

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;
class Spline;
class TrackSpaceVolume;
class SplinePath;

// One spline near a point: the spline, the distance along it of its nearest point, that point and
// the horizontal squared distance to it.
struct AINearbySpline {
  Spline* spline = nullptr;
  float distanceAlong = 0.0f;
  KtVector4 point;
  float distanceSquared = 3.4028235e+38f;
};

struct AISplineSet {
  Spline* racingLine = nullptr;  // the main racing line, null until one is given
};

class AIWorldSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // Makes the system on heap; GameModule's maker for "AIWorldSystem".
  static GameSubsystem* make(KtIAllocPool* heap);

  explicit AIWorldSystem(KtIAllocPool* heap);
  ~AIWorldSystem() override;

  static constexpr uint32_t kMaxNearbySplines = 8;

  // The process's AI world system (the last made), null when none exists.
  static AIWorldSystem* get();
  AISplineSet* getSplineSet() { return &m_splines; }
  // The splines whose nearest point lies within the horizontal squared radius of position, nearest
  // first, at most max (and kMaxNearbySplines); returns how many were written. The grid cell of
  // volume answers first; without one every segment is walked.
  uint32_t findNearbySplines(const KtVector4& position, float radiusSquared, AINearbySpline* out, uint32_t max,
                             TrackSpaceVolume* volume = nullptr) const;
  // Replaces the racing line by a copy of path (a closed main-route line); 12 when it cannot be made.
  [[nodiscard]] KtErrorCode setRacingLine(const SplinePath& path);
  void clearRacingLine();

private:
  KtIAllocPool* m_heap;
  AISplineSet m_splines;
};
