// Point, segment, ray and bounds queries shared by the shapes, the broadphase and the
// contact code: closest points, slab tests, triangle and sphere hits, line and segment
// clips of capsules, cylinders, cones and boxes, and triangle-box overlap.
#pragma once

#include "base/math/kt_vector4.h"
#include "physics/collision/kt_collision_geometry.h"

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Feature codes of the clips: no crossing, lateral surface, top cap, bottom cap or base.
inline constexpr int32_t kPhysicsClipNone = -999;
inline constexpr int32_t kPhysicsClipLateral = 1;
inline constexpr int32_t kPhysicsClipTop = 2;
inline constexpr int32_t kPhysicsClipBottom = -2;

// Three axis rows of a shape frame (the first three columns of its world matrix).
struct KtPhysicsAxes {
  KtVector4 row[3];
};

// Where a clipped line or segment enters and leaves a shape.
struct KtPhysicsClip {
  float tEnter = 0.0f;
  float tExit = 0.0f;
  int32_t enterFeature = kPhysicsClipNone;
  int32_t exitFeature = kPhysicsClipNone;
};

namespace KtPhysics {
float closestPointOnSegment(const KtVector4& p, KtVector4& out, const KtVector4& a, const KtVector4& b);
float closestPointOnTriangle(const KtVector4& p, KtVector4& out, const KtVector4* vertices);
int32_t boundsOverlap(const KtCollisionBounds& a, const KtCollisionBounds& b);
// Slab tests starting with the plane that separated last time on this thread.
int32_t segmentOverlapsBox(const KtVector4& start, const KtVector4& delta, const KtCollisionBounds& bounds);
int32_t segmentOverlapsRect(const float* startX, const float* startY, const float* deltaX, const float* deltaY,
                            const float* centreX, const float* centreY, const float* halfX, const float* halfY);
// This thread's cached rejecting planes (box 0-5, rectangle 0-3).
int32_t getBoxSlabCache();
int32_t getRectSlabCache();

int32_t intersectRayTriangle(const KtVector4& origin, const KtVector4& direction, const KtVector4& t0,
                             const KtVector4& t1, const KtVector4& t2, float& t, float& u, float& v,
                             uint8_t& backFace);
bool intersectSegmentTriangle(const KtVector4& origin, const KtVector4& delta, const KtVector4& t0,
                              const KtVector4& t1, const KtVector4& t2, float& t, float& u, float& v);
bool intersectSegmentTriangleByValue(KtVector4 origin, KtVector4 delta, KtVector4 t0, KtVector4 t1, KtVector4 t2,
                                     float& t);
int32_t intersectRaySphere(const KtVector4& origin, const KtVector4& direction, const KtVector4& centre, float radius,
                           float& tEnter, float& tExit, int32_t clamp);

int32_t clipLineCapsule(const KtVector4& origin, const KtVector4& direction, const KtVector4& centre,
                        const KtPhysicsAxes& axes, float halfLength, float radius, KtPhysicsClip& out);
int32_t clipLineCone(const KtVector4& origin, const KtVector4& direction, const KtVector4& centre,
                     const KtPhysicsAxes& axes, float baseRadius, float apexHeight, float baseHeight, float cosHalf,
                     KtPhysicsClip& out);
int32_t clipSegmentCapsule(const KtVector4& start, const KtVector4& delta, const KtVector4& centre,
                           const KtPhysicsAxes& axes, float halfLength, float radius, KtPhysicsClip& out);
int32_t clipSegmentCylinder(const KtVector4& start, const KtVector4& delta, const KtVector4& centre,
                            const KtPhysicsAxes& axes, float halfLength, float radius, KtPhysicsClip& out);
int32_t clipSegmentCone(const KtVector4& from, const KtVector4& delta, const KtVector4& centre,
                        const KtPhysicsAxes& axes, float baseRadius, float apexHeight, float baseHeight,
                        float cosHalf, KtPhysicsClip& out);
// Box faces are -(k + 1) and +(k + 1) for axis k; outputs unwritten on a miss.
int32_t clipSegmentBox(const KtVector4& from, const KtVector4& delta, const KtVector4& centre,
                       const KtPhysicsAxes& axes, const KtVector4& halfExtents, KtPhysicsClip& out);

bool triangleOverlapsRectXZ(const KtVector4* centre, const KtVector4* halfExtents, const KtVector4* t0,
                            const KtVector4* t1, const KtVector4* t2);
int32_t triangleOverlapsBox(const KtVector4* centre, const KtVector4* halfExtents, const KtVector4* t0,
                            const KtVector4* t1, const KtVector4* t2);
// True when a, b and c (a triangle's corners on one axis, box centre subtracted) all lie beyond
// extent on one side: the box-axis test of triangleOverlapsBox, which gives 0 then.
// NaNs are ignored as fmin and fmax ignore them; no library calls: it runs for every candidate.
inline bool outsideSlab(float a, float b, float c, float extent) {
#if defined(__SSE2__)
  // The same comparisons three lanes at a time (c twice fills the fourth).
  const __m128 v = _mm_setr_ps(a, b, c, c);
  const int notAbove = _mm_movemask_ps(_mm_cmple_ps(v, _mm_set1_ps(extent)));
  const int notBelow = _mm_movemask_ps(_mm_cmple_ps(_mm_set1_ps(-extent), v));
  const int numbers = _mm_movemask_ps(_mm_cmpord_ps(v, v));
  return numbers != 0 && (notAbove == 0 || notBelow == 0);
#else
  const bool anyNumber = (a == a) | (b == b) | (c == c);
  const bool above = !(a <= extent) & !(b <= extent) & !(c <= extent);
  const bool below = !(a >= -extent) & !(b >= -extent) & !(c >= -extent);
  return anyNumber & (above | below);
#endif
}
bool triangleOverlapsBoxByValue(KtVector4 centre, KtVector4 halfExtents, KtVector4 t0, KtVector4 t1, KtVector4 t2);

// An owner's counted pointer list: a u32 count then the array.
struct KtOrderedList {
  uint32_t count;
  void** entries;
};
// Removes the first entry equal to pointer, keeping the order; nothing when absent.
void removeFromOrderedList(KtOrderedList* owner, const void* pointer);
} // namespace KtPhysics
