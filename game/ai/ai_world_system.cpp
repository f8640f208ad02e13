// AI world system stand-in: keeps the main racing line.
#include "ai/ai_world_system.h"

#include "ai/spline.h"
#include "base/core/kt_log.h"

#include <algorithm>

KT_DEFINE_TYPE(AIWorldSystem, "AIWorldSystem", &GameSubsystem::s_typeInfo);

GameSubsystem* AIWorldSystem::make(KtIAllocPool* heap) { return ktPoolNew<AIWorldSystem>(heap, heap); }

namespace {
AIWorldSystem* g_aiWorld = nullptr;

// The nearest point of the spline: from the volume's grid cell when it has one, else by a walk
// over every segment.
AINearbySpline nearestOn(Spline& spline, const KtVector4& position, TrackSpaceVolume* volume) {
  SplineQuery query;
  query.position = {position.x, position.y, position.z, 0.0f};
  query.volume = volume;
  SplinePoint point;
  AINearbySpline found;
  if (!spline.findNearestInGrid(query, point)) {
    point = SplinePoint{};
    (void)spline.findNearestFromHint(query, point);  // nothing accepted early: the whole line is walked
    if (point.distanceSquared == SplinePoint{}.distanceSquared) return found;
  }
  found.spline = &spline;
  found.distanceAlong = point.distance;
  found.point = {point.point.x, point.point.y, point.point.z, 0.0f};
  found.distanceSquared = point.distanceSquared;
  return found;
}
} // namespace

AIWorldSystem::AIWorldSystem(KtIAllocPool* heap) : m_heap(heap) { g_aiWorld = this; }

AIWorldSystem::~AIWorldSystem() {
  clearRacingLine();
  if (g_aiWorld == this) g_aiWorld = nullptr;
}

AIWorldSystem* AIWorldSystem::get() { return g_aiWorld; }

uint32_t AIWorldSystem::findNearbySplines(const KtVector4& position, float radiusSquared, AINearbySpline* out, uint32_t max,
                                          TrackSpaceVolume* volume) const {
  if (out == nullptr) return 0;
  max = std::min(max, kMaxNearbySplines);
  uint32_t count = 0;
  // The stand-in's set holds the racing line alone.
  Spline* splines[] = {m_splines.racingLine};
  for (Spline* spline : splines) {
    if (spline == nullptr || count >= max) continue;
    const AINearbySpline found = nearestOn(*spline, position, volume);
    if (found.spline == nullptr || found.distanceSquared > radiusSquared) continue;
    uint32_t at = count++;
    for (; at > 0 && out[at - 1].distanceSquared > found.distanceSquared; --at) out[at] = out[at - 1];
    out[at] = found;
  }
  return count;
}

KtErrorCode AIWorldSystem::setRacingLine(const SplinePath& path) {
  clearRacingLine();
  Spline* line = ktPoolNew<Spline>(m_heap, m_heap);
  KT_FAIL_IF(line == nullptr, KtErr::kNoMemory, "AIWorldSystem: no room for the racing line");
  if (KtErrorCode code = line->buildFromPath(path, "racing_line", kSplineRacingLine, nullptr, nullptr)) {
    ktPoolDelete(m_heap, line);
    return KT_FAIL(code, "AIWorldSystem: cannot copy the racing line");
  }
  line->computeDistances();  // sampled at once; the grid waits for the track's volumes
  m_splines.racingLine = line;
  return 0;
}

void AIWorldSystem::clearRacingLine() {
  ktPoolDelete(m_heap, m_splines.racingLine);
  m_splines.racingLine = nullptr;
}
