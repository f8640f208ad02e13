// The authored path component: knots from properties, points and walks by distance.
#include "camera_audio/world_animation/spline_animation_component.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_system.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

#include <cstdio>

KT_DEFINE_TYPE(SplineAnimationComponent, "SplineAnimation", &KtGameComponent::s_typeInfo);

SplineAnimationComponent::SplineAnimationComponent(KtIAllocPool* pool)
    : path(pool != nullptr ? pool : &KtMemorySystem::getDefault()) {}

KtErrorCode SplineAnimationComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t count = 0;
  if (!KtRenderPropertyReader::readInt(ctx.sources, "knotCount", count) || count < 1 || count > static_cast<int32_t>(kMaxKnots))
    return KT_FAIL(KtErr::kBadNumber, "SplineAnimation: knotCount missing or not 1 to %u", kMaxKnots);
  KtVector4 points[kMaxKnots];
  for (int32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "knot%d", i);
    float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!KtRenderPropertyReader::readVector(ctx.sources, name, p)) return KT_FAIL(KtErr::kBadNumber, "SplineAnimation: %s missing", name);
    points[i] = KtVector4{p[0], p[1], p[2], 1.0f};
  }
  return setKnots(points, static_cast<uint32_t>(count));
}

KtErrorCode SplineAnimationComponent::setKnots(const KtVector4* points, uint32_t count) {
  path.clear();
  for (uint32_t i = 0; i < count; ++i)
    if (KtErrorCode code = path.addPoint(points[i], KtVector4{0.0f, 1.0f, 0.0f, 0.0f})) return code;
  return count > 1 ? path.buildSegments() : 0;
}

void SplineAnimationComponent::pointAt(KtVector4& out, const SplineAnimationComponent* spline, float t) {
  out = KtVector4{0.0f, 0.0f, 0.0f, 1.0f};
  if (spline == nullptr || spline->path.getPointCount() == 0) return;
  if (spline->path.getPointCount() == 1) {
    out = spline->path.getPoint(0).position;
    return;
  }
  KtMatrix4 frame;
  if (spline->path.transformAt(t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t), frame)) out = frame.col[3];
}

float SplineAnimationComponent::advanceByDistance(const SplineAnimationComponent* spline, float t, float distance, KtVector4& out) {
  if (t >= 1.0f) return 1.0f;
  const float length = getLength(spline);
  // The path is measured along its curve: a distance is a share of the length.
  float reached = length > 0.0f ? t + distance / length : 1.0f;
  if (reached < 0.0f) reached = 0.0f;
  pointAt(out, spline, reached);
  return reached;
}

float SplineAnimationComponent::getLength(const SplineAnimationComponent* spline) {
  return spline != nullptr ? spline->path.getLength() : 0.0f;
}
