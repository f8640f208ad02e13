// The pop-up catalogue: what each request operation puts into the request it posts.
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
#include "framework/player.h"
#include "framework/store_catalogue.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_daily_prizes.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_popup_post.h"
#include "ui/system/ui_tutorial_flags.h"
#include "ui/system/ui_results_sequencer.h"

#include <cstring>

namespace {
// Turns the game's notices, offers and questions into posted pop-ups. A request method first
// checks whether its pop-up applies, then fills a local UiPopupPost whose destructor posts it at
// the end of the scope, so a return before the builder exists posts nothing. Buttons lead to the
// requester's own steps, bound to this object, or to callbacks the caller passes, where null means
// none. Texts kept in members, such as energyText and dailyText, are written before the request
// shares them.
UiPopupRequester* g_requester = nullptr;

// The letter A stands between a switch to the icon style and a switch back to the body style, so
// that one character is drawn as the icon and the sentence goes on as body text.
constexpr const char* kBodyIcon = "{s:pop_up_body_icon}A{s:pop_up_body_text}";
// These two are name hashes, passed straight to the placeholder() overload that takes a hash.
constexpr uint32_t kRewardIconTag = 0x7EA552F9u;
constexpr uint32_t kPerkLevelTag = 0x7E00E3C3u;

// The gem price of extending the daily streak on day; 0 without the daily-prize table.
uint32_t streakExtensionPrice(uint32_t day) {
  const UiDailyPrizes* table = UiDailyPrizes::get();
  const int32_t price = table != nullptr ? table->getExtendPrice(day) : 0;
  // Negative prices are cut to 0 before the cast; -1 would otherwise turn into 4294967295.
  return price > 0 ? static_cast<uint32_t>(price) : 0;
}
} // namespace

UiPopupRequester* UiPopupRequester::instance() { return g_requester; }

// The newest requester becomes the one instance() returns; there is no check for an earlier one.
UiPopupRequester::UiPopupRequester() { g_requester = this; }

UiPopupRequester::~UiPopupRequester() {
  // Clears the pointer only while it is still this object, so destroying an older requester does
  // not unregister a newer one.
  if (g_requester == this) g_requester = nullptr;
}

// Leaves just a trace in the call log, as shutdown() does; registration is the constructor's and
// destructor's work, so instance() does not depend on either call.
void UiPopupRequester::initialise() { UiCallLog::record("popup", "initialise"); }
void UiPopupRequester::shutdown() { UiCallLog::record("popup", "shutdown"); }

void UiPopupRequester::cancelPendingPopups() {
  // Cancels by kind, one call for each listed value. A kind that is not in the list, such as 1 or
  // 6, is not asked to leave the queue.
  for (int32_t kind : {0, 3, 2, 4, 5, 8}) UiOverlays::get().cancelQueuedPopups(kind);
}

// Asks for the server time and shows a waiting pop-up meanwhile. syncWait runs as the update
// callback, syncResult as the close callback, and the cancel button goes through closeStep.
void UiPopupRequester::requestDailyChallengeSync() {
  if (UiCommon* common = UiCommon::instance()) common->requestServerTime(1);
  // Both timers restart from zero before the pop-up exists, so a second request does not inherit
  // the time a previous wait had used up.
  syncElapsed = 0.0f;
  syncRetryTimer = 0.0f;
  // Declared before popup because the builder gets its address; locals die in reverse order, so it
  // outlives the post in popup's destructor.
  const UiPopupUpdateCallback wait = UiPopupUpdateCallback::fromMember(this, &UiPopupRequester::syncWait);
  UiPopupPost popup(0, "lng_daily_challenge_syncing", &wait, 1, 0, 0);
  popup.kind(19).flags(0x800).closeCallback(step(this, &UiPopupRequester::syncResult));
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
}

// The single button leads to quitStep, not to the plain closeStep most notices use.
void UiPopupRequester::requestDailyChallengeTimeFail() {
  UiPopupPost popup(1, "lng_daily_challenge_time_fail", nullptr, 1, 0, 0);
  popup.kind(21).button(0, 5, "lng_daily_challenge_error_quit", step(this, &UiPopupRequester::quitStep));
}

// Offers to pay for keeping a broken streak or to reset it. The caller owns labelHolder, which
// receives the finished label of the extend button.
void UiPopupRequester::requestDailyChallengeMissed(KtSharedString& labelHolder, const UiPopupButtonCallback* extend,
                                                   const UiPopupButtonCallback* reset) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // The stored day is used as it is for the price but plus one for the texts: with currentDay 4
  // the player reads 5 while the price is looked up for 4. Without a profile the day is 0 and the
  // text says 1.
  const uint32_t day = profile != nullptr ? profile->stats.currentDay : 0;
  char number[16];
  (void)KtString::format(number, sizeof(number), "%u", day + 1);
  (void)UiCommon::substituteBracketsShared(UiCommon::localised("lng_extend"), number, labelHolder);
  UiPopupPost popup(7, "lng_daily_challenge_missed", nullptr, 1, 0, 0);
  popup.markup().placeholder("x", number);
  popup.button(0, 6, "lng_reset", reset);
  // The key is null because the label is not a plain localised text; the number has already been
  // put into labelHolder.
  popup.button(1, 4, nullptr, extend, true).price(1, static_cast<float>(streakExtensionPrice(day)), StoreCatalogue::kGems);
  // Comes after button(), which sets up the slot this label belongs to.
  popup.request.buttons[1].label.share(labelHolder);
}

void UiPopupRequester::requestDailyChallengeIntro(const UiPopupButtonCallback* acknowledge) {
  const UiCommon* common = UiCommon::instance();
  // Without the server time no pop-up is posted and the caller gets no sign of it; acknowledge is
  // then never called.
  if (common == nullptr || !common->hasServerTime()) return;
  (void)writeDailyText();
  const UiPopupUpdateCallback countdown = UiPopupUpdateCallback::fromMember(this, &UiPopupRequester::dailyCountdown);
  UiPopupPost popup(5, "lng_fe_tutorial_daily_challenge_body", &countdown, 3, 0, 0);
  // Bit 0x2 is set by exactly those requests of this catalogue that fill secondText; keep the two
  // together when adding one.
  popup.flags(0x100002).markup();
  popup.request.secondText.share(dailyText);
  popup.button(0, 6, "lng_offer_decline", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_acknowledge", acknowledge);
}

// Only askToBuyMore 1 picks the buy-more text; any other value gives the not-enough text. The
// shortfall travels in payload[0] through value(), not as a placeholder. The coin version below
// works the same way with its own kind and keys.
void UiPopupRequester::requestNotEnoughGems(int32_t shortfall, int32_t askToBuyMore) {
  UiPopupPost popup(4, askToBuyMore == 1 ? "lng_buy_more_gems" : "lng_currency_not_enough_gems", nullptr, 2, 0, 0);
  popup.kind(3).value(shortfall);
  popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

// Differs from the gem notice in its kind, 2 instead of 3, and its two text keys; a change to one
// usually belongs in the other too.
void UiPopupRequester::requestNotEnoughCoins(int32_t shortfall, int32_t askToBuyMore) {
  UiPopupPost popup(4, askToBuyMore == 1 ? "lng_buy_more_coins" : "lng_currency_not_enough_coins", nullptr, 2, 0, 0);
  popup.kind(2).value(shortfall);
  popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestRewardNotice(int32_t gems, const UiPopupButtonCallback* close) {
  char amount[16];
  (void)KtString::format(amount, sizeof(amount), "%d", gems);
  UiPopupPost popup(10, "lng_facebook_like_body", nullptr, 1, 0, 1);
  // Two tags are replaced: the one known by its hash becomes the icon markup, and "[gems]" becomes
  // the amount, so 25 gems put "25" there.
  popup.closeCallback(close).placeholder(kRewardIconTag, kBodyIcon).placeholder("gems", amount);
  popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestRateApp() {
  UiPopupPost popup(1, "lng_rate_description", nullptr, 5, 0, 0);
  popup.markup();
  // The final 1 is option0, the extra flag byte; this is the only button in the catalogue that
  // sets it.
  popup.button(0, 5, "lng_rate_confirm", step(this, &UiPopupRequester::rateYesStep), true, 1);
  popup.button(1, 7, "lng_rate_later", step(this, &UiPopupRequester::rateLaterStep));
  popup.button(2, 6, "lng_rate_decline", step(this, &UiPopupRequester::rateNoStep));
}

// Ends in one of three ways: a notice that the pack is already owned, an immediate purchase when
// there is nothing to pay, or a confirmation with the price.
void UiPopupRequester::requestPackPurchase(int32_t category, int32_t packRow) {
  StoreCatalogue store;
  // Tested ahead of the price, so a free pack the player already owns gives the notice and is not
  // bought again.
  if (store.isPackOwned(UiCommon::getLeadPlayer(), packRow)) {
    UiPopupPost popup(5, "lng_already_owned_pack", nullptr, 0, 0, 0);
    popup.placeholder("pack", UiCommon::localised(store.getPackLocTag(packRow, -1))).markup();
    popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
    return;
  }
  const int32_t currency = store.getCurrencyKind(packRow);
  const float price = store.getPrice(packRow);
  // Either sign is enough: a price of zero or less, or no currency. Such a pack skips the
  // confirmation altogether.
  if (price <= 0.0f || currency == StoreCatalogue::kNoCurrency) {
    // a free pack is bought at once
    if (UiCommon* common = UiCommon::instance()) (void)common->buyPack(category, packRow);
    return;
  }
  // The name and amount buffers are declared ahead of the popup that uses them, so they are still
  // alive when its destructor posts.
  char name[255];
  char amount[16];
  const int32_t display = store.getItemDisplayKind(packRow, -1);
  (void)KtString::copyBounded(name, UiCommon::localised(store.getPackLocTag(packRow, -1)), sizeof(name));
  // Star and gem packs have a name with a gap for the amount; other display kinds keep their
  // localised name unchanged.
  if (display == StoreCatalogue::kShowStarPack || display == StoreCatalogue::kShowGemPack) {
    const bool stars = display == StoreCatalogue::kShowStarPack;
    (void)KtString::format(amount, sizeof(amount), "%d", stars ? store.getPackStarAmount(packRow) : store.getPackGemAmount(packRow));
    char substituted[255];
    // Written to a second buffer and copied back, so the source is not overwritten while it is
    // read. For a gem pack of 500, "[gems]" in the name becomes "500".
    UiCommon::substitutePlaceholder(name, KtHash::djb2(stars ? "coins" : "gems"), amount, substituted, sizeof(substituted));
    (void)KtString::copyBounded(name, substituted, sizeof(name));
  }
  UiPopupPost popup(5, "lng_confirm_pack_purchase", nullptr, 1, 0, 0);
  popup.placeholder("pack", name).markup();
  popup.button(0, 6, "lng_no_thanks", step(this, &UiPopupRequester::closeStep));
  // Button style 4 goes with gems and 2 with the other currencies. data() stores the category and
  // pack row on the button, so that packBuyStep can tell which pack was confirmed.
  popup.button(1, currency == StoreCatalogue::kGems ? 4 : 2, "lng_buy", step(this, &UiPopupRequester::packBuyStep))
      .price(1, price, currency)
      .data(1, category, packRow);
}

// Finds the pack that sells the double-coins licence and offers it, or posts nothing when there is
// no such pack or the player has it.
void UiPopupRequester::requestDoubleCoinsOffer(const UiPopupButtonCallback* close) {
  StoreCatalogue store;
  const char* licence = nullptr;
  const GameValueEntry* name = GameValueDatabase::findValue("unlocks.parameters.doubleCoinsLicence");
  if (name != nullptr && name->value != nullptr) licence = GameValueString::read(name->value);
  // Without a configured licence name the search is made with hash 0.
  const StoreItemInfo pack = store.findPackForItem(UiCommon::getLeadPlayer(), licence != nullptr ? KtHash::djb2(licence) : 0, true, kStoreLicence);
  // The row is checked for a negative value first, so isPackOwned() is not asked about a pack that
  // was not found.
  if (pack.pack < 0 || store.isPackOwned(UiCommon::getLeadPlayer(), pack.pack)) return;
  UiPopupPost popup(10, "lng_fe_tutorial_buy_double_coins", nullptr, 7, 0, 0);
  popup.markup().closeCallback(close);
  // Slot 1 is filled twice, as an offer button here and as a plain button below. The two are kept
  // apart in the request, so both need the same step, category 3 and pack row.
  popup.offer(1, 3, "lng_buy", step(this, &UiPopupRequester::doubleCoinsBuyStep), 3, pack.pack, 9, pack.price, pack.currency);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::coinUpsellDeclinedStep));
  popup.button(1, 3, "lng_buy", step(this, &UiPopupRequester::doubleCoinsBuyStep)).data(1, 3, pack.pack);
}

// A VIP gets only a notice to acknowledge; other players get the choice between declining and
// accepting.
void UiPopupRequester::requestVipDetails() {
  UiPopupPost popup(10, "lng_vip_details", nullptr, 0, 0, 0);
  popup.kind(8);
  if (UiCommon::isVip()) {
    popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep));
    return;
  }
  popup.button(0, 6, "lng_offer_decline", step(this, &UiPopupRequester::vipCancelStep));
  popup.button(1, 5, "lng_vip_accept", step(this, &UiPopupRequester::vipAcceptStep), true);
  // no shop from inside a race or its results
  if (UiFlow::instance().phase == UiFlow::kRace || (UiResultsSequencer::instance() != nullptr && UiResultsSequencer::instance()->isRunning())) popup.request.buttons[1].flagA = 0;
}

// The decline button uses the ordinary closeStep, unlike the VIP and welcome offers, which have
// cancel steps of their own.
void UiPopupRequester::requestDlcOffer() {
  UiPopupPost popup(7, "lng_dlc_upsell", nullptr, 0, 0, 0);
  popup.kind(24);
  popup.button(0, 6, "lng_offer_decline", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 12, "lng_buy", step(this, &UiPopupRequester::dlcBuyStep), true);
}

// Posts the offer whatever the pack's ownership; a caller that wants to skip owners has to check
// beforehand.
void UiPopupRequester::requestWelcomePackOffer(const UiPopupButtonCallback* close) {
  const int32_t pack = UiCommon::getWelcomePackOfferId();
  const StoreItemInfo info = StoreCatalogue().makeItemInfo(UiCommon::getLeadPlayer(), pack);
  UiPopupPost popup(10, "lng_welcome_pack_upsell", nullptr, 0, 0, 0);
  // Null from the caller does not mean no callback here: onWelcomePackClosed takes its place.
  popup.kind(9).closeCallback(close != nullptr ? *close : step(this, &UiPopupRequester::onWelcomePackClosed));
  popup.button(0, 6, "lng_offer_decline", step(this, &UiPopupRequester::welcomeCancelStep));
  popup.button(1, 12, "lng_buy", step(this, &UiPopupRequester::welcomeBuyStep)).data(1, 1, pack);
  // Same pack as the plain button above, here with display 7 and the price and currency from the
  // store. Change both entries together.
  popup.offer(1, 12, "lng_buy", step(this, &UiPopupRequester::welcomeBuyStep), 1, pack, 7, info.price, info.currency);
}

void UiPopupRequester::requestRemoveEnergyOffer() {
  // Owners of the infinite-energy pack are not asked again.
  if (StoreCatalogue().isPackOwned(UiCommon::getLeadPlayer(), UiCommon::getInfiniteEnergyOfferId())) return;
  UiPopupPost popup(1, "lng_upsell_remove_energy", nullptr, 3, 0, 0);
  popup.markup();
  popup.button(0, 6, "lng_offer_decline", step(this, &UiPopupRequester::closeStep));
  // Leads to removeEnergyShopStep instead of buying here, so this button carries no price or pack
  // data.
  popup.button(1, 5, "lng_shop_title", step(this, &UiPopupRequester::removeEnergyShopStep));
}

// Offers up to three ways on as offer buttons, with waiting as the one plain button. Both slot 0
// entries can exist at once because offers and plain buttons are stored separately.
void UiPopupRequester::requestOutOfEnergy(const UiPopupButtonCallback* getSessions, const UiPopupButtonCallback* close,
                                          int32_t hidePractise) {
  UiPopupPost popup(5, "lng_out_of_energy", nullptr, 0, 0, 0);
  // Hiding practice changes the kind from 17 to 18 as well as leaving out the offer in slot 0, so
  // the layout choice and the buttons must stay in step.
  popup.kind(hidePractise != 0 ? 18 : 17).flags(0xC0000).closeCallback(close);
  // When this offer is left out the next two do not move up; change-driver stays in slot 1 and
  // get-sessions in slot 2.
  if (hidePractise == 0) popup.offer(0, 0, "lng_fe_outofenergy_practise", step(this, &UiPopupRequester::practiseStep));
  popup.offer(1, 0, "lng_fe_outofenergy_changedriver", step(this, &UiPopupRequester::changeDriverStep));
  popup.offer(2, 4, "lng_fe_outofenergy_getsessions", getSessions, -1, -1, -1, static_cast<float>(refillPrice()), StoreCatalogue::kGems);
  popup.button(0, 6, "lng_fe_outofenergy_waitbutton", step(this, &UiPopupRequester::waitStep));
}

// Three cases in order: the refill is not open yet in the tutorial, the energy is not below its
// maximum, or the refill is offered with a countdown.
void UiPopupRequester::requestEnergyRefill() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (!UiTutorials::checkDriverUnlocked()) {
    UiPopupPost popup(5, "lng_fe_tutorial_update_sessions_later", nullptr, 1, 0, 0);
    popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
    return;
  }
  // Energy must be 0 or more and below the maximum: 3 of 5 leads to the offer, while 5 of 5, a
  // negative reading or a missing profile leads to the maximum notice.
  const bool below = profile != nullptr && profile->driver.getEnergy(-1) >= 0 &&
                     profile->driver.getEnergy(-1) < profile->driver.getMaxEnergy(-1);
  if (!below) {
    UiPopupPost popup(5, "lng_energy_max_title", nullptr, 1, 0, 0);
    popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
    return;
  }
  const UiPopupUpdateCallback countdown = UiPopupUpdateCallback::fromMember(this, &UiPopupRequester::updateEnergyCountdown);
  UiPopupPost popup(5, "lng_fe_outofenergy_brief", &countdown, 1, 0, 0);
  popup.flags(0x40002);
  // Has to run before the share() below, so that the request gets the text for the current energy
  // state.
  startEnergyText();
  popup.request.secondText.share(energyText);
  popup.button(0, 6, "lng_fe_outofenergy_waitbutton", step(this, &UiPopupRequester::closeStep));
  // Read once and kept, since refillPrice() writes a log line on every call that finds no price.
  const uint32_t price = refillPrice();
  popup.button(1, 4, "lng_buy", step(this, &UiPopupRequester::refillStep)).price(1, static_cast<float>(price), StoreCatalogue::kGems);
  // without a price the refill is not for sale
  if (price == 0) popup.request.buttons[1].flagA = 0;
}

// The race's version of the refill offer: the caller supplies the update callback and the restart
// step, while the countdown text and price come from here.
void UiPopupRequester::requestOutOfEnergyInRace(const UiPopupUpdateCallback* update, const UiPopupButtonCallback* restart,
                                                int32_t showCounters) {
  UiPopupPost popup(5, "lng_out_of_energy", update, 1, 0, 0);
  // Any non-zero showCounters adds the second bit, giving 0x10002; otherwise the flags are just
  // 0x2.
  popup.flags(0x2 | (showCounters != 0 ? 0x10000u : 0u));
  startEnergyText();
  popup.request.secondText.share(energyText);
  popup.button(0, 6, "lng_fe_outofenergy_cancel", step(this, &UiPopupRequester::closeStep));
  const uint32_t price = refillPrice();
  popup.button(1, 4, "lng_pausemenu_restart", restart).price(1, static_cast<float>(price), StoreCatalogue::kGems);
  if (price == 0) popup.request.buttons[1].flagA = 0;
}

// Does nothing outside the front end or without a lead profile. Below the level limit it offers
// the next level for gems.
void UiPopupRequester::requestSkipLevel() {
  if (UiFlow::instance().phase != UiFlow::kFrontEnd) return;
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  // Fantasy mode keeps a level record of its own; limit and price are both read from the record
  // chosen here.
  const ProfileDriver::LevelRecord& record = UiCommon::isFantasyMode() ? profile->driver.fantasyLevel : profile->driver.level;
  // At 29 and above there is nothing to skip to, so only a notice appears. Level 28 is the last
  // that gets the offer.
  if (record.level >= 29) {
    UiPopupPost popup(5, "lng_skip_level_max", nullptr, 1, 0, 0);
    popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
    return;
  }
  UiPopupPost popup(5, "lng_skip_level_title", nullptr, 0, 0, 0);
  popup.kind(22).flags(0x40000);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeWithFlagStep));
  // Takes the experience already gained and the level being bought: at level 12 the price is asked
  // for 13.
  const int32_t price = UiCommon::getSkipLevelGemPrice(record.experience, static_cast<int32_t>(record.level) + 1);
  popup.button(1, 4, "lng_lvl_skip", step(this, &UiPopupRequester::skipLevelStep), true)
      .price(1, static_cast<float>(price), StoreCatalogue::kGems);
}

// Both button callbacks come from the caller; the requester adds just the text, the price and its
// own update step.
void UiPopupRequester::requestSkipEventTimer(const UiPopupButtonCallback* skip, const UiPopupButtonCallback* cancel, int32_t firstTime) {
  const UiPopupUpdateCallback update = UiPopupUpdateCallback::fromMember(this, &UiPopupRequester::skipTimerUpdate);
  const char* key = firstTime == 1 ? "lng_fe_tutorial_first_event_timer_skip" : "lng_fe_skip_special_event_timer_body";
  UiPopupPost popup(5, key, &update, 1, 0, 0);
  popup.button(0, 6, "lng_cancel", cancel);
  // The first time, the cancel button gets the same cleared flagA that the catalogue gives to a
  // purchase that is not for sale.
  if (firstTime == 1) popup.request.buttons[0].flagA = 0;
  const GameValueEntry* cost = UiCommon::getTweakable("unlocks.parameters.costSpecialEventTimerSkip");
  // A missing entry, an entry without a value and a price of zero or less all end in the branch
  // below.
  const int32_t price = cost != nullptr && cost->value != nullptr ? GameValueInt::read(cost->value, 0) : 0;
  popup.button(1, 4, "lng_skip_timer", skip).price(1, static_cast<float>(price > 0 ? price : 0), StoreCatalogue::kGems);
  if (price <= 0) {
    // a missing price would skip the timer for nothing
    KtLog::outputArgs("GAME", "UiPopupRequester: no price for skipping the event timer; not for sale\n");
    popup.request.buttons[1].flagA = 0;
  }
}

void UiPopupRequester::requestChooseDifficulty(const UiPopupButtonCallback* close) {
  UiPopupPost popup(5, "lng_fe_event_select_choose_difficulty", nullptr, 4, 0, 0);
  popup.closeCallback(close);
  // One step serves the three buttons; it can tell them apart by data0, which is 0 for easy, 1 for
  // medium and 2 for hard.
  const UiPopupButtonCallback chosen = step(this, &UiPopupRequester::difficultyStep);
  popup.button(0, 5, "lng_fe_easy", chosen).data(0, 0, 0);
  popup.button(1, 7, "lng_fe_med", chosen).data(1, 1, 0);
  popup.button(2, 6, "lng_fe_hard", chosen).data(2, 2, 0);
}

// The plain retry sets flag 0x10000 alone; the coin version adds 0x20000 and the gem version
// 0x40000 to it.
void UiPopupRequester::requestRetry(const UiPopupButtonCallback* retry, const UiPopupButtonCallback* quit) {
  UiPopupPost popup(7, "lng_retry_base", nullptr, 1, 0, 0);
  popup.kind(14).flags(0x10000).markup();
  popup.button(0, 6, "lng_quit", quit);
  popup.button(1, 5, "lng_retry", retry, true);
}

void UiPopupRequester::requestRetryWithCoins(int32_t value, uint32_t price, const UiPopupButtonCallback* retry,
                                             const UiPopupButtonCallback* quit) {
  UiPopupPost popup(7, "lng_retry_coins", nullptr, 1, 0, 0);
  popup.kind(15).flags(0x30000).markup();
  // Set directly on the request, as the builder has no call for payloadIndex; value() would write
  // payload[0] instead.
  popup.request.payloadIndex = value;
  popup.button(0, 6, "lng_quit", quit);
  popup.button(1, 2, "lng_retry", retry, true).price(1, static_cast<float>(price), StoreCatalogue::kStars);
}

// The only retry pop-up that takes an update callback. altText 1 selects the alternative text, and
// any other value the usual one.
void UiPopupRequester::requestRetryWithGems(uint32_t price, int32_t altText, const UiPopupButtonCallback* retry,
                                            const UiPopupButtonCallback* quit, const UiPopupUpdateCallback* update) {
  UiPopupPost popup(7, altText == 1 ? "lng_retry_gems_alt" : "lng_retry_gems", update, 1, 0, 0);
  popup.kind(16).flags(0x50000).markup();
  popup.button(0, 6, "lng_quit", quit);
  popup.button(1, 4, "lng_retry", retry, true).price(1, static_cast<float>(price), StoreCatalogue::kGems);
}

void UiPopupRequester::requestRestartRace(const UiPopupUpdateCallback* update, const UiPopupButtonCallback* confirm, int32_t showCounters) {
  // The short text needs both conditions: the driver tutorial is done and an event was launched.
  const bool shortText = UiTutorials::checkDriverUnlocked() && UiCommon::isEventLaunched();
  UiPopupPost popup(10, shortText ? "lng_pausemenu_restart_popup_short" : "lng_pausemenu_restart_popup", update, 1, 0, 0);
  // Compares with 1, so another non-zero value leaves the flag off here.
  if (showCounters == 1) popup.flags(0x10000);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_pausemenu_restart", confirm);
}

// Neither button is marked as default, so pressing on by default is not set up for leaving a race.
void UiPopupRequester::requestQuitRace(const UiPopupUpdateCallback* update, const UiPopupButtonCallback* confirm) {
  UiPopupPost popup(10, "lng_pausemenu_quit_popup", update, 1, 0, 0);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_pausemenu_quitevent", confirm);
}

void UiPopupRequester::requestBonusesCancelled() {
  // Reset before the pop-up is built, so bonusesUpdate starts its timing from zero. The request
  // has no buttons, which leaves that callback as its only hook.
  bonusTimer = 0.0f;
  const UiPopupUpdateCallback update = UiPopupUpdateCallback::fromMember(this, &UiPopupRequester::bonusesUpdate);
  UiPopupPost popup(0, "lng_bonuses_cancelled", &update, 1, 0, 0);
  popup.kind(1);
}

void UiPopupRequester::requestPlayAssistNeeded() {
  UiPopupPost popup(10, "lng_fe_tutorial_first_playassist_atleastoneneeded", nullptr, 1, 0, 0);
  popup.markup().button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestPerkUnowned() {
  UiPopupPost popup(10, "lng_tap_perk_unowned", nullptr, 1, 0, 0);
  popup.button(0, 5, "lng_ok", step(this, &UiPopupRequester::closeStep), true);
}

// The caller's close callback is attached to the request itself, apart from the button, which runs
// closeStep.
void UiPopupRequester::requestTooManyPerks(const UiPopupButtonCallback* close) {
  UiPopupPost popup(5, "lng_fe_toomanyperks_2", nullptr, 4, 0, 0);
  popup.kind(23).flags(0x8000).closeCallback(close);
  popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestTooManyPerksWarning() {
  UiPopupPost popup(5, "lng_fe_toomanyperks_4", nullptr, 4, 0, 0);
  popup.flags(0x8000).button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

// Lists the perks collected so far, with buttons for details, for later and for equipping them.
void UiPopupRequester::requestPerkSummary() {
  UiPopupPost popup(6, "lng_shop_post_transaction", nullptr, 6, 0, 2);
  popup.kind(5).flags(0x4000).closeCallback(step(this, &UiPopupRequester::emptyStep));
  int32_t collected = 0;
  if (const UiCommon* common = UiCommon::instance()) {
    // Copies the whole table, empty entries included, and counts the ids that are not 0: 7, 0, 4
    // gives a count of 2. Without UiCommon the count stays 0.
    for (uint32_t i = 0; i < UiPopupRequest::kPerks; ++i) {
      popup.request.perkIds[i] = common->collectedPerks[i];
      if (common->collectedPerks[i] != 0) ++collected;
    }
  }
  // Needs the complete copy and its count, so it must follow the loop.
  popup.request.sortPerks(collected);
  popup.button(0, 0, "lng_fe_info", step(this, &UiPopupRequester::perkInfoStep));
  popup.button(1, 6, "lng_perk_won_summary_later", step(this, &UiPopupRequester::closeStep));
  popup.button(2, 5, "lng_perk_won_summary_equip", step(this, &UiPopupRequester::equipPerksStep), true);
}

void UiPopupRequester::requestPerkSlotFull(const UiPopupButtonCallback* replace) {
  UiPopupPost popup(6, "lng_fe_perk_slot_full", nullptr, 2, 0, 0);
  popup.markup().button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_fe_perk_replace", replace, true);
}

void UiPopupRequester::requestDuplicatePerk(const UiPopupButtonCallback* equip) {
  // The question is the main text and the explanation is a second text, localised straight into
  // the request, hence flag 0x2.
  UiPopupPost popup(6, "lng_fe_duplicate_perk_warning", nullptr, 2, 1, 0);
  popup.flags(0x2).markup();
  uiLocalise("lng_fe_duplicate_perk_warning_body", popup.request.secondText);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_fe_perk_equip", equip, true);
}

// Names the driver who now wears the perk. If UiCommon or the name is missing, a fallback is used
// so that placeholder() is not handed null.
void UiPopupRequester::requestUnequipPerkOtherDriver(const UiPopupButtonCallback* unequip, uint32_t driverRow) {
  const UiCommon* common = UiCommon::instance();
  const char* driver = common != nullptr ? common->getDriverDisplayNameByIndex(driverRow, 0, 0) : nullptr;
  UiPopupPost popup(10, "lng_fe_unequip_perk_other_driver_body", nullptr, 1, 0, 0);
  popup.placeholder("driver", driver != nullptr ? driver : "");
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_fe_perk_unequip", unequip, true);
}

void UiPopupRequester::requestSellPerk(const UiPopupButtonCallback* confirm) {
  UiPopupPost popup(10, "lng_fe_sell_perk_body", nullptr, 1, 0, 0);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_ok", confirm, true);
}

void UiPopupRequester::requestIncorrectPerkLevel() {
  // the level the selected driver needs is one above its own
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const UiCommon* common = UiCommon::instance();
  const int32_t driver = common != nullptr ? common->getSelectedDriver() : 0;
  // Without a profile the own level counts as 0 and the pop-up shows 1; a driver at level 3 gives
  // 4.
  const int32_t own = profile != nullptr ? profile->experience.getDriverPerkLevel(static_cast<uint32_t>(driver)) : 0;
  char level[16];
  (void)KtString::format(level, sizeof(level), "%d", own + 1);
  UiPopupPost popup(10, "lng_incorrect_perk_level", nullptr, 1, 0, 0);
  popup.placeholder(kPerkLevelTag, level);
  popup.button(0, 5, "lng_ok", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestSelectDriver() {
  UiPopupPost popup(10, "lng_please_select_driver_body", nullptr, 1, 0, 0);
  popup.button(0, 5, "lng_ok", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestMoreDriversDisabled() {
  UiPopupPost popup(5, "lng_more_drivers_disabled", nullptr, 1, 0, 0);
  popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

// Passes 0 as the last constructor argument, which otherwise defaults to 1; requestBossReady does
// the same, requestBossWarning does not.
void UiPopupRequester::requestBossWaiting(const UiPopupButtonCallback* close, int32_t value) {
  UiPopupPost popup(5, "lng_boss_waiting", nullptr, 0, 0, 0, 0);
  popup.kind(11).closeCallback(close);
  popup.request.payloadIndex = value;
  popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
  // The cue is started before the pop-up is posted, because the post waits for the end of this
  // scope. Without an audio cue object the pop-up still appears.
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue378();
}

void UiPopupRequester::requestBossReady(const UiPopupButtonCallback* close, int32_t value) {
  UiPopupPost popup(6, "lng_boss_ready", nullptr, 0, 0, 0, 0);
  popup.kind(12).closeCallback(close);
  popup.request.payloadIndex = value;
  popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPopupCue272();
}

// Takes no value and starts no cue, unlike the two boss notices above.
void UiPopupRequester::requestBossWarning(const UiPopupButtonCallback* close) {
  UiPopupPost popup(6, "lng_boss_warning", nullptr, 0, 0, 0);
  popup.kind(13).closeCallback(close);
  popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
}

void UiPopupRequester::requestBossBlocked(uint32_t driverRow) {
  const UiCommon* common = UiCommon::instance();
  const char* boss = common != nullptr ? common->getDriverDisplayNameByIndex(driverRow, 0, 0) : nullptr;
  UiPopupPost popup(6, "lng_boss_blocked", nullptr, 1, 0, 0);
  // The tag to replace is "[boss_name]"; an unknown name uses the fallback, so the notice is
  // posted all the same.
  popup.markup().placeholder("boss_name", boss != nullptr ? boss : "");
  popup.button(0, 5, "lng_ok", step(this, &UiPopupRequester::closeStep));
}

void UiPopupRequester::requestWrongTrack(const UiPopupButtonCallback* close) {
  UiPopupPost popup(5, "lng_tutorial_event_select_wrong_track", nullptr, 1, 0, 0);
  popup.markup().closeCallback(close);
  popup.button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

// Announces a gift of gems and also pays it out, so each call grants the gems again; the caller
// has to make sure it happens once.
void UiPopupRequester::requestUpdateIntro(const UiPopupButtonCallback* close, uint32_t gems) {
  char amount[16];
  (void)KtString::format(amount, sizeof(amount), "%u", gems);
  UiPopupPost popup(1, "lng_fe_tutorial_update_intro", nullptr, 4, 0, 0);
  // "[x]" becomes the amount and "[gem]" the icon markup, so the two tags can stand side by side
  // in the text.
  popup.markup().closeCallback(close).placeholder("x", amount).placeholder("gem", kBodyIcon);
  popup.button(0, 5, "lng_continue", step(this, &UiPopupRequester::closeStep));
  // Posted by hand so that the notice goes out ahead of the payout; the destructor's later post()
  // then does nothing.
  popup.post();
  Player* lead = UiCommon::getLeadPlayer();
  // The pop-up has already been sent here, so without a lead profile it appears but no gems are
  // added.
  if (lead == nullptr || lead->profile == nullptr) return;
  lead->profile->experience.addResource(kGems, gems);
  AnalyticsEvents::logCurrencyChange(lead, 1, static_cast<float>(gems), -1, 20, false);
  // Saving comes last, so that the new balance is part of what is saved.
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}

void UiPopupRequester::requestGameCenterError() {
  UiPopupPost popup(1, "lng_system_gamecenter_error1", nullptr, 0, 0, 0);
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_goto_gamecenter_app", step(this, &UiPopupRequester::gameCenterStep), true);
}

void UiPopupRequester::requestSelectConnection() {
  // There is no text key, as the body is put together from two localised lines; post() therefore
  // has a fallback name for its log message.
  UiPopupPost popup(0, nullptr, nullptr, 6, 0, 1);
  popup.request.text.format("%s\n%s", UiCommon::localised("lng_select_connection"), UiCommon::localised("lng_select_connection_subtext"));
  popup.choice(0, "lng_select_wifi", "lng_select_wifi_players", "lng_select_wifi_recommended", "ConnectionIcons.Wifi",
               step(this, &UiPopupRequester::wifiStep));
  // The null is the recommendation note, which only the first choice has.
  popup.choice(1, "lng_select_bluetooth", "lng_select_bluetooth_players", nullptr, "ConnectionIcons.Bluetooth",
               step(this, &UiPopupRequester::bluetoothStep));
  popup.button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  // Sent by hand so that the analytics trigger follows the post instead of preceding it.
  popup.post();
  AnalyticsSystem::postTrigger(41);
}

void UiPopupRequester::requestMultiplayerExitWarning() {
  // exitWarningUpdate runs while the question is up; leaving happens through leaveStep, which is
  // the default button.
  const UiPopupUpdateCallback update = UiPopupUpdateCallback::fromMember(this, &UiPopupRequester::exitWarningUpdate);
  UiPopupPost popup(0, "lng_mp_exit_warning", &update, 1, 0, 0);
  popup.kind(6).button(0, 6, "lng_cancel", step(this, &UiPopupRequester::closeStep));
  popup.button(1, 5, "lng_acknowledge", step(this, &UiPopupRequester::leaveStep), true);
}

void UiPopupRequester::requestNetworkIssues() {
  UiPopupPost popup(0, "lng_network_connection_issues2", nullptr, 1, 0, 0);
  popup.kind(1).button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

void UiPopupRequester::requestConnectionLost() {
  UiPopupPost popup(0, "lng_network_connnection_lost_body", nullptr, 1, 0, 0);
  popup.kind(1).button(0, 5, "lng_acknowledge", step(this, &UiPopupRequester::closeStep), true);
}

// Has no button and no close callback, so the caller's update callback is the only hook this
// request carries.
void UiPopupRequester::requestWaitingForSaveSync(const UiPopupUpdateCallback* update) {
  UiPopupPost popup(0, "lng_system_waiting_for_save_sync_long", update, 1, 0, 0);
  popup.kind(1);
}

// Carries neither buttons nor callbacks; flag 0x80 is all it adds to its text.
void UiPopupRequester::requestSaveIncompatible() {
  UiPopupPost popup(1, "lng_system_save_game_incompatible", nullptr, 1, 0, 0);
  popup.flags(0x80);
}

// The gem price used by every refill offer in the catalogue. It returns 0 when the tweakable is
// missing, has no value or is not positive, and logs that each time.
uint32_t UiPopupRequester::refillPrice() {
  const GameValueEntry* cost = UiCommon::getTweakable("unlocks.parameters.costSpecialEventCreate");
  const int32_t price = cost != nullptr && cost->value != nullptr ? GameValueInt::read(cost->value, 0) : 0;
  if (price <= 0) KtLog::outputArgs("GAME", "UiPopupRequester: no price for an energy refill; not for sale\n");
  // The test keeps a negative value from turning into a huge unsigned price.
  return price > 0 ? static_cast<uint32_t>(price) : 0;
}
