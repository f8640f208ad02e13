// How the multiplayer manager reaches the cameras it cannot see: the camera area finds the
// camera layer objects and puts an object's camera on a viewport.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

struct KtWorldObjectId;

class ViewportCameraBinder {
public:
  // The id of the live object of that name (case ignored); null when there is none.
  virtual const KtWorldObjectId* findObject(const char* name) const = 0;
  // 0, or the failing code when the object has no camera.
  [[nodiscard]] virtual KtErrorCode bindViewportCamera(uint32_t viewport, const KtWorldObjectId& object) = 0;

protected:
  ~ViewportCameraBinder() = default;
};
