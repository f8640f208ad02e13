// One contact point between two geometries: created by the narrow phase, kept while the pair
// touches, turned into a normal row (and per run of one body pair three friction rows) by the
// island solver, and copied into the game's contact report.
#pragma once

#include "base/math/kt_vector4.h"
#include "physics/solver/kt_physics_island.h"

#include <cstdint>

class KtCollisionGeometry;
struct KtPhysicsMaterial;
struct KtPhysicsSolverRow;
struct KtPhysicsRowContext;

// What the game receives for one contact.
struct KtPhysicsContact;
struct KtPhysicsContactReport {
  KtVector4 position;
  KtVector4 normal;
  KtVector4 reserved;
  float force = 0.0f;
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  float depth = 0.0f;
  const KtPhysicsMaterial* materialA = nullptr;
  const KtPhysicsMaterial* materialB = nullptr;
};

class alignas(16) KtPhysicsContactConstraint : public KtPhysicsConstraintRecord {
public:
  KtPhysicsContactConstraint();

  void clearForce() override { force = 0.0f; }
  // Mode 1 also drops the bodies; every mode clears the row counts and the contact fields.
  void reset(int32_t mode);

  // Fills the record for a new contact; geometryA ends up the one with a body.
  static void init(KtPhysicsContactConstraint* contact, KtCollisionGeometry* geometry1, KtCollisionGeometry* geometry2,
                   const KtVector4& point, const KtVector4& normal, float depth, uint8_t tag, uint8_t hardMode);
  // 1 when the point is this contact again (within 0.01 on each axis, normals within 0.999);
  // the depth is raised to the larger one.
  static int32_t tryMerge(KtPhysicsContactConstraint* contact, const KtVector4& point, const KtVector4& normal,
                          float depth);
  static void updateResponse(KtPhysicsContactConstraint* contact);
  static void setNoResponse(KtPhysicsContactConstraint* contact, uint8_t value) { contact->noResponse = value; }
  static void fillReport(const KtPhysicsContactConstraint* contact, KtPhysicsContactReport& out);
  // What the game's contact rules and callbacks see of the record (a limit of 0 when it was left
  // out of the solve with none).
  static void fillContact(const KtPhysicsContactConstraint* contact, KtPhysicsContact& out);

  // Row operations; the one-body forms serve contacts without a second solver body.
  static void countRows(KtPhysicsContactConstraint* contact, int32_t nextIndexA, int32_t nextIndexB);
  static void countRowsOneBody(KtPhysicsContactConstraint* contact, int32_t nextIndexA);
  static void buildRows(KtPhysicsContactConstraint* contact, KtPhysicsRowContext& context);
  static void buildRowsOneBody(KtPhysicsContactConstraint* contact, KtPhysicsRowContext& context);
  // Position pass: the row's correction target, or no velocity change for a contact without
  // response. row is the contact's normal row.
  static void finishRows(KtPhysicsContactConstraint* contact, KtPhysicsSolverRow* row, KtPhysicsRowContext& context);
  // The solved normal force goes to the record and to the bodies' contact force.
  static void applyResult(KtPhysicsContactConstraint* contact, const KtPhysicsSolverRow* row,
                          const KtPhysicsRowContext& context);

  KtCollisionGeometry* geometryA = nullptr;
  KtCollisionGeometry* geometryB = nullptr;
  const KtPhysicsMaterial* materialA = nullptr;
  const KtPhysicsMaterial* materialB = nullptr;
  float depth = 0.0f;
  float force = 0.0f;  // the limit before solving (FLT_MAX none), the normal force after
  KtVector4 point;
  KtVector4 normal;
  uint8_t lastOfRun = 0;
  uint8_t swapped = 0;
  uint8_t tag = 0;
  uint8_t hardMode = 0;
  uint32_t ruleWord = 0;  // what the materials' contact rules wrote into words[0]; bit 0 left it out
  float softLimit = 3.4028235e38f;  // lowered by soft-body hooks
  float adjustment = 0.0f;          // added by soft-body batch hooks
  KtPhysicsContactConstraint* nextInStore = nullptr;  // the collision system's own link
};

inline constexpr uint8_t kPhysicsConstraintDebugDraw = 1u << 2;
