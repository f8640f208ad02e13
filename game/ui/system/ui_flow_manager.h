// The blackboard of what the player is about to race: the front-end pages write their choices
// here and the launch turns them into players, entrants and the current race settings, then
// asks for the race world to load (flow mode 2).
#pragma once

#include "base/containers/kt_vector.h"
#include "base/time/kt_random.h"
#include "framework/game_services.h"

#include <cstdint>

class CupDatabaseEntry;
class KtIAllocPool;
struct RaceSettings;

// The results of the last race, filled by the progression code after the race.
struct UiRaceResult {
  uint8_t nonCareerRaceEnded = 0;
  int32_t position = 0;  // 0 first
  int32_t stars = 0;
  uint8_t challengeRace = 0;    // a daily challenge
  uint8_t challengePassed = 0;  // and it was beaten
  float dailyTargetTime = 0.0f, dailyPlayerTime = 0.0f;  // seconds
  uint8_t eventProgress = 0;  // launched from an event that records cup progress
  uint8_t practice = 0;       // a race outside any cup event
  uint8_t bossRace = 0;       // a cup's boss duel, against bossDriver (driver-info row, -1 none)
  int32_t bossDriver = -1;
  uint8_t won = 0;            // the boss beaten or the daily challenge passed
  uint8_t reelsDue = 0;
  // The prize reels' spins: those kept in the lead's unlocks plus those earned in the race (one
  // a goal completed), and the earned ones alone.
  int32_t spinsTotal = 0, spinsNew = 0;
  int32_t challengeReward = 0;
  float achievedScore = 0.0f;
  float targetScore = 0.0f;
  int32_t experienceGained = 0, experienceBonus = 0;
  int32_t levelBefore = 0, pipBefore = 0, levelAfter = 0, pipAfter = 0, nextLevel = 0;
  // The race award for the level-up screens: the VIP XP (never scaled) and the level XP around it.
  int32_t experienceVip = 0;
  uint32_t levelXpBefore = 0, levelXpAfter = 0;
  // The goal tally: goals completed in all and in this race.
  uint32_t goalsCompletedTotal = 0, goalsCompletedThisRace = 0;
  // A won daily challenge: the calendar day (0-4) and the prize it paid (kind 0 coins, 1 gems,
  // 2 perk, 3 driver, -1 none; the amount, perk id or driver row).
  int32_t dailyDay = 0;
  int32_t dailyPrizeKind = -1, dailyPrizeValue = 0;
};

class UiFlowManager : public UiFlow {
public:
  static constexpr int32_t kMaxEntrants = 12;
  static constexpr int32_t kNoRaceMode = 13;
  enum EventKind : int32_t { kNoEvent = -1, kQuickRace = 0, kCareer = 1, kMultiplayer = 2 };

  // Null before construction and after destruction.
  static UiFlowManager* instance();

  // The driver candidates grow from allocator. Becomes the instance (and the framework's flow).
  explicit UiFlowManager(KtIAllocPool* allocator);
  ~UiFlowManager() override;

  // "UI.Demo", "UI.DisablePause", "UI.HideLoadingScreens" from the configuration store; the two
  // demo switches set their user defaults to the opposite.
  void loadSettings();
  void shutdown() {}
  void launchEvent() override;
  // The console's launch: a quick race of the mode on the framework's current track.
  void launchQuickRace(const char* raceModeName) override;
  // The console's launch of the first event (the guided race) on the current track.
  void launchFirstEvent() override;
  void endResults() override;
  void clearRaceResult() { raceResult = UiRaceResult(); }
  // The cup of cupIndex in the cup or fantasy-cup table; null when there is none.
  const CupDatabaseEntry* currentCup() const;
  // The cups of the plain or the fantasy table (0 without the table), and one of them (null
  // outside the table).
  static uint32_t cupCount(bool fantasy);
  static const CupDatabaseEntry* findCup(int32_t index, bool fantasy);
  // Gives every entrant of an offline career race its driver and liveries.
  void assignCareerDrivers();
  // A driver row a quick race's entrant already has (-1 none), and whether a human races it.
  struct GivenDriver {
    int32_t row = -1;
    bool human = false;
  };
  // The driver row of a quick race's entrant in slot without a choice of its own, given the rows
  // of the entrants before it: a human its slot's row, a computer driver its slot's row while the
  // table has it and nobody before has it, else one drawn from the pool (the drivers no human
  // races, each once before any twice). A session's field formed without a lobby draws the same way.
  int32_t quickRaceDriver(int32_t slot, bool human, const GivenDriver* given, uint32_t count);
  // Until the shared UI helpers land, the launch draws from this generator.
  KtRandom& getRandom() { return m_random; }

  KtIAllocPool* allocator;
  uint8_t demo = 0;
  uint8_t tutorialsSkipped = 0;
  int32_t eventKind = kNoEvent;
  int32_t connection = -1;  // 1 Wi-Fi, 0 Bluetooth
  // The mode word: 0 the normal game, 1 the fantasy cups, kTutorialsOff every tutorial done.
  static constexpr int32_t kTutorialsOff = 2;
  int32_t fantasyCups = 0;
  int32_t driverChoice[kMaxEntrants];  // -1: the slot's own index
  char requestedTrack[64] = "default";
  char trackName[64] = "default";
  int32_t raceMode = kNoRaceMode;
  const char* raceModeName = "";
  int32_t pointsToWin = 10000;
  int32_t lapCount = 5;
  int32_t eventDifficulty = 0;
  int32_t playerLevel = 0;
  KtVector<int32_t> driverCandidates;
  void fillDriverCandidates();  // the computer drivers left to draw from
  uint8_t customEventChosen = 0;
  int32_t customTrackIndex = 2;
  int32_t customRaceMode = 0;
  int32_t cupIndex = 0;
  int32_t eventInCup = 0;
  int32_t trackIndex = 0;
  int32_t eventRaceMode = 0;
  // set by event select when the driver had energy to race the event (not a practise): the race
  // start takes one unit
  uint8_t consumeEnergy = 0;
  uint8_t careerEvent = 0;
  uint8_t specialEvent = 0;  // the current event is a generated special event
  UiRaceResult raceResult;
  uint8_t launched = 0;
  // The front end skipped at boot (straight to the selected event), and whether networked.
  uint8_t skipFrontEnd = 0;
  uint8_t skipFrontEndNetworked = 0;
  // 0 none, 1 single player, 2 multiplayer: what the loading page returns to.
  int32_t playMode = 0;
  // What the load under the loading page is for: 2 a race; 1, 4, 5 and 6 the ways back.
  int32_t loadTarget = 0;
  // Raised while something must keep the loading page up.
  uint8_t holdLoading = 0;

private:
  void launchPlayers();
  // The event's track becomes the framework's current one.
  void takeCurrentTrack();
  void launchQuickRace();
  void fillQuickRaceCandidates(const GivenDriver* given, uint32_t count, bool unused);
  void launchNetworkCareer(RaceSettings& settings);
  void launchOfflineCareer(RaceSettings& settings);
  void launchCareerEntrants();
  void launchTail();
  // Tells the cup record which event is launched (the lead player's snapshot of its stars).
  void snapshotCupEvent();
  void resolveTrackName();
  // The entrant count the mode and the session allow, written to the store and the entrants system.
  int32_t requestEntrants(uint32_t mode);

  KtRandom m_random;
  bool m_firstEventForced = false;  // launchFirstEvent: the launch takes the first-event path
  char m_consoleMode[32] = {};
};
