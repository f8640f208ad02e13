// The host's game-controller framework: controllers with a standard or extended profile whose
// value-changed and pause handlers run on the main thread, and connect and disconnect notices.
// Without an installed framework (the null variant) the class is missing and nothing connects;
// the scripted variant connects, moves and disconnects pads on the calls of a script or test.
#pragma once

#include <cstdint>

// Pressure of each element, 0 to 1; the stick's axes -1 to 1 (0 on a standard profile).
struct KtGamePadElements {
  float buttonA = 0.0f;
  float buttonB = 0.0f;
  float buttonX = 0.0f;
  float buttonY = 0.0f;
  float dpadUp = 0.0f;
  float dpadDown = 0.0f;
  float dpadLeft = 0.0f;
  float dpadRight = 0.0f;
  float leftShoulder = 0.0f;
  float rightShoulder = 0.0f;
  float leftStickX = 0.0f;
  float leftStickY = 0.0f;
};

class KtGameController {
public:
  using Handler = void (*)(void* user, KtGameController& controller);

  bool hasExtendedProfile() const { return m_extended; }
  const KtGamePadElements& elements() const { return m_elements; }
  // The profile's value-changed handler (one per controller; null removes it).
  void setValueChangedHandler(Handler handler, void* user);
  // The controller's paused handler (the pause button).
  void setPausedHandler(Handler handler, void* user);

  // Host side, main thread: new element values (the stick is zeroed on a standard profile),
  // then the value-changed handler.
  void setElements(const KtGamePadElements& elements);
  void pressPause();

private:
  friend class KtGameControllerHost;
  bool m_extended = false;
  bool m_connected = false;
  KtGamePadElements m_elements;
  Handler m_valueChanged = nullptr;
  void* m_valueChangedUser = nullptr;
  Handler m_paused = nullptr;
  void* m_pausedUser = nullptr;
};

class KtGameControllerHost {
public:
  static constexpr uint32_t kMaxControllers = 4;
  using Notification = void (*)(void* user, KtGameController* controller);

  // The installed framework, or null when the platform has none.
  static KtGameControllerHost* framework();
  // Main thread, before anything asks: installs (or with null removes) the framework.
  static void install(KtGameControllerHost* host);

  KtGameControllerHost() = default;
  KtGameControllerHost(const KtGameControllerHost&) = delete;
  KtGameControllerHost& operator=(const KtGameControllerHost&) = delete;

  // The connected controllers, in connection order.
  uint32_t controllerCount() const;
  KtGameController* controller(uint32_t index);
  // Observers of connections and disconnections (one of each; null removes).
  void observe(Notification connected, Notification disconnected, void* user);

  // Script side, main thread: a new controller (null when kMaxControllers are connected), told
  // to the observer; and its disconnection.
  KtGameController* connect(bool extended);
  void disconnect(KtGameController* controller);

private:
  KtGameController m_controllers[kMaxControllers];
  KtGameController* m_order[kMaxControllers] = {};
  uint32_t m_count = 0;
  Notification m_connected = nullptr;
  Notification m_disconnected = nullptr;
  void* m_user = nullptr;
};
