// The host's device orientation, in the phone's orientation codes. The host has no sensor: the
// orientation is what configuration ("Device.orientation") or a test sets, landscape left until
// then, the way the game is held on a phone.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtConfigStore;

class KtDeviceOrientation {
public:
  enum Code : int32_t {
    kUnknown = 0, kPortrait = 1, kPortraitUpsideDown = 2, kLandscapeLeft = 3, kLandscapeRight = 4,
    kFaceUp = 5, kFaceDown = 6
  };
  static constexpr const char* kConfigKey = "Device.orientation";

  // The orientation the device reports now.
  static int32_t current();
  // 22 (reported) for a code outside 0-6; the current one is kept.
  [[nodiscard]] static KtErrorCode set(int32_t code);
  // "Device.orientation" when the store has it; a missing key keeps the orientation, a bad one
  // is refused as set refuses it.
  [[nodiscard]] static KtErrorCode configure(KtConfigStore* config);
  // Landscape left again (tests).
  static void reset();
};
