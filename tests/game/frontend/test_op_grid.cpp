// The starting grid: the layout a field of each size gets, the rating on each pill, the slide in,
// hold and slide out with the taps that end the hold, the in-game tutorial holding it still, and
// the race waiting in its entry state until the card is gone.
#include "game/overlays/overlay_composite_world.h"

#include "framework/input/device_input_context.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlays/op_grid.h"
#include "progression/entrants/entrant.h"

#include <string>
#include <vector>

namespace {
// Shows the starting grid card over a made-up field of entrants and reads what it wrote into its
// controls. startGrid() binds a recording control to each name the card looks up, field() fills
// the global RaceEntrants, and showOverlay() then builds the card at once, so texts and visibility
// can be checked before any frame passes. Tweakable values are set before startGrid(), and
// entrants and the player's level before showOverlay(). Frames of chosen length then carry the
// card from kOn through kActive and kOff to kIdle.
constexpr int32_t kGrid = OverlayPageManager::kGrid;
// Entry i of the cc list is 100 + i, so a rating names the level it came from.
constexpr const char* kDisplayCc =
    "100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120,121,122,123,124,125,126,127,128,129";

// A grid slot with its seven children.
struct Slot {
  UiControlGridDriver* control = nullptr;
  // Indexed by the child constants of UiControlGridDriver. The pointers are null until startGrid()
  // has bound them, so at() and shown() may only be used after it.
  ChildControl* children[UiControlGridDriver::kChildren] = {};
  ChildControl& at(int32_t child) const { return *children[child]; }
  bool shown() const { return control->getShown() != 0; }
};

class OpGrid : public OverlayCompositeWorld {
protected:
  void SetUp() override {
    OverlayCompositeWorld::SetUp();
    set("player.displayCc", GameValueCode::kIntList, kDisplayCc);
    // Half a second for each slide and one second of hold; the frame lengths in the tests below
    // are chosen to fit these.
    setNumber("ui.op_grid.transitionLength", "0.5");
    setNumber("ui.op_grid.delayLength", "1");
    setNumber("ui.op_results.tapToContinueAlpha", "0.75");
    // The player refers to the fixture's profile by pointer, so a level a test sets later still
    // reaches the card when it is shown.
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
  }
  void TearDown() override {
    players.setLeadPlayer(nullptr);
    // RaceEntrants is global and its entrants may point to lead, which dies with the fixture. Left
    // in place they would carry a dangling player into the next test.
    RaceEntrants::get().removeAllEntrants();
    OverlayCompositeWorld::TearDown();
  }
  // Starts the UI with the card's controls bound and a touch input.
  void startGrid() {
    start();
    attachTouches();
    for (int32_t i = 0; i < OP_Grid::kStdPos1; ++i) named[i] = &bind(kGrid, names[i]);
    // One loop covers both layouts, the standard slots first and the short ones after them.
    // Control names count from 1, so i = kStdSlots becomes "grid_short_pos1".
    for (int32_t i = 0; i < OP_Grid::kStdSlots + OP_Grid::kShortSlots; ++i) {
      const bool isShort = i >= OP_Grid::kStdSlots;
      const std::string name = std::string(isShort ? "grid_short_pos" : "grid_std_pos") +
                               std::to_string((isShort ? i - OP_Grid::kStdSlots : i) + 1);
      Slot& slot = slots[i];
      slot.control = &bindAs<UiControlGridDriver>(kGrid, name.c_str());
      // The order must match the child constants: the tests look up kTextCc, kArrow and the others
      // by index in the array filled here.
      static const char* const kChildNames[] = {"text_cc", "text_cc_over", "driver", "grid_pill", "grid_marker", "anim", "arrow"};
      for (int32_t c = 0; c < UiControlGridDriver::kChildren; ++c) slot.children[c] = &bindChild(*slot.control, kChildNames[c]);
    }
  }
  // A field: entrant i holds grid place places[i] (-1: the player's slot is given by playerAt).
  void field(const std::vector<int32_t>& places, int32_t playerAt, const std::vector<float>& skills = {}) {
    for (size_t i = 0; i < places.size(); ++i) {
      auto entrant = std::make_unique<Entrant>();
      entrant->score.gridPosition = places[i];
      // A list shorter than the field leaves the remaining entrants with skill 0.
      entrant->aiSkill = i < skills.size() ? skills[i] : 0.0f;
      // playerAt counts entrants, not grid places: field({2, 1, 1, 0}, 0) makes entrant 0 the
      // player, who starts on place 2.
      if (int32_t(i) == playerAt) entrant->player = &lead;
      // Adds to whatever is registered already, so a test with several cases calls
      // removeAllEntrants() before each field.
      RaceEntrants::get().add(std::move(entrant));
    }
  }
  const Slot& shortSlot(int32_t i) const { return slots[OP_Grid::kStdSlots + i]; }
  const Slot& stdSlot(int32_t i) const { return slots[i]; }
  // Only for indices below kStdPos1; the slots come after those and are reached through stdSlot()
  // and shortSlot().
  RecordingControl& control(int32_t index) { return *named[index]; }
  int32_t state() { return overlay(kGrid)->getState(); }

  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  RecordingControl* named[OP_Grid::kStdPos1] = {};
  Slot slots[OP_Grid::kStdSlots + OP_Grid::kShortSlots];
  // Must stay in the order of OP_Grid's control indices, because startGrid() binds names[i] to
  // named[i] and control() looks up by the same index.
  const char* const names[OP_Grid::kStdPos1] = {
      "text_continue",   "grid_anim",         "grid_std_root",   "grid_std_header",  "grid_std_flag",
      "grid_std_panel",  "grid_std_inner",    "grid_std_bg",     "grid_std_start",   "grid_short_root",
      "grid_short_header", "grid_short_flag", "grid_short_panel", "grid_short_inner", "grid_short_bg",
      "grid_short_start"};
};

TEST_F(OpGrid, EachFieldSizeGetsItsLayout) {
  const struct Case {
    // The sizes sit on the borders between layouts: 4 is the last for the short one, 5 the first
    // and 8 the last for the standard one, and 9 fits neither.
    int32_t racers;
    bool shortLayout, stdLayout;
    int32_t filled;  // slots of the chosen layout shown, from the first
  } cases[] = {
      {1, true, false, 1},
      {4, true, false, 4},
      {5, false, true, 5},  // slots 6 to 8 stay hidden
      {8, false, true, 8},
      {9, false, false, 0},  // only the background animation
  };
  startGrid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.racers);
    RaceEntrants::get().removeAllEntrants();
    std::vector<int32_t> places;
    for (int32_t i = 0; i < c.racers; ++i) places.push_back(i);
    field(places, 0);
    overlays().showOverlay(kGrid);
    EXPECT_EQ(control(OP_Grid::kGridAnim).getShown(), 1);
    // no track in the table: the flags stay hidden, the rest of the card is built
    for (int32_t i = OP_Grid::kShortRoot; i <= OP_Grid::kShortStart; ++i)
      EXPECT_EQ(control(i).getShown() != 0, c.shortLayout && i != OP_Grid::kShortFlag) << names[i];
    for (int32_t i = OP_Grid::kStdRoot; i <= OP_Grid::kStdStart; ++i)
      EXPECT_EQ(control(i).getShown() != 0, c.stdLayout && i != OP_Grid::kStdFlag) << names[i];
    if (c.shortLayout) {
      EXPECT_EQ(control(OP_Grid::kShortHeader).text, "lng_grid_title");
    }
    for (int32_t i = 0; i < OP_Grid::kStdSlots; ++i) EXPECT_EQ(stdSlot(i).shown(), c.stdLayout && i < c.filled) << "std " << i;
    for (int32_t i = 0; i < OP_Grid::kShortSlots; ++i) EXPECT_EQ(shortSlot(i).shown(), c.shortLayout && i < c.filled) << "short " << i;
    overlays().hideOverlay(kGrid);
    // Two seconds are well past the half-second slide-out, so the next case shows the card from
    // kIdle.
    frames(2, 1.0f);
    ASSERT_EQ(state(), UiPage::kIdle);
  }
}

TEST_F(OpGrid, OneRacerIsThePlayerWithArrowAndRating) {
  setNumber("ui.op_grid.arrowAnimSpeed", "1");
  startGrid();
  // Level 7 picks entry 7 of the cc list, which gives the "107 lng_cc" expected below.
  profile.driver.level.level = 7;
  field({0}, 0);
  overlays().showOverlay(kGrid);
  const Slot& slot = shortSlot(0);
  EXPECT_EQ(slot.at(UiControlGridDriver::kTextCc).text, "107 lng_cc");
  EXPECT_EQ(slot.at(UiControlGridDriver::kTextCc).getShown(), 1);
  EXPECT_EQ(slot.at(UiControlGridDriver::kTextCcOver).getShown(), 0);
  EXPECT_EQ(slot.at(UiControlGridDriver::kArrow).getShown(), 1);
  EXPECT_EQ(slot.at(UiControlGridDriver::kAnim).getShown(), 1);
  EXPECT_EQ(slot.at(UiControlGridDriver::kDriver).overrideName, "DefaultDummy");
  const float* phase = slot.at(UiControlGridDriver::kAnim).frameSource;
  // Stops the test before the pointer is read. At speed 1 a frame of 0.1 s brings the phase to
  // 0.1, still below its wrap at one sixth.
  ASSERT_NE(phase, nullptr);
  frame(0.1f);
  EXPECT_FLOAT_EQ(*phase, 0.1f) << "the arrow's animation reads the card's phase";
  for (int32_t child : {UiControlGridDriver::kDriver, UiControlGridDriver::kPill, UiControlGridDriver::kMarker})
    EXPECT_EQ(slot.at(child).getShown(), 1) << child;
}

TEST_F(OpGrid, RatingsComeFromSkillOrTheCupEvent) {
  const struct Case {
    int32_t playerLevel;
    // A skill is scaled by 29, the last index of the cc list, and truncated: 0.9 gives 26.1, entry
    // 26, "126". The player's own skill is not used; level 20 gives "120" although the skill is 0.
    std::vector<float> skills;  // entrant 0 is the player, on place 0
    std::vector<std::string> texts;
    // Which of the two text controls carries the rating. In the first case 129 against the
    // player's 120 uses the second control; in the next, 129 against the player's own 129 does
    // not.
    std::vector<bool> over;
  } cases[] = {
      // skill 0.5 truncates 14.5 to 14; 1.2 and -0.3 are clamped to 29 and 0
      {20, {0.0f, 0.5f, 1.2f, -0.3f}, {"120 lng_cc", "114 lng_cc", "129 lng_cc", "100 lng_cc"}, {false, false, true, false}},
      {35, {0.0f, 1.0f, 0.9f}, {"129 lng_cc", "129 lng_cc", "126 lng_cc"}, {false, false, false}},  // level 35 reads entry 29
      // one on one: the event's level (none here, so 0), never the skill
      {3, {0.0f, 1.0f}, {"103 lng_cc", "100 lng_cc"}, {false, false}},
  };
  startGrid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playerLevel);
    RaceEntrants::get().removeAllEntrants();
    profile.driver.level.level = uint32_t(c.playerLevel);
    std::vector<int32_t> places;
    for (size_t i = 0; i < c.skills.size(); ++i) places.push_back(int32_t(i));
    field(places, 0, c.skills);
    overlays().showOverlay(kGrid);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      // No case has more than four racers, so the short layout is the one in use.
      const Slot& slot = shortSlot(int32_t(i));
      const int32_t shownText = c.over[i] ? UiControlGridDriver::kTextCcOver : UiControlGridDriver::kTextCc;
      EXPECT_EQ(slot.at(shownText).text, c.texts[i]) << i;
      EXPECT_EQ(slot.at(shownText).getShown(), 1) << i;
      EXPECT_EQ(slot.at(UiControlGridDriver::kArrow).getShown() != 0, i == 0) << i;
      EXPECT_EQ(overlay<OP_Grid>(kGrid)->getCcText(int32_t(i)), c.texts[i]);
    }
    overlays().hideOverlay(kGrid);
    frames(2, 1.0f);
  }
}

TEST_F(OpGrid, SlotsFollowGridPlacesAndAnEmptyPlaceStaysHidden) {
  startGrid();
  // the player starts third; place 1 is held twice (the first holder shows), place 3 by nobody
  field({2, 1, 1, 0}, 0, {0.0f, 0.5f, 1.0f, 1.0f});
  overlays().showOverlay(kGrid);
  EXPECT_EQ(shortSlot(0).at(UiControlGridDriver::kTextCcOver).text, "129 lng_cc");
  // Entrants 1 and 2 both hold place 1 with skills 0.5 and 1.0. "114" belongs to entrant 1; the
  // later holder would have given "129".
  EXPECT_EQ(shortSlot(1).at(UiControlGridDriver::kTextCc).text, "114 lng_cc");
  EXPECT_EQ(shortSlot(2).at(UiControlGridDriver::kArrow).getShown(), 1);
  // Four racers would fill four slots by count alone, so this shows that a slot needs an entrant
  // on its own place.
  EXPECT_FALSE(shortSlot(3).shown());
}

TEST_F(OpGrid, SlidesInHoldsAndSlidesOutOnItsOwn) {
  startGrid();
  field({0, 1}, 0);
  overlays().showOverlay(kGrid);
  EXPECT_EQ(cuesPlayed(260), 1u);
  const struct Step {
    float dt;
    int32_t state;
    // The slide-in covers 0 to 1/3 and the slide-out 1/3 to 2/3, each in half a second, so 0.25 s
    // moves the animation by 1/6. During the hold it rests at 1/3.
    float animFrame;
    // The prompt is still hidden when the hold begins and is up half a second into it. It remains
    // on the frame that starts the slide-out and is gone on the next.
    int continueShown;
  } steps[] = {
      {0.25f, UiPage::kOn, 1.0f / 6.0f, 0},
      {0.25f, UiPage::kActive, 1.0f / 3.0f, 0},  // the slide-in ends; the hold counts from here
      {0.5f, UiPage::kActive, 1.0f / 3.0f, 1},
      {0.5f, UiPage::kOff, 1.0f / 3.0f, 1},      // the delay is up: the slide-out starts
      {0.25f, UiPage::kOff, 0.5f, 0},
      {0.25f, UiPage::kIdle, 2.0f / 3.0f, 0},
  };
  for (const Step& s : steps) {
    frame(s.dt);
    EXPECT_EQ(state(), s.state) << s.dt;
    EXPECT_NEAR(control(OP_Grid::kGridAnim).frame, s.animFrame, 1e-5f);
    EXPECT_EQ(control(OP_Grid::kTextContinue).getShown(), s.continueShown);
  }
  EXPECT_EQ(cuesPlayed(261), 1u) << "once, as the slide-out starts";
  EXPECT_EQ(control(OP_Grid::kTextContinue).text, "lng_tap_to_continue_short");
  EXPECT_TRUE(control(OP_Grid::kTextContinue).localised);
  EXPECT_FLOAT_EQ(control(OP_Grid::kTextContinue).alpha, 0.75f);
}

TEST_F(OpGrid, ArrowPhaseWrapsAtOneSixth) {
  setNumber("ui.op_grid.arrowAnimSpeed", "1");
  // Keeps the card in its slide-in for all four frames. No field is set, as the phase advances
  // without entrants.
  setNumber("ui.op_grid.transitionLength", "10");
  startGrid();
  overlays().showOverlay(kGrid);
  // The remainder is carried over a wrap instead of restarting at 0: 0.2 - 1/6 = 0.1/3, then 0.4/3
  // after another 0.1, and 0.7/3 - 1/6 = 0.2/3.
  for (float expected : {0.1f, 0.1f / 3.0f, 0.4f / 3.0f, 0.2f / 3.0f}) {
    frame(0.1f);
    EXPECT_NEAR(overlay<OP_Grid>(kGrid)->getArrowPhase(), expected, 1e-5f);
  }
}

TEST_F(OpGrid, OnlyATapDuringTheHoldSendsItAway) {
  startGrid();
  field({0, 1, 2, 3, 4, 5, 6, 7, 8}, 0);  // a field too large still times out and can be dismissed
  overlays().showOverlay(kGrid);
  tap(0.1f);
  EXPECT_EQ(state(), UiPage::kOn) << "a tap during the slide-in is ignored";
  // The tap has already used up part of the half-second slide-in, and these 0.3 s complete it.
  frame(0.3f);
  ASSERT_EQ(state(), UiPage::kActive);
  tap(0.1f);
  EXPECT_EQ(state(), UiPage::kOff) << "a tap during the hold starts the slide-out at once";
  frames(3, 0.25f);
  EXPECT_EQ(state(), UiPage::kIdle);
}

TEST_F(OpGrid, ThePadsPromptAndTheTutorialPageHoldingTheCard) {
  startGrid();
  DeviceInputContext context;
  GamePadInputHandler pad(&context);
  GamePadState connected;
  connected.connected = 1;
  pad.live().store(connected);
  ASSERT_EQ(pad.update(0.0f), 0);
  ui.getInput().setGamePad(&pad);
  overlays().showOverlay(kGrid);
  frame(0.5f);
  EXPECT_EQ(control(OP_Grid::kTextContinue).text, "lng_press_a_to_continue");
  // the bottom two pages are never popped
  const int32_t base[] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu, MenuPageHistory::kGame};
  MenuPageHistory::instance().replaceStack(base, 3);
  settlePages();
  MenuPageHistory::instance().pushPage(MenuPageHistory::kInGameTutorial);
  settlePages();
  // Four seconds would outlast the one-second hold several times over if the timer were running.
  frames(4, 1.0f);
  EXPECT_EQ(state(), UiPage::kActive) << "nothing advances on the in-game tutorial page";
  GamePadState select = connected;
  select.buttons = GamePadState::kButtonA;
  pad.live().store(select);
  ASSERT_EQ(pad.update(0.0f), 0);
  // A frame of no time lets input act while the timer stands still, so a change of state here
  // could only come from the button.
  frame(0.0f);
  EXPECT_EQ(state(), UiPage::kActive) << "nor does it react to input";
  MenuPageHistory::instance().popPage();
  settlePages();
  // The button is still down from the check above; letting go first makes the next one a fresh
  // press.
  pad.live().store(connected);
  ASSERT_EQ(pad.update(0.0f), 0);
  pad.live().store(select);
  ASSERT_EQ(pad.update(0.0f), 0);
  frame(0.0f);
  EXPECT_EQ(state(), UiPage::kOff) << "Menu Select from the pad";
  // The pad is local to this test while ui belongs to the fixture, so the input must let go of it
  // before it is destroyed.
  ui.getInput().setGamePad(nullptr);
}
} // namespace
