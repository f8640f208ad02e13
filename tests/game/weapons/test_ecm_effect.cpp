// The opponent list of a power-up use (building, taking targets off, finding the others) and the
// ECM effect: its duration, who is jammed, and the HUD flags and sounds it leaves.
#include "powerup_test_world.h"

#include "framework/game_services.h"
#include "weapons/powerups/ecm_effect.h"
#include "weapons/powerups/opponent_kart_list.h"

#include <vector>

namespace {
// The fixture adds a recording audio player and room for extra karts to the shared power-up world.
// The list case needs a full field of twelve, while the ECM cases run on the grid's four and read
// back flags, karts and posted events.
class EcmTest : public PowerupTestWorld {
protected:
  // Karts 4-11 spawned without entrants beside the grid's four: twelve in all.
  void spawnTwelve() {
    for (int i = 4; i < 12; ++i) extra.push_back(spawn(i, nullptr));
  }
  // Walks the live karts and compares their own index, so the result does not depend on spawn
  // order. It gives null when no kart has the index, hence the assertion in the caller.
  static Kart* kartWithIndex(int32_t index) {
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
      if (it.current->getIndex() == index) return it.current;
    return nullptr;
  }
  // Pass a call count taken earlier as the mark: calls made before it are left out. Calls other
  // than Post are skipped, and a Post adds just its first event id.
  std::vector<int32_t> posted(uint32_t from) const {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < audio.player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* call = audio.player.getCall(i); call != nullptr && call->call == AudioEventPlayer::Call::Post)
        out.push_back(call->events[0]);
    return out;
  }
  ActiveAudioPlayer audio;
  std::vector<Kart*> extra;
};

TEST_F(EcmTest, TheListHoldsTheOtherKartsInOrderAndTakesTargetsOff) {
  spawnTwelve();
  Kart* three = kartWithIndex(3);
  ASSERT_NE(three, nullptr);
  OpponentKartList list;
  list.build(three);
  ASSERT_EQ(list.count, 11u);
  EXPECT_EQ(list.current, three);
  std::vector<int32_t> order;
  for (uint32_t i = 0; i < list.count; ++i) order.push_back(list.karts[i]->getIndex());
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
  list.remove(three);
  EXPECT_EQ(list.count, 11u) << "the origin is never taken off";
  EXPECT_EQ(list.current, three);
  // With kart 3 left out the list runs 0, 1, 2, 4, 5, so slot 4 holds kart 5.
  Kart* five = list.karts[4];
  list.remove(five);
  EXPECT_EQ(list.count, 10u);
  EXPECT_FALSE(list.contains(five));
  EXPECT_EQ(list.current, five);
  // Kart 3 is also missing from the list, but as the origin it is passed over, which leaves kart 5
  // as the single match and nothing at position 1.
  EXPECT_EQ(list.findOtherKart(0), five) << "the first kart neither origin nor listed";
  EXPECT_EQ(list.findOtherKart(1), nullptr);
  list.remove(five);
  EXPECT_EQ(list.count, 10u) << "not listed: only current changes";
}

TEST_F(EcmTest, AHalfSecondDurationLastsASecondAndJamsTheOpponents) {
  setValue("powerups.ecm.duration", "0.5");
  publishValues();
  entrants[1].addViewport(0);
  // Taken after the setup, so that the events compared below come from the start alone.
  const uint32_t mark = audio.player.getCallCount();
  manager->staticEffect.start(WeaponLaunchRecord::build(*karts[0], kStatic, 0.0f));
  EcmEffect& ecm = manager->staticEffect;
  EXPECT_EQ(ecm.active, 1);
  EXPECT_FLOAT_EQ(ecm.remaining, 1.0f) << "0.5 s times 1.0, raised to a second";
  // The grid's four karts less the source.
  EXPECT_EQ(ecm.affectedCount, 3u);
  // The HUD watches the flag of the viewport, not of the kart.
  EXPECT_EQ(HudServices::instance().interferenceFlags[0], 1) << "kart 1's entrant is shown in viewport 0";
  for (uint32_t viewport = 1; viewport < 12; ++viewport) EXPECT_EQ(HudServices::instance().interferenceFlags[viewport], 0);
  EXPECT_TRUE(karts[2]->isPowerupEffectActive());
  // the source's jam and its loop, then each opponent's (karts simulated here: 33) and its loop
  EXPECT_EQ(posted(mark), (std::vector<int32_t>{31, 36, 33, 36, 33, 36, 33, 36}));
  // Leaves about 0.01 s of the second, which the 0.02 s step further down uses up.
  ecm.update(0.99f);
  EXPECT_EQ(ecm.active, 1);
  const uint32_t stopMark = audio.player.getCallCount();
  ecm.update(0.02f);
  EXPECT_EQ(ecm.active, 0);
  EXPECT_EQ(HudServices::instance().interferenceFlags[0], 0);
  EXPECT_FALSE(karts[2]->isPowerupEffectActive());
  EXPECT_EQ(posted(stopMark).size(), 8u) << "37 and 34 for each of the four entrants";
  entrants[1].removeViewport(0);
}

TEST_F(EcmTest, TeammatesAndShieldedEntrantsAreSpared) {
  EntrantGroup team;
  entrants[0].setGroup(&team, true, true);
  entrants[1].setGroup(&team, true, true);
  // Kart 1 is spared by its group and kart 2 by this flag, so of the three opponents kart 3 alone
  // is jammed.
  entrants[2].playModifierData.setFlag(PlayModifierData::kEcmEffect, true);
  manager->staticEffect.start(WeaponLaunchRecord::build(*karts[0], kStatic, 0.0f));
  ASSERT_EQ(manager->staticEffect.affectedCount, 1u);
  EXPECT_EQ(manager->staticEffect.affected[0], karts[3]);
  manager->staticEffect.stop();
  // The group lives on this test's stack, so both entrants must let go of it before the test
  // returns.
  entrants[0].setGroup(nullptr, true, true);
  entrants[1].setGroup(nullptr, true, true);
  entrants[2].playModifierData.setFlag(PlayModifierData::kEcmEffect, false);
}
} // namespace
