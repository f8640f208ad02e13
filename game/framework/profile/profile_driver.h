// The local player's identity and driver choices: name, selected driver, outfit and kart, each
// driver's energy and its recharge, the player-level records, equipped perks and play assists,
// and the daily spinner's reward. Block "Driver". Driver arguments of -1 mean the selected one.
#pragma once

#include "profile_section.h"

class ProfileDriver : public ProfileSection {
public:
  static constexpr uint32_t kMaxDrivers = 65;
  static constexpr uint32_t kNoId = 0xFFFFFFFFu;
  static constexpr uint32_t kDefaultOutfit = 0xF66F8878u;
  static constexpr uint32_t kDefaultKart = 0x247DC474u;
  struct LevelRecord {
    uint32_t experience = 0;
    uint32_t level = 0;  // 0 to 29
    uint32_t pip = 0;
  };
  struct Assist {
    uint32_t id = kNoId;
    uint32_t effectId = 0;
  };

  explicit ProfileDriver(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);

  // The driver row a -1 argument stands for (the Default driver while none is chosen).
  int32_t resolveDriver(int32_t driver) const;
  // -1 with infinite energy.
  int32_t getEnergy(int32_t driver) const;
  int32_t getMaxEnergy(int32_t driver) const;
  void setEnergy(int32_t driver, int32_t value);
  // One unit for a race: nothing at 0; starts a recharge when none runs. 1 when infinite or taken.
  int32_t consumeEnergy(int32_t driver = -1);
  void rechargeEnergy(int32_t driver);
  float getRechargeTimeLeft(int32_t driver) const;
  float getFullRechargeTime(int32_t driver) const;
  // Seconds until every driver's energy has recharged (the longest of them); 0 when energy is
  // unlimited or nothing recharges.
  float getLongestRechargeTime() const;
  // The longest full recharge of all drivers, but only while some driver (without infinite
  // energy) is out of energy; 0 otherwise.
  float getLongestFullRechargeTime() const;
  // Each recharging driver gains one unit per whole period elapsed, up to its capacity.
  void updateEnergyRecharge();
  // Where the flow manager's fantasy mode is read from (the UI installs it; none: normal game).
  static void setFantasyModeSource(bool (*source)());
  static bool isFantasyMode();
  // The level and experience of the record of the game being played (fantasy or normal).
  uint32_t getPlayerLevel() const { return isFantasyMode() ? fantasyLevel.level : level.level; }
  uint32_t getPlayerLevelXp() const { return isFantasyMode() ? fantasyLevel.experience : level.experience; }
  // Mode 1 the fantasy record, 0 the normal one, -1 the one of the game being played.
  void setLevelXp(uint32_t xp, int32_t mode);
  void addLevelXp(uint32_t amount, int32_t mode);
  uint32_t getEquippedPerk(int32_t driver, uint32_t slot) const;
  void setEquippedPerk(int32_t driver, uint32_t slot, uint32_t perk);
  // The driver row of occurrence n (from 0) of the perk (row order, then slots); 65 when absent.
  uint32_t findDriverWithPerk(uint32_t perk, uint32_t n) const;
  // The slot of occurrence n (from 0) on that driver; 3 when absent.
  uint32_t findPerkSlot(int32_t driver, uint32_t perk, uint32_t n) const;
  bool hasPerkOccurrence(uint32_t perk, uint32_t n) const { return findDriverWithPerk(perk, n) < kMaxDrivers; }
  // Slot 0-2; past them the empty record.
  Assist getEquippedAssist(uint32_t slot) const { return slot < 3 ? equipedPlayAssists[slot] : Assist{}; }
  void setEquippedAssist(uint32_t slot, uint32_t id, uint32_t effectId) {
    if (slot < 3) equipedPlayAssists[slot] = Assist{id, effectId};
  }
  bool isAssistEquipped(uint32_t id) const { return findAssistSlot(id) < 3; }
  uint32_t findAssistSlot(uint32_t id) const;
  // The display name of a "driver_info" row; null past the table.
  const char* getDriverInfoName(uint32_t row) const;

  char playerName[17] = {};
  uint32_t eventSelectLicenceId = 0;
  int32_t driver = -1;
  uint32_t outfit = kDefaultOutfit;
  uint32_t kart = kDefaultKart;
  uint8_t female = 0;
  int8_t energy[kMaxDrivers] = {};
  uint32_t rechargeStart[kMaxDrivers] = {};  // 0: not recharging
  uint8_t infinite = 0;
  LevelRecord level;
  LevelRecord fantasyLevel;
  uint64_t levelLastPost = 0;
  uint8_t hasFantasyCup = 0;
  uint32_t equipedPerks[kMaxDrivers][3] = {};
  Assist equipedPlayAssists[3];
  // The equipped play assists were paid for, or their payment declined, for the coming event;
  // not saved.
  uint8_t assistsPaid = 0;
  uint8_t assistsCancelled = 0;
  // The last event left a result the front end prompts about (not saved).
  uint8_t postEventResult = 0;
  uint32_t spinnerId = kNoId;
  int32_t spinnerLifetime = -1;

private:
  int32_t capacity(int32_t row) const;
  uint32_t rechargePeriod() const;
  void readEnergy(SaveTreeReader& reader);
  void writePerks(SaveTreeWriter& writer) const;
  void readPerks(SaveTreeReader& reader, bool older);
  void readPerkKeys(SaveTreeReader& reader, uint32_t row, bool older);
};
