// What launching an event asks of subsystems that have not landed (the network race set-up, the
// analytics record, the world-object placement, the marketing content): each keeps what it was
// told, so tests and the log can follow a launch. Their subsystems replace them.
#pragma once

#include "network_race_field.h"

#include <cstdint>
#include <string>
#include <vector>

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

