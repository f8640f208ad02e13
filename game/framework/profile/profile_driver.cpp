// The driver section: energy and its recharge, level records, perks, assists and the "Driver"
// block with its older layout.
#include "profile_driver.h"

#include "framework/analytics_events.h"
#include "profile_tables.h"
#include "save_tree.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>


// Keeps one local player's driver choices, energy, levels, perks and assists, with limits and
// thresholds taken from the profile tables. Energy and recharge start times work as a pair:
// spending or lowering energy starts a timer, and updateEnergyRecharge turns elapsed time into
// units and clears the timer once the driver is full. Methods that take a driver argument pass it
// through resolveDriver and then check its range. Level and pip are derived from experience by
// setLevelXp, so experience is changed through it or addLevelXp to keep the three in step.
ProfileDriver::ProfileDriver(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileDriver::resetDefaults() {
  std::snprintf(playerName, sizeof(playerName), "%s", tables().defaultPlayerName[0] != '\0' ? tables().defaultPlayerName : "Player");
  driver = -1;
  eventSelectLicenceId = 0;
  outfit = kDefaultOutfit;
  kart = kDefaultKart;
  female = 0;
  // The clamp to 127 keeps a larger table capacity from overflowing the int8_t that holds the
  // energy.
  for (uint32_t row = 0; row < kMaxDrivers; ++row) energy[row] = static_cast<int8_t>(std::clamp(capacity(static_cast<int32_t>(row)), 0, 127));
  std::fill(std::begin(rechargeStart), std::end(rechargeStart), 0u);
  infinite = 0;
  level = fantasyLevel = LevelRecord();
  levelLastPost = 0;
  hasFantasyCup = 0;
  for (auto& slots : equipedPerks) std::fill(std::begin(slots), std::end(slots), 0u);
  for (Assist& assist : equipedPlayAssists) assist = Assist();
  assistsPaid = assistsCancelled = 0;
  spinnerId = kNoId;
  spinnerLifetime = -1;
}

// Resolves in two steps, -1 to the selected driver and then to the table's default row. The result
// is not checked against the array size, so callers that index with it must do that themselves.
int32_t ProfileDriver::resolveDriver(int32_t row) const {
  if (row != -1) return row;
  return driver != -1 ? driver : tables().defaultDriverRow;
}

int32_t ProfileDriver::capacity(int32_t row) const {
  // a row without a driver-info entry has no energy
  if (row < 0 || static_cast<uint32_t>(row) >= std::min(tables().driverCount, kMaxDrivers)) return 0;
  return tables().energyCapacity[row];
}

uint32_t ProfileDriver::rechargePeriod() const { return tables().vip != 0 ? tables().rechargePeriodVip : tables().rechargePeriod; }

int32_t ProfileDriver::getEnergy(int32_t row) const {
  row = resolveDriver(row);
  if (infinite != 0) return -1;
  return row >= 0 && static_cast<uint32_t>(row) < kMaxDrivers ? energy[row] : 0;
}

int32_t ProfileDriver::getMaxEnergy(int32_t row) const { return infinite != 0 ? -1 : capacity(resolveDriver(row)); }

void ProfileDriver::setEnergy(int32_t row, int32_t value) {
  row = resolveDriver(row);
  if (row < 0 || static_cast<uint32_t>(row) >= kMaxDrivers) return;
  const int32_t cap = capacity(row);
  if (value < cap) {
    energy[row] = static_cast<int8_t>(std::clamp(value, 0, 127));
    // A timer already running keeps its start, so a second change does not throw away the time
    // already waited for the next unit.
    if (rechargeStart[row] == 0) rechargeStart[row] = static_cast<uint32_t>(tables().currentTime());
  } else {
    energy[row] = static_cast<int8_t>(std::clamp(cap, 0, 127));
    rechargeStart[row] = 0;
  }
}

// Infinite energy returns before anything is decremented, logged or timed. Otherwise the timer
// must start here: updateEnergyRecharge takes a zero start to mean a full driver and would refill
// the spent unit at once.
int32_t ProfileDriver::consumeEnergy(int32_t row) {
  if (infinite != 0) return 1;
  row = resolveDriver(row);
  if (row < 0 || static_cast<uint32_t>(row) >= kMaxDrivers || energy[row] <= 0) return 0;
  --energy[row];
  AnalyticsEvents::logEnergyChange(-1, "Enter Race", row);
  if (rechargeStart[row] == 0) rechargeStart[row] = static_cast<uint32_t>(tables().currentTime());
  return 1;
}

void ProfileDriver::rechargeEnergy(int32_t row) {
  row = resolveDriver(row);
  if (row < 0 || static_cast<uint32_t>(row) >= kMaxDrivers) return;
  const int32_t cap = std::clamp(capacity(row), 0, 127);
  const int32_t refilled = cap - energy[row];
  energy[row] = static_cast<int8_t>(cap);
  rechargeStart[row] = 0;
  AnalyticsEvents::logEnergyChange(refilled, "Recharge Energy", row);
}

// Measures to the next single unit. With a start of 1000, a period of 600 and a present time of
// 1200 it gives 400; it falls below zero when a unit is due and updateEnergyRecharge has not yet
// run.
float ProfileDriver::getRechargeTimeLeft(int32_t row) const {
  row = resolveDriver(row);
  if (infinite != 0 || row < 0 || static_cast<uint32_t>(row) >= kMaxDrivers || rechargeStart[row] == 0) return 0.0f;
  return static_cast<float>(static_cast<int64_t>(rechargeStart[row]) + rechargePeriod() - tables().currentTime());
}

float ProfileDriver::getFullRechargeTime(int32_t row) const {
  row = resolveDriver(row);
  if (infinite != 0 || row < 0 || static_cast<uint32_t>(row) >= kMaxDrivers || rechargeStart[row] == 0) return 0.0f;
  // Counts all missing units from one start time: 3 missing, start 1000, period 600 and present
  // time 1200 give 1000 + 1800 - 1200 = 1600 seconds.
  const int64_t missing = capacity(row) - energy[row];
  return static_cast<float>(static_cast<int64_t>(rechargeStart[row]) + missing * rechargePeriod() - tables().currentTime());
}

float ProfileDriver::getLongestRechargeTime() const {
  float longest = 0.0f;
  for (uint32_t row = 0; row < kMaxDrivers; ++row) longest = std::max(longest, getFullRechargeTime(static_cast<int32_t>(row)));
  return longest;
}

// Catches up on any amount of elapsed time in one call, so it need not run at a fixed rate.
// Nothing recharges until the tables report another driver unlocked.
void ProfileDriver::updateEnergyRecharge() {
  if (tables().otherDriverUnlocked == 0) return;
  const int64_t now = tables().currentTime();
  const uint32_t period = rechargePeriod();
  for (uint32_t row = 0; row < kMaxDrivers; ++row) {
    const int32_t cap = std::clamp(capacity(static_cast<int32_t>(row)), 0, 127);
    if (infinite != 0) {
      // Energy is held at capacity while it is infinite, so drivers are full when the flag is
      // later cleared.
      energy[row] = static_cast<int8_t>(cap), rechargeStart[row] = 0;
      continue;
    }
    // a full driver still recharging stops on the update after the one that filled it
    if (rechargeStart[row] != 0 && energy[row] >= cap) rechargeStart[row] = 0;
    if (rechargeStart[row] == 0) {
      // Without a running timer the energy follows the capacity in both directions, which also
      // applies a capacity changed in the tables.
      if (energy[row] != cap) energy[row] = static_cast<int8_t>(cap);
      continue;
    }
    // a zero period would never finish a step: nothing is gained
    while (period != 0 && energy[row] < cap && now >= static_cast<int64_t>(rechargeStart[row]) + period) {
      ++energy[row];
      AnalyticsEvents::logEnergyChange(1, "Natural regen", static_cast<int32_t>(row));
      // Advancing by one period instead of jumping to now keeps the remainder. With a start of
      // 1000, a period of 600 and now at 2300, two units are gained, the start becomes 2200 and
      // 100 seconds already count towards the next.
      rechargeStart[row] += period;
    }
  }
}

namespace {
// Shared by all profiles in the process; while it is null the normal record is used.
bool (*g_fantasyModeSource)() = nullptr;
} // namespace

void ProfileDriver::setFantasyModeSource(bool (*source)()) { g_fantasyModeSource = source; }
bool ProfileDriver::isFantasyMode() { return g_fantasyModeSource != nullptr && g_fantasyModeSource(); }

float ProfileDriver::getLongestFullRechargeTime() const {
  if (infinite != 0) return 0.0f;
  bool empty = false;
  // Rows with zero capacity are passed over, since rows beyond the driver table sit at zero energy
  // permanently and would otherwise count as empty drivers.
  for (uint32_t row = 0; row < kMaxDrivers && !empty; ++row) empty = energy[row] == 0 && capacity(static_cast<int32_t>(row)) > 0;
  return empty ? getLongestRechargeTime() : 0.0f;
}

void ProfileDriver::addLevelXp(uint32_t amount, int32_t mode) {
  // The mode is settled once here and passed on, so the record that is read is also the one that
  // is written.
  if (mode == -1) mode = isFantasyMode() ? 1 : 0;
  const uint32_t held = (mode == 1 ? fantasyLevel : level).experience;
  // saturating: the record is capped at the last level anyway
  setLevelXp(amount > UINT32_MAX - held ? UINT32_MAX : held + amount, mode);
}

const char* ProfileDriver::getDriverInfoName(uint32_t row) const {
  return row < tables().driverCount && row < ProfileTables::kMaxDrivers ? tables().driverNames[row] : nullptr;
}

// Recomputes the whole record from total experience. Table entries are cumulative thresholds and a
// zero entry ends the climb: with thresholds 0, 100 and 250, an experience of 180 gives level 1
// and pip 80. If the last entry is zero, the experience is not capped.
void ProfileDriver::setLevelXp(uint32_t xp, int32_t mode) {
  if (mode == -1) mode = isFantasyMode() ? 1 : 0;
  const uint32_t* table = mode == 1 ? tables().fantasyLevelXp : tables().levelXp;
  LevelRecord& record = mode == 1 ? fantasyLevel : level;
  const uint32_t last = ProfileTables::kMaxLevels - 1;
  record.experience = std::min(xp, table[last] != 0 ? table[last] : xp);
  record.level = 0;
  while (record.level < last && table[record.level + 1] != 0 && record.experience >= table[record.level + 1]) ++record.level;
  record.pip = record.experience - table[record.level];
}

uint32_t ProfileDriver::getEquippedPerk(int32_t row, uint32_t slot) const {
  row = resolveDriver(row);
  return row >= 0 && static_cast<uint32_t>(row) < kMaxDrivers && slot < 3 ? equipedPerks[row][slot] : 0;
}

void ProfileDriver::setEquippedPerk(int32_t row, uint32_t slot, uint32_t perk) {
  row = resolveDriver(row);
  if (row >= 0 && static_cast<uint32_t>(row) < kMaxDrivers && slot < 3) equipedPerks[row][slot] = perk;
}

// Occurrences are counted across drivers, and one driver can account for several. With the perk in
// slots 0 and 2 of row 2 and slot 1 of row 5, n of 0 and 1 both give row 2, and n of 2 gives row
// 5.
uint32_t ProfileDriver::findDriverWithPerk(uint32_t perk, uint32_t n) const {
  uint32_t seen = 0;
  for (uint32_t row = 0; row < kMaxDrivers; ++row)
    for (uint32_t slot = 0; slot < 3; ++slot)
      if (equipedPerks[row][slot] == perk && seen++ == n) return row;
  return kMaxDrivers;
}

// Here n counts on this driver alone, so it is not interchangeable with the n of
// findDriverWithPerk.
uint32_t ProfileDriver::findPerkSlot(int32_t row, uint32_t perk, uint32_t n) const {
  row = resolveDriver(row);
  if (row < 0 || static_cast<uint32_t>(row) >= kMaxDrivers) return 3;
  uint32_t seen = 0;
  for (uint32_t slot = 0; slot < 3; ++slot)
    if (equipedPerks[row][slot] == perk && seen++ == n) return slot;
  return 3;
}

// Empty slots hold kNoId, so searching for kNoId finds the first free slot.
uint32_t ProfileDriver::findAssistSlot(uint32_t id) const {
  for (uint32_t slot = 0; slot < 3; ++slot)
    if (equipedPlayAssists[slot].id == id) return slot;
  return 3;
}
