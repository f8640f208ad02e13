// The UI system's share of the framework's UI events: while one is installed, every event the
// framework sends (the states', the race flow's, a console line's) also reaches the handlers of
// the engine UI system's event map (the UI packages' wiring, "QuitGame"), and those handlers
// count as listeners.
#pragma once

#include <cstdint>

class UiEventForward {
public:
  virtual ~UiEventForward() = default;
  // Calls the engine map's handlers of the event; the number called.
  virtual uint32_t sendToEngine(const char* event) = 0;
  virtual uint32_t engineHandlerCount(const char* event) = 0;

  // The forward in use; null: none (before the UI system, and in tests of the states).
  static void install(UiEventForward* forward);
  static UiEventForward* installed();
};
