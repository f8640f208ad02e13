// Ribbon geometry, the per-frame point recording and the draw call.
#include "track/effects/ribbon_instance.h"

#include "base/core/kt_log.h"
#include "base/math/kt_math.h"
#include "track/effects/ribbon_template.h"

#include <cmath>

namespace {
// Pre-builds a ribbon's vertices once and then only feeds them a moving trail. initialise runs
// build, which sizes the point ring and fills the strip or tube; start empties the ring and lets
// update record. Each update takes the position left by setTransform, derives speed and direction,
// orients the ribbon, rebuilds if the template is dirty, changes the ring by one step and picks
// the vertex range. getDrawCall then hands out pointers into this state, so they hold only until
// the next update or rebuild.
constexpr float kPi = 3.14159265358979f;

float dot3(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KtVector4 cross3(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// v turned by theta about k (Rodrigues).
KtVector4 rotate(const KtVector4& v, const KtVector4& k, float theta) {
  const float c = std::cos(theta), s = std::sin(theta);
  const KtVector4 kv = cross3(k, v);
  const float along = dot3(k, v) * (1.0f - c);
  return {v.x * c + kv.x * s + k.x * along, v.y * c + kv.y * s + k.y * along, v.z * c + kv.z * s + k.z * along, 0.0f};
}
RibbonVertex vertex(float angle, float coord, float side, float u, float v, float alpha) {
  return RibbonVertex{angle, coord, side, u, v, 1.0f, 1.0f, 1.0f, alpha};
}
} // namespace

// Row i = 0 is the newest end of a full ring. Both vertices of a pair share coord, u and alpha and
// differ in side and v. n and d must be at least 1, which validate ensures for build.
KtErrorCode RibbonInstance::buildStrip(const RibbonTemplate& t, uint32_t n, uint32_t d, KtVector<RibbonVertex>& out) {
  out.clear();
  const uint32_t count = 2 * n * d;
  // Storage is kept when it is already large enough. The appends below ignore their result because
  // this line has made the room.
  if (out.capacity() < count && out.setCapacity(count, KtVector<RibbonVertex>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "ribbon %s: no room for %u vertices", t.getName(), count);
  const float scale = t.number(t.widthScale), offset = t.number(t.widthOffset);
  const float uScale = t.number(t.uScale), vScale = t.number(t.vScale);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < d; ++j) {
      // With n = 4, d = 2, i = 1, j = 1 this is 0.25 + 0.125 = 0.375, and coord below is 2 + 0.5 =
      // 2.5: point 2 with a blend of one half.
      const float tt = static_cast<float>(i) / static_cast<float>(n) + static_cast<float>(j) / static_cast<float>(n * d);
      const float w = scale * t.widthAt(tt);
      const float coord = static_cast<float>(n - 1 - i) + static_cast<float>(j) / static_cast<float>(d);
      const float a = KtMath::clamp01(t.alphaAt(tt));
      (void)out.append(vertex(1.0f, coord, offset + w, tt * uScale, 0.0f, a));
      (void)out.append(vertex(1.0f, coord, offset - w, tt * uScale, vScale, a));
    }
  return 0;
}

// Each step k spans the ring points n-1-k (near) and n-2-k (far), so n points give n-1 steps.
KtErrorCode RibbonInstance::buildTube(const RibbonTemplate& t, uint32_t n, uint32_t c, KtVector<RibbonVertex>& out) {
  out.clear();
  const uint32_t count = 2 * n * c;
  if (out.capacity() < count && out.setCapacity(count, KtVector<RibbonVertex>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "ribbon %s: no room for %u vertices", t.getName(), count);
  const float scale = t.number(t.widthScale), offset = t.number(t.widthOffset);
  const float rot = t.tubeRotation();
  const float fn = static_cast<float>(n), fc = static_cast<float>(c);
  for (uint32_t k = 0; k + 1 < n; ++k) {
    const float tNear = static_cast<float>(k) / fn;
    // the far ring of the last step repeats the near ring's width and alpha
    const float tFar = k + 2 < n ? static_cast<float>(k + 1) / fn : tNear;
    for (uint32_t ci = 0; ci < c; ++ci) {
      const float angle = static_cast<float>(ci) * 2.0f * kPi / fc;
      // With rot = 2, c = 8, k = 1, ci = 4 the near u is 2 + 5 * 2 / 8 = 3.25 and the far u 3.5.
      // The next step's near u at that ci is 5.5, exactly rot further on; tubeRotation returns a
      // whole number, so the two rings differ by whole texture repeats.
      const float u = static_cast<float>(k) * rot + static_cast<float>(k + ci) * rot / fc;
      (void)out.append(vertex(angle, fn - 1.0f - static_cast<float>(k), offset + scale * t.widthAt(tNear), u, tNear,
                              KtMath::clamp01(t.alphaAt(tNear))));
      (void)out.append(vertex(angle, fn - 2.0f - static_cast<float>(k), offset + scale * t.widthAt(tFar), u + rot / fc,
                              tNear + 1.0f / fn, KtMath::clamp01(t.alphaAt(tFar))));
    }
  }
  return 0;
}

KtErrorCode RibbonInstance::build() {
  const RibbonTemplate& t = *m_template;
  // Checked before anything is touched, so a rejected template leaves the ring and the vertices as
  // they were.
  if (KtErrorCode code = t.validate()) return code;
  const uint32_t n = static_cast<uint32_t>(t.pointCount());
  const uint32_t across = static_cast<uint32_t>(t.isTube() ? t.tubeDetail() : t.detail());
  if (KtErrorCode code = m_history.reset(n)) return KT_FAIL(code, "ribbon %s: no room for %u points", t.getName(), n);
  // The present mode goes in because an unknown axis letter keeps it; initialise sets it to 0
  // first.
  m_cameraAxisMode = t.cameraAxisMode(m_cameraAxisMode);
  if (KtErrorCode code = t.isTube() ? buildTube(t, n, across, m_vertices) : buildStrip(t, n, across, m_vertices))
    return code;
  m_maxVertexCount = 2 * n * across - 2;
  return 0;
}

// Both pointers are borrowed: the template must outlive the instance, since update reads its
// values every frame.
KtErrorCode RibbonInstance::initialise(const RibbonTemplate* ribbonTemplate, const void* material) {
  m_template = ribbonTemplate;
  m_material = material;
  m_cameraAxisMode = 0;
  m_transform = KtMatrix4{};
  return build();
}

void RibbonInstance::start() {
  // A second start while running must not wipe the trail.
  if (m_active) return;
  m_active = true;
  (void)m_history.reset(m_history.capacity());  // the same size: no allocation
  m_age = 0.0f;
  // Makes the next update ignore m_previous, which may lie far away from before the restart and
  // would give a false speed.
  m_firstFrame = true;
  m_uvScroll[0] = m_uvScroll[1] = m_uvScroll[2] = 0.0f;
  m_uvScroll[3] = 1.0f;
  m_sequence = 0;
}

void RibbonInstance::stop() { m_active = false; }

void RibbonInstance::setTransform(const KtMatrix4& world) {
  m_transform = world;
  m_position = KtVector4{world.col[3].x, world.col[3].y, world.col[3].z, 0.0f};
}

void RibbonInstance::orient(const KtVector4& direction) {
  // The template holds degrees: 90 becomes 90 * pi / 180 = 1.5708.
  const float theta = m_template->number(m_template->orientation) * kPi / 180.0f;
  // Modes 1 to 3 select columns 0 to 2 of the transform. Other modes, 4 included, turn the
  // transform's own up about the direction of travel.
  if (m_cameraAxisMode >= 1 && m_cameraAxisMode <= 3) {
    // the world's up turned about the emitter's own axis
    const KtVector4& axis = m_transform.col[m_cameraAxisMode - 1];
    m_orientation = rotate(KtVector4{0.0f, 1.0f, 0.0f, 0.0f}, KtVector4{axis.x, axis.y, axis.z, 0.0f}, theta);
  } else {
    const KtVector4& up = m_transform.col[1];
    m_orientation = rotate(KtVector4{up.x, up.y, up.z, 0.0f}, direction, theta);
  }
}

void RibbonInstance::update(float dt) {
  const RibbonTemplate& t = *m_template;
  const KtVector4 p = m_position;
  const KtVector4 delta{p.x - m_previous.x, p.y - m_previous.y, p.z - m_previous.z, 0.0f};
  const float moved = std::sqrt(dot3(delta, delta));
  float speed = 0.0f;
  KtVector4 direction{0.0f, 0.0f, 0.0f, 0.0f};
  if (m_firstFrame) {
    direction = KtVector4{0.0f, 0.0f, 1.0f, 0.0f};
    m_lastOrientation = KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  } else {
    // A zero time step counts as speed 0 instead of dividing by zero; the test on moved below
    // guards the normalisation in the same way.
    speed = dt > 0.0f ? moved / dt : 0.0f;
    if (moved > 0.0f) direction = KtVector4{delta.x / moved, delta.y / moved, delta.z / moved, 0.0f};
  }
  m_previous = p;
  m_firstFrame = false;
  orient(direction);
  m_age += dt;
  // Must come before the point is added, since build resizes the ring. It also empties it, so any
  // dirty change restarts the trail from nothing.
  if (t.isDirty() && build() != 0) {
    m_vertexCount = 0;  // reported; nothing drawn until the template is sound again
    m_maxVertexCount = 0;
  }
  // With the flag set, scrolling follows speed: u_scroll 0.5, u_speed_mod 0.1 and speed 20 give a
  // rate of 1, and at rest the rate is 0.
  const float uRate = t.number(t.uScroll) * (t.flag(t.uSpeedModEn) ? t.number(t.uSpeedMod) * speed : 1.0f);
  const float vRate = t.number(t.vScroll) * (t.flag(t.vSpeedModEn) ? t.number(t.vSpeedMod) * speed : 1.0f);
  m_uvScroll[0] += dt * uRate;
  m_uvScroll[1] += dt * vRate;
  // A running ribbon records a point on every update, even when it has not moved; a stopped one
  // loses one per update.
  if (m_active && m_history.capacity() != 0) {
    const RibbonPoint* newest = m_history.newest();
    float length = 0.0f;
    if (newest != nullptr) {
      const float dx = p.x - newest->x, dy = p.y - newest->y, dz = p.z - newest->z;
      length = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    m_history.addPoint(RibbonPoint{p.x, p.y, p.z, static_cast<float>(m_sequence++),
                                   {m_orientation.x, m_orientation.y, m_orientation.z}, length});
  } else {
    m_history.dropOldest();
  }
  // Needed after each change to the ring, as getDrawCall passes these stored ranges on.
  m_history.computeRanges();
  const uint32_t n = m_history.count();
  // Recovers the detail from the vertex count. The zero test comes first because a failed build
  // may also leave the capacity, the divisor, at 0.
  const uint32_t across = m_maxVertexCount == 0 ? 0 : (m_maxVertexCount + 2) / (2 * m_history.capacity());
  m_vertexCount = n < 2 || across == 0 ? 0 : 2 * n * across - 2;
  // Draws the tail of the buffer, where coord starts at the newest recorded point. For a strip
  // with capacity 10, detail 2 and 3 points: the maximum is 38, the count 10, the first vertex 28,
  // which is row 7 with coord 2, the newest of points 0 to 2.
  m_firstVertex = m_vertexCount != 0 ? m_maxVertexCount - m_vertexCount : 0;
  float factor = 1.0f;
  if (t.flag(t.alphaModEn)) {
    const float limit = t.number(t.alphaMod);  // absent counts as 0
    // 0 / 0 (at rest with no limit) would be NaN: the ribbon shows fully
    factor = limit > 0.0f ? KtMath::clamp01(speed / limit) : 1.0f;
  } else if (t.flag(t.lenAlpha)) {
    factor = n == 0 ? 1.0f : KtMath::clamp01(static_cast<float>(m_history.capacity()) / static_cast<float>(n));
  }
  m_uvScroll[2] = n > 0 ? static_cast<float>(n - 1) : 0.0f;
  m_uvScroll[3] = factor;
  computeBounds();
  m_lastOrientation = m_orientation;
}

void RibbonInstance::computeBounds() {
  // Starts inverted so that the first point sets both corners; an empty ring leaves min above max.
  m_boundsMin = KtVector4{3.4e38f, 3.4e38f, 3.4e38f, 0.0f};
  m_boundsMax = KtVector4{-3.4e38f, -3.4e38f, -3.4e38f, 0.0f};
  const uint32_t n = m_history.count();
  const uint32_t step = n > 4 ? n / 4 : 1;
  const float scale = m_template->number(m_template->widthScale);
  for (uint32_t i = 0; i < n; i += step) {
    const RibbonPoint& point = m_history.at(i);
    // The sum of absolute values covers both sides: offset -1 and width 2 put the sides at 1 and
    // -3, and w is 3.
    const float w = std::fabs(scale * m_template->tableWidth(i)) + std::fabs(m_template->number(m_template->widthOffset));
    m_boundsMin = KtVector4{std::fmin(m_boundsMin.x, point.x - w), std::fmin(m_boundsMin.y, point.y - w),
                            std::fmin(m_boundsMin.z, point.z - w), 0.0f};
    m_boundsMax = KtVector4{std::fmax(m_boundsMax.x, point.x + w), std::fmax(m_boundsMax.y, point.y + w),
                            std::fmax(m_boundsMax.z, point.z + w), 0.0f};
  }
}

bool RibbonInstance::getDrawCall(RibbonDrawCall& out) const {
  // Leaves out untouched on false, so the caller can reuse the same slot.
  if (m_vertexCount == 0) return false;
  out.vertices = m_vertices.begin();
  out.firstVertex = m_firstVertex;
  out.vertexCount = m_vertexCount;
  out.points[0] = m_history.first();
  out.points[1] = m_history.second();
  for (int i = 0; i < 4; ++i) out.uvScroll[i] = m_uvScroll[i];
  out.orientation[0] = m_orientation.x;
  out.orientation[1] = m_orientation.y;
  out.orientation[2] = m_orientation.z;
  out.orientation[3] = 0.0f;
  out.material = m_material;
  return true;
}
