// The support group and bounds of a convex shape given only by its local support mapping
// (cylinder, cone): world support, smallest projections, separations, margin support.
#pragma once

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_math.h"

#include <cfloat>
#include <cmath>

template <void (*Local)(const KtCollisionGeometry*, const KtVector4&, KtVector4&)> struct KtLocalSupportShape {
  static void world(const KtCollisionGeometry* g, const KtVector4& d, const KtMatrix4& t, KtVector4& out) {
    KtVector4 p;
    Local(g, KtPhysicsMath::toLocalDirection(t, d), p);
    p.w = 1.0f;
    out = KtPhysicsMath::transform(t, p);
  }
  static void minProjections(const KtCollisionGeometry* g, const KtVector4* dirs, int32_t n, float* out) {
    for (int32_t i = 0; i < n; ++i) {
      KtVector4 p;
      Local(g, KtPhysicsMath::scale(dirs[i], -1.0f), p);
      out[i] = KtPhysicsMath::dot3(dirs[i], p);
    }
  }
  static int32_t separations(const KtCollisionGeometry* g, float* values, const KtVector4* dirs, int32_t n,
                             float& minimum, const KtMatrix4& t) {
    minimum = FLT_MAX;
    int32_t index = -1;
    for (int32_t i = 0; i < n; ++i) {
      const KtVector4 local = KtPhysicsMath::toLocalDirection(t, dirs[i]);
      KtVector4 p;
      Local(g, local, p);
      const float v = KtPhysicsMath::dot3(dirs[i], t.col[3]) + KtPhysicsMath::dot3(local, p) - values[i];
      values[i] = v;
      if (v < minimum) {
        minimum = v;
        index = i;
      }
    }
    return index;
  }
  // The shell along the direction; along world x for a zero one.
  static void margin(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d, const KtMatrix4& t) {
    world(g, d, t, out);
    const float l = KtPhysicsMath::length3(d);
    const float m = g->shellRadius;
    out = KtPhysicsMath::add(out, l > 1e-6f ? KtPhysicsMath::direction(d.x * m / l, d.y * m / l, d.z * m / l)
                                            : KtPhysicsMath::direction(m, 0.0f, 0.0f));
  }
  // Per world axis, the margin support's reach up and down.
  static void worldBounds(const KtCollisionGeometry* g, const KtMatrix4& t, KtCollisionBounds& out) {
    const KtVector4 axes[3] = {KtPhysicsMath::direction(1, 0, 0), KtPhysicsMath::direction(0, 1, 0),
                               KtPhysicsMath::direction(0, 0, 1)};
    float* lo = &out.min.x;
    float* hi = &out.max.x;
    for (int k = 0; k < 3; ++k) {
      KtVector4 up;
      KtVector4 down;
      margin(g, up, axes[k], t);
      margin(g, down, KtPhysicsMath::scale(axes[k], -1.0f), t);
      hi[k] = (&up.x)[k];
      lo[k] = (&down.x)[k];
    }
    out.min.w = 1.0f;
    out.max.w = 1.0f;
  }
  // A shape of the given radius about its y axis between low and high: its local box with the
  // shell when t is null, else its world reach.
  static void uprightBounds(const KtCollisionGeometry* g, const KtMatrix4* t, float radius, float low, float high,
                            KtCollisionBounds& out) {
    if (t != nullptr) {
      worldBounds(g, *t, out);
      return;
    }
    const float m = g->shellRadius;
    out.min = KtPhysicsMath::point(-(radius + m), low - m, -(radius + m));
    out.max = KtPhysicsMath::point(radius + m, high + m, radius + m);
  }
};
