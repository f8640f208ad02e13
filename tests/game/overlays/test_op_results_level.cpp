// op_results_level in the real UI system, on a fixed frame time and a small level table: the
// path of each kind of race through the sub-states, the level bar's segments, the pip and level
// presents, taps, the tutorial waits, the skip price (and its refusal when the table cannot
// price it) and the skip purchase.
#include "../framework/recording_save_system.h"
#include "framework/database/database.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlay_test_world.h"
#include "overlays/op_effects.h"
#include "overlays/op_help_buttons.h"
#include "overlays/op_popup.h"
#include "overlays/op_results_level.h"
#include "progression/tables/player_level_table.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_results_sequencer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int64_t kNow = 1700000000;  // mid-November 2023
const char* const kDurations[] = {
    "subStateFlagTransitionOn", "subStateFlagTitleDelay", "subStateFlagTransitionDown", "subStateFlagTransitionUp",
    "subStatePanelTransitionOn", "subStatePanelSettle", "subStateStarResult", "subStateBossResult", "subStateXp",
    "subStateVip", "subStateBarFlash", "subStateBarDelay", "subStateLevelTransitionUp", "subStateLevelDelay",
    "subStateLevelTransitionDown", "subStatePip", "subStateBarTransitionOff", "subStateSkipTransitionOn",
    "subStateTransitionOff"};

class OpResultsLevelTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    for (const char* name : kDurations) setNumber(("ui.op_results_level." + std::string(name)).c_str(), "0.1");
    setNumber("ui.op_results_level.subStateBarUpdate", "0.6");
    setNumber("ui.op_results_level.subStateSkipDelay", "5");
    setNumber("ui.op_results_level.numBarFlash", "2");
    setNumber("ui.op_results_level.ccTransitionLength", "0.2");
    setNumber("ui.op_results_level.skipLevelDisplayAfter", "99");
    // the presents take a few frames each
    setNumber("ui.op_effects.statePrizeTransitionOn", "0.1");
    setNumber("ui.op_effects.statePrizeDelay", "0.3");
    setNumber("ui.op_effects.statePrizeTextOn", "0.05");
    setNumber("ui.op_effects.statePrizeTransitionOff", "0.1");
    setNumber("ui.base.ui_vfx.starBurstDuration", "0.1");
    // levels 0-3 start at 0, 100, 250, 450; the way to level 1 and 2 has two pips (three segments)
    set("player.requiredXp", GameValueCode::kIntList,
        "0,100,250,450,700,1000,1350,1750,2200,2700,3250,3850,4500,5200,5950,6750,7600,8500,9450,10450,11500,12600,"
        "13750,14950,16200,17500,18850,20250,21700,23200");
    set("player.numPips", GameValueCode::kIntList, "0,2,2,2,2,2,3,3,3,3,3,3,4,4,4,4,4,4,5,5,5,5,5,5,6,6,6,6,6,6");
    set("player.skipGemsPrice", GameValueCode::kIntList,
        "0,7,9,11,13,15,17,19,21,23,25,27,29,31,33,35,37,39,41,43,45,47,49,51,53,55,57,59,61,63");
    set("player.displayCc", GameValueCode::kIntList,
        "50,55,60,65,70,75,80,85,90,95,100,105,110,115,120,125,130,135,140,145,150,155,160,165,170,175,180,185,190,200");
    setInt("player.gemRewardValue", "5");
    setInt("player.pipRewardValue", "1");
    setInt("player.skipGemPriceMinimum", "3");
    lead = players.createLeadPlayer();
    // the effects overlay keeps copies of the presents' texts
    previousTexts = KtSharedString::getAllocator();
    KtSharedString::setAllocator(&KtMemorySystem::getDefault());
  }
  void TearDown() override {
    players.removeAllPlayers();
    OverlayTestWorld::TearDown();
    KtSharedString::setAllocator(previousTexts);
  }
  void begin(bool tutorialsOff = true) {
    start();
    levels.load();
    flow().fantasyCups = tutorialsOff ? UiFlowManager::kTutorialsOff : 0;
    // a level-up post was made today: the levels reached here post nothing
    level()->setClock([] { return kNow; });
    lead->profile->driver.levelLastPost = kNow;
    for (const char* name : {"text_continue", "panel_xp_value", "panel_vip_text", "panel_boss_text_result",
                             "panel_star_ex_left", "panel_star_ex_mid", "panel_star_ex_right", "screen_fade",
                             "ceremony_text_cc", "flag_text_position", "level_root_anim", "next_root_anim",
                             "level_bar_node_full", "level_bar_node_empty", "ceremony_node"})
      named[name] = &bind(OverlayPageManager::kResultsLevel, name);
  }
  UiFlowManager& flow() { return *UiFlowManager::instance(); }
  UiRaceResult& result() { return flow().raceResult; }
  OP_ResultsLevel* level() { return overlay<OP_ResultsLevel>(OverlayPageManager::kResultsLevel); }
  OP_Effects* effects() { return overlay<OP_Effects>(OverlayPageManager::kEffects); }
  void race(int32_t stars, uint32_t xpBefore, uint32_t xpAfter) {
    result() = UiRaceResult();
    result().stars = stars;
    result().experienceGained = static_cast<int32_t>(xpAfter - xpBefore);
    result().levelXpBefore = xpBefore, result().levelXpAfter = xpAfter;
    result().levelBefore = static_cast<int32_t>(levels.getLevelForXp(xpBefore, 0));
    result().levelAfter = static_cast<int32_t>(levels.getLevelForXp(xpAfter, 0));
    result().nextLevel = result().levelAfter + 1;
  }
  // The sub-states entered from the log, in order, until idle or until stop is entered.
  std::vector<uint32_t> run(uint32_t stop = 99, int limit = 3000) {
    KtCaptureLog log;
    if (level()->getState() == UiPage::kIdle) overlays().showOverlay(OverlayPageManager::kResultsLevel);
    for (int i = 0; i < limit && level()->getState() != UiPage::kIdle && level()->getSubState() != stop; ++i) frame(1.0f / 60.0f);
    std::vector<uint32_t> seen;
    for (const KtLogLine& line : log.lines()) {
      unsigned s = 0;
      if (std::sscanf(line.text.c_str(), "op_results_level: sub-state %u", &s) == 1) seen.push_back(s);
    }
    return seen;
  }

  KtIAllocPool* previousTexts = nullptr;
  PlayerLevelTable levels;
  PlayersSystem players;
  Player* lead = nullptr;
  RecordingSaveSystem saves;
  std::map<std::string, RecordingControl*> named;
};

using V = std::vector<uint32_t>;

TEST_F(OpResultsLevelTest, EachKindOfRaceRunsItsPathAndEndsIdle) {
  struct Case {
    const char* name;
    int32_t stars;
    uint32_t before, after;
    uint8_t boss, vip;
    V path;
  };
  const Case cases[] = {
      {"no stars", 0, 100, 120, 0, 0, {0, 1, 2, 3, 4, 5, 8, 10, 12, 28, 29}},
      {"three stars", 3, 100, 120, 0, 0, {0, 1, 2, 3, 4, 5, 6, 6, 6, 8, 10, 12, 28, 29}},
      {"boss race", 0, 100, 120, 1, 0, {0, 1, 2, 3, 4, 5, 7, 8, 10, 12, 28, 29}},
      {"VIP bonus", 1, 100, 120, 0, 1, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 28, 29}},
      {"a pip reached", 0, 120, 160, 0, 0, {0, 1, 2, 3, 4, 5, 8, 10, 11, 21, 22, 10, 12, 28, 29}},
      {"a level reached", 0, 240, 260, 0, 0, {0, 1, 2, 3, 4, 5, 8, 10, 11, 13, 14, 16, 17, 10, 12, 28, 29}},
      {"at the last level", 0, 23300, 23400, 0, 0, {0, 1, 2, 3, 4, 5, 8, 10, 12, 28, 29}},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    race(c.stars, c.before, c.after);
    result().bossRace = c.boss;
    result().experienceVip = c.vip ? 10 : 0;
    EXPECT_EQ(run(), c.path);
    EXPECT_EQ(level()->getState(), UiPage::kIdle);
    EXPECT_EQ(level()->getDisplayedXp(), c.after == 23400 ? c.before : c.after) << "the last level's bar stays";
    for (const auto& entry : named) EXPECT_EQ(entry.second->getShown(), 0) << entry.first << " hidden at the end";
  }
}

TEST_F(OpResultsLevelTest, EachBarSegmentLastsItsShareOfAPip) {
  struct Case {
    uint32_t before, after;
    float duration;  // 0.6 s for a whole pip
  };
  // level 1's pips are 50 XP; level 0's are 33
  const Case cases[] = {{100, 125, 0.3f}, {120, 160, 0.36f}, {110, 115, 0.06f}, {0, 10, 0.6f * 10.0f / 33.0f}};
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    race(0, c.before, c.after);
    (void)run(OP_ResultsLevel::kBarUpdate);
    EXPECT_NEAR(level()->getSegmentDuration(), c.duration, 1e-4f);
    frame(c.duration / 2.0f);
    EXPECT_NEAR(float(level()->getDisplayedXp()), float(c.before) + float(level()->getBarEndXp() - c.before) / 2.0f, 1.0f)
        << "the bar fills linearly";
    (void)run();
  }
}

TEST_F(OpResultsLevelTest, APipPresentsItsGemsAndALevelItsCeremony) {
  begin();
  race(0, 120, 160);
  (void)run(OP_ResultsLevel::kPipGems);
  EXPECT_EQ(level()->getPipAwarded(), 0u) << "the first pip of the level";
  EXPECT_STREQ(effects()->getTitleText(), "1 lng_gem_awarded");
  EXPECT_EQ(named["screen_fade"]->getShown(), 1);
  (void)run();

  race(0, 240, 260);
  (void)run(OP_ResultsLevel::kLevelDelay);
  EXPECT_STREQ(level()->getCeremonyLevelText(), "lng_driver_level 3");
  EXPECT_STREQ(effects()->getTitleText(), "lng_player_level_up");
  (void)run(OP_ResultsLevel::kLevelGems);
  EXPECT_STREQ(level()->getCeremonyCcText(), "60 lng_cc") << "the cc counted up from level 1's 55 to level 2's 60";
  EXPECT_STREQ(effects()->getTitleText(), "5 lng_gems_awarded");
  (void)run();
  EXPECT_EQ(lead->profile->experience.getResource(4), 0u) << "the screen grants nothing";
}

// The level-up burst goes where the ceremony's node is drawn: its screen position (a quarter of
// the screen right of the centre) is the layout point 1280 x 16/9 / 4 right of the centre.
TEST_F(OpResultsLevelTest, TheCeremonysBurstIsPostedWhereItsNodeIsDrawn) {
  begin();
  named["ceremony_node"]->placed = true;
  named["ceremony_node"]->screenPosition = KtVector4{0.75f, 0.25f, 0.0f, 0.0f};
  race(0, 240, 260);
  (void)run(OP_ResultsLevel::kLevelDelay);
  ASSERT_STREQ(effects()->getTitleText(), "lng_player_level_up");
  EXPECT_NEAR(effects()->getPositionX(), 568.8889f, 0.01f) << "not 0.75 x 1280 from the left edge";
  (void)run();
}

TEST_F(OpResultsLevelTest, ATapDuringThePanelJumpsToTheBarWithThePanelComplete) {
  begin();
  for (uint32_t s : {OP_ResultsLevel::kPanelSettle, OP_ResultsLevel::kStarResult, OP_ResultsLevel::kExperience, OP_ResultsLevel::kVip}) {
    SCOPED_TRACE(s);
    race(2, 100, 120);
    result().experienceVip = 7;
    (void)run(s);
    padTap();
    EXPECT_EQ(level()->getSubState(), OP_ResultsLevel::kBarUpdate);
    EXPECT_EQ(named["panel_xp_value"]->text, "20");
    EXPECT_EQ(named["panel_vip_text"]->text, "+ 7 lng_xp");
    EXPECT_EQ(named["panel_star_ex_mid"]->overrideName, "EventStar.On");
    EXPECT_EQ(named["panel_star_ex_right"]->overrideName, "EventStar.Off");
    EXPECT_EQ(named["flag_text_position"]->getShown(), 1);
    (void)run();
  }
}

TEST_F(OpResultsLevelTest, TheBarsNodesMeetAtThePipFractionOfTheShownExperience) {
  struct Case {
    const char* name;
    uint32_t before, after, stop;
    float fraction;  // of the pip the shown experience is in (level 1's pips are 50 XP from 100)
  };
  const Case cases[] = {
      {"as the bar starts", 125, 140, OP_ResultsLevel::kBarUpdate, 0.5f},
      {"where the race ended", 125, 140, OP_ResultsLevel::kBarDelay, 0.8f},
      {"past a pip", 120, 160, OP_ResultsLevel::kBarDelay, 0.2f},
  };
  // the part of the bar (0 its start, 1 its end) a node's placement keeps of its own span
  const auto span = [](const RecordingControl& node) {
    const float half = node.matrix.col[0].x / 2.0f, centre = node.matrix.col[3].x + 0.5f;
    return std::pair<float, float>{centre - half, centre + half};
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    race(0, c.before, c.after);
    (void)run(c.stop);
    ASSERT_EQ(level()->getSubState(), c.stop);
    const RecordingControl& full = *named["level_bar_node_full"];
    const RecordingControl& empty = *named["level_bar_node_empty"];
    EXPECT_NEAR(span(full).first, 0.0f, 1e-5f);
    EXPECT_NEAR(span(full).second, c.fraction, 1e-5f);
    EXPECT_NEAR(span(empty).first, c.fraction, 1e-5f);
    EXPECT_NEAR(span(empty).second, 1.0f, 1e-5f);
    EXPECT_EQ(full.overrideName, "DefaultPosition");
    (void)run();
  }
}

TEST_F(OpResultsLevelTest, TutorialHintsWaitForATap) {
  struct Case {
    const char* name;
    uint32_t before, after;
    ProfileTutorials::Flag pending;  // the one hint not yet done
    uint32_t waits, next;
  };
  const Case cases[] = {
      {"first pips", 120, 140, ProfileTutorials::kCompletedPipIntro, OP_ResultsLevel::kPipTutorial1, OP_ResultsLevel::kBarUpdate},
      {"pip explained", 120, 160, ProfileTutorials::kCompletedPipExplain, OP_ResultsLevel::kPipTutorial2, OP_ResultsLevel::kPipGems},
      {"level one", 90, 110, ProfileTutorials::kCompletedLevelOne, OP_ResultsLevel::kLevelTutorial, OP_ResultsLevel::kLevelDelay},
      {"level two", 240, 260, ProfileTutorials::kCompletedLevelTwo, OP_ResultsLevel::kLevelTutorial, OP_ResultsLevel::kLevelDelay},
      {"level skip", 120, 140, ProfileTutorials::kCompletedLevelSkip, OP_ResultsLevel::kSkipTutorial, OP_ResultsLevel::kSkipDelay},
  };
  setNumber("ui.op_results_level.skipLevelDisplayAfter", "0");
  begin(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ProfileTutorials::Flag f : {ProfileTutorials::kCompletedPipIntro, ProfileTutorials::kCompletedPipExplain,
                                     ProfileTutorials::kCompletedLevelOne, ProfileTutorials::kCompletedLevelTwo,
                                     ProfileTutorials::kCompletedLevelSkip})
      lead->profile->tutorials.set(f, f != c.pending);
    race(0, c.before, c.after);
    (void)run(c.waits);
    ASSERT_EQ(level()->getSubState(), c.waits);
    frames(120, 1.0f / 60.0f);
    EXPECT_EQ(level()->getSubState(), c.waits) << "no time ends a hint";
    EXPECT_TRUE(overlays().isOverlayOnScreen(OverlayPageManager::kHelp));
    padTap();
    EXPECT_EQ(level()->getSubState(), c.next);
    EXPECT_TRUE(lead->profile->tutorials.get(c.pending)) << "marked done";
    (void)run(OP_ResultsLevel::kSkipDelay);
    if (level()->getSubState() == OP_ResultsLevel::kSkipDelay) padTap();
    (void)run();
  }
}

TEST_F(OpResultsLevelTest, TheThirdLevelsHintNeverShowsItsFlagReadsDone) {
  begin(false);
  for (ProfileTutorials::Flag f : {ProfileTutorials::kCompletedPipIntro, ProfileTutorials::kCompletedPipExplain,
                                   ProfileTutorials::kCompletedLevelOne, ProfileTutorials::kCompletedLevelTwo,
                                   ProfileTutorials::kCompletedLevelSkip})
    lead->profile->tutorials.set(f, true);
  // level 3 starts at 450
  race(0, 440, 460);
  EXPECT_EQ(run(), (V{0, 1, 2, 3, 4, 5, 8, 10, 11, 13, 14, 16, 17, 10, 12, 28, 29})) << "no wait in 15";
  EXPECT_FALSE(overlays().isOverlayOnScreen(OverlayPageManager::kHelp));
  EXPECT_FALSE(lead->profile->tutorials.get(ProfileTutorials::kCompletedLevelThree));
}

TEST_F(OpResultsLevelTest, TheSkipPriceTakesOffThePresentsLeftAndKeepsTheMinimum) {
  struct Case {
    const char* name;
    uint32_t xpAfter;
    bool prices, minimum;
    const char* minimumValue;
    int32_t price;
  };
  const Case cases[] = {
      // level 10 (3250-3850, 3 pips of 150): 0.75 of 25 is 18, less 2 pips left and the 5 of the level
      {"rewards below the price", 3400, true, true, "3", 11},
      // level 1 at its start: 7 less 2 pips and 5 is 0, raised to the minimum
      {"rewards above the price", 100, true, true, "3", 3},
      {"no price list", 3400, false, true, "3", OP_ResultsLevel::kNoSkip},
      {"no minimum", 3400, true, false, "3", OP_ResultsLevel::kNoSkip},
      {"a price below a gem", 100, true, true, "0", OP_ResultsLevel::kNoSkip},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    setInt("player.skipGemPriceMinimum", c.minimumValue);
    levels.load();
    // a value the data lacks reads through the missing entry
    if (!c.prices) levels.skipGemsPrice = GameValueDatabase::missingEntry();
    if (!c.minimum) levels.skipGemPriceMinimum = GameValueDatabase::missingEntry();
    race(0, c.xpAfter - 10, c.xpAfter);
    EXPECT_EQ(level()->computeSkipPrice(), c.price);
    EXPECT_EQ(log.contains("skip not offered"), c.price == OP_ResultsLevel::kNoSkip) << log.text();
  }
}

TEST_F(OpResultsLevelTest, BuyingTheSkipSpendsTheGemsAndReachesTheNextLevel) {
  setNumber("ui.op_results_level.skipLevelDisplayAfter", "0");
  begin();
  SaveSystem* const savesBefore = SaveSystem::get();
  ASSERT_EQ(savesBefore, &saves);
  race(0, 3380, 3390);
  lead->profile->driver.level.experience = 3390;
  lead->profile->driver.level.level = 10;
  lead->profile->experience.resources[4] = 4;
  EXPECT_EQ(run(OP_ResultsLevel::kSkipDelay), (V{0, 1, 2, 3, 4, 5, 8, 10, 12, 23, 24, 26}));
  EXPECT_EQ(level()->getSkipPrice(), 11);
  EXPECT_TRUE(level()->getSkipButton().getShown());
  // too few gems: the shortfall is asked for and the offer stays
  level()->buySkip();
  EXPECT_EQ(level()->getSubState(), OP_ResultsLevel::kSkipDelay);
  ASSERT_TRUE(overlays().isPopupQueued(3) || overlays().isPopupShown());
  EXPECT_EQ(overlay<OP_Popup>(OverlayPageManager::kPopup)->getFrontSlot().request.payload[0], 7) << "11 gems asked, 4 held";
  EXPECT_EQ(lead->profile->experience.getResource(4), 4u);
  EXPECT_STREQ(lead->profile->analytics.lastShortfallItem, "Skip Level");
  lead->profile->experience.resources[4] = 50;
  KtCaptureLog log;
  const uint32_t purchases = cuesPlayed(280), spends = cuesPlayed(298);
  level()->buySkip();
  EXPECT_EQ(level()->getSubState(), OP_ResultsLevel::kLevelUp);
  EXPECT_TRUE(level()->isSkipBought());
  EXPECT_EQ(lead->profile->experience.getResource(4), 39u);
  EXPECT_EQ(lead->profile->driver.level.experience, 3850u) << "level 11's requirement";
  EXPECT_TRUE(log.contains("currency 1 change -11 (item -1) reason 28")) << log.text();
  EXPECT_EQ(cuesPlayed(280), purchases + 1);
  EXPECT_EQ(cuesPlayed(298), spends + 1);
  EXPECT_EQ(saves.saves, 1u);
  EXPECT_EQ(run(), (V{14, 18, 28, 29})) << "the ceremony, then straight off";
}

TEST_F(OpResultsLevelTest, APressOnAHelpButtonDuringTheSkipOfferIsNoTap) {
  setNumber("ui.op_results_level.skipLevelDisplayAfter", "0");
  setNumber("ui.root_transitions.tabIntroStartFrame", "0");
  setNumber("ui.root_transitions.tabIntroEndFrame", "30");
  setNumber("ui.root_transitions.tabIntroSpeed", "1");
  begin();
  race(0, 3380, 3390);
  (void)run(OP_ResultsLevel::kSkipDelay);
  ASSERT_EQ(level()->getSubState(), OP_ResultsLevel::kSkipDelay);
  const int32_t shop = OP_HelpButtons::kShop;
  overlays().showHelpButtons(&shop, 1);
  frames(8, 0.125f);  // the tab opens in half a second; the offer waits five
  auto* buttons = overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons);
  ASSERT_EQ(buttons->getTabState(0), OP_HelpButtons::kOpen);
  // the shop button pressed in every frame of the tap
  ui.getInput().setGamePad(&pad);
  buttons->press(shop);
  frame(0.0f);
  for (bool down : {true, false}) {
    pressPadA(down);
    buttons->press(shop);
    frame(0.0f);
  }
  ui.getInput().setGamePad(nullptr);
  EXPECT_EQ(level()->getSubState(), OP_ResultsLevel::kSkipDelay) << "the press was the help button's";
  frame(0.0f);
  padTap();
  EXPECT_EQ(level()->getSubState(), OP_ResultsLevel::kOff) << "a tap of its own ends the offer";
  (void)run();
}

TEST_F(OpResultsLevelTest, ABeatenBossWithACupAfterItIsPostedWithTheNextCup) {
  // two cups; the boss of cup 0 is the one driver, named through its livery
  const auto collection = [this](const std::string& path, const std::string& type, const std::vector<std::string>& names) {
    set((path + "._" + type + "_instancebitmask0_").c_str(), GameValueCode::kUnsigned, std::to_string((1u << names.size()) - 1).c_str());
    for (size_t i = 0; i < names.size(); ++i)
      set((path + "." + type + "_" + std::to_string(i) + "._metadata_").c_str(), GameValueCode::kString, names[i].c_str());
  };
  collection("events.Cups", "Cup", {"Harbour", "Desert"});
  set("events.Cups.Cup_1.localisation_title", GameValueCode::kString, "lng_cup_desert");
  collection("driver_info", "DriverInfo", {"Rival"});
  set("driver_info.DriverInfo_0.DriverLivery", GameValueCode::kString, "suit");
  collection("driver_liveries", "DriverLivery", {"suit"});
  set("driver_liveries.DriverLivery_0.LocalisationTitle", GameValueCode::kString, "lng_rival");
  auto database = std::make_unique<Database>(&valuePool);
  database->load(values.get());
  begin();
  UiFacebookFlow& social = ui.getFacebookFlow();
  struct Case {
    const char* name;
    int32_t cup;
    uint8_t won;
    bool posts;
  };
  const Case cases[] = {{"won, a cup after it", 0, 1, true}, {"lost", 0, 0, false}, {"won the last cup", 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    race(0, 100, 120);
    result().bossRace = 1, result().won = c.won, result().bossDriver = 0;
    flow().cupIndex = c.cup;
    (void)run(c.posts ? OP_ResultsLevel::kSocialPost : OP_ResultsLevel::kOff);
    EXPECT_EQ(level()->getSubState(), c.posts ? OP_ResultsLevel::kSocialPost : OP_ResultsLevel::kOff);
    EXPECT_EQ(social.isBusy(), c.posts);
    if (c.posts) {
      EXPECT_EQ(social.postIndex, 9);
      ASSERT_EQ(social.replacementCount, 3);
      EXPECT_STREQ(social.replacements[0].value.c_str(), "lng_rival_wild") << "the boss's name";
      EXPECT_STREQ(social.replacements[1].value.c_str(), "2") << "the next cup, counted from 1";
      EXPECT_STREQ(social.replacements[2].value.c_str(), "lng_cup_desert");
      EXPECT_STREQ(lead->profile->analytics.startedFrom, "Boss Beaten");
      social.state = 0;  // the post ended
    }
    (void)run();
    EXPECT_EQ(level()->getState(), UiPage::kIdle);
  }
}

TEST_F(OpResultsLevelTest, TheSequencerShowsLevelThenGoalsThenTheReelsAsEachEnds) {
  struct Case {
    const char* name;
    bool tutorialsOff;
    uint32_t eventsDone;
    uint8_t reels;
    bool goals, reelsShown;
  };
  const Case cases[] = {
      {"goals, then the reels the race asked for", true, 3, 1, true, true},
      {"goals without reels", true, 3, 0, true, false},
      {"the first-event prompt still due", false, 0, 1, false, false},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flow().fantasyCups = c.tutorialsOff ? UiFlowManager::kTutorialsOff : 0;
    lead->profile->tutorials.completeNoofEvents = c.eventsDone;
    for (ProfileTutorials::Flag f : {ProfileTutorials::kCompletedPipIntro, ProfileTutorials::kCompletedPipExplain,
                                     ProfileTutorials::kCompletedLevelOne, ProfileTutorials::kCompletedLevelSkip})
      lead->profile->tutorials.set(f, true);
    race(0, 100, 120);
    result().reelsDue = c.reels;
    KtCaptureLog log;
    UiResultsSequencer& sequencer = ui.getResultsSequencer();
    sequencer.start();
    for (int i = 0; i < 5000 && sequencer.isRunning(); ++i) frame(1.0f / 60.0f);
    EXPECT_FALSE(sequencer.isRunning());
    const std::string text = log.text();
    const size_t levelEnd = text.find("op_results_level: sub-state 29");
    const size_t goalsStart = text.find("op_results_goals: sub-state 0");
    ASSERT_NE(levelEnd, std::string::npos) << "the level screen ended itself";
    EXPECT_EQ(goalsStart != std::string::npos, c.goals);
    if (c.goals) {
      EXPECT_LT(levelEnd, goalsStart) << "the goals come after the level screen";
      EXPECT_NE(text.find("op_results_goals: sub-state 6"), std::string::npos);
    }
    EXPECT_EQ(text.find("on op_results_reels") != std::string::npos, c.reelsShown) << text;
  }
}

TEST_F(OpResultsLevelTest, ALevelUpIsPostedOnlyOnceALocalDay) {
  struct Case {
    const char* name;
    uint32_t before, after;
    int64_t lastPost;
    bool posts;
  };
  const Case cases[] = {
      {"a level reached, the last post yesterday", 240, 260, kNow - 86400, true},
      {"a level reached, a post earlier today", 240, 260, kNow - 60, false},
      {"no level reached", 100, 120, kNow - 86400, false},
  };
  begin();
  UiFacebookFlow& social = ui.getFacebookFlow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    race(0, c.before, c.after);
    lead->profile->driver.levelLastPost = static_cast<uint64_t>(c.lastPost);
    (void)run(c.posts ? OP_ResultsLevel::kSocialPost : OP_ResultsLevel::kOff);
    EXPECT_EQ(level()->getSubState(), c.posts ? OP_ResultsLevel::kSocialPost : OP_ResultsLevel::kOff);
    EXPECT_EQ(social.isBusy(), c.posts);
    EXPECT_EQ(lead->profile->driver.levelLastPost, static_cast<uint64_t>(c.posts ? kNow : c.lastPost));
    if (c.posts) {
      EXPECT_EQ(social.postIndex, 10);
      EXPECT_STREQ(lead->profile->analytics.startedFrom, "Level Up");
      frames(30, 1.0f / 60.0f);
      EXPECT_EQ(level()->getSubState(), OP_ResultsLevel::kSocialPost) << "waits while the post runs";
      social.state = 0;  // the post ended
    }
    (void)run();
    EXPECT_EQ(level()->getState(), UiPage::kIdle);
  }
}
} // namespace
