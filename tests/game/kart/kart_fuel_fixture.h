// The fuel tests' fixture: one kart on the grid with a tank of 100 and the fuel's game values,
// its fuel changes and its sounds recorded.
#pragma once

#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"

#include <string>
#include <vector>

// Gives a kart a full tank with simple fuel values and records the direction of its fuel changes
// and the sounds posted. Values are published before the spawn, and the module is enabled and
// reset before the recorder subscribes, so changes from the set-up stay out of the results. Tests
// drive the module through fuel(), then read changes.rising and sounds().
struct FuelChange {
  void onPost(MessageRecord* record) {
    // Has to match the message's layout field for field, because the record is reinterpreted as
    // this struct.
    struct Payload {
      MessageRecord header;
      Kart* kart;
      float level;
      uint8_t rising;
    };
    rising.push_back(reinterpret_cast<const Payload*>(record)->rising);
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &FuelChange::onPost)};
  std::vector<int> rising;
};

class KartFuelTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    setMask("_kart._Common_instancebitmask0_", 0x1);
    setMask("_kart._Interpolated_instancebitmask0_", 0x1);
    const char* common[][2] = {{"fuel.FUEL_tankSize", "100.0"},        {"fuel.FUEL_startingFuel", "100.0"},
                               {"fuel.FUEL_dropAMount", "30.0"},       {"fuel.FUEL_pickupVfxTime", "2.0"},
                               {"fuel.FUEL_speedModifierMultiplier", "1.0"}, {"fuel.FUEL_turnSpeedModifierMultiplier", "1.0"},
                               {"fuel.FUEL_wheelTurnSpeedModifierMultiplier", "1.0"}, {"fuel.FUEL_turnSpeedAtMinimumFuel", "0.5"},
                               {"fuel.FUEL_wheelTurnSpeedSpeedAtMinimumFuel", "0.5"}};
    for (const auto& v : common) setValue((std::string("_kart.Common_0.") + v[0]).c_str(), v[1]);
    setValue("_kart.Interpolated_0.fuel.FUEL_burnRateMultiplier", "1.0");
    setValue("_kart.Interpolated_0.fuel.FUEL_speedAtMinimumFuel", "0.3");
    // The curves are flat: burn rate is 10 at both x = 0 and x = 1, and the others are 1 at both
    // ends. Wrapping the name in std::string makes the test compare text, not pointers.
    for (const char* curve : {"fuel.FUEL_burnRate", "fuel.FUEL_burnRateFuelAmount", "fuel.FUEL_speedModifier", "fuel.FUEL_turnSpeedModifier",
                              "fuel.FUEL_wheelTurnSpeedModifier"})
      setTyped((std::string("_kart.Common_0.") + curve).c_str(), GameValueCode::kXYCurve,
               std::string(curve) == "fuel.FUEL_burnRate" ? "0,10,1,10" : "0,1,1,1");
    publishValues();
    KartParameterTable::unload();
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    fuel().enabled = true;
    fuel().reset();
    ASSERT_EQ(bus->subscribe("FUELCHANGE", &changes.delegate), 0);
    player.clearCalls();
  }
  void TearDown() override {
    // Done before the base tear-down, while the bus is still there to take the call.
    bus->unsubscribe(changes.delegate.hash, &changes.delegate);
    KartTestWorld::TearDown();
  }
  KartFuelModule& fuel() { return kart->getFuelModule(); }
  // Keeps the order of posting and takes the first event of a post, so a test can compare the
  // whole sequence.
  std::vector<int32_t> sounds() const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      if (player.getCall(i)->call == AudioEventPlayer::Call::Post) out.push_back(player.getCall(i)->events[0]);
    return out;
  }

  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
  FuelChange changes;
  Kart* kart = nullptr;
};
