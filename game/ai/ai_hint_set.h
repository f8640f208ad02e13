// The AI hints the track's data attaches to track-space volumes and routes: twenty values, each
// with a set flag, rebuilt from the volume a kart is in.
#pragma once

#include <cstdint>

class AIHintSet {
public:
  enum Hint : int32_t {
    kMinimumVariance,
    kMaxSpeed,
    kMinSpeed,
    kShortcutUsage,
    kMinDeltaAhead,
    kMinDamage,
    kMinCC,
    kStartLightBoost,
    kDontUseBoost,
    kUseBoost,
    kDontUsePickup,
    kDontOvertake,
    kDontCollect,
    kDdsOverride,
    kTrackExtentRepellerOverride,
    kMaxRacingLineBoost,
    kTakeUniqueLine,
    kMoversAreAttractors,
    kShortcutNeedActivation,
    kSectorMissingShortcut,
    kCount
  };

  void clear();
  // Hints outside 0 to 19 give nothing.
  void set(int32_t hint, float value);
  // False (out untouched) when the hint is not set.
  bool getFloat(Hint hint, float& out) const;
  // A bool hint is true when its value is not 0.
  bool getBool(Hint hint, bool& out) const;
  // A u32 hint takes the value converted to an unsigned integer.
  bool getUnsigned(Hint hint, uint32_t& out) const;
  bool isSet(Hint hint) const { return hint >= 0 && hint < kCount && m_set[hint] != 0; }

private:
  float m_values[kCount] = {};
  uint8_t m_set[kCount] = {};
};
