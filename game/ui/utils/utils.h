// The game's shared geometry: three-lane vector arithmetic, frames, transform blending, planes
// and oriented-box overlap, vector text and the debug-draw entry points.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"

#include <cmath>
#include <cstdint>

namespace Utils {

// Three-lane vector arithmetic on KtVector4; the fourth lane is written 0.
inline KtVector4 add(const KtVector4& a, const KtVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline KtVector4 sub(const KtVector4& a, const KtVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline KtVector4 scale(const KtVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline float dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float length(const KtVector4& a) { return std::sqrt(dot(a, a)); }
// The unit vector along a; the zero vector for a zero a. Inline: the handling and the drivers
// take a few hundred a frame.
inline KtVector4 normalise(const KtVector4& a) {
  const float l = length(a);
  return l > 0.0f ? scale(a, 1.0f / l) : KtVector4{};
}

// Frames: axes in col[0..2], translation in col[3].
// out = blend of a (t = 0) and b (t = 1): rotations by quaternion slerp, translation linearly.
// out may alias a or b.
void interpolateTransform(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b, float t);
// Columns 0-2 the rotation of the unit quaternion q; column 3 the origin.
void rotationFromQuaternion(KtMatrix4& out, const KtQuaternion& q);
// Normalises the axes, makes them orthogonal by cross products (x = y x z, y = z x x, z = x x y,
// x = y x z) and normalises again; axis w 0, translation w 1. A zero axis stays zero.
void orthonormalise(KtMatrix4& m);
// Axis 0 = x, axis 2 = normalised x x up, axis 1 = normalised axis 2 x x; up null means (0, 1, 0).
// The translation is not touched.
void basisFromXAxis(KtMatrix4& out, const KtVector4& x, const KtVector4* up = nullptr);
// Axis 2 = z, axis 0 = normalised up x z, axis 1 = z x axis 0 (normalised); up null means (0, 1, 0).
void basisFromZAxis(KtMatrix4& out, const KtVector4& z, const KtVector4* up = nullptr);

// Plane (nx, ny, nz, w): points p with n.p = w.
// Through a, b, c: unit normal of cross(b - a, c - a), w = n.a (all zero for collinear points).
KtVector4 makePlane(const KtVector4& a, const KtVector4& b, const KtVector4& c);
// Normalises the plane's normal and sets w = n.point.
void planeFromNormalAndPoint(KtVector4& plane, const KtVector4& point);
// (n.p - w) / (n.n): positive on the side the normal points to; 0 for a zero normal.
float planeDistance(const KtVector4& plane, const KtVector4& p);
// Tolerance of the containment test (single-precision epsilon): a point this far out is inside.
inline constexpr float kPlaneTolerance = 1.1920929e-7f;
// Whether p lies on the inner side of every plane (true for none).
bool isInsidePlanes(const KtVector4& p, const KtVector4* planes, uint32_t count);
// The same leaving plane skip out.
bool isInsidePlanesExcept(const KtVector4& p, const KtVector4* planes, uint32_t count, uint32_t skip);

// Whether two oriented boxes overlap: each is its transform (axes, need not be unit, and centre)
// with its half extents along the axes; separating-axis test over the 15 candidate axes.
bool testBoxOverlap(const KtMatrix4& a, const float aHalf[3], const KtMatrix4& b, const float bHalf[3]);

// Up to three comma-separated numbers (atof) into x, y, z; components missing from the text
// keep their value, w too, and text after the third is ignored. Null text changes nothing.
void parseVector(const char* text, KtVector4& inOut);

// Draws debug lines (the renderer's debug overlay); none is installed by default.
class DebugLineTarget {
public:
  virtual ~DebugLineTarget() = default;
  virtual void drawLine(const KtVector4& from, const KtVector4& to, uint32_t colour, const char* group) = 0;
};
void setDebugLineTarget(DebugLineTarget* target);
DebugLineTarget* getDebugLineTarget();

// Debug-draw entry points. Screen fractions run 0..1 with y upwards. The text goes through
// KtDebugText's target (logged when there is none); a line goes to the line target in group,
// unless the group is switched off; rectangles and spheres are not drawn in this configuration.
void debugDrawText(const char* text, float x, float y, uint32_t colour);
void debugDrawRect(const KtVector4& rect, uint32_t colour);
void debugDrawLine(const KtVector4& from, const KtVector4& to, uint32_t colour, const char* group = "utils");
void debugDrawSphere(const KtVector4& centre, float radius, uint32_t flag);

} // namespace Utils
