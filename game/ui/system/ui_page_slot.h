// What the UI system asks of each of its three page managers (the menu pages, the overlays, the
// HUD pages): they live in the page areas above the UI, so each area fills its slot with a maker
// the program installs. A slot without a maker stays empty and the UI runs without those pages.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class GameModule;
class KtConfigStore;
class KtIAllocPool;
class KtUIModule;
class KtViewportManagerModule;
class UiInput;
class UiPage;
class UiSystem;

class UiPageSlot {
public:
  // The slots in the order a screen looks for its page; the index is UiPageBinding's manager.
  enum Kind : int32_t { kMenu = 0, kOverlays = 1, kHud = 2, kKinds = 3 };
  // Makes the slot's manager from pool; null without memory.
  using Maker = UiPageSlot* (*)(UiSystem& system, KtUIModule* ui, KtIAllocPool* pool);

  static void installMaker(Kind kind, Maker maker);
  static Maker installedMaker(Kind kind);

  virtual ~UiPageSlot() = default;

  // Builds the manager's pages: 0, or 12 when the pages it cannot do without cannot be made.
  [[nodiscard]] virtual KtErrorCode createPages() = 0;
  // The viewports and the configuration the HUD lays itself out by (others need neither).
  virtual void initialise(KtViewportManagerModule* viewports, KtConfigStore* config) {
    (void)viewports, (void)config;
  }
  // Once the engine UI and the controls' types are in place.
  virtual void onUiInit() = 0;
  virtual void setControlsDrawEnabled(bool enabled) = 0;
  virtual void loadTweakables() = 0;
  // One frame: owner and input are what the HUD reads of the race and the touches.
  virtual void update(float dt, GameModule* owner, UiInput* input) = 0;
  virtual void onUiShutdown() = 0;
  // The pages go; the manager itself stays until the slot is deleted.
  virtual void destroyPages() = 0;
  // The index of the page that keeps the screen of pageId, -1 when the manager has no such page.
  virtual int32_t bindScreen(uint32_t pageId, const void* screen) = 0;
  // The same for a player's instance of a page; only the HUD has per-player pages.
  virtual int32_t bindPlayerScreen(uint32_t pageId, int32_t instance, const void* screen) {
    (void)pageId, (void)instance, (void)screen;
    return -1;
  }
  // The page at index, null without one.
  virtual UiPage* getPage(int32_t index) const = 0;

protected:
  UiPageSlot() = default;

private:
  static inline Maker s_makers[kKinds] = {};
};

inline void UiPageSlot::installMaker(Kind kind, Maker maker) {
  if (kind >= 0 && kind < kKinds) s_makers[kind] = maker;
}

inline UiPageSlot::Maker UiPageSlot::installedMaker(Kind kind) { return kind >= 0 && kind < kKinds ? s_makers[kind] : nullptr; }
