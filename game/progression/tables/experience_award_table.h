// The experience side of progression: the driving licences and the pips on the way to each, the
// positive actions and experience reasons, the special-event and VIP experience; turns one
// finished race into experience, raises the player level, pays the level and pip gems and leaves
// a RaceAwardSummary in the profile for the results screens.
#pragma once

#include <cstdint>

struct GameValueEntry;
class Entrant;
class GlobalBonusTable;
class PerkSlotTable;
class Player;
class PlayerLevelTable;

// The 23 words the profile keeps of the last race award.
struct RaceAwardSummary {
  enum Component : uint32_t { kReason0, kFinishing, kSpecialEvent, kVip, kReason4, kBonus, kComponents };
  uint32_t xp[kComponents] = {};
  uint32_t licenceXpBefore = 0, licenceBefore = 0;
  float pipFractionBefore = 0.0f;
  uint32_t pipsBefore = 0;
  uint32_t licenceXpAfter = 0, licenceAfter = 0;
  float pipFractionAfter = 0.0f;
  uint32_t pipsAfter = 0;
  uint32_t pipRewardKind = 0, pipRewardAmount = 0;
  uint32_t driverXpBefore = 0, spare = 0, driverLevelBefore = 0;
  float driverFractionBefore = 0.0f;
  uint32_t driverXpAfter = 0, driverLevelAfter = 0;
  float driverFractionAfter = 0.0f;

  static RaceAwardSummary fromWords(const int32_t words[23]);
  void toWords(int32_t words[23]) const;
};
static_assert(sizeof(RaceAwardSummary) == 23 * 4, "the profile keeps 23 words");

class ExperienceAwardTable {
public:
  static constexpr uint32_t kLicences = 7;
  static constexpr uint32_t kTiers = 7;
  static constexpr uint32_t kMaxBoundaries = 4096;  // the gem walk of one award stops there
  // What the last award did, for the program's results and the tests.
  struct LastAward {
    uint32_t levelBefore = 0, levelAfter = 0, levelXpBefore = 0, levelXpAfter = 0;
    uint32_t gems = 0, goalsThisRace = 0, goalsTotal = 0;
  };

  void load();
  // The race award of a local player; the unlock system leaves out "Challenge" races.
  void awardRaceExperience(Player* player);
  // The player-level step: the cup's "xp_multiplier" scales all but the VIP part.
  void awardPlayerLevelExperience(Player* player, const uint32_t xp[RaceAwardSummary::kComponents]);
  RaceAwardSummary getRaceAwardSummary(const Player* player) const;
  // The licence words of the summary (experience, licence, pip fraction, pips) of the profile now.
  void licenceSnapshot(const Player& player, uint32_t& xp, uint32_t& licence, float& fraction, uint32_t& pips) const;
  // The finishing-position XP of an entrant: 0 (logged) when the order is empty or lacks it.
  uint32_t finishingExperience(const Entrant& entrant, const GameValueEntry* list) const;

  PlayerLevelTable* levels = nullptr;
  GlobalBonusTable* bonus = nullptr;
  const PerkSlotTable* perkSlots = nullptr;  // the equipped perks the results tally reads
  const GameValueEntry* tierExperience[kTiers] = {};
  const GameValueEntry* specialEventExperience = nullptr;
  const GameValueEntry* scaleSpecialEventExperience = nullptr;
  const GameValueEntry* vipEventExperience = nullptr;
  const GameValueEntry* finishPositionExperience = nullptr;
  const GameValueEntry* finishPositionSpecialEventExperience = nullptr;
  const GameValueEntry* driverLevelExperience = nullptr;
  uint32_t licenceRequiredXp[kLicences] = {};
  uint32_t licencePipCount[kLicences] = {};
  LastAward last;

private:
  void positiveActions(const Entrant& entrant, uint32_t xp[RaceAwardSummary::kComponents]) const;
  void goalTally(Player& player, const Entrant* entrant);
  void resultsTally(const Player& player, const Entrant& entrant) const;
  float driverFraction() const;
  uint32_t levelGems(uint32_t before, uint32_t after) const;
  void postChanges(Player& player, const Entrant& entrant, const RaceAwardSummary& summary);
};
