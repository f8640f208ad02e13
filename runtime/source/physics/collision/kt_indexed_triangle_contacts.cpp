// Pairs with a triangle list: tessellate the other shape, cross its triangles with the list's
// tree, group the crossing segments, and measure each group's depth with line clips.
#include "physics/collision/kt_indexed_triangle_contacts.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_convex_solver.h"
#include "physics/collision/kt_physics_contact_set.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_collision_triangle_tree.h"
#include "physics/shapes/kt_physics_triangle_list.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
constexpr int32_t kClipRoom = 64;
constexpr int32_t kTessellationVertices = 128;  // bounds the stack of the collision jobs
constexpr int32_t kTessellationTriangles = 256;
constexpr int32_t kSweptRoom = 32;
// Relative motion up to this length gets no intermediate poses; see indexedTriSweptSteps.
constexpr float kSweptStep = 0.35f;

// An unchecked downcast: the caller must already know that g is a triangle list.
const KtPhysicsTriangleList* asList(const KtCollisionGeometry* g) {
  return static_cast<const KtPhysicsTriangleList*>(g);
}

// Setting w to 1 makes the translation of m count, whatever w the input had; directionToWorld sets
// 0 so that it doesn't.
KtVector4 toWorld(const KtMatrix4& m, const KtVector4& local) {
  KtVector4 p = local;
  p.w = 1.0f;
  return transform(m, p);
}

KtVector4 directionToWorld(const KtMatrix4& m, const KtVector4& d) {
  KtVector4 v = d;
  v.w = 0.0f;
  return transform(m, v);
}

// Crossings of the whole line p + t d (world, d unit) with g at m, ascending, as parameters
// of that line. Shapes clip a segment long enough to cross their local bounds; crossings a
// hair apart (a line through a shared edge) count once.
int32_t clipAlong(const KtCollisionGeometry* g, const KtMatrix4& m, const KtVector4& p, const KtVector4& d,
                  float* out) {
  // The line is clipped in the shape's own frame. Parameters found there hold for the world line
  // as long as m keeps lengths, which is what lets depthAlongLine compare the crossings of two
  // shapes directly.
  const KtVector4 origin = toLocalPoint(m, p);
  const KtVector4 dir = toLocalDirection(m, d);
  KtCollisionBounds b;
  if (g->type == kPhysicsGeometryTriangleList) {
    b.min = asList(g)->localMin;
    b.max = asList(g)->localMax;
  } else {
    kPhysicsGeometryBounds[g->type](g, nullptr, b);
  }
  const KtVector4 mid = scale(add(b.min, b.max), 0.5f);
  // Distance to the centre of the bounds plus half their diagonal, plus a margin of 1. With the
  // origin 3 from the centre and a half diagonal of 2, reach is 6 while the bounds end within 5,
  // so no crossing is cut off.
  const float reach = length3(sub(origin, mid)) + length3(sub(b.max, mid)) + 1.0f;
  if (!std::isfinite(reach)) return 0;  // unbounded shapes (planes) have no chord
  const int32_t n = g->clipLine(sub(origin, scale(dir, reach)), scale(dir, 2.0f * reach), out, kClipRoom);
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    // clipLine answers fractions of the segment from -reach to +reach. With reach 6, a fraction of
    // 0.5 is parameter 0 and 0.75 is 3.
    const float t = -reach + 2.0f * reach * out[i];
    // Compares with the last one kept, so it relies on ascending order. kept can't overtake i,
    // which makes it possible to filter within out itself. The tolerance grows with reach, as the
    // rounding error does.
    if (kept > 0 && std::fabs(t - out[kept - 1]) <= 1e-5f * reach) continue;
    out[kept++] = t;
  }
  return kept;
}

// The entry and exit around the crossing nearest the line's origin; false for a miss.
bool nearestChord(const float* t, int32_t n, float& in, float& out) {
  // Crossings are read in pairs, entry then exit. An odd count can't be paired and is treated as a
  // miss, which depthAlongLine reports as -FLT_MAX.
  if (n < 2 || (n & 1) != 0) return false;
  in = -10.0f;
  out = -9.0f;
  float best = FLT_MAX;
  for (int32_t i = 0; i < n; ++i)
    if (std::fabs(t[i]) < best) {
      best = std::fabs(t[i]);
      in = t[i & ~1];
      // Clearing and setting the lowest bit finds both ends of the pair whichever end was nearest:
      // i = 3 gives t[2] and t[3].
      out = t[i | 1];
    }
  return true;
}

// Every shape but a large hull tessellates into the stack buffers.
bool fitsBuffers(const KtCollisionGeometry* g) {
  // Hulls are the one type whose size is checked here. A new shape type with many vertices needs
  // its own test, as the buffers are filled without a size being passed along.
  if (g->type != kPhysicsGeometryConvexHull) return true;
  const KtConvexHullHeader& h = *static_cast<const KtCollisionConvexHull*>(g)->header;
  return h.vertexCount <= static_cast<uint32_t>(kTessellationVertices) &&
         h.faceCount <= static_cast<uint32_t>(kTessellationTriangles);
}

// Among the vertices strictly on side (sign of d . (v - p)), the one whose projection on the
// plane through p normal to d lies nearest p; false when none is.
bool nearestProjection(const KtCollisionGeometry* g, const KtMatrix4& m, const KtVector4& p, const KtVector4& d,
                       float side, KtVector4& out) {
  KtVector4 written[kTessellationVertices];
  const KtVector4* vertices = nullptr;
  // Shapes that hold a vertex array are read in place. The others write their vertices to the
  // stack buffer, which is why fitsBuffers has to be asked before writeVertices.
  int32_t n = g->getVertexArray(&vertices);
  if (n == 0 || vertices == nullptr) {
    if (!fitsBuffers(g)) return false;
    n = g->writeVertices(written, 1.0f);
    vertices = written;
  }
  float best = FLT_MAX;
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    const KtVector4 v = toWorld(m, vertices[i]);
    const float along = dot3(d, sub(v, p));
    // Written as a negated comparison so that a NaN is skipped as well as a vertex on the wrong
    // side or in the plane.
    if (!(along * side > 0.0f)) continue;
    // For d = (0, 1, 0), p at the origin and v = (1, 3, 0), along is 3, the projection is (1, 0,
    // 0) and the gap 1. The result marks where a line parallel to d passes through that vertex.
    const KtVector4 projected = sub(v, scale(d, along));
    const float gap = length3(sub(projected, p));
    if (gap < best) {
      best = gap;
      out = projected;
      out.w = 1.0f;
      found = true;
    }
  }
  return found;
}

// Index of the item with the largest measure; the first maximum.
template <typename T, typename Measure> int32_t farthest(const T* items, int32_t n, const Measure& measure) {
  // An empty list also answers 0, so callers must have at least one item before they index with
  // the result.
  int32_t best = 0;
  float value = -FLT_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const float v = measure(items[i]);
    if (v > value) {
      value = v;
      best = i;
    }
  }
  return best;
}

// Up to three spread points of a group: farthest from the centre, farthest from that, and
// farthest from their line within the contact plane.
int32_t groupCorners(const KtTriangleContact* records, int32_t n, const KtVector4& centre, const KtVector4& normal,
                     KtVector4* out) {
  // Each record contributes both of its segment ends, hence twice the record capacity.
  KtVector4 pts[2 * kTriangleContactCapacity];
  for (int32_t i = 0; i < n; ++i) {
    pts[2 * i] = records[i].pointA;
    pts[2 * i + 1] = records[i].pointB;
  }
  const int32_t m = 2 * n;
  const KtVector4 p1 = pts[farthest(pts, m, [&](const KtVector4& p) { return length3(sub(p, centre)); })];
  const KtVector4 p2 = pts[farthest(pts, m, [&](const KtVector4& p) { return length3(sub(p, p1)); })];
  // side is perpendicular to the line p1 p2 within the contact plane. Its length scales all
  // measures alike, so it needs no normalising, and the absolute value makes the sign of normal
  // irrelevant.
  const KtVector4 side = cross(sub(p2, p1), normal);
  const KtVector4 p3 = pts[farthest(pts, m, [&](const KtVector4& p) { return std::fabs(dot3(sub(p, p1), side)); })];
  out[0] = p1;
  out[1] = p2;
  out[2] = p3;
  // The count is fixed at three, though corners may coincide: if all points lie on one line, the
  // third is one of the points on it.
  return 3;
}

// Records of the other shape's triangles (tessellated, moved into the list's frame).
int32_t convexRecords(const KtCollisionGeometry* convex, const KtMatrix4& at, const KtPhysicsTriangleList* list,
                      const KtMatrix4& listAt, KtTriangleContact* records) {
  KtVector4 vertices[kTessellationVertices];
  uint32_t indices[3 * kTessellationTriangles];
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  if (!fitsBuffers(convex)) return 0;  // larger hulls meet the list through the fallback only
  // No buffer sizes are passed, so the check above must stay ahead of this call.
  convex->buildDebugMesh(vertices, indices, &vertexCount, &triangleCount, 1.0f, false);
  KtMatrix4 relative;
  // The vertices move into the list's frame, where its tree can be used without transforming it.
  // The records are therefore in that frame too, and later steps bring them to the world with
  // listAt.
  KtPhysics::toLocalFrame(relative, &at, listAt);
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i] = toWorld(relative, vertices[i]);
  int32_t count = 0;
  for (int32_t t = 0; t < triangleCount; ++t) {
    // The vertices are already in the list's frame here. collideTriangle appends to records and
    // advances count, so one array gathers the crossings of all the triangles.
    const KtVector4 tri[3] = {vertices[indices[3 * t]], vertices[indices[3 * t + 1]], vertices[indices[3 * t + 2]]};
    (void)KtPhysicsTriangleList::collideTriangle(list, tri, records, count, kTriangleContactCapacity);
  }
  return count;
}

// Records found: their clusters; none: the fallback along the centre line.
int32_t finish(KtTriangleContact* records, int32_t count, KtCollisionGeometry* list, KtPhysicsContactConstraint* out,
               int32_t capacity, KtCollisionGeometry* other, const KtMatrix4& listAt, const KtMatrix4& otherAt,
               uint8_t hard) {
  // The fallback is for pairs without any crossing. If there were records but every group drops
  // out, the answer is 0. Both branches need a capacity of at least one, which the callers check.
  if (count > 0)
    return KtPhysics::clusterContacts(records, count, list, out, capacity, other, listAt, otherAt, hard);
  return KtPhysics::fallbackContact(list, other, out, listAt, otherAt, hard);
}

// The pair's generator at the current poses with room for one contact.
template <KtPhysicsContactRoutine Generate>
int32_t overlapThrough(KtCollisionGeometry* first, KtCollisionGeometry* second, KtCollisionWorkspace* w) {
  // The contact is scratch space: the pair overlaps exactly when its generator would write
  // something. The generator's results decide, so overlap and contact queries agree.
  KtPhysicsContactConstraint contact;
  return Generate(first, second, &contact, 1, nullptr, first->transformRef, first->transformRef, second->transformRef,
                  second->transformRef, w) != 0
             ? 1
             : 0;
}

// A pair's current poses, and whether both materials are hard.
struct PairAt {
  // These are references, so the poses must outlive the PairAt. The contact routines use it within
  // a single call.
  const KtMatrix4& a;
  const KtMatrix4& b;
  uint8_t hard;
};
PairAt pairAt(const KtCollisionGeometry* first, const KtCollisionGeometry* second, const KtMatrix4* currentFirst,
              const KtMatrix4* currentSecond) {
  return {KtCollisionGeometry::currentTransform(currentFirst, first), KtCollisionGeometry::currentTransform(currentSecond, second),
          static_cast<uint8_t>(KtPhysics::isHard(first) && KtPhysics::isHard(second) ? 1 : 0)};
}

KtMatrix4 poseAt(const KtMatrix4& previous, const KtMatrix4& current, float t) {
  // Takes the rotation of the current pose and interpolates just the translation. At t = 0 the
  // position is the previous one but the rotation is already the current one.
  KtMatrix4 m = current;
  m.col[3] = add(previous.col[3], scale(sub(current.col[3], previous.col[3]), t));
  m.col[3].w = 1.0f;
  return m;
}
} // namespace

// Number of parts into which the motion is split: 0.3 gives 0, 0.5 gives 2, 0.8 gives 3, and from
// 1.05 on it is 4. The comparison is negated so that NaN gives 0.
int32_t KtPhysics::indexedTriSweptSteps(float motion) {
  if (!(motion > kSweptStep)) return 0;
  const float spans = motion / kSweptStep;
  // The cap comes before the conversion, so a huge motion can't overflow the integer.
  return spans >= 3.0f ? 4 : static_cast<int32_t>(spans) + 1;
}

// Measures the overlap of list and other along d. With a spread of zero or less, one line through
// p decides. Otherwise the function calls itself with spread 0 for the centre line and for up to
// two parallel lines, and takes the deepest. -FLT_MAX means that no line met both shapes. flip
// tells the caller to reverse d, so that the normal points from other to list.
float KtPhysics::depthAlongLine(const KtVector4& p, const KtVector4& d, float spread, const KtCollisionGeometry* list,
                                const KtMatrix4& listAt, const KtCollisionGeometry* other, const KtMatrix4& otherAt,
                                uint8_t& flip) {
  if (spread <= 0.0f) {
    float tb[kClipRoom];
    float ta[kClipRoom];
    float bIn;
    float bOut;
    float aIn;
    float aOut;
    if (!nearestChord(tb, clipAlong(list, listAt, p, d, tb), bIn, bOut) ||
        !nearestChord(ta, clipAlong(other, otherAt, p, d, ta), aIn, aOut))
      return -FLT_MAX;
    // These are the two ways to separate the shapes along d, and the shorter one counts. A list
    // chord from -2 to 1 and an other chord from 0.5 to 4 give d1 = 6 and d2 = 0.5, so the depth
    // is 0.5 with flip set. Chords that don't overlap give a negative value.
    const float d1 = aOut - bIn;
    const float d2 = bOut - aIn;
    flip = d1 < d2 ? 0 : 1;
    return d1 < d2 ? d1 : d2;
  }
  float depth = depthAlongLine(p, d, 0.0f, list, listAt, other, otherAt, flip);
  // After this the list lies ahead along dir. Its deepest vertices are therefore those behind p,
  // and the other shape's are those in front, which explains the sides -1 and 1 below.
  const KtVector4 dir = flip != 0 ? scale(d, -1.0f) : d;
  // The extra lines may deepen the contact but must not change its direction, so their flip is
  // thrown away.
  uint8_t ignored = 0;
  KtVector4 at;
  // Lines through the vertices nearest the centre line may cross deeper parts of either shape.
  if (nearestProjection(list, listAt, p, dir, -1.0f, at))
    depth = std::fmax(depth, depthAlongLine(at, dir, 0.0f, list, listAt, other, otherAt, ignored));
  if (nearestProjection(other, otherAt, p, dir, 1.0f, at))
    depth = std::fmax(depth, depthAlongLine(at, dir, 0.0f, list, listAt, other, otherAt, ignored));
  return depth;
}

// Splits the records into groups and writes three contacts per usable group, with a common normal
// and depth. records is reordered in place and is in the list's frame; the contacts are in the
// world, with the list as their first geometry.
int32_t KtPhysics::clusterContacts(KtTriangleContact* records, int32_t count, KtCollisionGeometry* list,
                                   KtPhysicsContactConstraint* out, int32_t capacity, KtCollisionGeometry* other,
                                   const KtMatrix4& listAt, const KtMatrix4& otherAt, uint8_t hard) {
  int32_t sizes[kTriangleContactCapacity];
  // Afterwards the groups lie one behind the other in records, with sizes[g] records in each.
  const int32_t groups = KtPhysicsContactSet::cluster(records, count, sizes);
  int32_t written = 0;
  const KtTriangleContact* group = records;
  // The step must add sizes[g] before g moves on. It stands in the loop header so that the
  // continue statements below also advance group.
  for (int32_t g = 0; g < groups && g < capacity; group += sizes[g], ++g) {
    const int32_t n = sizes[g];
    // A single segment doesn't determine a plane, so it has no normal to offer.
    if (n < 2) continue;
    KtVector4 centre;
    KtVector4 normal;
    KtPhysicsContactSet::groupCentre(group, n, centre);
    const float spread = KtPhysicsContactSet::groupSpread(group, n, centre);
    if (KtPhysicsContactSet::reduceGroup(group, n, centre, normal) == 0) continue;
    const KtVector4 centreW = toWorld(listAt, centre);
    KtVector4 normalW = directionToWorld(listAt, normal);
    uint8_t flip = 0;
    const float depth = depthAlongLine(centreW, normalW, spread, list, listAt, other, otherAt, flip);
    // Neither the centre line nor the vertex lines met both shapes, so there is no depth to report
    // for this group.
    if (depth == -FLT_MAX) continue;
    // Just the world normal is turned; groupCorners still gets the local one, whose sign it
    // ignores.
    if (flip != 0) normalW = scale(normalW, -1.0f);
    KtVector4 corners[3];
    const int32_t m = groupCorners(group, n, centre, normal, corners);
    for (int32_t k = 0; k < m; ++k) {
      KtPhysicsContactConstraint::init(&out[written], list, other, toWorld(listAt, corners[k]), normalW, depth, 0,
                                       hard);
      // Checked after each write, so the function stops in the middle of a group when out is full.
      // It relies on capacity being positive at the start.
      if (++written == capacity) return capacity;
    }
  }
  return written;
}

int32_t KtPhysics::fallbackContact(KtCollisionGeometry* list, KtCollisionGeometry* other,
                                   KtPhysicsContactConstraint* out, const KtMatrix4& listAt, const KtMatrix4& otherAt,
                                   uint8_t hard) {
  KtVector4 dir;
  KtVector4 at;
  switch (other->type) {
  case kPhysicsGeometryBox:
  case kPhysicsGeometrySphere:
  case kPhysicsGeometryCapsule:
  case kPhysicsGeometryCylinder:
  case kPhysicsGeometryCone:
  case kPhysicsGeometryConvexHull:
  case kPhysicsGeometryTriangleList: {
    // Shapes with a meaningful centre are measured along the line between the two origins, through
    // its midpoint, from the list towards the other shape. depthAlongLine reverses it where
    // needed.
    dir = sub(otherAt.col[3], listAt.col[3]);
    dir.w = 0.0f;
    const float l = length3(dir);
    if (!(l > 0.0f)) return 0;  // one origin: no line to measure along
    dir = scale(dir, 1.0f / l);
    at = scale(add(otherAt.col[3], listAt.col[3]), 0.5f);
    break;
  }
  case kPhysicsGeometryTriangleSet:
  case kPhysicsGeometryWideTerrain:
    // The origin of a triangle set or terrain says nothing about where the list touches it, so the
    // line is the vertical through the list's origin.
    dir = direction(0, 1, 0);
    at = listAt.col[3];
    break;
  case kPhysicsGeometryPlane:
    dir = directionToWorld(otherAt, static_cast<const KtCollisionPlane*>(other)->normal);
    at = listAt.col[3];
    break;
  default:
    return 0;
  }
  at.w = 1.0f;
  uint8_t flip = 0;
  const float depth = depthAlongLine(at, dir, 0.0f, list, listAt, other, otherAt, flip);
  // Rejects touching and separated pairs, a line that missed a shape, and NaN.
  if (!(depth > 0.0f)) return 0;
  if (flip != 0) dir = scale(dir, -1.0f);
  KtPhysicsContactConstraint::init(out, list, other, at, dir, depth, 0, hard);
  return 1;
}

// The convex shape comes first in the arguments, yet the contacts name the list as first geometry,
// because finish takes the list ahead of the other shape. The previous poses are ignored.
int32_t KtPhysics::convexIndexedTriContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                            KtPhysicsContactConstraint* out, int32_t capacity, KtVector4*,
                                            const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                            const KtMatrix4* currentSecond, KtCollisionWorkspace*) {
  if (capacity <= 0) return 0;
  const PairAt at = pairAt(first, second, currentFirst, currentSecond);
  KtTriangleContact records[kTriangleContactCapacity];
  const int32_t count = convexRecords(first, at.a, asList(second), at.b, records);
  return finish(records, count, second, out, capacity, first, at.b, at.a, at.hard);
}

// Runs the contact routine with room for one contact, so it costs nearly as much as a contact
// query.
int32_t KtPhysics::convexIndexedTriOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                           KtCollisionWorkspace* w) {
  return overlapThrough<convexIndexedTriContacts>(first, second, w);
}

int32_t KtPhysics::convexIndexedTriSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                                 const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                                 const KtMatrix4* previousSecond, const KtMatrix4* currentSecond,
                                                 KtSweptContact* out, int32_t capacity, KtVector4*,
                                                 KtCollisionWorkspace* w) {
  // Lists whose flag isn't 1 don't take part in the swept test.
  if (capacity <= 0 || asList(second)->getFlag() != 1) return 0;
  const KtMatrix4& pa = KtCollisionGeometry::currentTransform(previousFirst, first);
  const KtMatrix4& ca = KtCollisionGeometry::currentTransform(currentFirst, first);
  const KtMatrix4& pb = KtCollisionGeometry::currentTransform(previousSecond, second);
  const KtMatrix4& cb = KtCollisionGeometry::currentTransform(currentSecond, second);
  // Relative translation of first against second: two shapes moving together give zero and need no
  // intermediate poses. Rotation doesn't count here.
  KtVector4 motion = sub(sub(ca.col[3], cb.col[3]), sub(pa.col[3], pb.col[3]));
  motion.w = 0.0f;
  const int32_t n = indexedTriSweptSteps(length3(motion));
  // Start and end pose are left out, and with n = 0 the loop doesn't run. A motion of 0.8 gives n
  // = 3 and tests t = 1/3 and 2/3.
  for (int32_t i = 1; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const KtMatrix4 a = poseAt(pa, ca, t);
    const KtMatrix4 b = poseAt(pb, cb, t);
    KtPhysicsContactConstraint contacts[kSweptRoom];
    // The interpolated poses are passed as previous and current alike, since each sample is an
    // ordinary contact test at rest.
    const int32_t c = convexIndexedTriContacts(first, second, contacts, kSweptRoom, nullptr, &a, &a, &b, &b, w);
    if (c < 1) continue;
    KtVector4 pointSum = direction(0, 0, 0);
    KtVector4 normalSum = direction(0, 0, 0);
    for (int32_t k = 0; k < c; ++k) {
      pointSum = add(pointSum, contacts[k].point);
      normalSum = add(normalSum, contacts[k].normal);
    }
    // The contacts of this pose are condensed into one by averaging their points and normals.
    out[0].point = scale(pointSum, 1.0f / static_cast<float>(c));
    out[0].point.w = 1.0f;
    out[0].normal = scale(normalSum, 1.0f / static_cast<float>(c));
    out[0].normal.w = 0.0f;
    out[0].fraction = t;
    out[0].accepted = 0;
    // The poses are tried in order of time, so the first with contacts is the earliest found and
    // the later ones are skipped.
    return 1;
  }
  return 0;
}

int32_t KtPhysics::sphereIndexedTriContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                            KtPhysicsContactConstraint* out, int32_t capacity, KtVector4*,
                                            const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                            const KtMatrix4* currentSecond, KtCollisionWorkspace*) {
  if (capacity <= 0) return 0;
  const PairAt at = pairAt(first, second, currentFirst, currentSecond);
  const KtMatrix4& a = at.a;
  const KtMatrix4& b = at.b;
  const uint8_t hard = at.hard;
  const float radius = static_cast<const KtCollisionSphere*>(first)->radius;
  KtTriangleContact records[kTriangleContactCapacity];
  int32_t count = 0;
  (void)KtPhysicsTriangleList::collideSphere(asList(second), toLocalPoint(b, a.col[3]), radius, records, count,
                                             kTriangleContactCapacity);
  // No triangle was touched, which also happens to a sphere entirely inside a closed list. The
  // line between the origins can still find a depth there.
  if (count == 0) return fallbackContact(second, first, out, b, a, hard);
  // Each group of touching records gives the contact of its deepest record: a group's plane
  // needs two records, and a sphere on one triangle has only one.
  int32_t sizes[kTriangleContactCapacity];
  const int32_t groups = KtPhysicsContactSet::cluster(records, count, sizes);
  int32_t written = 0;
  const KtTriangleContact* group = records;
  // The capacity test sits in the header because each group writes at most one contact. group
  // moves on before g, so skipped groups are stepped over correctly.
  for (int32_t g = 0; g < groups && written < capacity; group += sizes[g], ++g) {
    const KtTriangleContact* deepest = &group[farthest(group, sizes[g], [](const KtTriangleContact& r) {
      return r.weight;
    })];
    // From the sphere towards the list, as the contact records expect.
    KtVector4 normal = directionToWorld(b, sub(deepest->pointB, deepest->pointA));
    const float l = length3(normal);
    // Coinciding points give no direction, so the group is skipped before the division.
    if (!(l > 0.0f)) continue;
    normal = scale(normal, 1.0f / l);
    // weight serves as the depth here, the same value by which the deepest record was picked. As
    // in the other routines, the list (second) is written as the first geometry.
    KtPhysicsContactConstraint::init(&out[written++], second, first, toWorld(b, deepest->pointA), normal,
                                     deepest->weight, 0, hard);
  }
  return written;
}

int32_t KtPhysics::sphereIndexedTriOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                           KtCollisionWorkspace* w) {
  return overlapThrough<sphereIndexedTriContacts>(first, second, w);
}

int32_t KtPhysics::quadtreeIndexedTriContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                              KtPhysicsContactConstraint* out, int32_t capacity, KtVector4*,
                                              const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                              const KtMatrix4* currentSecond, KtCollisionWorkspace* w) {
  // Done before the early return, so the workspace doesn't go on counting the sets of an earlier
  // pair when this one stops at once.
  w->triangleSetsUsed = 0;
  if (capacity <= 0 || w->triangleSetCount == 0) return 0;
  const auto& tree = *static_cast<const KtCollisionTriangleTree*>(first);
  const KtMatrix4& a = KtCollisionGeometry::currentTransform(currentFirst, first);
  const KtMatrix4& b = KtCollisionGeometry::currentTransform(currentSecond, second);
  KtMatrix4 relative;
  (void)tree.collectTriangles(second, &b, &relative, nullptr, w);  // the set tells
  const KtTriangleSet* set = w->findTriangleSet(first);
  // Either the tree stored no set for this pair or the set has no triangles near the list. The
  // fallback is not tried in that case, unlike when triangles were found but none of them crossed.
  if (set == nullptr || set->hitCount == 0) return 0;
  KtMatrix4 toList;
  KtPhysics::toLocalFrame(toList, first->transformRef != nullptr ? &a : nullptr, b);
  KtTriangleContact records[kTriangleContactCapacity];
  int32_t count = 0;
  for (uint32_t i = 0; i < set->hitCount; ++i) {
    KtVector4 corners[3];
    // getTriangle gives the corners in the tree's frame; the next step moves them into the list's
    // frame, where collideTriangle works.
    tree.getTriangle(static_cast<const KtCookedSetTriangle*>(set->hits[i]), corners);
    for (KtVector4& c : corners) c = toWorld(toList, c);
    (void)KtPhysicsTriangleList::collideTriangle(asList(second), corners, records, count, kTriangleContactCapacity);
  }
  // Contacts count as hard when both materials are.
  const uint8_t hard = isHard(first) && isHard(second) ? 1 : 0;
  return finish(records, count, second, out, capacity, first, b, a, hard);
}

int32_t KtPhysics::quadtreeIndexedTriOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                             KtCollisionWorkspace* w) {
  return overlapThrough<quadtreeIndexedTriContacts>(first, second, w);
}

int32_t KtPhysics::indexedTriPairContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                          KtPhysicsContactConstraint* out, int32_t capacity, KtVector4*,
                                          const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                          const KtMatrix4* currentSecond, KtCollisionWorkspace*) {
  if (capacity <= 0) return 0;
  const PairAt at = pairAt(first, second, currentFirst, currentSecond);
  KtMatrix4 relative;
  // Both shapes are lists. The second keeps its frame and plays the list, while the first is
  // brought into it and plays the other shape, so finish gets them in that order.
  KtPhysics::toLocalFrame(relative, &at.a, at.b);
  KtTriangleContact records[kTriangleContactCapacity];
  int32_t count = 0;
  (void)KtPhysicsTriangleList::collideList(asList(second), asList(first), relative, records, count,
                                           kTriangleContactCapacity);
  return finish(records, count, second, out, capacity, first, at.b, at.a, at.hard);
}

int32_t KtPhysics::indexedTriPairOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                         KtCollisionWorkspace* w) {
  return overlapThrough<indexedTriPairContacts>(first, second, w);
}
