// The base of the profile's sections, and the three small sections: the difficulty, the game
// options and the analytics state. Each section reads and writes one named block of the save
// tree; the owning player calls its writeBlock and readBlock.
#pragma once

#include <cstdint>

class SaveTreeReader;
class SaveTreeWriter;
class ProfileTutorials;
struct ProfileTables;

class ProfileSection {
public:
  explicit ProfileSection(const ProfileTables* tables);
  virtual ~ProfileSection() = default;
  // Every value back to its first-start default.
  virtual void resetDefaults() {}
  // The second pass after a reset.
  virtual void afterReset() {}
  const ProfileTables& tables() const { return *m_tables; }

protected:
  const ProfileTables* m_tables;
};

// Block "Difficulty".
class ProfileDifficulty : public ProfileSection {
public:
  explicit ProfileDifficulty(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);
  uint32_t globalDifficulty = 0;  // 0 to 3, for single-player races
};

// Block "GameOptions": the controls and sound options.
class ProfileGameOptions : public ProfileSection {
public:
  // The options' flip flags, one per touch or tilt scheme.
  enum Flip : uint32_t { kTouchStaticFlip, kTiltFlip, kTouchFlip, kDigitalFlip };
  explicit ProfileGameOptions(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);
  // The scheme of the display in use: the second display's while one is connected.
  void setControlType(uint32_t scheme, bool secondDisplay);
  uint32_t getControlType(bool secondDisplay) const { return secondDisplay ? secondDisplayControlType : controlType; }

  int32_t controlType = 0;               // "GameControlType": 0 touch static, 1 tilt, 2 touch, 3 digital
  int32_t secondDisplayControlType = 0;  // "GameControlTypeNto"
  uint8_t flip[4] = {};
  float tiltSensitivity = 0.5f;  // 0 to 1
  uint8_t audioOn = 1;
  uint8_t musicOn = 1;
  uint8_t facebookPosting = 0;
  uint8_t gatesActive = 1;  // purchase gates in career races
};

// Block "Analytics": the one-time analytics events already sent and the early-game funnel.
class ProfileAnalytics : public ProfileSection {
public:
  static constexpr int32_t kLastState = 29;
  explicit ProfileAnalytics(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void afterReset() override { workArea = 0; }
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);
  // Raises the funnel step; steps not above the current one, or past 29, change nothing.
  void setState(int32_t step);
  // The funnel's hooks, each raising the step by the tutorials' count of completed races and
  // their perks and driver flags; in a network session each raises it to 29 and reports nothing.
  void updateStateFromProgress(const ProfileTutorials& tutorials);  // start-up, return to the front end
  void onRaceEnd(const ProfileTutorials& tutorials);
  void onPostRace(const ProfileTutorials& tutorials);
  void onDriverSelectPage(const ProfileTutorials& tutorials);
  void onDriverSummaryPage(const ProfileTutorials& tutorials);
  void onPerksPage(const ProfileTutorials& tutorials);

  uint32_t eventDone = 0;
  uint32_t eventDone2 = 0;
  uint32_t realMoneyPurchaseCount = 0;
  uint32_t successiveDefeatsCount = 0;
  uint32_t nbInterimRaces = 0;
  int32_t currentState = 0;  // 0 to 29
  char startedFrom[32] = "Unknown";  // where play started ("Main Menu", "Daily Challenge"...)
  uint8_t raceLaunched = 0;  // set by each event launch, cleared by the event-select page
  // The return to the front end showed a losing streak's placement (not saved): the event-select
  // page then asks for none of its own, and clears it.
  uint8_t returnPlacementShown = 0;
  uint32_t workArea = 0;
  // This run's race counters (not saved): stars from star pickups, all race-currency awards.
  uint32_t raceStarPickups = 0;
  uint32_t raceCurrencyAwards = 0;
  // The last shortfall a purchase met (not saved): 1 Stars, 2 gems, and what was being bought.
  int32_t lastShortfallKind = 0;
  char lastShortfallItem[32] = {};
  // What the last retry offer after a race asked (not saved): its price and the equipped assists' Stars.
  int32_t retryPrice = 0;
  int32_t retryAssistCost = 0;
  // Whether the doubler and multiplier prompts of the marketing content may be shown (not
  // saved; set again when the section is made or reset).
  uint8_t doublerPrompt = 1;
  // What the progress reports read (not saved): the losing streak's placement variant (-1 none,
  // 0 or 1), the state word (bit 1 in the interim races, bit 2 past them), the tutorial race's
  // power-up and battery-boost counts, the social-network link result (0-4), the first race's
  // gate, pit-stop and damage counts, the coin doubler's buy-forever answer (1 tapped) and the two
  // play-assist spends of the last launch; whether the race offered the coin doubler.
  int32_t repeatedLoseVariant = -1;
  uint32_t stateWord = 0;
  int32_t powerupsObtained = 0, powerupsUsed = 0, unusedBatteryBoosts = 0;
  int32_t linkResult = 0;
  int32_t purchaseGatesUsed = 0, pitStops = 0, damagedPitStops = 0, fullyDamagedCount = 0;
  int32_t buyForever = 0;
  int32_t bonusSpend = 0, normalBonusSpend = 0;
  uint8_t coinDoublerOffered = 0;
};
