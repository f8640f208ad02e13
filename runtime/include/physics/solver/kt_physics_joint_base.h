// The part of every joint that keeps it linked to the simulation and to its two objects,
// and wakes the sleeping side when a joint is made or the first body when it goes.
#pragma once

#include "physics/solver/kt_physics_island.h"

#include <cstdint>

class KtPhysicsFixedObjectRecord;
class KtPhysicsConstraint;

// Filled from the public constraint description.
struct KtPhysicsJointCreation {
  KtPhysicsSimulation* simulation = nullptr;
  KtPhysicsSimBody* bodyA = nullptr;
  void* second = nullptr;  // a KtPhysicsSimBody, a fixed-object record when bStatic, or null
  uint8_t bStatic = 0;
  uint8_t debugDraw = 0;
};

class KtPhysicsJointBase : public KtPhysicsConstraintRecord {
public:
  // Links the joint into the simulation's, body A's and the second object's lists and wakes
  // a sleeping body when the other is simulated.
  explicit KtPhysicsJointBase(const KtPhysicsJointCreation& creation);
  // Unlinks first (waking body A when it sleeps).
  ~KtPhysicsJointBase() override;

  void unlink();

  KtPhysicsSimulation* simulation = nullptr;
  KtPhysicsJointBase* previousInSimulation = nullptr;
  KtPhysicsJointBase* nextInSimulation = nullptr;
  KtPhysicsJointBase* previousInA = nullptr;
  KtPhysicsJointBase* nextInA = nullptr;
  KtPhysicsJointBase* previousInB = nullptr;
  KtPhysicsJointBase* nextInB = nullptr;
  uint8_t broken = 0;
  KtPhysicsConstraint* handle = nullptr;  // the game's handle of a joint the world made
  uint32_t simulationWord = 0;
  void* reportLink = nullptr;
  KtPhysicsJointBase* scratchNext = nullptr;  // island building's gathered joints

private:
  bool linked = false;
};
