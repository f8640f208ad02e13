// The command line's race: kova's race options become the UI flow's quick race, launched from
// the front end as the menus and the console's launchrace launch it; the program then only
// follows it (the green light, the scripted scenario, the sound log), writes the results file
// and ends once the race flow is idle again.
#pragma once

#include "framework/profile/profile_tutorials.h"
#include "kart/kart_race_driver.h"
#include "kart/kart_sample_grid.h"
#include "race/flow/kart_race_scenario.h"

#include <array>
#include <cstdint>
#include <cstdio>

class KtIAllocPool;
class Player;
class RaceManager;

class ProgramRace final : public KartRaceDriver {
public:
  static constexpr int32_t kMaxKarts = KartSampleGrid::kMaxKarts;

  // The options; each but the logs asks for the race. Laps 0 races without end.
  static void setLaps(int32_t laps);
  // The event's level against the player's: 0 below (easy), 1 at (medium), 2 above (hard).
  static void setDifficulty(int32_t difficulty);
  static void setSeed(uint32_t seed);
  // One of the race settings' known modes; false, and nothing changed, for another name.
  static bool setMode(const char* name);
  static void setKarts(int32_t karts);
  static void enableResults(const char* path);
  static void enableSoundLog(const char* path);
  // The race carries the modifiers Punch Drunk, Monsoon and Rush Hour.
  static void enableModifiers();
  static void enableRace();
  // What the program installs with KartSampleGrid::installRace: the race on heap, null without memory.
  static KartRaceDriver* make(KtIAllocPool* heap);

  // Holds a recorded drive: its frames count from the race's green light.
  ProgramRace();
  ~ProgramRace() override;
  ProgramRace(const ProgramRace&) = delete;
  ProgramRace& operator=(const ProgramRace&) = delete;

  void update(KartSystem& system, GameModule* game, float dt) override;
  void shutdown(KartSystem& system) override;

private:
  enum Stage : uint8_t { kBooting, kLaunched, kRacing, kFinished, kDone };
  // Frames the front end may take to come after the boot before the run gives up.
  static constexpr int32_t kFrontEndFrames = 36000;
  // After the finish: frames the results pages and the way back may take before the run ends anyway.
  static constexpr int32_t kIdleFrames = 7200;
  // Frames by which the boot script has run (the modules activate in the first one).
  static constexpr int32_t kBootFrames = 10;
  // Frames a race entered with the track's bundle loaded may stand with no kart before the run gives up.
  static constexpr int32_t kGridFrames = 120;

  // At the front end, once its page moves have landed: the quick race's launch with the options.
  void launch();
  // Before the race: false once it can never come (the track's bundle failed or nothing asked
  // for it, or the race entered with no kart), the run failed naming why.
  bool raceCanCome(KartSystem& system, GameModule* game);
  static void applyOptions();
  // The race is loaded and its karts are on the grid.
  void enterRace(KartSystem& system, GameModule* game);
  void followRace(KartSystem& system, float dt);
  // The race flow has finished the race: its results, scores and standings.
  void finishRace(KartSystem& system);
  // The session's field when a LAN session runs without a lobby: one human entrant a peer.
  static bool sessionReady();
  static void formSessionField();
  void writeResults(const RaceManager& manager) const;
  void logScores(const KartSystem& system) const;
  void closeSoundLog();
  // The lead player races the command line's race on the touch wheel, which a recorded drive was
  // recorded on, or the computer drives it; either way the one-time prompts wait for a race a
  // person drives. Its own choices come back at the end.
  void takeLead();
  void releaseLead();

  Stage m_stage = kBooting;
  int32_t m_frames = 0;
  int32_t m_emptyFrames = 0;  // frames the entered race has stood without a kart
  // Frames since a recorded drive went on at the green light (-1 before), and how many past its
  // last touch the results wait for a tap before they play themselves.
  int32_t m_replayFrames = -1;
  static constexpr int32_t kReplayMargin = 120;
  float m_time = 0.0f;  // from the race's entry
  bool m_green = false;
  bool m_formedField = false;
  FILE* m_soundLog = nullptr;
  uint8_t m_followed[kMaxKarts] = {};
  uint32_t m_snaps[kMaxKarts] = {};
  int32_t m_points[kMaxKarts] = {};
  uint8_t m_out[kMaxKarts] = {};
  int32_t m_karts = 0;
  KartRaceScenario m_scenario;
  Player* m_lead = nullptr;
  uint8_t m_leadController = 0;
  int32_t m_leadScheme = 0;
  bool m_automation = false;  // this race turned the UI automation on
  bool m_promptsKept = false;
  static constexpr std::array<ProfileTutorials::Flag, 7> kKeptPrompts = {
      ProfileTutorials::kFirstWeaponPickedUp,         ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged,
      ProfileTutorials::kFirstPurchaseGateApproached, ProfileTutorials::kFirstPolePositionEventPlayed,
      ProfileTutorials::kFirstRefuelEventPlayed,      ProfileTutorials::kFirstEliminationEventPlayed,
      ProfileTutorials::kFirstGatesEventPlayed};
  bool m_leadPromptsSeen[kKeptPrompts.size()] = {};
};
