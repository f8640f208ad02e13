// The one place the game's pages and controls read input: nine named menu actions (from the
// players' action maps or a game pad) and four touch slots, each reduced to a gesture.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class GamePadInputHandler;
class KtInputSystem;
class KtInputSystemModule;
class KtInternedName;
struct GameValueEntry;

// One slot's published record, copied out to callers.
struct UiTouch {
  int32_t phase = 0;
  float time = 0.0f;        // seconds down (0 for phase 0 and for a tap within one update)
  KtVector4 startPosition;  // x, y where the touch went down
  KtVector4 position;       // current (or final) x, y
  KtVector4 movement;       // phase 6 only: x, y since the pan origin
  KtVector4 velocity;       // phase 6 only: movement over the update's time step
};

class UiInput {
public:
  static constexpr int32_t kSlots = 4;
  static constexpr int32_t kMenuActions = 9;
  enum Phase : int32_t { kIdle, kPressing, kTap, kDoubleTap, kHeld, kHeldReleased, kPanning, kPanReleased };
  enum MenuAction : int32_t { kSelect, kBack, kButton3, kButton4, kPause, kUp, kDown, kLeft, kRight };

  UiInput();
  UiInput(const UiInput&) = delete;
  UiInput& operator=(const UiInput&) = delete;

  // Keeps the module and its input system.
  void initialise(KtInputSystemModule* module);
  // The same with the input system given (tests without a module); module may be null.
  void attach(KtInputSystemModule* module, KtInputSystem* system);
  // The pad whose buttons and pause presses count (the device system's handler); null: none.
  void setGamePad(GamePadInputHandler* pad) { m_pad = pad; }
  const GamePadInputHandler* getGamePad() const { return m_pad; }
  // Fetches the three gesture thresholds; no touch is processed before.
  void loadTweakables();
  // First in every UI update, also while the application is inactive.
  void update(float dt);
  void resetTouches();
  void shutdown();

  // Action index 0-8; player -1 is any player or the game pad.
  bool isActionTriggered(int32_t action, int32_t player);
  bool findTouch(int32_t phase, UiTouch& out, bool primaryOnly) const;
  bool findTouchOfPhases(const int32_t* phases, uint32_t count, UiTouch& out, bool primaryOnly) const;
  bool findTouchOfPhasesInSlot(const int32_t* phases, uint32_t count, UiTouch& out, int32_t slot) const;
  // The pan movement reported so far has been used: the next pan record counts from here.
  void consumePan(bool primaryOnly);

  // The slot whose record has the largest time (the lowest among equals).
  int32_t getPrimarySlot() const;
  const UiTouch& getTouch(int32_t slot) const { return m_slots[slot & 3].record; }
  int32_t getGestureState(int32_t slot) const { return m_slots[slot & 3].gesture; }
  bool isPausePressed() const { return m_pausePressed != 0; }
  static const KtInternedName& menuActionName(int32_t action);

private:
  struct Slot {
    UiTouch record;
    uint8_t pressed = 0;
    float pressTime = 0.0f;
    KtVector4 startPosition, panOrigin, lastPosition;
    float tapWait = 0.0f;
    intptr_t trackedId = -1;
    KtVector4 trackedPosition;
    int32_t gesture = 0;  // 0 idle, 1 first press, 2 second press, 3 held, 4 panning
  };
  // Steps 2-5 of one slot; began counts the began events handed out in this update.
  void updateSlot(Slot& slot, float dt, int32_t& began);
  // The slot follows its touch: true while it is down. tapped: began and ended in one update.
  bool followTouch(Slot& slot, int32_t& began, bool& tapped);
  void touchDown(Slot& slot, float dt) const;
  void touchUp(Slot& slot, float dt, bool tapped) const;
  void updatePause();
  // One log line as a slot's record turns into a gesture (tap, hold, pan and their releases).
  void logGestures();
  bool isPlayerActionPressed(uint32_t player, int32_t action) const;
  float tweakable(const GameValueEntry* entry) const;

  KtInputSystemModule* m_module = nullptr;
  KtInputSystem* m_system = nullptr;
  GamePadInputHandler* m_pad = nullptr;
  uint8_t m_tweakablesLoaded = 0;
  uint8_t m_pausePressed = 0;
  Slot m_slots[kSlots];
  int32_t m_loggedPhase[kSlots] = {};
  const GameValueEntry* m_transToHeld = nullptr;
  const GameValueEntry* m_transToPan = nullptr;
  const GameValueEntry* m_waitToDoubleTap = nullptr;
};
