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
