// Convex shapes against cooked meshes and terrain: candidates into a scratch triangle, the
// convex queries, the type's normal corrections, then the feature manifold.
#include "physics/collision/kt_triangle_source_contacts.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_feature_contacts.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "physics/shapes/kt_collision_triangle_tree.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cmath>
#include <cstring>

using namespace KtPhysicsMath;

namespace {

// What differs between the sources in the per-triangle step.
enum : uint32_t {
  // Runs orientContactNormal on the contact; the mesh and quadtree contacts ask for it.
  kOrient = 1u << 0,
  // Quadtree contacts only: replaces a normal that points against an upward face.
  kGround = 1u << 1,
  // Terrain only: the normal goes through adjustTriangleEdgeNormal, which can also reject the
  // candidate.
  kEdgeFilter = 1u << 2,
  kSheet = 1u << 3,
  kPointOnTriangle = 1u << 4,  // the manifold starts from the triangle's witness
};

// What stays the same for one pair while its candidates are walked. t is a scratch triangle that
// placeTriangle overwrites for each candidate, so its contents hold for one step only.
struct SourceCall {
  KtCollisionGeometry* a;
  KtCollisionGeometry* m;
  KtCollisionTriangle* t;
  // The current pose of a for contacts, the previous one for sweeps.
  const KtMatrix4* transformA;
  // Not null here: the entry points put in a local cache when the caller has none.
  KtVector4* pairCache;
  KtCollisionWorkspace* w;
};

// Fills the scratch triangle in world space. Setting w to 1 lets the translation act on the
// corners; a source without a transform has its corners taken as they are.
void placeTriangle(KtCollisionTriangle* t, const KtCollisionGeometry* source, const KtVector4* local) {
  for (int i = 0; i < 3; ++i) {
    KtVector4 v = local[i];
    v.w = 1.0f;
    t->vertices[i] = source->transformRef != nullptr ? transform(*source->transformRef, v) : v;
  }
}

// The winding decides the side: corners (0,0,0), (0,0,1), (1,0,0) give (0,1,0). A triangle without
// area returns its zero vector instead of dividing by zero.
KtVector4 faceNormalOf(const KtCollisionTriangle* t) {
  const KtVector4 f = cross(sub(t->vertices[1], t->vertices[0]), sub(t->vertices[2], t->vertices[0]));
  const float l = length3(f);
  return l > 0.0f ? scale(f, 1.0f / l) : f;
}

// One candidate's contacts; -1 when the edge filter rejected it.
int32_t contactStep(const SourceCall& c, const KtPhysicsMaterial* material, uint32_t options, uint32_t edgeFlags,
                    KtPhysicsContactConstraint* out, int32_t room, KtPhysicsContactConstraint* pairFirst) {
  KtVector4 wT;
  KtVector4 wA;
  // The solver gets the triangle as its first shape and the convex as its second, so wT lies on
  // the triangle and wA on the convex. A zero return means that this candidate adds nothing.
  if (c.w->solver.closestPoints(c.t, c.a, nullptr, nullptr, nullptr, c.transformA, &KtCollisionTriangle::kSupport,
                                &kPhysicsConvexSupport[c.a->type], c.pairCache, &wT, &wA) == 0)
    return 0;
  // Kept apart because orientContactNormal below answers through wT and wA, while kPointOnTriangle
  // wants the point the solver found.
  const KtVector4 witnessT = wT;
  KtVector4 d = sub(wT, wA);
  d.w = 0.0f;
  float depth = length3(d);
  // Witnesses this close give no usable direction, and the test also keeps the division below away
  // from zero.
  if (depth <= 0.001f) return 0;
  // Points from the convex's witness towards the triangle's.
  KtVector4 normal = scale(d, 1.0f / depth);
  const KtVector4 fN = faceNormalOf(c.t);
  if ((options & kSheet) != 0 && material != nullptr && material->sheet != 0) normal = fN;
  // Runs before the orientation and ground steps, so a rejected candidate leaves before any
  // contact is written.
  if ((options & kEdgeFilter) != 0) {
    uint8_t steep = 0;
    KtPhysics::adjustTriangleEdgeNormal(edgeFlags, fN, normal, nullptr, wT, c.t, c.transformA->col[3], steep);
    if (steep != 0) return -1;
  }
  if ((options & kOrient) != 0)
    (void)KtPhysics::orientContactNormal(c.t->vertices[0], c.transformA->col[3], normal, wT, wA);  // in the outputs
  // Applies when the normal opposes the face and the face is less than about 45 degrees from
  // level, as cos 45 is roughly 0.707. Walls and ceilings keep their normal.
  if ((options & kGround) != 0 && dot3(fN, normal) < 0.0f && fN.y > 0.707f) {
    // Pushed through a floor: back out along the face, not further down.
    normal = fN;
    // Replaces wA with the shape's furthest point against the face normal, so that point and depth
    // match the new normal.
    kPhysicsMarginSupport[c.a->type](c.a, wA, scale(fN, -1.0f), *c.transformA);
    // How far that point lies below the triangle's plane: for a floor at y = 0 and wA.y = -0.3
    // this is (-0.3) * (-1) = 0.3.
    depth = dot3(sub(wA, c.t->vertices[0]), scale(fN, -1.0f));
  }
  // The manifold code receives the scratch triangle as a geometry, so it has to carry the source's
  // body and parent. The material is set per candidate, since triangles of one source can differ.
  c.t->body = c.m->body;
  c.t->material = material;
  c.t->parent = c.m;
  const uint8_t hard = KtPhysics::isHard(c.a) ? 1 : 0;
  const KtVector4& p = (options & kPointOnTriangle) != 0 ? witnessT : wA;
  // out is the next free record and room what is left there, while pairFirst stays at the first
  // record of the pair. The return value is what contactsOver adds up.
  return KtPhysics::generateFeatureContacts(c.a, c.t, kPhysicsSupportFeature[c.a->type],
                                            KtCollisionTriangle::getSupportFeature, p, normal, depth, out, room,
                                            pairFirst, nullptr, nullptr, hard);
}

// One candidate's swept record: 1 written, 0 none.
int32_t sweptStep(const SourceCall& c, const KtMatrix4& previousA, const KtMatrix4& currentA, uint32_t options,
                  uint32_t edgeFlags, const KtPhysicsMaterial* material, KtSweptContact& out) {
  KtVector4 wT;
  KtVector4 wA;
  const KtVector4 fN = faceNormalOf(c.t);
  // First looks for a touch at the previous pose. One found there becomes a record with fraction
  // 0, and the cast further down runs only when there is none.
  if (c.w->solver.closestPoints(c.t, c.a, nullptr, nullptr, nullptr, &previousA, &KtCollisionTriangle::kSupport,
                                &kPhysicsConvexSupport[c.a->type], c.pairCache, &wT, &wA) != 0) {
    KtVector4 d = sub(wT, wA);
    d.w = 0.0f;
    const float depth = length3(d);
    if (depth <= 0.001f) return 0;
    KtVector4 normal = scale(d, 1.0f / depth);
    if ((options & kSheet) != 0 && material != nullptr && material->sheet != 0) normal = fN;
    // Either the edge filter or the orientation step treats the normal here, not both as
    // contactStep allows; kOrient is not consulted.
    if ((options & kEdgeFilter) != 0) {
      uint8_t steep = 0;
      KtPhysics::adjustTriangleEdgeNormal(edgeFlags, fN, normal, nullptr, wT, c.t, previousA.col[3], steep);
      if (steep != 0) return 0;
    } else {
      (void)KtPhysics::orientContactNormal(c.t->vertices[0], previousA.col[3], normal, wT, wA);  // in the outputs
    }
    out.point = wA;
    out.normal = normal;
    out.fraction = 0.0f;
    out.accepted = 0;
    return 1;
  }
  float fraction = 0.0f;
  KtVector4 point;
  KtVector4 normal;
  // Casts from the previous to the current pose. The negated comparison also drops a NaN fraction,
  // and a fraction of 0 is left to the touch test above.
  if (c.w->solver.castConvex(c.t, c.a, nullptr, nullptr, nullptr, nullptr, &previousA, &currentA,
                             &KtCollisionTriangle::kSupport, &kPhysicsConvexSupport[c.a->type], nullptr, nullptr,
                             fraction, point, normal) == 0 ||
      !(fraction > 0.0f))
    return 0;
  // Brought to unit length before the edge filter compares it with the face normal; a zero normal
  // is left alone to avoid dividing by zero.
  const float l = length3(normal);
  if (l > 0.0f) normal = scale(normal, 1.0f / l);
  if ((options & kEdgeFilter) != 0) {
    uint8_t steep = 0;
    KtPhysics::adjustTriangleEdgeNormal(edgeFlags, fN, normal, nullptr, point, c.t, previousA.col[3], steep);
    if (steep != 0) return 0;
  }
  out.point = point;
  out.normal = normal;
  out.fraction = fraction;
  out.accepted = 0;
  return 1;
}

// Inside a simulation the triangle's own material id is looked up in the material table. Without
// one, the mesh's single material stands for all its triangles.
const KtPhysicsMaterial* meshMaterial(const KtCollisionGeometry* m, const KtCookedMeshTriangle* tri) {
  return m->simulation != nullptr ? m->simulation->getMaterialTable().find(tri->materialId) : m->material;
}

void meshCorners(const KtMeshTriangleCandidates& c, const KtCookedMeshTriangle* tri, KtVector4* out) {
  for (int i = 0; i < 3; ++i) {
    float p[3];
    // Vertices lie 16 bytes apart and only the first 12 are read. The size_t factor keeps the
    // offset from being computed in a narrower type, and memcpy makes no demand on the type behind
    // vertexBase.
    memcpy(p, c.vertexBase + 16 * size_t{tri->vertex[i]}, sizeof(p));
    out[i] = point(p[0], p[1], p[2]);
  }
}

// False when the triangle cannot reach a box shape within both shells: the box's own frame
// is tighter than the world box the candidates were gathered with.
bool mayTouchBox(const KtCollisionGeometry* a, const KtMatrix4& at, const KtCollisionTriangle* t) {
  // Other shapes pass straight to the solver. For a box the corners move into its own frame, where
  // it is axis aligned and centred on the origin.
  if (a->type != kPhysicsGeometryBox) return true;
  const KtVector4 v[3] = {toLocalPoint(at, t->vertices[0]), toLocalPoint(at, t->vertices[1]),
                          toLocalPoint(at, t->vertices[2])};
  // Both shells widen the box, so nothing within contact range is lost: a half extent of 1.0 with
  // two shells of 0.05 is tested as 1.1.
  const float r = a->shellRadius + t->shellRadius;
  const KtVector4& h = static_cast<const KtCollisionBox*>(a)->halfExtents;
  const KtVector4 half = direction(h.x + r, h.y + r, h.z + r);
  const KtVector4 centre = point(0.0f, 0.0f, 0.0f);
  return KtPhysics::triangleOverlapsBox(&centre, &half, &v[0], &v[1], &v[2]) != 0;
}

// This cast and the two below check nothing; the geometry's type has to be known before they are
// used.
const KtCollisionMesh& asMesh(const KtCollisionGeometry* g) { return *static_cast<const KtCollisionMesh*>(g); }
const KtCollisionTerrain& asTerrain(const KtCollisionGeometry* g) {
  return *static_cast<const KtCollisionTerrain*>(g);
}
const KtCollisionTriangleTree& asTree(const KtCollisionGeometry* g) {
  return *static_cast<const KtCollisionTriangleTree*>(g);
}

// One candidate of a source: its local corners, material and edge flags.
struct Candidate {
  KtVector4 corners[3];
  const KtPhysicsMaterial* material = nullptr;
  // Mesh and tree candidates keep this default, as only the terrain source sets flags. It works
  // because the loops build a fresh Candidate for each triangle.
  uint32_t edgeFlags = 7;
};

// The candidates each source's query left in the workspace.
struct MeshCandidates {
  const KtCollisionGeometry* mesh;
  // Refers to the workspace's list without copying it, so another mesh gather through the same
  // workspace changes what this source yields.
  const KtMeshTriangleCandidates& c;
  uint32_t count() const { return c.count; }
  void fetch(uint32_t i, Candidate& out) const {
    meshCorners(c, c.triangles[i], out.corners);
    out.material = meshMaterial(mesh, c.triangles[i]);
  }
};
struct TerrainCandidates {
  const KtCollisionTerrain& terrain;
  const KtTriangleSet& set;
  uint32_t count() const { return set.hitCount; }
  void fetch(uint32_t i, Candidate& out) const {
    // The set stores hits as pointers; the terrain turns one back into the index that its corner,
    // material and flag lookups share.
    const uint32_t index = terrain.indexOf(set.hits[i]);
    terrain.getTriangle(index, out.corners);
    out.material = terrain.getMaterial(index);
    out.edgeFlags = terrain.getEdgeFlags(index);
  }
};
struct TreeCandidates {
  const KtCollisionTriangleTree& tree;
  const KtTriangleSet& set;
  uint32_t count() const { return set.hitCount; }
  void fetch(uint32_t i, Candidate& out) const {
    // The hits carry no type of their own. The cast holds for a set that this tree's
    // collectTriangles filled.
    const auto* t = static_cast<const KtCookedSetTriangle*>(set.hits[i]);
    tree.getTriangle(t, out.corners);
    out.material = tree.getMaterial(t);
  }
};

// The contact loop shared by the three sources; a Source needs just count and fetch. It ends when
// the candidates run out or the capacity is used up, so triangles late in the list may get no
// contacts.
template <typename Source>
int32_t contactsOver(const Source& source, const SourceCall& call, uint32_t options, KtPhysicsContactConstraint* out,
                     int32_t capacity) {
  int32_t written = 0;
  for (uint32_t i = 0; i < source.count() && written < capacity; ++i) {
    Candidate c;
    source.fetch(i, c);
    placeTriangle(call.t, call.m, c.corners);
    // A cheap rejection that spares the solver call. It needs the placed corners and the scratch
    // triangle's shell radius.
    if (!mayTouchBox(call.a, *call.transformA, call.t)) continue;
    const int32_t n = contactStep(call, c.material, options, c.edgeFlags, out + written, capacity - written, out);
    // A filtered candidate returns -1, which must not move the write position back.
    if (n > 0) written += n;
  }
  return written;
}

// Answers 1 at the first triangle that overlaps and skips the rest. The solver's cache starts at
// zero here and is carried from one candidate to the next.
template <typename Source>
int32_t overlapOver(const Source& source, KtCollisionGeometry* convex, KtCollisionGeometry* m, KtCollisionTriangle* t,
                    KtCollisionWorkspace* w) {
  KtVector4 cache = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < source.count(); ++i) {
    Candidate c;
    source.fetch(i, c);
    placeTriangle(t, m, c.corners);
    // The convex is taken at its own transformRef, since the overlap entry points receive no pose.
    if (w->solver.overlaps(t, convex, nullptr, nullptr, nullptr, convex->transformRef, &KtCollisionTriangle::kSupport,
                           &kPhysicsConvexSupport[convex->type], &cache) == 1)
      return 1;
  }
  return 0;
}

// Writes at most one record per triangle, so the result of sweptStep can be added directly.
// mayTouchBox is not used here: it looks at a single pose and could drop a triangle that the box
// reaches later in the step.
template <typename Source>
int32_t sweptOver(const Source& source, const SourceCall& call, const KtMatrix4& previous, const KtMatrix4& current,
                  uint32_t options, KtSweptContact* out, int32_t capacity) {
  int32_t written = 0;
  for (uint32_t i = 0; i < source.count() && written < capacity; ++i) {
    Candidate c;
    source.fetch(i, c);
    placeTriangle(call.t, call.m, c.corners);
    written += sweptStep(call, previous, current, options, c.edgeFlags, c.material, out[written]);
  }
  return written;
}

// The motion of the step for the swept queries of a source.
KtVector4 motionBetween(const KtMatrix4& previous, const KtMatrix4& current) {
  // Covers the translation only; a rotation between the two poses does not show in it. With w at 0
  // it is a direction and not a point.
  KtVector4 motion = sub(current.col[3], previous.col[3]);
  motion.w = 0.0f;
  return motion;
}
} // namespace

// Fills the workspace for the overlap functions, which do not gather for themselves. A result of 1
// says that the source type is handled, not that triangles were found; 0 is for other types.
int32_t KtPhysics::gatherSourceTriangles(KtCollisionGeometry* source, KtCollisionGeometry* convex,
                                         KtCollisionWorkspace* w) {
  KtMatrix4 relative;
  if (source->type == kPhysicsGeometryMesh) {
    (void)asMesh(source).collectTriangles(convex, convex->transformRef, &relative, nullptr, w);  // always 0
    return 1;
  }
  if (source->type == kPhysicsGeometryTriangleSet) {
    (void)asTree(source).collectTriangles(convex, convex->transformRef, &relative, nullptr, w);  // the set tells
    return 1;
  }
  if (source->type == kPhysicsGeometryTerrain) {
    (void)asTerrain(source).gatherTriangles(convex, convex->transformRef, &relative, nullptr, w);  // set or nothing
    return 1;
  }
  return 0;
}

// Gathers the mesh triangles near the first shape's current pose, then builds contacts from them.
// The unnamed matrices are ignored: the mesh is placed by its own transformRef.
int32_t KtPhysics::convexMeshContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                      KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                      const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                      const KtMatrix4*, KtCollisionWorkspace* w) {
  KtVector4 ownCache = {0.0f, 0.0f, 0.0f, 0.0f};
  if (pairCache == nullptr) pairCache = &ownCache;  // the solver always warm-starts from one
  const KtMatrix4& a = KtCollisionGeometry::currentTransform(currentFirst, first);
  KtMatrix4 relative;
  (void)asMesh(second).collectTriangles(first, &a, &relative, nullptr, w);  // always 0
  // Has to be set before the loop, because mayTouchBox and the solver both see the shell through
  // the scratch triangle.
  w->scratchTriangle.shellRadius = second->shellRadius;
  const SourceCall call{first, second, &w->scratchTriangle, &a, pairCache, w};
  return contactsOver(MeshCandidates{second, w->meshCandidates}, call, kOrient | kPointOnTriangle, out, capacity);
}

// Works on the candidates already in the workspace, so a gather for the same pair has to come
// first.
int32_t KtPhysics::convexMeshOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                     KtCollisionWorkspace* w) {
  const KtMeshTriangleCandidates& c = w->meshCandidates;
  // The list does not name its mesh, so the vertex pointer tells whether it belongs to this one.
  // Leftovers from another mesh count as no overlap.
  if (c.count == 0 || c.vertexBase != asMesh(second).vertices) return 0;
  w->scratchTriangle.shellRadius = second->shellRadius;
  return overlapOver(MeshCandidates{second, c}, first, second, &w->scratchTriangle, w);
}

// Gathers from the previous pose along the motion of the step, so triangles between the two poses
// become candidates too.
int32_t KtPhysics::convexMeshSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                           const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                           const KtMatrix4*, const KtMatrix4*, KtSweptContact* out, int32_t capacity,
                                           KtVector4* pairCache, KtCollisionWorkspace* w) {
  KtVector4 ownCache = {0.0f, 0.0f, 0.0f, 0.0f};
  if (pairCache == nullptr) pairCache = &ownCache;  // the solver always warm-starts from one
  // Leaves before the gather, so the candidates already in the workspace survive this early
  // return.
  if (capacity <= 0 || !isHard(first)) return 0;
  const KtMatrix4& previous = KtCollisionGeometry::currentTransform(previousFirst, first);
  const KtMatrix4& current = KtCollisionGeometry::currentTransform(currentFirst, first);
  const KtVector4 motion = motionBetween(previous, current);
  KtMatrix4 relative;
  (void)asMesh(second).collectTriangles(first, &previous, &relative, &motion, w);  // always 0
  w->scratchTriangle.shellRadius = second->shellRadius;
  const SourceCall call{first, second, &w->scratchTriangle, &previous, pairCache, w};
  return sweptOver(MeshCandidates{second, w->meshCandidates}, call, previous, current, 0, out, capacity);
}

// Follows the mesh version, but the candidates arrive in a triangle set that belongs to the
// terrain and brings its own scratch triangle. The edge filter takes the place of the orientation
// step.
int32_t KtPhysics::convexTerrainContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                         KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                         const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                         const KtMatrix4*, KtCollisionWorkspace* w) {
  KtVector4 ownCache = {0.0f, 0.0f, 0.0f, 0.0f};
  if (pairCache == nullptr) pairCache = &ownCache;  // the solver always warm-starts from one
  // Starts the sets afresh, so those of an earlier pair can no longer be relied on after this
  // call. The gather that follows needs at least one set to exist.
  w->triangleSetsUsed = 0;
  if (w->triangleSetCount == 0) return 0;
  const KtMatrix4& a = KtCollisionGeometry::currentTransform(currentFirst, first);
  KtMatrix4 relative;
  (void)asTerrain(second).gatherTriangles(first, &a, &relative, nullptr, w);  // the set tells
  KtTriangleSet* set = w->findTriangleSet(second);
  // The gather's return value is ignored; whether a set for this terrain can be found is what
  // counts.
  if (set == nullptr) return 0;
  const SourceCall call{first, second, &set->scratchTriangle, &a, pairCache, w};
  return contactsOver(TerrainCandidates{asTerrain(second), *set}, call, kEdgeFilter, out, capacity);
}

// Reads the set that an earlier gather left for this terrain. Without one, or with no hits in it,
// the answer is 0.
int32_t KtPhysics::convexTerrainOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                        KtCollisionWorkspace* w) {
  KtTriangleSet* set = w->findTriangleSet(second);
  if (set == nullptr || set->hitCount == 0) return 0;
  return overlapOver(TerrainCandidates{asTerrain(second), *set}, first, second, &set->scratchTriangle, w);
}

// The solver and the edge filter look at the previous pose, and the cast runs from there to the
// current one. Soft shapes get no swept records from terrain.
int32_t KtPhysics::convexTerrainSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                              const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                              const KtMatrix4*, const KtMatrix4*, KtSweptContact* out,
                                              int32_t capacity, KtVector4* pairCache, KtCollisionWorkspace* w) {
  KtVector4 ownCache = {0.0f, 0.0f, 0.0f, 0.0f};
  if (pairCache == nullptr) pairCache = &ownCache;  // the solver always warm-starts from one
  if (capacity <= 0 || !isHard(first)) return 0;
  w->triangleSetsUsed = 0;
  if (w->triangleSetCount == 0) return 0;
  const KtMatrix4& previous = KtCollisionGeometry::currentTransform(previousFirst, first);
  const KtMatrix4& current = KtCollisionGeometry::currentTransform(currentFirst, first);
  const KtVector4 motion = motionBetween(previous, current);
  KtMatrix4 relative;
  (void)asTerrain(second).gatherTriangles(first, &previous, &relative, &motion, w);  // the set tells
  KtTriangleSet* set = w->findTriangleSet(second);
  if (set == nullptr) return 0;
  const SourceCall call{first, second, &set->scratchTriangle, &previous, pairCache, w};
  return sweptOver(TerrainCandidates{asTerrain(second), *set}, call, previous, current, kEdgeFilter, out, capacity);
}

// Quadtree contacts use the orientation step and then the ground step, so a shape sunk into an
// upward face is pushed out along that face. The edge filter stays off and the manifold starts
// from the convex's point.
int32_t KtPhysics::convexQuadtreeContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                          KtPhysicsContactConstraint* out, int32_t capacity, KtVector4* pairCache,
                                          const KtMatrix4*, const KtMatrix4* currentFirst, const KtMatrix4*,
                                          const KtMatrix4*, KtCollisionWorkspace* w) {
  KtVector4 ownCache = {0.0f, 0.0f, 0.0f, 0.0f};
  if (pairCache == nullptr) pairCache = &ownCache;  // the solver always warm-starts from one
  w->triangleSetsUsed = 0;
  if (w->triangleSetCount == 0) return 0;
  const KtMatrix4& a = KtCollisionGeometry::currentTransform(currentFirst, first);
  KtMatrix4 relative;
  (void)asTree(second).collectTriangles(first, &a, &relative, nullptr, w);  // the set tells
  KtTriangleSet* set = w->findTriangleSet(second);
  if (set == nullptr) return 0;
  const SourceCall call{first, second, &set->scratchTriangle, &a, pairCache, w};
  return contactsOver(TreeCandidates{asTree(second), *set}, call, kOrient | kGround, out, capacity);
}

// As with terrain, this depends on a set gathered earlier for the same tree and does not gather
// one.
int32_t KtPhysics::convexQuadtreeOverlap(KtCollisionGeometry* first, KtCollisionGeometry* second, KtVector4*,
                                         KtCollisionWorkspace* w) {
  KtTriangleSet* set = w->findTriangleSet(second);
  if (set == nullptr || set->hitCount == 0) return 0;
  return overlapOver(TreeCandidates{asTree(second), *set}, first, second, &set->scratchTriangle, w);
}

int32_t KtPhysics::convexQuadtreeSweptContacts(KtCollisionGeometry* first, KtCollisionGeometry* second,
                                               const KtMatrix4* previousFirst, const KtMatrix4* currentFirst,
                                               const KtMatrix4*, const KtMatrix4*, KtSweptContact* out,
                                               int32_t capacity, KtVector4* pairCache, KtCollisionWorkspace* w) {
  KtVector4 ownCache = {0.0f, 0.0f, 0.0f, 0.0f};
  if (pairCache == nullptr) pairCache = &ownCache;  // the solver always warm-starts from one
  // Unlike the other sources the quadtree set runs for soft shapes too.
  if (capacity <= 0) return 0;
  // Reset before the gather, as in the contact version, so the set found below comes from this
  // sweep and not from an earlier pair.
  w->triangleSetsUsed = 0;
  if (w->triangleSetCount == 0) return 0;
  const KtMatrix4& previous = KtCollisionGeometry::currentTransform(previousFirst, first);
  const KtMatrix4& current = KtCollisionGeometry::currentTransform(currentFirst, first);
  const KtVector4 motion = motionBetween(previous, current);
  KtMatrix4 relative;
  (void)asTree(second).collectTriangles(first, &previous, &relative, &motion, w);  // the set tells
  KtTriangleSet* set = w->findTriangleSet(second);
  if (set == nullptr) return 0;
  const SourceCall call{first, second, &set->scratchTriangle, &previous, pairCache, w};
  // With no options set, a touch at the previous pose still gets the orientation step inside
  // sweptStep, while a cast normal is only brought to unit length.
  return sweptOver(TreeCandidates{asTree(second), *set}, call, previous, current, 0, out, capacity);
}
