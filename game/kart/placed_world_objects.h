// Teleport exits by placement index, for the teleport power-up; the placement does not fill them yet.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

// A placed world object: the teleport exit it may carry.
struct PlacedWorldObject {
  bool hasTeleportExit = false;
  KtMatrix4 teleportExit;
};

class PlacedWorldObjects {
public:
  static constexpr int32_t kObjects = 16;
  using PlacedObject = PlacedWorldObject;
  // Null past the count.
  static PlacedObject* getObjectByIndex(int32_t index);
  static void setCount(int32_t count) { s_count = count < 0 ? 0 : count > kObjects ? kObjects : count; }

private:
  static inline PlacedObject s_objects[kObjects] = {};
  static inline int32_t s_count = 0;
};
