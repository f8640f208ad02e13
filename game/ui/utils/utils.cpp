// Transform blending, oriented-box overlap, planes, vector text and debug text lines.
#include "ui/utils/utils.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_text.h"
#include "base/time/kt_random.h"

#include <cmath>
#include <cstdlib>

namespace Utils {

float length(const KtVector4& a) { return std::sqrt(dot(a, a)); }

KtVector4 normalise(const KtVector4& a) {
  const float l = length(a);
  return l > 0.0f ? scale(a, 1.0f / l) : KtVector4{};
}

KtVector4 makePlane(const KtVector4& a, const KtVector4& b, const KtVector4& c) {
  KtVector4 n = normalise(cross(sub(b, a), sub(c, a)));
  n.w = dot(n, a);
  return n;
}

float planeDistance(const KtVector4& plane, const KtVector4& p) {
  const float nn = dot(plane, plane);
  // A degenerate face (collinear corners) separates nothing.
  return nn > 0.0f ? (dot(plane, p) - plane.w) / nn : 0.0f;
}

bool planesContain(const KtVector4* planes, uint32_t count, const KtVector4& p, int32_t skip) {
  for (uint32_t i = 0; i < count; ++i)
    if (static_cast<int32_t>(i) != skip && planeDistance(planes[i], p) > kPlaneTolerance) return false;
  return true;
}

namespace {

struct Quat {
  float x, y, z, w;
};

// Quaternion of the rotation whose columns are the (normalised) axes c0, c1, c2.
Quat quatOf(const KtVector4& c0, const KtVector4& c1, const KtVector4& c2) {
  const float r00 = c0.x, r10 = c0.y, r20 = c0.z, r01 = c1.x, r11 = c1.y, r21 = c1.z, r02 = c2.x, r12 = c2.y,
              r22 = c2.z;
  const float trace = r00 + r11 + r22;
  if (trace > 0.0f) {
    const float s = std::sqrt(1.0f + trace) * 2.0f;
    return {(r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25f * s};
  }
  if (r00 >= r11 && r00 >= r22) {
    const float s = std::sqrt(std::fmax(1.0f + r00 - r11 - r22, 1e-12f)) * 2.0f;
    return {0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s};
  }
  if (r11 >= r22) {
    const float s = std::sqrt(std::fmax(1.0f - r00 + r11 - r22, 1e-12f)) * 2.0f;
    return {(r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s};
  }
  const float s = std::sqrt(std::fmax(1.0f - r00 - r11 + r22, 1e-12f)) * 2.0f;
  return {(r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s};
}

} // namespace

void interpolateTransform(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b, float t) {
  const Quat qa = quatOf(normalise(a.col[0]), normalise(a.col[1]), normalise(a.col[2]));
  Quat qb = quatOf(normalise(b.col[0]), normalise(b.col[1]), normalise(b.col[2]));
  if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f) qb = {-qb.x, -qb.y, -qb.z, -qb.w};
  const float s = 1.0f - t;
  Quat q = {qa.x * s + qb.x * t, qa.y * s + qb.y * t, qa.z * s + qb.z * t, qa.w * s + qb.w * t};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n > 0.0f) q = {q.x / n, q.y / n, q.z / n, q.w / n};
  else q = {0.0f, 0.0f, 0.0f, 1.0f};
  const KtVector4 origin = {a.col[3].x * s + b.col[3].x * t, a.col[3].y * s + b.col[3].y * t,
                            a.col[3].z * s + b.col[3].z * t, 1.0f};
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z,
              wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  out.col[0] = {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f};
  out.col[1] = {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f};
  out.col[2] = {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f};
  out.col[3] = origin;
}

int testBoxOverlap(const OrientedBox& a, const OrientedBox& b) {
  KtVector4 ua[3], ub[3];
  for (int i = 0; i < 3; ++i) {
    ua[i] = normalise(a.axes[i]);
    ub[i] = normalise(b.axes[i]);
  }
  const KtVector4 d = sub(b.centre, a.centre);
  // A separating axis exists among the six face normals and the nine edge cross products.
  auto separates = [&](const KtVector4& axis) {
    if (dot(axis, axis) < 1e-12f) return false;  // parallel edges: covered by the face axes
    float ra = 0.0f, rb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      ra += std::fabs(a.halfExtents[i] * dot(ua[i], axis));
      rb += std::fabs(b.halfExtents[i] * dot(ub[i], axis));
    }
    return std::fabs(dot(d, axis)) > ra + rb;
  };
  for (int i = 0; i < 3; ++i)
    if (separates(ua[i]) || separates(ub[i])) return 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(cross(ua[i], ub[j]))) return 0;
  return 1;
}

void parseVector(const char* text, KtVector4& inOut) {
  if (text == nullptr || *text == 0) return;
  float* lanes[3] = {&inOut.x, &inOut.y, &inOut.z};
  const char* part = text;
  for (int i = 0; i < 3; ++i) {
    *lanes[i] = static_cast<float>(std::atof(part));
    while (*part != 0 && *part != ',') ++part;
    if (*part == 0) return;
    ++part;
  }
}

void drawDebugText(const char* text, float x, float y, uint32_t colour) {
  KtDebugTextTarget* target = KtDebugText::instance().getTarget();
  if (target == nullptr) {
    KtLog::outputArgs("GAME", "%s\n", text);
    return;
  }
  KtDebugTextStyle style;
  style.colour = colour;
  target->drawText(text, x, y, style);
}

} // namespace Utils

namespace {
KtRandom& gameRandom() {
  static KtRandom random(KtRandom::kDefaultSeed);
  return random;
}
} // namespace

float Utils::randomFloat(float min, float max) { return gameRandom().rangeFloat(min, max); }
int32_t Utils::randomInt(int32_t min, int32_t max) { return gameRandom().rangeInt(min, max); }
void Utils::seedRandom(uint32_t seed) { gameRandom().seed(seed); }
