// "mp_fe_splash": the press-start title screen of game-pad play. The title and the twelve logos
// cycle their animations; "Menu Select" opens the debug page, "Menu Button3" makes the lead
// player and opens the main menu.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

class MP_Splash : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kChildren = 20;
  static constexpr int32_t kLogos = 12;
  // The title's cycle, and the logos' (one step above 5 s).
  static constexpr float kTitleCycle = 1.3333334f;
  static constexpr float kLogoCycle = 5.0000005f;
  enum Child : int32_t {
    kTitleAnim, kTitle, kFirstLogoAnim, kKeyboardAnim = kFirstLogoAnim + kLogos, kKeyboardButton, kKeyboardHighlight,
    kControllerAnim, kControllerButton, kControllerHighlight
  };

  MP_Splash(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  void activate(int32_t from, int32_t forward) override;
  void preUpdate() override;
  void update(float dt) override;

  float getTitleTime() const { return m_titleTime; }
  float getLogoTime() const { return m_logoTime; }
  UiControl* getChild(int32_t child) const { return child >= 0 && child < kChildren ? m_children[child] : nullptr; }

private:
  UiControl* m_children[kChildren] = {};
  float m_titleTime = 0.0f;
  float m_logoTime = 0.0f;
};
