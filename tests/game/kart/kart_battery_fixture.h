// The racing-line battery's fixture: one kart on the grid with the battery's game values, its
// charged events counted and its sounds recorded.
#pragma once

#include "kart_test_access.h"
#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"

#include <string>
#include <vector>

// Steps a kart's battery by itself under scripted conditions and records what it sends out. SetUp
// publishes the game values before it spawns the kart, then subscribes the message recorder and
// empties the sound recorder, so a test starts with no sounds counted. A test calls run to advance
// time, then reads the charged levels and the sound posts. The step length is shared by the step
// count and the update, so the two stay in agreement.
inline constexpr float kBatteryDt = 0.05f;

struct Charged {
  void onPost(MessageRecord* record) {
    // Mirrors the posted message's memory layout, since the record is cast straight to it; the
    // fields must keep this order and these types.
    struct Payload {
      MessageRecord header;
      Kart* kart;
      int32_t level;
      int32_t source;
    };
    levels.push_back(reinterpret_cast<const Payload*>(record)->level);
  }
  // Bound to this object's address, so a subscribed recorder must stay where it is.
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &Charged::onPost)};
  std::vector<int32_t> levels;
};

class KartBatteryTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    setMask("_kart._Common_instancebitmask0_", 0x1);
    const char* values[][2] = {{"buildUpBoostRate", "10.0"},     {"steerIntoMultiplier", "1.0"}, {"steerOutOfMultiplier", "1.0"},
                               {"lowBoostThreshold", "10.0"},    {"mediumBoostThreshold", "20.0"}, {"highBoostThreshold", "30.0"},
                               {"dischargeRate", "5.0"},         {"inAirMultiplier", "1.0"},     {"slipstreamMultiplier", "1.0"},
                               {"smoothDelayEnter", "0.2"},      {"smoothDelayExit", "0.3"},     {"kartOnStraightTolerance", "10.0"},
                               {"kartIsBoostingMultiplier", "1.0"}};
    for (const auto& v : values) setValue((std::string("_kart.Common_0.driftboost.DBP_") + v[0]).c_str(), v[1]);
    // Bits 0 and 1 are set, matching the two states, state_0 and state_1, filled in below.
    setMask("racingline._state_instancebitmask0_", 0x3);
    setTyped("racingline.state_0._metadata_", GameValueCode::kString, "noBoost");
    setTyped("racingline.state_1._metadata_", GameValueCode::kString, "shortBoost");
    setTyped("racingline.state_1.colour", GameValueCode::kUnsigned, "0x80402010");
    setValue("racingline.global.batteryMaxScale", "0.5");
    setValue("racingline.global.rotationDamping", "10.0");
    publishValues();
    KartParameterTable::unload();
    race.raceFlowState = 4;
    system->raceManager = &race;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    ASSERT_EQ(bus->subscribe("DRIFTBOOSTCHARGED", &charged.delegate), 0);
    player.clearCalls();
  }
  void TearDown() override {
    bus->unsubscribe(charged.delegate.hash, &charged.delegate);
    KartTestWorld::TearDown();
  }
  // Steps the battery for seconds, in or out of a slipstream; a drop request on the last step.
  void run(float seconds, bool slipstream, bool drop = false) {
    // Adding a half rounds to the nearest step, so 0.3 s gives 6 steps even if the division lands
    // just under 6.
    const int steps = static_cast<int>(seconds / kBatteryDt + 0.5f);
    for (int i = 0; i < steps; ++i) {
      kart->getPhysics().inAir = 0;
      KartTestAccess::slipstreaming(*kart) = slipstream ? 1 : 0;
      // Earlier steps write 0, so a drop is requested once per run, however long it is.
      kart->getHandling().drift.events = drop && i == steps - 1 ? KartDriftModule::kDropRequested : 0;
      battery().update(kBatteryDt);
    }
    // Clears the request so that it can't leak into a later update made outside run.
    kart->getHandling().drift.events = 0;
  }
  RacingLineBatteryPoint& battery() { return kart->getBatteryPoint(); }
  int postsOf(int32_t event) const {
    int n = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      n += player.getCall(i)->call == AudioEventPlayer::Call::Post && player.getCall(i)->events[0] == event ? 1 : 0;
    return n;
  }

  ActiveAudioPlayer playerKit;

  // Refers into playerKit, which therefore has to be declared first.
  AudioEventPlayer& player = playerKit.player;
  Charged charged;
  Kart* kart = nullptr;
};
