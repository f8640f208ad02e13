// "digital": the left and right steering buttons of the digital touch scheme.
#pragma once

#include "hud/osd_control_parts.h"

// Binds three children for each steering side and keeps one visibility cycle that both sides
// share.
class OsdControlDigitalBase : public OsdControlParts<6> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("ODGC");
  // Indexes into the child name table, in the same order.
  enum Child : int32_t { kLeft, kLeftIcon, kLeftBackground, kRight, kRightIcon, kRightBackground };
  explicit OsdControlDigitalBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlDigitalBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  // The cycle restarts from hidden, so the buttons have to become visible again through it.
  void onPageReset() override { m_cycle.state = OsdVisibilityCycle::kHidden; }
  void onPageUpdate(float dt) override;
  void setShown(uint8_t shown) override { showFrom(kLeft, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 1); }

private:
  OsdVisibilityCycle m_cycle;
};
