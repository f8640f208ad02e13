// The boot page's services in the game: the file groups, players, save, tutorials, launch and
// analytics as the game module's systems offer them.
#include "frontend/boot_services.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics/kova_promo.h"
#include "framework/analytics_events.h"
#include "framework/file_groups.h"
#include "framework/game_module.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/local_notifications.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/save/save_system.h"
#include "framework/social/facebook.h"
#include "hud/osd_page_manager.h"
#include "kart/kart_sample_grid.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

namespace {
// Answers the boot page by forwarding its questions and requests to the game's systems, which are
// looked up at the time of the call rather than kept. Where a system is absent, requests are
// dropped and questions get a fixed answer. The object itself holds little: whether it made the
// lead player, whether the missing backdrop was logged, and the callback of an open gift popup.
// createLeadPlayer must run before loadSave, which acts only on what it recorded.
class GameBootServices final : public BootServices {
public:
  // The module is reached through the UI system's owner, so without a UI system there is no
  // module, and groups() gives null as well.
  static GameModule* game() {
    UiSystem* ui = UiSystem::instance();
    return ui != nullptr ? ui->owner : nullptr;
  }
  static FileGroupSystem* groups() {
    GameModule* module = game();
    return module != nullptr ? module->getFileGroupSystem() : nullptr;
  }
  // Without a file-group system (tools, tests) every group counts as loaded.
  bool isGroupLoaded(int32_t group) const override { return groups() == nullptr || groups()->isLoaded(group); }
  // The counterpart of isGroupLoaded: without a file-group system a group is loaded and never
  // unloaded, so the two answers do not contradict each other.
  bool isGroupUnloaded(int32_t group) const override { return groups() != nullptr && groups()->isUnloaded(group); }
  void requestGroup(int32_t group) override {
    if (FileGroupSystem* system = groups()) system->loadBatch(group);
  }
  void releaseGroup(int32_t group) override {
    if (FileGroupSystem* system = groups()) system->unloadBatch(group);
  }
  // The audio system reloads its front-end banks as it enters the front end.
  void requestFrontEndBanks() override {}
  bool areBankLoadsPending() const override { return false; }
  // False means "ask again": it is given only while the overlay exists, is not ready, and its
  // pictures can still arrive. Every other case lets the boot go on.
  bool isBackgroundReady() const override {
    const OverlayPageManager& overlays = OverlayPageManager::get();
    if (overlays.getOverlay(OverlayPageManager::kMainMenuBackground) == nullptr || overlays.isMainMenuBackgroundReady()) return true;
    // A splash picture the package lacks would hold the boot for ever: it goes on without the
    // backdrop, said once.
    UiTextureLoader* loader = UiTextureLoader::instance();
    // Where nothing can be loaded, hasFailed may never report a picture, so this case is settled
    // before the pictures are asked about.
    if (loader == nullptr || !loader->canLoad()) {
      if (!m_backdropMissingLogged) KtLog::outputArgs("GAME", "mp_boot: no pictures load here; no backdrop\n");
      m_backdropMissingLogged = true;
      return true;
    }
    const char* folder = UiCommon::getImageFolder(0);
    // One failed picture is enough to give up on the backdrop; the others are then not looked at.
    for (const char* picture : {"logo_kova.tga", "main_background.tga", "main_foreground.tga"}) {
      if (!loader->hasFailed(folder, picture)) continue;
      if (!m_backdropMissingLogged) KtLog::warning("GAME", "mp_boot: splash picture %s failed to load; no backdrop\n", picture);
      m_backdropMissingLogged = true;
      return true;
    }
    // No picture has failed yet, so the load is still under way.
    return false;
  }
  // The perks system steps its own load once the lead player exists (it needs the profile); the
  // boot goes on meanwhile.
  bool stepPerkLoad() override { return true; }
  bool areGameValuesReady() const override { return GameValueDatabase::isReady(); }
  void createLeadPlayer() override {
    PlayersSystem* players = PlayersSystem::get();
    // the boot state made the lead player early and loads its save; that one is kept
    m_madeLeadPlayer = players != nullptr && players->getLeadPlayer() == nullptr && players->createLeadPlayer() != nullptr;
  }
  bool isAutomationRunning() const override { return UiAutomation::isRunning(); }
  void loadSave() override {
    SaveSystem* saves = SaveSystem::get();
    // A lead player that existed before createLeadPlayer has its save loaded by the boot state, so
    // only one made here is loaded here. The isLoading test keeps a repeated call from starting a
    // second load over a running one.
    if (saves != nullptr && m_madeLeadPlayer && !saves->isLoading()) saves->load();
  }
  // Without a save system nothing is loading and, below, nothing has failed, so the boot neither
  // waits nor reports an error.
  bool isSaveLoading() const override { return SaveSystem::get() != nullptr && SaveSystem::get()->isLoading(); }
  bool hasSaveFailed() const override { return SaveSystem::get() != nullptr && SaveSystem::get()->hasFailed(); }
  void saveGame() override {
    if (SaveSystem* saves = SaveSystem::get()) saves->save();
  }
  bool isUnlockSystemBusy() const override { return false; }
  void primeProfile() override {
    Player* lead = UiCommon::getLeadPlayer();
    if (lead == nullptr || lead->profile == nullptr) return;
    ProfileTutorials& tutorials = lead->profile->tutorials;
    // a player who linked the social network before is signed in again without being asked
    if (tutorials.get(ProfileTutorials::kHasPlayerLinkedFacebook))
      if (Facebook* social = Facebook::get()) (void)social->signIn();
    // Set on every pass, whether or not a sign-in was started above; the sign-in's result is
    // discarded, so its failure does not stop the boot.
    tutorials.set(ProfileTutorials::kCompletedBoot, true);
    const uint32_t stars = lead->profile->experience.grantInitialStars();
    // A grant of 0 stars changes no balance and is not reported.
    if (stars != 0) AnalyticsEvents::logCurrencyChange(lead, 0, static_cast<float>(stars), -1, 4, false);
  }
  bool isTutorialDone(int32_t flag) const override {
    // the command line's race is this run's race: the boot leads to the front end, not to a
    // first career race of its own
    if (flag == 0 && KartSampleGrid::isEnabled()) return true;
    // Without the flags object a tutorial counts as not done.
    const UiTutorialFlags* flags = UiTutorialFlags::instance();
    return flags != nullptr && flags->isDone(flag);
  }
  // True tells the caller to show the prompt. With markDone the flag is set in the same step;
  // without it the prompt stays unmarked here and a later call may offer it again.
  bool takePrompt(int32_t id, bool markDone) override {
    UiTutorialFlags* flags = UiTutorialFlags::instance();
    if (flags == nullptr || flags->shouldShow(id) == 0) return false;
    if (markDone) flags->markDone(id);
    return true;
  }
  int32_t gemsGift() const override {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    GameValueDatabase* values = GameValueDatabase::instance();
    if (profile == nullptr || values == nullptr) return 0;
    GameValueCollection licences(values, "unlocks.experience.licenses", "License");
    const int32_t count = licences.getCount();
    if (count <= 0) return 0;
    int32_t licence = static_cast<int32_t>(profile->experience.getResource(kLicense));
    // The licence serves as a row index, so one beyond the table takes the last row: with 5 rows,
    // licence 7 reads row 4. The early return for an empty table keeps count - 1 from becoming -1.
    if (licence >= count) licence = count - 1;
    return static_cast<int32_t>(GameValueFloat::readEntryNumber(licences.getInstance(licence).findField("updateGemsGift")));
  }
  void showGemsGift(int32_t amount, void (*done)(void*), void* user) override {
    // Stored before the popup is requested, because without a requester onGiftClosed runs inside
    // this very call and needs both values.
    m_giftDone = done, m_giftUser = user;
    // Bound to this object, which therefore has to outlive the popup; the instance used by the
    // game is a global.
    const UiPopupButtonCallback close = UiPopupButtonCallback::fromMember(this, &GameBootServices::onGiftClosed);
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestUpdateIntro(&close, static_cast<uint32_t>(amount));
    else onGiftClosed(nullptr);
  }
  void showSaveFailed() override {
    if (UiPopupRequester* requester = UiPopupRequester::instance()) requester->requestSaveIncompatible();
  }
  // Null stands for "not launched with a payload".
  const char* pendingPayload() const override {
    return LocalNotifications::hasLaunchPayload() ? LocalNotifications::launchPayload() : nullptr;
  }
  bool isSelectedDriverLocked() const override {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    const int32_t driver = profile != nullptr ? profile->driver.driver : -1;  // none chosen counts as unlocked
    return driver >= 0 && UiCommon::isDriverLocked(driver);
  }
  // the driver-select page opens on the driver the profile holds, locked as it is
  void rememberSelectedDriver() override {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    UiCommon* common = UiCommon::instance();
    // A profile without a driver (-1) leaves the page's current selection untouched.
    if (profile != nullptr && common != nullptr && profile->driver.driver >= 0) common->selectedDriver = profile->driver.driver;
  }
  void ensureSelectedDriver() override { UiCommon::validateProfileDriver(); }
  void launchEvent() override { UiFlow::instance().launchEvent(); }
  void launchFirstEvent() override { UiFlow::instance().launchFirstEvent(); }
  bool isSkipFrontEnd() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    // Without a flow manager the front end is not skipped.
    return flow != nullptr && flow->skipFrontEnd != 0;
  }
  bool isSkipFrontEndNetworked() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr && flow->skipFrontEndNetworked != 0;
  }
  void startSkippedFrontEndNetwork() override {}
  bool isSessionGathering() const override { return NetworkMessaging::get().isSessionActive(); }
  void setPlayMode(int32_t mode) override {
    if (UiFlowManager* flow = UiFlowManager::instance()) flow->playMode = mode;
  }
  void reportStall(int32_t step) override { AnalyticsEvents::logBootStall(step); }
  void reportNotificationOpened(const char* payload) override { AnalyticsEvents::logReturnFromNotification(payload); }
  void reportCareerMarker() override { AnalyticsSystem::postTrigger(1); }
  void reportBootLeft() override {
    // The trigger is posted before the placement is shown.
    AnalyticsSystem::postTrigger(0);
    // the marketing content's update placement after an update, else the main menu's
    KovaPromoBridge::showPlacement(AnalyticsBridge::hasUpdatedSinceLastLaunch() ? 6 : 0);
  }
  bool isBootCompletedElsewhere() const override { return UiScript::wasDelivered("BootComplete"); }
  // The phase is signed, the result is not: phase 3 gives 3, while -1 gives 0 instead of wrapping
  // to 4294967295.
  uint32_t appState() const override { return UiFlow::instance().phase < 0 ? 0u : static_cast<uint32_t>(UiFlow::instance().phase); }
  bool isWatermarkOn() const override {
    const OsdPageManager* hud = OsdPageManager::get();
    return hud != nullptr && hud->isWatermarkDisplayed();
  }

private:
  // The popup's answer is ignored, so however it was closed the boot is told once. Clearing the
  // callback afterwards makes a further close without a new gift do nothing.
  void onGiftClosed(UiPopupButtonAnswer*) {
    if (m_giftDone != nullptr) m_giftDone(m_giftUser);
    m_giftDone = nullptr;
  }
  // True only if the latest createLeadPlayer call made the player itself; a second call finds that
  // player and sets it back to false.
  bool m_madeLeadPlayer = false;
  // Shared by both backdrop messages, so at most one of them is logged. Mutable because the const
  // isBackgroundReady sets it.
  mutable bool m_backdropMissingLogged = false;
  void (*m_giftDone)(void*) = nullptr;
  void* m_giftUser = nullptr;
};

GameBootServices g_gameBootServices;
BootServices* g_bootServices = nullptr;
} // namespace

// Falls back to the game's own services, so callers always get a usable reference.
BootServices& BootServices::get() { return g_bootServices != nullptr ? *g_bootServices : g_gameBootServices; }

// Null restores the game's services. Only the pointer is kept, so the caller must keep the object
// alive while it is set.
void BootServices::set(BootServices* services) { g_bootServices = services; }
