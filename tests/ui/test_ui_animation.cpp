/*
 * Checks how UI animation players move through time and how their manager advances, parks and
 * restarts them, with a counting fake clip in place of real channel data. A player is added to the
 * manager, given a time and an end time, and moved by start followed by update calls; an update
 * also evaluates the clip into the channel buffer. A player with nothing left to do is parked and
 * skipped until start is called again. The last test stands apart and covers the parameter tables:
 * lookup by name hash, and conversion of a vector to the stored kind.
 */
#include "ui/kt_ui_animation_player.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// A clip whose every channel value is (time, 0, 0, 1): enough to see when it was evaluated.
struct FakeClip {
  int evaluations = 0;
  static void evaluate(void* clip, float time, KtUIChannelBuffer& buffer) {
    ++static_cast<FakeClip*>(clip)->evaluations;
    for (uint32_t i = 0; i < buffer.count; ++i) buffer.values[i] = {time, 0, 0, 1};
  }
};

class UIAnimationPlayers : public ::testing::Test {
protected:
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtUIAnimationManager manager{&pool};
};

TEST_F(UIAnimationPlayers, TurningRoundRampsThroughZeroToFullSpeed) {
  KtUIAnimationPlayer player;
  ASSERT_EQ(manager.add(&player), 0);
  player.setTime(0.5f);
  player.setEndTime(0.0f);
  // From rest the start takes full backward speed at once; the ramp applies when a player that is
  // already moving turns round.
  manager.start(&player);
  EXPECT_EQ(player.getDirection(), -1);
  player.setTime(0.0f);
  player.setEndTime(1.0f);
  manager.start(&player);
  EXPECT_EQ(player.getDirection(), 1);
  EXPECT_EQ(player.getSpeed(), -1.0f) << "keeps moving backward for now";
  const float dt = 1.0f / 30.0f;  // a quarter of the ramp per frame: full speed after 2/7.5 s
  // A frame adds 7.5 / 30 = 0.25: from -1 the speed reaches 0 after the fourth frame, 0.75 after
  // the seventh and 1 after the eighth. The ninth update checks that it is held at exactly 1.
  for (int frame = 0; frame < 7; ++frame) {
    manager.update(dt);
    // Passing through zero speed leaves the time where it was; the player is not settled.
    EXPECT_FALSE(player.isIdle()) << frame;
  }
  EXPECT_LT(player.getSpeed(), 0.9f);
  manager.update(dt);
  EXPECT_NEAR(player.getSpeed(), 1.0f, 1e-5f);
  manager.update(dt);
  EXPECT_EQ(player.getSpeed(), 1.0f) << "limited to 1";
}

TEST_F(UIAnimationPlayers, ALoopingPlayerJumpsToLoopStartInEitherDirection) {
  const struct {
    float time, end, loopStart, dt;
  } cases[] = {{0.0f, 1.0f, 0.25f, 0.6f}, {1.0f, 0.0f, 0.75f, 0.6f}};
  for (const auto& c : cases) {
    KtUIAnimationPlayer player;
    ASSERT_EQ(manager.add(&player), 0);
    player.setTime(c.time);
    player.setEndTime(c.end);
    player.setLoopStart(c.loopStart);
    player.setLooping(true);
    manager.start(&player);
    manager.update(c.dt);
    manager.update(c.dt);  // passes the end
    // Forward, the time runs 0, 0.6, 1.2 and passes 1, so it becomes 0.25; backward it runs 1,
    // 0.4, -0.2 and becomes 0.75. The overshoot of 0.2 is not carried past the loop start.
    EXPECT_EQ(player.getTime(), c.loopStart) << c.end;
    EXPECT_TRUE(player.isMoving());
    // The player is local to the loop body while the manager lives on, so it is taken out before
    // it is destroyed.
    manager.remove(&player);
  }
}

TEST_F(UIAnimationPlayers, AStillPlayerIsParkedUntilStartedAndStopsAtTheEnd) {
  KtUIAnimationPlayer moving;
  KtUIAnimationPlayer still;
  FakeClip clip;
  KtVector4 values[1];
  const KtVector4* pointers[1] = {&values[0]};
  KtUIChannelBuffer buffer{1, values, pointers};
  const uint8_t kinds[1] = {3};
  const uint8_t lengths[1] = {1};
  ASSERT_EQ(moving.setClip(&clip, FakeClip::evaluate, {1, kinds, lengths}, &buffer), 0);
  ASSERT_EQ(manager.add(&moving), 0);
  ASSERT_EQ(manager.add(&still), 0);
  moving.setEndTime(0.5f);
  manager.start(&moving);
  manager.update(0.1f);  // the still player evaluates once (its last time was -1)
  manager.update(0.1f);
  EXPECT_TRUE(still.isIdle());
  EXPECT_EQ(manager.getActiveCount(), 1u);
  EXPECT_EQ(moving.getTranslation().x, moving.getTime()) << "the translation channel's value";
  for (int i = 0; i < 10; ++i) manager.update(0.1f);
  EXPECT_EQ(moving.getTime(), 0.5f);
  EXPECT_FALSE(moving.isMoving());
  EXPECT_TRUE(moving.isIdle());
  const int evaluations = clip.evaluations;
  manager.update(0.1f);
  EXPECT_EQ(clip.evaluations, evaluations) << "parked players are not advanced";
  // The time already stands at the end, so there is nothing left to play, yet start must bring the
  // player back for one more evaluation.
  manager.start(&moving);
  EXPECT_FALSE(moving.isIdle());
  manager.update(0.1f);
  EXPECT_EQ(clip.evaluations, evaluations + 1) << "started again: evaluated anew";
}

TEST_F(UIAnimationPlayers, ClipsWithChannelsTheWalkCannotReadAreRefused) {
  KtUIAnimationPlayer player;
  const uint8_t kinds[2] = {3, 7};
  const uint8_t lengths[2] = {1, 1};
  KtCaptureLog log;
  FakeClip clip;
  // One unreadable channel refuses the whole clip, though the first one, of kind 3, is readable.
  EXPECT_EQ(player.setClip(&clip, FakeClip::evaluate, {2, kinds, lengths}, nullptr), KtErr::kIoError);
  EXPECT_TRUE(log.contains("kind 7")) << log.text();
}

TEST_F(UIAnimationPlayers, AFullActiveListAnswers12) {
  // Sized once, so the player addresses handed to the manager stay valid.
  std::vector<KtUIAnimationPlayer> players(KtUIAnimationManager::kCapacity + 1);
  for (uint32_t i = 0; i < KtUIAnimationManager::kCapacity; ++i) ASSERT_EQ(manager.add(&players[i]), 0);
  KtCaptureLog log;
  EXPECT_EQ(manager.add(&players.back()), KtErr::kNoMemory);
  EXPECT_EQ(players.back().getListIndex(), -1);
  EXPECT_TRUE(log.contains("animation players")) << log.text();
  // The player that was refused is removed too; the manager has to accept one that is not in its
  // list.
  for (auto& p : players) manager.remove(&p);
  EXPECT_EQ(manager.getActiveCount(), 0u);
}

TEST(UIAnimatedParameters, TablesFindByHashAndWriteByKind) {
  const KtUIAnimatedParameterTable text = KtUIAnimatedParameterTable::text();
  const KtUIAnimatedParameterTable element = KtUIAnimatedParameterTable::element();
  ASSERT_NE(text.find(KtHash::djb2("g_softness")), nullptr);
  EXPECT_EQ(text.find(KtHash::djb2("g_softness"))->offset, 116u);
  EXPECT_EQ(element.find(KtHash::djb2("g_softness")), nullptr);
  EXPECT_EQ(element.find(KtHash::djb2("g_loadFillControl"))->offset, 48u);

  uint8_t bytes[16] = {};
  // Components from 0 to 1 are scaled to bytes and cut, not rounded: 0.5 * 255 = 127.5 is stored
  // as 127.
  KtUIAnimatedParameterTable::write({"packed", 0, 0, 0}, bytes, {0.5f, 1.0f, 0.0f, 1.0f});
  EXPECT_EQ(bytes[0], 127);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 255);
  float limited[4] = {};
  // This kind limits from above but not from below: 2 becomes 1 while -1 stays.
  KtUIAnimatedParameterTable::write({"tint", 0, 3, 0}, limited, {2.0f, 0.5f, -1.0f, 1.5f});
  EXPECT_EQ(limited[0], 1.0f);
  EXPECT_EQ(limited[2], -1.0f);
  float untouched[4] = {7, 7, 7, 7};
  // An entry with 0xFFFFFFFF in its last field writes nothing, so the target keeps its 7.
  KtUIAnimatedParameterTable::write({"none", 0, 2, 0xFFFFFFFFu}, untouched, {1, 1, 1, 1});
  EXPECT_EQ(untouched[0], 7.0f);
}
} // namespace
