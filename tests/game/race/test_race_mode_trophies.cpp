// Catch the trophy: the spawn scan's window (its ends, the wrap past the lap's end, the first
// slot), the drops after hits (their values, the points lost, balloons and rain clouds), the
// refused worthless drop, and the host's collection (the first request wins; the host's word only).
#include "race_modes_test_world.h"

#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_hits.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_system_catch_the_trophy.h"
#include "support/kt_capture_log.h"

#include <vector>

namespace {
// Drops land where they are asked to, or nowhere when the ground refuses them.
class TestTrophies : public RaceSystemCatchTheTrophy {
public:
  bool ground = true;

protected:
  bool findDropSpot(const Kart& kart, float angle, float distance, KtMatrix4& out) override {
    return ground && RaceSystemCatchTheTrophy::findDropSpot(kart, angle, distance, out);
  }
};

class TrophyRace : public RaceModes {
public:
  void SetUp() override {
    RaceModes::SetUp();
    enter(2);
    place({0, 1});
    ASSERT_EQ(system.initialise(), 0);
    system.activate();
    system.tuning.startPoints = 5;
    system.tuning.windowLength = 100.0f;
    system.tuning.dropPercentage = 50.0f;
    system.tuning.droppedValue = 2;
    system.tuning.maxDropped = 20;  // a cap of 100
    system.tuning.minDropDistance = system.tuning.maxDropDistance = 4.0f;
    system.tuning.maxDropAngle = 90.0f;
    system.statics.spawning = 1.0f;
    system.statics.normalLife = 30.0f;
    system.statics.collected = 0.5f;
    system.statics.collectionDying = 0.5f;
    system.onRaceActivate();
  }
  void TearDown() override {
    system.onRaceDeactivate();
    (void)system.shutdown();
    RaceModes::TearDown();
  }
  // The slots that hold a trophy, by track distance.
  std::vector<float> filled() const {
    std::vector<float> out;
    for (const TrophySlot& slot : system.trophySlots)
      if (slot.trophy != nullptr) out.push_back(slot.trackDistance);
    return out;
  }
  int liveTrophies() const {
    int n = 0;
    for (const Trophy* trophy : system.live) n += trophy->state != Trophy::kNotSpawned ? 1 : 0;
    return n;
  }
  TestTrophies system;
};

TEST_F(TrophyRace, SlotsAtTheLeaderAndAtTheWindowsEndAreFilled) {
  for (float d : {0.0f, 40.0f, 90.0f, 140.0f, 141.0f, 300.0f}) system.addSpawnPoint(KtMatrix4(), d);
  system.fillSlots(40.0f, 1000.0f);
  EXPECT_EQ(filled(), (std::vector<float>{40.0f, 90.0f, 140.0f}));
  for (const TrophySlot& slot : system.trophySlots)
    if (slot.trophy != nullptr) {
      EXPECT_EQ(slot.trophy->value, 5);
      EXPECT_EQ(slot.trophy->state, Trophy::kSpawning) << "message 53 started it";
    }
}

TEST_F(TrophyRace, TheWindowWrapsPastTheLapsEndAndTheFirstSlotIsFilledToo) {
  for (float d : {0.0f, 50.0f, 80.0f, 81.0f, 500.0f, 979.0f, 985.0f, 999.0f}) system.addSpawnPoint(KtMatrix4(), d);
  system.slotCursor = 4;
  system.fillSlots(980.0f, 1000.0f);  // 20 before the end, a window of 100: 980-1000 then 0-80
  EXPECT_EQ(filled(), (std::vector<float>{0.0f, 50.0f, 80.0f, 985.0f, 999.0f}));
}

TEST_F(TrophyRace, AHitKartDropsPartOfItsPoints) {
  const struct Case {
    const char* what;
    int points;
    float percentage;
    int value;
    std::vector<int32_t> drops;
    int lost;
  } kCases[] = {
      {"10 points at 50 %, worth 2: 5, 3 and 1 left to drop", 10, 50.0f, 2, {2, 2, 2}, 6},
      {"3 points at 100 %, worth 5: one trophy, 3 lost", 3, 100.0f, 5, {5}, 3},
      {"no percentage: nothing", 10, 0.0f, 2, {}, 0},
  };
  for (const Case& c : kCases) {
    system.tuning.dropPercentage = c.percentage;
    system.tuning.droppedValue = c.value;
    EXPECT_EQ(system.dropValues(c.points), c.drops) << c.what;
    entrants[1].score.points = c.points;
    EXPECT_EQ(system.onKartHit(*karts[1], karts[0]), c.lost) << c.what;
    EXPECT_EQ(entrants[1].score.points, c.points - c.lost) << c.what;
  }
  EXPECT_EQ(liveTrophies(), 4) << "every drop found its spot";
}

TEST_F(TrophyRace, AWorthlessDropIsRefusedRatherThanLoopingForever) {
  system.tuning.droppedValue = 0;
  entrants[1].score.points = 10;
  KtCaptureLog log;
  EXPECT_TRUE(system.dropValues(10).empty());
  EXPECT_EQ(system.onKartHit(*karts[1], nullptr), 0);
  EXPECT_EQ(entrants[1].score.points, 10);
  EXPECT_TRUE(log.contains("dropped_trophy_value 0 is below 1"));
}

TEST_F(TrophyRace, TrophiesThatFindNoGroundGiveTheirPointsBack) {
  system.ground = false;
  entrants[1].score.points = 10;
  (void)system.onKartHit(*karts[1], karts[0]);
  EXPECT_EQ(entrants[1].score.points, 10);
  EXPECT_EQ(liveTrophies(), 0);
}

TEST_F(TrophyRace, BalloonAndRainCloudHitsDropNothing) {
  for (uint32_t kind : {11u, 16u, 1u}) {
    entrants[1].score.points = 10;
    ActualWeaponHitMessage hit{{}, kind, karts[0], karts[1], 0, {}};
    bus->post(&hit.header, "ACTUALWEAPONHIT", sizeof(hit));
    EXPECT_EQ(entrants[1].score.points, kind == 1 ? 4 : 10) << "kind " << kind;
  }
}

// What a trophy shows through its life: it grows from nothing, a dropped one flies on an arc
// drop_height high at half way, a collected one rides on its kart at the offset and its size, and
// a dying one shrinks away.
TEST_F(TrophyRace, ATrophyGrowsFliesRidesAndShrinksAsItsTimesSay) {
  system.statics.spawning = 1.0f;
  system.statics.dropped = 1.0f;
  system.statics.dropHeight = 2.0f;
  system.statics.dying = 1.0f;
  system.statics.offsetX = 0.5f, system.statics.offsetY = 1.0f, system.statics.offsetZ = -0.25f;
  system.statics.offsetScale = 0.8f;
  KtMatrix4 at = KtMatrix4::kIdentity;
  at.col[3] = {10.0f, 0.0f, 0.0f, 1.0f};
  Trophy trophy(&system);
  trophy.applySpawnContext(at, 0, 0);
  trophy.startSpawning();
  trophy.update(0.25f);
  EXPECT_FLOAT_EQ(trophy.getDrawnTransform().col[0].x, 0.25f) << "a quarter grown";
  EXPECT_FLOAT_EQ(trophy.getDrawnTransform().col[3].x, 10.0f);
  // dropped from kart 0's transform to the spot at x 10: half way is 2 m up the spot's up axis
  trophy.applySpawnContext(at, 0, 0);
  trophy.setDropped(*karts[0]);
  const KtVector4 from = karts[0]->getWorldTransform()->col[3];
  trophy.update(0.5f);
  EXPECT_NEAR(trophy.getDrawnTransform().col[3].x, (from.x + 10.0f) * 0.5f, 1e-4f);
  EXPECT_NEAR(trophy.getDrawnTransform().col[3].y, from.y * 0.5f + 2.0f, 1e-4f);
  trophy.update(0.5f);
  EXPECT_EQ(trophy.state, Trophy::kWaiting);
  EXPECT_FLOAT_EQ(trophy.getDrawnTransform().col[3].x, 10.0f) << "landed";
  // collected by kart 1: on its kart at the offset, 0.8 of its size
  trophy.holder = nullptr;
  ASSERT_EQ(trophy.tryCollect(*karts[1], true), 1);
  trophy.update(0.1f);
  const KtMatrix4& kart = *karts[1]->getWorldTransform();
  KtVector4 expected = kart.col[3];
  for (int i = 0; i < 3; ++i) {
    const float o = i == 0 ? 0.5f : (i == 1 ? 1.0f : -0.25f);
    expected.x += kart.col[i].x * o, expected.y += kart.col[i].y * o, expected.z += kart.col[i].z * o;
  }
  EXPECT_NEAR(trophy.getDrawnTransform().col[3].x, expected.x, 1e-4f);
  EXPECT_NEAR(trophy.getDrawnTransform().col[3].y, expected.y, 1e-4f);
  EXPECT_NEAR(trophy.getDrawnTransform().col[3].z, expected.z, 1e-4f);
  EXPECT_NEAR(trophy.getDrawnTransform().col[1].y, 0.8f * kart.col[1].y, 1e-5f);
  // a slot trophy at the end of its life shrinks: half way through dying, half its size
  trophy.applySpawnContext(at, 0, 0);
  trophy.state = Trophy::kDying;
  trophy.update(0.5f);
  EXPECT_FLOAT_EQ(trophy.getDrawnTransform().col[2].z, 0.5f);
}

// In the last flash_time seconds of its life a waiting trophy blinks: shown while
// (int)(frequency x timer x multiplier) mod 4 is below 2; a multiplier of 0 keeps it shown.
TEST_F(TrophyRace, AWaitingTrophyFlashesAtTheEndOfItsLife) {
  GameValueXYCurve frequency("0,1,0.999999,1");  // 1 Hz over the whole flash time
  GameValueEntry entry{0, 0, &frequency};
  system.statics.normalLife = 30.0f;
  system.statics.flashTime = 10.0f;
  system.statics.flashFrequency = &entry;
  const struct Case {
    float timer, multiplier;
    uint8_t visible;
  } kCases[] = {{15.0f, 1.0f, 1}, {25.0f, 1.0f, 1}, {26.5f, 1.0f, 0}, {27.5f, 1.0f, 0}, {28.5f, 1.0f, 1}, {26.5f, 0.0f, 1}};
  for (const Case& c : kCases) {
    Trophy trophy(&system);
    trophy.applySpawnContext(KtMatrix4::kIdentity, 0, 0);
    trophy.state = Trophy::kWaiting;
    // starts the other way, so the flash is what sets it (before the flash time nothing does)
    trophy.visible = c.timer < 20.0f ? 1 : static_cast<uint8_t>(1 - c.visible);
    trophy.timer = c.timer;
    system.statics.flashMultiplier = c.multiplier;
    trophy.update(0.0f);
    EXPECT_EQ(trophy.visible, c.visible) << c.timer << " x " << c.multiplier;
  }
}

TEST_F(TrophyRace, OfTwoKartsInOneFrameTheFirstRequestWins) {
  system.addSpawnPoint(KtMatrix4(), 50.0f);
  system.fillSlots(40.0f, 1000.0f);
  Trophy* trophy = system.trophySlots[0].trophy;
  ASSERT_NE(trophy, nullptr);
  system.sendCollectRequest(*karts[1], *trophy);
  system.sendCollectRequest(*karts[0], *trophy);
  EXPECT_EQ(trophy->holder, karts[1]);
  EXPECT_EQ(trophy->state, Trophy::kCollected) << "collected while still growing";
  run(system, 0.6f);
  EXPECT_EQ(entrants[1].score.points, 5);
  EXPECT_EQ(entrants[0].score.points, 0);
  EXPECT_EQ(system.trophySlots[0].trophy, nullptr) << "the slot is free again";
}

TEST(TrophyMessages, AClientOnlyFollowsTheHostsMessages) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging client(&hub, 2);
  hub.attach(&client, 2);
  RaceSystemCatchTheTrophy system;
  system.setNetwork(&client);
  ASSERT_EQ(system.initialise(), 0);
  EXPECT_FALSE(system.isAuthority());
  system.tuning.startPoints = 5;
  system.tuning.windowLength = 100.0f;
  system.addSpawnPoint(KtMatrix4(), 50.0f);
  ASSERT_EQ(system.update(0.1f), 0);
  EXPECT_EQ(system.trophySlots[0].trophy, nullptr) << "a client spawns nothing";
  (void)system.shutdown();
}
} // namespace
