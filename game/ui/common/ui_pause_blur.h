// The world's blur behind a paused race or a tutorial picture: the environment implements it,
// so the UI drives it without the track area.
#pragma once

class UiPauseBlur {
public:
  // Blurs the world: fully at once in the front end, where nothing else drives the blur.
  virtual void startPauseBlur() = 0;
  // Lets the blur fade out in the front end; elsewhere it ends at once.
  virtual void endPauseBlur() = 0;

protected:
  UiPauseBlur() = default;
  ~UiPauseBlur() = default;
};
