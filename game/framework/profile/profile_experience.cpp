// The resources section: capped adds, spends, the licence and the "Experience" block.
#include "profile_experience.h"

#include "framework/message_system.h"
#include "profile_tables.h"
#include "save_tree.h"

#include <algorithm>
#include <iterator>

namespace {
// Holds the player's countable resources in one array, with additions limited by the caps in the
// profile tables. Experience drives the licence: adding experience runs updateLicence, which
// raises the licence by the table's thresholds and posts a message on the bus. Key i here names
// resources[i] in the save, so the order of these strings must match the resource indices. Special
// events have no key and are set from the tables on both reset and load.
const char* const kResourceKeys[5] = {"License", "Experience", "ActualExperience", "Stars", "Gems"};

void postLocalProvided() {
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord record;
    bus->post(&record, "NETWORK_LOCAL_PROVIDED", sizeof(record));
  }
}
} // namespace

ProfileExperience::ProfileExperience(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileExperience::resetDefaults() {
  std::fill(std::begin(resources), std::end(resources), 0u);
  superLicense = hasBoughtALicense = hasFirstPlayGift = 0;
  perkPacksBought = equipmentBought = gemsBought = starsBought = 0;
  std::fill(std::begin(totalRaceTime), std::end(totalRaceTime), 0u);
  std::fill(std::begin(raceAwardSummary), std::end(raceAwardSummary), 0);
  // Has to follow the fill above, which would otherwise wipe the starting count back to zero.
  resources[kSpecialEvents] = std::min(tables().startingSpecialEvents, tables().caps[kSpecialEvents]);
}

// An unknown index is ignored. For example, 4,000,000,000 held plus 500,000,000 would wrap to
// 205,032,704 in 32 bits, while the 64-bit sum stays above the cap and is cut to it.
void ProfileExperience::addResource(uint32_t n, uint32_t amount) {
  if (n >= kResourceCount) return;
  // in 64 bits: u32 arithmetic would wrap a large amount below the cap
  const uint64_t sum = static_cast<uint64_t>(resources[n]) + amount;
  resources[n] = static_cast<uint32_t>(std::min<uint64_t>(sum, tables().caps[n]));
  // Experience posts through updateLicence even when the licence stays the same; a direct licence
  // addition posts on the next line instead.
  if (n == kExperience) updateLicence(false);
  if (n == kLicense) postLocalProvided();
}

// Returns 1 when the spend went through and 0 when nothing was taken. With 30 held and 50 asked,
// allowPartial empties the resource and still returns 1, so a caller that needs the amount
// actually taken must compare the balance before and after.
int32_t ProfileExperience::spendResource(uint32_t n, uint32_t amount, bool allowPartial) {
  if (n >= kResourceCount) return 0;
  if (resources[n] < amount) {
    if (!allowPartial) return 0;
    resources[n] = 0;
    return 1;
  }
  resources[n] -= amount;
  return 1;
}

// Searches for the first licence not yet earned and grants the one before it. With thresholds 0,
// 100, 300 and 600 and an experience of 350, i stops at 3 and the licence becomes 2.
void ProfileExperience::updateLicence(bool fromStart) {
  const ProfileTables& t = tables();
  const uint32_t count = std::min(t.licenceCount, ProfileTables::kMaxLicences);
  // Starting above the held licence means experience too low for it does not take it away;
  // fromStart recomputes from experience alone and can lower it. Because i is at least 1 on a
  // fresh search, i - 1 cannot go below zero there.
  uint32_t i = fromStart ? 1 : resources[kLicense] + 1;
  while (i < count && resources[kExperience] >= t.licenceRequired[i]) ++i;
  resources[kLicense] = std::min(i - 1, t.caps[kLicense]);
  postLocalProvided();
}

// Works once per profile, as the flag is saved. Returns the stars actually added: with 95 held, a
// cap of 100 and a gift of 20 it returns 5, and the gift still counts as given.
uint32_t ProfileExperience::grantInitialStars() {
  if (hasFirstPlayGift != 0) return 0;
  const uint32_t before = resources[kStars];
  addResource(kStars, tables().initialStars);
  hasFirstPlayGift = 1;
  return resources[kStars] - before;
}

void ProfileExperience::addDriverRaceTime(uint32_t driver, uint32_t seconds) {
  if (driver < kMaxDrivers) totalRaceTime[driver] += seconds;
}

// One less than the number of table entries, so an empty table gives -1.
int32_t ProfileExperience::getDriverLevelCount() const { return static_cast<int32_t>(tables().driverLevelEntries) - 1; }

// Writes the same experience and licence to two places each, 6 with 10 and 7 with 11, so both
// copies start out equal. Entries 0 to 5 are left as they were.
void ProfileExperience::takeResultsSnapshot() {
  const int32_t experience = static_cast<int32_t>(resources[kActualExperience]);
  const int32_t licence = static_cast<int32_t>(resources[kLicense]);
  raceAwardSummary[6] = raceAwardSummary[10] = experience;
  raceAwardSummary[7] = raceAwardSummary[11] = licence;
  raceAwardSummary[8] = raceAwardSummary[9] = raceAwardSummary[12] = raceAwardSummary[13] = 0;
  raceAwardSummary[14] = 3;
  raceAwardSummary[15] = 0;
}

void ProfileExperience::writeBlock(SaveTreeWriter& writer) const {
  writer.beginBlock("Experience");
  for (uint32_t i = 0; i < 5; ++i) writer.writeUInt(kResourceKeys[i], resources[i]);
  writer.writeBool("HasFirstPlayGift", hasFirstPlayGift != 0);
  writer.writeBool("SuperLicense", superLicense != 0);
  writer.writeBool("HasBoughtALicense", hasBoughtALicense != 0);
  writer.writeUInt("PerkPacksBought", perkPacksBought);
  writer.writeUInt("EquipmentBought", equipmentBought);
  writer.writeUInt("GemsBought", gemsBought);
  writer.writeUInt("StarsBought", starsBought);
  writer.beginBlock("Drivers");
  const ProfileTables& t = tables();
  for (uint32_t row = 0; row < t.driverCount && row < kMaxDrivers; ++row) {
    // Race time is filed by driver name, so it follows the driver if the rows are reordered.
    writer.beginBlock(t.driverNames[row]);
    writer.writeUInt("TotalRaceTime", totalRaceTime[row]);
    writer.endBlock();
  }
  writer.endBlock();
  writer.endBlock();
}

void ProfileExperience::readBlock(SaveTreeReader& reader) {
  reader.beginBlock("Experience");
  // Values go straight into the array without addResource, so loading posts no message and keeps
  // the stored licence instead of deriving it from experience.
  for (uint32_t i = 0; i < 5; ++i) reader.readUInt(kResourceKeys[i], resources[i], 0);
  reader.readBool("HasFirstPlayGift", hasFirstPlayGift, 0);
  reader.readBool("SuperLicense", superLicense, 0);
  reader.readBool("HasBoughtALicense", hasBoughtALicense, 0);
  reader.readUInt("PerkPacksBought", perkPacksBought, 0);
  reader.readUInt("EquipmentBought", equipmentBought, 0);
  reader.readUInt("GemsBought", gemsBought, 0);
  reader.readUInt("StarsBought", starsBought, 0);
  resources[kSpecialEvents] = std::min(tables().startingSpecialEvents, tables().caps[kSpecialEvents]);
  reader.beginBlock("Drivers");
  const ProfileTables& t = tables();
  for (uint32_t row = 0; row < t.driverCount && row < kMaxDrivers; ++row) {
    if (!reader.hasValue(t.driverNames[row])) continue;  // a driver the save lacks keeps 0
    reader.beginBlock(t.driverNames[row]);
    reader.readUInt("TotalRaceTime", totalRaceTime[row], 0);
    reader.endBlock();
  }
  reader.endBlock();
  reader.endBlock();
}
