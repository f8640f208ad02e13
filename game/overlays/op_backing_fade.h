// op_backing_fade: the dimming backdrop behind tutorial boxes, pop-ups and panels; it times its
// own fade in and out with the page's state timer.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

struct GameValueEntry;

class OP_BackingFade : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  OP_BackingFade(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  void setLayer(int32_t layer);

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  UiControl* m_controls[1] = {};
  const GameValueEntry* m_transitionTime = nullptr;
};
