// The sample race: when a device that joined a networked race may start it.
#include "kart_test_world.h"

#include "framework/network/network_messaging.h"
#include "race/flow/kart_sample_race.h"
#include "race/flow/race_flow_system.h"

#include <gtest/gtest.h>

namespace {
// A networked sample race starts offline, on the game's host, or on another device once the
// host's order has entered the race there. A device that started first drove off without the
// lights and had its karts placed again at the entry: their reset counts parted from their copies'
// on the other devices, which then stopped following them.
TEST_F(KartTestWorld, ADeviceThatDoesNotHostTheGameStartsItsSampleRaceOnceTheHostEnteredIt) {
  RaceManagerSystem race;
  RaceFlowSystem flow;
  flow.raceManager = system->raceManager;
  struct Case {
    const char* what;
    bool session;
    uint32_t host, local;
    uint32_t state;
    bool starts;
  };
  const Case cases[] = {
      {"offline", false, 0, 0, eRaceIdle, true},
      {"the game's host", true, 1, 1, eRaceIdle, true},
      {"another device before the host's order", true, 1, 2, eRaceIdle, false},
      {"another device once entered", true, 1, 2, eRaceEnter, true},
      {"another device joining a race under way", true, 1, 2, eRaceRunning, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flow.setState(c.state, 0.0);
    NetworkSessionView view;
    view.active = c.session;
    view.hostPeer = c.host;
    view.localPeer = c.local;
    EXPECT_EQ(KartSampleRace::hostsOrEntered(view, *system), c.starts);
  }
}
} // namespace
