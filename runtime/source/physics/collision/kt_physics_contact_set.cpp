// Grouping and reduction of triangle-list contact records.
#include "physics/collision/kt_physics_contact_set.h"

#include "physics/collision/kt_physics_math.h"

#include <cmath>
#include <utility>

using namespace KtPhysicsMath;

namespace {
// Splits triangle contact records into touching groups and reduces a group to a centre, a spread
// and a unit normal. cluster reorders the array so that each group is one unbroken run and writes
// the run lengths. The other methods work on one run of records, and groupSpread and reduceGroup
// measure from a centre the caller passes, which groupCentre can supply.
KtVector4 midpoint(const KtTriangleContact& r) { return scale(add(r.pointA, r.pointB), 0.5f); }

float distance(const KtVector4& a, const KtVector4& b) { return length3(sub(a, b)); }

// Two records touch when some pair of their end points lies closer than a thousandth of the
// longer record.
bool joined(const KtTriangleContact& a, const KtTriangleContact& b) {
  const float gap = std::fmin(std::fmin(distance(a.pointA, b.pointA), distance(a.pointB, b.pointB)),
                              std::fmin(distance(a.pointA, b.pointB), distance(a.pointB, b.pointA)));
  return gap < 0.001f * std::fmax(a.weight, b.weight);
}

// Adds v to sum with the sign that keeps it on sum's side.
void accumulate(KtVector4& sum, const KtVector4& v) { sum = dot3(v, sum) >= 0.0f ? add(sum, v) : sub(sum, v); }
} // namespace

// sizes needs room for n entries, since every record may end up alone.
int32_t KtPhysicsContactSet::cluster(KtTriangleContact* records, int32_t n, int32_t* sizes) {
  int32_t groups = 0;
  for (int32_t start = 0; start < n;) {
    int32_t size = 1;
    bool grew = true;
    // A record that joins may let earlier rejected ones join through it: scan until stable.
    while (grew) {
      grew = false;
      for (int32_t r = start + size; r < n; ++r) {
        bool joins = false;
        for (int32_t m = start; m < start + size && !joins; ++m) joins = joined(records[m], records[r]);
        if (!joins) continue;
        // The group stays packed at start; the rejected record swapped out to r gets another look
        // in the next pass. With A, B, C where only C touches both others, pass one takes C and
        // pass two takes B.
        std::swap(records[r], records[start + size]);
        ++size;
        grew = true;
      }
    }
    sizes[groups++] = size;
    start += size;
  }
  return groups;
}

void KtPhysicsContactSet::groupCentre(const KtTriangleContact* records, int32_t n, KtVector4& out) {
  KtVector4 sum = direction(0, 0, 0);
  KtVector4 plain = direction(0, 0, 0);
  float weights = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const KtVector4 m = midpoint(records[i]);
    sum = add(sum, scale(m, records[i].weight));
    plain = add(plain, m);
    weights += records[i].weight;
  }
  // Midpoints at x = 0 and 4 with weights 1 and 3 give 3. Without weight the plain mean serves,
  // and an empty group gives the origin.
  out = weights > 0.0f ? scale(sum, 1.0f / weights) : scale(plain, n > 0 ? 1.0f / static_cast<float>(n) : 0.0f);
  out.w = 1.0f;
}

float KtPhysicsContactSet::groupSpread(const KtTriangleContact* records, int32_t n, const KtVector4& centre) {
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    for (const KtVector4& p : {records[i].pointA, records[i].pointB}) {
      const KtVector4 d = sub(p, centre);
      sum += dot3(d, d);
    }
  return std::sqrt(sum) / static_cast<float>(2 * n);
}

int32_t KtPhysicsContactSet::reduceGroup(const KtTriangleContact* records, int32_t n, const KtVector4& centre,
                                         KtVector4& out) {
  KtVector4 sum = direction(0, 0, 0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j)
      accumulate(sum, cross(sub(midpoint(records[i]), centre), sub(midpoint(records[j]), centre)));
  // Two records lie opposite each other about their own centre, so the midpoint products above
  // vanish and only the records' directions can yield a normal.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j)
      accumulate(sum, cross(sub(records[i].pointB, records[i].pointA), sub(records[j].pointB, records[j].pointA)));
  sum.w = 0.0f;
  const float l = length3(sum);
  // Written negated so that a NaN length also returns 0; out is then left untouched.
  if (!(l > 0.0f)) return 0;
  out = scale(sum, 1.0f / l);
  return 1;
}
