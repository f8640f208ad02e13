// Box geometry and its entries in the per-type tables.
#include "physics/shapes/kt_collision_box.h"

#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {
// The cast is unchecked, so the functions taking a plain geometry must be reached for boxes only.
const KtCollisionBox& asBox(const KtCollisionGeometry* g) { return *static_cast<const KtCollisionBox*>(g); }

// At least two half extents must be under 0.1: {0.05, 0.05, 2} is small, while the thin plate
// {0.05, 1, 1} is not.
bool isSmallBox(const KtVector4& h) {
  return (h.x < 0.1f ? 1 : 0) + (h.y < 0.1f ? 1 : 0) + (h.z < 0.1f ? 1 : 0) > 1;
}

float component(const KtVector4& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// |direction| > 0 and share / |direction| > 0.99, as length3 and one division give it. Away
// from 0.99 by more than a rounding can move (a^2 against 0.985 or 0.975 of |d|^2, square
// roots 0.9925 and 0.9874) the squares decide without the root and the divisions.
bool alignedWithFace(float share, const KtVector4& d) {
  const float l2 = dot3(d, d);
  // Outside this range the squares could underflow or overflow. A zero direction also skips the
  // shortcut and is answered false by the length test.
  if (l2 >= 1e-30f && l2 <= 1e30f) {
    const float s2 = share * share;
    if (s2 > l2 * 0.985f) return true;
    if (s2 < l2 * 0.975f) return false;
  }
  const float len = length3(d);
  return len > 0.0f && share / len > 0.99f;
}

// The four corners of the face on the given axis and side, each m x corner as transform()
// computes it: (x + y) + (z + translation) over the scaled columns. A column scaled by -h is
// the one scaled by h times -1 exactly, so each product is formed once.
template <int axis>
[[gnu::always_inline]] inline void faceCorners(const KtMatrix4& m, float side, const KtVector4& h, KtVector4* out) {
  // The other two axes follow in cyclic order, so axis 1 has z as u and x as v. The order of the
  // additions below depends on this.
  constexpr int u = (axis + 1) % 3;
  constexpr int v = (axis + 2) % 3;
  const float hs[3] = {h.x, h.y, h.z};
#if defined(__SSE2__)
  // Four lanes at once: each lane gets the scalar form's very operation.
  const __m128 p = _mm_mul_ps(_mm_load_ps(&m.col[axis].x), _mm_set1_ps(side * hs[axis]));
  // These loads and the store below are the aligned kind, so the matrix columns and the output
  // points must lie on 16-byte boundaries.
  const __m128 pu = _mm_mul_ps(_mm_load_ps(&m.col[u].x), _mm_set1_ps(hs[u]));
  const __m128 pv = _mm_mul_ps(_mm_load_ps(&m.col[v].x), _mm_set1_ps(hs[v]));
  const __m128 nu = _mm_mul_ps(pu, _mm_set1_ps(-1.0f));
  const __m128 nv = _mm_mul_ps(pv, _mm_set1_ps(-1.0f));
  const __m128 t = _mm_load_ps(&m.col[3].x);
  // Paired with vs, this walks around the rim of the face, so neighbouring entries share an edge
  // rather than a diagonal.
  const __m128 us[4] = {pu, pu, nu, nu};
  const __m128 vs[4] = {pv, nv, nv, pv};
  for (int i = 0; i < 4; ++i) {
    __m128 corner;
    // Float addition is not associative, so the grouping changes with the axis to keep x + y in
    // one sum and z + translation in the other. For axis 1 the x term is vs, the y term is p and
    // the z term is us.
    if constexpr (axis == 0)
      corner = _mm_add_ps(_mm_add_ps(p, us[i]), _mm_add_ps(vs[i], t));
    else if constexpr (axis == 1)
      corner = _mm_add_ps(_mm_add_ps(vs[i], p), _mm_add_ps(us[i], t));
    else
      corner = _mm_add_ps(_mm_add_ps(us[i], vs[i]), _mm_add_ps(p, t));
    _mm_store_ps(&out[i].x, corner);
  }
#else
  const KtVector4 p = scale(m.col[axis], side * hs[axis]);
  const KtVector4 pu = scale(m.col[u], hs[u]);
  const KtVector4 pv = scale(m.col[v], hs[v]);
  const KtVector4 nu = scale(pu, -1.0f);
  const KtVector4 nv = scale(pv, -1.0f);
  const KtVector4* const us[4] = {&pu, &pu, &nu, &nu};
  const KtVector4* const vs[4] = {&pv, &nv, &nv, &pv};
  for (int i = 0; i < 4; ++i) {
    const KtVector4& tu = *us[i];
    const KtVector4& tv = *vs[i];
    // The same grouping as in the vector form, so both builds round alike.
    if constexpr (axis == 0)
      out[i] = add(add(p, tu), add(tv, m.col[3]));
    else if constexpr (axis == 1)
      out[i] = add(add(tv, p), add(tu, m.col[3]));
    else
      out[i] = add(add(tu, tv), add(p, m.col[3]));
  }
#endif
}
} // namespace

// The small flag is judged on the half extents alone, without the shell radius, and must be set
// again whenever they change, as reinitialise does.
KtCollisionBox::KtCollisionBox(const KtCollisionGeometryDesc* desc, const KtVector4& extents)
    : KtCollisionGeometry(desc, kPhysicsGeometryBox), halfExtents(extents) {
  setFlag(KtCollisionGeometryFlags::small, isSmallBox(halfExtents));
}

uint32_t KtCollisionBox::getSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionBox)), alignment);
}

// Overwrites a box in place instead of constructing it. Fields not assigned here keep their
// values, and a desc without a local transform leaves the earlier one standing.
void KtCollisionBox::reinitialise(KtCollisionBox* box, const KtCollisionGeometryDesc& desc, const KtVector4& extents) {
  box->shellRadius = desc.shellRadius;
  box->collisionGroup = desc.collisionGroup;
  box->setFlag(KtCollisionGeometryFlags::bit6, desc.bit6 != 0);
  if (desc.hasLocalTransform != 0) {
    box->localTransform = desc.localTransform;
    // The w parts are forced so that the first three columns act as directions and the last as a
    // point, whatever the desc held there.
    for (int i = 0; i < 3; ++i) box->localTransform.col[i].w = 0.0f;
    box->localTransform.col[3].w = 1.0f;
  }
  box->halfExtents = extents;
  box->setFlag(KtCollisionGeometryFlags::small, isSmallBox(extents));
}

// The shell thickens the box on both sides of each axis, and its rounded edges are counted as if
// they were square. Half extents 0.5, 1 and 1.5 with no shell and density 2 give 2 * 1 * 2 * 3 =
// 12.
float KtCollisionBox::computeMass(float density) const {
  const float r = shellRadius;
  return density * (2.0f * (halfExtents.x + r)) * (2.0f * (halfExtents.y + r)) * (2.0f * (halfExtents.z + r));
}

// Solid box about its centre, using full side lengths with the shell included, as computeMass
// does. Mass 12 with sides 1, 2 and 3 gives 13, 10 and 5 on the diagonal.
int32_t KtCollisionBox::computeInertia(float mass, KtMatrix4& out) const {
  const float x = 2.0f * (halfExtents.x + shellRadius);
  const float y = 2.0f * (halfExtents.y + shellRadius);
  const float z = 2.0f * (halfExtents.z + shellRadius);
  out = KtMatrix4();
  out.col[0].x = mass / 12.0f * (y * y + z * z);
  out.col[1].y = mass / 12.0f * (x * x + z * z);
  out.col[2].z = mass / 12.0f * (x * x + y * y);
  return 0;
}

float KtCollisionBox::getSmallestExtent() const {
  return std::fmin(halfExtents.x, std::fmin(halfExtents.y, halfExtents.z));
}

// Intersects the line's parameter ranges inside the three slabs. The line is unbounded, so
// parameters may be negative, and they count in lengths of direction: half extents of 1, origin
// (-3, 0, 0) and direction (2, 0, 0) give 1 and 2. The shell is left out. On a miss the result is
// 0 and outParameters is not written.
int32_t KtCollisionBox::clipLine(const KtVector4& origin, const KtVector4& direction, float* outParameters,
                                 int32_t) const {
  float tmin = -FLT_MAX;
  float tmax = FLT_MAX;
  for (int k = 0; k < 3; ++k) {
    const float o = component(origin, k);
    const float d = component(direction, k);
    const float h = component(halfExtents, k);
    // The exact zero test also prevents 0 / 0 for a parallel line lying in the plane of a face.
    if (d == 0.0f) {
      // A line parallel to this slab is inside it everywhere or nowhere.
      if (o < -h || o > h) return 0;
      continue;
    }
    const float t1 = (-h - o) / d;
    const float t2 = (h - o) / d;
    // With a negative direction the line meets the positive face first, so the two parameters swap
    // roles.
    tmax = std::fmin(tmax, d > 0.0f ? t2 : t1);
    tmin = std::fmax(tmin, d > 0.0f ? t1 : t2);
  }
  // Equal values still count as a hit, so a line that just touches an edge or corner is reported.
  if (tmin > tmax) return 0;
  outParameters[0] = tmin;
  outParameters[1] = tmax;
  return 2;
}

// The bits of i choose the signs, x being 1, y 2 and z 4, so vertex 5 is (+x, -y, +z). The shell
// is left out.
int32_t KtCollisionBox::writeVertices(KtVector4* out, float s) const {
  for (int i = 0; i < 8; ++i) {
    const KtVector4 corner = {(i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                              (i & 4) ? halfExtents.z : -halfExtents.z, 1.0f};
    out[i] = scale(corner, s);
  }
  return 8;
}

// The plain form is one box grown by the shell. The detailed form keeps the six faces apart and
// bridges them: 12 face, 24 chamfer and 8 corner triangles make 44, so the caller's buffers must
// hold 24 vertices and 132 indices.
void KtCollisionBox::buildDebugMesh(KtVector4* outVertices, uint32_t* outIndices, int32_t* outVertexCount,
                                    int32_t* outTriangleCount, float s, bool detailed) const {
  const float h[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  const float r = shellRadius;
  if (!detailed) {
    for (int i = 0; i < 8; ++i)
      outVertices[i] = scale(point((i & 1) ? h[0] + r : -h[0] - r, (i & 2) ? h[1] + r : -h[1] - r,
                                   (i & 4) ? h[2] + r : -h[2] - r),
                             s);
    // Two triangles per face, corners numbered by their sign bits (x 1, y 2, z 4).
    static const uint32_t kFaces[12][3] = {{0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, {0, 4, 5}, {0, 5, 1},
                                           {2, 3, 7}, {2, 7, 6}, {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}};
    for (int t = 0; t < 12; ++t)
      for (int j = 0; j < 3; ++j) outIndices[t * 3 + j] = kFaces[t][j];
    *outVertexCount = 8;
    *outTriangleCount = 12;
    return;
  }
  // Face f (axis f / 2, side +1 for odd f) holds vertices 4f .. 4f + 3; vertex 4f + c is the
  // face's corner with sign bits c over the face's two other axes.
  auto vertexOf = [&](int face, int corner) {
    // Only the face's own axis is pushed out by the shell radius. The other two stop at the half
    // extents, which leaves the gaps that the chamfers and corner triangles close.
    const int axis = face / 2;
    const float side = (face & 1) ? 1.0f : -1.0f;
    float p[3];
    p[axis] = side * (h[axis] + r);
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    p[u] = (corner & 1) ? h[u] : -h[u];
    p[v] = (corner & 2) ? h[v] : -h[v];
    return point(p[0], p[1], p[2]);
  };
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) outVertices[f * 4 + c] = scale(vertexOf(f, c), s);
  int t = 0;
  // The running counter t places the indices and ends up as the triangle count, so detailed
  // triangles have to be added through here.
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    outIndices[t * 3] = a;
    outIndices[t * 3 + 1] = b;
    outIndices[t * 3 + 2] = c;
    ++t;
  };
  for (uint32_t f = 0; f < 6; ++f) {
    triangle(f * 4, f * 4 + 1, f * 4 + 3);
    triangle(f * 4, f * 4 + 3, f * 4 + 2);
  }
  // The vertex of face f nearest the corner with world signs sx, sy, sz.
  auto at = [&](int f, int sx, int sy, int sz) {
    // Inverts the numbering of vertexOf. Face 1 with signs (1, -1, 1) has u = y negative and v = z
    // positive, giving 4 + 0 + 2 = 6, the vertex at (h[0] + r, -h[1], h[2]).
    const int axis = f / 2;
    const int signs[3] = {sx, sy, sz};
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    return static_cast<uint32_t>(f * 4 + (signs[u] > 0 ? 1 : 0) + (signs[v] > 0 ? 2 : 0));
  };
  // Chamfers: each of the 12 edges joins two faces of different axes with two triangles.
  for (int a = 0; a < 3; ++a) {
    // Pairing each axis with its cyclic successor visits the axis pairs xy, yz and zx once, and
    // four sign choices per pair give the 12 edges without duplicates.
    const int b = (a + 1) % 3;
    const int other = (a + 2) % 3;
    for (int sa = -1; sa <= 1; sa += 2)
      for (int sb = -1; sb <= 1; sb += 2) {
        const int fa = a * 2 + (sa > 0 ? 1 : 0);
        const int fb = b * 2 + (sb > 0 ? 1 : 0);
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
        lo[a] = hi[a] = sa;
        lo[b] = hi[b] = sb;
        // lo and hi are the two ends of the edge, which runs along the remaining axis; the two
        // triangles span the strip between them.
        lo[other] = -1;
        hi[other] = 1;
        triangle(at(fa, lo[0], lo[1], lo[2]), at(fa, hi[0], hi[1], hi[2]), at(fb, hi[0], hi[1], hi[2]));
        triangle(at(fa, lo[0], lo[1], lo[2]), at(fb, hi[0], hi[1], hi[2]), at(fb, lo[0], lo[1], lo[2]));
      }
  }
  // Corners: the three face vertices nearest each box corner.
  for (int c = 0; c < 8; ++c) {
    const int sx = (c & 1) ? 1 : -1;
    const int sy = (c & 2) ? 1 : -1;
    const int sz = (c & 4) ? 1 : -1;
    // A face index is twice its axis plus one for the positive side, hence 0 or 1 for x, 2 or 3
    // for y and 4 or 5 for z.
    triangle(at(sx > 0 ? 1 : 0, sx, sy, sz), at(sy > 0 ? 3 : 2, sx, sy, sz), at(sz > 0 ? 5 : 4, sx, sy, sz));
  }
  *outVertexCount = 24;
  *outTriangleCount = t;
}

// Without a transform the bounds are in the box's own space, centred on the origin.
void KtCollisionBox::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform, KtCollisionBounds& out) {
  const KtVector4& h = asBox(g).halfExtents;
  const float r = g->shellRadius;
  if (transform == nullptr) {
    out.max = {h.x + r, h.y + r, h.z + r, 1.0f};
    out.min = {-(h.x + r), -(h.y + r), -(h.z + r), -1.0f};
    return;
  }
  const KtMatrix4& m = *transform;
  KtVector4 e;
  // Absolute values make the contributions of the three box axes add up whatever their signs. A
  // box with half extents of 1 turned 45 degrees about z reaches about 0.707 + 0.707 = 1.414 in x.
  // The shell is round, so it adds the same r in every direction.
  e.x = std::fabs(m.col[0].x) * h.x + std::fabs(m.col[1].x) * h.y + std::fabs(m.col[2].x) * h.z + r;
  e.y = std::fabs(m.col[0].y) * h.x + std::fabs(m.col[1].y) * h.y + std::fabs(m.col[2].y) * h.z + r;
  e.z = std::fabs(m.col[0].z) * h.x + std::fabs(m.col[1].z) * h.y + std::fabs(m.col[2].z) * h.z + r;
  e.w = 0.0f;
  out.min = sub(m.col[3], e);
  out.max = add(m.col[3], e);
}

// Tests the half extents without the shell. A start outside yields the entry face's normal and a
// depth of 0; a start inside yields the way out and its depth. The material and the zero depth are
// written even on a miss, the normal and fraction only on a hit.
int32_t KtCollisionBox::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                KtVector4& outNormal, float& outFraction, float& outDepth,
                                const KtPhysicsMaterial** outMaterial) {
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  if (g->transformRef == nullptr) return 0;
  const KtMatrix4& m = *g->transformRef;
  const KtPhysicsAxes axes = {{m.col[0], m.col[1], m.col[2]}};
  KtPhysicsClip clip;
  if (KtPhysics::clipSegmentBox(from, sub(to, from), m.col[3], axes, asBox(g).halfExtents, clip) == 0) return 0;
  outFraction = clip.tEnter;
  if (outFraction > 0.0f) {
    const int code = clip.enterFeature;
    // The feature code is an axis number counted from 1, its sign telling the side: -2 means axis
    // 1 and a normal of -m.col[1]. A code that names no axis falls back to world up.
    const int axis = (code < 0 ? -code : code) - 1;
    outNormal = (axis >= 0 && axis < 3) ? m.col[axis] : direction(0.0f, 1.0f, 0.0f);
    if (code < 0) outNormal = scale(outNormal, -1.0f);
    outNormal.w = 0.0f;
    return 1;
  }
  // The start lies inside: push out through the nearest face.
  const KtVector4 l = toLocalPoint(m, from);
  const KtVector4& h = asBox(g).halfExtents;
  // Signed distance from the start to the face on its own side of the centre. With half extents of
  // 1 and a local start of (-0.9, 0.2, 0) the gaps are -0.1, 0.8 and 1, so axis 0 wins, the normal
  // is -m.col[0] and the depth is 0.1.
  const float gap[3] = {(l.x >= 0.0f ? h.x : -h.x) - l.x, (l.y >= 0.0f ? h.y : -h.y) - l.y,
                        (l.z >= 0.0f ? h.z : -h.z) - l.z};
  int axis = 2;
  if (std::fabs(gap[0]) <= std::fabs(gap[1]) && std::fabs(gap[0]) <= std::fabs(gap[2]))
    axis = 0;
  else if (std::fabs(gap[1]) <= std::fabs(gap[2]))
    axis = 1;
  outNormal = m.col[axis];
  if (gap[axis] < 0.0f) outNormal = scale(outNormal, -1.0f);
  outNormal.w = 0.0f;
  outDepth = std::fabs(gap[axis]);
  return 1;
}

// A zero component takes the positive side, so the answer is a true corner for every direction,
// even a zero one. The shell is not included; getMarginSupport adds it.
void KtCollisionBox::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  const KtVector4& h = asBox(g).halfExtents;
  out = point(d.x >= 0.0f ? h.x : -h.x, d.y >= 0.0f ? h.y : -h.y, d.z >= 0.0f ? h.z : -h.z);
}

void KtCollisionBox::getWorldSupport(const KtCollisionGeometry* g, const KtVector4& d, const KtMatrix4& t,
                                     KtVector4& out) {
  KtVector4 local;
  getLocalSupport(g, toLocalDirection(t, d), local);
  out = transform(t, local);
}

// The directions are in the box's own space. The box is symmetric about its centre, so the lowest
// projection is minus the highest: half extents (1, 2, 3) along (0, -1, 0) give -2.
void KtCollisionBox::getMinProjections(const KtCollisionGeometry* g, const KtVector4* dirs, int32_t n, float* out) {
  const KtVector4& h = asBox(g).halfExtents;
  for (int32_t i = 0; i < n; ++i)
    out[i] = -(std::fabs(dirs[i].x) * h.x + std::fabs(dirs[i].y) * h.y + std::fabs(dirs[i].z) * h.z);
}

// values is input and output: on entry it holds one projection per direction, which is subtracted
// from the box's highest projection along that direction. The first of equal minima wins, and with
// n 0 the result is -1 and minimum stays FLT_MAX.
int32_t KtCollisionBox::getSeparations(const KtCollisionGeometry* g, float* values, const KtVector4* dirs, int32_t n,
                                       float& minimum, const KtMatrix4& t) {
  minimum = FLT_MAX;
  int32_t index = -1;
  for (int32_t i = 0; i < n; ++i) {
    KtVector4 s;
    getWorldSupport(g, dirs[i], t, s);
    values[i] = dot3(s, dirs[i]) - values[i];
    if (values[i] < minimum) {
      minimum = values[i];
      index = i;
    }
  }
  return index;
}

void KtCollisionBox::getMarginSupport(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d,
                                      const KtMatrix4& t) {
  getWorldSupport(g, d, t, out);
  // d need not be unit length, since dividing r by len scales the shell offset correctly. A
  // direction too short to normalise gets the offset along x, so the point still lies on the
  // shell.
  const float len = length3(d);
  const float r = g->shellRadius;
  out = add(out, len > 1e-6f ? direction(d.x * (r / len), d.y * (r / len), d.z * (r / len)) : direction(r, 0, 0));
}

// Returns the whole face most nearly facing d. transformRef is read without a test, so the
// geometry must have one.
int32_t KtCollisionBox::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& d, KtContactFeature& out,
                                          void*) {
  const KtMatrix4& m = *g->transformRef;
  const KtVector4 l = toLocalDirection(m, d);
  const float a[3] = {std::fabs(l.x), std::fabs(l.y), std::fabs(l.z)};
  // On a tie x comes before y and y before z, so a diagonal direction picks the same face on
  // repeated calls.
  const int axis = (a[0] >= a[1] && a[0] >= a[2]) ? 0 : (a[1] >= a[2] ? 1 : 2);
  const float side = component(l, axis) >= 0.0f ? 1.0f : -1.0f;
  const KtVector4& h = asBox(g).halfExtents;
  // Around the face in the order (u, v), (u, -v), (-u, -v), (-u, v) of its two other axes.
  switch (axis) {
  case 0: faceCorners<0>(m, side, h, out.points); break;
  case 1: faceCorners<1>(m, side, h, out.points); break;
  default: faceCorners<2>(m, side, h, out.points); break;
  }
#if defined(__SSE2__)
  // w cleared in a register: a lane store here would stall the callers' 16-byte loads.
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  _mm_store_ps(&out.normal.x, _mm_and_ps(_mm_load_ps(&m.col[axis].x), xyz));
#else
  out.normal = m.col[axis];
  out.normal.w = 0.0f;
#endif
  out.lineAxis = {0.0f, 0.0f, 0.0f, 1.0f};
  out.count = 4;
  out.lineRadius = 0.0f;
  out.lineLength = 0.0f;
  // The four points are corners of the box without its shell; the shell radius travels separately
  // here.
  out.pointRadius = g->shellRadius;
  out.kind = kContactFeaturePoints;
  // Set when d is within about 8 degrees of the face's axis, the angle whose cosine is 0.99.
  out.faceFlag = alignedWithFace(a[axis], d) ? 1 : 0;
  out.sidePlanesReady = 0;
  return 1;
}
