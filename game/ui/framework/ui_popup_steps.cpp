// What the pop-ups' buttons and updates do: profile changes, navigation, purchases, reports and
// follow-up pop-ups; with the equip upsell and the driver extension, whose contents depend on the
// store's packs.
#include "ui/framework/ui_popup_requester.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/store_catalogue.h"
#include "framework/user_preferences.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/common/ui_featured_events.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_popup_post.h"
#include "ui/framework/ui_race_scores.h"
#include "ui/framework/ui_service_bridges.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cstring>

namespace {
// Carries out the player's choice: steps change the profile, move between menu pages, buy or
// report, and write the outcome into the answer they were handed. Small helpers first cover
// closing, posting messages and reading game values. A step that cannot finish may leave its
// pop-up open or post another one. The equip upsell and the driver extension read the store
// catalogue for their texts and offers, and the upsell's button leads back to equipStep with the
// pack in its data. The countdown second kept here is shared by both writers of the energy text.
int32_t g_lastCountdownSecond = 0;

// Page numbers as MenuPageHistory takes them. The stacks in changeDriverStep and equipPerksStep
// list them from the boot page to the target page.
enum Page : int32_t { kBootPage = 2, kPausePage = 5, kMainMenu = 7, kCupSelect = 9, kEventSelect = 10, kLobby = 13,
                      kDriverSelect = 14, kDriverSummary = 15 };

Player* lead() { return UiCommon::getLeadPlayer(); }

void save() {
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}

UiAudioCues* cues() { return UiAudioCues::get(); }

// A null answer is accepted, so steps can pass on whatever they were given without testing it
// first.
void close(UiPopupButtonAnswer* answer) {
  if (answer == nullptr) return;
  answer->close = 1;
  answer->result = -1;
}

// The constructor takes three of the flags and the fourth is set before posting. vipAcceptStep
// raises only d, removeEnergyShopStep only b.
void postShop(int32_t category, int32_t item, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  UiShopRequest request(category, item, a, b, c);
  request.flagD = d;
  if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, request);
}

// Does nothing outside a network session. The message is a bare header, so it says that something
// changed but not which driver was chosen.
void postEntrantsChanged() {
  if (!NetworkMessaging::get().isSessionActive()) return;
  MessageRecord header;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&header, "NetworkEntrantsChanged", sizeof(header));
}

// The lead player's current, and UiCommon's selected and committed, driver.
void setDriver(int32_t row) {
  if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->driver.driver = row;
  // The comma keeps both assignments under the one null test; split into two statements without
  // braces, the second would run unguarded.
  if (UiCommon* common = UiCommon::instance()) common->selectedDriver = row, common->committedDriver = row;
}

void commitSelectedDriver() {
  if (UiCommon* common = UiCommon::instance()) common->committedDriver = common->selectedDriver;
}

// Back to page when it is in the history; else the history that leads to it, then the page.
void reachPage(int32_t page, const int32_t* stack, uint32_t count) {
  MenuPageHistory& menu = MenuPageHistory::instance();
  // Going back to a page already in the history leaves the committed driver alone; only the route
  // that pushes a page commits the selected one.
  if (menu.isInHistory(page)) {
    (void)menu.popPage(page, 1, 1);
    return;
  }
  (void)menu.setPendingStack(stack, static_cast<int32_t>(count));
  commitSelectedDriver();
  menu.pushPage(page);
}

// A missing entry, or one without a value, reads as 0, so callers cannot tell it from a real 0.
int32_t intValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueInt::read(entry->value, 0) : 0;
}

int32_t tweakableInt(const char* key) {
  const GameValueEntry* entry = UiCommon::getTweakable(key);
  return entry != nullptr && entry->value != nullptr ? GameValueInt::read(entry->value, 0) : 0;
}

// A missing tweakable also gives 0. For the sync delay this means that syncWait closes on its
// first active update.
float tweakableFloat(const char* key) {
  const GameValueEntry* entry = UiCommon::getTweakable(key);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// The localised name of a pack's item (its row in its table).
const char* itemName(const StoreCatalogue& store, int32_t pack, int32_t item) {
  // The row refers to a different table for each display kind, so the kind has to pick the table
  // before the row is used. Other kinds and missing rows give an empty string rather than null.
  const int32_t row = store.getItemRowIndex(pack, item);
  switch (store.getItemDisplayKind(pack, item)) {
  case StoreCatalogue::kShowDriver: {
    const UiCommon* common = UiCommon::instance();
    // A negative row is stopped ahead of the cast, since -1 as uint32_t would become 4294967295.
    const char* name = common != nullptr && row >= 0 ? common->getDriverDisplayNameByIndex(static_cast<uint32_t>(row), 0, 0) : nullptr;
    return name != nullptr ? name : "";
  }
  case StoreCatalogue::kShowDriverLivery: {
    const DriverLiveryDatabaseEntry* livery = databaseRow<DriverLiveryDatabaseEntry>(row);
    return livery != nullptr ? UiCommon::localised(livery->getLocalisationTitle()) : "";
  }
  case StoreCatalogue::kShowKartLivery: {
    const KartLiveryDatabaseEntry* livery = databaseRow<KartLiveryDatabaseEntry>(row);
    return livery != nullptr ? UiCommon::localised(livery->getLocalisationName()) : "";
  }
  default: return "";
  }
}

// Items of other kinds change nothing, so equipStep can run every item of a pack through here
// without sorting them first.
void setLiveryHash(int32_t kind, const StoreCatalogue& store, int32_t pack, int32_t item) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  if (kind == StoreCatalogue::kShowDriverLivery) profile->driver.outfit = store.getItemHash(pack, item);
  if (kind == StoreCatalogue::kShowKartLivery) profile->driver.kart = store.getItemHash(pack, item);
}
} // namespace

// ----- the plain steps -----

void UiPopupRequester::closeStep(UiPopupButtonAnswer* answer) { close(answer); }

void UiPopupRequester::closeWithFlagStep(UiPopupButtonAnswer* answer) {
  close(answer);
  if (answer != nullptr) answer->flag = 1;
}

void UiPopupRequester::quitStep(UiPopupButtonAnswer* answer) {
  // The event goes through the UI system when there is one and straight to UiEvents otherwise, so
  // the quit is sent in both cases.
  if (UiSystem* ui = UiSystem::instance()) ui->fireUiEvent("RaceQuit", 0);
  else (void)UiEvents::send("RaceQuit");
  MenuPageHistory& menu = MenuPageHistory::instance();
  // Popped only when the pause page is the current one. This step also serves the daily challenge
  // error pop-up, where a blind pop would remove some other page.
  if (menu.getCurrentPageIndex() == kPausePage) menu.popPage();
  close(answer);
}

void UiPopupRequester::syncRetryStep(UiPopupButtonAnswer* answer) {
  close(answer);
  requestDailyChallengeSync();
}

void UiPopupRequester::syncWait(float dt, UiPopupUpdateAnswer* answer) {
  // Time counts only while active and first are both non-zero; otherwise neither timer moves.
  if (answer == nullptr || answer->active == 0 || answer->first == 0) return;
  syncElapsed += dt;
  syncRetryTimer += dt;
  UiCommon* common = UiCommon::instance();
  // Requests repeat at the trigger interval while the total runs on. With a trigger of 2, a delay
  // of 5 and updates of 1, server time is asked for at 2 and 4, and the pop-up closes at 5 unless
  // the time arrives sooner.
  if (syncRetryTimer >= tweakableFloat("ui.system.dailyChallengeSyncTrigger")) {
    if (common != nullptr) common->requestServerTime(0);
    syncRetryTimer = 0.0f;
  }
  if (syncElapsed >= tweakableFloat("ui.system.dailyChallengeSyncDelay") || (common != nullptr && common->hasServerTime()))
    answer->close = 1;
}

// Tells from hasServerTime alone how the wait ended. With server time, only an unavailable
// challenge brings a further pop-up; without it, the player can quit or try again.
void UiPopupRequester::syncResult(UiPopupButtonAnswer*) {
  const UiCommon* common = UiCommon::instance();
  if (common != nullptr && common->hasServerTime()) {
    if (common->isDailyChallengeUnavailable() == 1) requestDailyChallengeTimeFail();
    return;
  }
  UiPopupPost popup(1, "lng_daily_challenge_error", nullptr, 1, 0, 0);
  popup.kind(20);
  popup.button(0, 6, "lng_daily_challenge_error_quit", step(this, &UiPopupRequester::quitStep));
  popup.button(1, 0, "lng_daily_challenge_error_retry", step(this, &UiPopupRequester::syncRetryStep));
}

bool UiPopupRequester::writeDailyText() {
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const float left = profile != nullptr ? profile->stats.getDailyPrizeExpiryTime() : 0.0f;
  // A missing profile counts as 0 left and so fails the same test as an expired prize. Returning
  // ahead of the format keeps the previous dailyText.
  if (common == nullptr || !common->hasServerTime() || left <= 0.0f) return false;
  char time[64];
  common->formatHoursMinutesSeconds(left, time, sizeof(time));
  dailyText.format("%s%s", UiPopupPost::kBoldStyle, time);
  return true;
}

// The time left is read afresh on each update instead of being counted down by dt, so uneven
// updates cannot make the text drift.
void UiPopupRequester::dailyCountdown(float, UiPopupUpdateAnswer* answer) {
  if (answer == nullptr || answer->active == 0) return;
  if (writeDailyText()) answer->secondText = &dailyText;
  else answer->close = 1;
}

// ----- rating -----

void UiPopupRequester::rateYesStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::logNotificationResponse(2, "yes");
  RateAppPrompt::triggerAction(1);
  const int32_t gems = tweakableInt("tutorials.gemsToAwardOnRate");
  Player* player = lead();
  // The flag is tested first and set before the reward, so a second yes awards no more gems.
  if (player != nullptr && player->profile != nullptr && !player->profile->tutorials.get(ProfileTutorials::kHasRatedApp)) {
    player->profile->tutorials.set(ProfileTutorials::kHasRatedApp, true);
    if (cues() != nullptr) cues()->playSuccess();
    // The test also guards the cast: a negative tweakable such as -5 would otherwise be added as
    // 4294967291 gems.
    if (gems > 0) player->profile->experience.addResource(kGems, static_cast<uint32_t>(gems));
    AnalyticsEvents::logCurrencyChange(player, 1, static_cast<float>(gems), -1, 13, false);
  }
  requestRewardNotice(gems, nullptr);
  close(answer);
}

void UiPopupRequester::rateLaterStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::logNotificationResponse(2, "later");
  RateAppPrompt::triggerAction(2);
  close(answer);
}

void UiPopupRequester::rateNoStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::logNotificationResponse(2, "no");
  RateAppPrompt::triggerAction(0);
  close(answer);
}

// ----- offers and purchases -----

void UiPopupRequester::coinUpsellDeclinedStep(UiPopupButtonAnswer* answer) {
  if (PlayerProfile* profile = UiCommon::getLeadProfile()) profile->tutorials.set(ProfileTutorials::kCompletedCoinUpsell, true);
  // Session counter 12 records the reply to the offer: 0 here, 1 in doubleCoinsBuyStep.
  AnalyticsEvents::setSessionCounter(lead(), 12, 0);
  close(answer);
}

void UiPopupRequester::doubleCoinsBuyStep(UiPopupButtonAnswer* answer) {
  AnalyticsEvents::setSessionCounter(lead(), 12, 1);
  UiCommon* common = UiCommon::instance();
  // The pack comes from the button's own data, so without an answer nothing is bought and bought
  // is false.
  const bool bought = answer != nullptr && common != nullptr && common->buyPack(answer->itemData0(), answer->itemData1());
  // Success raises option0 and closes the pop-up; failure clears both, so the offer stays up for
  // another try. As close() is not called, result keeps its value.
  if (answer != nullptr) answer->option0 = answer->close = bought ? 1 : 0;
}

void UiPopupRequester::vipCancelStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::reportVipOfferViewed("Cancel");
  close(answer);
}

void UiPopupRequester::vipAcceptStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::reportVipOfferViewed("Buy");
  // Accepting posts a shop request instead of calling buyPack, so the report above records the
  // player's choice and not a completed sale.
  postShop(3, -1, 0, 0, 0, 1);
  close(answer);
}

void UiPopupRequester::dlcBuyStep(UiPopupButtonAnswer* answer) {
  if (UiCommon* common = UiCommon::instance()) (void)common->buyPack(1, UiCommon::getFantasyUnlockOfferId());
  close(answer);
}

void UiPopupRequester::welcomeCancelStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::reportWelcomeOfferViewed("Cancel");
  close(answer);
}

void UiPopupRequester::welcomeBuyStep(UiPopupButtonAnswer* answer) {
  UiAnalytics::reportWelcomeOfferViewed("Buy");
  UiCommon* common = UiCommon::instance();
  // Without an answer the row falls back to the welcome offer, and buyPack's first argument to 1.
  // The row is kept because the upsell needs it after the purchase.
  const int32_t row = answer != nullptr ? answer->itemData1() : UiCommon::getWelcomePackOfferId();
  const bool bought = common != nullptr && common->buyPack(answer != nullptr ? answer->itemData0() : 1, row);
  if (answer != nullptr) answer->option0 = bought ? 1 : 0;
  // a failed purchase keeps the offer open
  if (!bought) return;
  close(answer);
  // With stay at 1, a pack holding a single driver is offered through a pop-up instead of being
  // equipped at once.
  requestEquipUpsell(static_cast<uint32_t>(row), 1);
}

void UiPopupRequester::onWelcomePackClosed(UiPopupButtonAnswer*) {
  // The mark comes ahead of the save, which would otherwise miss it. The answer is not used, so
  // the default null is fine here.
  UiTutorials::markDone(19);
  save();
}

void UiPopupRequester::removeEnergyShopStep(UiPopupButtonAnswer* answer) {
  postShop(1, UiCommon::getInfiniteEnergyOfferId(), 0, 1, 0, 0);
  close(answer);
}

void UiPopupRequester::packBuyStep(UiPopupButtonAnswer* answer) {
  UiCommon* common = UiCommon::instance();
  const bool bought = answer != nullptr && common != nullptr && common->buyPack(answer->itemData0(), answer->itemData1());
  // Since the pop-up closes in both cases, option0 is what tells a bought pack from a failed
  // purchase.
  if (answer != nullptr) answer->option0 = bought ? 1 : 0;
  close(answer);
}

// ----- energy -----

void UiPopupRequester::practiseStep(UiPopupButtonAnswer* answer) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  UiAnalytics::logOutOfSessionsHit(profile != nullptr ? profile->driver.getRechargeTimeLeft(-1) : 0.0f, "Practise");
  UiPromoPlacements::promptUnlimitedEnergy();
  close(answer);
}

// Same report and promotion as practiseStep, but labelled "Close" and ended with the flag raised.
void UiPopupRequester::waitStep(UiPopupButtonAnswer* answer) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  UiAnalytics::logOutOfSessionsHit(profile != nullptr ? profile->driver.getRechargeTimeLeft(-1) : 0.0f, "Close");
  UiPromoPlacements::promptUnlimitedEnergy();
  closeWithFlagStep(answer);
}

void UiPopupRequester::changeDriverStep(UiPopupButtonAnswer* answer) {
  static const int32_t kStack[] = {kBootPage, kMainMenu, kCupSelect, kEventSelect, kDriverSummary, kDriverSelect};
  // The target page is also the last entry of its own stack, and the count must match the array's
  // length, here 6.
  reachPage(kDriverSelect, kStack, 6);
  closeWithFlagStep(answer);
  UiAnalytics::logOutOfSessionsHit(0.0f, "Change Driver");
}

void UiPopupRequester::refillStep(UiPopupButtonAnswer* answer) {
  Player* player = lead();
  if (player == nullptr || player->profile == nullptr) return;
  PlayerProfile& profile = *player->profile;
  const uint32_t price = refillPrice();
  // without a price the refill is not sold; the pop-up stays
  if (price == 0) return;
  const uint32_t have = profile.experience.getResource(kGems);
  // Tested ahead of the subtraction because both amounts are unsigned. With a price of 50 and 30
  // gems in hand, the shortfall passed on is 20, and this pop-up stays open.
  if (price > have) {
    // The kind and item of the shortage are noted in the profile before the gems pop-up is
    // requested; the bounded copy keeps the name within its field.
    profile.analytics.lastShortfallKind = 2;
    (void)KtString::copyBounded(profile.analytics.lastShortfallItem, "Sessions", sizeof(profile.analytics.lastShortfallItem));
    requestNotEnoughGems(static_cast<int32_t>(price - have), 0);
    return;
  }
  (void)profile.experience.spendResource(kGems, price, false);
  AnalyticsEvents::logCurrencyChange(player, 1, -static_cast<float>(price), -1, 21, false);
  if (cues() != nullptr) cues()->playPurchase(), cues()->playCurrencySpent();
  // Energy is reported ahead of the recharge; afterwards the report would carry the refilled
  // amount.
  UiAnalytics::reportManualSessionRefill(profile.driver.getEnergy(-1));
  profile.driver.rechargeEnergy(-1);
  // One save, after both the gems and the energy have changed, so that it does not record the
  // payment without the refill.
  save();
  close(answer);
}

// Sets an opening text of zeros without reading the profile. With the last second back at 0, the
// next formatEnergyText call ticks unless its time falls on a whole minute.
void UiPopupRequester::startEnergyText() {
  if (g_lastCountdownSecond != 0 && cues() != nullptr) cues()->playCue387();
  g_lastCountdownSecond = 0;
  const UiCommon* common = UiCommon::instance();
  char time[64];
  (void)KtString::format(time, sizeof(time), "00%s00", common != nullptr ? common->localise("lng_time_separator_mintosec") : "");
  (void)UiCommon::substituteBracketsShared(UiCommon::localised("lng_fe_outofenergy_nextsession"), time, energyText);
}

void UiPopupRequester::formatEnergyText(float secondsLeft) {
  // Fractions are cut off and negative times become 0, so 0.9 seconds already shows as 00.
  const int32_t s = secondsLeft > 0.0f ? static_cast<int32_t>(secondsLeft) : 0;
  // Comparing the seconds part with the last one makes the cue sound once per change and not once
  // per update.
  if (s % 60 != g_lastCountdownSecond) {
    if (cues() != nullptr) cues()->playCue387();
    g_lastCountdownSecond = s % 60;
  }
  const char* minutes = UiCommon::localised("lng_time_separator_mintosec");
  char time[64];
  // Hours appear only from 3600 seconds on. 754 gives 12 and 34; 3725 gives 01, 02 and 05, because
  // 3725 / 60 is 62 and 62 % 60 is 2.
  if (s < 3600)
    (void)KtString::format(time, sizeof(time), "%02d%s%02d", s / 60, minutes, s % 60);
  else
    (void)KtString::format(time, sizeof(time), "%02d%s%02d%s%02d", s / 3600, UiCommon::localised("lng_time_separator_hourtosec"), s / 60 % 60,
                           minutes, s % 60);
  (void)UiCommon::substituteBracketsShared(UiCommon::localised("lng_fe_outofenergy_nextsession"), time, energyText);
}

void UiPopupRequester::updateEnergyCountdown(float, UiPopupUpdateAnswer* answer) {
  if (answer == nullptr || answer->active == 0) return;
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  formatEnergyText(profile->driver.getRechargeTimeLeft(-1));
  answer->secondText = &energyText;
  // Closing on the energy itself, not on a time of 0, also covers energy gained in another way,
  // such as refillStep. The answer has its text by then, so the last update still shows one.
  if (profile->driver.getEnergy(-1) >= profile->driver.getMaxEnergy(-1)) answer->close = 1;
}

// ----- levels, timers, difficulty -----

void UiPopupRequester::skipLevelStep(UiPopupButtonAnswer* answer) {
  Player* player = lead();
  if (player == nullptr || player->profile == nullptr) return;
  PlayerProfile& profile = *player->profile;
  const bool fantasy = UiCommon::isFantasyMode();
  // Copied by value: setLevelXp works on the profile further down, and the effect still needs the
  // level the driver had before.
  const ProfileDriver::LevelRecord before = fantasy ? profile.driver.fantasyLevel : profile.driver.level;
  // The price depends on the experience already earned and is asked for the next level, so a
  // driver at level 4 gets the price of level 5.
  const int32_t price = UiCommon::getSkipLevelGemPrice(before.experience, static_cast<int32_t>(before.level) + 1);
  const uint32_t have = profile.experience.getResource(kGems);
  // The first test also protects the cast in the second, since || stops as soon as the price is
  // found to be negative.
  if (price < 0 || have < static_cast<uint32_t>(price)) {
    requestNotEnoughGems(price - static_cast<int32_t>(have), 0);
    return;
  }
  const UiPlayerLevels* table = UiPlayerLevels::get();
  // Held at the last level, so the table is not asked for one beyond it.
  const uint32_t next = std::min(before.level + 1, UiPlayerLevels::kLastLevel);
  // The level is moved through its experience: the total that next requires is written, and the
  // last argument selects the fantasy record or the normal one.
  if (table != nullptr) profile.driver.setLevelXp(table->getRequiredXp(next, -1), fantasy ? 1 : 0);
  (void)profile.experience.spendResource(kGems, static_cast<uint32_t>(price), false);
  AnalyticsEvents::logCurrencyChange(player, 1, -static_cast<float>(price), -1, 28, false);
  if (cues() != nullptr) cues()->playPurchase(), cues()->playCurrencySpent(), cues()->playCue396();
  save();
  UiEffectRequest effect;
  effect.position[0] = 640.0f, effect.position[1] = 360.0f;
  effect.levelFrom = static_cast<int32_t>(before.level), effect.levelTo = static_cast<int32_t>(next);
  effect.drawLayer = 64, effect.mode = UiEffectRequest::kPrize, effect.colourPreset = 2;
  effect.flags = UiEffectRequest::kDriverLevel | UiEffectRequest::kBackdrop;
  effect.titleText = UiCommon::localised("lng_player_level_up");
  if (MessageSystem* bus = MessageSystem::get()) uiPostRequest(*bus, effect);
  // Requested after the level has changed, so that the page can pick up the new one.
  MenuPageHistory::instance().refreshPage(MenuPageHistory::kEventSelect);
  UiTutorials::markDone(24);
  close(answer);
}

// Once the featured event has no time left there is nothing to skip, so the offer closes by
// itself. It stays open if the player or the table is missing.
void UiPopupRequester::skipTimerUpdate(float, UiPopupUpdateAnswer* answer) {
  Player* player = lead();
  UiFeaturedEvents* table = UiFeaturedEvents::get();
  if (answer != nullptr && player != nullptr && table != nullptr && table->getTimeLeft(*player) == 0) answer->close = 1;
}

void UiPopupRequester::difficultyStep(UiPopupButtonAnswer* answer) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  // The chosen difficulty travels in the button's first data value; without an answer it is taken
  // as 0.
  const int32_t difficulty = answer != nullptr ? answer->itemData0() : 0;
  // Picking the difficulty already set skips the counter, the cue and the write, while the trigger
  // and the close below happen either way.
  if (profile != nullptr && static_cast<uint32_t>(difficulty) != profile->difficulty.globalDifficulty) {
    AnalyticsEvents::addSessionCounter(lead(), 3, 1);
    if (cues() != nullptr) difficulty == 1 ? cues()->playCue282() : difficulty == 2 ? cues()->playCue283() : cues()->playCue281();
    profile->difficulty.globalDifficulty = static_cast<uint32_t>(difficulty);
  }
  AnalyticsSystem::postTrigger(30);
  close(answer);
}

// Time is added even when there is no answer. The pop-up closes once the total passes 3.0; exactly
// 3.0 is not enough.
void UiPopupRequester::bonusesUpdate(float dt, UiPopupUpdateAnswer* answer) {
  bonusTimer += dt;
  if (answer != nullptr && bonusTimer > 3.0f) answer->close = 1;
}

// ----- perks -----

void UiPopupRequester::perkInfoStep(UiPopupButtonAnswer* answer) {
  // the card holds this pop-up and queues it again once it has closed; the pop-up closes
  // cancelled, so its close callback waits for that second showing
  UiOverlays::get().showSelectedPerkCard(11);
  closeWithFlagStep(answer);
}

void UiPopupRequester::equipPerksStep(UiPopupButtonAnswer* answer) {
  static const int32_t kNetworkStack[] = {kBootPage, kMainMenu, kLobby, kEventSelect, kDriverSummary};
  static const int32_t kStack[] = {kBootPage, kMainMenu, kCupSelect, kEventSelect, kDriverSummary};
  // During a network session the history runs through the lobby instead of cup select, so backing
  // out leads towards the lobby. Both stacks have five entries, which lets them share the count.
  reachPage(kDriverSummary, NetworkMessaging::get().isSessionActive() ? kNetworkStack : kStack, 5);
  close(answer);
}

// ----- connections -----

void UiPopupRequester::gameCenterStep(UiPopupButtonAnswer* answer) {
  UserPreferences::setBool("game_center_preference", true);
  UiGameCenter::open();
  close(answer);
}

void UiPopupRequester::connect(int32_t connection, int32_t mode, int32_t trigger) {
  if (UiFlowManager* flow = UiFlowManager::instance()) flow->eventKind = UiFlowManager::kMultiplayer, flow->connection = connection;
  // Whatever is running is stopped before the new mode starts, so that two connections do not
  // overlap.
  UiNetworkRequests::stopNetworking(0);
  UiNetworkRequests::startNetworking(mode);
  AnalyticsSystem::postTrigger(trigger);
}

void UiPopupRequester::wifiStep(UiPopupButtonAnswer* answer) {
  connect(1, 0, 42);
  close(answer);
}

void UiPopupRequester::bluetoothStep(UiPopupButtonAnswer* answer) {
  connect(0, 1, 42);
  close(answer);
}

void UiPopupRequester::leaveStep(UiPopupButtonAnswer* answer) {
  if (UiRaceScores* scores = UiRaceScores::get()) scores->resetScores();
  UiNetworkRequests::stopNetworking(1);
  // The way to the main menu is given through the answer and not through MenuPageHistory, so
  // without an answer no page change is asked for.
  if (answer != nullptr) answer->value1 = 1, answer->pageIndex = kMainMenu;
  close(answer);
}

// When the session has already ended there is nothing left to leave, so the warning closes without
// waiting for the player.
void UiPopupRequester::exitWarningUpdate(float, UiPopupUpdateAnswer* answer) {
  if (answer != nullptr && !NetworkMessaging::get().isSessionActive()) answer->close = 1;
}

// ----- the equip upsell -----

void UiPopupRequester::requestEquipUpsell(uint32_t packRow, int32_t stay) {
  // The pack is matched in order: two items, then one driver or livery, then the welcome pack with
  // other contents. Packs that fit none of these post nothing, and a welcome pack of two items is
  // settled by the first case.
  StoreCatalogue store;
  // The conversion back to signed turns a row that began as -1 into -1 again, which the check for
  // negative packs further down relies on.
  const int32_t pack = static_cast<int32_t>(packRow);
  const int32_t items = store.getPackItemCount(pack);
  const int32_t first = store.getItemDisplayKind(pack, 0);
  const UiPopupButtonCallback equip = step(this, &UiPopupRequester::equipStep);
  const auto buttons = [&](UiPopupPost& popup, const char* equipKey) {
    popup.button(0, 6, "lng_no_thanks", step(this, &UiPopupRequester::closeStep));
    // The order matters: equipStep reads the pack as itemData0 and stay as itemData1.
    popup.button(1, 5, equipKey, equip, true).data(1, pack, stay);
  };
  if (items == 2) {
    const int32_t second = store.getItemDisplayKind(pack, 1);
    const bool pair = (first == StoreCatalogue::kShowDriverLivery && second == StoreCatalogue::kShowKartLivery) ||
                      (first == StoreCatalogue::kShowKartLivery && second == StoreCatalogue::kShowDriverLivery);
    // any other pair of items gets no upsell
    if (!pair) return;
    UiPopupPost popup(5, "lng_equip_purchase_body_upsell", nullptr, 1, 0, 0);
    popup.placeholder("NAME1", itemName(store, pack, 0)).placeholder("NAME2", itemName(store, pack, 1)).markup();
    buttons(popup, "lng_fe_equip");
    return;
  }
  // The range test relies on the driver and the two livery kinds being neighbours in the
  // enumeration, with the driver first and the kart livery last.
  if (items == 1 && first >= StoreCatalogue::kShowDriver && first <= StoreCatalogue::kShowKartLivery) {
    // A livery always gets the pop-up; a driver gets it only when stay is set.
    if (first != StoreCatalogue::kShowDriver || stay != 0) {
      UiPopupPost popup(5, "lng_equip_purchase_body", nullptr, 1, 0, 0);
      popup.placeholder("NAME", UiCommon::localised(store.getPackLocTag(pack, -1))).markup();
      buttons(popup, first == StoreCatalogue::kShowDriver ? "lng_use_driver" : "lng_fe_equip");
      return;
    }
    // a driver bought from its own page is taken at once
    PlayerProfile* profile = UiCommon::getLeadProfile();
    const UiCommon* common = UiCommon::instance();
    if (profile == nullptr || common == nullptr) return;
    const int32_t previous = profile->driver.driver;
    // The driver comes from UiCommon's selection and not from the pack, so this path must run
    // while the bought driver is still the selected one.
    profile->driver.driver = common->getSelectedDriver();
    UiAnalytics::reportDriverChange(previous, profile->driver.driver);
    save();
    if (MenuPageHistory& menu = MenuPageHistory::instance(); menu.isInHistory(kEventSelect)) (void)menu.popPage(kEventSelect, 1, 1);
    postEntrantsChanged();
    return;
  }
  // Negative rows are refused separately, because a plain comparison would accept -1 if the offer
  // id were -1 too.
  if (pack < 0 || pack != UiCommon::getWelcomePackOfferId()) return;
  int32_t outfit = -1, kart = -1;
  // The last item of each kind wins. For a driver, an outfit and a kart livery in that order,
  // outfit becomes 1 and kart 2, and the text names both.
  for (int32_t i = 0; i < items; ++i) {
    const int32_t kind = store.getItemDisplayKind(pack, i);
    if (kind == StoreCatalogue::kShowDriverLivery) outfit = i;
    if (kind == StoreCatalogue::kShowKartLivery) kart = i;
  }
  if (outfit >= 0 && kart >= 0) {
    UiPopupPost popup(5, "lng_equip_purchase_body_upsell", nullptr, 1, 0, 0);
    popup.placeholder("NAME1", itemName(store, pack, outfit)).placeholder("NAME2", itemName(store, pack, kart)).markup();
    buttons(popup, "lng_fe_equip");
    return;
  }
  UiPopupPost popup(5, "lng_equip_purchase_body", nullptr, 1, 0, 0);
  // At most one livery is left at this point: the outfit's index is used if there is one, else the
  // kart's, and the name is empty when the pack has neither.
  popup.placeholder("NAME", outfit >= 0 || kart >= 0 ? itemName(store, pack, outfit >= 0 ? outfit : kart) : "").markup();
  buttons(popup, "lng_fe_equip");
}

void UiPopupRequester::equipStep(UiPopupButtonAnswer* answer) {
  StoreCatalogue store;
  const int32_t pack = answer != nullptr ? answer->itemData0() : -1;
  const bool stay = answer != nullptr && answer->itemData1() != 0;
  const int32_t items = store.getPackItemCount(pack);
  const int32_t first = store.getItemDisplayKind(pack, 0);
  const int32_t defaultDriver = UiCommon::getDefaultDriverIndex();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // Read before the branches run, because setDriver writes to this same profile and the comparison
  // at the end needs the old row.
  const int32_t previous = profile != nullptr ? profile->driver.driver : -1;
  // Tested first, since a welcome pack may begin with a livery and would then fall into the next
  // branch, which equips two items at most and may push a page.
  if (pack >= 0 && pack == UiCommon::getWelcomePackOfferId()) {
    for (int32_t i = 0; i < items; ++i) setLiveryHash(store.getItemDisplayKind(pack, i), store, pack, i);
    setDriver(defaultDriver);
    if (cues() != nullptr) cues()->playCue228();
  } else if (first == StoreCatalogue::kShowKartLivery || first == StoreCatalogue::kShowDriverLivery) {
    setLiveryHash(first, store, pack, 0);
    if (items == 2) setLiveryHash(store.getItemDisplayKind(pack, 1), store, pack, 1);
    // Equipping a livery also makes the default driver the current one, whichever driver was
    // chosen before.
    setDriver(defaultDriver);
    if (cues() != nullptr) first == StoreCatalogue::kShowKartLivery ? cues()->playCue229() : cues()->playCue228();
    if (!stay) MenuPageHistory::instance().pushPage(kDriverSummary);
  } else if (first == StoreCatalogue::kShowDriver) {
    setDriver(store.getItemRowIndex(pack, 0));
    if (cues() != nullptr) cues()->playCue230();
    // stay holds back only the page change; a running network session is still told about the new
    // driver.
    if (!stay) MenuPageHistory::instance().pushPage(kEventSelect);
    postEntrantsChanged();
  }
  // the equip offer chose a driver when it changed the current one
  if (profile != nullptr && profile->driver.driver != previous) UiAnalytics::reportDriverChange(previous, profile->driver.driver);
  close(answer);
}

// ----- the driver extension -----

void UiPopupRequester::requestDriverExtension(const UiPopupButtonCallback* extend, const UiPopupButtonCallback* buy,
                                              const UiPopupButtonCallback* next, const UiPopupButtonCallback* closeCallback,
                                              uint32_t driverRow) {
  const UiCommon* common = UiCommon::instance();
  const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(driverRow));
  const char* name = common != nullptr ? common->getDriverDisplayName(driver, 0, 0) : nullptr;
  UiPopupPost popup(10, "lng_driver_extension_purchase_body", nullptr, 7, 1, 0);
  popup.markup().closeCallback(closeCallback).placeholder("DRIVER", name != nullptr ? name : "");
  // The extension's price is a gem amount from the game values, while the purchase offer takes
  // both price and currency from the pack found in the store.
  const float price = static_cast<float>(intValue("unlocks.parameters.driverrotaextensionprice"));
  popup.offer(0, 1, "lng_buy_driver", extend, -1, -1, -1, price, StoreCatalogue::kGems).offerNote(0, "lng_driver_extension_option_1");
  // The store is searched by the hash of the driver's database name, or by 0 when driverRow has no
  // entry.
  const StoreItemInfo pack =
      StoreCatalogue().findPackForItem(UiCommon::getLeadPlayer(), driver != nullptr ? KtHash::djb2(driver->getName()) : 0, true, kStoreDriver);
  popup.offer(1, 3, "lng_buy_driver", buy, 4, pack.pack, 6, pack.price, pack.currency).offerNote(1, "lng_driver_extension_option_2");
  // The only one of the three options given neither a pack nor a price: it just hands control to
  // next.
  popup.offer(2, 6, "lng_driver_continue", next).offerNote(2, "lng_driver_extension_option_3");
}
