// The race modes' messages 50-56 and 72-75 as a peer receives them: the first byte picks the id
// and the sender, the rest is the payload, dispatched through the router to the elimination,
// points-gate and catch-the-trophy systems on a host of a two-peer session, with three gates and
// a trophy slot. Whatever arrives, nothing crashes and the states stay in their ranges.
#include "framework/network/network_messaging.h"
#include "race/modes/points_gate.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_system_catch_the_trophy.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_points_gate.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr uint32_t kIds[11] = {50, 51, 52, 53, 54, 55, 56, 72, 73, 74, 75};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), client(&hub, 2);
  {
    RaceSystemElimination elimination;
    RaceSystemPointsGate gates;
    RaceSystemCatchTheTrophy trophies;
    elimination.setNetwork(&host);
    gates.setNetwork(&host);
    trophies.setNetwork(&host);
    if (elimination.initialise() != 0 || gates.initialise() != 0 || trophies.initialise() != 0) __builtin_trap();
    PointsGate gate[3] = {PointsGate(&gates), PointsGate(&gates), PointsGate(&gates)};
    for (int32_t i = 0; i < 3; ++i)
      if (gate[i].initialise(i, i, KtMatrix4()) != 0 || gate[i].activate() != 0) __builtin_trap();
    trophies.tuning.windowLength = 100.0f;
    trophies.addSpawnPoint(KtMatrix4(), 10.0f);
    trophies.fillSlots(0.0f, 1000.0f);
    NetworkMessage message;
    message.id = kIds[(data[0] & 0x0F) % 11];
    message.sender = 1 + (data[0] >> 4) % 3;
    message.payload.assign(data + 1, data + size);
    (void)host.router().dispatch(message);
    (void)elimination.update(0.1f);
    (void)gates.update(0.1f);
    (void)trophies.update(0.1f);
    if (elimination.state > RaceSystemElimination::kRounds) __builtin_trap();
    for (const PointsGate& g : gate)
      if (g.state > PointsGate::kInactive) __builtin_trap();
    for (PointsGate& g : gate) g.deactivate();
    (void)trophies.shutdown();
    (void)gates.shutdown();
    (void)elimination.shutdown();
  }
  hub.pump();
  return 0;
}
