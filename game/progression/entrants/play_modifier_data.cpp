// The play-modifier properties: defaults, reads and the play modifiers' changes by kind.
#include "progression/entrants/play_modifier_data.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <limits>

namespace {
// The flag byte of kinds 1 to 11 in the low block (-1: the kind holds a number).
constexpr int8_t kPmdLowFlagIndex[12] = {-1, 0, -1, 1, 2, -1, 3, 4, -1, 5, 6, 7};
} // namespace

PlayModifierData::PlayModifierData() { kartSpeedPercent = defaultSpeedPercent(); }

// A missing entry gives 0 percent, which getValue turns into a speed factor of 1.
float PlayModifierData::defaultSpeedPercent() {
  const GameValueEntry* entry = GameValueDatabase::findValue("play_modifiers.default_data.kart_speed_multiplier");
  return entry != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f;
}

// Maps a kind to its byte in one of two blocks, or to null when the kind holds no flag. Kind 16 is
// flagsHigh[2] and kind 9 is flagsLow[5]; kinds 0, 12 and 13 fall outside both ranges.
uint8_t* PlayModifierData::flagOf(int32_t kind) {
  if (kind >= 14 && kind < kKinds) return &flagsHigh[kind - 14];
  if (kind < 1 || kind > 11 || kPmdLowFlagIndex[kind] < 0) return nullptr;
  return &flagsLow[kPmdLowFlagIndex[kind]];
}

// Kind 0 is absent because it is stored as a percent: getValue, modify and resetKind each handle
// it before they come here.
float* PlayModifierData::numberOf(int32_t kind) {
  switch (kind) {
  case kDamageMultiplier: return &damageMultiplier;
  case kRepairPoints: return &repairPoints;
  case kTrapSize: return &trapSize;
  case kSlipstreamSpeedBonus: return &slipstreamMultiplier;
  case kExperienceMultiplier: return &experienceMultiplier;
  default: return nullptr;
  }
}

// The const_cast only lets the const reader share flagOf; nothing is written through the pointer.
bool PlayModifierData::getFlag(int32_t kind) const {
  const uint8_t* flag = const_cast<PlayModifierData*>(this)->flagOf(kind);
  return flag != nullptr && *flag != 0;
}

float PlayModifierData::getValue(int32_t kind) const {
  // A stored 20 gives 1.2, and a stored -50 gives 0.5.
  if (kind == kKartSpeedMultiplier) return kartSpeedPercent * 0.01f + 1.0f;
  const float* number = const_cast<PlayModifierData*>(this)->numberOf(kind);
  return number != nullptr ? *number : 0.0f;
}

void PlayModifierData::setFlag(int32_t kind, bool on) {
  if (uint8_t* flag = flagOf(kind)) *flag = on ? 1 : 0;
}

void PlayModifierData::modify(int32_t kind, float amount) {
  if (kind == kKartSpeedMultiplier) {
    // no maximum in the data leaves the speed unbounded
    const GameValueEntry* entry = GameValueDatabase::findValue("play_modifiers.max_data.kart_speed_multiplier");
    const float max = entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value) : std::numeric_limits<float>::max();
    // The limit is tested before the addition, so the last step can pass it: with a maximum of 50,
    // 45 plus 10 gives 55, and the next call adds nothing.
    if (kartSpeedPercent < max) kartSpeedPercent += amount;
    return;
  }
  if (kind == kRepairPoints) {
    repairPoints += amount;
    return;
  }
  if (float* number = numberOf(kind)) *number *= amount;
}

// Repair points are tested before the general number case because their neutral value is 0, being
// a sum, while the multipliers return to 1. A kind that is neither number nor flag reaches
// setFlag, which ignores it.
void PlayModifierData::resetKind(int32_t kind) {
  if (kind == kKartSpeedMultiplier) kartSpeedPercent = defaultSpeedPercent();
  else if (kind == kRepairPoints) repairPoints = 0.0f;
  else if (float* number = numberOf(kind)) *number = 1.0f;
  else setFlag(kind, false);
}
