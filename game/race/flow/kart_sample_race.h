// The program's sample race on the karts' test track, until the race flow and the entrants
// system land: the grid karts get entrants (the first the local player's, the others computer
// entrants), the computer drivers drive along the track's AI line (the player's kart too under
// UI automation, unless a recorded drive steers it on the touch wheel), the race runs from the
// first frame, and each frame's kart states can
// go to a log file (time, kart, position, speed, airborne, boost, lap, lap distance, standing,
// wrong way, reset, power-up held, holder state, used, bottle rocket, Tailwind and position-advance
// phases, hit reaction, bubble, slipstream, battery charge and level, fuel), with event lines
// (contacts, jostles, spline jumps, damage), and every kart sound call a JSON line a frame to a
// sound log. Damage counts as the race mode's race systems say. With a lap count the race ends:
// kart 0 finishing its laps (or every other
// kart finishing theirs, so a stopped human never holds the run) ends the program.
#pragma once

#include "ai/ai_manager_system.h"
#include "camera_audio/audio/audio_banks.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/game_stand_in_systems.h"
#include "framework/profile/profile_tutorials.h"
#include "kart/kart_input.h"
#include "kart/kart_race_driver.h"
#include "kart/kart_sample_grid.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "race/flow/kart_race_log.h"
#include "race/flow/kart_race_scenario.h"

#include <array>
#include <cstdio>
#include <memory>

class AudioGameSystem;
class GameModule;
class KartSystem;
struct NetworkSessionView;
class KtIAllocPool;

class KartSampleRace final : public KartRaceDriver {
public:
  // The grid's places (see KartSampleGrid, which also holds whether the race was asked for).
  static constexpr int32_t kMaxKarts = KartSampleGrid::kMaxKarts;

  // Turns the sample race on with laps to race (> 0); 0 races without end.
  static void setLaps(int32_t laps);
  // The event's level against the player's: 0 below (easy), 1 at (medium), 2 above (hard).
  static void setDifficulty(int32_t difficulty);
  // The race's random seed: the game's random sequence and the computer drivers' speeds.
  static void setSeed(uint32_t seed);
  // Turns the sample race on with the results written to path as JSON when it ends.
  static void enableResults(const char* path);
  // Turns the sample race on with every kart sound call written to path, a JSON line a frame.
  static void enableSoundLog(const char* path);
  // The race carries the modifiers Punch Drunk, Monsoon and Rush Hour.
  static void enableModifiers();
  // The race mode the sample race launches (one of the nine the race settings know); false, and
  // nothing changed, for another name.
  static bool setMode(const char* name);
  // Turns the sample race on, its other settings as they are.
  static void enableRace();
  // What the program installs with KartSampleGrid::installRace: the race on heap, null without memory.
  static KartRaceDriver* make(KtIAllocPool* heap);

  // Holds a recorded drive until the race starts: its frames count from the race's first.
  KartSampleRace();
  ~KartSampleRace() override;
  KartSampleRace(const KartSampleRace&) = delete;
  KartSampleRace& operator=(const KartSampleRace&) = delete;

  // After the karts' step: links the grid karts once they are there and writes the frame's
  // log lines.
  void update(KartSystem& system, GameModule* game, float dt) override;
  // Unlinks the karts from the entrants and takes the drivers away; closes the log.
  void shutdown(KartSystem& system) override;
  // Whether this device may start: offline, as the game's host, or once the host's race flow
  // has entered the race here.
  static bool hostsOrEntered(const NetworkSessionView& session, const KartSystem& system);

private:
  // Frames the track's bundle may stand loaded with no kart spawn point before the race gives
  // up: its objects are made a few a frame.
  static constexpr int32_t kGridFrames = 120;
  // Frames by which the boot script has run (the modules activate in the first one).
  static constexpr int32_t kBootFrames = 10;
  // Frames the race waits for the boot's first file groups before it goes on without them.
  static constexpr int32_t kGroupFrames = 600;
  // Before the start, with no spawn point yet: false once the grid can never come (the track's
  // bundle failed or was never asked for, or it loaded and placed no spawn point), the run failed
  // naming why.
  bool gridCanCome(KartSystem& system, GameModule* game);
  static bool trackBundleLoaded(GameModule* game);
  // The spawn points the track's grid listed with the kart spawner.
  static int32_t gridPlaces(GameModule* game);
  // The race on a grid of places spawn points: at most that many karts.
  void start(KartSystem& system, int32_t places);
  // Lists the first karts entrants in kart order and has the race manager spawn their karts.
  void spawnGrid(KartSystem& system, int32_t karts);
  // The race settings as the UI's launch would fill them: the test track, the mode, the laps.
  static void launchEvent(int32_t karts);
  // The race counts from its own start, not the program's (whose loading takes any time): the
  // game's clocks, its random sequence, the karts' probe rota and a recorded drive start over.
  static void restartClocks();
  // The karts spawned as the race was set up: each goes back to its grid place at rest, with no
  // contacts remembered from before.
  static void placeOnGrid(KartSystem& system);
  // The race is over: the race flow finishes it and the race systems stop.
  void end(KartSystem& system);
  // Without a main route in track space 0, one of volumes along the centre line, starting just
  // ahead of the grid, so laps and standings count.
  static void buildRoute(const Kart& first);
  // Finishes, standings and results once karts complete their laps.
  void checkFinish(KartSystem& system);
  // The race's clock from the green light (the race manager's, which the results time by, or
  // without a race flow this race's own), and whether it runs: laps and scenario uses count
  // only then.
  bool raceClock(const KartSystem& system, float& time) const;
  // A race mode's scores (not the plain race's): each kart's points, and whether it is out.
  void logScores(KartSystem& system) const;
  // After a lap race's finish the post-event camera plays its replay (the look behind, then
  // trackside cuts): the race is held until kReplayCuts cuts have played, kReplaySeconds at most.
  bool replayPlayed();
  static constexpr uint32_t kReplayCuts = 2;
  static constexpr float kReplaySeconds = 20.0f;
  float m_replayStart = -1.0f;  // when the hold began; < 0 before it
  // After the finish: ends the program once the race flow is idle (or has not got there in kIdleFrames:
  // a minute at 60 Hz, room for the results screens and their presents).
  void awaitIdle(KartSystem& system);
  static constexpr int32_t kIdleFrames = 3600;
  int32_t m_idleWait = -1;  // frames waited for idle after the finish; -1 before it
  // Logs where viewport 0's chase camera (the kart system's) is against the focus kart (kart 0).
  void followWithCamera(KartSystem& system, GameModule* game, float dt);
  // The kart system's viewport-0 chase camera on the focus kart, listed (or taken off).
  void listViewCamera(KartSystem& system, GameModule* game, bool on);
  void onRaceUninitialise(MessageRecord* record);
  // The race's banks unloaded and let go once their completions are in.
  void releaseBanks();
  void startSound(KartSystem& system);
  void stopSound();

  // The race's own sound-event player and router, for a game without an audio system (made before
  // the karts, so their sound objects are made with them).
  AudioEventPlayer m_audio;
  AudioViewportRouter m_router{m_audio};
  AudioConfiguration m_audioLevels;
  std::unique_ptr<AudioBanks> m_banks;  // the race's banks, over the audio module's sound system
  uint32_t m_soundIds[AudioEventPlayer::kTableSize] = {};
  // What the karts sound through: the game's audio system's player and router, else the above.
  AudioGameSystem* m_soundSystem = nullptr;
  AudioEventPlayer* m_sound = &m_audio;
  AudioViewportRouter* m_soundRouter = &m_router;
  FILE* m_soundLog = nullptr;
  // The roster as an event launch builds it (the entrants system's players, then computer
  // drivers): kart 0 the lead player's under the UI automation, else the sample's own player's.
  void formSessionField(int32_t karts);
  static size_t sessionPeersWanted();
  void buildRoster(int32_t karts, bool automation);
  // The lead's controls back as they were, the roster removed.
  void releaseRoster();
  Player m_player;
  // The players of the karts other devices race, which no lobby listed here: the race waits for
  // them as for its own, and the results tell them from this device's player.
  Player m_peerPlayers[kMaxKarts];
  Player* m_drivers[kMaxKarts] = {};
  Player* m_lead = nullptr;  // the lead player while it drives kart 0
  uint8_t m_leadController = 0;
  int32_t m_leadScheme = 0;
  static constexpr std::array<ProfileTutorials::Flag, 7> kKeptPrompts = {
      ProfileTutorials::kFirstWeaponPickedUp,          ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged,
      ProfileTutorials::kFirstPurchaseGateApproached,  ProfileTutorials::kFirstPolePositionEventPlayed,
      ProfileTutorials::kFirstRefuelEventPlayed,       ProfileTutorials::kFirstEliminationEventPlayed,
      ProfileTutorials::kFirstGatesEventPlayed};
  bool m_leadPromptsSeen[kKeptPrompts.size()] = {};
  // Each kart's entrant: the roster's record of the same slot, else one of the spares (a kart
  // past the roster, or no entrants system).
  Entrant* m_entrants[kMaxKarts] = {};
  Entrant m_spareEntrants[kMaxKarts];
  bool m_formedField = false;  // the set-up's field is this race's own
  float m_greenTime = 0.0f;
  KartRaceLog m_log;  // the kart log, when the program asked for one
  bool m_started = false;
  uint8_t m_followed[kMaxKarts] = {};  // the kart follows its peer's states
  uint32_t m_snaps[kMaxKarts] = {};    // its snaps so far
  // Frames the grid has stayed short of gridKarts() karts (their objects spawn over several frames).
  int32_t m_gridWait = 0;
  int32_t m_gridSeen = 0;
  int32_t m_groupWait = 0;
  int32_t m_pageWait = 0;  // frames the start waited for a queued page move
  bool m_hostWaitLogged = false;
  int32_t m_loadedFrames = 0;  // frames the track's bundle has stood loaded with no kart
  int32_t m_waitFrames = 0;    // frames with no kart while the bundle was not loaded
  bool m_failed = false;
  bool m_over = false;
  bool m_green = false;  // the race flow gave the green light (or the race had no lights)
  float m_time = 0.0f;
  int32_t m_laps[kMaxKarts] = {};
  float m_finishTimes[kMaxKarts] = {};  // < 0: not finished
  int32_t m_finishOrder[kMaxKarts] = {};
  int32_t m_finished = 0;
  MessageDelegate m_uninitialise{MessageDelegate::Callback::fromMember(this, &KartSampleRace::onRaceUninitialise)};
  bool m_viewHeld = false;  // the finished race's view kept on the player's kart (see end)
  // The race's power-ups (the power-up race system's manager): the weighting table at the start
  // and the manager's frame while the race flow leaves the system off, then the scenario's uses.
  void runPowerups(KartSystem& system, bool starting, float dt);
  KartRaceScenario m_scenario;
};
