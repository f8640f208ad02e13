// The island solver: per island the force stage and sleep bookkeeping, a projected
// Gauss-Seidel solve of the contact rows at the acceleration level, and the post-solve steps.
// One per physics worker; islands are disjoint, so solvers share nothing.
#pragma once

#include "base/math/kt_vector4.h"
#include "base/math/kt_matrix4.h"
#include "physics/solver/kt_physics_soft_body_pass.h"

#include <cstdint>

class KtPhysicsContactConstraint;
class KtPhysicsJoint;
class KtPhysicsSimBody;
class KtPhysicsSimulation;
class KtWorkerSet;
struct KtPhysicsIsland;
struct KtPhysicsSolverRow;
struct KtPhysicsRowContext;
struct KtPhysicsRowBatch;

// The fifteen solver words as the world hands them over.
struct KtPhysicsSolverSettings {
  uint32_t maxBodies = 256;
  uint32_t maxConstraints = 1000;
  uint32_t maxRows = 6000;
  float defaultCfm = 1e-5f;
  float erp = 0.2f;
  float slop = 0.001f;
  uint32_t velocityIterations = 15;
  float overRelaxation = 1.3f;
  float positionParameters[4] = {0.0f, 1.0f, 0.05f, 0.02f};
  float correctionFactor = 1.0f;
  uint32_t positionIterations = 5;
  // Word 14: the soft-body hooks run as jobs here; null runs them inline. A word cannot hold
  // a pointer, so the simulation hands the set over beside the words.
  KtWorkerSet* softBodySet = nullptr;

  // Words 0-2 and 6, 13 are counts, the others floats; word 14 is left to the caller.
  static KtPhysicsSolverSettings fromWords(const uint32_t* words);
};

inline constexpr uint32_t kPhysicsMaxObservers = 2;  // the freeze test reads at most two

enum KtPhysicsIslandResult : uint32_t {
  kPhysicsIslandSolved = 0,
  kPhysicsIslandSleeps = 1,
  kPhysicsIslandFrozen = 2,
};

class KtPhysicsIslandSolver {
public:
  // Buffers from the simulation's allocator; check isReady.
  KtPhysicsIslandSolver(const KtPhysicsSolverSettings& settings, KtPhysicsSimulation* simulation);
  ~KtPhysicsIslandSolver();
  KtPhysicsIslandSolver(const KtPhysicsIslandSolver&) = delete;
  KtPhysicsIslandSolver& operator=(const KtPhysicsIslandSolver&) = delete;

  bool isReady() const { return m_ready; }
  void reset();
  static uint32_t computeIslandCost(uint32_t bodies, uint32_t constraints, uint32_t softBodies) {
    return bodies + constraints + 100u * softBodies;
  }
  // At most two observers are kept (the freeze test reads two); more are logged and dropped.
  void setObservers(uint32_t count, const float* scales, const KtVector4* positions);
  const KtVector4* getObserverPositions() const { return m_observerPositions; }
  uint32_t getObserverCount() const { return m_observerCount; }
  // 0 solved, 1 the island sleeps (also when it cannot be solved), 2 frozen.
  uint32_t solveIsland(KtPhysicsIsland* island, float dt);
  // Integrates the island's bodies inside the solve over subSteps steps of dt / subSteps,
  // solving its joints after each; contacts take no part. Answers 0, or 1 when the island
  // is beyond the capacities.
  uint32_t solveIslandSubStepped(KtPhysicsIsland* island, float dt, uint32_t subSteps, const KtVector4& gravity);
  const KtPhysicsSoftBodyPass& getSoftBodyPass() const { return m_soft; }

  const KtPhysicsSolverSettings& getSettings() const { return m_settings; }
  KtPhysicsIsland* islands = nullptr;  // this step's islands, through their solver link
  uint32_t islandCount = 0;
  uint32_t load = 0;

private:
  // Counts and builds the rows and solves them; false when they exceed the row capacity.
  bool velocitySolve(float dt, float massScale);
  void iterateRows(const uint32_t* order, uint32_t count, uint32_t iterations);
  // Orders the rows by wave (see the definition) into m_order; m_primaryOrder gets the
  // primary rows of the same order.
  void scheduleRows();
  uint32_t packBatches(const uint32_t* order, uint32_t count);
  // The normal row of contact k (pair joints' rows sit between pair and world contacts).
  uint32_t contactRow(uint32_t k) const { return k < m_pairContacts ? k : k + m_pairJointRows; }
  uint32_t countJointRows();
  void buildJointRows(KtPhysicsRowContext& context);
  void gatherJoints(const KtPhysicsRowContext& context);
  void positionPass();
  void finishBodies(float dt, bool pendingShift);
  void classify(KtPhysicsIsland* island, bool contacts);
  void storeInertia(uint32_t index, const KtPhysicsSimBody* body);
  void scaleMasses(float massScale);

  KtPhysicsSolverSettings m_settings;
  KtPhysicsSimulation* m_simulation;
  KtVector4 m_gravity;
  // Per body: its record, scaled inverse mass and inertia, and the solver accelerations.
  KtPhysicsSimBody** m_bodies = nullptr;
  float* m_inverseMass = nullptr;
  KtMatrix4* m_inverseInertia = nullptr;
  KtVector4* m_linearAcceleration = nullptr;
  KtVector4* m_angularAcceleration = nullptr;
  uint32_t m_bodyCount = 0;
  // Per constraint: pair contacts then world contacts, each in island order; the joints
  // likewise in their own list.
  KtPhysicsContactConstraint** m_constraints = nullptr;
  uint32_t m_pairContacts = 0;
  uint32_t m_worldContacts = 0;
  KtPhysicsJoint** m_joints = nullptr;
  uint32_t m_pairJoints = 0;
  uint32_t m_worldJoints = 0;
  uint32_t m_pairJointRows = 0;  // rows of the pair joints, between the two kinds of contact rows
  KtPhysicsSolverRow* m_rows = nullptr;
  uint32_t m_rowCount = 0;
  uint32_t m_primaryRows = 0;  // the rows the position pass revisits come first
  // The order in which the iterations visit the rows, and its scratch: each row's key (twice
  // its wave, plus 1 for a one-body row), each body's last wave, rows a key.
  uint32_t* m_order = nullptr;
  uint32_t* m_primaryOrder = nullptr;
  uint32_t* m_rowKey = nullptr;
  uint32_t* m_bodyWave = nullptr;
  uint32_t* m_keyStart = nullptr;
  // The rows of one pass in visiting order, four rows of a wave and kind at a time where
  // there are four.
  uint32_t* m_items = nullptr;
  KtPhysicsRowBatch* m_batches = nullptr;
  KtPhysicsSoftBodyPass m_soft;
  bool m_ready = false;
  uint32_t m_observerCount = 0;
  float m_observerScales[kPhysicsMaxObservers] = {};
  KtVector4 m_observerPositions[kPhysicsMaxObservers];
};
