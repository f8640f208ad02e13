// The in-game tutorial page's services in the game: the tutorial pictures, the HUD's boost and
// power-up controls and their hint, analytics and the host clock.
#include "frontend/mp_ingame_tutorial.h"

#include "base/core/kt_log.h"
#include "base/time/kt_time.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/input/game_pad_input_handler.h"
#include "hud/op_hud.h"
#include "hud/osd_page_manager.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_system.h"

#include <cmath>

namespace {
// A touch that began this frame within this distance (screen fractions) of the control's node.
constexpr float kHudTouchReach = 0.1f;

OP_Hud* tutorialHud() {
  OsdPageManager* hud = OsdPageManager::get();
  return hud != nullptr ? hud->getHud() : nullptr;
}

class GameInGameTutorialServices final : public InGameTutorialServices {
public:
  void showImage(int32_t image) override { OverlayPageManager::get().showImageTutorial(image); }
  // up until the player has finished it (the page then hides it)
  bool isImageShown() const override {
    OverlayPageManager& overlays = OverlayPageManager::get();
    return overlays.isImageTutorialShown() && overlays.pollImageTutorial() != 0;
  }
  void hideImage() override { OverlayPageManager::get().hideImageTutorial(); }
  void pointAtHud(int32_t tutorial, bool on) override {
    OverlayPageManager& overlays = OverlayPageManager::get();
    OP_Hud* hud = tutorialHud();
    if (hud != nullptr) {
      if (tutorial == 3) hud->setBoostTutorialFocus(on);
      else hud->setPowerupTutorialFocus(on);
    }
    if (!on) {
      overlays.hideHelp();
      overlays.hideBackingFade();
      return;
    }
    overlays.showBackingFade(9);
    const GamePadInputHandler* gamePad = UiSystem::instance() != nullptr ? UiSystem::instance()->getInput().getGamePad() : nullptr;
    const bool pad = gamePad != nullptr && gamePad->getCurrent().connected != 0;
    const char* text = tutorial == 3 ? (pad ? "lng_tutorial_gamepad_use_boost_hint" : "lng_tutorial_use_boost_hint")
                                     : (pad ? "lng_tutorial_gamepad_use_powerup_hint" : "lng_tutorial_use_powerup_hint");
    UiControl* control = hud != nullptr ? hud->getControl(tutorial == 3 ? OP_Hud::kBoost : OP_Hud::kPowerup) : nullptr;
    const KtVector4* at = control != nullptr ? control->getNodeScreenPosition(0, true) : nullptr;
    // the arrow points left of a control on the screen's right, right of one on its left
    const int32_t arrow = at != nullptr && at->x >= 0.64f ? 2 : 0;
    overlays.showHelpHint(text, at, at, 1, arrow, 1, -1, 0, 0, 9);
  }
  bool touchedHud(int32_t tutorial) const override {
    UiSystem* ui = UiSystem::instance();
    OP_Hud* hud = tutorialHud();
    UiControl* control = hud != nullptr ? hud->getControl(tutorial == 3 ? OP_Hud::kBoost : OP_Hud::kPowerup) : nullptr;
    const KtVector4* at = control != nullptr ? control->getNodeScreenPosition(0, false) : nullptr;
    if (ui == nullptr || at == nullptr) return false;
    static const int32_t kBegan[1] = {1};
    UiTouch touch;
    if (!ui->getInput().findTouchOfPhases(kBegan, 1, touch, false)) return false;
    return std::fabs(touch.position.x - at->x) <= kHudTouchReach && std::fabs(touch.position.y - at->y) <= kHudTouchReach;
  }
  int32_t powerupStage() const override {
    const OP_Hud* hud = tutorialHud();
    return hud != nullptr ? hud->getPowerupTutorialStage() : 0;
  }
  void setPowerupStage(int32_t stage) override {
    if (OP_Hud* hud = tutorialHud()) hud->setPowerupTutorialStage(stage);
  }
  void advanceTutorialStep(int32_t step) override {
    KtLog::outputArgs("GAME", "mp_ingame_tutorial: analytics tutorial step %d\n", step);
  }
  void postTrigger(int32_t trigger, int32_t value) override { AnalyticsSystem::postTrigger(trigger, value != 0 ? &value : nullptr); }
  void logTutorialStep(int32_t step, int32_t value) override {
    AnalyticsEvents::reportTutorialStep(UiCommon::getLeadPlayer(), static_cast<uint32_t>(step), nullptr, value != 0);
  }
  int64_t nowMilliseconds() const override { return static_cast<int64_t>(KtTime::getSeconds() * 1000.0); }
  // the first event's tutorial here never takes the kart from the player: nothing to give back
  void releaseKart() override {}
};
} // namespace

InGameTutorialServices& InGameTutorialServices::game() {
  static GameInGameTutorialServices services;
  return services;
}
