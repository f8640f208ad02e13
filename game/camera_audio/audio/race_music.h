// The race's music: one track at a time on its own sound object, switched by the race flow and
// world events (front end, loading, overview, first laps, final-lap sting, final lap, result and
// its loop), the result chosen by the lead player's finishing position.
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class AudioEventPlayer;
class Entrant;
class GameValueDatabase;
struct AudioSoundObject;

// What the music reads of the race, the players and the UI; the audio system answers from the
// game's systems, tests from a table.
class RaceMusicView {
public:
  virtual ~RaceMusicView() = default;
  virtual int32_t uiFlowMode() const = 0;
  // The current track's "file_name" (or its name); "" without a track.
  virtual const char* trackName() const = 0;
  // The race mode's name; "" for mode 0 or none.
  virtual const char* raceModeName() const = 0;
  // One more than the lead local player's index in the finishing order; 0 unknown.
  virtual int32_t leadPosition() const = 0;
  virtual uint32_t playerCount() const = 0;
  // The tutorial's first flag is done and the menu page on top is 2 or 3: the front end's music
  // keeps playing.
  virtual bool keepsFrontEndMusic() const = 0;
  virtual int32_t raceFlowState() const = 0;
  // -1 without a local player, else whether that player's music option is on.
  virtual int32_t localMusicOption(const Entrant* entrant) const = 0;
  virtual bool leadOnLastLap() const = 0;
  // The UI flow's event mode is the race-mode count of the race-mode table.
  virtual bool eventModeIsRaceModeCount() const = 0;
  // Whether the audio system is still changing banks.
  virtual bool audioBusy() const = 0;
};

class RaceMusic {
public:
  static constexpr int32_t kNoState = 8;
  static constexpr uint32_t kMusicIds = 20;

  RaceMusic(AudioEventPlayer& player, const RaceMusicView& view);
  ~RaceMusic();
  RaceMusic(const RaceMusic&) = delete;
  RaceMusic& operator=(const RaceMusic&) = delete;

  void activate();
  void deactivate();
  void setState(int32_t state);
  void stop();
  void requestFrontEndMusic() { m_frontEndPending = 1; }
  void requestRaceMusic() { m_racePending = 1; }
  void update();

  int32_t state() const { return m_state; }
  uint32_t playId() const { return m_playId; }
  uint32_t stopId() const { return m_stopId; }
  AudioSoundObject* object() const { return m_object; }
  // The final-lap cue while the player's music is off (the UI's cue object); may stay unset.
  void setFinalLapCue(void (*cue)(void*), void* user) { m_cue = cue, m_cueUser = user; }

private:
  struct Ids {
    uint32_t play = 0, stop = 0;
  };
  Ids idsOf(int32_t state);
  Ids namedIds(const char* path, const char* type, const char* instance, const char* play, const char* stop) const;
  uint32_t music(uint32_t i) const;
  int32_t band();  // 0 high, 1 medium, 2 low
  bool post(uint32_t id);
  void enterFrontEnd();
  void onRaceEnter(MessageRecord* record);
  void onRaceStart(MessageRecord* record);
  void onRaceFinished(MessageRecord* record);
  void onFinalLap(MessageRecord* record);
  void onWorld(MessageRecord* record);
  void onFrontEnd(MessageRecord* record);

  AudioEventPlayer& m_player;
  const RaceMusicView& m_view;
  AudioSoundObject* m_object = nullptr;
  uint32_t m_playId = 0;
  uint32_t m_stopId = 0;
  int32_t m_state = kNoState;
  uint8_t m_frontEndPending = 0;
  uint8_t m_racePending = 0;
  int32_t m_highPos = 0;
  int32_t m_mediumPos = 0;
  bool m_positionsRead = false;
  void (*m_cue)(void*) = nullptr;
  void* m_cueUser = nullptr;
  MessageDelegate m_delegates[8];
};

// The race flow's fixed cues on their own sound object.
class RaceFlowSounds {
public:
  explicit RaceFlowSounds(AudioEventPlayer& player);
  ~RaceFlowSounds();
  RaceFlowSounds(const RaceFlowSounds&) = delete;
  RaceFlowSounds& operator=(const RaceFlowSounds&) = delete;
  void activate();
  void deactivate();
  AudioSoundObject* object() const { return m_object; }

private:
  void cue(uint32_t flowIndex, int32_t gameSound, const char* event);
  void onEnter(MessageRecord* record);
  void onStart(MessageRecord* record);
  void onFinished(MessageRecord* record);
  void onWorld(MessageRecord* record);
  void onFrontEnd(MessageRecord* record);
  void onLights(MessageRecord* record);

  AudioEventPlayer& m_player;
  AudioSoundObject* m_object = nullptr;
  MessageDelegate m_delegates[8];
};
