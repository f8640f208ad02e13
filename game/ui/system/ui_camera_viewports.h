// The camera system as the menus' scene camera uses it: cameras known, stepped and put on
// viewports. The camera area's camera system implements it; the UI never sees its class.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtICamera;

class UiCameraViewports {
public:
  // The process's camera system, null when none exists (its constructor sets it, its destructor
  // clears it).
  static UiCameraViewports* current() { return s_current; }

  [[nodiscard]] virtual KtErrorCode addCamera(KtICamera* camera) = 0;
  // Nulls its viewport entries, leaves the active and known lists (2 when it was not known).
  [[nodiscard]] virtual KtErrorCode removeCamera(KtICamera* camera) = 0;
  // Appends (1 when listed already) or removes (1 when not listed).
  [[nodiscard]] virtual KtErrorCode setCameraActive(KtICamera* camera, bool active) = 0;
  virtual bool isCameraActive(const KtICamera* camera) const = 0;
  // Grows the table with null entries as needed (14 without a table, 12 without memory).
  [[nodiscard]] virtual KtErrorCode setViewportCamera(KtICamera* camera, uint32_t viewport) = 0;

protected:
  UiCameraViewports() { s_current = this; }
  ~UiCameraViewports() {
    if (s_current == this) s_current = nullptr;
  }
  UiCameraViewports(const UiCameraViewports&) = delete;
  UiCameraViewports& operator=(const UiCameraViewports&) = delete;

private:
  static inline UiCameraViewports* s_current = nullptr;
};
