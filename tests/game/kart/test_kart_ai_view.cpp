// The computer drivers' view of the track's objects: what a volume's registries hold, by category.
#include "kart/kart_ai_view.h"

#include "ai/ai_avoidance.h"
#include "base/core/memory/kt_memory_system.h"
#include "track/race_track_object.h"
#include "track/track_space_object.h"
#include "track/track_space_volume.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills the registries of a track volume with objects built on the stack, then asks a KartAIView
// for one category at a time and checks the records it writes into the caller's array. A query
// returns how many records it wrote and reads the live state at that moment, so a later change
// shows without a new append. Sources added to the view contribute further records and projectiles
// after the volume's own, all under one limit. Each test builds its own volume and view, so no
// state passes between tests.
RaceTrackObject placed(float x, float z, int32_t kind) {
  RaceTrackObject o;
  o.worldTransform.col[3] = {x, 0.0f, z, 1.0f};
  o.kind = kind;
  return o;
}

// The query takes a plain integer, so the scoped enum needs a cast. That also lets a test pass a
// number such as 99 directly.
uint32_t category(AvoidanceCategory c) { return static_cast<uint32_t>(c); }

TEST(KartAIViewTrackObjects, PickupsAndStarsOfAVolumeAreSeenWithTheirKindAndLiveState) {
  TrackSpaceVolume volume{&KtMemorySystem::getDefault(), nullptr};
  RaceTrackObject fuel = placed(1.0f, 10.0f, 0), button = placed(-2.0f, 20.0f, 1), star = placed(0.0f, 30.0f, 0);
  uint32_t buttonState = 3;  // collected
  uint8_t starActive = 0;
  // The object keeps a pointer to the state, not a copy, so writing buttonState further down is
  // enough to change what the next query reports.
  button.liveState = &buttonState;
  star.liveActive = &starActive;
  ASSERT_EQ(volume.pickups.append(&fuel), 0);
  ASSERT_EQ(volume.pickups.append(&button), 0);
  ASSERT_EQ(volume.starPickups.append(&star), 0);
  const KartAIView view(nullptr);
  AITrackObject out[4];

  // Records come back in append order, fuel then button. The assertion is fatal because the
  // entries read next are only filled when the count is right.
  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kPickups), &volume, out, 4), 2u);
  EXPECT_EQ(out[0].kind, 0);
  EXPECT_EQ(out[0].position.x, 1.0f);
  EXPECT_EQ(out[0].position.z, 10.0f);
  EXPECT_EQ(out[0].state, 0) << "no live state: as placed";
  EXPECT_EQ(out[1].kind, 1);
  EXPECT_EQ(out[1].state, 3);
  buttonState = 2;  // back: the next look sees it available
  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kPickups), &volume, out, 4), 2u);
  EXPECT_EQ(out[1].state, 2);

  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kStars), &volume, out, 4), 1u);
  EXPECT_EQ(out[0].position.z, 30.0f);
  EXPECT_FALSE(out[0].active);
  starActive = 1;
  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kStars), &volume, out, 4), 1u);
  EXPECT_TRUE(out[0].active);

  // the limit holds, and categories without a registry, or no volume, give nothing
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kPickups), &volume, out, 1), 1u);
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kHazards), &volume, out, 4), 0u);
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kPickups), nullptr, out, 4), 0u);
  // An unknown category number gives an empty result instead of reaching for a registry.
  EXPECT_EQ(view.getTrackObjects(99u, &volume, out, 4), 0u);
}

// A weapons system or race mode as the view's sources see it: objects of one category, and projectiles.
class FixedSource : public AIObjectSource {
public:
  // Ignores the volume and answers for the single category in shown. It writes at most max records
  // in list order and returns the number written, which is what lets the view place the next
  // source's records behind them.
  uint32_t getTrackObjects(uint32_t c, const TrackSpaceVolume*, AITrackObject* out, uint32_t max) const override {
    uint32_t n = 0;
    for (const AITrackObject& o : objects)
      if (c == shown && n < max) out[n++] = o;
    return n;
  }
  uint32_t getProjectiles(KtVector3* out, uint32_t max) const override {
    uint32_t n = 0;
    for (const KtVector3& p : projectiles)
      if (n < max) out[n++] = p;
    return n;
  }
  uint32_t shown = category(AvoidanceCategory::kTraps);
  std::vector<AITrackObject> objects;
  std::vector<KtVector3> projectiles;
};

TEST(KartAIViewTrackObjects, TheTrackSpaceObjectsAreTheBoostJumpsWithTheirKindAsStateAndTheirBoxesRadius) {
  TrackSpaceVolume volume{&KtMemorySystem::getDefault(), nullptr};
  TrackSpaceJump jump;
  jump.transform.col[3] = {4.0f, 1.0f, 40.0f, 1.0f};
  jump.dimensions = {0.4f, 0.0f, 0.3f, 0.0f};  // half extents 2 x 0 x 1.5
  TrackSpaceObstacle obstacle;
  obstacle.transform.col[3] = {0.0f, 0.0f, 60.0f, 1.0f};
  // Jumps and obstacles share one registry, so the state of each returned record is the only thing
  // here that tells them apart.
  ASSERT_EQ(volume.trackSpaceObjects.append(&jump), 0);
  ASSERT_EQ(volume.trackSpaceObjects.append(&obstacle), 0);
  const KartAIView view(nullptr);
  AITrackObject out[4];
  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kBoostJumps), &volume, out, 4), 2u);
  EXPECT_EQ(out[0].position.x, 4.0f);
  EXPECT_EQ(out[0].position.z, 40.0f);
  EXPECT_EQ(out[0].state, TrackSpaceObjectEntry::kJump) << "a jump draws the drivers";
  // The radius is the length of the half extents: the square root of 2 x 2 + 0 x 0 + 1.5 x 1.5 =
  // 6.25, which is 2.5.
  EXPECT_FLOAT_EQ(out[0].radius, 2.5f);
  EXPECT_EQ(out[1].state, TrackSpaceObjectEntry::kObstacle) << "an obstacle repels them";
  EXPECT_EQ(out[1].radius, 0.0f) << "no dimensions: the category's own radius applies";
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kBoostJumps), &volume, out, 1), 1u);
}

TEST(KartAIViewTrackObjects, WhatTheAreasAboveShowFollowsTheViewsOwnObjectsWithinTheLimit) {
  TrackSpaceVolume volume{&KtMemorySystem::getDefault(), nullptr};
  RaceTrackObject fuel = placed(1.0f, 10.0f, 0);
  ASSERT_EQ(volume.pickups.append(&fuel), 0);
  KartAIView view(nullptr);
  FixedSource traps, gates;
  traps.objects.resize(3);
  traps.objects[0].position.z = 7.0f;
  // The z values 1, 2 and 3 number the projectiles across both sources, so the merged order can be
  // checked.
  traps.projectiles = {{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0.0f}};
  gates.shown = category(AvoidanceCategory::kPickups);
  gates.objects.resize(2);
  gates.projectiles = {{0.0f, 0.0f, 3.0f, 0.0f}};
  AITrackObject out[8];
  KtVector3 shots[8];
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kTraps), &volume, out, 8), 0u) << "no source: no traps";
  EXPECT_EQ(view.getProjectiles(shots, 8), 0u);

  ASSERT_TRUE(view.addObjectSource(&traps));
  ASSERT_TRUE(view.addObjectSource(&traps)) << "listed once";
  ASSERT_TRUE(view.addObjectSource(&gates));
  // Three traps and not six: the second add reported success without listing the source again.
  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kTraps), &volume, out, 8), 3u);
  EXPECT_EQ(out[0].position.z, 7.0f);
  ASSERT_EQ(view.getTrackObjects(category(AvoidanceCategory::kPickups), &volume, out, 8), 3u);
  EXPECT_EQ(out[0].position.z, 10.0f) << "the volume's own pick-up first";
  // One record comes from the volume and one from gates, whose second object no longer fits.
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kPickups), &volume, out, 2), 2u) << "the limit holds across sources";
  ASSERT_EQ(view.getProjectiles(shots, 8), 3u);
  EXPECT_EQ(shots[2].z, 3.0f);
  EXPECT_EQ(view.getProjectiles(shots, 1), 1u);

  view.removeObjectSource(&traps);
  EXPECT_EQ(view.getTrackObjects(category(AvoidanceCategory::kTraps), &volume, out, 8), 0u);
  EXPECT_EQ(view.getProjectiles(shots, 8), 1u);
  FixedSource more[KartAIView::kMaxSources];
  // The gates source still holds a slot, so only kMaxSources - 1 more fit and the last element of
  // the array is refused.
  for (uint32_t i = 0; i + 1 < KartAIView::kMaxSources; ++i) EXPECT_TRUE(view.addObjectSource(&more[i]));
  EXPECT_FALSE(view.addObjectSource(&more[KartAIView::kMaxSources - 1])) << "every slot taken";
}

} // namespace
