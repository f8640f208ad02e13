// op_driver_portrait: the large portrait of the driver selected in the front end, in its outfit,
// with a tick when that driver is the one the player drives. The driver pages show and hide it,
// choose whether it slides, put it in front of or behind their own controls and ask for taps.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

struct GameValueEntry;

class OP_DriverPortrait : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  enum Child : int32_t { kTransitionAnim, kDriverImage, kIconTick, kIconGem, kIconCoin, kTextCost, kChildren };
  // The slide's frames: 100 at 60 a second, the last one off screen.
  static constexpr float kOffScreenFrame = 100.0f / 60.0f;

  OP_DriverPortrait(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // In front (4, 5, 6) of the pages' controls or behind them (12, 13, 14).
  void setLayer(bool inFront);
  // The newest touch began and is (or ended) on the portrait.
  bool isTapped() const;

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

  UiControl* child(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

  // The next turn-on or turn-off slides; cleared when that slide ends. Pages set it before
  // showing or hiding the overlay.
  uint8_t animate = 0;

private:
  void refreshPortrait();
  // Slides by fraction (0 on screen, 1 off); true once the slide is done.
  bool slide(float dt, bool in);

  UiControl* m_children[kChildren] = {};
  const GameValueEntry* m_transitionTime = nullptr;
};
