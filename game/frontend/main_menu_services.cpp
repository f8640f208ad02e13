// The main menu's services in the game: the tutorial prompts, the backdrop, the analytics and
// the launch.
#include "frontend/mp_main_menu.h"

#include "framework/analytics/analytics_system.h"
#include "framework/game_services.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

namespace {
class GameMainMenuServices final : public MainMenuServices {
public:
  // The unlock system runs its work inside the frame: it is never busy between frames here.
  bool isUnlockSystemBusy() const override { return false; }
  bool isPromptDue(int32_t id) override {
    UiTutorialFlags* flags = UiTutorialFlags::instance();
    return flags != nullptr && flags->shouldShow(id) != 0;
  }
  void markPromptDone(int32_t id) override {
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(id);
  }
  bool isBackgroundReady() const override { return OverlayPageManager::get().isMainMenuBackgroundReady(); }
  void reportButton(const char*) override { AnalyticsSystem::postTrigger(1); }
  void ensureSelectedDriver() override { UiCommon::validateProfileDriver(); }
  void launchEvent() override { UiFlow::instance().launchEvent(); }
  void setPlayMode(int32_t mode) override {
    if (UiFlowManager* flow = UiFlowManager::instance()) flow->playMode = mode;
  }
  void chooseCareer() override {
    if (UiFlowManager* flow = UiFlowManager::instance()) flow->eventKind = UiFlowManager::kCareer;
  }
  void chooseConnection() override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestSelectConnection();
  }
  void showEnergyUpsell() override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestRemoveEnergyOffer();
  }
};
} // namespace

MainMenuServices& MainMenuServices::game() {
  static GameMainMenuServices services;
  return services;
}
