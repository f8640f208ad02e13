// The HUD's page manager in the UI system's HUD slot.
#include "hud/osd_page_slot.h"

#include "base/core/memory/kt_pool_new.h"
#include "progression/entrants/entrant.h"
#include "ui/framework/ui_page.h"

namespace {
// What a screen's page look-up hands over is always the screen itself.
UiScreen* pageScreen(const void* screen) { return static_cast<UiScreen*>(const_cast<void*>(screen)); }
} // namespace

UiPageSlot* OsdPageSlot::make(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool) {
  (void)system;
  return ktPoolNew<OsdPageSlot>(pool, ui, pool);
}

void OsdPageSlot::initialise(KtViewportManagerModule* viewports, KtConfigStore* config) {
  m_hud.setViewportManager(viewports);
  m_hud.init(config);
}

void OsdPageSlot::update(float dt, GameModule* owner, UiInput* input) {
  m_hud.getRaceState().gather(owner, m_hud.getViewportEntrant() != nullptr ? m_hud.getViewportEntrant()->asEntrant() : nullptr);
  m_hud.getRaceState().input = input;
  m_hud.update(dt);
}

int32_t OsdPageSlot::bindScreen(uint32_t pageId, const void* screen) { return m_hud.attachScreen(pageId, pageScreen(screen)); }

int32_t OsdPageSlot::bindPlayerScreen(uint32_t pageId, int32_t instance, const void* screen) {
  return m_hud.attachPlayerScreen(pageId, instance, pageScreen(screen));
}
