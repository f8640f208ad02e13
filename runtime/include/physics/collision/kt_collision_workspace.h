// The scratch state one collision job owns: its convex solver first, so the narrow-phase
// routines reach it through the workspace they are handed.
#pragma once

#include "physics/collision/kt_convex_solver.h"

class KtCollisionWorkspace {
public:
  KtConvexSolver solver;
};
