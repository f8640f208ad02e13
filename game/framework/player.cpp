// Players: the control scheme, the display name, and the profile's blocks in their save order
// with the fix-ups after a load.
#include "player.h"

#include "analytics_events.h"
#include "input/device_input_context.h"
#include "profile/profile_tables.h"
#include "profile/save_tree.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

ProfileReserved::ProfileReserved(const ProfileTables* tables) : ProfileSection(tables) { std::fill(std::begin(words), std::end(words), -1); }

void PlayerProfile::resetSections() {
  ProfileSection* const sections[] = {&unlocks, &experience, &difficulty, &reserved, &gameOptions, &stats, &driver, &tutorials, &analytics};
  for (ProfileSection* section : sections) section->resetDefaults();
  for (ProfileSection* section : sections) section->afterReset();
}

int32_t Player::getControlScheme() const {
  if (profile == nullptr) return controlScheme;
  const ProfileGameOptions& options = profile->gameOptions;
  if (remote != 0 || input == nullptr) return options.controlType;
  return input->schemeFor(options);
}

void Player::getName(char* buffer, uint32_t size, bool preferSessionName) const {
  if (buffer == nullptr || size == 0) return;
  const char* name = preferSessionName && sessionName != nullptr && sessionName[0] != '\0' ? sessionName : nullptr;
  if (name == nullptr && remote != 0) name = entrantName != nullptr && entrantName[0] != '\0' ? entrantName : "Remote Player";
  if (name == nullptr && profile != nullptr && profile->driver.playerName[0] != '\0') name = profile->driver.playerName;
  if (name == nullptr) name = profile != nullptr ? profile->driver.tables().defaultPlayerName : "Player";
  std::snprintf(buffer, size, "%s", name);
}

bool Player::hasPlayAssist(int32_t id) const {
  return profile != nullptr && remote == 0 && id >= 0 && profile->driver.isAssistEquipped(static_cast<uint32_t>(id));
}

void Player::save(SaveTreeWriter& writer) const {
  if (profile == nullptr) return;
  const PlayerProfile& p = *profile;
  if (remote == 0) {
    p.stats.writeBlock(writer);
    p.driver.writeBlock(writer);
    p.tutorials.writeBlock(writer);
    p.analytics.writeBlock(writer);
  }
  p.experience.writeBlock(writer);
  p.gameOptions.writeBlock(writer);
  p.difficulty.writeBlock(writer);
  p.unlocks.writeBlock(writer);
}

void Player::load(SaveTreeReader& reader) {
  if (profile == nullptr) return;
  PlayerProfile& p = *profile;
  const bool wasVip = p.unlocks.isVip != 0;
  if (remote == 0) {
    p.stats.readBlock(reader);
    p.driver.readBlock(reader);
    p.tutorials.readBlock(reader);
    p.analytics.readBlock(reader);
  }
  p.experience.readBlock(reader);
  p.gameOptions.readBlock(reader);
  p.difficulty.readBlock(reader);
  p.unlocks.readBlock(reader);
  if (remote != 0) return;
  // without the save's own word, a player who ever bought gems or stars is VIP
  if (p.unlocks.isVipFromSave == 0)
    (void)p.unlocks.setVip(p.experience.getGemsBought() != 0 || p.experience.getStarsBought() != 0);
  if (!wasVip && p.unlocks.isVip != 0) {
    char licence[64];
    AnalyticsEvents::logVipAcquired(this, true, AnalyticsEvents::licenceName(*this, licence, sizeof(licence)));
  }
  // gems given for a custom outfit the player never made are taken back
  ProfileTutorials& tutorials = p.tutorials;
  if (tutorials.get(ProfileTutorials::kCompletedDriverGems) && !tutorials.get(ProfileTutorials::kCompletedDriver)) {
    tutorials.set(ProfileTutorials::kCompletedDriverGems, false);
    (void)p.experience.spendResource(kGems, p.experience.tables().gemsForCustomOutfit, true);
  }
  // a player without a second driver yet never knew drivers to run without energy: the update's
  // explanation (tutorial 28) is not for them
  if (!tutorials.get(ProfileTutorials::kCompletedDriver)) {
    if (p.unlocks.isOtherDriverUnlocked()) tutorials.set(ProfileTutorials::kCompletedDriver, true);
    tutorials.set(ProfileTutorials::kCompletedUpdateRemoveEnergy, true);
  }
  // a save from before the offer's timing whose player saw the welcome offer has had it
  if (p.unlocks.welcomeOfferLegacy != 0 && tutorials.get(ProfileTutorials::kHasSeenWelcomeOffer))
    p.unlocks.hasExpiredWelcomeOffer = 1;
}
