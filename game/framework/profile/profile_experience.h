// The profile's counted resources (licence, experience, the two currencies, the special-event
// allowance), each capped, with the store counters and the race time per driver. Block
// "Experience".
#pragma once

#include "profile_section.h"

enum ProfileResource : uint32_t { kLicense = 0, kExperience, kActualExperience, kStars, kGems, kSpecialEvents, kResourceCount };

class ProfileExperience : public ProfileSection {
public:
  static constexpr uint32_t kMaxDrivers = 65;
  static constexpr uint32_t kSummaryWords = 23;
  explicit ProfileExperience(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);

  uint32_t getResource(uint32_t n) const { return n < kResourceCount ? resources[n] : 0; }
  bool hasResource(uint32_t n, uint32_t amount) const { return getResource(n) >= amount; }
  // Adds up to the cap (saturating: a huge amount never wraps below it). Experience recomputes
  // the licence; License posts "NETWORK_LOCAL_PROVIDED".
  void addResource(uint32_t n, uint32_t amount);
  // 0 and no change when short, unless allowPartial, which empties the resource and answers 1.
  int32_t spendResource(uint32_t n, uint32_t amount, bool allowPartial);
  // Raises the licence past every threshold the experience reaches (from licence 1 when
  // fromStart), never above the licence cap.
  void updateLicence(bool fromStart);
  // The initial Stars, once per profile; the amount granted (0 the second time).
  uint32_t grantInitialStars();
  void addDriverRaceTime(uint32_t driver, uint32_t seconds);
  // The licence part of the race award summary back to the present state.
  void takeResultsSnapshot();
  void beginCareerEvent() { ++careerEventsBegun; }

  bool hasSuperLicense() const { return superLicense != 0; }
  // The store's grant counters: packs and equipment count one at a time, currencies by amount.
  uint32_t getPerkPacksBought() const { return perkPacksBought; }
  void countPerkPackBought() { ++perkPacksBought; }
  uint32_t getEquipmentBought() const { return equipmentBought; }
  void countEquipmentBought() { ++equipmentBought; }
  uint32_t getGemsBought() const { return gemsBought; }
  void addGemsBought(uint32_t n) { gemsBought += n; }
  uint32_t getStarsBought() const { return starsBought; }
  void addStarsBought(uint32_t n) { starsBought += n; }
  // Entries of "unlocks.experience.driverlevels.required_experience" minus 1 (-1 without the list).
  int32_t getDriverLevelCount() const;
  // Levels are not kept per driver: every driver stays at level 0 with no experience.
  int32_t getDriverLevel(uint32_t driver) const {
    (void)driver;
    return 0;
  }
  uint32_t getDriverExperience() const { return 0; }
  // Nor perk levels: every driver's is 0.
  int32_t getDriverPerkLevel(uint32_t driver) const {
    (void)driver;
    return 0;
  }
  uint32_t addDriverExperience(uint32_t driver, uint32_t amount) {
    (void)driver, (void)amount;
    return 0;
  }

  uint32_t resources[kResourceCount] = {};
  uint8_t superLicense = 0;
  uint8_t hasBoughtALicense = 0;
  uint32_t perkPacksBought = 0;
  uint32_t equipmentBought = 0;
  uint32_t gemsBought = 0;
  uint32_t starsBought = 0;
  uint8_t hasFirstPlayGift = 0;
  uint32_t totalRaceTime[kMaxDrivers] = {};
  int32_t raceAwardSummary[kSummaryWords] = {};
  uint32_t careerEventsBegun = 0;  // not saved: this run's career launches
};
