// The race set-up a network session agreed on (until the network race set-up lands): the event
// and one entry per entrant slot.
#pragma once

#include <cstdint>
#include <vector>

// The race a network session agreed on: the event and one entry per entrant slot.
class NetworkRaceSetup {
public:
  struct Entrant {
    int32_t slot = 0;
    int32_t driverIndex = 0;  // DriverInfo row
    uint32_t peer = 0;        // the peer it races on
    bool local = false;       // that peer is this device
    bool ai = false;
    int32_t value = 0;        // the entrant's set-up value
    std::vector<uint8_t> trackFlags;     // per track: the peer owns it
    std::vector<uint8_t> raceModeFlags;  // per race mode
    char pictureName[256] = {};          // the peer's player picture; empty for none
  };
  struct Event {
    int32_t track = 0;     // Track row
    int32_t raceMode = 0;
    uint64_t seed = 0;
  };
  static NetworkRaceSetup& get() {
    static NetworkRaceSetup setup;
    return setup;
  }
  int32_t getEntrantCount() const { return static_cast<int32_t>(entrants.size()); }
  const Entrant* findEntrantBySlot(int32_t slot) const {
    for (const Entrant& entrant : entrants)
      if (entrant.slot == slot) return &entrant;
    return nullptr;
  }
  // Whether the peer has purchase gates switched on (all do unless listed).
  bool peerHasGates(uint32_t peer) const {
    for (uint32_t off : peersWithoutGates)
      if (off == peer) return false;
    return true;
  }
  void reset() { *this = NetworkRaceSetup(); }

  Event event;
  std::vector<Entrant> entrants;
  std::vector<uint32_t> peersWithoutGates;
};
