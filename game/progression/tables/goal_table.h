// The goals a local player holds, one per goal slot (0 to 2): generating a goal for a slot and
// packing it into the four descriptor words the profile keeps, building the evaluated unlock
// entry of a descriptor with its monitors and requirements, the goal screens' queries and the
// paid goal skip.
#pragma once

#include "ui/common/ui_goals.h"

#include <cstdint>
#include <memory>

class KtRandom;
class Player;
class UnlockSystem;
struct GameValueEntry;
struct UnlockEntry;

// The four descriptor words unpacked (bit 0 the lowest).
struct GoalDescriptor {
  uint32_t hasGoal = 0;      // bits0 0
  uint32_t hasRandom = 0;    // bits0 1
  uint32_t slot = 0;         // bits0 2-3
  uint32_t tier = 0;         // bits0 4-7
  uint32_t goalId = 0;       // bits0 8-15: the item id in category Goals
  uint32_t row = 0;          // bits0 16-21: the goal's row in its tier
  uint32_t randomRow = 0;    // bits0 22-29
  uint32_t modifierCount = 0;  // bits0 30-31
  uint32_t randomValue = 0;  // bits1 0-5: the chosen bit + 1, 0 none
  uint32_t modifierKind[3] = {};
  uint32_t modifierValue[3] = {};
  uint32_t target = 0;       // bits3 0-15
  uint32_t displayStep = 0;  // bits3 16-31

  static GoalDescriptor unpack(const uint32_t bits[4]);
  void pack(uint32_t bits[4]) const;
};

class GoalTable : public UiGoals {
public:
  static constexpr uint32_t kTiers = 7;
  static constexpr uint32_t kSlots = 3;
  static constexpr uint32_t kMaxRandomCandidates = 12;
  static constexpr uint32_t kSkipGoalReason = 29;  // the currency report's "SkipGoal"

  // Reads its handles and the tiers; ignoreRandomness from "GoalGenerator.IgnoreRandomness".
  void load(UnlockSystem* owner);
  // Fills the four words; bit 0 stays 0 when no goal can be given.
  void generateGoal(uint32_t descriptor[4], uint32_t slot, Player& player);
  bool isGoalObsolete(uint32_t bits0) const;
  // The entry of a descriptor: its monitors and up to three requirements in the slot's row.
  std::unique_ptr<UnlockEntry> buildGoalEntry(const uint32_t descriptor[4]);
  // True with value set when modifier kind applies for the player.
  bool pickModifierValue(Player& player, uint32_t kind, uint32_t& value);
  void getGoalName(uint32_t bits0, char* buffer, uint32_t size) const;
  const char* getGoalLocTag(uint32_t bits0) const override;
  int32_t getGoalNumberModifier(uint32_t bits0) const override;
  bool isSkipAvailable() const override { return true; }
  uint32_t getSkipPrice(uint32_t slot) const override;
  bool canAffordSkip(const Player& player, uint32_t slot) const override;
  // 1 when the slot's goal was skipped (and replaced), 0 when the player cannot pay.
  int32_t skipGoal(Player& player, uint32_t slot) override;
  // The unlock system's goal hooks go to this table.
  void plugInto(UnlockSystem& system);

  UnlockSystem* system = nullptr;
  const GameValueEntry* minimumMediumExperience = nullptr;
  const GameValueEntry* minimumHardExperience = nullptr;
  const GameValueEntry* skipPrice = nullptr;
  uint32_t tierCount = 0;
  const GameValueEntry* goalCountList[kTiers] = {};
  int32_t goalTier[kTiers] = {};  // the "Tier" row whose goals tier t uses
  uint32_t goalCount[kTiers] = {};
  bool ignoreRandomness = false;

private:
  struct RandomCandidate {
    uint32_t row = 0, modifierCount = 0;
    uint32_t kind[2] = {}, value[2] = {};
  };
  KtRandom& random();
  bool chooseTier(const Player& player, uint32_t slot, uint32_t& tier, uint32_t& offset) const;
  bool raceModeAllowed(const Player& player, const char* mode, uint32_t tier, bool checkLicence) const;
  uint32_t chooseRow(Player& player, uint32_t slot, uint32_t tier, uint32_t offset, bool& found);
  void chooseRandomGoal(Player& player, GoalDescriptor& d);
  bool pickTrackModifier(Player& player, bool continent, uint32_t& value);
  void attachGoalMonitors(UnlockEntry& entry, const GoalDescriptor& d, uint32_t row);
};
