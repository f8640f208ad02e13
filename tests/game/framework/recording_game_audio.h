// A game audio sink that keeps what the application states asked, in order ("mode race" for the
// switch), installed while it lives.
#pragma once

#include "framework/game_audio_events.h"

#include <string>
#include <vector>

class RecordingGameAudio : public GameAudioEvents::Sink {
public:
  RecordingGameAudio() { GameAudioEvents::install(this); }
  ~RecordingGameAudio() override { GameAudioEvents::uninstall(this); }
  RecordingGameAudio(const RecordingGameAudio&) = delete;
  RecordingGameAudio& operator=(const RecordingGameAudio&) = delete;
  void postEvent(GameAudioEvents::Event event) override {
    static const char* const kNames[] = {"pause", "resume", "suspend", "resume from suspend"};
    played.emplace_back(kNames[event]);
  }
  void setFrontendMode(bool frontEnd) override { played.emplace_back(frontEnd ? "mode frontend" : "mode race"); }
  std::vector<std::string> played;
};
