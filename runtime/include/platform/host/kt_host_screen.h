// Screens the shell can draw on: the device's own and at most one external screen, with modes.
#pragma once

#include <cstdint>

struct KtScreenMode {
  int32_t width = 0;
  int32_t height = 0;
};

struct KtHostScreen {
  static constexpr int kMaxModes = 8;
  KtScreenMode modes[kMaxModes];
  int32_t modeCount = 0;
  int32_t currentMode = -1;  // index into modes, -1 for none chosen
  int32_t overscanCompensation = 0;
  int32_t width = 0;  // bounds, points
  int32_t height = 0;
  float brightness = 1.0f;  // 0 to 1, as the screen's setting
};

// The screens connected now: index 0 is the device's own.
struct KtHostScreens {
  static constexpr int kMaxScreens = 2;
  KtHostScreen screens[kMaxScreens];
  int32_t count = 1;

  // The headless main screen matches the renderer's default back buffer.
  KtHostScreens() {
    screens[0].width = 1024;
    screens[0].height = 768;
  }
};
