// The race's shared sound objects: lent in turn, the oldest taken back when all are out, and
// nothing outside a race.
#include "base/core/kt_error.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_object_manager.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
TEST(AudioObjectManager, The33rdAcquireOfARaceReturnsTheFirstRecordAndFullListsLendTheOldest) {
  AudioEventPlayer player;
  AudioObjectManager manager(&player);
  manager.onRaceActivate();
  EXPECT_EQ(player.liveObjects(), 32u);
  EXPECT_EQ(manager.freeCount(), 32u);
  SharedSoundObject* order[32];
  for (uint32_t i = 0; i < 32; ++i) order[i] = manager.acquire(i);
  EXPECT_STREQ(order[0]->object->name, "SharedAudioObject_31");  // the free list's last
  EXPECT_EQ(manager.acquire(32), order[0]);
  EXPECT_EQ(order[0]->owner, 32u);
  EXPECT_EQ(manager.acquire(33), order[1]);
  EXPECT_EQ(manager.acquire(34), order[2]);
  EXPECT_EQ(manager.lentCount(), 32u);
  manager.onRaceDeactivate();
  EXPECT_EQ(player.liveObjects(), 0u);
}

TEST(AudioObjectManager, AFullGridsKartsPickupsAndWeaponsLeaveRoomForEverySharedObject) {
  AudioEventPlayer player;
  KtCaptureLog log;
  char name[32];
  // the karts spawn before the race activates, each with its two objects and, once it
  // teleports, a third
  for (uint32_t kart = 0; kart < 12; ++kart)
    for (const char* part : {"primary", "secondary", "teleport"}) {
      std::snprintf(name, sizeof(name), "Kart_%u_%s", kart, part);
      EXPECT_NE(player.createSoundObject(name, -1, 0, 0), nullptr) << name;
    }
  // the sample race's pick-ups and weapon pools
  for (uint32_t i = 0; i < 30; ++i) EXPECT_NE(player.createSoundObject("PickupComponent", -1, 0, 0), nullptr) << i;
  AudioObjectManager manager(&player);
  manager.onRaceActivate();
  EXPECT_EQ(manager.freeCount(), 32u);
  EXPECT_FALSE(log.contains("no room for sound object")) << log.text();
  manager.onRaceDeactivate();
}

TEST(AudioObjectManager, ObjectsThePlayerCannotMakeStayOutAndOutsideARaceNothingIsLent) {
  AudioEventPlayer player;
  AudioSoundObject* others[AudioEventPlayer::kObjects - 30];
  for (AudioSoundObject*& o : others) o = player.createSoundObject("other", -1, 0, 0);
  AudioObjectManager manager(&player);
  KtCaptureLog log;
  manager.onRaceActivate();
  EXPECT_EQ(manager.freeCount(), 30u);
  EXPECT_NE(manager.acquire(1), nullptr);
  manager.onRaceDeactivate();
  EXPECT_EQ(manager.acquire(7), nullptr);
  EXPECT_TRUE(log.contains("no race, no shared sound object for 7"));
}
} // namespace
