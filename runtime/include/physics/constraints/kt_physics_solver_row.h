// One constraint row of the island solver's row buffer and the context that the solver hands
// to every row operation of contacts and joints.
#pragma once

#include "base/math/kt_vector4.h"
#include "physics/collision/kt_physics_material_table.h"

#include <cfloat>
#include <cstdint>

// Rows are written by the constraint types and finished by the island solver; a row with
// boundRow set is a dependent (friction) row whose bounds scale the summed impulse of the
// boundCount normal rows from boundRow on (the run it closes).
struct alignas(16) KtPhysicsSolverRow {
  KtVector4 linearA;
  KtVector4 angularA;
  KtVector4 linearB;
  KtVector4 angularB;
  // The Jacobian parts weighted by the bodies' scaled inverse mass and inertia; zeroing them
  // makes the row change no velocity.
  KtVector4 weightedLinearA;
  KtVector4 weightedAngularA;
  KtVector4 weightedLinearB;
  KtVector4 weightedAngularB;
  float rhs = 0.0f;  // velocity target as built; the solver turns it into its right-hand side
  float cfm = 0.0f;
  float lo = -FLT_MAX;
  float hi = FLT_MAX;
  float positionTarget = 0.0f;
  float impulse = 0.0f;
  const KtPhysicsSolverRow* boundRow = nullptr;  // friction rows: the run's first normal row
  int32_t boundCount = 0;
  int32_t indexA = -1;
  int32_t indexB = -1;
  float normaliser = 1.0f;
  int32_t groupCount = 0;  // on the first row of a run of rows with one body pair
  float diagonal = 0.0f;
  float velocityScale = 1.0f;
};

// Per-call state of the row builders: step values from the solver, the row cursors and the
// accumulators of a run of contacts between one body pair.
struct KtPhysicsRowContext {
  float inverseStep = 60.0f;
  float defaultErp = 0.2f;  // the position pass carries its correction factor here
  float slop = 0.001f;
  float jointSlop = 0.0f;
  float stiffnessScale = 1.0f;
  // force = impulse x impulseScale / inverseStep; force limits become impulse bounds by the
  // inverse of that.
  float impulseScale = 60.0f;
  float defaultCfm = 1e-5f;
  uint8_t correctionNeeded = 0;
  int32_t twoBodyGroupRows = 0;
  int32_t oneBodyGroupRows = 0;
  int32_t rowsWritten = 0;
  KtPhysicsSolverRow* nextTwoBodyRow = nullptr;
  KtPhysicsSolverRow* nextOneBodyRow = nullptr;
  KtPhysicsSolverRow* nextTwoBodyFriction = nullptr;  // dependent rows live in their own area
  KtPhysicsSolverRow* nextOneBodyFriction = nullptr;
  KtPhysicsSolverRow* twoBodyGroupHead = nullptr;
  KtPhysicsSolverRow* oneBodyGroupHead = nullptr;
  float frictionSum = 0.0f;
  KtVector4 pointSum;
  KtVector4 normalSum;
  int32_t runCount = 0;
  KtPhysicsMaterialPair materials;
};
