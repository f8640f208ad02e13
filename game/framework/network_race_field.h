// The field and event a network race set-up agreed on, as the race launch, the entrants and the
// pictures read them: the network area's race set-up publishes it whenever either changes.
#pragma once

#include <cstdint>
#include <vector>

// The agreed race: the event and one entry per entrant.
class NetworkRaceField {
public:
  struct Entrant {
    int32_t slot = 0;
    int32_t driverIndex = 0;  // DriverInfo row
    uint32_t peer = 0;        // the peer it races on
    uint64_t device = 0;      // that peer's device key (NetworkSessionView::devices), 0 unknown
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
  static NetworkRaceField& get() {
    static NetworkRaceField setup;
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
  void reset() { *this = NetworkRaceField(); }

  Event event;
  std::vector<Entrant> entrants;
  std::vector<uint32_t> peersWithoutGates;
};
