// The HUD's page manager in the UI system's HUD slot; the program installs its maker.
#pragma once

#include "hud/osd_page_manager.h"
#include "ui/system/ui_page_slot.h"

class OsdPageSlot final : public UiPageSlot {
public:
  static UiPageSlot* make(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool);
  OsdPageSlot(KtUIModule* ui, KtIAllocPool* pool) : m_hud(ui, pool) {}

  // Both pages are made by initialise.
  KtErrorCode createPages() override { return 0; }
  void initialise(KtViewportManagerModule* viewports, KtConfigStore* config) override;
  void onUiInit() override { m_hud.registerComponentTypes(); }
  void setControlsDrawEnabled(bool enabled) override { m_hud.setControlsDrawEnabled(enabled); }
  void loadTweakables() override { m_hud.loadTweakables(); }
  // The race state the controls read is gathered first.
  void update(float dt, GameModule* owner, UiInput* input) override;
  void onUiShutdown() override { m_hud.onUiShutdown(); }
  void destroyPages() override { m_hud.shutdown(); }
  int32_t bindScreen(uint32_t pageId, const void* screen) override;
  int32_t bindPlayerScreen(uint32_t pageId, int32_t instance, const void* screen) override;
  UiPage* getPage(int32_t index) const override { return m_hud.getPage(index); }

private:
  OsdPageManager m_hud;
};
