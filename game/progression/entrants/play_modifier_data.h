// An entrant's play modifiers, until the play-modifier system lands: numeric and boolean
// properties by kind, set directly by whoever builds the entrant.
#pragma once

#include <cstdint>

class PlayModifierData {
public:
  static constexpr int32_t kKinds = 32;
  static constexpr int32_t kKartSpeedMultiplier = 0;  // percent x 0.01 + 1
  static constexpr int32_t kDamageMultiplier = 2;
  static constexpr int32_t kNoPickups = 6;       // flag: no power-ups, not even the time trial's boosts
  static constexpr int32_t kNoDamage = 7;        // flag: damage is announced but not taken
  static constexpr int32_t kTrapSize = 8;        // scales the trap bubble and its triple spacing
  static constexpr int32_t kStartDamaged = 16;   // flag: restarts with a point of damage
  static constexpr int32_t kSlipstreamSpeedBonus = 12;  // multiplies the slipstream's pull

  // The multipliers start at 1: a 0 would stop the kart or its slipstream.
  PlayModifierData() {
    values[kKartSpeedMultiplier] = 1.0f;
    values[kDamageMultiplier] = 1.0f;
    values[kSlipstreamSpeedBonus] = 1.0f;
    values[kTrapSize] = 1.0f;
  }
  // 0 for a kind out of range.
  float getValue(int32_t kind) const { return kind >= 0 && kind < kKinds ? values[kind] : 0.0f; }
  bool getFlag(int32_t kind) const { return kind >= 0 && kind < kKinds && (flags >> kind & 1u) != 0; }
  void setValue(int32_t kind, float value) {
    if (kind >= 0 && kind < kKinds) values[kind] = value;
  }
  void setFlag(int32_t kind, bool on) {
    if (kind < 0 || kind >= kKinds) return;
    flags = on ? flags | (1u << kind) : flags & ~(1u << kind);
  }

  float values[kKinds] = {};
  uint32_t flags = 0;
};
