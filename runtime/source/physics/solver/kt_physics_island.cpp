// Island records: one-body islands, growing and merging, waking, sleeping and parking,
// trimming an oversize island by distance, and numbering it for a solve.
#include "physics/solver/kt_physics_island.h"

#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <algorithm>
#include <cfloat>

namespace {
namespace State = KtPhysicsBodyStateFlags;
// Keeps each island's members on two linked chains, bodies through nextInIsland and constraints
// through islandNext, each with a tail pointer. Every body carries its own island record; once
// absorbed, that record's representative leads to the one holding the chains, and find follows it.
// Before a solve, limitSize may mark bodies as left out and disable their constraints, so
// prepareSolve has to number the bodies after it.
constexpr uint32_t kTrimBatch = 20;

void zeroVelocities(KtPhysicsSimBody* body) {
  body->linearVelocity = {};
  body->angularVelocity = {};
}

void resetChain(KtPhysicsIsland* island, KtPhysicsSimBody* body) {
  island->firstConstraint = nullptr;
  island->lastConstraint = nullptr;
  island->firstBody = body;
  island->lastBody = body;
  body->nextInIsland = nullptr;  // the chain ends at its only body
  island->nextIsland = nullptr;
  island->previousIsland = nullptr;
  island->representative = island;
  island->bodyCount = 1;
  island->constraintCount = 0;
  island->valid = 1;
}

bool leftOut(const KtPhysicsSimBody* body) { return body != nullptr && body->hasState(State::leftOut); }

// Every constraint still in the solve that touches a body left out goes out too.
uint32_t dropConstraints(KtPhysicsIsland* island) {
  uint32_t dropped = 0;
  for (KtPhysicsConstraintRecord* c = island->firstConstraint; c != nullptr; c = c->islandNext) {
    // Constraints already disabled are skipped, so each is counted once over all batches and
    // limitSize can subtract the results.
    if ((c->flags & kPhysicsConstraintDisabled) != 0) continue;
    const auto* a = static_cast<const KtPhysicsSimBody*>(c->bodyA);
    const auto* b = c->bStatic == 0 ? static_cast<const KtPhysicsSimBody*>(c->bodyB) : nullptr;
    if (!leftOut(a) && !leftOut(b)) continue;
    c->flags |= kPhysicsConstraintDisabled;
    c->clearForce();
    ++dropped;
  }
  return dropped;
}
} // namespace

// Copies the bodies' current numbers, with -1 for a missing body or a static B, so the bodies must
// be numbered first.
void KtPhysicsConstraintRecord::updateSolverIndices() {
  solverIndexA = bodyA != nullptr ? static_cast<const KtPhysicsSimBody*>(bodyA)->solverIndex : -1;
  solverIndexB = (bodyB == nullptr || bStatic != 0) ? -1 : static_cast<const KtPhysicsSimBody*>(bodyB)->solverIndex;
}

void KtPhysicsIsland::init(KtPhysicsIsland* island, KtPhysicsSimBody* body) {
  resetChain(island, body);
  island->spare0 = 0;
  island->spare1 = 0;
  island->spare2 = 0;
  island->overLimit = 0;
}

void KtPhysicsIsland::initInList(KtPhysicsIsland* island, KtPhysicsSimBody* body, KtPhysicsSimulation* simulation) {
  resetChain(island, body);
  island->nextIsland = simulation->islands;
  if (simulation->islands != nullptr) simulation->islands->previousIsland = island;
  simulation->islands = island;
}

// The body must come alone, because its chain link is cleared and would no longer lead to bodies
// behind it. Its own record must not be the target, since the reset would wipe the chains being
// extended.
void KtPhysicsIsland::addBody(KtPhysicsIsland* island, KtPhysicsSimBody* body) {
  KtPhysicsIsland& own = body->island;
  own.firstConstraint = nullptr;
  own.lastConstraint = nullptr;
  own.firstBody = nullptr;
  own.lastBody = nullptr;
  own.nextIsland = nullptr;
  own.previousIsland = nullptr;
  own.representative = island;
  own.bodyCount = 0;
  own.constraintCount = 0;
  own.valid = 1;
  body->nextInIsland = nullptr;
  if (island->lastBody != nullptr)
    island->lastBody->nextInIsland = body;
  else
    island->firstBody = body;
  island->lastBody = body;
  ++island->bodyCount;
}

// Inserts at the front, so the chain runs newest first. The tail is set by the first constraint
// only and stays right for merge to append to.
void KtPhysicsIsland::addConstraint(KtPhysicsIsland* island, KtPhysicsConstraintRecord* constraint) {
  constraint->islandNext = island->firstConstraint;
  if (island->firstConstraint == nullptr) island->lastConstraint = constraint;
  island->firstConstraint = constraint;
  ++island->constraintCount;
}

// Visits each absorbed body once and never walks the target's chains, since the joining is done at
// their tails.
void KtPhysicsIsland::merge(KtPhysicsIsland* target, KtPhysicsIsland* absorbed, KtPhysicsSimulation* simulation) {
  if (target == absorbed) return;
  // A record without a predecessor is either the head or in no list; the comparison with the head
  // tells which.
  if (absorbed->previousIsland != nullptr)
    absorbed->previousIsland->nextIsland = absorbed->nextIsland;
  else if (simulation->islands == absorbed)
    simulation->islands = absorbed->nextIsland;
  if (absorbed->nextIsland != nullptr) absorbed->nextIsland->previousIsland = absorbed->previousIsland;
  for (KtPhysicsSimBody* b = absorbed->firstBody; b != nullptr; b = b->nextInIsland) b->island.representative = target;
  if (absorbed->firstBody != nullptr) {
    if (target->lastBody != nullptr)
      target->lastBody->nextInIsland = absorbed->firstBody;
    else
      target->firstBody = absorbed->firstBody;
    target->lastBody = absorbed->lastBody;
  }
  if (absorbed->firstConstraint != nullptr) {
    if (target->lastConstraint != nullptr)
      target->lastConstraint->islandNext = absorbed->firstConstraint;
    else
      target->firstConstraint = absorbed->firstConstraint;
    target->lastConstraint = absorbed->lastConstraint;
  }
  target->bodyCount += absorbed->bodyCount;
  target->constraintCount += absorbed->constraintCount;
  // The reset below cuts this record off from the chains that now belong to target. The flag is
  // saved across it because find does not follow a record whose valid is 0.
  const uint8_t validFlag = absorbed->valid;
  *absorbed = KtPhysicsIsland();
  absorbed->valid = validFlag;  // still a member: its representative now leads to target
  absorbed->representative = target;
}

// Returns the body's own record when that is invalid, represents itself or has no representative.
// buildIslands clears valid so that last step's links are not followed.
KtPhysicsIsland* KtPhysicsIsland::find(KtPhysicsSimBody* body) {
  KtPhysicsIsland* island = &body->island;
  // Chains are short: merge points every moved body straight at the survivor.
  for (int guard = 0; guard < 64 && island->valid != 0 && island->representative != nullptr &&
                      island->representative != island;
       ++guard)
    island = island->representative;
  return island;
}

// Needs the record that holds the body chain, as find returns it; an absorbed record has an empty
// chain and wakes nothing.
void KtPhysicsIsland::wake(KtPhysicsIsland* island, int32_t index) {
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr;) {
    KtPhysicsSimBody* following = b->nextInIsland;  // read first: moving out of a list re-inits the record
    zeroVelocities(b);
    KtPhysicsSimBody::moveToList(b, index);
    b->sleepTimer = 0.0f;
    b = following;
  }
}

namespace {
void takeOut(KtPhysicsIsland* island, int32_t index) {
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr;) {
    KtPhysicsSimBody* following = b->nextInIsland;
    KtPhysicsSimBody::moveToList(b, index);
    zeroVelocities(b);
    KtPhysicsSimBody::clearForce(b);
    KtPhysicsSimBody::clearTorque(b);
    KtPhysicsSimBody::clearContactForce(b);
    b = following;
  }
}
} // namespace

void KtPhysicsIsland::removeFromSimulation(KtPhysicsIsland* island) { takeOut(island, -1); }

void KtPhysicsIsland::park(KtPhysicsIsland* island) { takeOut(island, -2); }

void KtPhysicsIsland::moveToList(KtPhysicsIsland* island, int32_t index) {
  // Through the body's own list move, so that the index and the list links always agree.
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr;) {
    KtPhysicsSimBody* following = b->nextInIsland;
    zeroVelocities(b);
    KtPhysicsSimBody::moveToList(b, index);
    b->idleCount = 0;
    b = following;
  }
}

// Leaves out bodies in batches, largest key first, until both limits hold or no body remains. With
// 50 bodies, a limit of 25 and constraints within theirs, two batches of 20 go and 10 bodies stay,
// not 25.
void KtPhysicsIsland::limitSize(KtPhysicsIsland* island, uint32_t maxBodies, uint32_t maxConstraints,
                                uint32_t pointCount, const float* point, KtPhysicsIslandSortEntry* sortArea) {
  island->overLimit = 0;
  if (island->bodyCount <= maxBodies && island->constraintCount <= maxConstraints) return;
  // Without a sort area, or once the count reaches its capacity, the island stays whole and
  // overLimit stays 0.
  if (island->bodyCount >= kPhysicsIslandSortCapacity || sortArea == nullptr) return;
  island->overLimit = 1;
  // Flags from an earlier trim have to go, or dropConstraints would skip those constraints and not
  // count them.
  for (KtPhysicsConstraintRecord* c = island->firstConstraint; c != nullptr; c = c->islandNext)
    c->flags &= static_cast<uint8_t>(~kPhysicsConstraintDisabled);
  uint32_t n = 0;
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr && n < island->bodyCount; b = b->nextInIsland) {
    b->stateFlags &= static_cast<uint16_t>(~State::leftOut);
    // Bodies with joints keep 0, the smallest possible key, and so are left out last.
    float key = 0.0f;
    if (!b->hasJoints() && pointCount > 0 && point != nullptr) {
      // Every evaluation reads the same point and position, so one is the minimum of all.
      const KtVector4& p = b->comFrame.col[3];
      // The squared distance sorts like the distance itself: offsets (3, 4, 0) and (1, 0, 0) give
      // 25 and 1, so the first body goes earlier.
      const float dx = point[0] - p.x, dy = point[1] - p.y, dz = point[2] - p.z;
      key = dx * dx + dy * dy + dz * dz;
    } else if (!b->hasJoints()) {
      key = FLT_MAX;  // no reference point: free bodies still go before bodies with joints
    }
    sortArea[n++] = {b, key};
  }
  std::sort(sortArea, sortArea + n, [](const KtPhysicsIslandSortEntry& a, const KtPhysicsIslandSortEntry& b) {
    return a.key > b.key;
  });
  uint32_t remainingBodies = n;
  uint32_t remainingConstraints = island->constraintCount;
  uint32_t k = 0;
  while (remainingBodies > maxBodies || remainingConstraints > maxConstraints) {
    const uint32_t batch = std::min(kTrimBatch, remainingBodies);
    for (uint32_t i = k; i < k + batch; ++i) {
      zeroVelocities(sortArea[i].body);
      sortArea[i].body->stateFlags |= State::leftOut;
    }
    // One walk over the constraints serves the whole batch. The clamp keeps the unsigned count
    // from wrapping below zero.
    remainingConstraints -= std::min(remainingConstraints, dropConstraints(island));
    k += batch;
    if (k >= n || batch == 0) break;
    remainingBodies -= batch;
  }
}

void KtPhysicsIsland::prepareSolve(KtPhysicsIsland* island) {
  int32_t index = 0;
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland) {
    if (island->overLimit != 0 && b->hasState(State::leftOut)) continue;  // keeps its old index
    // The numbers have no gaps: with the second of three bodies left out, the others get 0 and 1.
    b->solverIndex = index++;
  }
  // A second pass, because updateSolverIndices reads the numbers just given.
  for (KtPhysicsConstraintRecord* c = island->firstConstraint; c != nullptr; c = c->islandNext) {
    c->updateSolverIndices();
    if ((c->flags & kPhysicsConstraintContact) == 0) c->noResponse = 0;
  }
}

// Counts only the bodies that have a softContactHook and are not left out, not every body in the
// solve.
uint32_t KtPhysicsIsland::countActiveBodies(const KtPhysicsIsland* island) {
  uint32_t count = 0;
  for (const KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland)
    if (!b->hasState(State::leftOut) && b->softContactHook != nullptr) ++count;
  return count;
}

// Turns a spring k with damping s into row coefficients for the step. With k = 600, s = 10 and
// inverseStep = 60, hk is 10, erp is 10 / 20 = 0.5 and cfm is 1 / 20 = 0.05.
void KtPhysicsSolver::softCoefficients(float& erp, float& cfm, float k, float s, float defaultErp, float defaultCfm,
                                       float inverseStep) {
  // FLT_MAX in either value selects the defaults. So does zero in both, where the divisor s + hk
  // would be zero.
  if (k == FLT_MAX || s == FLT_MAX || (k == 0.0f && s == 0.0f)) {
    erp = defaultErp;
    cfm = defaultCfm;
    return;
  }
  const float hk = k / inverseStep;
  erp = hk / (s + hk);
  cfm = 1.0f / (s + hk);
}
