// op_driver_panel: every mode's starting pose and move, the slide in and out, closing towards a
// driver page or away from them, the driver view (more drivers, the current driver, energy), the
// summary (its change button, its power-up strip, the new-kart badge) and the touch paths of the
// summary, outfit and kart pages with what they answer.
#include "driver_overlays_world.h"

#include "overlays/op_driver_panel.h"
#include "ui/controls/ui_button.h"

#include <set>
#include <string>
#include <vector>

namespace {
constexpr int32_t kPanel = OverlayPageManager::kDriverPanel;
using P = OP_DriverPanel;

// A test calls begin() once and then open() for each page and driver it looks at. The control
// pointers are null until begin() has bound them.
class OpDriverPanelTest : public DriverOverlaysWorld {
protected:
  // effectKey: the outfit of the Default driver wears that jumpsuit.
  void begin(const char* effectKey = nullptr) {
    addDrivers({"Default", "Rex", "Juno"});
    // The key leads to a jumpsuit in JumpsuitDatabase, which gives the outfit its own power-ups.
    // Without one the details page has no power-up to select.
    if (effectKey != nullptr) text(row("driver_liveries", "DriverLivery", 0) + ".EffectKey", effectKey);
    // The bindings below need the overlays to exist, so they come after this. Of the three
    // drivers, 0 and 2 are unlocked next and 1, Rex, stays locked; the summary test relies on that
    // for its buy text.
    startDrivers();
    (void)profile.unlocks.unlockItem(kUnlockDrivers, 0);
    (void)profile.unlocks.unlockItem(kUnlockDrivers, 2);
    panelAnim = &bind(kPanel, "panel_anim");
    summaryAnim = &bind(kPanel, "summary_anim");
    pillAnim = &bind(kPanel, "pill_anim");
    // the buttons across the top band, the panel's areas below them
    pill = &bindButton("pill_button", {0.0f, 0.0f, 0.1f, 0.1f}, kPanel);
    buy = &bindButton("pill_button_sub", {0.1f, 0.0f, 0.2f, 0.1f}, kPanel);
    kart = &bindButton("summary_button_kart", {0.2f, 0.0f, 0.3f, 0.1f}, kPanel);
    const char* perks[3] = {"summary_button_perk[0]", "summary_button_perk[1]", "summary_button_perk[2]"};
    // Slot 0 covers x from 0.3 to 0.4, slot 1 from 0.4 to 0.5 and slot 2 from 0.5 to 0.6.
    // ScreenRect leaves out its right and bottom edges, so neighbours that share an edge do not
    // both take a touch.
    for (int32_t i = 0; i < 3; ++i) bindButton(perks[i], {0.3f + 0.1f * float(i), 0.0f, 0.4f + 0.1f * float(i), 0.1f}, kPanel);
    // The hit box spans all the buttons and areas bound here, so a point in a smaller area is
    // inside the panel as well. The tests use (0.9, 0.9) as their point outside it.
    bindMarkerTo(kPanel, "panel_hitbox", {0.0f, 0.0f, 0.7f, 0.7f});
    bindMarkerTo(kPanel, "summary_powerups", {0.0f, 0.5f, 0.3f, 0.6f});
    bindMarkerTo(kPanel, "equipment_powerup0", {0.3f, 0.5f, 0.4f, 0.6f});
    bindMarkerTo(kPanel, "select_hitbox", {0.0f, 0.3f, 0.3f, 0.4f});
  }
  OP_DriverPanel& panel() { return *overlay<OP_DriverPanel>(kPanel); }
  // On and laid out for the page, resting.
  void open(int32_t page, int32_t driver = 0) {
    // The viewed driver is set before show(), so that the page is laid out for it. It is separate
    // from the driver in use, which is kept in the profile.
    common().selectedDriver = driver;
    panel().show(page, 0);
    settle();
    // A busy panel answers kNothing to every poll, so a test that went on from here would fail on
    // its taps and not on the real cause.
    ASSERT_FALSE(panel().isBusy());
  }
  // Without toX and toY the finger lifts where it went down; with them it moves there first. The
  // panel is polled once, after the release has had its frame.
  int32_t tapAndPoll(int32_t page, float x, float y, float toX = -1.0f, float toY = -1.0f) {
    tap(x, y, toX, toY);
    return panel().pollInput(page);
  }

  RecordingControl* panelAnim = nullptr;
  RecordingControl* summaryAnim = nullptr;
  RecordingControl* pillAnim = nullptr;
  RecordingButton* pill = nullptr;
  RecordingButton* buy = nullptr;
  RecordingButton* kart = nullptr;
};

TEST_F(OpDriverPanelTest, EveryModeStartsInItsPoseAndMovesIntoTheNext) {
  begin();
  open(14);
  // Written into both animations before each case. RecordingControl starts at -1, so a -2 found
  // afterwards shows that setMode left that animation alone.
  const float none = -2.0f;  // the animation keeps its frame
  // A pill of -1 means setMode keeps the pill state it finds, and a nextPill of -1 means the state
  // after the move is not checked. An opening and its closing share their halfway frame, as with
  // 0.6 for kSelectOpening and kSelectClosing, since they run between the same two poses.
  const struct {
    int32_t mode;
    int32_t pill;
    float panel, strip;   // the pose setMode gives at once
    float half;           // "panel_anim" (or "summary_anim" for the strip moves) halfway
    float time;           // seconds of the move (0: a resting mode)
    int32_t next, nextPill;
  } cases[] = {
      {P::kClosed, -1, P::kPoseClosed, none, 0, 0, P::kClosed, -1},
      {P::kSelectOpening, 0, P::kPoseClosed, none, 0.6f, 0.1f, P::kSelect, 0},
      {P::kSelect, 0, P::kPoseDriver, none, 0, 0, P::kSelect, 0},
      {P::kSelectClosing, 2, P::kPoseDriver, none, 0.6f, 0.1f, P::kClosed, 2},
      {P::kSummaryOpening, 2, P::kPoseClosed, 0.0f, 1.0416667f, 0.1f, P::kSummary, 2},
      {P::kSummary, -1, P::kPoseSummary, 0.0f, 0, 0, P::kSummary, -1},
      {P::kSummaryClosing, 2, P::kPoseSummary, none, 1.0416667f, 0.1f, P::kClosed, 2},
      {P::kLockedOpening, -1, P::kPoseClosed, P::kStripOpen, 1.0416667f, 0.1f, P::kDetails, 2},
      {P::kDetailsClosingAll, 2, P::kPoseSummary, none, 1.0416667f, 0.1f, P::kClosed, 2},
      {P::kLiveryOpening, 2, P::kPoseClosed, none, 0.54166669f, 0.1f, P::kLiveryOpen, 2},
      {P::kLiveryFoldedOpening, 0, P::kPoseClosed, none, 0.625f, 0.1f, P::kLiveryFolded, 0},
      {P::kLiveryOpen, 2, P::kPoseLivery, none, 0, 0, P::kLiveryOpen, 2},
      {P::kLiveryFolded, 0, P::kPoseLiveryFolded, none, 0, 0, P::kLiveryFolded, 0},
      {P::kFolding, 0, P::kPoseLivery, none, 0.41666667f, 0.05f, P::kLiveryFolded, 0},
      {P::kUnfolding, 2, P::kPoseLiveryFolded, none, 0.41666667f, 0.05f, P::kLiveryOpen, 2},
      {P::kLiveryClosing, 2, P::kPoseLivery, none, 0.54166669f, 0.1f, P::kClosed, 2},
      {P::kFoldedClosing, 0, P::kPoseLiveryFolded, none, 0.625f, 0.1f, P::kClosed, 0},
      {P::kDetailsOpening, -1, P::kPoseSummary, 0.0f, 0.083333336f, 0.1f, P::kDetails, 2},
      {P::kDetails, -1, P::kPoseSummary, P::kStripOpen, 0, 0, P::kDetails, -1},
      {P::kDetailsClosing, -1, P::kPoseSummary, P::kStripOpen, 0.083333336f, 0.1f, P::kSummary, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    summaryAnim->frame = none, panelAnim->frame = none;
    // One panel runs through all the rows, so the pill state left by the row before is what a row
    // with pill -1 has to keep.
    const int32_t pillBefore = panel().getPillState();
    panel().setMode(c.mode);
    EXPECT_EQ(panel().getMode(), c.mode);
    EXPECT_EQ(panel().getPillState(), c.pill >= 0 ? c.pill : pillBefore);
    EXPECT_FLOAT_EQ(panelAnim->frame, c.panel);
    EXPECT_FLOAT_EQ(summaryAnim->frame, c.strip);
    if (c.time == 0.0f) {
      EXPECT_FALSE(panel().isBusy()) << "a resting mode";
      // Half a second is five times the longest move in the table, so a mode that was going to
      // change by itself would have done so.
      frame(0.5f);
      EXPECT_EQ(panel().getMode(), c.mode);
      continue;
    }
    EXPECT_TRUE(panel().isBusy());
    EXPECT_EQ(panel().pollInput(14), P::kNothing) << "no answer while moving";
    frame(c.time / 2);
    // These two modes move the strip while the panel rests in its summary pose, so their halfway
    // frame is read from summary_anim.
    const bool strip = c.mode == P::kDetailsOpening || c.mode == P::kDetailsClosing;
    EXPECT_NEAR(strip ? summaryAnim->frame : panelAnim->frame, c.half, 1e-5f);
    // The second half completes the move exactly: the next mode is entered in this same update and
    // the panel is free again.
    frame(c.time / 2);
    EXPECT_EQ(panel().getMode(), c.next);
    if (c.nextPill >= 0) {
      EXPECT_EQ(panel().getPillState(), c.nextPill);
    }
    EXPECT_FALSE(panel().isBusy());
  }
}

TEST_F(OpDriverPanelTest, ItSlidesInAndClosingAwayFromTheDriverPagesSlidesItOut) {
  begin();
  common().selectedDriver = 0;
  panel().show(14, 0);
  EXPECT_EQ(panel().getState(), UiPage::kOn);
  EXPECT_TRUE(panel().isBusy());
  EXPECT_EQ(panel().pollInput(14), P::kNothing);
  // The slide in moves pill_anim by 0.2 in 0.2 s, and the panel turns active within 0.4 s. It
  // counts as busy until then.
  frame(0.2f);
  EXPECT_NEAR(pillAnim->frame, 0.2f, 1e-6f);
  frame(0.2f);
  EXPECT_EQ(panel().getState(), UiPage::kActive);
  EXPECT_FLOAT_EQ(pillAnim->frame, P::kPillIn);
  settle();

  // The page passed is the one being opened. 16 is another driver page, so the details close but
  // the panel stays on; 7, further down, is not one and sends the panel off too.
  panel().close(16);
  EXPECT_EQ(panel().getMode(), P::kSelectClosing);
  settle();
  EXPECT_EQ(panel().getMode(), P::kClosed);
  EXPECT_EQ(panel().getState(), UiPage::kActive) << "towards another driver page the pill stays";

  panel().show(16, 0);
  settle();
  panel().close(7);
  // Closing the folded details takes 0.1 s, so this one frame ends the move and starts the slide
  // out. The pill has not moved yet: the next 0.2 s take it to kPillIn - 0.2.
  frame(0.1f);
  EXPECT_EQ(panel().getMode(), P::kClosed);
  EXPECT_EQ(panel().getState(), UiPage::kOff) << "closed, then sliding out";
  EXPECT_TRUE(panel().isBusy());
  EXPECT_EQ(panel().pollInput(16), P::kNothing);
  frame(0.2f);
  EXPECT_NEAR(pillAnim->frame, P::kPillIn - 0.2f, 1e-6f);
  frame(0.2f);
  EXPECT_EQ(panel().getState(), UiPage::kIdle);
  EXPECT_FLOAT_EQ(pillAnim->frame, 0.0f);
}

TEST_F(OpDriverPanelTest, TheDriverViewShowsMoreDriversTheCurrentDriverAndEnergy) {
  begin();
  RecordingControl& dots = bind(kPanel, "select_dot_background");
  RecordingControl& gold = bind(kPanel, "select_dot_background_gold");
  RecordingControl& dotRoot = bind(kPanel, "select_dot_root");
  MarkerControl& perk0 = bindMarkerTo(kPanel, "select_perk[0]");
  open(14, 0);
  // The buy button's text is set even where the button is hidden, as for the current driver.
  // Unlimited energy swaps the plain dots for the gold ones, and the dots' root is shown with
  // either.
  const struct {
    const char* name;
    int32_t driver;
    bool infinite;
    const char* pill;
    bool buyShown;
    const char* buyText;
    bool dots, gold, perks;
  } cases[] = {{"more drivers", P::kMoreDrivers, false, "lng_get_more_drivers", true, "lng_go_to_shop", false, false, false},
               {"the current driver", 0, false, "lng_outfit_Default (lng_selected)", false, "lng_selected", true, false, true},
               {"another driver", 2, false, "lng_outfit_Juno", true, "lng_driver_view", true, false, true},
               {"unlimited energy", 2, true, "lng_outfit_Juno", true, "lng_driver_view", false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before showDriver, which lays the view out at once: the checks below run without a
    // frame in between.
    profile.driver.infinite = c.infinite ? 1 : 0;
    panel().showDriver(c.driver, 0);
    EXPECT_STREQ(panel().getPillText(), c.pill);
    EXPECT_EQ(panel().button(P::kBuyButton)->isShown(), c.buyShown);
    EXPECT_STREQ(panel().button(P::kBuyButton)->getTextKey(), c.buyText);
    EXPECT_EQ(dots.getShown() != 0, c.dots);
    EXPECT_EQ(gold.getShown() != 0, c.gold);
    EXPECT_EQ(dotRoot.getShown() != 0, c.dots || c.gold);
    EXPECT_EQ(perk0.getShown() != 0, c.perks);
  }
}

TEST_F(OpDriverPanelTest, TheSummaryOffersAChangeForTheCurrentDriverAndAPriceForALockedOne) {
  begin();
  // Driver 0 is in use, 2 is unlocked but not in use, and 1 is locked. The locked one comes to
  // rest in kDetails instead of kSummary, the way kLockedOpening ends in the mode table.
  const struct {
    int32_t driver;
    int32_t mode;
    const char* text;
  } cases[] = {{0, P::kSummary, "lng_driver_change"}, {2, P::kSummary, "lng_use_driver"}, {1, P::kDetails, "lng_buy_driver"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    open(15, c.driver);
    EXPECT_EQ(panel().getMode(), c.mode);
    EXPECT_TRUE(panel().button(P::kBuyButton)->isShown());
    EXPECT_STREQ(panel().button(P::kBuyButton)->getTextKey(), c.text);
    EXPECT_EQ(buy->text, c.text);
  }
}

TEST_F(OpDriverPanelTest, TheStripStartsWithFourPowerupsNeverRepeatsOneAndStopsAtTwelve) {
  begin();
  RecordingControl& fifth = bind(kPanel, "summary_powerup_5");
  addPerk(101, 0x3FFF);  // every weapon
  addPerk(102, 0x0003);  // homing and ricochet: one of them is among the four already
  // The first four codes are fixed and the perks add to them. Perk 102 brings two, one of them
  // already listed, so 4 + 1 = 5, and wearing it twice adds nothing more. Perk 101 has 14 flags
  // set, enough to run into the limit of 12.
  const struct {
    const char* name;
    uint32_t perks[3];
    int32_t count;
  } cases[] = {{"no perks", {0, 0, 0}, 4}, {"every power-up", {101, 102, 0}, 12}, {"repeats", {102, 102, 0}, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three slots are written, zeros included, so no perk of the previous case stays equipped.
    for (uint32_t slot = 0; slot < 3; ++slot) profile.driver.setEquippedPerk(0, slot, c.perks[slot]);
    open(15, 0);
    int32_t count = 0;
    const int32_t* codes = panel().getStripCodes(count);
    // Stops the test before four codes are read from a shorter list.
    ASSERT_GE(count, 4);
    EXPECT_EQ(std::vector<int32_t>(codes, codes + 4), (std::vector<int32_t>{5, 0, 4, 18}));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(std::set<int32_t>(codes, codes + count).size(), size_t(count)) << "no code twice";
    if (count == 4) {
      EXPECT_EQ(fifth.getShown(), 0) << "the controls past the list are hidden";
    }
  }
}

TEST_F(OpDriverPanelTest, ANewKartLiveryLightsTheBadgeOnlyForANamedEntry) {
  begin();
  RecordingControl& badge = bind(kPanel, "kart_new_anim");
  const struct {
    const char* name;
    int32_t id;
    bool isNew, shown;
  } cases[] = {{"none new", 1, false, false}, {"an entry marked new", 1, true, true}, {"no such entry", 9, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ids are removed first, so an item added or marked new by an earlier case cannot light
    // the badge in this one.
    profile.unlocks.removeItem(kUnlockLiveries, 1);
    profile.unlocks.removeItem(kUnlockLiveries, 9);
    ASSERT_TRUE(profile.unlocks.addItem(kUnlockLiveries, c.id, 1));
    // 9 is marked new just as 1 is, yet the badge stays dark because no livery entry answers to
    // that id.
    profile.unlocks.setItemNew(kUnlockLiveries, c.id, c.isNew);
    open(15, 0);
    EXPECT_EQ(badge.getShown() != 0, c.shown);
  }
}

TEST_F(OpDriverPanelTest, TheSummaryAnswersItsButtonsAndTaps) {
  begin();
  open(15, 0);
  ASSERT_EQ(panel().getMode(), P::kSummary);
  // The same open panel takes all these taps, so they must leave it in kSummary. The kart card's
  // tap changes the mode and therefore follows after the loop.
  const struct {
    const char* name;
    float x, y;
    int32_t result;
  } summary[] = {{"name pill", 0.05f, 0.05f, P::kNamePill},   {"main button", 0.15f, 0.05f, P::kMainButton},
                 {"perk slot 0", 0.35f, 0.05f, P::kPerkSlot0}, {"perk slot 1", 0.45f, 0.05f, P::kPerkSlot0 + 1},
                 {"perk slot 2", 0.55f, 0.05f, P::kPerkSlot2}, {"the power-ups", 0.1f, 0.55f, P::kPowerup},
                 {"the kart area", 0.1f, 0.35f, P::kKartArea},  {"elsewhere", 0.9f, 0.9f, P::kNothing}};
  for (const auto& c : summary) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tapAndPoll(15, c.x, c.y), c.result);
  }
  EXPECT_EQ(tapAndPoll(15, 0.25f, 0.05f), P::kKartSummaryOpened) << "the kart card opens the details";
  EXPECT_EQ(panel().getMode(), P::kDetailsOpening);
  EXPECT_EQ(panel().pollInput(15), P::kNothing) << "busy";
  settle();
  ASSERT_EQ(panel().getMode(), P::kDetails);
  // The same point gave kNothing in the summary; with the details open, a tap outside the panel
  // has an answer of its own.
  EXPECT_EQ(tapAndPoll(15, 0.9f, 0.9f), P::kTapOutside);
  EXPECT_EQ(tapAndPoll(15, 0.35f, 0.55f), P::kPowerup) << "inside the panel";
  // begin() was called without an effect key, so the icon's place is hit but there is no power-up
  // behind it.
  EXPECT_EQ(panel().getSelectedPowerup(), -1) << "the outfit lists no power-up there";
  EXPECT_EQ(tapAndPoll(15, 0.15f, 0.05f), P::kMainButton);
}

TEST_F(OpDriverPanelTest, TheOutfitAndKartPagesFoldAndUnfoldTheDetails) {
  begin();
  // The profile holds the outfit and the kart as the djb2 hash of their name, not as a row index.
  profile.driver.outfit = profile.driver.kart = KtHash::djb2("Default");
  (void)profile.unlocks.unlockItem(kUnlockOutfits, 0);
  (void)profile.unlocks.unlockItem(kUnlockLiveries, 0);
  RecordingControl& info = bind(kPanel, "custom_text_title");
  RecordingControl& description = bind(kPanel, "custom_text");
  for (const int32_t page : {16, 17}) {
    SCOPED_TRACE(page);
    open(page, 0);
    ASSERT_EQ(panel().getMode(), P::kLiveryFolded);
    EXPECT_EQ(info.text, "lng_fe_info");
    // the sample's liveries have no description: none shows, not the empty key
    EXPECT_EQ(description.text, "");
    EXPECT_FALSE(description.localised);
    EXPECT_EQ(tapAndPoll(page, 0.9f, 0.9f), P::kNothing) << "beside the hit box";
    EXPECT_EQ(tapAndPoll(page, 0.1f, 0.35f), P::kDetailsToggled);
    EXPECT_EQ(panel().getMode(), P::kUnfolding);
    // 0.05 s is the whole time of a fold or an unfold, as in the mode table, so a single frame
    // finishes it.
    frame(0.05f);
    EXPECT_EQ(panel().getMode(), P::kLiveryOpen);
    EXPECT_EQ(tapAndPoll(page, 0.05f, 0.05f), P::kDetailsToggled) << "the pill folds too";
    EXPECT_EQ(panel().getMode(), P::kFolding);
    frame(0.05f);
    EXPECT_EQ(panel().getMode(), P::kLiveryFolded);
    EXPECT_EQ(tapAndPoll(page, 0.15f, 0.05f), P::kMainButton);
    EXPECT_STREQ(panel().button(P::kBuyButton)->getTextKey(), page == 16 ? "lng_use_outfit" : "lng_use_kart");
    EXPECT_STREQ(panel().getPillText(), page == 16 ? "lng_outfit_Default" : "lng_kart_Default");
    // Leaving for a page that is not a driver page sends the panel off, so the second round starts
    // from a closed panel like the first.
    panel().close(7);
    settle();
  }
}
TEST_F(OpDriverPanelTest, AFingerOnAShownButtonIsThePanelsUntilThePanelGoes) {
  begin();
  open(14, 0);
  const struct {
    const char* name;
    // The rectangles take touches whether their button is shown or not, so the two hidden buttons
    // check that the panel leaves out a button that is not on screen.
    float x, y;
    bool under;
  } cases[] = {{"on the name pill", 0.05f, 0.05f, true}, {"on the main button, hidden for the current driver", 0.15f, 0.05f, false},
               {"on the hidden kart card", 0.25f, 0.05f, false},
               {"below the buttons", 0.15f, 0.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // held down: the touch is pressing from the second frame
    touch(KtTouchEvent::kBegan, c.x, c.y);
    step();
    step();
    EXPECT_EQ(panel().isUnderTouch(), c.under);
    // The finger is lifted and the panel polled once more, so that neither the touch nor its
    // answer runs on into the next case.
    touch(KtTouchEvent::kEnded, c.x, c.y);
    step();
    (void)panel().pollInput(14);
  }
  panel().close(7);
  settle();
  // The same touch on the name pill counted as the panel's in the first case; only the panel's
  // state has changed.
  touch(KtTouchEvent::kBegan, 0.05f, 0.05f);
  step();
  step();
  EXPECT_FALSE(panel().isUnderTouch()) << "the panel went off";
  touch(KtTouchEvent::kEnded, 0.05f, 0.05f);
  step();
}

TEST_F(OpDriverPanelTest, AProfileThatNeverChoseADriverHasDefaultInUse) {
  begin();
  // A profile driver of -1 means none was chosen, and row 0, Default, then counts as the one in
  // use. The last row shows that this ends once another driver is chosen.
  const struct {
    const char* name;
    int32_t profileDriver, viewed;
    bool inUse;
  } cases[] = {{"none chosen, Default viewed", -1, 0, true},
               {"none chosen, another viewed", -1, 2, false},
               {"Juno chosen, Juno viewed", 2, 2, true},
               {"Juno chosen, Default viewed", 2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The driver in use comes from the profile and the viewed one from open(), so each case can
    // set them apart. Both the driver view and the summary have to agree on which is in use.
    profile.driver.driver = c.profileDriver;
    open(14, c.viewed);
    EXPECT_EQ(panel().button(P::kBuyButton)->isShown(), !c.inUse) << "the driver in use has no view button";
    EXPECT_EQ(std::string(panel().getPillText()).find("(lng_selected)") != std::string::npos, c.inUse);
    open(15, c.viewed);
    EXPECT_STREQ(panel().button(P::kBuyButton)->getTextKey(), c.inUse ? "lng_driver_change" : "lng_use_driver");
    // Treating Default as in use must not write it into the profile: -1 is still -1 after both
    // pages.
    EXPECT_EQ(profile.driver.driver, c.profileDriver) << "showing changes nothing";
  }
}

TEST_F(OpDriverPanelTest, TheDetailsAnswerAPowerupOfTheOutfitWithItsRowInThePowerupTable) {
  // the jumpsuit lists Seeker (flag 1) and Ricochet (flag 2), in the icons' order
  addPowerups({{"Boost", true, 0}, {"Ricochet", true, 1}, {"Seeker", true, 2}});
  JumpsuitDescription suit;
  // 77 is the number begin() gets as the effect key, and the map entry below uses it too; the
  // three must agree for the outfit to find the suit. The two low flags give it two power-ups.
  suit.AddrId = 77, suit.WeaponFlags = 0x0003;
  begin("77");
  // The suit is a local and the database is reached through a static get(), so the entry is erased
  // again at the end of the test.
  ASSERT_EQ(JumpsuitDatabase::get()->jumpsuits.map().insert(77, &suit), 0);
  MarkerControl& second = bindMarkerTo(kPanel, "equipment_powerup1", {0.4f, 0.5f, 0.5f, 0.6f});
  MarkerControl& third = bindMarkerTo(kPanel, "equipment_powerup2", {0.5f, 0.5f, 0.6f, 0.6f});
  open(15, 0);
  // The details are opened by mode rather than by a tap on the kart card, so no touch comes before
  // the taps under test.
  panel().setMode(P::kDetailsOpening);
  settle();
  ASSERT_EQ(panel().getMode(), P::kDetails);
  EXPECT_NE(second.getShown(), 0);
  EXPECT_EQ(third.getShown(), 0) << "the outfit has two power-ups";
  // powerup is the row in the table filled above, not the icon's place: the first icon is Seeker,
  // which is row 2. The finger has to go down and up on the same icon to select it. Where it lifts
  // decides between kPowerup and kTapOutside, so a touch begun outside and ended inside still
  // answers kPowerup, with -1.
  const struct {
    const char* name;
    float x, y, toX, toY;
    int32_t result, powerup;
  } taps[] = {{"the first icon: Seeker", 0.35f, 0.55f, -1.0f, -1.0f, P::kPowerup, 2},
              {"the second icon: Ricochet", 0.45f, 0.55f, -1.0f, -1.0f, P::kPowerup, 1},
              {"the empty third place", 0.55f, 0.55f, -1.0f, -1.0f, P::kPowerup, -1},
              {"begun on an icon, ended on another", 0.35f, 0.55f, 0.45f, 0.55f, P::kPowerup, -1},
              {"begun outside, ended in the panel", 0.9f, 0.9f, 0.45f, 0.55f, P::kPowerup, -1},
              {"wholly outside the panel", 0.9f, 0.9f, 0.95f, 0.95f, P::kTapOutside, -1}};
  for (const auto& t : taps) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(tapAndPoll(15, t.x, t.y, t.toX, t.toY), t.result);
    // The selected power-up is compared only when the tap answered kPowerup, so the -1 in the last
    // row is not checked.
    if (t.result == P::kPowerup) {
      EXPECT_EQ(panel().getSelectedPowerup(), t.powerup);
    }
  }
  (void)JumpsuitDatabase::get()->jumpsuits.map().erase(77u);
}
} // namespace
