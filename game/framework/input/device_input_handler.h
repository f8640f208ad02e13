// The interface of the three device-input handlers that DeviceGameSystem owns and drives.
#pragma once

#include "base/core/kt_error.h"

class DeviceGameSystem;

class DeviceInputHandler {
public:
  virtual ~DeviceInputHandler() = default;
  // Once, from the system's initialise: makes the platform objects.
  [[nodiscard]] virtual KtErrorCode initialise() = 0;
  // Once, from the system's activate, when the game values are loaded: reads them.
  [[nodiscard]] virtual KtErrorCode activate() = 0;
  // Kept empty by every handler; nothing calls it.
  virtual void reserved() {}
  // Every frame, paused or not.
  [[nodiscard]] virtual KtErrorCode update(float dt) = 0;
  [[nodiscard]] virtual KtErrorCode shutdown() = 0;
};
