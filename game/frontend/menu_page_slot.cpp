// The menu-page manager in the UI system's menu slot.
#include "frontend/menu_page_slot.h"

#include "base/core/memory/kt_pool_new.h"
#include "frontend/menu_page.h"

UiPageSlot* MenuPageSlot::make(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool) {
  return ktPoolNew<MenuPageSlot>(pool, system, ui, pool);
}

void MenuPageSlot::update(float dt, GameModule* owner, UiInput* input) {
  (void)owner, (void)input;
  m_pages.update(dt);
}

int32_t MenuPageSlot::bindScreen(uint32_t pageId, const void* screen) {
  // What a screen's page look-up hands over is always the screen itself.
  UiScreen* bound = static_cast<UiScreen*>(const_cast<void*>(screen));
  return m_pages.attachScreen(pageId, bound) != nullptr ? MenuPageManager::findPageIndex(pageId) : -1;
}

UiPage* MenuPageSlot::getPage(int32_t index) const { return m_pages.getPage(index); }
