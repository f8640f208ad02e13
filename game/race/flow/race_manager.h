// The race manager the program runs: turns the current event's race mode into a running race.
// At world load the mode's set-up lists the race systems, the start sequence, the end conditions
// and the results' comparators; the race-flow events switch the systems on in order and off in
// reverse; every frame it keeps the standings, evaluates the end conditions on the authority,
// sends each driver's result (message 86) and asks the race flow to finish. It owns the race
// settings store, the results table and the first event's guided race.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "framework/race_settings.h"
#include "progression/event/race_view.h"
#include "race/first_event_tutorial.h"
#include "race/flow/race_departures.h"
#include "race/flow/race_end_conditions.h"
#include "race/flow/race_results_table.h"

class Entrant;
class KartSpawnSystem;
class KtIAllocPool;
class MultiplayerManagerSystem;
class SkidMarkSteps;
namespace game {
class VisualScriptingSystem;
} // namespace game
class NetworkMessaging;
class RaceScoreSystem;
struct NetworkMessage;

class Kart;

class RaceManager : public RaceManagerSystem, public RaceView {
public:
  static constexpr uint32_t kMaxRaceSystems = 16;
  static constexpr uint32_t kMaxRaceEnds = 6;
  static constexpr uint32_t kMaxPlayerEnds = 3;
  // The race end conditions by number.
  enum RaceEnd : uint32_t { kForceFinish, kAllPlayersFinished, kOnePlayerFinished, kOutOfTime, kLastManStanding, kTimeLimit };
  // The player end conditions by number.
  enum PlayerEnd : uint32_t { kDeactivated, kLapsComplete, kScoreLimit };
  // The race systems a set-up may list, found in the game module at initialise (tests set them).
  enum SystemId : uint32_t {
    kSlipstream, kDamage, kPickup, kPowerup, kWeapons, kRaceModifier, kElimination, kFuel, kPolePosition,
    kPointsGate, kTimetrial, kGridStart, kRollingStart, kPlayModifier, kVfxSpawner, kAudioObjects,
    kWorldObjectSpawn, kPostEventCamera, kCatchTheTrophy, kEliminationClassic, kTotalRacing, kSystemCount
  };

  RaceManager();
  ~RaceManager() override;
  // The maker the program installs for GameModule's "RaceManagerSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's race manager, null when none exists.
  static RaceManager* get();

  // Takes the race systems from the owner, hears the race-flow events, registers message 86.
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The set-ups' operations: 12 on a full list (nothing added), 2 for a missing system.
  [[nodiscard]] KtErrorCode addRaceSystem(RaceGameSubsystem* system);
  [[nodiscard]] KtErrorCode setStartSequence(RaceGameSubsystem* sequence, uint32_t type);
  [[nodiscard]] KtErrorCode addRaceEndCondition(uint32_t number);
  [[nodiscard]] KtErrorCode addPlayerEndCondition(uint32_t number);
  // The current race mode's set-up (on "WORLD_LOAD_BEGIN"); a mode without one races "Race"'s.
  void runSetup();
  // The smallest field the race mode of a cached slot races: the eliminations knock karts out
  // until one is left, so they need two (a lone kart would win at the green light).
  static uint32_t fewestKarts(uint32_t slot);
  // The race initialises: the listed systems on in order; the race ends: off in reverse.
  void activateRaceSystems() override;
  void deactivateRaceSystems() override;
  bool getRaceLaps(uint32_t& laps) const override {
    laps = settings.rules.laps;
    return true;
  }
  // The grid assigned (if it is not yet) with the pole modifier, and every listed entrant's kart
  // spawned at its slot, once: the race initialising does this, and a race that needs its karts
  // earlier may ask first. Nothing is spawned on a track without spawn points.
  void spawnGrid();
  // Sends the entrant's result (message 86) to every peer; nothing without a kart. Its finish
  // time is the race time, or finishTime when that is not negative (an elimination's moment).
  void finishEntrant(const Entrant& entrant, float finishTime = -1.0f);
  // Every unfinished entrant gets a result, estimated in lap races from its completed fraction.
  void finaliseStandings();
  // The rules' end (the authority, running): a restart when "Demo.AutoRestartRace" is on, else
  // the standings finalised and the finish asked of the race flow.
  void endRace();

  uint32_t raceSystemCount() const { return m_raceSystemCount; }
  RaceGameSubsystem* raceSystemAt(uint32_t i) const { return i < m_raceSystemCount ? raceSystems[i] : nullptr; }
  uint32_t raceEndCount() const { return m_raceEndCount; }
  IRaceEndCondition* raceEndAt(uint32_t i) const { return i < m_raceEndCount ? raceEndConditions[i] : nullptr; }
  uint32_t playerEndCount() const { return m_playerEndCount; }
  IPlayerEndCondition* playerEndAt(uint32_t i) const { return i < m_playerEndCount ? playerEndConditions[i] : nullptr; }
  RaceEndContext endContext() const;

  // What progression reads of the race.
  const RaceManagerSystem& managerSystem() const override { return *this; }
  uint32_t finalResultCount() const override { return results.count(); }
  const RaceResult* finalResultAt(uint32_t i) const override { return results.finalAt(i); }
  uint32_t championshipResultCount() const override { return results.championshipCount(); }
  const RaceResult* championshipResultAt(uint32_t i) const override { return results.championshipAt(i); }
  bool isTutorialActive() const override { return firstEventTutorial.isActive() != 0; }
  uint32_t tutorialStage() const override { return firstEventTutorial.getStage(); }
  void recordLocalPlayers(bool completed) const override;

  RaceGameSubsystem* systems[kSystemCount] = {};
  RaceScoreSystem* scores = nullptr;        // from the owner; a test may set it
  KartSpawnSystem* kartSpawner = nullptr;   // from the owner; a test may set it
  SkidMarkSteps* skidMarks = nullptr;       // from the owner; a test may set it
  game::VisualScriptingSystem* scripts = nullptr;  // from the owner: told as a race is set up and torn down
  MultiplayerManagerSystem* multiplayer = nullptr;  // from the owner; a test may set it
  NetworkMessaging* network = nullptr;      // this device's messaging: the process's unless a test sets it
  RaceGameSubsystem* startSequence = nullptr;
  uint32_t startType = 0;                   // 0 standing, 1 rolling
  uint8_t rankByScore = 0;
  uint8_t raceEnded = 0;
  uint8_t autoRestart = 0;                  // "Demo.AutoRestartRace"
  uint32_t eliminationCount = 0;
  float eliminationCountdown = -1.0f;
  float challengeTarget = 0.0f;             // the daily challenge's time, set by the UI's launch; 0 none
  RaceResultsTable results;
  RaceDepartures departures;  // peers that leave the race while it runs
  FirstEventTutorial firstEventTutorial;
  RaceSettingsStore settings;

  RaceEndConditionForceFinish forceFinish;
  RaceEndConditionAllPlayersFinished allPlayersFinished;
  RaceEndConditionOnePlayerFinished onePlayerFinished;
  RaceEndConditionOutOfTime outOfTime;
  RaceEndConditionLastManStanding lastManStanding;
  RaceEndConditionTimeLimit timeLimit;
  PlayerEndConditionDeactivated deactivated;
  PlayerEndConditionLapsComplete lapsComplete;
  PlayerEndConditionScoreLimit scoreLimit;

private:
  void onWorldLoadBegin(MessageRecord*);
  void onRaceInitialise(MessageRecord*);
  void onRaceRestart(MessageRecord*);
  void onRaceFinished(MessageRecord*);
  // The final results in one log line.
  void logResults() const;
  void onRaceQuit(MessageRecord*);
  void onRaceUninitialise(MessageRecord*);
  // The grid and the intro show one view; the race the players' split screen.
  void onRaceEnter(MessageRecord*);
  void onRaceBegin(MessageRecord*);
  void onDriverFinished(const NetworkMessage& message);
  void updateStandings(float dt);
  // The finish line's marker: shown to the first player from the middle of its last lap.
  void updateFinishLine();
  // The log's lines of a kart's lap done on the race's clock, and of its finish of the laps.
  void logLapDone(const Kart& kart, int32_t lap) const;
  void logLapsFinished(const Kart& kart) const;
  void evaluatePlayerEnds();
  // The entrant's result as its score record stands, finishing now.
  RaceResultRecord resultOf(const Entrant& entrant) const;
  void sendResult(const Entrant& entrant, const RaceResultRecord& result);
  void clearEndConditions();
  // Every entrant's kart at its grid slot, once the grid is assigned.
  void spawnKarts();
  void resetEntrants();
  // The power-up manager's race state (safety car, screen effects, weather) and every pick-up
  // back to the start of a race.
  void resetPowerupsAndPickups();
  bool isAuthority() const;
  bool isNetworked() const;

  RaceGameSubsystem* raceSystems[kMaxRaceSystems] = {};
  uint32_t m_raceSystemCount = 0;
  IRaceEndCondition* raceEndConditions[kMaxRaceEnds] = {};
  uint32_t m_raceEndCount = 0;
  IPlayerEndCondition* playerEndConditions[kMaxPlayerEnds] = {};
  uint32_t m_playerEndCount = 0;
  float m_lapClock = 0.0f;  // the race time the entrants' lap clocks last ran to
  bool m_active = false;
  bool m_handlerRegistered = false;
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[8] = {MessageDelegate(Callback::fromMember(this, &RaceManager::onWorldLoadBegin)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceInitialise)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceRestart)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceFinished)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceQuit)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceUninitialise)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceEnter)),
                                 MessageDelegate(Callback::fromMember(this, &RaceManager::onRaceBegin))};
};
