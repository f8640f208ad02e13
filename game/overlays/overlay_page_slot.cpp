// The overlay-page manager in the UI system's overlay slot.
#include "overlays/overlay_page_slot.h"

#include "base/core/memory/kt_pool_new.h"
#include "overlays/overlay_page.h"

// Allocates the slot from the given pool and passes the frame update and page lookups on to the
// overlay manager it holds, ignoring owner and input.
UiPageSlot* OverlayPageSlot::make(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool) {
  return ktPoolNew<OverlayPageSlot>(pool, system, ui, pool);
}

void OverlayPageSlot::update(float dt, GameModule* owner, UiInput* input) {
  (void)owner, (void)input;
  m_overlays.update(dt);
}

UiPage* OverlayPageSlot::getPage(int32_t index) const { return m_overlays.getOverlay(index); }
