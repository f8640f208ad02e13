// Simulation islands: groups of bodies joined by contacts and joints that the solver works
// on together, the base shared by every constraint the solver turns into rows, and the
// spring-to-solver conversion.
#pragma once

#include <cstdint>

class KtPhysicsSimBody;
class KtPhysicsSimulation;

// What islands and the solver need of every constraint (contacts and joints alike).
class KtPhysicsConstraintRecord {
public:
  KtPhysicsConstraintRecord() = default;
  virtual ~KtPhysicsConstraintRecord() = default;
  KtPhysicsConstraintRecord(const KtPhysicsConstraintRecord&) = delete;
  KtPhysicsConstraintRecord& operator=(const KtPhysicsConstraintRecord&) = delete;

  // The rest notification: contacts drop their force, joints do nothing.
  virtual void clearForce() {}
  // Solver indices from the bodies (-1 without a body, or for a fixed second side).
  void updateSolverIndices();

  void* bodyA = nullptr;  // a KtPhysicsSimBody
  void* bodyB = nullptr;  // a KtPhysicsSimBody, a fixed-object record when bStatic, or null
  uint32_t reserved = 0;
  int32_t rowCount = 0;
  int32_t normalRowCount = 0;
  int32_t solverIndexA = -1;
  int32_t solverIndexB = -1;
  uint8_t bStatic = 0;
  uint8_t noResponse = 0;
  uint8_t flags = 0;  // bit 0 left out of this solve, bit 1 contact, bit 2 debug drawing
  KtPhysicsConstraintRecord* islandNext = nullptr;
};

inline constexpr uint8_t kPhysicsConstraintDisabled = 1u << 0;
inline constexpr uint8_t kPhysicsConstraintContact = 1u << 1;

// The first fields of every body; a body that starts an island is that island's record.
// A body's island is its representative only while valid is set.
struct KtPhysicsIsland {
  KtPhysicsConstraintRecord* firstConstraint = nullptr;
  KtPhysicsConstraintRecord* lastConstraint = nullptr;
  KtPhysicsSimBody* firstBody = nullptr;
  KtPhysicsSimBody* lastBody = nullptr;
  KtPhysicsIsland* nextIsland = nullptr;
  KtPhysicsIsland* previousIsland = nullptr;
  KtPhysicsIsland* representative = nullptr;
  uint32_t spare0 = 0;
  uint32_t bodyCount = 0;
  uint32_t constraintCount = 0;
  uint32_t spare1 = 0;
  uint8_t valid = 0;
  uint8_t overLimit = 0;
  uint32_t spare2 = 0;
  KtPhysicsIsland* nextInSolver = nullptr;  // in the header: the solver's island list
  uint32_t cost = 0;
  uint32_t result = 0;  // 0 stays simulated, 1 sleeps, 2 frozen

  // One-body island of body, in no island list.
  static void init(KtPhysicsIsland* island, KtPhysicsSimBody* body);
  // As init (overLimit and the spare words kept), then pushed at the head of the
  // simulation's island list.
  static void initInList(KtPhysicsIsland* island, KtPhysicsSimBody* body, KtPhysicsSimulation* simulation);
  static void addBody(KtPhysicsIsland* island, KtPhysicsSimBody* body);
  static void addConstraint(KtPhysicsIsland* island, KtPhysicsConstraintRecord* constraint);
  // absorbed's bodies and constraints move behind target's; absorbed is left cleared with
  // its representative on target, so representative chains end at a live island.
  static void merge(KtPhysicsIsland* target, KtPhysicsIsland* absorbed, KtPhysicsSimulation* simulation);
  // The island a body belongs to: its representative chain followed while records are valid.
  static KtPhysicsIsland* find(KtPhysicsSimBody* body);

  // Every body into simulation list index (0 or 1) with zero velocities and sleep timer.
  static void wake(KtPhysicsIsland* island, int32_t index);
  // Every body out of the simulation lists, velocities and accumulators cleared.
  static void removeFromSimulation(KtPhysicsIsland* island);
  // As removeFromSimulation, and every body is parked.
  static void park(KtPhysicsIsland* island);
  // Velocities zeroed, every body moved to list index, idle count cleared.
  static void moveToList(KtPhysicsIsland* island, int32_t index);

  // Trims an island over maxBodies or maxConstraints: the bodies farthest from the
  // reference point (bodies with joints count as nearest) are left out 20 at a time, with
  // the constraints that touch them, until both limits hold. sortArea holds 10000 entries
  // and belongs to the calling solver; islands of 10000 bodies or more are left whole.
  static void limitSize(KtPhysicsIsland* island, uint32_t maxBodies, uint32_t maxConstraints, uint32_t pointCount,
                        const float* referencePoint, struct KtPhysicsIslandSortEntry* sortArea);
  // Solver indices in chain order (only bodies still in the solve when the island was
  // trimmed), then each constraint's indices.
  static void prepareSolve(KtPhysicsIsland* island);
  // Bodies in the solve that carry a soft-body hook.
  static uint32_t countActiveBodies(const KtPhysicsIsland* island);
};

// One entry of the sort area of limitSize.
struct KtPhysicsIslandSortEntry {
  KtPhysicsSimBody* body;
  float key;
};
inline constexpr uint32_t kPhysicsIslandSortCapacity = 10000;

namespace KtPhysicsSolver {
// Stiffness K and damping S into error reduction and constraint-force mixing for a step of
// 1 / inverseStep; the defaults when either is FLT_MAX or both are 0.
void softCoefficients(float& outErp, float& outCfm, float stiffness, float damping, float defaultErp,
                      float defaultCfm, float inverseStep);
} // namespace KtPhysicsSolver
