// What the console asks of the input system: named action values per player.
#pragma once

#include <cstdint>

class KtInternedName;

// One action of one player as this frame left it.
struct KtInputActionReading {
  bool pressed = false;   // a binding went down this frame
  bool released = false;  // a binding was released this frame
  bool down = false;      // a binding is held
  float value = 0.0f;     // the largest value over the bindings
};

// The input system implements this; a value above 0 means pressed.
class KtInputActionSource {
public:
  virtual ~KtInputActionSource() = default;
  // The largest value over the action's bindings; 0 for an unknown player or action.
  virtual float getActionValue(int32_t player, const KtInternedName& action) = 0;
  // Whether the input id has an action state (a player context); a source of values alone has none.
  virtual bool hasPlayer(uint32_t inputId) {
    (void)inputId;
    return false;
  }
  // The action of the input id's context; false when the id or the action is not there.
  virtual bool readAction(uint32_t inputId, const KtInternedName& action, KtInputActionReading& out) {
    (void)inputId;
    (void)action;
    out = KtInputActionReading{};
    return false;
  }
};
