// The loading page's services in the game: the flow manager's load, the loading state's wait,
// the lead profile's tutorial and hint marks, the race-mode table and the analytics trigger.
#include "frontend/loading_services.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/analytics/analytics_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_application_states.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/race_data_system.h"
#include "network/network_stack_system.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_race_scores.h"
#include "ui/framework/ui_service_bridges.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

namespace {
// A missing entry becomes null, which HintContent reads as "none", so hintContent can pass a
// power-up's fields through without testing each one.
const char* loadingHintText(const GameValueEntry* entry) { return entry != nullptr ? GameValueString::readEntry(entry) : nullptr; }

class GameLoadingServices final : public LoadingServices {
public:
  int32_t loadTarget() const override {
    // a launch asks for the race world; otherwise the flow manager says which way back
    if (UiFlow::instance().flowMode == UiFlow::kLoadRace) return 2;
    // Reached only when no race launch is under way: the launch mode wins over whatever target the
    // flow manager still holds. Without a manager the target is 0.
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr ? flow->loadTarget : 0;
  }
  int32_t playMode() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr ? flow->playMode : 0;
  }
  bool isChallengeRace() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr && flow->raceModeName != nullptr && KtString::compare(flow->raceModeName, "Challenge") == 0;
  }
  bool countsForProgression() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    // Any career event other than 0 counts. A missing manager means no progression.
    return flow != nullptr && flow->careerEvent != 0;
  }
  bool hasServerTime() const override {
    const UiCommon* common = UiCommon::instance();
    return common != nullptr && common->hasServerTime();
  }
  bool hasNetworkLink() const override { return NetworkMessaging::get().isSessionActive(); }
  bool isStateWaiting() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    // Both sides must agree: the loading state has to be waiting and the flow manager must not be
    // holding it. Without a manager nothing can hold, so the state alone decides.
    return StateLoading::isWaitingForLoadingComplete() && (flow == nullptr || flow->holdLoading == 0);
  }
  // The margin under 1 lets a float progress that stops a rounding step short of full still count
  // as complete. An exact test against 1 could keep the page waiting.
  bool isFadeComplete() const override { return OverlayPageManager::get().getFadeProgress() >= 0.999f; }
  // The answer is fixed, so a return to the main menu is never held up by its pictures here.
  bool areMainMenuPicturesLoaded() const override { return true; }
  bool isFirstCareerRace() override {
    UiTutorialFlags* flags = UiTutorialFlags::instance();
    // Without the flags the race is not treated as the first, so no first-race tutorial is asked
    // for that could not be marked afterwards.
    return flags != nullptr && flags->shouldShow(0) != 0;
  }
  bool isTutorialDone(int32_t flag) const override {
    const UiTutorialFlags* flags = UiTutorialFlags::instance();
    // The default is the opposite of isFirstCareerRace: without the flags a tutorial counts as
    // done. Both defaults lead to the same result, no tutorial.
    return flags == nullptr || flags->isDone(flag);
  }
  void markTutorialDone(int32_t flag) override {
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->markDone(flag);
  }
  const char* trackName() const override {
    const UiFlowManager* flow = UiFlowManager::instance();
    return flow != nullptr ? flow->trackName : nullptr;
  }
  int32_t hintEntries(int32_t kind) const override {
    // These counts bound the entry numbers to try, they do not promise that each one can show. For
    // race modes the whole table is offered and isHintEligible turns down the empty slots.
    switch (kind) {
      case kPowerup: return 19;
      case kTrack: return 0;  // no list of tracks beyond the player's cups yet: the kind is skipped
      case kTip: return 10;
      case kRaceMode: return RaceModeTable::kMaxModes;
      default: return 0;
    }
  }
  bool isHintEligible(int32_t kind, int32_t entry) const override {
    if (kind != kRaceMode) return true;
    // The name is read only for a valid entry, so an empty slot leaves it null and is refused
    // below. The mode set in the flow manager is refused too: with raceMode 3, entry 3 is not
    // eligible.
    const char* name = RaceModeTable::isValid(entry) ? RaceModeTable::getName(entry) : nullptr;
    const UiFlowManager* flow = UiFlowManager::instance();
    const bool lastRace = flow != nullptr && flow->raceMode == entry;
    return name != nullptr && KtString::compare(name, "Elimination") != 0 && !lastRace;
  }
  bool isHintShown(int32_t kind, int32_t entry) const override {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    // Without a lead profile nothing reads as shown and setHintShown does nothing, so hints can
    // repeat in that state.
    return profile != nullptr && profile->tutorials.isUpsellShown(kind, static_cast<uint32_t>(entry));
  }
  void setHintShown(int32_t kind, int32_t entry, bool shown) override {
    if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->tutorials.setUpsellShown(kind, static_cast<uint32_t>(entry), shown);
  }
  int32_t nextHintKind() const override {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    // The remainder keeps the stored number within the four kinds: a stored 6 gives 2, which is
    // kTip, and a stored 4 starts again at kPowerup.
    return profile != nullptr ? static_cast<int32_t>(profile->tutorials.upsellId % kHintKinds) : 0;
  }
  void setNextHintKind(int32_t kind) override {
    // Stored as given, without a range check. nextHintKind brings it into range when it is read.
    if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->tutorials.upsellId = static_cast<uint32_t>(kind);
  }
  HintContent hintContent(int32_t kind, int32_t entry) const override {
    HintContent content;
    if (kind == kPowerup) {
      const PowerupDatabaseEntry* powerup = RaceDataSystem::getPowerupEntry(entry);
      // An unknown power-up returns the content with each field still null.
      if (powerup == nullptr) return content;
      content.name = loadingHintText(powerup->LocalisationString);
      content.description = loadingHintText(powerup->LocalisationUpsell);
      // The upsell text is preferred. The plain description steps in when the upsell entry is
      // missing or its text is empty.
      if (content.description == nullptr || content.description[0] == 0)
        content.description = loadingHintText(powerup->LocalisationDesc);
      content.image = loadingHintText(powerup->TutorialTexture);
      content.secondImage = loadingHintText(powerup->UiTexture);
    } else if (kind == kRaceMode && RaceModeTable::isValid(entry)) {
      // Race modes leave secondImage null, and only they set iconOverride. These texts come
      // straight from the table, not through game value entries.
      content.name = RaceModeTable::getLocTag(entry);
      content.description = RaceModeTable::getMessage(entry);
      content.image = RaceModeTable::getTutorialTexture(entry);
      content.iconOverride = RaceModeTable::getUiTexture(entry);
    }
    return content;  // tracks: no list of new tracks yet, so never asked
  }
  int32_t randomBelow(int32_t count) override {
    UiFlowManager* flow = UiFlowManager::instance();
    // A count of 0 or less gives 0 without drawing a number. That 0 is not a valid index into an
    // empty list, so the caller has to test the count itself.
    return flow != nullptr && count > 0 ? flow->getRandom().rangeInt(0, count) : 0;
  }
  float randomRange(float low, float high) override {
    UiFlowManager* flow = UiFlowManager::instance();
    // The range is cut into thousandths: with low 2, high 4 and a roll of 250 the result is 2 + 2
    // * 250 / 1000 = 2.5. Without a manager it is low.
    return flow != nullptr ? low + (high - low) * static_cast<float>(flow->getRandom().rangeInt(0, 1000)) / 1000.0f : low;
  }
  const char* localised(const char* key) override { return UiCommon::localised(key); }
  void stopNetworking() override {
    KtLog::outputArgs("GAME", "mp_loading: the network session ends\n");
    UiNetworkRequests::stopNetworking(1);
    // The scores are reset even if no session was running, since nothing here tests for one.
    if (UiRaceScores* scores = UiRaceScores::get()) scores->resetScores();
  }
  void resetNetworkRace() override {}
  // the link was lost during the race: the way back leads to the main menu, not to the next set-up
  bool isNetworkLinkFinished() const override {
    const network::NetworkStackSystem* network = network::NetworkStackSystem::get();
    return network != nullptr && network->isConnectionLostPending();
  }
  void clearReturnMarkers() override {}
  void reportLoadingShown() override { AnalyticsSystem::postTrigger(29); }
};

// The default services object, used whenever no replacement is set. It holds no fields; its
// answers are looked up anew on each call.
GameLoadingServices g_gameLoadingServices;
// Not owned. A replacement must outlive its use, and set(nullptr) has to come before it is
// destroyed, or get would hand out a dangling reference.
LoadingServices* g_loadingServices = nullptr;
} // namespace

LoadingServices& LoadingServices::get() { return g_loadingServices != nullptr ? *g_loadingServices : g_gameLoadingServices; }

void LoadingServices::set(LoadingServices* services) { g_loadingServices = services; }
