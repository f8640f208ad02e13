// Joint links: the simulation's joint list, the two objects' joint lists, and waking the
// sleeping side of a joint.
#include "physics/solver/kt_physics_joint_base.h"

#include "physics/kt_physics_fixed_object_record.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

namespace {
KtPhysicsSimBody* secondBody(const KtPhysicsJointBase* joint) {
  return joint->bStatic == 0 ? static_cast<KtPhysicsSimBody*>(joint->bodyB) : nullptr;
}

KtPhysicsJointBase** secondListHead(KtPhysicsJointBase* joint) {
  if (joint->bodyB == nullptr) return nullptr;
  if (joint->bStatic != 0) return &static_cast<KtPhysicsFixedObjectRecord*>(joint->bodyB)->constraints;
  return &static_cast<KtPhysicsSimBody*>(joint->bodyB)->jointsAsB;
}

// Moves the island of a sleeping body into index (the island solver's direct move).
void moveIsland(KtPhysicsSimBody* body, int32_t index) {
  KtPhysicsIsland::moveToList(KtPhysicsIsland::find(body), index);
}
} // namespace

KtPhysicsJointBase::KtPhysicsJointBase(const KtPhysicsJointCreation& c) {
  bodyA = c.bodyA;
  bodyB = c.second;
  bStatic = c.second != nullptr ? c.bStatic : 0;
  if (c.debugDraw != 0) flags |= 1u << 2;
  simulation = c.simulation;
  simulationWord = simulation != nullptr ? simulation->jointInitialValue : 0;
  if (simulation != nullptr) {
    nextInSimulation = simulation->constraints;
    if (nextInSimulation != nullptr) nextInSimulation->previousInSimulation = this;
    simulation->constraints = this;
  }
  KtPhysicsSimBody* a = c.bodyA;
  if (a != nullptr) {
    nextInA = a->jointsAsA;
    if (nextInA != nullptr) nextInA->previousInA = this;
    a->jointsAsA = this;
  }
  if (KtPhysicsJointBase** head = secondListHead(this); head != nullptr) {
    nextInB = *head;
    if (nextInB != nullptr) nextInB->previousInB = this;
    *head = this;
  }
  linked = true;
  KtPhysicsSimBody* b = secondBody(this);
  if (a == nullptr || b == nullptr) return;
  if (a->listIndex == -1 && b->listIndex != -1) moveIsland(a, b->listIndex);
  if (b->listIndex == -1 && a->listIndex != -1) moveIsland(b, a->listIndex);
}

KtPhysicsJointBase::~KtPhysicsJointBase() { unlink(); }

void KtPhysicsJointBase::unlink() {
  if (!linked) return;
  linked = false;
  auto* a = static_cast<KtPhysicsSimBody*>(bodyA);
  if (a != nullptr) {
    if (a->listIndex == -1 && simulation != nullptr)
      KtPhysicsSimBody::wakeIsland(a);
    else
      a->idleCount = 0;
  }
  if (KtPhysicsSimBody* b = secondBody(this); b != nullptr && b->listIndex != -1) b->idleCount = 0;
  if (simulation != nullptr) {
    if (previousInSimulation != nullptr)
      previousInSimulation->nextInSimulation = nextInSimulation;
    else if (simulation->constraints == this)
      simulation->constraints = nextInSimulation;
    if (nextInSimulation != nullptr) nextInSimulation->previousInSimulation = previousInSimulation;
  }
  if (a != nullptr) {
    if (previousInA != nullptr)
      previousInA->nextInA = nextInA;
    else if (a->jointsAsA == this)
      a->jointsAsA = nextInA;
    if (nextInA != nullptr) nextInA->previousInA = previousInA;
  }
  if (KtPhysicsJointBase** head = secondListHead(this); head != nullptr) {
    if (previousInB != nullptr)
      previousInB->nextInB = nextInB;
    else if (*head == this)
      *head = nextInB;
    if (nextInB != nullptr) nextInB->previousInB = previousInB;
  }
  previousInSimulation = nextInSimulation = nullptr;
  previousInA = nextInA = nullptr;
  previousInB = nextInB = nullptr;
}
