// The authored path component: knots from a spline document, points by parameter and steps by
// distance that are exact at the knots and linear in the parameter between them.
#include "camera_audio/world_animation/spline_animation_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/world_animation/spline_mover_component.h"
#include "storage/asset/kt_xml_asset.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Loads a path's knots from a spline document, from numbered properties or from a plain array,
// then answers queries by parameter or by distance. The loading routes end in measure, which fills
// one length per segment; evaluate needs the knots alone, while advance needs the lengths as well.
// The parameter gives segments equal shares whatever their length, and advance uses the lengths to
// convert a distance into that scale. The interpolation mode shapes both the points and the
// lengths, so it has to be set before the knots are measured.
KT_DEFINE_TYPE(SplineAnimationComponent, "SplineAnimation", &KtGameComponent::s_typeInfo);

SplineAnimationComponent::SplineAnimationComponent(KtIAllocPool* pool)
    : knots(pool != nullptr ? pool : &KtMemorySystem::getDefault()),
      segmentLengths(pool != nullptr ? pool : &KtMemorySystem::getDefault()) {
  (void)knots.setCapacity(0, SplineMoverComponent::kMaxKnots);
  (void)segmentLengths.setCapacity(0, SplineMoverComponent::kMaxKnots);
}

SplineAnimationComponent::~SplineAnimationComponent() { release(); }

void SplineAnimationComponent::release() {
  if (asset != nullptr) (void)asset->release();
  // Cleared so that a later release, from destroy and then the destructor, does not drop the same
  // reference twice.
  asset = nullptr;
  knots.clear();
  segmentLengths.clear();
}

KtErrorCode SplineAnimationComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Drops the asset and knots of an earlier initialise before new ones are taken.
  release();
  const bool named = KtRenderPropertyReader::readU64(ctx.sources, "SplineAsset", SplineAsset);
  // Read ahead of the knots because measure walks the curve in this mode.
  const bool interpolation = KtRenderPropertyReader::readText(ctx.sources, "Interpolation", Interpolation, sizeof(Interpolation));
  if (!named) {
    int32_t count = 0;
    if (KtRenderPropertyReader::readInt(ctx.sources, "knotCount", count)) return readPropertyKnots(ctx);
  }
  KtDSTAsset* found = named ? assets.findAsset(KtAssetGuid::fromU64(SplineAsset)) : nullptr;
  if (found != nullptr && KtObjectTypeInfo::isA(found->getType(), &KtXmlAsset::s_typeInfo)) {
    asset = static_cast<KtXmlAsset*>(found);
    asset->addRef();
    (void)asset->stream.rewind();  // a memory stream always rewinds
    (void)readKnots(asset->reader);  // a broken document keeps what it held, logged
  } else if (named) {
    KtLog::warning("GAME", "SplineAnimation: no spline asset %llx; the path is empty\n",
                   static_cast<unsigned long long>(SplineAsset));
  }
  // Checked last, so a missing Interpolation returns the error with the asset's knots already
  // loaded.
  KT_FAIL_IF(!named || !interpolation, KtErr::kBadNumber, "SplineAnimation: %s missing",
             named ? "Interpolation" : "SplineAsset");
  return 0;
}

KtErrorCode SplineAnimationComponent::readKnots(KtIXmlReader& reader) {
  knots.clear();
  KtVector<SplineMoverKnot> read(knots.allocator());
  (void)read.setCapacity(0, SplineMoverComponent::kMaxKnots + 1);
  // The last argument keeps the reader from adding a closing knot, so a closed document stays an
  // open path here. The knots' events are left behind; positions alone are copied.
  const KtErrorCode code = SplineMoverComponent::readKnots(reader, read, closed, false);
  for (const SplineMoverKnot& knot : read)
    if (knots.append(knot.position) != 0) KtLog::warning("GAME", "SplineAnimation: a knot is dropped\n");
  // Measured even after a broken document, so that the knots which were kept have matching
  // lengths.
  const KtErrorCode measured = measure();
  return code != 0 ? code : measured;
}

// The older form: "knotCount" (1 to 16) world positions "knot0"...
KtErrorCode SplineAnimationComponent::readPropertyKnots(KtComponentInitContext& ctx) {
  int32_t count = 0;
  if (!KtRenderPropertyReader::readInt(ctx.sources, "knotCount", count) || count < 1 || count > static_cast<int32_t>(kMaxPropertyKnots))
    return KT_FAIL(KtErr::kBadNumber, "SplineAnimation: knotCount missing or not 1 to %u", kMaxPropertyKnots);
  KtVector4 points[kMaxPropertyKnots];
  for (int32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "knot%d", i);
    // Room for four floats, of which the first three are used.
    float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!KtRenderPropertyReader::readVector(ctx.sources, name, p)) return KT_FAIL(KtErr::kBadNumber, "SplineAnimation: %s missing", name);
    points[i] = KtVector4{p[0], p[1], p[2], 1.0f};
  }
  return setKnots(points, static_cast<uint32_t>(count));
}

KtErrorCode SplineAnimationComponent::destroy(KtGameObjectDefinitions& defs) {
  release();
  return KtGameComponent::destroy(defs);
}

KtErrorCode SplineAnimationComponent::setKnots(const KtVector4* points, uint32_t count) {
  knots.clear();
  for (uint32_t i = 0; i < count; ++i)
    KT_FAIL_IF(knots.append(KtVector4{points[i].x, points[i].y, points[i].z, 0.0f}) != 0, KtErr::kNoMemory,
               "SplineAnimation: no room for knot %u", i);
  return measure();
}

void SplineAnimationComponent::setInterpolation(const char* name) {
  // The stored lengths are not measured again here, so set the mode before the knots.
  std::snprintf(Interpolation, sizeof(Interpolation), "%s", name != nullptr ? name : "");
}

bool SplineAnimationComponent::isLinear() const { return std::strcmp(Interpolation, "linear") == 0; }

KtErrorCode SplineAnimationComponent::measure() {
  segmentLengths.clear();
  const uint32_t n = knots.count();
  // Written as i + 1 < n because n - 1 would wrap round for an empty path.
  for (uint32_t i = 0; i + 1 < n; ++i) {
    float length = 0.0f;
    KtVector4 previous = evaluateSegment(i, 0.0f);
    for (uint32_t step = 1; step <= kLengthSteps; ++step) {
      // The length is a sum of 20 chords: exact for a straight segment, slightly short for a
      // curved one.
      const KtVector4 p = evaluateSegment(i, static_cast<float>(step) / static_cast<float>(kLengthSteps));
      const float x = p.x - previous.x, y = p.y - previous.y, z = p.z - previous.z;
      length += std::sqrt(x * x + y * y + z * z);
      previous = p;
    }
    KT_FAIL_IF(segmentLengths.append(length) != 0, KtErr::kNoMemory, "SplineAnimation: no room for segment %u's length", i);
  }
  return 0;
}

// Segment i at local u: linear, or Catmull-Rom with the end knots doubled as outer controls.
KtVector4 SplineAnimationComponent::evaluateSegment(uint32_t i, float u) const {
  // Needs i + 1 < n. The weights add up to 2, hence the 0.5 below: at u = 0 only w1 is non-zero
  // and gives p1, at u = 1 only w2 and gives p2. At u = 0.5 the halved weights are -0.0625,
  // 0.5625, 0.5625 and -0.0625.
  const uint32_t n = knots.count();
  const KtVector4& p1 = knots[i];
  const KtVector4& p2 = knots[i + 1];
  if (isLinear()) return KtVector4{p1.x + (p2.x - p1.x) * u, p1.y + (p2.y - p1.y) * u, p1.z + (p2.z - p1.z) * u, 1.0f};
  const KtVector4& p0 = knots[i == 0 ? 0 : i - 1];
  const KtVector4& p3 = knots[i + 2 < n ? i + 2 : i + 1];
  const float u2 = u * u, u3 = u2 * u;
  const float w0 = -u3 + 2.0f * u2 - u, w1 = 3.0f * u3 - 5.0f * u2 + 2.0f, w2 = -3.0f * u3 + 4.0f * u2 + u, w3 = u3 - u2;
  return KtVector4{0.5f * (w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x), 0.5f * (w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y),
                   0.5f * (w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z), 1.0f};
}

bool SplineAnimationComponent::evaluate(float t, KtVector4& out) const {
  const uint32_t n = knots.count();
  if (n < 2) return false;
  // With 5 knots, t = 0.6 gives s = 2.4, which is segment 2 at u = 0.4.
  const float s = t * static_cast<float>(n - 1);
  const float whole = std::trunc(s);
  if (!(whole < static_cast<float>(n - 1))) {  // the end (and anything not a number) is the last knot
    out = KtVector4{knots[n - 1].x, knots[n - 1].y, knots[n - 1].z, 1.0f};
    return true;
  }
  // A negative t stays in segment 0 with a negative u and so runs on before the first knot;
  // advance clamps before it calls.
  const uint32_t i = whole > 0.0f ? static_cast<uint32_t>(whole) : 0u;
  out = evaluateSegment(i, s - static_cast<float>(i));
  return true;
}

float SplineAnimationComponent::advance(float t, float distance, KtVector4& out) const {
  const uint32_t n = knots.count();
  // Every segment needs its stored length, since the walk below indexes them.
  if (n < 2 || segmentLengths.count() + 1 < n) return 0.0f;
  const float h = 1.0f / static_cast<float>(n - 1);
  float s = t / h;
  const float whole = std::trunc(s);
  if (!(whole < static_cast<float>(n - 1))) return 1.0f;
  uint32_t i = whole > 0.0f ? static_cast<uint32_t>(whole) : 0u;
  float d = distance;
  float len = segmentLengths[i];
  // Distance already covered inside segment i, taking it as proportional to the parameter.
  const float done = (s - static_cast<float>(i)) * len;
  if (d >= 0.0f) {
    float walked = done;
    // Stops at the last segment even when distance is left over, which is how the result can
    // exceed 1. With lengths 10 and 20, t = 0.25 and distance 9: s is 0.5 and 5 is covered, so
    // crossing uses up 5 and leaves d = 4 in segment 1. The result is 0.5 * (1 + 4 / 20) = 0.6.
    while (len < d + walked && i < n - 2) {
      ++i;
      d -= len - walked;
      len = segmentLengths[i];
      s = static_cast<float>(i);
      walked = 0.0f;
    }
  } else if (!(done >= -d || i == 0)) {
    d += done;  // now measured back from the start of segment i
    for (uint32_t j = i; j-- > 0;) {
      if (segmentLengths[j] >= -d || j == 0) {
        // s is the end of segment j and d is negative, so the step goes back from there. Undoing
        // the example above, -9 from 0.6 leaves d = -5 at knot 1 and gives 0.5 * (1 - 5 / 10) =
        // 0.25.
        s = static_cast<float>(j + 1);
        len = segmentLengths[j];
        break;
      }
      d += segmentLengths[j];
    }
  }
  // A segment of length zero, from coinciding knots, cannot be divided by; the result is then the
  // parameter at s.
  const float reached = len > 0.0f ? h * (s + d / len) : h * s;
  (void)evaluate(reached < 0.0f ? 0.0f : (reached > 1.0f ? 1.0f : reached), out);
  return reached;
}

float SplineAnimationComponent::getTotalLength() const {
  float total = 0.0f;
  for (float length : segmentLengths) total += length;
  return knots.count() > 1 ? total : 0.0f;
}
