// What the unlock monitors read of the race's pick-ups: where each stands. The race area's
// pick-up system answers; progression never sees its class.
#pragma once

#include <cstdint>

struct KtVector4;

class UnlockPickupQueries {
public:
  // The process's pick-ups, null when none exist (their constructor sets it, their destructor clears it).
  static const UnlockPickupQueries* get() { return s_current; }

  virtual uint32_t pickupCount() const = 0;
  // The pick-up's base position; null for an index past the end or an empty slot.
  virtual const KtVector4* pickupPosition(uint32_t i) const = 0;

protected:
  UnlockPickupQueries() { s_current = this; }
  virtual ~UnlockPickupQueries() {
    if (s_current == this) s_current = nullptr;
  }
  UnlockPickupQueries(const UnlockPickupQueries&) = delete;
  UnlockPickupQueries& operator=(const UnlockPickupQueries&) = delete;

private:
  static inline UnlockPickupQueries* s_current = nullptr;
};
