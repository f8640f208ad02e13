// The computer drivers' view of the track's objects: what a volume's registries hold, by category.
#include "kart/kart_ai_view.h"

#include "ai/ai_avoidance.h"
#include "base/core/memory/kt_memory_system.h"
#include "track/race_track_object.h"
#include "track/track_space_volume.h"

#include <gtest/gtest.h>

namespace {

RaceTrackObject placed(float x, float z, int32_t kind) {
  RaceTrackObject o;
  o.worldTransform.col[3] = {x, 0.0f, z, 1.0f};
  o.kind = kind;
  return o;
}

uint32_t category(AvoidanceCategory c) { return static_cast<uint32_t>(c); }

TEST(KartAIViewTrackObjects, PickupsAndStarsOfAVolumeAreSeenWithTheirKindAndLiveState) {
  TrackSpaceVolume volume{&KtMemorySystem::getDefault(), nullptr};
  RaceTrackObject fuel = placed(1.0f, 10.0f, 0), button = placed(-2.0f, 20.0f, 1), star = placed(0.0f, 30.0f, 0);
  uint32_t buttonState = 3;  // collected
  uint8_t starActive = 0;
  button.liveState = &buttonState;
  star.liveActive = &starActive;
  ASSERT_EQ(volume.pickups.append(&fuel), 0);
  ASSERT_EQ(volume.pickups.append(&button), 0);
  ASSERT_EQ(volume.starPickups.append(&star), 0);
  const KartAIView view(nullptr);
  AITrackObject out[4];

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
  EXPECT_EQ(view.getTrackObjects(99u, &volume, out, 4), 0u);
}

} // namespace
