// What the launch and the results ask of the race area: the retry's restart and the first event's
// guided race. The program installs the race area's link; without one there is no race to ask.
#pragma once

#include <cstdint>

class UiRaceLink {
public:
  // Null until the program installs one.
  static UiRaceLink* installed() { return s_link; }
  static void install(UiRaceLink* link) { s_link = link; }

  // The race flow goes back to the race's start (nothing without a race flow).
  virtual void requestRestart() = 0;
  // The first event's guided race runs, and its stage (0 when it does not).
  virtual bool isFirstEventActive() const = 0;
  virtual uint32_t firstEventStage() const = 0;
  // The guided race's fade to white before its restart.
  virtual void fadeFirstEventForRestart() const = 0;
  // The launch of the first event: the guided race runs when the race begins.
  virtual void enableFirstEvent() = 0;

protected:
  UiRaceLink() = default;
  ~UiRaceLink() = default;

private:
  static inline UiRaceLink* s_link = nullptr;
};
