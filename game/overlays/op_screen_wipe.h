// op_screen_wipe: seventeen flags sweep across the screen while a full-screen cover hides the
// page change behind them. Menu pages start it, change page once it reports covered, and the
// cover then fades by itself or, on the main menu, once the menu background is ready. Menu input
// is blocked from the wipe's first update to its last.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

struct GameValueEntry;

class OP_ScreenWipe : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr uint32_t kFlags = 17;
  OP_ScreenWipe(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void setFadeBack(bool fadeBack) { m_fadeBack = fadeBack ? 1 : 0; }
  bool getFadeBack() const { return m_fadeBack != 0; }
  bool isCovered() const { return m_covered != 0; }
  bool isBlockingMenuInput() const { return m_blocking != 0; }
  float getWipeTime() const { return m_wipeTime; }

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  void stepFlags(float flagTime);
  void stepCover(float flagTime, float fadeTime, float dt);
  void setCover(bool shown, float alpha);

  UiControl* m_controls[kFlags + 1] = {};  // the flags, then the cover "screen_fade"
  uint8_t m_fadeBack = 1;
  uint8_t m_covered = 0;
  uint8_t m_blocking = 0;  // holds one of the menu's input blocks
  float m_wipeTime = 0.0f;
  float m_coverTime = 0.0f;
  const GameValueEntry* m_flagTime = nullptr;
  const GameValueEntry* m_fadeTime = nullptr;
};
