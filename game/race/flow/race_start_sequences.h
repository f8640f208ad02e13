// The two start sequences, which decide when the race leaves the grid: the standing start counts
// five start lights down and waits a short go delay while the grid camera sweeps about the
// player's kart; the rolling start lets the player's kart drive up to the line under its AI
// driver and starts the race as it crosses. Either asks the race flow to run (on the authority).
#pragma once

#include "camera_audio/cameras/camera_logic_start_race.h"
#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"

#include <cstdint>

class CameraChaseComponent;
class KtIAllocPool;
class RaceFlowSystem;
class TrackSpace;
struct GameValueEntry;

// Plays a sound request of the start: event, and another in the same request (-1: none).
using RaceStartSound = void (*)(int32_t event, int32_t other);

class RaceStartGridSequence : public RaceStartSequenceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kGo = 6;  // the stage after the last light

  RaceStartGridSequence();
  ~RaceStartGridSequence() override;
  static GameSubsystem* make(KtIAllocPool* heap);
  static RaceStartGridSequence* get();

  // Takes the race flow (a test may set raceFlow first).
  [[nodiscard]] KtErrorCode initialise() override;
  // The per-light time and the grid camera's tuning.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  // Back to the first light; "Game.SkipLights" starts at stage 4 with a go delay of 0.1 s.
  void reset();
  // The grid camera onto viewport 0's chase component, placed at once (no component: nothing).
  void startGridCamera();
  float perLightTime() const;

  float totalTime = 0.0f;
  uint8_t startCuePlayed = 0;
  RaceFlowSystem* raceFlow = nullptr;
  float lightTimer = 0.0f;
  uint32_t lightStage = 1;
  float goDelay = 1.0f;
  uint8_t skipLights = 0;
  int8_t skipLightsSetting = -1;  // -1: "Game.SkipLights" of the configuration
  CameraLogicStartRace gridCamera;
  // The grid camera was pushed this start: a race whose viewport camera comes after the flow's
  // begin (a race loaded from the menus) gets it once the camera is there.
  uint8_t gridCameraShown = 0;
  RaceStartSound playSound;

private:
  void onStart(MessageRecord*);
  void onBegin(MessageRecord*) { startGridCamera(); }
  void onRestart(MessageRecord*);
  void onEnter(MessageRecord*) {}
  void subscribe(bool on);
  void advanceLight();

  MessageDelegate m_events[4];
  const GameValueEntry* m_perLight = nullptr;
};

class RaceStartRollingSequence : public RaceStartSequenceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr float kUnset = 1e38f;

  RaceStartRollingSequence();
  ~RaceStartRollingSequence() override;
  static GameSubsystem* make(KtIAllocPool* heap);

  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Looks the track's "RollingStart" instance up and subscribes.
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  // The kart of viewport 0 set back the start delta before the line at top speed, its AI driving.
  void setUp();
  float startDelta() const;

  RaceFlowSystem* raceFlow = nullptr;
  Kart* kart = nullptr;
  TrackSpace* trackSpace = nullptr;
  float previousDistance = kUnset;
  float messageDistance = 0.0f;
  float startLineDistance = 0.0f;
  float remainingDistance = 0.0f;
  uint8_t messageShown = 0;
  float fadeTimer = 0.0f;
  RaceStartSound playSound;

private:
  void onStart(MessageRecord*);
  void onBegin(MessageRecord*) { setUp(); }
  void onRestart(MessageRecord*) { setUp(); }
  void subscribe(bool on);
  void placeKart();
  void capSpeed();
  void postMessage(uint8_t show);

  MessageDelegate m_events[3];
  const GameValueEntry* m_defaultStartDelta = nullptr;
  const GameValueEntry* m_fadeInTime = nullptr;
  const GameValueEntry* m_track[5] = {};  // start delta, offset x, offset z, reduction distance, curve
  float m_speedCap = 1.0f;
};
