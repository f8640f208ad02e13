// Track-space test fixture: a system over a counting pool, and builders of rings, straights and
// bridge shortcuts, all finalised through the same build the data files go through.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"
#include "track/track_space.h"
#include "track/track_space_property.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace track_test {

// Rows lateral = cross(up, forward), vertical = cross(forward, lateral), forward, position.
inline KtMatrix4 frame(const KtVector4& position, const KtVector4& forward, const KtVector4& up = {0, 1, 0, 0}) {
  KtMatrix4 m;
  m.col[0] = Utils::normalise(Utils::cross(up, forward));
  m.col[1] = Utils::cross(Utils::normalise(forward), m.col[0]);
  m.col[2] = Utils::normalise(forward);
  m.col[3] = {position.x, position.y, position.z, 1.0f};
  return m;
}

inline KtVector4 point(float x, float y, float z) { return {x, y, z, 0.0f}; }

struct Extents {
  float width[2] = {-10.0f, 10.0f};
  float trackWidth[2] = {-8.0f, 8.0f};
  float height[2] = {-5.0f, 5.0f};
};

// A point of a circle of radius r in the xz plane at angle a, and its tangent (increasing a).
inline KtVector4 onCircle(float r, float a, float y = 0.0f) { return {r * std::cos(a), y, r * std::sin(a), 1.0f}; }
inline KtVector4 tangent(float a) { return {-std::sin(a), 0.0f, std::cos(a), 0.0f}; }

// A branch of kind over the ring of radius r from angle a0 to a1 in steps: its inner volumes
// lifted to height lift (a bridge), the last one ending in an end point back on the ground.
inline TrackSpaceVolumeList* addBranchRoute(TrackSpace& s, int32_t kind, uint32_t index, float r, float a0, float a1,
                                            uint32_t steps, float lift) {
  Extents e;
  e.width[0] = -4.0f, e.width[1] = 4.0f, e.trackWidth[0] = -3.0f, e.trackWidth[1] = 3.0f;
  e.height[0] = -2.0f, e.height[1] = 2.0f;
  TrackSpaceVolumeList* route = s.addRoute(kind, index);
  for (uint32_t i = 0; i < steps; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    s.addVolume(route, static_cast<uint16_t>(i), frame(onCircle(r, a, i == 0 ? 0.0f : lift), tangent(a)), e.width,
                e.trackWidth, e.height);
  }
  auto* end = ktPoolNew<Property_EndPoint>(s.allocator);
  end->transform = frame(onCircle(r, a1), tangent(a1));
  end->width[0] = -4.0f, end->width[1] = 4.0f, end->trackWidth[0] = -3.0f, end->trackWidth[1] = 3.0f;
  end->height[0] = -2.0f, end->height[1] = 2.0f;
  end->hasTransform = true;
  end->computeCorners();
  route->volumes[route->volumes.count() - 1]->endPoint = end;
  return route;
}

class TrackSpaceFixture : public ::testing::Test {
protected:
  static constexpr float kPi = 3.14159265f;

  void SetUp() override { ASSERT_EQ(system.create(&pool, &pool), 0); }
  void TearDown() override {
    (void)system.shutdown();
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }

  TrackSpace& space(uint32_t n = 0) { return *system.getTrackSpace(n); }

  // A closed main route of n volumes around a circle of radius r, each from vertex i to i + 1.
  TrackSpaceVolumeList* addRing(TrackSpace& s, uint32_t n, float r, const Extents& e = {}) {
    TrackSpaceVolumeList* route = s.addRoute(TrackSpaceVolumeList::kMain, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
      s.addVolume(route, static_cast<uint16_t>(i), frame(onCircle(r, a), tangent(a)), e.width, e.trackWidth, e.height);
    }
    return route;
  }

  TrackSpaceVolumeList* addBranch(TrackSpace& s, int32_t kind, uint32_t index, float r, float a0, float a1,
                                  uint32_t steps, float lift) {
    return addBranchRoute(s, kind, index, r, a0, a1, steps, lift);
  }

  // A main route of two volumes: volume 0 a straight box of length len along +z from the origin;
  // volume 1 runs back over it to close the ring.
  TrackSpaceVolumeList* addStraight(TrackSpace& s, float len, const Extents& e = {}) {
    TrackSpaceVolumeList* route = s.addRoute(TrackSpaceVolumeList::kMain, 0);
    s.addVolume(route, 0, frame(point(0, 0, 0), point(0, 0, 1)), e.width, e.trackWidth, e.height);
    s.addVolume(route, 1, frame(point(0, 0, len), point(0, 0, 1)), e.width, e.trackWidth, e.height);
    return route;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  TrackSpaceSystem system;
};

} // namespace track_test
