// Candidate contacts between triangle lists and their reduction: records of intersection
// segments grouped into connected runs, each run giving a centre, a spread and a normal.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

// 48 bytes in the caller's buffer: for two crossing triangles the ends of their intersection
// segment and its length; the last three words belong to the caller.
struct KtTriangleContact {
  KtVector4 pointA;
  KtVector4 pointB;
  float weight = 0.0f;
  uint32_t words[3] = {};
};
static_assert(sizeof(KtTriangleContact) == 48);

// Pair routines gather at most this many records a call.
inline constexpr int32_t kTriangleContactCapacity = 128;

namespace KtPhysicsContactSet {
// Reorders records so that each group of records joined end to end is one contiguous run and
// writes each run's size into sizes (room for n); answers the number of groups.
int32_t cluster(KtTriangleContact* records, int32_t n, int32_t* sizes);
// Weighted mean of the records' midpoints, w = 1 (the plain mean when no record has weight).
void groupCentre(const KtTriangleContact* records, int32_t n, KtVector4& out);
// Root of the summed squared distances of every end point from centre, over 2n.
float groupSpread(const KtTriangleContact* records, int32_t n, const KtVector4& centre);
// 1 with the unit normal of the plane the group spans; 0 for fewer than two records or
// points and directions that are all parallel.
int32_t reduceGroup(const KtTriangleContact* records, int32_t n, const KtVector4& centre, KtVector4& out);
} // namespace KtPhysicsContactSet
