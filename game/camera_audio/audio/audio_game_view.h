// What the music and the voices read of the game: the UI flow and menu pages, the players and
// their options, the entrants' standings, and the race flow's state as the bus reports it (the
// race area sits above the audio area, so its state is followed from its events).
#pragma once

#include "base/time/kt_random.h"
#include "camera_audio/audio/race_music.h"
#include "camera_audio/audio/vocalisation.h"
#include "framework/message_system.h"

class AudioViewportRouter;

class AudioGameView : public RaceMusicView, public VocalisationView {
public:
  AudioGameView(const AudioViewportRouter& router, const bool* banksBusy, const char* raceMode);
  ~AudioGameView() override;
  AudioGameView(const AudioGameView&) = delete;
  AudioGameView& operator=(const AudioGameView&) = delete;
  void activate();
  void deactivate();

  int32_t uiFlowMode() const override;
  const char* trackName() const override;
  const char* raceModeName() const override { return m_raceMode; }
  int32_t leadPosition() const override;
  uint32_t playerCount() const override;
  bool keepsFrontEndMusic() const override;
  int32_t raceFlowState() const override { return m_flowState; }
  int32_t localMusicOption(const Entrant* entrant) const override;
  bool leadOnLastLap() const override;
  bool eventModeIsRaceModeCount() const override { return false; }  // no race-mode table yet
  bool audioBusy() const override { return m_busy != nullptr && *m_busy; }

  bool raceRunning() const override { return m_flowState >= 4; }
  bool raceFinished() const override { return m_flowState == 5; }
  Driver driverOf(const Entrant& entrant) const override;
  float distanceSquaredToNearestListener(const KtVector4& position) const override;
  float gameTime() const override;
  int32_t randomInt(int32_t low, int32_t high) override { return m_random.rangeInt(low, high); }

private:
  void onState(MessageRecord* record);

  const AudioViewportRouter& m_router;
  const bool* m_busy;
  const char* m_raceMode;
  int32_t m_flowState = 0;
  KtRandom m_random{132};
  MessageDelegate m_delegates[6];
};
