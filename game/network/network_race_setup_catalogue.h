// What the race set-up reads of the game's tables: drivers and their karts, the karts kept from AI
// drivers, the perks that move an entrant up the grid, the cups' events and the race modes.
#pragma once

#include <cstdint>

class NetworkRaceSetupCatalogue {
public:
  virtual ~NetworkRaceSetupCatalogue() = default;
  virtual uint32_t driverCount() const = 0;
  // The kart row of the driver, -1 when it names none.
  virtual int32_t driverKart(uint32_t driver) const = 0;
  virtual uint32_t kartCount() const = 0;
  virtual bool isKartExcludedFromAI(uint32_t kart) const = 0;
  // The perk's grid rank + 1 when it carries the grid-position flag, else 0.
  virtual uint32_t perkGridPriority(uint32_t perk) const = 0;
  virtual uint32_t cupCount(bool fantasy) const = 0;
  virtual uint32_t cupEventCount(bool fantasy, uint32_t cup) const = 0;
  // The event's track row and race-mode index (-1 and 13 when they name none).
  virtual void cupEvent(bool fantasy, uint32_t cup, uint32_t event, int32_t& track, int32_t& raceMode) const = 0;
  // 0-12, 13 for an unknown name.
  virtual int32_t raceModeIndex(const char* name) const = 0;

  // The game's database and race-mode table.
  static const NetworkRaceSetupCatalogue& database();
};
