// Collision workspaces: storage of one collision job, the pair gate, contact and swept-contact
// generation for the pairs dealt to it, and overlap gathering.
#include "physics/collision/kt_collision_workspace.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_triangle_source_contacts.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_physics_object.h"
#include "physics/solver/kt_physics_joint_base.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace KtPhysicsMath;

namespace {
namespace Flags = KtCollisionGeometryFlags;

// Returns raw 16-byte aligned memory; no constructor runs. Null means either a zero count or a
// failed allocation, so create() looks at the count as well as the pointer.
template <typename T> T* allocateArray(KtIAllocPool* heap, uint32_t count) {
  if (count == 0) return nullptr;
  return static_cast<T*>(heap->allocateAligned(static_cast<uint32_t>(sizeof(T)) * count, 16));
}

// The body's joints are spread over two lists, one for joints where it is side A and one where it
// is side B, so both are searched. The other end is compared by address alone, which lets callers
// pass a body or a fixed object. Broken joints do not link.
bool jointLinks(const KtPhysicsSimBody* body, const void* other) {
  for (const KtPhysicsJointBase* j = body->jointsAsA; j != nullptr; j = j->nextInA)
    if (j->broken == 0 && j->bodyB == other) return true;
  for (const KtPhysicsJointBase* j = body->jointsAsB; j != nullptr; j = j->nextInB)
    if (j->broken == 0 && j->bodyA == other) return true;
  return false;
}

// Displacement of the centre of mass over the step. It is zero for anything that is not a
// simulated dynamic body, so a nonzero result also tells correctSweptRecord that g->body may be
// read.
KtVector4 motionOf(const KtCollisionGeometry* g) {
  if (!KtPhysicsSimBody::isSimulated(g->body) || !g->body->hasKind(KtPhysicsBodyKindFlags::dynamic)) return KtVector4{};
  KtVector4 m = sub(g->body->comFrame.col[3], g->body->previousComFrame.col[3]);
  m.w = 0.0f;
  return m;
}

// The step's start pose: the current matrix moved back by the body's motion.
KtMatrix4 previousOf(const KtCollisionGeometry* g) {
  // A geometry without a transform starts from the default matrix.
  KtMatrix4 m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4();
  if (KtPhysicsSimBody::isSimulated(g->body)) {
    // Just the translation is moved back; the rotation stays the current one. If the body went
    // from x = 4 to x = 5, a geometry now at x = 7 starts at x = 6.
    const KtVector4 back = sub(g->body->referenceFrame.col[3], g->body->previousReferenceFrame.col[3]);
    m.col[3] = sub(m.col[3], direction(back.x, back.y, back.z));
  }
  return m;
}

const KtMatrix4* currentOf(const KtCollisionGeometry* g) { return g->transformRef; }
} // namespace

// Builds the whole workspace or returns null; a partial one is not handed out. The simulation's
// allocator supplies every block and is used again to free them, so the simulation must outlive
// the workspace.
KtCollisionWorkspace* KtCollisionWorkspace::create(const KtCollisionWorkspaceDesc& d) {
  KtIAllocPool* heap = d.simulation->allocator;
  void* memory = heap->allocateAligned(sizeof(KtCollisionWorkspace), 16);
  if (memory == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no room for a collision workspace");  // null answers it
    return nullptr;
  }
  auto* w = new (memory) KtCollisionWorkspace();
  w->simulation = d.simulation;
  w->contactsPerPair = d.contactsPerPair;
  w->contactCapacity = d.contactCapacity;
  w->sweptCapacity = d.sweptCapacity;
  w->overlapCapacity = d.overlapCapacity;
  w->contacts = allocateArray<KtPhysicsContactConstraint>(heap, d.contactCapacity);
  w->sweptContacts = allocateArray<KtSweptContact>(heap, d.sweptCapacity);
  w->overlapList = allocateArray<KtCollisionGeometry*>(heap, d.overlapCapacity);
  w->triangleSets = allocateArray<KtTriangleSet>(heap, d.triangleSetCount);
  // A null array is a failure just when its capacity is not zero.
  const bool ok = (d.contactCapacity == 0 || w->contacts != nullptr) &&
                  (d.sweptCapacity == 0 || w->sweptContacts != nullptr) &&
                  (d.overlapCapacity == 0 || w->overlapList != nullptr) &&
                  (d.triangleSetCount == 0 || w->triangleSets != nullptr);
  // The first pair's room is ready at once (routines may be called on it directly); the rest is
  // built as pairs first reach it, so a world sized for thousands of contacts commits few pages.
  // Swept records are plain data that a routine writes whole before handing them back, and a
  // triangle set (9 KB with its stamp table) is built when first taken.
  if (w->contacts != nullptr) w->buildContacts(d.contactsPerPair);
  // The count is set after the array is known to exist, so with a failed allocation
  // takeTriangleSet has nothing to hand out.
  if (w->triangleSets != nullptr) w->triangleSetCount = d.triangleSetCount;
  // destroy copes with the half-filled workspace because the destructor tests each pointer and
  // counts the objects really built.
  if (!ok) {
    destroy(w);
    (void)KT_FAIL(KtErr::kNoMemory, "no room for collision workspace storage");  // null answers it
    return nullptr;
  }
  // One block holds every set's two lists: a block each would put a heap header, and so a
  // committed page, beside every list.
  const uint64_t listWords = static_cast<uint64_t>(d.triangleSetCapacity) * 2u * w->triangleSetCount;
  // The size is worked out in 64 bits because allocateArray multiplies in 32. Four sets of
  // capacity 256 need 2048 pointers, or 16384 bytes with 8-byte pointers. A size over the limit
  // skips the allocation, and the null list then fails the next test.
  if (listWords > 0 && listWords * sizeof(void*) <= 0xFFFFFFFFu)
    w->triangleLists = allocateArray<const void*>(heap, static_cast<uint32_t>(listWords));
  if (listWords > 0 && w->triangleLists == nullptr) {
    destroy(w);
    (void)KT_FAIL(KtErr::kNoMemory, "no room for triangle sets");  // null answers it
    return nullptr;
  }
  w->triangleSetCapacity = d.triangleSetCapacity;
  // Aims the write cursors at the new arrays and clears the lists, so it has to come after the
  // allocations.
  w->reset();
  return w;
}

// The heap pointer is read first, since w's members cannot be used once its destructor has run.
// Null is accepted.
void KtCollisionWorkspace::destroy(KtCollisionWorkspace* w) {
  if (w == nullptr) return;
  KtIAllocPool* heap = w->simulation->allocator;
  w->~KtCollisionWorkspace();
  (void)heap->deallocate(w);  // came from this heap
}

// Destructors run for the contacts and triangle sets that were built; the slots beyond
// contactsBuilt and triangleSetsBuilt are still raw memory. Swept records and the pointer lists
// are freed without destructor calls.
KtCollisionWorkspace::~KtCollisionWorkspace() {
  if (simulation == nullptr) return;  // a storage-less workspace owns nothing
  KtIAllocPool* heap = simulation->allocator;
  if (contacts != nullptr) {
    for (uint32_t i = 0; i < contactsBuilt; ++i) contacts[i].~KtPhysicsContactConstraint();
    (void)heap->deallocate(contacts);  // came from this heap
  }
  if (triangleSets != nullptr) {
    for (uint32_t i = 0; i < triangleSetsBuilt; ++i) triangleSets[i].~KtTriangleSet();
    (void)heap->deallocate(triangleSets);  // came from this heap
  }
  if (triangleLists != nullptr) (void)heap->deallocate(triangleLists);  // came from this heap
  if (sweptContacts != nullptr) (void)heap->deallocate(sweptContacts);  // came from this heap
  if (overlapList != nullptr) (void)heap->deallocate(overlapList);      // came from this heap
}

// Constructs contacts up to end, clamped to the capacity, and skips those already built. With 64
// built and an end of 74 it builds ten; with an end of 50 it does nothing.
void KtCollisionWorkspace::buildContacts(uint32_t end) {
  if (end > contactCapacity) end = contactCapacity;
  // A contact built late starts as one built with the workspace and reset with it.
  for (; contactsBuilt < end; ++contactsBuilt) new (&contacts[contactsBuilt]) KtPhysicsContactConstraint();
}

// Rewinds to the start of the array. The contacts stay constructed, so contactsBuilt is not
// touched.
void KtCollisionWorkspace::resetContactStorage() {
  contactCursor = contacts;
  contactsUsed = 0;
}

void KtCollisionWorkspace::resetSweptStorage() {
  sweptCursor = sweptContacts;
  sweptUsed = 0;
}

// Brings the workspace back to empty while keeping its memory. The work on contacts, swept records
// and triangle sets follows how many have been touched so far, not the capacities.
void KtCollisionWorkspace::reset() {
  solver.reset();
  for (uint32_t i = 0; i < contactsBuilt; ++i) contacts[i].reset(1);
  // sweptWritten is a high-water mark that also covers vetoed records, which sweptUsed does not
  // count.
  for (uint32_t i = 0; i < sweptWritten; ++i) sweptContacts[i] = KtSweptContact();
  resetContactStorage();
  resetSweptStorage();
  // The pairs are merely linked here, not owned, so dropping the list frees nothing.
  pairList = nullptr;
  pairTail = nullptr;
  if (overlapList != nullptr) memset(overlapList, 0, sizeof(KtCollisionGeometry*) * overlapCapacity);
  overlapCount = 0;
  triangleSetsUsed = 0;
  // The stamp and its table are left alone, because takeTriangleSet moves to a new stamp value on
  // each take.
  for (uint32_t i = 0; i < triangleSetsBuilt; ++i) {
    KtTriangleSet& set = triangleSets[i];
    set.boundsMin = KtVector4{};
    set.boundsMax = KtVector4{};
    set.owner = nullptr;
    set.hitCount = 0;
    set.candidateCount = 0;
  }
}

// Decides whether two geometries must ignore each other. Each side's filter is asked with its own
// handle first, and either one can exclude the pair. After that come a shared body and an unbroken
// joint.
int32_t KtCollisionWorkspace::isPairExcluded(const KtCollisionGeometry* a, const KtCollisionGeometry* b) {
  if (a->pairFilter != nullptr && a->pairFilter(a->handle, b->handle) != 0) return 1;
  if (b->pairFilter != nullptr && b->pairFilter(b->handle, a->handle) != 0) return 1;
  // Equal bodies may both be null. Two geometries without a body are not excluded, while two on
  // the same body are.
  if (a->body == b->body) return a->body != nullptr ? 1 : 0;
  if (a->body != nullptr && b->body != nullptr) return jointLinks(a->body, b->body) ? 1 : 0;
  // A joint can tie a body to a fixed object, so a body against a fixed object is looked up from
  // the body's side.
  if (a->body != nullptr && b->fixedObject != nullptr) return jointLinks(a->body, b->fixedObject) ? 1 : 0;
  if (b->body != nullptr && a->fixedObject != nullptr) return jointLinks(b->body, a->fixedObject) ? 1 : 0;
  return 0;
}

// Both generation passes go through this gate before calling a routine. A true result also means
// that the routine for the pass is not null, which is why the callers do not test it again.
bool KtCollisionWorkspace::passesGate(const KtPhysicsBroadphasePair* pair, const KtNarrowPhaseEntry& entry,
                                      bool swept) const {
  const KtCollisionGeometry* a = pair->first;
  const KtCollisionGeometry* b = pair->second;
  if (!a->hasFlag(Flags::rayQueryable) || !b->hasFlag(Flags::rayQueryable)) return false;
  // Sensors make no contacts, but gatherOverlap has no such test, so they can still be found as
  // overlaps.
  if (a->hasFlag(Flags::sensor) || b->hasFlag(Flags::sensor)) return false;
  if (isPairExcluded(a, b) != 0) return false;
  // a body moved by transform that reports its contacts makes them as a moving body would, but
  // no swept correction: nothing of its contacts is ever solved
  const auto reportsOnly = [](const KtPhysicsSimBody* body) {
    return body != nullptr && body->hasState(KtPhysicsBodyStateFlags::reportsContacts) && !KtPhysicsSimBody::isSimulated(body);
  };
  if (swept && (reportsOnly(a->body) || reportsOnly(b->body))) return false;
  // At least one side needs a body that takes world forces or reports contacts; otherwise nobody
  // would use the result.
  const auto makes = [](const KtPhysicsSimBody* body) {
    return body != nullptr && (body->hasKind(KtPhysicsBodyKindFlags::worldForces) ||
                               body->hasState(KtPhysicsBodyStateFlags::reportsContacts));
  };
  const bool aMakes = makes(a->body);
  const bool bMakes = makes(b->body);
  if (!aMakes && !bMakes) return false;
  return swept ? entry.sweptRoutine != nullptr : entry.contactRoutine != nullptr;
}

// Runs the contact routine for one pair and records where its contacts lie. The pair's result is
// cleared first, so each early return leaves it with no contacts instead of those of an earlier
// step.
int32_t KtCollisionWorkspace::generatePairContacts(KtPhysicsBroadphasePair* pair,
                                                   const KtPhysicsCollisionSystem& system) {
  pair->contacts = nullptr;
  pair->contactCount = 0;
  const KtNarrowPhaseEntry& entry = system.getEntry(pair->first->type, pair->second->type);
  if (!passesGate(pair, entry, false)) return 0;
  const uint32_t left = contactCapacity - contactsUsed;
  // The pair gets its usual share or whatever is left. With a capacity of 100, 90 used and 16 per
  // pair, the room is 10.
  const uint32_t room = contactsPerPair < left ? contactsPerPair : left;
  if (room == 0) return 0;
  // Contacts must be constructed before the routine writes into them.
  buildContacts(contactsUsed + room);
  // A swapped entry holds a routine that expects the two types in the opposite order, so the
  // geometries and their matrices are exchanged together.
  KtCollisionGeometry* first = entry.swapped != 0 ? pair->second : pair->first;
  KtCollisionGeometry* second = entry.swapped != 0 ? pair->first : pair->second;
  const KtMatrix4 previousFirst = previousOf(first);
  const KtMatrix4 previousSecond = previousOf(second);
  const int32_t n = entry.contactRoutine(first, second, contactCursor, static_cast<int32_t>(room), &pair->cache,
                                         &previousFirst, currentOf(first), &previousSecond, currentOf(second), this);
  if (n <= 0) return 0;
  pair->contacts = contactCursor;
  pair->contactCount = static_cast<uint16_t>(n);
  // The cursor moves by the number written, not by the room offered, so contacts stay packed and
  // unused room goes to the next pair.
  contactCursor += n;
  contactsUsed += static_cast<uint32_t>(n);
  return 1;
}

// Pairs draw on one shared array in list order, so once it is full the later pairs end with no
// contacts.
void KtCollisionWorkspace::generateListContacts(const KtPhysicsCollisionSystem& system) {
  for (KtPhysicsBroadphasePair* pair = pairList; pair != nullptr; pair = pair->workspaceNext)
    (void)generatePairContacts(pair, system);  // the pair records its own result
}

// Replaces the record's contact data with corrected centre-of-mass positions for both bodies:
// first in point, second in normal. Code that reads an accepted record must treat the two fields
// that way. A rejected record keeps its point and normal.
void KtCollisionWorkspace::correctSweptRecord(KtSweptContact& record, const KtCollisionGeometry* first,
                                              const KtCollisionGeometry* second) const {
  const KtVector4 m1 = motionOf(first);
  const KtVector4 m2 = motionOf(second);
  const KtVector4 n = record.normal;
  record.accepted = 0;
  const float approach = dot3(sub(m1, m2), n);
  // Negative means the bodies close in along n, so n points from second towards first. The negated
  // test also rejects NaN.
  if (!(approach < 0.0f)) return;
  record.accepted = 1;
  const float f = record.fraction < 1.0f ? record.fraction : 1.0f;
  // A side that did not move takes no part in the correction, whatever its mass. With inverse
  // masses 1 and 3 and both moving, the shares are 0.25 and 0.75; if second is still, first takes
  // it all. A total of zero is replaced by 1 to avoid dividing by zero.
  const float inv1 = m1.x != 0.0f || m1.y != 0.0f || m1.z != 0.0f ? first->body->inverseMass : 0.0f;
  const float inv2 = m2.x != 0.0f || m2.y != 0.0f || m2.z != 0.0f ? second->body->inverseMass : 0.0f;
  const float total = inv1 + inv2 > 0.0f ? inv1 + inv2 : 1.0f;
  auto corrected = [&](const KtCollisionGeometry* g, const KtVector4& m, float share, float side) {
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) return KtVector4{};
    // The share of the approach along n is taken back over the part of the step after contact.
    const KtVector4 q = scale(n, -approach * share * side);
    // Take n = (0, 1, 0), motion (0, -2, 0), a share of 1, a fraction of 0.5 and a start height of
    // 10. The approach is -2, so q is (0, 2, 0) and cancels the motion after contact. The height
    // becomes 10 - 0.985 + 0 + 0.0025 = 9.0175. The last term pushes the bodies slightly apart.
    KtVector4 p = g->body->previousComFrame.col[3];
    p = add(p, scale(m, 0.985f * f));
    p = add(p, scale(add(m, q), 0.985f * (1.0f - f)));
    p = add(p, scale(n, 0.0025f * side));
    p.w = 1.0f;
    return p;
  };
  // Opposite side signs send the two corrections in opposite directions along n.
  const KtVector4 p1 = corrected(first, m1, inv1 / total, 1.0f);
  const KtVector4 p2 = corrected(second, m2, inv2 / total, -1.0f);
  record.point = p1;
  record.normal = p2;
}

// The swept counterpart of the contact pass, for the same pair list. A sweptCount of -1 marks a
// pair without a swept result.
void KtCollisionWorkspace::generateSweptContacts(const KtPhysicsCollisionSystem& system) {
  for (KtPhysicsBroadphasePair* pair = pairList; pair != nullptr; pair = pair->workspaceNext) {
    pair->sweptContacts = nullptr;
    pair->sweptCount = -1;
    // Continues instead of stopping, so the remaining pairs still have their old results cleared.
    if (sweptUsed >= sweptCapacity) continue;
    const KtNarrowPhaseEntry& entry = system.getEntry(pair->first->type, pair->second->type);
    if (!passesGate(pair, entry, true)) continue;
    KtCollisionGeometry* first = entry.swapped != 0 ? pair->second : pair->first;
    KtCollisionGeometry* second = entry.swapped != 0 ? pair->first : pair->second;
    const KtMatrix4 previousFirst = previousOf(first);
    const KtMatrix4 previousSecond = previousOf(second);
    const int32_t n = entry.sweptRoutine(first, second, &previousFirst, currentOf(first), &previousSecond,
                                         currentOf(second), sweptCursor, static_cast<int32_t>(sweptCapacity - sweptUsed),
                                         &pair->cache, this);
    if (n <= 0) continue;
    // Raises the mark before the veto is known, since the records are already written and reset()
    // has to clear them.
    const uint32_t reached = sweptUsed + std::min(static_cast<uint32_t>(n), sweptCapacity - sweptUsed);
    if (reached > sweptWritten) sweptWritten = reached;
    bool vetoed = false;
    const KtPhysicsMaterial* materials[2] = {first->material, second->material};
    // Either material can veto the pair, and the second is not asked once the first has done so.
    for (const KtPhysicsMaterial* m : materials)
      if (!vetoed && m != nullptr && m->sweptVeto != nullptr && m->sweptVeto(pair, m->userWordB) != 0) vetoed = true;
    // The cursor has not moved yet, so the next pair overwrites the vetoed records.
    if (vetoed) continue;
    // Records are corrected in place before the pair points to them.
    for (int32_t i = 0; i < n; ++i) correctSweptRecord(sweptCursor[i], first, second);
    pair->sweptContacts = sweptCursor;
    pair->sweptCount = static_cast<int8_t>(n);
    sweptCursor += n;
    sweptUsed += static_cast<uint32_t>(n);
  }
}

// Fills overlapList with the partners of g from its existing broad-phase pairs, replacing the
// previous result. A pair hangs on one list of each geometry, so g's first and second lists are
// both walked. It stops quietly once the list is full.
void KtCollisionWorkspace::gatherOverlaps(const KtCollisionGeometry* g, const KtPhysicsCollisionSystem& system,
                                          bool precise, bool skipTriangleSources, bool needSimulatedBody,
                                          bool needFixedOwner) {
  overlapCount = 0;
  triangleSetsUsed = 0;
  const OverlapQuery query{precise, skipTriangleSources, needSimulatedBody, needFixedOwner};
  for (int side = 0; side < 2; ++side) {
    for (KtPhysicsBroadphasePair* pair = side == 0 ? g->firstPairs : g->secondPairs; pair != nullptr;
         pair = side == 0 ? pair->firstNext : pair->secondNext) {
      if (overlapCount >= overlapCapacity) return;
      gatherOverlap(g, side == 0 ? pair->second : pair->first, pair, system, query);
    }
  }
}

// Adds partner if it passes the query. Flag and ownership tests come first, and the pair filters
// and overlap routine last. Without precise, a broad-phase pair is enough. The caller has already
// made sure that there is room for one more entry.
void KtCollisionWorkspace::gatherOverlap(const KtCollisionGeometry* g, KtCollisionGeometry* partner,
                                         KtPhysicsBroadphasePair* pair, const KtPhysicsCollisionSystem& system,
                                         const OverlapQuery& query) {
  if (!partner->hasFlag(Flags::rayQueryable)) return;
  const int32_t t = partner->type;
  if (query.skipTriangleSources &&
      (t == kPhysicsGeometryTriangleSet || t == kPhysicsGeometryWideTerrain || t == kPhysicsGeometryTerrain))
    return;
  if (query.needFixedOwner && partner->fixedObject == nullptr) return;
  if (query.needSimulatedBody && !KtPhysicsSimBody::isSimulated(partner->body)) return;
  if (isPairExcluded(g, partner) != 0) return;
  if (query.precise) {
    const KtNarrowPhaseEntry& entry = system.getEntry(g->type, partner->type);
    if (entry.overlapRoutine == nullptr) return;
    // The routines take non-const geometry, so const is cast away to pass g in either position.
    auto* self = const_cast<KtCollisionGeometry*>(g);
    KtCollisionGeometry* first = entry.swapped != 0 ? partner : self;
    KtCollisionGeometry* second = entry.swapped != 0 ? self : partner;
    // Triangle-source tests read the candidates of the same query, run just before.
    triangleSetsUsed = 0;
    (void)KtPhysics::gatherSourceTriangles(second, first, this);  // 0 for the convex pairs
    // Just a result of exactly 1 counts as an overlap.
    if (entry.overlapRoutine(first, second, &pair->cache, this) != 1) return;
  }
  overlapList[overlapCount++] = partner;
}

// Hands out the next set, or null when all are taken. Sets are used in order, so building one when
// the used count reaches the built count is enough.
KtTriangleSet* KtCollisionWorkspace::takeTriangleSet() {
  if (triangleSetsUsed >= triangleSetCount) return nullptr;
  if (triangleSetsUsed == triangleSetsBuilt) buildTriangleSet(triangleSetsBuilt++);
  KtTriangleSet& set = triangleSets[triangleSetsUsed++];
  // Raising the stamp makes marks from earlier uses stale without clearing the table. At the limit
  // the table is wiped and counting restarts at 1, so a zeroed entry does not match the current
  // stamp.
  if (set.stamp < kTriangleSetStampLimit) {
    ++set.stamp;
  } else {
    memset(set.stamps, 0, sizeof(set.stamps));
    set.stamp = 1;
  }
  return &set;
}

// Each set owns two neighbouring slices of the shared block. With a capacity of 100, set 3 has its
// hits at offset 600 and its candidates at 700, ending at 800 where set 4 begins.
void KtCollisionWorkspace::buildTriangleSet(uint32_t index) {
  KtTriangleSet& set = *new (&triangleSets[index]) KtTriangleSet();
  if (triangleLists != nullptr) {
    set.hits = triangleLists + 2u * index * triangleSetCapacity;
    set.candidates = set.hits + triangleSetCapacity;
  }
  set.capacity = triangleSetCapacity;
}

// Searches just the sets taken since the last rewind, because those beyond triangleSetsUsed may
// still name an owner from earlier work.
KtTriangleSet* KtCollisionWorkspace::findTriangleSet(const KtCollisionGeometry* owner) {
  for (uint32_t i = 0; i < triangleSetsUsed; ++i)
    if (triangleSets[i].owner == owner) return &triangleSets[i];
  return nullptr;
}
