// Turns one kart's controls into its handling inputs each frame: a computer driver's outputs,
// or the player's action map read through the player's control scheme (touch wheel, tilt,
// on-screen buttons, game pad), with the steering curve, mirror mode and the idle time.
#pragma once

#include "base/text/kt_interned_name.h"

#include <cstdint>

class DeviceGameSystem;
class Kart;
class KtInputComponent;
class Player;

// The device input's readings the control schemes use, by role; the device layer fills one and
// hands it to the kart input (none: every reading is zero).
struct KartInputGlue {
  float tilt = 0.0f;        // tilt steering, -1..1
  float touchWheel = 0.0f;  // touch wheel, -1..1
  bool leftButton = false, rightButton = false;  // on-screen steering buttons
  // The on-screen fire button: held, released this frame, and its aim flags.
  bool fireDown = false, fireReleased = false, fireBackward = false, fireForward = false;
  bool dropDown = false, dropReleased = false;
  uint32_t padHeld = 0, padReleased = 0;  // game-pad button bits
  float stickX = 0.0f, stickY = 0.0f;
};

class KartInput {
public:
  enum Action : uint32_t {
    kAccelerate, kBrake, kSteerLeft, kSteerRight, kUse, kDrop, kChangeCamera, kForwardFire, kBackwardFire, kAltFire, kActions
  };
  static constexpr uint32_t kIndexedActions = 7;

  KartInput();
  // Stores the kart and finds the input component on its game object (none: no actions).
  void initialise(Kart* owner);
  void update(float dt);
  // 0 while a computer driver drives the kart; else the action's value (indices 0..6).
  float getActionValue(uint32_t index) const;
  // The green light.
  void reset() { idleTime = 0.0f; }
  // The interned action names, in the order of Action.
  static const KtInternedName* actionNames();
  // The device input's readings by role, as a player's kart steers by them: the touch stick's
  // wheel, tilt, the on-screen steering buttons and a connected game pad.
  static void readDevices(const DeviceGameSystem& devices, KartInputGlue& out);

  Kart* kart = nullptr;
  KtInputComponent* actionMap = nullptr;
  float idleTime = 0.0f;
  bool wasActive = true;
  bool useStarted = false;
  bool useHeldForBubble = false;
  bool autoAccelerate = false;
  bool reserved = false;
  // The readings this kart's control scheme uses; none: a local player's kart reads the
  // kart system's device readings, any other kart none.
  const KartInputGlue* glue = nullptr;

private:
  struct Frame;
  float value(uint32_t action) const;
  const KartInputGlue* readingsOf(const Player* player) const;
  void readScheme(Frame& f, const KartInputGlue* readings) const;
  void noteActivity(bool active, float dt);
  void finish(Frame& f);
};
