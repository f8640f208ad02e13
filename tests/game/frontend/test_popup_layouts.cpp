// The pop-ups with panels of their own, posted by the requester as the game posts them: out of
// energy, retry, skip level, VIP details, welcome pack and championships. Each layout's children
// are read through the overlay, one table per layout and language.
#include "game/overlays/popup_test_world.h"

#include "../ui/ui_test_world.h"
#include "framework/database/database.h"
#include "framework/players_system.h"
#include "frontend/shop/shop_helpers.h"
#include "overlays/popup_layouts_progress.h"
#include "progression/tables/player_level_table.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// A typical test sets game values, calls begin(), binds the children its layout looks up, posts a
// request and steps frames until the pop-up can be read. The children stay bound from case to
// case, so a later case also shows whether the layout undoes what an earlier one left on them. A
// case has to end with close() or settle() before the next request.
class PopupLayoutsTest : public PopupTestWorld {
protected:
  void SetUp() override {
    PopupTestWorld::SetUp();
    // A borrowed pointer: the fixture does not delete lead, and does not use it again once
    // TearDown() has emptied players.
    lead = players.createLeadPlayer();
    UiFlow::instance().phase = UiFlow::kFrontEnd;
  }
  void TearDown() override {
    // The language override, the flow phase and the localiser live outside the fixture, so they
    // are put back here; otherwise the next test would start with what this one left.
    shop_helpers::setLanguageOverride(-1);
    UiFlow::instance().phase = UiFlow::kFrontEnd;
    // The localiser is a member of this fixture and is destroyed with it, so UiCommon must drop
    // the pointer first. The null check covers a test that stopped before begin() had started the
    // UI.
    if (UiCommon::instance() != nullptr) UiCommon::instance()->setLocaliser(nullptr);
    players.removeAllPlayers();
    database.reset();
    PopupTestWorld::TearDown();
  }
  void begin() {
    startWithInput();
    UiFlow::instance().phase = UiFlow::kFrontEnd;  // the UI's start leaves the phase to the flow
    // The start is expected to have made UiCommon by now, which is why the texts are installed
    // here and not in SetUp().
    ASSERT_NE(UiCommon::instance(), nullptr);
    UiCommon::instance()->setLocaliser(&texts);
  }
  // The children by name, as recording controls (markers keep a world position).
  RecordingControl& at(const char* name) {
    // The first use of a name binds a marker at the origin, and later uses return that same
    // object. Markers bound with bindMarker() directly are not in this map, so asking at() for one
    // of those names would bind it a second time.
    auto found = children.find(name);
    if (found != children.end()) return *found->second;
    return *(children[name] = &bindMarker(name, 0.0f, 0.0f));
  }
  RecordingButton& button(const char* name) {
    // Buttons have a map of their own, so a name should go through button() or at() but not both,
    // or two controls would be bound under it.
    auto found = buttons.find(name);
    if (found != buttons.end()) return *found->second;
    return *(buttons[name] = &bindButton(name));
  }
  // Frames until the pop-up is active, at most a bound.
  void untilActive() {
    // Reaching the bound of 60 steps is not reported here. The loop simply ends, and the caller's
    // next check has to show that the pop-up did not become active.
    for (int i = 0; i < 60 && popup().getState() != UiPage::kActive; ++i) step();
  }
  void close() {
    // The loops over a table end a case with this, so that the next request does not meet the
    // pop-up of the previous one.
    popup().cancelAll();
    settle();
  }
  // Reading goes through at(), so a misspelt or unbound name is bound on the spot and gives a new
  // marker's own state instead of an error.
  bool shown(const char* name) { return at(name).getShown() != 0; }
  // Binds the children before a pop-up is shown, as a package loads them.
  void bindAll(std::initializer_list<const char*> names) {
    // The result is dropped because the binding itself is what counts. A child first bound by an
    // expectation would come after the layout had already run.
    for (const char* name : names) (void)at(name);
  }

  PlayersSystem players;
  std::unique_ptr<Database> database;
  // Declared after database and so destroyed before it, although the Database is built on this
  // pool. TearDown() therefore resets database explicitly and must go on doing so.
  KtFailingPool databasePool{KtMemorySystem::getDefault()};
  Player* lead = nullptr;
  UiPopupRequester requester;
  // Where a test expects a raw lng_ key on a control, that key has no entry here.
  UiTestTexts texts;
  // Requests take its address, so it is a member and outlives the body of the test.
  UiPopupButtonCallback answer = UiPopupButtonCallback::fromFunction(&noAnswer);
  std::map<std::string, MarkerControl*> children;
  std::map<std::string, RecordingButton*> buttons;
};

// ----- out of energy -----

TEST_F(PopupLayoutsTest, TheEnergyCountdownReadsMinutesThenHoursAndTicksOnANewSecond) {
  begin();
  texts.texts = {{"lng_fe_outofenergy_nextsession", "Next in [time]"}, {"lng_time_separator_mintosec", "m"},
                 {"lng_time_separator_hourtosec", "h"}};
  struct Case {
    float seconds;
    const char* text;
    bool ticks;
  };
  // The fraction is dropped, so 59.5 still reads 59. Hours appear from 3600 on: 7384 is 2 * 3600 +
  // 3 * 60 + 4 and reads 02h03m04. The rows depend on their order, because the tick compares the
  // last digit with that of the call before: 59 to 59.5 keeps the 9 and is silent, 58 to 3599 goes
  // from 8 to 9 and ticks. A new row that should tick needs a different last digit from the row
  // above it.
  const Case cases[] = {
      {59.0f, "Next in 00m59", true},      {59.5f, "Next in 00m59", false},  // the same second
      {58.0f, "Next in 00m58", true},      {3599.0f, "Next in 59m59", true},
      {3600.0f, "Next in 01h00m00", true}, {7384.0f, "Next in 02h03m04", true},
      {0.0f, "Next in 00m00", true},
  };
  KtSharedString text;
  // 30 ends in 0 and the first row in 9, so the first row ticks whatever digit an earlier test
  // left behind.
  PopupLayoutEnergy::formatEnergyCountdown(30.0f, text);  // the last digit is kept for the whole program
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // The count runs on through the loop, so a row is compared with its own starting value. An
    // increase is enough; how many cues were added is not checked.
    const uint32_t before = cuesPlayed(387);
    PopupLayoutEnergy::formatEnergyCountdown(c.seconds, text);
    EXPECT_STREQ(text.c_str(), c.text);
    EXPECT_EQ(cuesPlayed(387) > before, c.ticks);
  }
  text.clear();
}

TEST_F(PopupLayoutsTest, TheEnergyPanelByKindAndItsCloseOnceEnergyIsBack) {
  // One driver with a capacity of three and a recharge period of 3600: at zero energy there is
  // time left to wait, which keeps the pop-up open in the cases below.
  players.tables().driverCount = 1;
  players.tables().energyCapacity[0] = 3;
  players.tables().rechargePeriod = 3600;
  begin();
  for (const char* name : {"energy_option1_panel", "energy_option2_panel", "energy_option3_panel", "energy_button_cancel"}) (void)button(name);
  bindAll({"root_energy", "energy_panel_top_short", "energy_panel_mid_short", "energy_panel_bottom_short", "energy_panel_tint_short",
           "energy_panel_top", "energy_panel_mid", "energy_panel_bottom", "energy_panel_tint", "energy_option1_icon", "energy_text_title"});
  struct Case {
    int32_t hidePractise;
    bool shortPanel;
    int32_t options;  // shop buttons bound
  };
  // With hidePractise at 1 one of the three options goes, so two buttons are bound and the short
  // panel pieces replace the full ones. The checks below cover both sets, the shown and the
  // hidden.
  for (const Case& c : {Case{0, false, 3}, Case{1, true, 2}}) {
    SCOPED_TRACE(c.hidePractise);
    // Unlimited energy would close the pop-up in its first active frame, so it is switched off
    // before the panel is examined.
    lead->profile->driver.infinite = 0;
    lead->profile->driver.setEnergy(0, 0);  // empty, recharging for an hour
    requester.requestOutOfEnergy(&answer, nullptr, c.hidePractise);
    untilActive();
    ASSERT_EQ(popup().getState(), UiPage::kActive);
    EXPECT_TRUE(shown("root_energy"));
    for (const char* piece : {"energy_panel_top_short", "energy_panel_mid_short", "energy_panel_bottom_short", "energy_panel_tint_short"})
      EXPECT_EQ(shown(piece), c.shortPanel) << piece;
    for (const char* piece : {"energy_panel_top", "energy_panel_mid", "energy_panel_bottom", "energy_panel_tint"})
      EXPECT_EQ(shown(piece), !c.shortPanel) << piece;
    EXPECT_EQ(shown("energy_option1_icon"), !c.shortPanel);
    EXPECT_EQ(at("energy_text_title").text, "lng_fe_outofenergy_title");
    EXPECT_EQ(at("energy_text_title").layer, 48 + 2);
    // An option that is not offered has no button logic on its control. The count falls from 3 to
    // 2 between the cases, so this also needs the first pop-up to have let go of its buttons.
    int32_t bound = 0;
    for (const char* name : {"energy_option1_panel", "energy_option2_panel", "energy_option3_panel"})
      if (button(name).getButton() != nullptr) {
        ++bound;
        EXPECT_EQ(button(name).layer, 48 + 3) << name;
      }
    EXPECT_EQ(bound, c.options);
    EXPECT_NE(button("energy_button_cancel").getButton(), nullptr);
    step();
    EXPECT_EQ(popup().getState(), UiPage::kActive) << "no energy and time left: it stays";
    // A single unit is enough. The step before left the pop-up open, so the energy is looked at
    // again while it is active and not just when it opens.
    lead->profile->driver.setEnergy(0, 1);
    step();
    EXPECT_EQ(popup().getState(), UiPage::kOff) << "energy again: it closes, cancelled";
    settle();
  }
  // unlimited energy: gone in its first active frame
  lead->profile->driver.infinite = 1;
  // The request is not turned down: the pop-up still becomes active, and it is the next step that
  // closes it.
  requester.requestOutOfEnergy(&answer, nullptr, 0);
  for (int i = 0; i < 60 && popup().getState() != UiPage::kActive; ++i) step();
  ASSERT_EQ(popup().getState(), UiPage::kActive);
  step();
  EXPECT_EQ(popup().getState(), UiPage::kOff);
  settle();
}

// ----- retry -----

TEST_F(PopupLayoutsTest, TheRetryStickerByKindAndLanguage) {
  begin();
  // requestRetryWithCoins(120, 60) asks 60 where the usual price is 120, so [n] becomes 100 * (120
  // - 60) / 120 = 50.
  texts.texts = {{"lng_shop_percentage_off", "[n]% OFF"}};
  for (const char* name : {"retry_button_cancel", "retry_button_select"}) (void)button(name);
  bindAll({"root_retry", "retry_sticker_reduced_large", "retry_sticker_reduced_small", "retry_sticker_free_large", "retry_sticker_free_small",
           "retry_sticker_reduced_icon", "retry_sticker_free_icon", "retry_offer_text_price"});
  struct Case {
    int32_t kind;
    int32_t language;
    const char* shownSticker;
    const char* hiddenSticker;
    const char* text;
  };
  // The two kinds have separate language rules: language 5 takes the large sticker with kind 15
  // and the small one with kind 16, so a row for one kind says nothing about the other.
  const Case cases[] = {
      {15, 0, "retry_sticker_reduced_large", "retry_sticker_reduced_small", "50% OFF"},
      {15, 2, "retry_sticker_reduced_small", "retry_sticker_reduced_large", "50% OFF"},
      {15, 5, "retry_sticker_reduced_large", "retry_sticker_reduced_small", "50% OFF"},
      {15, 8, "retry_sticker_reduced_small", "retry_sticker_reduced_large", "50% OFF"},
      {16, 0, "retry_sticker_free_large", "retry_sticker_free_small", "lng_free_dash"},
      {16, 5, "retry_sticker_free_small", "retry_sticker_free_large", "lng_free_dash"},
      {16, 7, "retry_sticker_free_small", "retry_sticker_free_large", "lng_free_dash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " language " + std::to_string(c.language));
    shop_helpers::setLanguageOverride(c.language);
    // The kind is not passed on. It selects the request here and the expectations below, so a
    // further kind would need a branch of its own; as written, anything but 15 asks with gems.
    if (c.kind == 15) requester.requestRetryWithCoins(120, 60, &answer, &answer);
    else requester.requestRetryWithGems(5, 0, &answer, &answer, nullptr);
    untilActive();
    EXPECT_TRUE(shown("root_retry"));
    EXPECT_TRUE(shown(c.shownSticker));
    // The markers carry over between cases. The second row hides the large sticker that the first
    // row showed, so the layout has to hide the other size itself and not just show its own.
    EXPECT_FALSE(shown(c.hiddenSticker));
    EXPECT_EQ(at(c.shownSticker).text, c.text);
    EXPECT_EQ(at(c.kind == 15 ? "retry_sticker_reduced_icon" : "retry_sticker_free_icon").overrideName, "Stickers.Red");
    EXPECT_EQ(shown("retry_offer_text_price"), c.kind == 15);
    if (c.kind == 15) {
      EXPECT_EQ(at("retry_offer_text_price").text, "120") << "the usual price";
    }
    EXPECT_NE(button("retry_button_cancel").getButton(), nullptr);
    EXPECT_NE(button("retry_button_select").getButton(), nullptr);
    close();
  }
}

TEST_F(PopupLayoutsTest, NoPlayAssistEquippedShowsThreeEmptyMarkersOnTheirRow) {
  begin();
  // The layout takes x from these three markers but not y: their 7 is expected in neither case, so
  // copying the whole position would fail. Kind 15 sits at y 0, and kind 16 takes 55 from the
  // middle marker, whose own x of 0 is not used.
  bindMarker("retry_null_1", 10.0f, 7.0f);
  bindMarker("retry_null_2", 20.0f, 7.0f);
  bindMarker("retry_null_3", 30.0f, 7.0f);
  bindMarker("retry_null_middle", 0.0f, 55.0f);
  // The empty part stands for the bonus marker itself, so this binds twelve children: three
  // bonuses, each with a frame, an empty picture and an icon.
  for (const char* part : {"", "_frame", "_empty", "_icon"})
    for (int32_t b = 1; b <= 3; ++b) (void)at(("retry_bonus_" + std::to_string(b) + part).c_str());
  struct Case {
    int32_t kind;
    float y;  // kind 16 sits on the middle marker's row
  };
  for (const Case& c : {Case{15, 0.0f}, Case{16, 55.0f}}) {
    SCOPED_TRACE(c.kind);
    if (c.kind == 15) requester.requestRetryWithCoins(120, 60, &answer, &answer);
    else requester.requestRetryWithGems(5, 0, &answer, &answer, nullptr);
    untilActive();
    for (int32_t b = 1; b <= 3; ++b) {
      const std::string bonus = "retry_bonus_" + std::to_string(b);
      SCOPED_TRACE(bonus);
      EXPECT_TRUE(shown(bonus.c_str()));
      EXPECT_EQ(at(bonus.c_str()).overrideName, "DefaultPosition");
      EXPECT_TRUE(shown((bonus + "_frame").c_str()));
      EXPECT_TRUE(shown((bonus + "_empty").c_str()));
      EXPECT_FALSE(shown((bonus + "_icon").c_str()));
      // at() binds through bindMarker() alone, so the control is known to be a MarkerControl;
      // static_cast does not check it.
      auto& marker = static_cast<MarkerControl&>(at(bonus.c_str()));
      // The matrix is worth reading only once the layout has placed the marker, so the test stops
      // here if it has not. Bonus 2 should then stand at x = 10 * 2 = 20, the x of retry_null_2.
      ASSERT_TRUE(marker.placed);
      EXPECT_FLOAT_EQ(marker.matrix.col[3].x, 10.0f * static_cast<float>(b));
      EXPECT_FLOAT_EQ(marker.matrix.col[3].y, c.y);
    }
    close();
  }
}

// ----- skip level -----

TEST_F(PopupLayoutsTest, TheSkipBarSitsAtItsLevelsProgressAndFullAtTheTop) {
  set("player.requiredXp", GameValueCode::kIntList,
      "0,100,250,450,700,1000,1350,1750,2200,2700,3250,3850,4500,5200,5950,6750,7600,8500,9450,10450,11500,12600,"
      "13750,14950,16200,17500,18850,20250,21700,23200");
  set("player.numPips", GameValueCode::kIntList, "0,2,2,2,2,2,3,3,3,3,3,3,4,4,4,4,4,4,5,5,5,5,5,5,6,6,6,6,6,6");
  set("player.displayCc", GameValueCode::kIntList,
      "50,55,60,65,70,75,80,85,90,95,100,105,110,115,120,125,130,135,140,145,150,155,160,165,170,175,180,185,190,200");
  // The player lists above have to be set before load(). They have 30 entries, for levels 0 to 29,
  // so level 29 has no next threshold to measure progress against.
  PlayerLevelTable levels;
  levels.load();
  begin();
  // The bar moves between these two nodes. At level 1 with 175 XP, (175 - 100) / (250 - 100) = 0.5
  // of the level is done, so it stands at 0.5 * 200 = 100. At level 29 it is expected on the full
  // node, although 23200 is just the XP at which that level starts.
  bindMarker("skip_level_bar_node_empty", 0.0f, 0.0f);
  bindMarker("skip_level_bar_node_full", 200.0f, 0.0f);
  auto& bar = static_cast<MarkerControl&>(at("skip_level_bar"));
  bindAll({"root_skip", "skip_text_body"});
  struct Case {
    uint32_t level, xp;
    float x;
  };
  // level 1 runs from 100 to 250 XP; level 29 is the top
  for (const Case& c : {Case{1, 175, 100.0f}, Case{1, 100, 0.0f}, Case{29, 23200, 200.0f}}) {
    SCOPED_TRACE(c.level);
    // The request is made at level 1 whatever the case before left in the profile. The expected
    // positions belong to the values written after it, so the layout has to read the profile when
    // it is shown, not when it is asked for.
    lead->profile->driver.level.level = 1, lead->profile->driver.level.experience = 100;
    requester.requestSkipLevel();
    // the top is reached between the request and its showing
    lead->profile->driver.level.level = c.level, lead->profile->driver.level.experience = c.xp;
    untilActive();
    EXPECT_TRUE(shown("root_skip"));
    EXPECT_EQ(at("skip_text_body").text, "lng_skip_level_title");
    ASSERT_TRUE(bar.placed);
    EXPECT_FLOAT_EQ(bar.matrix.col[3].x, c.x);
    EXPECT_EQ(bar.overrideName, "DefaultPosition");
    close();
  }
}

// ----- boss and cup updates -----

TEST_F(PopupLayoutsTest, ABossReadyPopupShowsTheVersusLineOrTheStarsStillNeeded) {
  set("events.Cups._Cup_instancebitmask0_", GameValueCode::kUnsigned, "1");
  set("events.Cups.Cup_0._metadata_", GameValueCode::kString, "Bronze");
  set("events.Cups.Cup_0.boss", GameValueCode::kString, "Hog");
  set("events.Cups.Cup_0.localisation_title", GameValueCode::kString, "lng_cup_bronze");
  begin();
  (void)button("unlock_button_select");
  bindAll({"root_unlock", "unlock_text_title", "unlock_text_versus", "unlock_text_body1", "unlock_text_body2", "unlock_text_stars",
           "unlock_panel_star", "unlock_text_unlock"});
  struct Case {
    // Held as text because set() takes its values as text. With no stars earned, the number still
    // needed equals the requirement: 6 - 0 = 6. A requirement of 0 is already met and gives the
    // versus line.
    const char* requirement;  // the cup's stars; the player has none
    const char* title;
    bool versus;
    const char* stars;
  };
  for (const Case& c : {Case{"0", "lng_fe_unlocked_boss", true, ""}, Case{"6", "lng_fe_unlocked_boss_locked", false, "6"}}) {
    SCOPED_TRACE(c.requirement);
    set("events.Cups.Cup_0.star_requirement", GameValueCode::kInt, c.requirement);
    // The cup data has to be loaded again after star_requirement changes. Resetting first destroys
    // the old Database before the new one is constructed; the assignment alone would have both
    // alive for a moment.
    database.reset();
    database = std::make_unique<Database>(&databasePool);
    database->load(values.get());
    requester.requestBossReady(nullptr, 0);
    untilActive();
    EXPECT_TRUE(shown("root_unlock"));
    EXPECT_EQ(at("unlock_text_title").text, c.title);
    // The versus line and body2 belong to the unlocked boss, body1 and the star parts to the
    // locked one. Both groups are checked in both cases, since the second starts with what the
    // first left shown.
    EXPECT_EQ(shown("unlock_text_versus"), c.versus);
    EXPECT_EQ(shown("unlock_text_body2"), c.versus);
    EXPECT_EQ(shown("unlock_text_body1"), !c.versus);
    EXPECT_EQ(shown("unlock_text_stars"), !c.versus);
    EXPECT_EQ(shown("unlock_panel_star"), !c.versus);
    if (!c.versus) {
      EXPECT_EQ(at("unlock_text_stars").text, c.stars);
      EXPECT_EQ(at("unlock_text_unlock").text, "lng_fe_unlocked_cup_boxout");
    }
    EXPECT_NE(button("unlock_button_select").getButton(), nullptr);
    close();
  }
  // the cup update names the cup; the last cup's warning has its own title
  requester.requestBossWaiting(nullptr, 0);
  untilActive();
  // The Database from the last case above is still in place, and this is the localisation_title
  // set for Cup_0.
  EXPECT_EQ(at("unlock_text_title").text, "lng_cup_bronze");
  EXPECT_TRUE(shown("unlock_text_body1"));
  close();
  requester.requestBossWarning(nullptr);
  untilActive();
  EXPECT_EQ(at("unlock_text_title").text, "lng_fe_tutorial_update_sessions_done_title");
  close();
}

// ----- offers -----

TEST_F(PopupLayoutsTest, AVipPlayerSeesOnlyOkAndNoHowTo) {
  begin();
  for (const char* name : {"vip_button_ok", "vip_button_cancel", "vip_button_accept"}) (void)button(name);
  bindAll({"root_vip", "vip_text_how_header", "vip_text_how_body", "vip_text_header1", "vip_panel_dot5_on", "vip_panel_dot5_off"});
  struct Case {
    uint8_t vip;
    std::vector<const char*> bound;
    bool howTo;
  };
  // The VIP case comes first, so the second one also needs the ok button released and the two
  // how-to texts shown again.
  const Case cases[] = {{1, {"vip_button_ok"}, false}, {0, {"vip_button_cancel", "vip_button_accept"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.vip));
    lead->profile->unlocks.isVip = c.vip;
    requester.requestVipDetails();
    untilActive();
    EXPECT_TRUE(shown("root_vip"));
    for (const char* name : {"vip_button_ok", "vip_button_cancel", "vip_button_accept"}) {
      bool expected = false;
      // Compares the characters, since == on two const char* would compare addresses.
      for (const char* b : c.bound) expected = expected || std::string(b) == name;
      EXPECT_EQ(button(name).getButton() != nullptr, expected) << name;
    }
    EXPECT_EQ(shown("vip_text_how_header"), c.howTo);
    EXPECT_EQ(shown("vip_text_how_body"), c.howTo);
    EXPECT_EQ(at("vip_text_header1").text, "lng_vip_spinner_title");
    EXPECT_TRUE(shown("vip_panel_dot5_on"));
    EXPECT_FALSE(shown("vip_panel_dot5_off"));
    close();
  }
}

TEST_F(PopupLayoutsTest, TheWelcomePackDressesByTheDriverAndLanguage) {
  begin();
  bindAll({"root_offer", "offer_text_header1", "offer_panel_image", "offer_text_sticker_large", "offer_text_sticker_small", "offer_sticker",
           "offer_panel_free"});
  struct Case {
    uint8_t female;
    int32_t language;
    const char* title;
    const char* image;
    const char* sticker;
  };
  // The driver decides title and image, the language the sticker size: rows two and three differ
  // in language alone and go from the large field to the small one.
  const Case cases[] = {
      {0, 0, "lng_driver_title_wizard_leg", "WelcomeOffer.Male", "offer_text_sticker_large"},
      {1, 0, "lng_driver_title_wizard_leg_f", "WelcomeOffer.Female", "offer_text_sticker_large"},
      {1, 2, "lng_driver_title_wizard_leg_f", "WelcomeOffer.Female", "offer_text_sticker_small"},
      {0, 5, "lng_driver_title_wizard_leg", "WelcomeOffer.Male", "offer_text_sticker_large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.female) + " language " + std::to_string(c.language));
    lead->profile->driver.female = c.female;
    shop_helpers::setLanguageOverride(c.language);
    requester.requestWelcomePackOffer(nullptr);
    // Stops at the first state after idle. untilActive() would step past the one frame in which
    // this offer can be read, because the next step closes it.
    for (int i = 0; i < 10 && popup().getState() == UiPage::kIdle; ++i) step();
    ASSERT_EQ(popup().getState(), UiPage::kOn);
    EXPECT_TRUE(shown("root_offer"));
    EXPECT_EQ(at("offer_text_header1").text, c.title);
    EXPECT_EQ(at("offer_panel_image").overrideName, c.image);
    EXPECT_TRUE(shown(c.sticker));
    EXPECT_EQ(at(c.sticker).text, "lng_shop_hot_deal");
    EXPECT_EQ(at("offer_sticker").overrideName, "Stickers.Red");
    EXPECT_FALSE(shown("offer_panel_free"));
    // no time left on this offer: it closes in its first frame, answered
    step();
    EXPECT_EQ(popup().getState(), UiPage::kOff);
    // The wait at the top of the case runs while the state is kIdle, so the pop-up has to be back
    // there first. Left at kOff, the wait would end at once and the assert after it would fail.
    settle();
  }
}

TEST_F(PopupLayoutsTest, TheChampionshipHowToNamesTheLevelAfterTheRequirement) {
  setInt("events.FantasyCups.levelRequirement", "9");
  begin();
  // With a requirement of 9, [number] becomes 9 + 1 = 10. The [b] and [/b] marks become the gold
  // and white style tags around it.
  texts.texts = {{"lng_championships_popup_how", "Reach [b]level [number][/b]"}};
  for (const char* name : {"dlc_button_left", "dlc_button_right"}) (void)button(name);
  bindAll({"root_dlc", "dlc_text_unlock", "dlc_text_unlock_long", "dlc_text_body2", "dlc_text_body2_long"});
  struct Case {
    int32_t language;
    const char* unlock;
    const char* body2;
  };
  // The two fields switch to their long form separately: language 5 uses both long fields,
  // language 2 the long unlock text with the ordinary body2.
  for (const Case& c : {Case{0, "dlc_text_unlock", "dlc_text_body2"}, Case{5, "dlc_text_unlock_long", "dlc_text_body2_long"},
                        Case{2, "dlc_text_unlock_long", "dlc_text_body2"}}) {
    SCOPED_TRACE(c.language);
    shop_helpers::setLanguageOverride(c.language);
    requester.requestDlcOffer();
    untilActive();
    EXPECT_TRUE(shown("root_dlc"));
    EXPECT_EQ(at(c.unlock).text, "Reach {s:popup_dlc_unlock_gold}level 10{s:popup_dlc_unlock_white}");
    EXPECT_TRUE(shown(c.unlock));
    // Picks whichever of the two unlock fields the case does not name, so the text cannot show in
    // both.
    EXPECT_FALSE(shown(std::string(c.unlock) == "dlc_text_unlock" ? "dlc_text_unlock_long" : "dlc_text_unlock"));
    EXPECT_TRUE(shown(c.body2));
    EXPECT_EQ(at(c.body2).text, "lng_championships_popup_desc_2");
    EXPECT_NE(button("dlc_button_left").getButton(), nullptr);
    EXPECT_NE(button("dlc_button_right").getButton(), nullptr);
    close();
  }
}
} // namespace
