// The engine's touch device: once a frame it hands the touches recorded since the last frame
// to the front half of the touch buffer, where the game's touch controls read them.
#pragma once

#include "base/core/kt_object_type_info.h"

class KtTouchDevice {
  KT_DECLARE_ROOT_TYPE()

public:
  KtTouchDevice() = default;
  virtual ~KtTouchDevice() = default;
  // Holding the buffer's mutex: the 32 staging records to the front, the count with them,
  // staging emptied. Runs on the thread of the input module, never during the game's update.
  void update();
};
