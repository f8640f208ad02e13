// What the UI's sound cues play on: the game's sound service implements it, so the UI never
// includes the audio area.
#pragma once

#include <cstdint>

class UiCuePlayer {
public:
  // Posts game sound id cue (stop: its stop id, 409 none) as a front-end sound, on split-screen
  // viewport's sound object (0-3) or on none (-1); 1 when an engine accepted it, else 0.
  virtual int32_t postUiCue(int32_t cue, int32_t stop, int32_t viewport) = 0;
  // Sets sound parameter index to value, for no entrant and no object.
  virtual void setUiParameter(int32_t index, float value) = 0;

protected:
  UiCuePlayer() = default;
  ~UiCuePlayer() = default;
};
