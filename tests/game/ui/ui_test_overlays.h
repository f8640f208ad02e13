// The overlays as the UI sees them, without the overlay pages: each index is on screen from its
// show until its hide. Made, it is the process's overlays until destroyed.
#pragma once

#include "ui/framework/ui_overlays.h"

#include <bitset>
#include <cstdint>

class UiTestOverlays final : public UiOverlays {
public:
  UiTestOverlays() { setCurrent(this); }
  ~UiTestOverlays() {
    if (&UiOverlays::get() == this) setCurrent(nullptr);
  }
  UiTestOverlays(const UiTestOverlays&) = delete;
  UiTestOverlays& operator=(const UiTestOverlays&) = delete;

  bool isScreenFadeActive() const override { return false; }
  float getFadeProgress() const override { return 1.0f; }
  void showBaseOverlays() override {}
  void showOverlay(int32_t index) override { set(index, true); }
  void hideOverlay(int32_t index) override { set(index, false); }
  void showBackingFade(int32_t) override { set(kBackingFade, true); }
  void startRootIntro(int32_t) override {}
  bool isRootIntroRunning() const override { return false; }
  const KtMatrix4* getRootIntroNode() const override { return nullptr; }
  void startRootOutro(int32_t) override {}
  bool isRootOutroRunning() const override { return false; }
  const KtMatrix4* getRootOutroNode() const override { return nullptr; }
  void showSelectedPerkCard(uint8_t) override {}

private:
  bool isOverlayActive(int32_t index) const override { return index >= 0 && index < kPages && m_on[size_t(index)]; }
  void cancelPopupKind(int32_t) override {}
  void set(int32_t index, bool on) {
    if (index >= 0 && index < kPages) m_on[size_t(index)] = on;
  }
  std::bitset<kPages> m_on;
};
