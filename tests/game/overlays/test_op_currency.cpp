// The currency plate: a bought pack's flight and the count that follows, counting down, the
// capped texts, the count's sound ended by a hide, a change mid-count, presses only while the
// plate is fully on, and energy regenerating only while it is up.
#include "overlay_composite_world.h"

#include "framework/player.h"
#include "framework/players_system.h"
#include "overlays/op_currency.h"
#include "ui/framework/ui_requests.h"

#include <string>
#include <vector>

namespace {
// The shop categories asked for.
struct ShopRecorder {
  // The cast has no check of its own: it holds because the tests subscribe this method to
  // UiShopRequest::kMessage alone.
  void on(MessageRecord* record) { categories.push_back(static_cast<UiShopRequest*>(record)->category); }
  std::vector<int32_t> categories;
};

constexpr int32_t kCurrency = OverlayPageManager::kCurrency;
// The clock the profile tables read through fixedNow. Nothing puts it back between tests, so a
// test that depends on the time sets it first.
int64_t g_now = 0;
int64_t fixedNow() { return g_now; }

class OpCurrency : public OverlayCompositeWorld {
protected:
  void SetUp() override {
    OverlayCompositeWorld::SetUp();
    // These have to be set before start(), which reads the tweakables. They give the times the
    // tests step through: a flight of 0.25 + 0.5 + 0.25 = 1 s, then a count of 1 s and a bounce of
    // 0.5 s.
    setInt("ui.root_transitions.currencyIntroEndFrame", "30");
    setNumber("ui.root_transitions.currencyIntroSpeed", "1");
    setNumber("ui.currency.countingTime", "1");
    setNumber("ui.currency.bounceTime", "0.5");
    setNumber("ui.currency.transitionIntroTime", "0.25");
    setNumber("ui.currency.transitionMoveTime", "0.5");
    setNumber("ui.currency.transitionOutroTime", "0.25");
    tables.driverCount = 1, tables.energyCapacity[0] = 5, tables.otherDriverUnlocked = 1;
    tables.rechargePeriod = 100, tables.now = &fixedNow;
    lead.profile = &profile;
    profile.driver.driver = 0;
    players.setLeadPlayer(&lead);
  }
  void TearDown() override {
    // The lead player is taken out before the base tears down, so players no longer points at lead
    // while the rest goes.
    players.setLeadPlayer(nullptr);
    OverlayCompositeWorld::TearDown();
  }
  // A balance set before this call is what the plate shows from the start, with no count towards
  // it; one changed afterwards is counted to.
  void startPlate() {
    start();
    attachTouches();
    // Only these five are bound. The other entries of named stay null, so a test that needs
    // another control adds its index here first.
    for (int32_t i : {OP_Currency::kStarText, OP_Currency::kStarTextRoot, OP_Currency::kPlayerRoot, OP_Currency::kRootAnim,
                      OP_Currency::kVipOff})
      named[i] = &bindChild(screenOf(kCurrency), kNames[i]);
    // The bar comes first because the three children are bound under it rather than under the
    // screen.
    starsBar = &bindAs<UiControlCurrencyElement>(kCurrency, "stars_bar");
    hitbox = &bindChild(*starsBar, "hitbox");
    count = &bindChild(*starsBar, "count");
    plus = &bindChild(*starsBar, "plus_icon");
    overlays().showOverlay(kCurrency);
  }
  // Up to the end of the intro (30 frames at speed 1).
  void fullyOn() {
    frame(0.5f);
    ASSERT_EQ(plate().getState(), UiPage::kActive);
  }
  OP_Currency& plate() { return *overlay<OP_Currency>(kCurrency); }
  // A reference into the profile: writing it is the whole purchase or spend, and the plate finds
  // the new balance by itself in a later frame.
  uint32_t& stars() { return profile.experience.resources[3]; }
  uint32_t& gems() { return profile.experience.resources[4]; }
  // The stars text after each step of dt.
  std::vector<std::string> counts(const std::vector<float>& steps) {
    std::vector<std::string> seen;
    // A step of 0 lets the plate notice a new balance and begin the count without moving it.
    for (float dt : steps) frame(dt), seen.push_back(plate().getCountText(OP_Currency::kStars));
    return seen;
  }

  // Indexed by OP_Currency's control constants, so the order must match them: a name moved here
  // would be bound under the wrong constant.
  static constexpr const char* kNames[OP_Currency::kControls] = {
      "root_anim",   "stars_bar",    "gems_bar",          "energy_bar",            "vip_root",       "vip_off",
      "vip_on",      "player_root",  "player_matrix",     "player_level",          "player_level_dlc", "player_cc",
      "player_panel", "player_background", "player_background_dlc", "player_button", "star_text_root", "star_text_anim",
      "star_text",   "gems_text_root", "gems_text_anim",  "gems_text"};
  // profile is built from the address of tables, so tables stays declared ahead of it.
  ProfileTables tables;
  PlayerProfile profile{&tables};
  Player lead;
  PlayersSystem players;
  ChildControl* named[OP_Currency::kControls] = {};
  UiControlCurrencyElement* starsBar = nullptr;
  ChildControl* hitbox = nullptr;
  ChildControl* count = nullptr;
  ChildControl* plus = nullptr;
};

TEST_F(OpCurrency, ABoughtPackFliesInThenCountsUpWithItsCues) {
  stars() = 1000;
  startPlate();
  fullyOn();
  UiCurrencyTransitionRequest flight;
  // The request only describes the flight. The balance is raised separately below, and the count
  // ends at 1500 rather than 2000, so the 500 is added once.
  flight.position[0] = 640.0f, flight.position[1] = 500.0f, flight.currency = 1, flight.amount = 500;
  uiPostRequest(bus, flight);
  stars() += 500;
  frame(0.25f);
  EXPECT_EQ(named[OP_Currency::kStarText]->text, "500");
  EXPECT_EQ(named[OP_Currency::kStarText]->getShown(), 1);
  EXPECT_EQ(named[OP_Currency::kStarTextRoot]->overrideName, "Effects.Currency");
  EXPECT_EQ(plate().getCountText(OP_Currency::kStars), std::string("1000")) << "the counter waits for the flight";
  EXPECT_EQ(counts({0.5f}), std::vector<std::string>{"1000"});
  EXPECT_EQ(cuesPlayed(293), 0u);
  // the flight lands and the count starts in that update: a second's count, then half a second's bounce
  EXPECT_EQ(counts({0.25f, 0.5f, 0.5f}), (std::vector<std::string>{"1125", "1375", "1500"}));
  // The landing step already counts its own 0.25 s: 1000 + 500 * 0.25 = 1125, then 1375 at 0.75 s.
  // The third step reaches 1.25 s, which is the whole count and half of the bounce.
  EXPECT_EQ(cuesPlayed(294), 0u) << "still bouncing";
  EXPECT_EQ(counts({0.25f}), std::vector<std::string>{"1500"});
  EXPECT_EQ(named[OP_Currency::kStarText]->getShown(), 0);
  EXPECT_EQ(cuesPlayed(293), 1u);
  EXPECT_EQ(cuesPlayed(294), 1u) << "the stop cue once the bounce is over";
  EXPECT_EQ(count->text, "1500") << "the element's count shows it";
}

TEST_F(OpCurrency, ASpendCountsDownWithoutTheStartCue) {
  stars() = 3000;
  startPlate();
  fullyOn();
  stars() = 1000;
  // The zero step starts the count at 3000, and each 0.5 s takes off half of the 2000 spent. The
  // last step is the bounce, after which the stop cue comes even though no start cue was played.
  EXPECT_EQ(counts({0.0f, 0.5f, 0.5f, 0.5f}), (std::vector<std::string>{"3000", "2000", "1000", "1000"}));
  EXPECT_EQ(cuesPlayed(293), 0u);
  EXPECT_EQ(cuesPlayed(294), 1u);
}

TEST_F(OpCurrency, LargeBalancesAreCappedAndGrouped) {
  // Stars are capped at 999 999 and gems at 99 999. The plus marks a value above its cap, so
  // 999999 itself shows without one. Four digits stay together, five or more are grouped.
  const struct Case {
    uint32_t value;
    bool stars;
    const char* text;
  } cases[] = {
      {9999, true, "9999"},       {12345, true, "12 345"},    {999999, true, "999 999"},
      {1234567, true, "+999 999"}, {99999, false, "99 999"},  {123456, false, "+99 999"},
  };
  for (const Case& c : cases) {
    KtSharedString text;
    KtSharedString::setAllocator(&stringPool);
    OP_Currency::formatCount(text, c.value, c.stars);
    EXPECT_STREQ(text.c_str(), c.text) << c.value;
  }
  stars() = 1234567, gems() = 123456;
  startPlate();
  EXPECT_STREQ(plate().getCountText(OP_Currency::kStars), "+999 999");
  EXPECT_STREQ(plate().getCountText(OP_Currency::kGems), "+99 999");
}

TEST_F(OpCurrency, HidingDuringACountStopsItsSound) {
  gems() = 10;
  startPlate();
  fullyOn();
  gems() = 60;
  frame(0.25f);
  EXPECT_EQ(cuesPlayed(291), 1u);
  // The hide comes 0.25 s into the count and the frames after it add 1 s. Count and bounce
  // together need 1.5 s, so at 1.25 s the stop cue can only come from the hide.
  overlays().hideOverlay(kCurrency);
  frames(2, 0.5f);
  ASSERT_EQ(plate().getState(), UiPage::kIdle);
  EXPECT_EQ(cuesPlayed(292), 1u);
}

TEST_F(OpCurrency, AChangeMidCountRestartsFromThePreviousTarget) {
  stars() = 1000;
  startPlate();
  fullyOn();
  stars() = 2000;
  EXPECT_EQ(counts({0.0f, 0.5f}), (std::vector<std::string>{"1000", "1500"}));
  stars() = 3000;
  // The count had reached 1500 on its way to 2000. The new balance makes it jump to 2000, its old
  // target, and take a fresh second from there: 2500 halfway, then 3000.
  EXPECT_EQ(counts({0.0f, 0.5f, 0.5f}), (std::vector<std::string>{"2000", "2500", "3000"}));
  EXPECT_EQ(cuesPlayed(293), 1u) << "one sound for the whole count";
}

TEST_F(OpCurrency, PressesCountOnlyWhileThePlateIsFullyOn) {
  startPlate();
  // Stays set to the end of the test, so it is the plate's state that decides whether a tap
  // counts.
  hitbox->hit = true;
  ShopRecorder recorder;
  std::vector<int32_t>& shops = recorder.categories;
  MessageDelegate shopDelegate(MessageDelegate::Callback::fromMember(&recorder, &ShopRecorder::on));
  ASSERT_EQ(bus.subscribe(UiShopRequest::kMessage, &shopDelegate), 0);
  tap(0.05f);
  EXPECT_EQ(plate().getState(), UiPage::kOn);
  EXPECT_EQ(plate().pollPressedElement(), -1) << "turning on";
  frame(0.5f);
  tap(0.0f);
  EXPECT_EQ(plate().pollPressedElement(), OP_Currency::kHandled);
  EXPECT_EQ(shops, std::vector<int32_t>{2}) << "the stars plate opens the shop's stars";
  overlays().hideOverlay(kCurrency);
  tap(0.0f);
  EXPECT_EQ(plate().pollPressedElement(), -1) << "turning off";
  plate().setElementsEnabled(false);
  frame(0.0f);
  EXPECT_FALSE(plate().isElementEnabled(OP_Currency::kStars));
  EXPECT_FLOAT_EQ(named[OP_Currency::kVipOff]->frame, 1.0f / 6.0f) << "the badge greyed with the elements";
  starsBar->setSelected(false);
  EXPECT_FLOAT_EQ(plus->frame, 1.0f / 6.0f) << "a disabled element's plus stays greyed";
  // The delegate is a local while the bus belongs to the fixture, so it has to leave the bus
  // before the test body ends.
  bus.unsubscribe(shopDelegate.hash, &shopDelegate);
}

TEST_F(OpCurrency, TheHelpButtonsPollFallsBackToThePlateOnceAFrame) {
  startPlate();
  hitbox->hit = true;
  ShopRecorder recorder;
  MessageDelegate shopDelegate(MessageDelegate::Callback::fromMember(&recorder, &ShopRecorder::on));
  ASSERT_EQ(bus.subscribe(UiShopRequest::kMessage, &shopDelegate), 0);
  frame(0.5f);
  EXPECT_EQ(overlays().getPressedHelpButton(), -1) << "no help button and no plate press";
  tap(0.0f);
  // two pages asking in one frame: the plate's press is handled once and both see it
  EXPECT_EQ(overlays().getPressedHelpButton(), OP_Currency::kHandled);
  EXPECT_EQ(overlays().getPressedHelpButton(), OP_Currency::kHandled);
  EXPECT_EQ(recorder.categories, std::vector<int32_t>{2});
  bus.unsubscribe(shopDelegate.hash, &shopDelegate);
}

TEST_F(OpCurrency, EnergyRegeneratesOnlyWhileThePlateIsUp) {
  profile.driver.energy[0] = 2, profile.driver.rechargeStart[0] = 1000;
  g_now = 1250;  // two and a half periods since the recharge began
  startPlate();
  overlays().hideOverlay(kCurrency);
  frames(2, 1.0f);
  ASSERT_EQ(plate().getState(), UiPage::kIdle);
  EXPECT_EQ(profile.driver.energy[0], 2) << "nothing while the plate is away";
  overlays().showOverlay(kCurrency);
  frame(0.1f);
  // 250 elapsed at a period of 100 is two whole periods, so 2 becomes 4. The half period left over
  // adds nothing, and the capacity of 5 is not reached.
  EXPECT_EQ(profile.driver.energy[0], 4);
}
} // namespace
