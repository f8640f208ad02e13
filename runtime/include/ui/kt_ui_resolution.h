// Display resolution classes: layouts are authored for 4:3 (class 0), 3:2 (class 1) and wide
// (class 2) screens. One process-wide record says which class each display slot has: slot 0 is
// the external display when one is attached, else the device's screen; slot 1 is the device's
// screen while an external display is attached.
#pragma once

#include <cstdint>

class KtApplicationModule;

struct KtUIResolutionRecord {
  uint8_t flags = 4;  // bits 0-2: slot 0 has class 0-2; bits 3-5: slot 1 has class 0-2
  int32_t classOfSlot0 = 2;
  int32_t classOfSlot1 = 2;  // 2 without a second display
  uint8_t valid = 0;          // 1 after a detection that could see the displays
  uint8_t secondDisplay = 0;  // 1 while an external display is attached
};

class KtUIResolution {
public:
  // 16:9, what every query answers before the displays can be seen.
  static constexpr float kDefaultAspect = 1.7777778f;

  // The application module whose graphics system reports the displays; null forgets it. The UI
  // system publishes it when it initialises.
  static void setApplication(KtApplicationModule* application);
  static KtApplicationModule* getApplication();

  // Rewrites the record from the displays connected now.
  static void detect();
  static const KtUIResolutionRecord& record();
  // Class 0-2 of an aspect (width / height in single precision); id = class + 1.
  static int32_t classOfAspect(float aspect);
  // Computed once and then cached, also when first asked before the displays could be seen.
  static float getAspectRatio();
  static int32_t getResolutionId();
  // 1.3333334, 1.5 or 1.775 (1136 / 640) for ids 1-3; getAspectRatio for any other id.
  static float getAspectForResolutionId(int32_t id);
  // Class and aspect of display slot 0 or 1, read afresh; 2 and 16:9 where there is no display.
  static int32_t getResolutionClass(int32_t slot);
  static float getDisplayAspect(int32_t slot);
  // Nodes keep one element per class after their default element.
  static int32_t elementIndexForClass(int32_t resolutionClass) { return resolutionClass + 1; }
  // Forgets the record and both caches, as at the start of a process (tests).
  static void reset();
};
