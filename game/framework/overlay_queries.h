// What the framework asks of the overlays: the screen fade's state and showing or hiding an
// overlay by its fixed index. The overlay-page manager answers; the framework never sees its
// class.
#pragma once

#include <cstdint>

class OverlayQueries {
public:
  // The overlays the framework names: the results' waiting screen and the backing fade.
  static constexpr int32_t kResultsWaiting = 12;
  static constexpr int32_t kBackingFade = 24;

  // The process's overlays, null while no overlay-page manager exists.
  static OverlayQueries* get() { return s_current; }

  // The fade colour has alpha.
  virtual bool isScreenFadeActive() const = 0;
  // 1.0 when no fade runs, else how far the running one has gone (0..1).
  virtual float getFadeProgress() const = 0;
  // op_fade and op_transitions on, once at boot; they stay on for the life of the process.
  virtual void showBaseOverlays() = 0;
  virtual void showOverlay(int32_t index) = 0;
  virtual void hideOverlay(int32_t index) = 0;

protected:
  OverlayQueries() = default;
  ~OverlayQueries() = default;
  static void setCurrent(OverlayQueries* overlays) { s_current = overlays; }

private:
  static inline OverlayQueries* s_current = nullptr;
};
