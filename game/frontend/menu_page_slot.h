// The menu-page manager in the UI system's menu slot; the program installs its maker.
#pragma once

#include "frontend/menu_page_manager.h"
#include "ui/system/ui_page_slot.h"

class MenuPageSlot final : public UiPageSlot {
public:
  static UiPageSlot* make(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool);
  MenuPageSlot(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool) : m_pages(&system, ui, pool) {}
  // The menu is no one's current history once its slot goes, even where another took over since.
  ~MenuPageSlot() override { MenuPageManager::clearInstance(); }

  KtErrorCode createPages() override { return m_pages.createPages(); }
  void onUiInit() override { m_pages.onUiInit(); }
  void setControlsDrawEnabled(bool enabled) override { m_pages.setControlsDrawEnabled(enabled); }
  void loadTweakables() override { m_pages.loadTweakables(); }
  void update(float dt, GameModule* owner, UiInput* input) override;
  void onUiShutdown() override { m_pages.onUiShutdown(); }
  void destroyPages() override { m_pages.destroyPages(); }
  int32_t bindScreen(uint32_t pageId, const void* screen) override;
  UiPage* getPage(int32_t index) const override;

private:
  MenuPageManager m_pages;
};
