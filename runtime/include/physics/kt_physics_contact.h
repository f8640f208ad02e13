// What the game's contact callbacks receive for one contact of a step.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsGeometry;
struct KtPhysicsMaterial;

struct KtPhysicsContact {
  KtPhysicsGeometry* geometryA = nullptr;  // the side that belongs to a body
  KtPhysicsGeometry* geometryB = nullptr;
  const KtPhysicsMaterial* materialA = nullptr;
  const KtPhysicsMaterial* materialB = nullptr;
  KtVector4 position;
  KtVector4 normal;
  KtVector4 reserved;
  float contactLimit = 0.0f;  // 0 for a contact left out of the solve with no limit
  uint32_t words[2] = {0, 0};  // words[0]: the materials' rules' word, bit 0 left the contact out of the solve
  float separation = 0.0f;
};

// isNew: 1 for a contact first found in this sub-step, 0 for one that persists.
using KtPhysicsContactCallback = void (*)(const KtPhysicsContact& contact, float stepLength, int32_t isNew,
                                          uintptr_t user);
