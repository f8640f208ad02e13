// What launching an event asks of subsystems that have not landed (the network race set-up, the
// analytics record, the world-object placement, the marketing content): each keeps what it was
// told, so tests and the log can follow a launch. Their subsystems replace them.
#pragma once

#include <cstdint>
#include <string>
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

// The analytics record of the next race report.
class GameAnalytics {
public:
  static void setGatesActive(bool active) { s_gatesActive = active; }
  static inline bool s_gatesActive = false;
};

// The world-object types the next world load skips.
class WorldObjectPlacement {
public:
  static void excludeType(const char* type) {
    if (!isExcluded(type)) s_excluded.emplace_back(type);
  }
  static bool isExcluded(const char* type) {
    for (const std::string& name : s_excluded)
      if (name == type) return true;
    return false;
  }
  static void reset() { s_excluded.clear(); }
  static inline std::vector<std::string> s_excluded;
};

// Marketing content the service was about to show; a launch cancels it.
class MarketingContent {
public:
  static void cancelPending() { ++s_cancels; }
  static inline uint32_t s_cancels = 0;
};
