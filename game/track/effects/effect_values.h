// Reading the effects' game-value entries: a missing entry or value, or one of another kind,
// reads as the default; switches (triggers or bools) act once and are cleared when seen.
#pragma once

#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"

namespace EffectValues {
inline const GameValue* valueOf(const GameValueEntry* entry) { return entry != nullptr ? entry->value : nullptr; }
inline const char* text(const GameValueEntry* entry) { return GameValueString::read(valueOf(entry)); }
inline bool flag(const GameValueEntry* entry) { return GameValueBool::read(valueOf(entry)); }
inline float number(const GameValueEntry* entry, float fallback = 0.0f) { return GameValueFloat::read(valueOf(entry), fallback); }
inline int32_t integer(const GameValueEntry* entry) { return GameValueInt::read(valueOf(entry)); }

// True once per setting: a trigger is taken, a set bool is cleared.
inline bool takeSwitch(const GameValueEntry* entry) {
  GameValue* value = entry != nullptr ? entry->value : nullptr;
  if (value == nullptr) return false;
  if (value->getType() == GameValueType::kTrigger) return GameValueTrigger::take(value);
  if (value->getType() != GameValueType::kBool || static_cast<GameValueBool*>(value)->value == 0) return false;
  static_cast<GameValueBool*>(value)->value = 0;
  return true;
}
} // namespace EffectValues
