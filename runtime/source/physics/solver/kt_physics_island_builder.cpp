// Island building of a step: joints and contacts unite the simulated bodies into islands in
// the other simulation list, which then become the current one, and the islands are dealt
// over the island solvers by cost.
#include "physics/solver/kt_physics_simulation.h"

#include "physics/collision/kt_physics_collision_system.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/solver/kt_physics_island_solver.h"
#include "physics/solver/kt_physics_joint_base.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <algorithm>

namespace {

// Runs its stages in a fixed order: waking bodies touched by new contacts, resetting island
// records while gathering joints, uniting, and making one-body islands of the rest. The lists swap
// only after that, since every earlier stage reads currentList. Each island then goes onto one
// solver's list, and the count of bodies with a softContactHook is one input of its cost.
uint32_t heavyBodies(const KtPhysicsIsland* island) {
  uint32_t n = 0;
  for (const KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland)
    n += b->softContactHook != nullptr ? 1u : 0u;
  return n;
}

// Wakes the whole island the body belongs to, not the body alone. A body already simulated is
// skipped, so further contacts on it do not wake it again.
void wakeBody(KtPhysicsSimBody* b, uint32_t list) {
  if (b != nullptr && !KtPhysicsSimBody::isSimulated(b)) KtPhysicsIsland::wake(KtPhysicsIsland::find(b), static_cast<int32_t>(list));
}
} // namespace

void KtPhysicsSimulation::buildIslands() {
  const uint32_t target = otherList;
  islands = nullptr;
  KtPhysicsCollisionSystem& c = *collision;
  KtPhysicsContactConstraint* fresh = c.getNewContacts();
  const uint32_t freshCount = c.getNewContactCount();
  // Disabled contacts wake their bodies too, though they unite nothing later. This comes before
  // the list walk so that the walk meets the woken bodies.
  for (uint32_t i = 0; i < freshCount; ++i) {
    wakeBody(static_cast<KtPhysicsSimBody*>(fresh[i].bodyA), currentList);
    if (fresh[i].bStatic == 0) wakeBody(static_cast<KtPhysicsSimBody*>(fresh[i].bodyB), currentList);
  }
  KtPhysicsJointBase* scratch = nullptr;
  for (KtPhysicsSimBody* b = simulationHeads[currentList]; b != nullptr; b = b->nextInList) {
    ++bodiesProcessed;
    KtPhysicsSimBody::mark(b);
    // Makes find stop at the body's own record instead of following last step's representative.
    b->island.valid = 0;
    b->nextInIsland = nullptr;
    for (KtPhysicsJointBase* j = b->jointsAsA; j != nullptr; j = j->nextInA)
      if (j->broken == 0) {
        j->scratchNext = scratch;
        scratch = j;
      }
    // A joint whose body A is simulated is gathered through A; linking it here as well would
    // overwrite its scratchNext and break the chain.
    for (KtPhysicsJointBase* j = b->jointsAsB; j != nullptr; j = j->nextInB)
      if (j->broken == 0 && !KtPhysicsSimBody::isSimulated(static_cast<KtPhysicsSimBody*>(j->bodyA))) {
        j->scratchNext = scratch;
        scratch = j;
      }
  }
  for (KtPhysicsJointBase* j = scratch; j != nullptr; j = j->scratchNext) uniteConstraint(j, target);
  for (uint32_t i = 0; i < freshCount; ++i) {
    if (fresh[i].bodyA != nullptr) {
      // Shifts the point by body A's position, once per new contact: (1, 2, 0) with A at (10, 0,
      // 0) becomes (11, 2, 0).
      const KtVector4& p = static_cast<KtPhysicsSimBody*>(fresh[i].bodyA)->referenceFrame.col[3];
      fresh[i].point.x += p.x;
      fresh[i].point.y += p.y;
      fresh[i].point.z += p.z;
    }
    if ((fresh[i].flags & kPhysicsConstraintDisabled) == 0) uniteConstraint(&fresh[i], target);
  }
  for (KtPhysicsBroadphasePair* p = c.getCollectedPairs(); p != nullptr; p = p->collectedNext)
    for (uint16_t k = 0; k < p->contactCount; ++k) {
      KtPhysicsContactConstraint* contact = &p->contacts[k];
      if ((contact->flags & kPhysicsConstraintDisabled) == 0) uniteConstraint(contact, target);
      // Disabled contacts are counted as well.
      ++contactsProcessed;
    }
  // What took part in no constraint is an island of its own.
  while (simulationHeads[currentList] != nullptr) {
    KtPhysicsSimBody* b = simulationHeads[currentList];
    KtPhysicsSimBody::moveToList(b, static_cast<int32_t>(target));
    KtPhysicsIsland::initInList(&b->island, b, this);
  }
  otherList = currentList;
  currentList = target;

  for (uint32_t i = 0; i < solverCount; ++i) {
    solvers[i]->islands = nullptr;
    solvers[i]->islandCount = 0;
    solvers[i]->load = 0;
  }
  if (solverCount == 0) return;
  if (multiSolve != 0 && solverCount >= 2) {
    islandCount = 0;
    for (KtPhysicsIsland* island = islands; island != nullptr; island = island->nextIsland) {
      island->result = 0;
      largestIsland = std::max(largestIsland, island->bodyCount);
      island->cost = KtPhysicsIslandSolver::computeIslandCost(island->bodyCount, island->constraintCount,
                                                             heavyBodies(island));
      if (islandArray != nullptr && islandCount < islandCapacity) {
        islandArray[islandCount++] = island;
        continue;
      }
      // Beyond the array: solved on solver 0 all the same, and counted.
      island->nextInSolver = solvers[0]->islands;
      solvers[0]->islands = island;
      // Added before the deal below, so solver 0 enters it with this load already on it.
      solvers[0]->load += island->cost;
      ++overflowIslands;
    }
    // Costliest first; equal costs keep their list order, so the deal does not depend on how the
    // sort breaks ties.
    std::stable_sort(islandArray, islandArray + islandCount,
                     [](const KtPhysicsIsland* a, const KtPhysicsIsland* b) { return a->cost > b->cost; });
    for (uint32_t i = 0; i < islandCount; ++i) {
      KtPhysicsIsland* island = islandArray[i];
      // The least loaded solver takes the island, the lowest index on a tie. With costs 7, 5, 4, 3
      // and two idle solvers, 7 goes to solver 0, 5 and 4 to solver 1, and 3 to solver 0, for
      // loads of 10 and 9.
      uint32_t best = 0;
      for (uint32_t s = 1; s < solverCount; ++s)
        if (solvers[s]->load < solvers[best]->load) best = s;
      solvers[best]->load += island->cost;
      island->nextInSolver = solvers[best]->islands;
      solvers[best]->islands = island;
      ++solvers[best]->islandCount;
    }
    return;
  }
  // Solver 0 takes every island here, so no cost is computed and its load stays 0.
  for (KtPhysicsIsland* island = islands; island != nullptr; island = island->nextIsland) {
    island->result = 0;
    largestIsland = std::max(largestIsland, island->bodyCount);
    island->nextInSolver = solvers[0]->islands;
    solvers[0]->islands = island;
    ++solvers[0]->islandCount;
  }
}
