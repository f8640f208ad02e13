// The main menu's services in the game: the tutorial prompts, the backdrop, the analytics and
// the launch.
#include "frontend/mp_main_menu.h"

#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/online/sign_in_game_centre.h"
#include "base/core/kt_string.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/user_preferences.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstring>

namespace {
// The social-network flow's sign-in of the multiplayer button: the link prompt, and the
// network's name offered as the player's.
constexpr uint32_t kMultiplayerSignIn = UiFacebookFlow::kShowLinkPrompt | UiFacebookFlow::kOfferName;

// The players system, its lead player and that player's profile can each be absent, so callers
// must test the result for null.
PlayerProfile* leadProfile() {
  PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  return lead != nullptr ? lead->profile : nullptr;
}

// Notes in the lead profile where a sign-in was started from. The copy is bounded by the size of
// the field itself, so resizing the field needs no change here. Without a profile nothing is
// written.
void setAnalyticsContext(const char* context) {
  if (PlayerProfile* profile = leadProfile())
    (void)KtString::copyBounded(profile->analytics.startedFrom, context, sizeof(profile->analytics.startedFrom));
}

class GameMainMenuServices final : public MainMenuServices {
public:
  // The unlock system runs its work inside the frame: it is never busy between frames here.
  bool isUnlockSystemBusy() const override { return false; }
  bool isPromptDue(int32_t id) override {
    // Without the flags no prompt is due, so the menu does not show one that markPromptDone could
    // not record.
    UiTutorialFlags* flags = UiTutorialFlags::instance();
    return flags != nullptr && flags->shouldShow(id) != 0;
  }
  void markPromptDone(int32_t id) override {
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(id);
  }
  bool isBackgroundReady() const override { return OverlayPageManager::get().isMainMenuBackgroundReady(); }
  // The button's name is ignored: each button posts the same trigger.
  void reportButton(const char*) override { AnalyticsSystem::postTrigger(1); }
  void ensureSelectedDriver() override { UiCommon::validateProfileDriver(); }
  void launchEvent() override { UiFlow::instance().launchEvent(); }
  void setPlayMode(int32_t mode) override {
    // This is the field the loading page's services read back as the play mode, so it has to be
    // set before the load starts.
    if (UiFlowManager* flow = UiFlowManager::instance()) flow->playMode = mode;
  }
  void chooseCareer() override {
    if (UiFlowManager* flow = UiFlowManager::instance()) flow->eventKind = UiFlowManager::kCareer;
  }
  void requestConnectionChoice() override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestSelectConnection();
  }
  void requestRemoveEnergyUpsell() override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestRemoveEnergyOffer();
  }

  bool hasPlayerName() override {
    UiFacebookFlow* flow = UiFacebookFlow::instance();
    // Without a flow the name counts as settled. Answering false would send the player to a
    // sign-in that startSignInFlow cannot start.
    return flow == nullptr || flow->isPlayerNameSettled();
  }
  void startSignInFlow() override {
    UiFacebookFlow* flow = UiFacebookFlow::instance();
    // The busy test comes before the context is written. Otherwise a second press would overwrite
    // the origin noted for the flow already running.
    if (flow == nullptr || flow->isBusy()) return;
    // Written before the flow starts, so that whatever reads the origin during the sign-in finds
    // this one and not the last.
    setAnalyticsContext("Enter Multiplayer");
    flow->startSignIn(kMultiplayerSignIn);
  }
  void startConnectFlow() override {
    UiFacebookFlow* flow = UiFacebookFlow::instance();
    // The same guard as in startSignInFlow: while one flow runs, neither button can start another
    // or change its noted origin.
    if (flow == nullptr || flow->isBusy()) return;
    setAnalyticsContext("Main Menu");
    flow->startLike(0);
  }
  bool isSocialFlowBusy() override {
    UiFacebookFlow* flow = UiFacebookFlow::instance();
    // A missing flow is never busy, so a page that waits for the flow to end does not wait
    // forever.
    return flow != nullptr && flow->isBusy();
  }
  int32_t getSocialFlowResult() override {
    UiFacebookFlow* flow = UiFacebookFlow::instance();
    // 0 is also the answer when there is no flow, so it cannot tell that case from a flow whose
    // own result is 0.
    return flow != nullptr ? flow->result : 0;
  }
  bool isDemoMode() override { return UserPreferences::getBool(UserPreferences::kDemoMode, false); }
  bool isSocialLinked() override {
    PlayerProfile* profile = leadProfile();
    // Reads the mark kept in the lead profile, not the state of a live session. Without a profile
    // the answer is not linked.
    return profile != nullptr && profile->tutorials.get(ProfileTutorials::kHasPlayerLinkedFacebook);
  }

  void logAchievementsOpened() override { AnalyticsEvents::logGameCenterAccessed(); }
  bool isGameCentreSignedIn() override {
    SignInGameCentre* service = SignInGameCentre::get();
    return service != nullptr && service->isSignedIn();
  }
  bool isGameCentreSigningIn() override {
    SignInGameCentre* service = SignInGameCentre::get();
    // Without the service both this and isGameCentreSignedIn are false, so a wait on the sign-in
    // ends and ends unsuccessfully.
    return service != nullptr && service->isSigningIn();
  }
  void signInGameCentre() override {
    if (SignInGameCentre* service = SignInGameCentre::get()) service->requestSignIn();
  }
  void showGameCenterAchievements() override {
    if (SignInGameCentre* service = SignInGameCentre::get()) service->openGameCenter();
  }
  void requestGameCentreError() override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestGameCenterError();
  }
  void markGameCentreLinked() override {
    // The mark is only ever set here, not cleared, so it records that a link was made once and not
    // that the player is signed in now.
    if (PlayerProfile* profile = leadProfile()) profile->tutorials.set(ProfileTutorials::kHasPlayerLinkedGameCenter, true);
  }
};
} // namespace

MainMenuServices& MainMenuServices::game() {
  static GameMainMenuServices services;
  return services;
}
