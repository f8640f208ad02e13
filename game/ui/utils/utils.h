// Small maths and drawing helpers shared by game areas: transform blending, oriented-box
// overlap, planes, vector text and one debug text line.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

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
// The unit vector along a; the zero vector for a zero a.
KtVector4 normalise(const KtVector4& a);
float length(const KtVector4& a);

// Plane (nx, ny, nz, d): points p with n.p = d.
// Through a, b, c: unit normal of cross(b - a, c - a), d = n.a (all zero for collinear points).
KtVector4 makePlane(const KtVector4& a, const KtVector4& b, const KtVector4& c);
// (n.p - d) / (n.n): positive on the side the normal points to; 0 for a zero normal.
float planeDistance(const KtVector4& plane, const KtVector4& p);
// Tolerance of the containment test: a point this far out (in scaled units) is still inside.
inline constexpr float kPlaneTolerance = 1.1920929e-7f;
// Whether p lies on the inner side of every plane (skip names one left out, -1 for none).
bool planesContain(const KtVector4* planes, uint32_t count, const KtVector4& p, int32_t skip = -1);

// out = blend of a (t = 0) and b (t = 1): rotation by normalised quaternion interpolation of the
// first three rows, translation (fourth row) linearly. out may alias a or b.
void interpolateTransform(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b, float t);

// Oriented box: centre, three axes (need not be unit) and the half extents along them.
struct OrientedBox {
  KtVector4 centre;
  KtVector4 axes[3];
  float halfExtents[3];
};
// 1 when the two boxes overlap (separating-axis test over 15 axes), else 0.
int testBoxOverlap(const OrientedBox& a, const OrientedBox& b);

// Up to three comma-separated numbers (atof) into x, y, z; components missing from the text
// keep their value, text after the third is ignored. Null text changes nothing.
void parseVector(const char* text, KtVector4& inOut);

// One debug text line at screen fractions (x, y) in colour, through KtDebugText's target (the
// line is logged when there is none).
void drawDebugText(const char* text, float x, float y, uint32_t colour);

// The game's one random sequence (a seeded KtRandom, game-update thread only): a uniform float
// in [min, max) and an integer in [min, max). seedRandom restarts it, so a replay repeats.
float randomFloat(float min, float max);
int32_t randomInt(int32_t min, int32_t max);
void seedRandom(uint32_t seed);

} // namespace Utils
