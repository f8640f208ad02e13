// The results chain after a race and the retry prompt that may end it.
#include "ui/system/ui_results_sequencer.h"

#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/save/save_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_play_assists.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_race_link.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstring>

namespace {
// Runs the overlays after a race as a state machine: start shows the first overlay, and update
// moves on once the current one has left the screen. An ordinary offline race goes through states
// 9, 3 and 5, then 6 when reels are due, and endStep either finishes or opens the retry prompt as
// state 8. The prompt's buttons do not end the chain themselves. They store a retryChoice and ask
// the pop-up to close, and updateRetry acts on that choice in a later update. The prompt may equip
// assists for the player, and tempAssists remembers them so that they can be taken off again.
UiResultsSequencer* g_sequencer = nullptr;

bool inNetworkSession() { return NetworkMessaging::get().isSessionActive(); }

// The lead player's equipped assists; none without a play-assist table (no progression).
uint32_t equippedAssists(const Player* player) {
  UiPlayAssists* assists = UiPlayAssists::get();
  return assists != nullptr && player != nullptr ? assists->countEquipped(player) : 0;
}

ProfileDriver* currentDriver(Player* player) { return player != nullptr && player->profile != nullptr ? &player->profile->driver : nullptr; }

// -1 (infinite energy) counts as having energy.
bool hasEnergy(Player* player) {
  const ProfileDriver* driver = currentDriver(player);
  // Without a driver the answer is yes, which keeps such a player away from the gems offer.
  return driver == nullptr || driver->getEnergy(-1) != 0;
}

void saveAfterRetry() {
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}

// The retry prompt's answer, to the log and to analytics: with energy the answer names its Stars
// price, without it the race is bought back with gems.
void reportDecision(const char* decision, uint32_t equipped, int32_t price) {
  KtLog::outputArgs("GAME", "UiResultsSequencer: retry decision %s (assists %u, price %d)\n", decision, equipped, price);
  PlayersSystem* players = PlayersSystem::get();
  Player* player = players != nullptr ? players->getLeadPlayer() : nullptr;
  if (player == nullptr || player->profile == nullptr) return;
  AnalyticsEvents::RetryAnswer retry;
  retry.hasEnergy = hasEnergy(player);
  retry.position = static_cast<int32_t>(player->profile->stats.lastRacePosition);
  retry.response = decision;
  retry.costInCoins = retry.hasEnergy ? price : 0;
  retry.raceType = AnalyticsEvents::raceTypeText();
  retry.bonusesOffered = static_cast<int32_t>(equipped);
  AnalyticsEvents::logRetryAnswered(player, retry);
}
} // namespace

UiResultsSequencer* UiResultsSequencer::instance() { return g_sequencer; }

UiResultsSequencer::UiResultsSequencer() { g_sequencer = this; }

UiResultsSequencer::~UiResultsSequencer() {
  // A sequencer built later has replaced the pointer, and destroying an older one must not clear
  // it.
  if (g_sequencer == this) g_sequencer = nullptr;
}

Player* UiResultsSequencer::leadPlayer() {
  PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

void UiResultsSequencer::show(int32_t overlay) { UiOverlays::get().showOverlay(overlay); }

bool UiResultsSequencer::onScreen(int32_t overlay) const { return UiOverlays::get().isOverlayOnScreen(overlay); }

void UiResultsSequencer::initialise() { UiCallLog::record("results", "initialise"); }

void UiResultsSequencer::shutdown() { UiCallLog::record("results", "shutdown"); }

void UiResultsSequencer::start() {
  const UiFlowManager* flow = UiFlowManager::instance();
  const bool challenge = flow != nullptr && flow->raceResult.challengeRace != 0;
  // Network and challenge races open with the result overlay, and afterResults tells them apart
  // once it closes.
  if (inNetworkSession() || challenge) {
    show(kResults), state = 1;
  } else {
    // a player reads where every kart finished before the rewards: the finishing order first
    show(kResultsListMultiplayer), state = 9;
  }
  UiOverlays::get().showBackingFade(0);
}

void UiResultsSequencer::update() {
  UiCallLog::record("results", "update");
  const UiFlowManager* flow = UiFlowManager::instance();
  // At most one step is taken per call, and a step shows the next overlay in the same call that
  // sees the last one gone.
  switch (state) {
  case 1:
    if (!onScreen(kResults)) afterResults();
    break;
  case 2:
    if (!onScreen(kResultsListMultiplayer)) show(kResultsGoals), state = 5;
    break;
  case 3:
    if (onScreen(kResultsLevel)) break;
    // the first-event tutorial still to come ends the results here
    if (UiTutorials::shouldShow(0) != 0) {
      finish();
    } else {
      show(kResultsGoals), state = 5;
    }
    break;
  case 4:
    if (!onScreen(kResultsDaily)) finish();
    break;
  case 5:
    if (onScreen(kResultsGoals)) break;
    // Without a flow manager no reels are known to be due, so the chain goes straight to its end
    // step.
    if (flow != nullptr && flow->raceResult.reelsDue != 0) {
      show(kResultsReels), state = 6;
    } else {
      endStep();
    }
    break;
  case 6:
    if (!onScreen(kResultsReels)) endStep();
    break;
  case 7:
    if (!onScreen(kResultsXp)) show(kResultsGoals), state = 5;
    break;
  case 8: updateRetry(); break;
  case 9:
    if (!onScreen(kResultsListMultiplayer)) show(kResultsLevel), state = 3;
    break;
  default: break;
  }
}

void UiResultsSequencer::afterResults() {
  // The network test comes first, so in a session neither the first event nor a challenge changes
  // the order of overlays.
  if (inNetworkSession()) {
    show(kResultsListMultiplayer), state = 2;
    return;
  }
  if (const UiRaceLink* race = UiRaceLink::installed(); race != nullptr && race->isFirstEventActive()) {
    // the tutorial closes the results with its own fade to white once it reaches its last stage
    if (race->firstEventStage() == 8 && !UiOverlays::get().isScreenFadeActive()) race->fadeFirstEventForRestart();
    return;
  }
  const UiFlowManager* flow = UiFlowManager::instance();
  if (flow != nullptr && flow->raceResult.challengeRace != 0) {
    // A passed challenge shows the daily prize and then finishes without a retry prompt, while a
    // failed one goes to endStep, where a retry may be offered.
    if (flow->raceResult.challengePassed != 0) {
      show(kResultsDaily), state = 4;
    } else {
      endStep();
    }
    return;
  }
  show(kResultsXp), state = 7;
}

void UiResultsSequencer::endStep() {
  retryChoice = kNone;
  // -1 means nothing was equipped here. Marks left from an earlier race would make a quit take off
  // assists the player chose.
  for (int32_t& assist : tempAssists) assist = -1;
  if (!UiCommon::isPostEventPromptDue()) {
    finish();
    return;
  }
  showRetryPopup();
  state = 8;
}

// Every way out of the chain ends here. In a network session the backing fade is left up behind
// the waiting overlay.
void UiResultsSequencer::finish() {
  UiOverlays& overlays = UiOverlays::get();
  overlays.hideOverlay(kCurrency);
  if (inNetworkSession()) {
    show(kResultsWaiting);
  } else {
    overlays.hideBackingFade();
  }
  state = 0;
}

void UiResultsSequencer::updateRetry() {
  switch (retryChoice) {
  case kRetry: {
    // The choice is kept until the pop-up has left the screen, so the restart does not begin
    // underneath it.
    if (onScreen(kPopup)) break;
    // The energy is consumed before the save below, so the saved profile already has this retry
    // paid for.
    if (ProfileDriver* driver = currentDriver(leadPlayer())) driver->consumeEnergy(-1);
    if (UiRaceLink* race = UiRaceLink::installed()) race->requestRestart();
    saveAfterRetry();
    finish();
    break;
  }
  case kQuit:
    if (onScreen(kPopup)) break;
    // Quitting takes off what the prompt equipped. A retry skips this, so the temporary assist
    // goes into the restarted race.
    unequipTemporaryAssists();
    finish();
    break;
  // The new prompt is requested at once, and showRetryPopup sets the choice back to kWaiting, so
  // this runs once per rebuild.
  case kRebuild: showRetryPopup(); break;
  default: break;  // the prompt is up
  }
}

void UiResultsSequencer::unequipTemporaryAssists() {
  Player* player = leadPlayer();
  for (uint32_t slot = 0; slot < 3; ++slot) {
    if (tempAssists[slot] == -1) continue;
    if (UiPlayAssists* assists = UiPlayAssists::get(); assists != nullptr && player != nullptr) assists->unequipSlot(player, slot);
    // The mark is cleared even when there was no table or player to unequip from, so a second call
    // does nothing.
    tempAssists[slot] = -1;
  }
}

// Picks one of three offers: half the assists' cost in Stars with energy and paid assists, a free
// retry with energy alone, and gems without energy. It runs again when energy returns during the
// gems offer, so it works everything out from the player's present state.
void UiResultsSequencer::showRetryPopup() {
  Player* player = leadPlayer();
  UiPopupRequester* popups = UiPopupRequester::instance();
  if (player == nullptr || player->profile == nullptr || popups == nullptr) {
    // nothing to offer a retry to
    finish();
    return;
  }
  PlayerProfile& profile = *player->profile;
  KtLog::outputArgs("GAME", "UiResultsSequencer: MONE_DailyChallengeDay%u\n", profile.stats.currentDay);
  AnalyticsEvents::DailyChallenge daily;
  daily.day = static_cast<int32_t>(profile.stats.currentDay);
  daily.bonusSpend = profile.analytics.bonusSpend, daily.normalBonusSpend = profile.analytics.normalBonusSpend;
  AnalyticsEvents::logDailyChallengeDay(player, daily);
  profile.driver.postEventResult = 0;
  UiPlayAssists* assists = UiPlayAssists::get();
  // Counted before the gems offer adds an assist, because a count of 0 is what makes it add one.
  const uint32_t equipped = equippedAssists(player);
  const UiPopupButtonCallback quit = UiPopupButtonCallback::fromMember(this, &UiResultsSequencer::quitStep);
  if (hasEnergy(player)) {
    int32_t cost = assists != nullptr ? static_cast<int32_t>(assists->getEquippedCost(player)) : 0;
    if (equipped > 0 && cost > 0) {
      // Integer division rounds down: assists costing 75 give a retry price of 37. The full cost
      // goes to the prompt beside it.
      retryPrice = cost / 2;
      const UiPopupButtonCallback retry = UiPopupButtonCallback::fromMember(this, &UiResultsSequencer::starsRetryStep);
      popups->requestRetryWithCoins(cost, static_cast<uint32_t>(retryPrice), &retry, &quit);
    } else {
      // The cost is cleared as well, so the profile's analytics record 0 for both values of a free
      // retry.
      retryPrice = 0, cost = 0;
      const UiPopupButtonCallback retry = UiPopupButtonCallback::fromMember(this, &UiResultsSequencer::freeRetryStep);
      popups->requestRetry(&retry, &quit);
    }
    profile.analytics.retryPrice = retryPrice, profile.analytics.retryAssistCost = cost;
  } else {
    const GameValueEntry* gemCost = UiCommon::getTweakable("unlocks.playassists.retryGemCost");
    // The price falls back to 0 when the tweakable or its value is missing.
    retryPrice = gemCost != nullptr && gemCost->value != nullptr ? GameValueInt::read(gemCost->value, 0) : 0;
    int32_t altText = 0;
    if (equipped == 0) {
      // The slot is noted in tempAssists so that quitting, or energy coming back, can undo it.
      tempAssists[0] = static_cast<int32_t>(kAssistForRetry);
      if (assists != nullptr) assists->equipInSlot(player, 0, static_cast<int32_t>(kAssistForRetry));
      altText = 1;
      for (uint32_t slot = 1; slot < 3; ++slot)
        if (tempAssists[slot] != -1 && assists != nullptr) assists->equipInSlot(player, slot, tempAssists[slot]);
    }
    const UiPopupButtonCallback retry = UiPopupButtonCallback::fromMember(this, &UiResultsSequencer::gemsRetryStep);
    // The gems offer alone has an update callback, as it is the one that returning energy makes
    // out of date.
    const UiPopupUpdateCallback watch = UiPopupUpdateCallback::fromMember(this, &UiResultsSequencer::energyWatch);
    popups->requestRetryWithGems(static_cast<uint32_t>(retryPrice), altText, &retry, &quit, &watch);
    // The cost is read after the temporary assist was equipped, so it is included.
    profile.analytics.retryPrice = 0, profile.analytics.retryAssistCost =
        assists != nullptr ? static_cast<int32_t>(assists->getEquippedCost(player)) : 0;
  }
  show(kCurrency);
  // Set last, which also replaces kRebuild. updateRetry then does nothing until a button or
  // energyWatch stores another choice.
  retryChoice = kWaiting;
}

void UiResultsSequencer::quitStep(UiPopupButtonAnswer* answer) {
  retryChoice = kQuit;
  if (answer != nullptr) answer->close = 1;
  Player* player = leadPlayer();
  // Temporary assists are still equipped here and are counted, since updateRetry takes them off
  // later.
  const uint32_t equipped = equippedAssists(player);
  reportDecision("Quit", equipped, hasEnergy(player) ? retryPrice : 0);
}

void UiResultsSequencer::freeRetryStep(UiPopupButtonAnswer* answer) {
  retryChoice = kRetry;
  if (answer != nullptr) answer->close = 1;
  Player* player = leadPlayer();
  reportDecision("Retry", equippedAssists(player), retryPrice);
}

void UiResultsSequencer::starsRetryStep(UiPopupButtonAnswer* answer) {
  Player* player = leadPlayer();
  if (player == nullptr || player->profile == nullptr) return;
  ProfileExperience& experience = player->profile->experience;
  const uint32_t stars = experience.getResource(3);
  // With 100 Stars and a price of 150 the notice names a shortfall of 50. Neither the choice nor
  // the answer's close is set, so the player can press again.
  if (stars < static_cast<uint32_t>(retryPrice)) {
    // the prompt stays, with the shortfall notice on top
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughCoins(retryPrice - static_cast<int32_t>(stars), 0);
    return;
  }
  (void)experience.spendResource(3, static_cast<uint32_t>(retryPrice), false);
  // Spending is logged as a negative amount: a price of 150 is reported as -150.
  AnalyticsEvents::logCurrencyChange(player, 0, -static_cast<float>(retryPrice), -1, 25, false);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase();
  retryChoice = kRetry;
  if (answer != nullptr) answer->close = 1;
  reportDecision("Retry", equippedAssists(player), retryPrice);
}

void UiResultsSequencer::gemsRetryStep(UiPopupButtonAnswer* answer) {
  Player* player = leadPlayer();
  if (player == nullptr || player->profile == nullptr) return;
  PlayerProfile& profile = *player->profile;
  const uint32_t gems = profile.experience.getResource(4);
  // As with Stars, a shortfall leaves the prompt up and the choice at kWaiting. It is also noted
  // in the profile's analytics before the notice is requested.
  if (gems < static_cast<uint32_t>(retryPrice)) {
    profile.analytics.lastShortfallKind = 2;
    std::strncpy(profile.analytics.lastShortfallItem, "Retry", sizeof(profile.analytics.lastShortfallItem) - 1);
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughGems(retryPrice - static_cast<int32_t>(gems), 0);
    return;
  }
  (void)profile.experience.spendResource(4, static_cast<uint32_t>(retryPrice), false);
  AnalyticsEvents::logCurrencyChange(player, 1, -static_cast<float>(retryPrice), -1, 25, false);
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase(), cues->playCurrencySpent();
  // The energy bought here is drawn on when updateRetry handles kRetry, so the recharge has to
  // come before that choice is acted on.
  profile.driver.rechargeEnergy(-1);
  retryChoice = kRetry;
  if (answer != nullptr) answer->close = 1;
  reportDecision("Retry", equippedAssists(player), retryPrice);
}

void UiResultsSequencer::energyWatch(float, UiPopupUpdateAnswer* answer) {
  if (answer == nullptr || answer->active == 0) return;
  const ProfileDriver* driver = currentDriver(leadPlayer());
  // A missing driver or an energy below 1 leaves the gems offer as it is.
  if (driver == nullptr || driver->getEnergy(-1) < 1) return;
  // energy came back while the gems prompt was up: the next update offers the cheaper retry
  retryChoice = kRebuild;
  // The temporary assist must be off before the prompt is rebuilt. If it was the sole one,
  // showRetryPopup then counts 0 and offers the free retry; left on, it would be priced like the
  // player's own.
  unequipTemporaryAssists();
  answer->close = 1;
}
