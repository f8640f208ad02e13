// What the application states ask of the game's audio: the pause and suspend events and the
// switch between the race's sound and the front end's. The audio area fills the sink in; the
// framework only knows this interface.
#pragma once

#include <cstdint>

class GameAudioEvents {
public:
  // The game event ids of the audio's constant table.
  enum Event : int32_t { kPause = 0, kResume = 1, kSuspend = 2, kResumeFromSuspend = 3 };
  class Sink {
  public:
    virtual ~Sink() = default;
    virtual void postEvent(Event event) = 0;
    virtual void setFrontendMode(bool frontEnd) = 0;
  };
  // The sink the asks go to from now on (null: none, the asks are dropped).
  static void install(Sink* sink);
  // Forgets the sink when it is the installed one (a sink going away).
  static void uninstall(const Sink* sink);
  static Sink* installed();
  static void play(Event event);
  static void setFrontendMode(bool frontEnd);
};
