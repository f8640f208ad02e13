// The warning shown at boot on devices below the minimum: it has no buttons, so the game stops
// there.
#pragma once

#include <cstdint>

class LowSpecWarning {
public:
  // The one tier-0 device that is still supported.
  static constexpr int32_t kSupportedTierZeroId = 3;
  // True when the game may go on; false once the warning is shown (a tier-0 device other than
  // id 3, while "min_spec_warning_preference" is true or absent). The alert is raised once.
  static bool check();
  // Whether a device of that id and tier is below the minimum.
  static bool isLowSpec(int32_t deviceId, int32_t tier) { return tier == 0 && deviceId != kSupportedTierZeroId; }
  // Forgets that the alert was raised (tests).
  static void reset();
};
