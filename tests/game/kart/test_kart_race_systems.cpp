// What the race systems' stand-ins do to the karts: slipstreams measured behind other karts and
// told only on change.
#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "kart/presentation/kart_skinning_test.h"

#include <vector>

namespace {
class KartRaceSystemsTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    useDrivingTuning();
    race.raceFlowState = 4;
    system->raceManager = &race;
    spawnGrid();
    for (Kart* kart : karts) ASSERT_NE(kart, nullptr);
    ASSERT_EQ(system->onRaceLoaded(), 0);
  }
  void TearDown() override {
    system->onRaceUnloaded();
    KartTestWorld::TearDown();
  }
  // Kart i at (x, 0.5, z) facing +z, moving forward at speed.
  void place(int i, float x, float z, float speed) {
    KtMatrix4 m;
    m.col[3] = {x, 0.5f, z, 1.0f};
    karts[i]->physics.setTransform(m);
    karts[i]->physics.setLinearVelocity(KtVector4{0.0f, 0.0f, speed, 0.0f});
  }
  static std::vector<int32_t> events(const Entrant& e, uint32_t from) {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < e.perkMachine.eventCount; ++i) out.push_back(e.perkMachine.getEvent(i)->id);
    return out;
  }

  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
};

// The kart hears only changes: a second "in" keeps the slipstream's running time.
TEST_F(KartRaceSystemsTest, TheSlipstreamRaceTellsAKartOnlyWhenItsSlipstreamChanges) {
  Kart* kart = karts[0];
  const uint32_t from = entrants[0].perkMachine.eventCount;
  struct Case {
    bool on;
    float timeAfter;  // slipstreamTime after the call, 2.5 set before it
    std::vector<int32_t> events;
  };
  const Case cases[] = {{true, 0.0f, {165}}, {true, 2.5f, {165}}, {false, 0.0f, {165, 166}}, {false, 2.5f, {165, 166}}};
  for (const Case& c : cases) {
    kart->slipstreamTime = 2.5f;
    RaceSystemSlipstream::setInSlipstream(kart, c.on);
    EXPECT_EQ(kart->slipstreaming != 0, c.on);
    EXPECT_EQ(kart->slipstreamTime, c.timeAfter);
    EXPECT_EQ(events(entrants[0], from), c.events);
  }
  RaceSystemSlipstream::setInSlipstream(nullptr, true);  // no kart: nothing
}

// A kart close behind another at speed rides in its slipstream; beside it, too far behind or too
// slow it does not; an inactive race measures nothing.
TEST_F(KartRaceSystemsTest, AKartCloseBehindAnotherAtSpeedRidesInItsSlipstream) {
  RaceSystemSlipstream slipstreams;
  struct Case {
    const char* name;
    float x, z, speed;  // kart 0; the leader, kart 1, at (0, 20) at 20 m/s
    bool in;
    bool leaderIn;  // kart 1 in kart 0's slipstream
  };
  const Case cases[] = {
      {"6 m behind", 0.0f, 14.0f, 20.0f, true, false},
      {"12 m behind, 1.4 m aside", 1.4f, 8.0f, 20.0f, true, false},
      {"13 m behind", 0.0f, 7.0f, 20.0f, false, false},
      {"2 m aside", 2.0f, 14.0f, 20.0f, false, false},
      {"6 m ahead", 0.0f, 26.0f, 20.0f, false, true},
      {"both slow", 0.0f, 14.0f, 5.0f, false, false},
  };
  place(2, 40.0f, 0.0f, 0.0f);
  place(3, -40.0f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(1, 0.0f, 20.0f, c.speed);
    place(0, c.x, c.z, c.speed);
    slipstreams.active = 0;
    slipstreams.updateKarts();
    EXPECT_EQ(karts[0]->slipstreaming, 0) << "inactive: nothing measured";
    slipstreams.active = 1;
    slipstreams.updateKarts();
    EXPECT_EQ(karts[0]->slipstreaming != 0, c.in);
    EXPECT_EQ(karts[1]->slipstreaming != 0, c.leaderIn);
    RaceSystemSlipstream::setInSlipstream(karts[0], false);
    RaceSystemSlipstream::setInSlipstream(karts[1], false);
  }
}

} // namespace
