// The cup-select page: the fantasy tile locked below the level the fantasy cups need (from its
// first frame), the level and engine-class panel, the tiles' draw layers, a press on each tile
// and on Back, all through the menu history and the real overlays.
#include "front_end_page_world.h"

#include "frontend/mp_cup_select.h"
#include "overlays/op_help_buttons.h"
#include "ui/controls/ui_cup_select_cup.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include <map>
#include <string>

namespace {
using Tile = UiControlCupSelectCup;

// Opens the cup-select page over the main menu with chosen driver levels and checks what its two
// tiles show and where a press leads. SetUp() stores the settings, and startPage() has to run
// before a test uses the tiles, since it starts the UI, binds the tiles with their children and
// puts the main menu underneath. The table tests start the UI once and then change the profile
// before each opening, because the page is expected to take the level up on entry. They finish
// each round by popping back to the main menu, so that the next case gets a fresh activation.
class CupSelectPage : public FrontEndPageWorld {
protected:
  void SetUp() override {
    FrontEndPageWorld::SetUp();
    // The requirement is compared with the zero-based driver level, while the texts count from
    // one: level 4 is enough, and the lock reads "5".
    setInt("events.FantasyCups.levelRequirement", "4");
    set("player.displayCc", GameValueCode::kIntList,
        "50,55,60,65,70,75,80,85,90,95,100,105,110,115,120,125,130,135,140,145,150,155,160,165,170,175,180,185,190,200");
    // With 0.2 s for each of these, the two add up to 0.4 s, or 12 frames of 1/30 s. The runs of
    // 30 and 60 frames below are well beyond that.
    setNumber("ui.root_transitions.screenWipeFlagTime", "0.2");
    setNumber("ui.root_transitions.screenWipeFadeTime", "0.2");
  }
  // The UI up with both tiles and every child of each loaded; the main menu under the page.
  void startPage() {
    start();
    attachTouches();
    title = &bindPageChild(MenuPageHistory::kCupSelect, "title");
    classic = &bindPageAs<Tile>(MenuPageHistory::kCupSelect, "cup_classic");
    fantasy = &bindPageAs<Tile>(MenuPageHistory::kCupSelect, "cup_fantasy");
    for (Tile* tile : {classic, fantasy})
      for (const char* name : Tile::kChildNames) children[tile][name] = &bindChild(*tile, name);
    openMainMenu();
  }
  // Needs startPage() to have run and a name from Tile::kChildNames. The map's [] adds a null
  // pointer for a name it does not hold, and that pointer is dereferenced here.
  ChildControl& child(Tile* tile, const char* name) { return *children[tile][name]; }
  bool shown(Tile* tile, const char* name) { return child(tile, name).getShown() != 0; }
  MP_CupSelect& cupSelect() { return *static_cast<MP_CupSelect*>(page(MenuPageHistory::kCupSelect)); }
  int32_t currentPage() { return MenuPageHistory::instance().getCurrentPageIndex(); }

  ChildControl* title = nullptr;
  Tile* classic = nullptr;
  Tile* fantasy = nullptr;
  std::map<Tile*, std::map<std::string, ChildControl*>> children;
};
} // namespace

TEST_F(CupSelectPage, TheFantasyTileIsLockedBelowItsLevelFromTheFirstFrame) {
  struct Case {
    const char* name;
    uint32_t level;
    uint8_t bought;
    bool locked;
  } cases[] = {{"below the requirement", 3, 0, true},
               {"at the requirement", 4, 0, false},
               {"below it but bought", 0, 1, false}};
  startPage();
  for (const Case& c : cases) {
    // The two ways to open the tile are tried apart: level 4 without a purchase, and a purchase at
    // level 0, far below the requirement.
    profile.driver.level.level = c.level, profile.driver.hasFantasyCup = c.bought;
    profile.driver.fantasyLevel.level = 2;
    open(MenuPageHistory::kCupSelect);
    ASSERT_EQ(cupSelect().getState(), UiPage::kActive) << c.name;
    EXPECT_EQ(title->text, "lng_select_championship");
    EXPECT_EQ(shown(fantasy, "locked_root"), c.locked) << c.name;
    EXPECT_EQ(shown(fantasy, "sticker_text"), c.locked) << c.name;
    EXPECT_EQ(child(fantasy, "sticker_text").text, "lng_cup_new_tracks");
    // The lock and the level panel exclude each other, so exactly one of the two roots is expected
    // in each case.
    EXPECT_EQ(shown(fantasy, "level_root"), !c.locked) << c.name;
    // the activation's placeholder (10) never reaches a frame: the requirement 4 reads one-based
    EXPECT_EQ(child(fantasy, "locked_level").text, "lng_driver_level 5") << c.name;
    EXPECT_TRUE(shown(classic, "level_root")) << "the classic tile is always open";
    EXPECT_FALSE(shown(classic, "locked_root"));
    EXPECT_EQ(child(classic, "level_text_classic").text, "lng_driver_level " + std::to_string(c.level + 1)) << c.name;
    MenuPageHistory::instance().popPage(-1);
    settlePages();
  }
}

TEST_F(CupSelectPage, TheLevelPanelShowsTheEngineClassOfTheClampedLevel) {
  struct Case {
    uint32_t level;
    const char* cc;
    // The engine-class list in SetUp() has 30 entries, so level 29 reads the last one, 200. Level
    // 35 lies past the end and has to give the same text and the same picture frame as 29.
    float frame;
  } cases[] = {{0, "50 lng_cc", 0.0f}, {29, "200 lng_cc", 0.5f}, {35, "200 lng_cc", 0.5f}};
  startPage();
  for (const Case& c : cases) {
    profile.driver.level.level = c.level;
    open(MenuPageHistory::kCupSelect);
    EXPECT_EQ(child(classic, "level_text_cc").text, c.cc) << c.level;
    EXPECT_FLOAT_EQ(child(classic, "level_image").frame, c.frame) << c.level;
    EXPECT_TRUE(shown(classic, "level_text_classic"));
    EXPECT_FALSE(shown(classic, "level_text_fantasy"));
    MenuPageHistory::instance().popPage(-1);
    settlePages();
  }
}

TEST_F(CupSelectPage, TileChildrenTakeTheirLayerOffsetsModulo256) {
  startPage();
  open(MenuPageHistory::kCupSelect);
  EXPECT_EQ(child(classic, "text_classic").layer, 6) << "activation puts the tiles at 5";
  // With a base of 254, an offset of 2 or more passes 255 and starts again at 0: sticker_text is
  // 254 + 2 = 256, which becomes 0, and level_text_cc is 254 + 5 = 259, which becomes 3.
  classic->setDrawLayer(254);
  const std::map<std::string, int32_t> expected = {
      {"text_classic", 255}, {"background_classic", 254}, {"sticker_text", 0}, {"locked_icon", 0},
      {"level_text_cc", 3},  {"level_background_fantasy", 1}, {"level_image", 2}};
  for (const auto& [name, layer] : expected) EXPECT_EQ(child(classic, name.c_str()).layer, layer) << name;
  // A wrapped layer lies between 0 and 255, so -1 can only mean that the tile set no layer on
  // these children.
  for (const char* untouched : {"hitbox", "root_anim", "sticker_root", "locked_root", "level_root", "button"})
    EXPECT_EQ(child(classic, untouched).layer, -1) << untouched;
  // Hiding the tile has to reach each named child, including those that took no layer above.
  classic->setShown(0);
  for (const char* name : Tile::kChildNames) EXPECT_FALSE(shown(classic, name)) << name;
}

TEST_F(CupSelectPage, ATilePressSetsTheCupSetAndOpensEventSelectBehindTheWipe) {
  struct Case {
    const char* name;
    bool fantasyTile;
    uint32_t level;
    int32_t page;
    int32_t fantasyMode;
  } cases[] = {{"classic", false, 0, MenuPageHistory::kEventSelect, 0},
               {"fantasy, locked: nothing", true, 0, MenuPageHistory::kCupSelect, -1},
               {"fantasy, open", true, 10, MenuPageHistory::kEventSelect, 1}};
  startPage();
  for (const Case& c : cases) {
    profile.driver.level.level = c.level;
    // Neither tile stores -1, so finding it afterwards proves that the locked press set nothing. A
    // 0 left here would look like a press on the classic tile.
    UiFlowManager::instance()->fantasyCups = -1;
    open(MenuPageHistory::kCupSelect);
    // Just one of the two hitboxes answers the tap, which makes the tile under the finger certain.
    child(classic, "hitbox").hit = !c.fantasyTile;
    child(fantasy, "hitbox").hit = c.fantasyTile;
    (void)cuesPlayed(401);
    // The count is taken after the page has opened, so that only cues caused by the tap enter the
    // difference.
    const uint32_t cuesBefore = cuesPlayed(401);
    tap(1.0f / 30.0f);
    if (c.page == MenuPageHistory::kEventSelect) {
      EXPECT_EQ(cupSelect().getState(), UiPage::kOff) << "waits for the wipe to cover it";
    }
    // One second is enough for the wipe to cover the page and for the event select to take over.
    // The locked case runs the same time to show that nothing follows later.
    frames(30, 1.0f / 30.0f);
    settlePages();
    EXPECT_EQ(currentPage(), c.page) << c.name;
    EXPECT_EQ(UiFlowManager::instance()->fantasyCups, c.fantasyMode) << c.name;
    EXPECT_EQ(cuesPlayed(401) - cuesBefore, c.page == MenuPageHistory::kEventSelect ? 1u : 0u) << c.name;
    EXPECT_EQ(cupSelect().getState(), c.page == MenuPageHistory::kEventSelect ? UiPage::kIdle : UiPage::kActive) << c.name;
    if (c.fantasyMode == 1) {
      EXPECT_TRUE(UiTutorials::isDone(33)) << "the fantasy intro is over";
    }
    child(classic, "hitbox").hit = child(fantasy, "hitbox").hit = false;
    // Names the page to return to instead of going one step back, because an accepted press leaves
    // the event select on top of this page and a refused one does not.
    MenuPageHistory::instance().popPage(MenuPageHistory::kFrontEndMainMenu);
    frames(60, 1.0f / 30.0f);
    settlePages();
  }
}

TEST_F(CupSelectPage, BackWipesBeforeThePageLeaves) {
  startPage();
  open(MenuPageHistory::kCupSelect);
  // Opening the pages may already have played this cue, so only the difference counts.
  const uint32_t wipes = cuesPlayed(299);
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(1);
  frame(1.0f / 30.0f);
  EXPECT_EQ(cuesPlayed(299) - wipes, 1u) << "the wipe's whoosh";
  EXPECT_NE(overlay(OverlayPageManager::kScreenWipe)->getState(), UiPage::kIdle);
  EXPECT_EQ(cupSelect().getState(), UiPage::kOff) << "still up while the wipe runs";
  // The frame limit makes a page that never leaves fail the check below instead of hanging the
  // test.
  for (int i = 0; i < 60 && cupSelect().getState() != UiPage::kIdle; ++i) frame(1.0f / 30.0f);
  EXPECT_EQ(cupSelect().getState(), UiPage::kIdle);
  settlePages();
  EXPECT_EQ(currentPage(), MenuPageHistory::kFrontEndMainMenu);
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(2);  // not one of its buttons
  frame(1.0f / 30.0f);
  EXPECT_EQ(overlays().getPressedHelpButton(), -1);
}
