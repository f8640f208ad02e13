// Developer switches of the UI: all start off and nothing in the game turns them on, so every
// reader takes its ordinary path unless a test or a developer sets one.
#pragma once

#include <cstdint>

class UiDebugOptions {
public:
  // Null before construction and after destruction.
  static UiDebugOptions* instance() { return s_instance; }

  UiDebugOptions() { s_instance = this; }
  virtual ~UiDebugOptions() {
    if (s_instance == this) s_instance = nullptr;
  }
  UiDebugOptions(const UiDebugOptions&) = delete;
  UiDebugOptions& operator=(const UiDebugOptions&) = delete;

  void initialise() {}
  void update(float dt) { (void)dt; }
  void shutdown() {}

  uint8_t freeze = 0;          // the UI steps with a time step of 0
  uint8_t eventsUnlocked = 0;  // "Events Unlocked" / "Events Locked"
  uint8_t cupsOpen = 0;        // "Cups Open" / "Cups Blocked"
  uint8_t resultsSwitches[3] = {};  // read by the results sequencer, its overlays and the event select
  uint8_t reelWinsOff = 0;     // switch 7: a reel win shows its perk but grants and saves nothing

private:
  static inline UiDebugOptions* s_instance = nullptr;
};
