// "pause_button": the on-screen pause button. It reads the touches itself: a touch that begins
// and ends on the button opens the pause page, as do a pad's pause button and the automation.
#pragma once

#include "hud/osd_control_parts.h"

class OsdControlPauseBase : public OsdControlParts<7> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPSC");
  static constexpr int32_t kTouchSlots = 4;
  enum Child : int32_t { kBase, kIcon, kHitbox, kNtoBase, kNtoIcon, kNtoAnim, kNtoHitbox };
  explicit OsdControlPauseBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlPauseBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void onPageReset() override;
  void onPagePreUpdate() override;
  void onPageUpdate(float dt) override;
  // The device-screen set or, with a second display, the "nto_" set takes the flag; the other
  // set is hidden.
  void setShown(uint8_t shown) override;
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 1); }
  int32_t getState() const { return m_cycle.state; }
  bool isPressed(int32_t slot) const { return m_pressed[slot & 3] != 0; }

private:
  void openPausePage();

  OsdVisibilityCycle m_cycle;
  uint8_t m_pressed[kTouchSlots] = {};
};
