// What the console asks of the input system: named action values per player.
#pragma once

#include <cstdint>

class KtInternedName;

// The input system implements this; a value above 0 means pressed.
class KtInputActionSource {
public:
  virtual ~KtInputActionSource() = default;
  // The largest value over the action's bindings; 0 for an unknown player or action.
  virtual float getActionValue(int32_t player, const KtInternedName& action) = 0;
};
