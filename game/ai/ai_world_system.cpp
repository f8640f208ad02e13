// AI world system stand-in: keeps the main racing line.
#include "ai/ai_world_system.h"

#include "ai/spline.h"
#include "base/core/kt_log.h"

#include <algorithm>
#include <cmath>

KT_DEFINE_TYPE(AIWorldSystem, "AIWorldSystem", &GameSubsystem::s_typeInfo);

GameSubsystem* AIWorldSystem::make(KtIAllocPool* heap) { return ktPoolNew<AIWorldSystem>(heap, heap); }

namespace {
AIWorldSystem* g_aiWorld = nullptr;
constexpr uint32_t kStepsPerSegment = 16;  // coarse search before the refinement

float squaredDistance(const KtVector4& a, const KtVector4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

float chord(const Utils::Path& path, uint32_t i) {
  return std::sqrt(squaredDistance(path.getKnot(i).position, path.getKnot(i + 1).position));
}

// The nearest point of the spline to position: a coarse walk over each segment, then a golden
// section search around the best step. Distances along follow the chord parameterisation.
AINearbySpline nearestOn(const Spline& spline, const KtVector4& position) {
  AINearbySpline best;
  const Utils::Path& path = spline.getPath();
  float start = 0.0f;
  for (uint32_t i = 0; i < path.getSegmentCount(); ++i) {
    const float length = chord(path, i);
    uint32_t bestStep = 0;
    float bestSquare = 3.4028235e+38f;
    for (uint32_t k = 0; k <= kStepsPerSegment; ++k) {
      const float d = squaredDistance(path.evaluateSegment(i, static_cast<float>(k) / kStepsPerSegment), position);
      if (d < bestSquare) bestSquare = d, bestStep = k;
    }
    float lo = std::max(0.0f, (static_cast<float>(bestStep) - 1.0f) / kStepsPerSegment);
    float hi = std::min(1.0f, (static_cast<float>(bestStep) + 1.0f) / kStepsPerSegment);
    for (int n = 0; n < 24; ++n) {
      const float m1 = lo + (hi - lo) * 0.381966f, m2 = hi - (hi - lo) * 0.381966f;
      if (squaredDistance(path.evaluateSegment(i, m1), position) < squaredDistance(path.evaluateSegment(i, m2), position)) hi = m2;
      else lo = m1;
    }
    const float u = 0.5f * (lo + hi);
    const KtVector4 point = path.evaluateSegment(i, u);
    const float square = squaredDistance(point, position);
    if (square < best.distanceSquared) {
      best.spline = &spline;
      best.distanceAlong = start + u * length;
      best.point = point;
      best.distanceSquared = square;
    }
    start += length;
  }
  return best;
}
} // namespace

AIWorldSystem::AIWorldSystem(KtIAllocPool* heap) : m_heap(heap) { g_aiWorld = this; }

AIWorldSystem::~AIWorldSystem() {
  clearRacingLine();
  if (g_aiWorld == this) g_aiWorld = nullptr;
}

AIWorldSystem* AIWorldSystem::get() { return g_aiWorld; }

uint32_t AIWorldSystem::findNearbySplines(const KtVector4& position, float radiusSquared, AINearbySpline* out, uint32_t max) const {
  if (out == nullptr) return 0;
  max = std::min(max, kMaxNearbySplines);
  uint32_t count = 0;
  // The stand-in's set holds the racing line alone.
  const Spline* splines[] = {m_splines.racingLine};
  for (const Spline* spline : splines) {
    if (spline == nullptr || count >= max) continue;
    const AINearbySpline found = nearestOn(*spline, position);
    if (found.spline == nullptr || found.distanceSquared > radiusSquared) continue;
    uint32_t at = count++;
    for (; at > 0 && out[at - 1].distanceSquared > found.distanceSquared; --at) out[at] = out[at - 1];
    out[at] = found;
  }
  return count;
}

KtErrorCode AIWorldSystem::setRacingLine(const Utils::Path& path) {
  clearRacingLine();
  Spline* line = ktPoolNew<Spline>(m_heap, m_heap);
  KT_FAIL_IF(line == nullptr, KtErr::kNoMemory, "AIWorldSystem: no room for the racing line");
  if (KtErrorCode code = line->buildFromPath(path, "racing_line", 0)) {
    ktPoolDelete(m_heap, line);
    return KT_FAIL(code, "AIWorldSystem: cannot copy the racing line");
  }
  m_splines.racingLine = line;
  return 0;
}

void AIWorldSystem::clearRacingLine() {
  ktPoolDelete(m_heap, m_splines.racingLine);
  m_splines.racingLine = nullptr;
}
