// The coarse meshes of the round shapes: rings of seven vertices, the prism of a cylinder or
// capsule core and the fans that close them, as their debug meshes and tessellations use.
#pragma once

#include "physics/collision/kt_physics_math.h"

#include <cmath>
#include <cstdint>

namespace KtHeptagonMesh {
// Seven vertices around the y axis at height y, the first on +z, times scale (w included).
inline void ring(KtVector4* out, float radius, float y, float scale) {
  for (int i = 0; i < 7; ++i) {
    const float a = static_cast<float>(i + i) * 3.1415927f / 7.0f;
    out[i] = KtPhysicsMath::scale(KtPhysicsMath::point(radius * std::sin(a), y, radius * std::cos(a)), scale);
  }
}

// Rings at -halfHeight (vertices 0-6) and +halfHeight (7-13); answers 14.
inline int32_t prism(KtVector4* out, float radius, float halfHeight, float scale) {
  ring(out, radius, -halfHeight, scale);
  ring(out + 7, radius, halfHeight, scale);
  return 14;
}

// Five triangles closing the ring that starts at vertex base.
inline uint32_t* capFan(uint32_t* at, uint32_t base) {
  for (uint32_t i = 1; i < 6; ++i) {
    *at++ = base;
    *at++ = base + i;
    *at++ = base + i + 1;
  }
  return at;
}

// The prism's 24 triangles: both caps, then two a side.
inline int32_t prismTriangles(uint32_t* indices) {
  uint32_t* at = capFan(capFan(indices, 0), 7);
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t j = (i + 1) % 7;
    const uint32_t side[6] = {i, j, i + 7, j, j + 7, i + 7};
    for (uint32_t k : side) *at++ = k;
  }
  return 24;
}
} // namespace KtHeptagonMesh
