// The pop-up catalogue against op_popup's stand-in queue: one golden line per operation (priority,
// kind, parameters, flags, text key, callbacks and buttons), then the energy countdown, the rating
// reward, the out-of-energy offers and what the buttons do to the profile.
#include "ui_popups_world.h"

#include "base/text/kt_hash.h"
#include "framework/store_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <functional>

namespace {

// Each line reads P priority, k kind, p three parameters, f flags in hexadecimal, the text key and
// the callbacks set, then the buttons as number:label after the bar. The f is only a label, so
// "fc0000" means flags c0000. "$12g" is a price of 12 gems and "$40s" one of 40 in the other
// currency; "!" marks a button that cannot be pressed, and "-" stands where there is no text.
TEST_F(UiPopups, CatalogueGoldenTable) {
  UiPopupRequester& r = requester;
  const UiPopupButtonCallback* cb = &caller;
  const UiPopupUpdateCallback* up = &callerUpdate;
  // Written to by the missed-day request, which hands the label of its second button back to the
  // caller as well.
  KtSharedString label;
  // Needed for the skip-level rows, as that request posts nothing outside the front end.
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  // The level the rows start from. The "skip level max" row raises it to 29 for its own request
  // and puts it back to 3, so the rows after it see the same profile.
  profile.driver.level.level = 3;
  const struct {
    const char* name;
    // Kept as a function so that the request is made inside posted(), which then describes what
    // arrived.
    std::function<void()> operation;
    const char* expected;
  } cases[] = {
      {"sync", [&] { r.requestDailyChallengeSync(); }, "P0 k19 p1,0,0 f800 lng_daily_challenge_syncing +update +close | 6:lng_cancel"},
      {"time fail", [&] { r.requestDailyChallengeTimeFail(); }, "P1 k21 p1,0,0 f0 lng_daily_challenge_time_fail | 5:lng_daily_challenge_error_quit"},
      {"missed", [&] { r.requestDailyChallengeMissed(label, cb, cb); }, "P7 k0 p1,0,0 f0 lng_daily_challenge_missed +markup | 6:lng_reset 4:-*"},
      {"gems", [&] { r.requestNotEnoughGems(200, 0); }, "P4 k3 p2,0,0 f0 lng_currency_not_enough_gems | 5:lng_acknowledge*"},
      {"gems more", [&] { r.requestNotEnoughGems(200, 1); }, "P4 k3 p2,0,0 f0 lng_buy_more_gems | 5:lng_acknowledge*"},
      {"coins", [&] { r.requestNotEnoughCoins(3, 0); }, "P4 k2 p2,0,0 f0 lng_currency_not_enough_coins | 5:lng_acknowledge*"},
      {"reward", [&] { r.requestRewardNotice(5, cb); }, "P10 k0 p1,0,1 f0 lng_facebook_like_body +close | 5:lng_acknowledge*"},
      {"rate", [&] { r.requestRateApp(); }, "P1 k0 p5,0,0 f0 lng_rate_description +markup | 5:lng_rate_confirm* 7:lng_rate_later 6:lng_rate_decline"},
      {"vip", [&] { r.requestVipDetails(); }, "P10 k8 p0,0,0 f0 lng_vip_details | 6:lng_offer_decline 5:lng_vip_accept*"},
      {"dlc", [&] { r.requestDlcOffer(); }, "P7 k24 p0,0,0 f0 lng_dlc_upsell | 6:lng_offer_decline 12:lng_buy*"},
      {"welcome", [&] { r.requestWelcomePackOffer(nullptr); },
       "P10 k9 p0,0,0 f0 lng_welcome_pack_upsell +close | 6:lng_offer_decline 12:lng_buy | offers 12:lng_buy"},
      {"out of energy", [&] { r.requestOutOfEnergy(cb, nullptr, 1); },
       "P5 k18 p0,0,0 fc0000 lng_out_of_energy | 6:lng_fe_outofenergy_waitbutton | offers 0:lng_fe_outofenergy_changedriver "
       "4:lng_fe_outofenergy_getsessions$12g"},
      {"in race", [&] { r.requestOutOfEnergyInRace(up, cb, 1); },
       "P5 k0 p1,0,0 f10002 lng_out_of_energy +update | 6:lng_fe_outofenergy_cancel 4:lng_pausemenu_restart$12g"},
      {"skip level max", [&] { profile.driver.level.level = 29, r.requestSkipLevel(), profile.driver.level.level = 3; },
       "P5 k0 p1,0,0 f0 lng_skip_level_max | 5:lng_continue"},
      {"skip timer", [&] { r.requestSkipEventTimer(cb, cb, 0); },
       "P5 k0 p1,0,0 f0 lng_fe_skip_special_event_timer_body +update | 6:lng_cancel 4:lng_skip_timer$8g"},
      {"skip timer first", [&] { r.requestSkipEventTimer(cb, cb, 1); },
       "P5 k0 p1,0,0 f0 lng_fe_tutorial_first_event_timer_skip +update | 6:lng_cancel! 4:lng_skip_timer$8g"},
      {"difficulty", [&] { r.requestChooseDifficulty(cb); }, "P5 k0 p4,0,0 f0 lng_fe_event_select_choose_difficulty +close | 5:lng_fe_easy 7:lng_fe_med 6:lng_fe_hard"},
      {"retry", [&] { r.requestRetry(cb, cb); }, "P7 k14 p1,0,0 f10000 lng_retry_base +markup | 6:lng_quit 5:lng_retry*"},
      {"retry coins", [&] { r.requestRetryWithCoins(3, 40, cb, cb); }, "P7 k15 p1,0,0 f30000 lng_retry_coins +markup | 6:lng_quit 2:lng_retry*$40s"},
      {"retry gems", [&] { r.requestRetryWithGems(6, 1, cb, cb, up); }, "P7 k16 p1,0,0 f50000 lng_retry_gems_alt +update +markup | 6:lng_quit 4:lng_retry*$6g"},
      {"restart", [&] { r.requestRestartRace(up, cb, 1); }, "P10 k0 p1,0,0 f10000 lng_pausemenu_restart_popup +update | 6:lng_cancel 5:lng_pausemenu_restart"},
      {"quit", [&] { r.requestQuitRace(up, cb); }, "P10 k0 p1,0,0 f0 lng_pausemenu_quit_popup +update | 6:lng_cancel 5:lng_pausemenu_quitevent"},
      {"bonuses", [&] { r.requestBonusesCancelled(); }, "P0 k1 p1,0,0 f0 lng_bonuses_cancelled +update |"},
      {"assist", [&] { r.requestPlayAssistNeeded(); }, "P10 k0 p1,0,0 f0 lng_fe_tutorial_first_playassist_atleastoneneeded +markup | 5:lng_acknowledge*"},
      {"unowned", [&] { r.requestPerkUnowned(); }, "P10 k0 p1,0,0 f0 lng_tap_perk_unowned | 5:lng_ok*"},
      {"too many", [&] { r.requestTooManyPerks(nullptr); }, "P5 k23 p4,0,0 f8000 lng_fe_toomanyperks_2 | 5:lng_acknowledge*"},
      {"too many warning", [&] { r.requestTooManyPerksWarning(); }, "P5 k0 p4,0,0 f8000 lng_fe_toomanyperks_4 | 5:lng_acknowledge*"},
      {"summary", [&] { r.requestPerkSummary(); },
       "P6 k5 p6,0,2 f4000 lng_shop_post_transaction +close | 0:lng_fe_info 6:lng_perk_won_summary_later 5:lng_perk_won_summary_equip*"},
      {"slot full", [&] { r.requestPerkSlotFull(cb); }, "P6 k0 p2,0,0 f0 lng_fe_perk_slot_full +markup | 6:lng_cancel 5:lng_fe_perk_replace*"},
      {"duplicate", [&] { r.requestDuplicatePerk(cb); }, "P6 k0 p2,1,0 f2 lng_fe_duplicate_perk_warning +markup | 6:lng_cancel 5:lng_fe_perk_equip*"},
      {"unequip", [&] { r.requestUnequipPerkOtherDriver(cb, 0); }, "P10 k0 p1,0,0 f0 lng_fe_unequip_perk_other_driver_body | 6:lng_cancel 5:lng_fe_perk_unequip*"},
      {"sell", [&] { r.requestSellPerk(cb); }, "P10 k0 p1,0,0 f0 lng_fe_sell_perk_body | 6:lng_cancel 5:lng_ok*"},
      {"perk level", [&] { r.requestIncorrectPerkLevel(); }, "P10 k0 p1,0,0 f0 lng_incorrect_perk_level | 5:lng_ok*"},
      {"select driver", [&] { r.requestSelectDriver(); }, "P10 k0 p1,0,0 f0 lng_please_select_driver_body | 5:lng_ok*"},
      {"extension", [&] { r.requestDriverExtension(cb, cb, cb, nullptr, 0); },
       "P10 k0 p7,1,0 f0 lng_driver_extension_purchase_body +markup | | offers 1:lng_buy_driver 3:lng_buy_driver 6:lng_driver_continue"},
      {"no more drivers", [&] { r.requestMoreDriversDisabled(); }, "P5 k0 p1,0,0 f0 lng_more_drivers_disabled | 5:lng_acknowledge*"},
      {"boss waiting", [&] { r.requestBossWaiting(cb, 2); }, "P5 k11 p0,0,0 f0 lng_boss_waiting +close | 5:lng_continue"},
      {"boss ready", [&] { r.requestBossReady(cb, 2); }, "P6 k12 p0,0,0 f0 lng_boss_ready +close | 5:lng_continue"},
      {"boss warning", [&] { r.requestBossWarning(cb); }, "P6 k13 p0,0,0 f0 lng_boss_warning +close | 5:lng_continue"},
      {"boss blocked", [&] { r.requestBossBlocked(0); }, "P6 k0 p1,0,0 f0 lng_boss_blocked +markup | 5:lng_ok"},
      {"wrong track", [&] { r.requestWrongTrack(cb); }, "P5 k0 p1,0,0 f0 lng_tutorial_event_select_wrong_track +close +markup | 5:lng_acknowledge*"},
      {"update intro", [&] { r.requestUpdateIntro(nullptr, 3); }, "P1 k0 p4,0,0 f0 lng_fe_tutorial_update_intro +markup | 5:lng_continue"},
      {"game center", [&] { r.requestGameCenterError(); }, "P1 k0 p0,0,0 f0 lng_system_gamecenter_error1 | 6:lng_cancel 5:lng_goto_gamecenter_app*"},
      {"connection", [&] { r.requestSelectConnection(); },
       "P0 k0 p6,0,1 f0 - | 6:lng_cancel | choice lng_select_wifi | choice lng_select_bluetooth"},
      {"exit warning", [&] { r.requestMultiplayerExitWarning(); }, "P0 k6 p1,0,0 f0 lng_mp_exit_warning +update | 6:lng_cancel 5:lng_acknowledge*"},
      {"issues", [&] { r.requestNetworkIssues(); }, "P0 k1 p1,0,0 f0 lng_network_connection_issues2 | 5:lng_acknowledge*"},
      {"lost", [&] { r.requestConnectionLost(); }, "P0 k1 p1,0,0 f0 lng_network_connnection_lost_body | 5:lng_acknowledge*"},
      {"save sync", [&] { r.requestWaitingForSaveSync(up); }, "P0 k1 p1,0,0 f0 lng_system_waiting_for_save_sync_long +update |"},
      {"incompatible", [&] { r.requestSaveIncompatible(); }, "P1 k0 p1,0,0 f80 lng_system_save_game_incompatible |"},
  };
  // The rows share one requester and one profile, so a row that changes either has to restore it.
  // The name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(posted(c.operation), c.expected) << c.name;
  // Not posted at all: a skip-level outside the front end, the daily intro without server time.
  UiFlow::instance().phase = UiFlow::kRace;
  // "posted 0" is the answer when no request reached the queue, so these lines would also catch a
  // pop-up that came out with the wrong contents.
  EXPECT_EQ(posted([&] { r.requestSkipLevel(); }), "posted 0");
  EXPECT_EQ(posted([&] { r.requestDailyChallengeIntro(cb); }), "posted 0");
  label.clear();
}

// The text is rebuilt from the time left, and cue 387 plays when the seconds shown differ from the
// last ones. cuesPlayed counts since it was last asked, so each check covers only the calls just
// before it.
TEST_F(UiPopups, EnergyCountdownTextAndTick) {
  // The part in square brackets is replaced by the time, whose separators are texts too. Single
  // letters make it plain which separator was used.
  texts.texts = {{"lng_fe_outofenergy_nextsession", "next [time]"}, {"lng_time_separator_hourtosec", "h"},
                 {"lng_time_separator_mintosec", "m"}};
  // Fractions are cut off: 3599.9 s is 59 minutes and 59 seconds, and does not round up to the
  // hour.
  requester.formatEnergyText(3599.9f);
  EXPECT_STREQ(requester.energyText.c_str(), "next 59m59");
  EXPECT_EQ(cuesPlayed(387), 1);
  requester.formatEnergyText(3599.2f);
  EXPECT_EQ(cuesPlayed(387), 0) << "the same second";
  // From 3600 s on an hours part is put in front; below that the text has only minutes and
  // seconds.
  requester.formatEnergyText(3600.0f);
  EXPECT_STREQ(requester.energyText.c_str(), "next 01h00m00");
  EXPECT_EQ(cuesPlayed(387), 1);
  // Starting the text shows zero until a real time comes in. It goes through the same comparison
  // of seconds, and those of 01h00m00 are 0 as well, so it stays silent.
  requester.startEnergyText();
  EXPECT_STREQ(requester.energyText.c_str(), "next 00m00");
  EXPECT_EQ(cuesPlayed(387), 0) << "the last second was already 0";
  // 61 s is one minute and 1 second, so the seconds go from 0 to 1 and the cue plays; the restart
  // below takes them back to 0 and it plays again.
  requester.formatEnergyText(61.0f);
  EXPECT_EQ(cuesPlayed(387), 1);
  requester.startEnergyText();
  EXPECT_EQ(cuesPlayed(387), 1) << "reset from 1 to 0";
}

// Both rounds go the same way: confirming the rating brings up the reward notice, and
// acknowledging that empties the queue. Only the first round adds the 5 gems, since the profile
// remembers that the app was rated.
TEST_F(UiPopups, RatingTwiceAwardsGemsOnce) {
  for (int press = 0; press < 2; ++press) {
    requester.requestRateApp();
    ASSERT_TRUE(popups.press(0));
    // Still 5 after the second round; a second award would make it 10.
    EXPECT_EQ(profile.experience.getResource(kGems), 5u) << press;
    ASSERT_NE(popups.shown(), nullptr);
    EXPECT_STREQ(shown().textKey, "lng_facebook_like_body") << "the notice again";
    ASSERT_TRUE(popups.press(0));
    EXPECT_EQ(popups.shown(), nullptr);
  }
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasRatedApp));
}

// The last argument picks the variant: 1 gives kind 18 with the first offer left out, 0 gives kind
// 17 with all the offers in use.
TEST_F(UiPopups, OutOfEnergyOffersPractiseOnlyWhenAsked) {
  requester.requestOutOfEnergy(&caller, nullptr, 1);
  EXPECT_EQ(shown().contentKind, 18);
  EXPECT_EQ(shown().offerButtons[0].used, 0);
  // Cleared first, because the earlier pop-up would otherwise stay in front and be the one that
  // shown() describes.
  popups.queue.clear();
  requester.requestOutOfEnergy(&caller, nullptr, 0);
  EXPECT_EQ(shown().contentKind, 17);
  for (const UiPopupOfferButton& offer : shown().offerButtons) EXPECT_EQ(offer.used, 1);
  // Recording starts only now, so the placement found below comes from pressing the offer and not
  // from making the requests.
  UiCallLog::s_recording = true;
  ASSERT_TRUE(popups.pressOffer(0));  // practise
  EXPECT_EQ(popups.shown(), nullptr);
  // Searched for anywhere in the log, so other calls made by the same press do not matter.
  EXPECT_NE(std::find(UiCallLog::s_calls.begin(), UiCallLog::s_calls.end(), "services placement 9"), UiCallLog::s_calls.end());
}

// Presses go by a button's position in the pop-up, counted from 0, and not by the number that
// stands before its label in the catalogue.
TEST_F(UiPopups, ButtonsChangeTheProfile) {
  // Difficulty: the pressed button's data is stored.
  requester.requestChooseDifficulty(nullptr);
  // The third button is the hard one. Its number in the catalogue is 6, but what the profile
  // stores is the button's data, 2.
  ASSERT_TRUE(popups.press(2));
  EXPECT_EQ(profile.difficulty.globalDifficulty, 2u);
  EXPECT_EQ(cuesPlayed(283), 1);
  // Declining the coin upsell marks it completed.
  requester.coinUpsellDeclinedStep(&popups.lastAnswer);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kCompletedCoinUpsell));
  // The leave step closes and asks for the main menu.
  MenuPageHistory::instance().pushPage(10);
  requester.requestMultiplayerExitWarning();
  // The second button, the one that agrees to leave; the first only cancels.
  ASSERT_TRUE(popups.press(1));
  MenuPageHistory::instance().update(0.0f);  // the event-select page has gone off: the push lands
  // The push made by the button is not visible in the history until its update has run, hence the
  // update before this check.
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), 7);
  // The welcome offer's close marks tutorial 19.
  requester.requestWelcomePackOffer(nullptr);
  // The first button declines, so tutorial 19 is marked even though nothing was bought.
  ASSERT_TRUE(popups.press(0));
  EXPECT_TRUE(tutorials.isDone(19));
}

// Goes through the refill three times at a price of 12 gems: with too few, with enough, and with
// no price at all.
TEST_F(UiPopups, RefillNeedsTheGemsAndAPrice) {
  profile.driver.setEnergy(-1, 0);
  // Makes sure there is energy to refill; with a full tank the comparison after the purchase would
  // prove nothing.
  ASSERT_LT(profile.driver.getEnergy(-1), profile.driver.getMaxEnergy(-1));
  requester.requestEnergyRefill();
  ASSERT_EQ(popups.received.size(), 1u);
  EXPECT_EQ(describe(shown()), "P5 k0 p1,0,0 f40002 lng_fe_outofenergy_brief +update | 6:lng_fe_outofenergy_waitbutton 4:lng_buy$12g");
  // 10 gems against a price of 12: nothing is bought, and the notice carries the 2 that are
  // missing.
  profile.experience.resources[kGems] = 10;
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(popups.queue.size(), 2u) << "the refill stays open behind the notice";
  EXPECT_EQ(popups.received.back()->payload[0], 2);
  // Takes out only the notice, so the next press goes to the refill that has stayed open since the
  // first try.
  popups.queue.erase(popups.queue.begin() + 1);
  profile.experience.resources[kGems] = 20;
  ASSERT_TRUE(popups.press(1));
  // 20 - 12 = 8. The gems are paid, the energy is full and the refill has closed itself.
  EXPECT_EQ(profile.experience.getResource(kGems), 8u);
  EXPECT_EQ(profile.driver.getEnergy(-1), profile.driver.getMaxEnergy(-1));
  EXPECT_TRUE(popups.queue.empty());
  // Without a price the refill is not for sale.
  set("unlocks.parameters.costSpecialEventCreate", "0", GameValueCode::kInt);
  // The changed value is not used until the tweakables are loaded again.
  common.loadTweakables();
  // The purchase filled the energy, so it is emptied again to bring the second refill to the same
  // starting point.
  profile.driver.setEnergy(-1, 0);
  requester.requestEnergyRefill();
  EXPECT_EQ(describe(shown()), "P5 k0 p1,0,0 f40002 lng_fe_outofenergy_brief +update | 6:lng_fe_outofenergy_waitbutton 4:lng_buy!");
  // Pressing a button marked "!" is refused, so the gems stay at 8 and the refill is not given
  // away for nothing.
  EXPECT_FALSE(popups.press(1));
  EXPECT_EQ(profile.experience.getResource(kGems), 8u);
}

// A lower number goes nearer the front, and requests of equal priority keep the order they came
// in. The requests are made out of order, so the queue has to sort them.
TEST_F(UiPopups, QueueOrdersByPriorityAndCancelsKinds) {
  requester.requestRateApp();           // P1, shown
  requester.requestNotEnoughGems(1, 0);  // P4 kind 3
  requester.requestSaveIncompatible();  // P1
  requester.requestPerkUnowned();       // P10
  ASSERT_EQ(popups.queue.size(), 4u);
  EXPECT_STREQ(popups.queue[0]->textKey, "lng_rate_description");
  // Asked for third but placed second: its priority 1 beats the gem notice's 4, while the rating
  // pop-up, also 1, came earlier and is already on show.
  EXPECT_STREQ(popups.queue[1]->textKey, "lng_system_save_game_incompatible");
  EXPECT_STREQ(popups.queue[2]->textKey, "lng_currency_not_enough_gems");
  // Three wait behind the shown one, two of kind 0 and the gem notice of kind 3, and all three go.
  // The shown one is of kind 0 too, so it is spared for being shown and not for its kind.
  requester.cancelPendingPopups();
  ASSERT_EQ(popups.queue.size(), 1u) << "plain and currency notices go; the shown one stays";
  EXPECT_STREQ(popups.queue[0]->textKey, "lng_rate_description");
}

} // namespace

namespace {

// Packs for the store-backed pop-ups: the welcome pack with a suit and a kart, a one-suit
// welcome pack variant, a gem pack, a driver pack, a suit-and-driver pack and the energy offer.
class UiStorePopups : public UiPopups {
protected:
  // The tests refer to packs by their row in store.list: 0 WelcomePack, 1 Gems100, 2 ZedPack, 3
  // Mixed and 4 InfiniteEnergy. Changing the order of that list changes what the numbers in the
  // tests mean.
  void SetUp() override {
    UiTestWorld::SetUp();
    // The driver rows are 0 for Default and 1 for Zed, the numbers used for the profile's driver
    // and for the driver unlocks.
    collection("driver_info", "DriverInfo", {"Default", "Zed"});
    collection("driver_liveries", "DriverLivery", {"suitA"});
    set(instance("driver_liveries", "DriverLivery", 0) + ".LocalisationTitle", "lng_suit_a");
    collection("kart_liveries", "KartLivery", {"kartA"});
    set(instance("kart_liveries", "KartLivery", 0) + ".LocalisationName", "lng_kart_a");
    storeTypes();
    collection("store.gems", "GemPacks", {"Gems100"});
    set(instance("store.gems", "GemPacks", 0) + ".gems", "100", GameValueCode::kInt);
    collection("store.list", "Pack", {"WelcomePack", "Gems100", "ZedPack", "Mixed", "InfiniteEnergy"});
    // The last number is the price in stars: 3 for the gem pack. ZedPack has 0 for both prices,
    // which makes it free.
    packPrice(0, 5, 0);
    packItems(0, {{"DriverLivery", "suitA"}, {"KartLivery", "kartA"}});
    packPrice(1, 0, 3);
    pack(1, {{"loctag", "lng_gem_pack", GameValueCode::kString}});
    packItems(1, {{"GemPack", "Gems100"}});
    packPrice(2, 0, 0);
    packItems(2, {{"Driver", "Zed"}});
    packPrice(3, 9, 0);
    // A suit together with a driver, a mix the equip offer has no case for.
    packItems(3, {{"DriverLivery", "suitA"}, {"Driver", "Zed"}});
    packPrice(4, 9, 0);
    packItems(4, {{"Driver", "Default"}});
    build();
    // The square brackets are the places to fill. A pack's title can have one of its own, so it
    // must be filled in before it goes into the sentence around it.
    texts.texts = {{"lng_equip_purchase_body_upsell", "[NAME1]+[NAME2]"}, {"lng_equip_purchase_body", "[NAME]"},
                   {"lng_suit_a", "Suit"}, {"lng_kart_a", "Kart"}, {"lng_confirm_pack_purchase", "buy [pack]?"},
                   {"lng_gem_pack", "[gems] gems"}, {"lng_already_owned_pack", "own [pack]"}, {"lng_extend", "extend to day [n]"},
                   {"lng_daily_challenge_missed", "missed day [x]"}};
  }
};

// The offer depends on what the pack holds, and the second argument says whether the player stays
// on the page: 1 asks with a pop-up, 0 equips at once and goes back.
TEST_F(UiStorePopups, EquipUpsellCases) {
  // Suit and kart: both names.
  EXPECT_EQ(posted([&] { requester.requestEquipUpsell(0, 1); }),
            "P5 k0 p1,0,0 f0 lng_equip_purchase_body_upsell +markup | 6:lng_no_thanks 5:lng_fe_equip*");
  // The names follow the order of the places in the text, the suit first and then the kart.
  EXPECT_STREQ(popups.received[0]->text.c_str(), "Suit+Kart");
  // A suit with a driver is no pair: nothing.
  EXPECT_EQ(posted([&] { requester.requestEquipUpsell(3, 1); }), "posted 0");
  // One driver, staying: the use-driver button.
  EXPECT_EQ(posted([&] { requester.requestEquipUpsell(2, 1); }),
            "P5 k0 p1,0,0 f0 lng_equip_purchase_body +markup | 6:lng_no_thanks 5:lng_use_driver*");
  // One driver from its own page: taken at once, no pop-up.
  common.selectedDriver = 1;
  // Five pages with 14 on top. replaceStack answers with the index of the top entry, so 4 means
  // that all five were taken.
  const int32_t toDriverSelect[] = {2, 7, 9, 10, 14};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(toDriverSelect, 5), 4);
  EXPECT_EQ(posted([&] { requester.requestEquipUpsell(2, 0); }), "posted 0");
  // Pack 2 holds Zed, driver 1, who is now driving although no button was pressed.
  EXPECT_EQ(profile.driver.driver, 1);
  // Going back is only asked for by the request; this update carries it out and uncovers page 10.
  MenuPageHistory::instance().update(0.0f);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), 10) << "back to the event-select page";
  // A gem pack matches no case.
  EXPECT_EQ(posted([&] { requester.requestEquipUpsell(1, 1); }), "posted 0");
}

// The welcome pack names no driver, yet equipping it changes the driver too, because its suit and
// kart are put on the Default driver.
TEST_F(UiStorePopups, EquippingTheWelcomePackWearsItsLiveries) {
  requester.requestEquipUpsell(0, 1);
  // Changed between the request and the press, so the driver 0 found below can only be the work of
  // the button.
  profile.driver.driver = 1;
  ASSERT_TRUE(popups.press(1));
  // The profile keeps liveries as the hash of their names, not as row numbers.
  EXPECT_EQ(profile.driver.outfit, KtHash::djb2("suitA"));
  EXPECT_EQ(profile.driver.kart, KtHash::djb2("kartA"));
  EXPECT_EQ(profile.driver.driver, 0) << "the Default driver wears them";
  EXPECT_EQ(common.committedDriver, 0);
  EXPECT_EQ(cuesPlayed(228), 1);
}

// A change is reported with the old driver first and the new one second, and only when the two
// differ.
TEST_F(UiStorePopups, TheEquipOfferReportsTheDriverItChangesTo) {
  // Counts the entries that begin with this text, whatever drivers they name, so an extra or wrong
  // report is noticed as well as a missing one.
  const auto reported = [] {
    return std::count_if(UiCallLog::s_calls.begin(), UiCallLog::s_calls.end(),
                         [](const std::string& call) { return call.rfind("services driver change", 0) == 0; });
  };
  const struct {
    const char* what;
    uint32_t pack;
    int32_t driverBefore;
    const char* expected;  // the report, none when empty
  } cases[] = {
      {"use the bought driver", 2, 0, "services driver change 0 1"},
      {"already driving it", 2, 1, ""},
      {"the welcome pack puts on the default driver", 0, 1, "services driver change 1 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A pop-up left from the last case would stay in front and take the press meant for this one.
    popups.queue.clear();
    profile.driver.driver = c.driverBefore;
    requester.requestEquipUpsell(c.pack, 1);
    // Emptied after the request, so only what the press itself reports is counted.
    UiCallLog::s_calls.clear();
    UiCallLog::s_recording = true;
    ASSERT_TRUE(popups.press(1));
    UiCallLog::s_recording = false;
    if (c.expected[0] == 0) {
      EXPECT_EQ(reported(), 0);
    } else {
      // The number and the exact text are both checked: one report, and the right one.
      EXPECT_EQ(reported(), 1);
      EXPECT_NE(std::find(UiCallLog::s_calls.begin(), UiCallLog::s_calls.end(), c.expected), UiCallLog::s_calls.end());
    }
  }
}

// The second argument is the pack's row. A pack with a price asks first, a free one is bought at
// once, and one already owned brings only a notice.
TEST_F(UiStorePopups, PackPurchaseConfirmsNamesAndBuys) {
  EXPECT_EQ(posted([&] { requester.requestPackPurchase(2, 1); }),
            "P5 k0 p1,0,0 f0 lng_confirm_pack_purchase +markup | 6:lng_no_thanks 2:lng_buy$3s");
  // Filled in two steps: 100 goes into "[gems] gems", and the result goes into "buy [pack]?".
  EXPECT_STREQ(popups.received[0]->text.c_str(), "buy 100 gems?");
  // Exactly the price, so the purchase must succeed and leave 0 stars.
  profile.experience.resources[kStars] = 3;
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.experience.getResource(kGems), 100u);
  EXPECT_EQ(profile.experience.getResource(kStars), 0u);
  EXPECT_EQ(popups.lastAnswer.option0, 1) << "purchased";
  // A free pack is bought without a pop-up; once owned, the notice says so.
  EXPECT_EQ(posted([&] { requester.requestPackPurchase(4, 2); }), "posted 0");
  // ZedPack's only item is driver row 1. Owning that item is what makes the second request below
  // find the pack already owned.
  EXPECT_TRUE(profile.unlocks.isItemUnlocked(kUnlockDrivers, 1));
  EXPECT_EQ(posted([&] { requester.requestPackPurchase(4, 2); }),
            "P5 k0 p0,0,0 f0 lng_already_owned_pack +markup | 5:lng_acknowledge*");
}

// The energy pack holds only the Default driver, row 0, so whether the offer is made depends on
// that one unlock.
TEST_F(UiStorePopups, RemoveEnergyOfferOnlyWhileNotOwned) {
  profile.unlocks.removeItem(kUnlockDrivers, 0);  // here row 0 is sold, not the driver a profile starts with
  EXPECT_EQ(posted([&] { requester.requestRemoveEnergyOffer(); }),
            "P1 k0 p3,0,0 f0 lng_upsell_remove_energy +markup | 6:lng_offer_decline 5:lng_shop_title");
  // Giving back the driver is enough to silence the offer, with no purchase of the pack itself.
  profile.unlocks.unlockItem(kUnlockDrivers, 0);
  EXPECT_EQ(posted([&] { requester.requestRemoveEnergyOffer(); }), "posted 0");
}

TEST_F(UiStorePopups, MissedDayNumbersBodyAndLabel) {
  // The profile counts days from 0 and the texts from 1, so day 2 is shown as day 3.
  profile.stats.currentDay = 2;
  KtSharedString label;
  requester.requestDailyChallengeMissed(label, &caller, &caller);
  EXPECT_STREQ(shown().text.c_str(), "missed day 3");
  // The same text goes to two places: the caller's string and the second button of the pop-up.
  EXPECT_STREQ(label.c_str(), "extend to day 3");
  EXPECT_STREQ(shown().buttons[1].label.c_str(), "extend to day 3");
  popups.queue.clear();
  popups.received.clear();
  label.clear();
}

// The perks are collected as 7 and then 9 but listed as 9 and then 7, because the higher sort
// value comes first.
TEST_F(UiStorePopups, PerkSummarySortsTheCollectedOnes) {
  // Answers whether it knows the perk and writes its sort value: 1 for perk 7 and 5 for perk 9.
  // For any other id it answers false and leaves the value alone.
  UiPopupRequest::setPerkSortLookup([](int32_t id, int32_t& value) { return (id == 7 || id == 9) && (value = id == 7 ? 1 : 5, true); });
  common.collectedPerks[0] = 7, common.collectedPerks[1] = 9;
  requester.requestPerkSummary();
  // There are six places; those without a perk hold 0 and come after the sorted ones.
  EXPECT_EQ(std::vector<int32_t>(shown().perkIds, shown().perkIds + 6), (std::vector<int32_t>{9, 7, 0, 0, 0, 0}));
  // The lookup is set on the class and not on one request, so it would outlast this test if it
  // were not taken away.
  UiPopupRequest::setPerkSortLookup(nullptr);
}

} // namespace

namespace {

// Goes round the loop twice: syncing, error, retry, syncing, error, and then out by the quit
// button.
TEST_F(UiPopups, SyncingEndsInTheErrorNoticeWithoutServerTime) {
  // No sync delay: the first update closes; without a server time the error notice follows.
  requester.requestDailyChallengeSync();
  popups.update(0.1f);
  ASSERT_NE(popups.shown(), nullptr);
  EXPECT_EQ(describe(shown()),
            "P1 k20 p1,0,0 f0 lng_daily_challenge_error | 6:lng_daily_challenge_error_quit 0:lng_daily_challenge_error_retry");
  // Retry: the syncing pop-up again, behind nothing.
  ASSERT_TRUE(popups.press(1));
  ASSERT_NE(popups.shown(), nullptr);
  EXPECT_STREQ(shown().textKey, "lng_daily_challenge_syncing");
  // Quit from the pause page goes back one page.
  popups.update(0.1f);
  // The player is put on page 5 with page 4 beneath it, so going back one page can be told apart
  // from going back to the start.
  const int32_t paused[] = {2, 3, 4, 5};
  ASSERT_EQ(MenuPageHistory::instance().replaceStack(paused, 4), 3);
  MenuPageHistory::instance().update(0.0f);
  // The first button quits. It closes the notice and asks the history to go back, which the update
  // below carries out.
  ASSERT_TRUE(popups.press(0));
  MenuPageHistory::instance().update(0.0f);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), 4);
  EXPECT_EQ(popups.shown(), nullptr);
}

// The countdown lives in the pop-up's second text and is renewed by each update, which also closes
// the pop-up once the energy is full.
TEST_F(UiPopups, TheRefillCountdownClosesAtFullEnergy) {
  texts.texts = {{"lng_fe_outofenergy_nextsession", "next [t]"}, {"lng_time_separator_mintosec", ":"}};
  profile.driver.setEnergy(-1, 2);
  // Using one unit is what starts the recharge whose time is counted down here.
  profile.driver.consumeEnergy(-1);
  requester.requestEnergyRefill();
  // Zero until the first update, since the request itself only starts the text.
  EXPECT_STREQ(shown().secondText.c_str(), "next 00:00");
  popups.update(0.5f);
  ASSERT_NE(popups.shown(), nullptr);
  // 10:00 and not 9:59: the half second given to the pop-ups is not taken off the recharge, which
  // the profile keeps.
  EXPECT_STREQ(shown().secondText.c_str(), "next 10:00") << "a 600 s recharge just begun";
  // Fills the energy behind the pop-up's back; the pop-up finds out on its next update and closes
  // without a press.
  profile.driver.rechargeEnergy(-1);
  popups.update(0.5f);
  EXPECT_EQ(popups.shown(), nullptr);
}

} // namespace

namespace {

// Two timers run at once: the delay of 3 s ends the waiting, and the trigger of 1 s asks for the
// time again and again until then.
TEST_F(UiPopups, SyncingWaitsItsDelayAndAsksAgainOnItsTrigger) {
  set("ui.system.dailyChallengeSyncDelay", "3", GameValueCode::kFloat);
  set("ui.system.dailyChallengeSyncTrigger", "1", GameValueCode::kFloat);
  // Loaded before the request, so the pop-up runs with the new delay and trigger.
  common.loadTweakables();
  requester.requestDailyChallengeSync();
  // Five steps of 0.5 s make 2.5 s, short of the delay but past the trigger twice.
  for (int frame = 0; frame < 5; ++frame) popups.update(0.5f);
  EXPECT_STREQ(shown().textKey, "lng_daily_challenge_syncing") << "2.5 s of 3";
  // Each time the trigger is reached, its 1 s is taken off: 2.5 - 2 * 1 = 0.5 is left over.
  EXPECT_FLOAT_EQ(requester.syncRetryTimer, 0.5f) << "asked again at 1 s and 2 s";
  // This step reaches 3.0 s, the full delay. There is still no server time, so the error notice
  // takes over.
  popups.update(0.5f);
  EXPECT_STREQ(shown().textKey, "lng_daily_challenge_error");
}

} // namespace
