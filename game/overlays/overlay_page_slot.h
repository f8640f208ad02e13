// The overlay-page manager in the UI system's overlay slot; the program installs its maker.
#pragma once

#include "overlays/overlay_page_manager.h"
#include "ui/system/ui_page_slot.h"

class OverlayPageSlot final : public UiPageSlot {
public:
  static UiPageSlot* make(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool);
  OverlayPageSlot(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool) : m_overlays(&system, ui, pool) {}

  // An overlay that cannot be built only leaves its place empty.
  KtErrorCode createPages() override {
    m_overlays.createOverlays();
    return 0;
  }
  void onUiInit() override { m_overlays.onUiInit(); }
  void setControlsDrawEnabled(bool enabled) override { m_overlays.setControlsDrawEnabled(enabled); }
  void loadTweakables() override { m_overlays.loadTweakables(); }
  void update(float dt, GameModule* owner, UiInput* input) override;
  void onUiShutdown() override { m_overlays.onUiShutdown(); }
  void destroyPages() override { m_overlays.destroyOverlays(); }
  int32_t bindScreen(uint32_t pageId, const void* screen) override { return m_overlays.bindScreen(pageId, screen); }
  UiPage* getPage(int32_t index) const override;

private:
  OverlayPageManager m_overlays;
};
