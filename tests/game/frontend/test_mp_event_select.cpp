// The event-select page: which cup and event a visit shows and which ceremony it raises, the
// first sub-state by the page it came from, the entry of each of the 33 sub-states (card and
// panel frames, pins, globe placement), the timed sub-states and the trophy awards.
#include "event_select_page_fixture.h"

#include "platform/host/kt_host_event.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_user_defaults.h"
#include "platform/ios/analytics_interface.h"

#include <memory>

// The expected event is read from the profile, not written as a number, so the test follows the
// cup's progress rules. Arriving from the main menu takes the short way in: sub-state 2 puts the
// globe in the middle and 0 browses, with no sub-state 16 or 17 for an award.
TEST_F(EventSelectPage, FromTheMainMenuItShowsTheCurrentCupAndItsNextEvent) {
  startPage();
  stars(0, 3);
  const int32_t next = profile.unlocks.getNextEventInCup(0);
  // These remembered values are decoys. They are planted before the arrival so that a page which
  // restored the last visit would select event 3 and fail the check on next.
  eventSelect().rememberedCup = 0, eventSelect().rememberedEvent = 3, eventSelect().trophyAwardIndex = 0;
  arriveFrom(History::kFrontEndMainMenu);
  EXPECT_EQ(eventSelect().currentCup, 0);
  EXPECT_EQ(eventSelect().selectedEvent, next) << "whatever was remembered";
  EXPECT_EQ(runToRest(), (std::vector<int32_t>{2, 0})) << "arrive in the middle, then browse";
  EXPECT_EQ(eventSelect().getPlacement(), MP_EventSelect::kGlobeMiddle);
  EXPECT_TRUE(eventSelect().location(0, 0).valid);
  EXPECT_TRUE(eventSelect().location(0, 2).special) << "the boss race";
}

// Two routes back to the same page are compared. A return over history from the driver summary
// restores the event card that was up, while a fresh opening from the loading page starts with the
// globe alone.
TEST_F(EventSelectPage, TheCardReopensAfterTheDriverPagesButNotAfterARace) {
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  // The page has to be left from sub-state 20, because the way back depends on the card having
  // been up: the return then runs 24, where the card travels with the globe, and comes to rest in
  // 20.
  eventSelect().setSubState(20);  // the event card is up
  leaveTo(History::kDriverSummary);
  EXPECT_EQ(eventSelect().getState(), UiPage::kIdle);
  comeBack();
  EXPECT_EQ(eventSelect().cameFrom, History::kDriverSummary);
  EXPECT_EQ(runToRest(), (std::vector<int32_t>{24, 20})) << "the card arrives with the globe";
  // The card's animation position is kept in seconds. Frame 20 of a 60 Hz animation is 20 / 60,
  // about 0.333 s, the place where the card stands fully on.
  EXPECT_FLOAT_EQ(card->frame, 20.0f / 60.0f);
  // after a race the page comes back from the loading page: the globe alone
  MenuPageHistory::instance().popPage(History::kFrontEndMainMenu);
  // The pop to the main menu has to finish before the loading page opens, otherwise the two page
  // changes would overlap and the event select would not arrive as it does after a race.
  settlePages();
  frames(30, kStep);
  open(History::kLoading);
  open(History::kEventSelect);
  EXPECT_EQ(runToRest(), (std::vector<int32_t>{2, 0}));
}

// The ceremony works from the difference between two visits. When the page is left,
// trophyAwardIndex holds the trophies the selected event had; on the return a higher count raises
// the award, and sub-state 16 steps the index up until it meets the new count.
TEST_F(EventSelectPage, RaisedTrophiesAreAwardedOneByOneOnTheNextVisit) {
  struct Case {
    const char* name;
    // Trophies of event 1 when the page is left and when it is entered again. From 1 to 3 two
    // awards run and the index ends at 3, so the cue for a complete set plays once; from 0 to 2
    // two awards also run but the set stays incomplete, so that cue stays silent.
    uint32_t before, after;
    std::vector<int32_t> path;
    uint32_t lastTrophyCues;
  } cases[] = {
      {"one to three: the last cue after the third", 1, 3, {4, 16, 18, 0}, 1},
      {"none to two: no last cue", 0, 2, {4, 16, 18, 0}, 0},
      {"unchanged: no ceremony", 2, 2, {4, 0}, 0},
  };
  startPage();
  for (const Case& c : cases) {
    stars(1, c.before);
    arriveFrom(History::kFrontEndMainMenu);
    runToRest();
    // Has to be event 1, the one whose trophies the case changes, since the count noted on leaving
    // is that of the selected event.
    eventSelect().selectedEvent = 1;
    leaveTo(History::kShop);
    EXPECT_EQ(eventSelect().trophyAwardIndex, int32_t(c.before)) << c.name;
    stars(1, c.after);
    // Cue counters run on through the whole test, so the count is noted just before the return and
    // only the difference is compared.
    const uint32_t lastCues = cuesPlayed(408);
    comeBack();
    EXPECT_EQ(eventSelect().trophyAwardPending != 0, c.after > c.before) << c.name;
    std::vector<int32_t> path = runToRest();
    // repeated 16s collapse in the path: count the awards by the index reached instead
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_EQ(eventSelect().trophyAwardIndex, int32_t(c.after)) << c.name;
    EXPECT_EQ(cuesPlayed(408) - lastCues, c.lastTrophyCues) << c.name;
    // Going back to the main menu gives the next case the same arrival as this one. Without it the
    // page would still be open with this case's selection.
    MenuPageHistory::instance().popPage(History::kFrontEndMainMenu);
    settlePages();
    frames(30, kStep);
  }
}

// The boss has a ceremony of its own, sub-state 17 in place of 16, and it depends on a change
// between leaving and returning. A boss already beaten when the page was left raises nothing, even
// though it is still beaten on the return.
TEST_F(EventSelectPage, TheBossCeremonyNeedsABossWithoutAnEarlierTrophy) {
  struct Case {
    const char* name;
    bool beatenBefore, beatenAfter;
    bool ceremony;
  } cases[] = {{"beaten while away", false, true, true}, {"beaten before", true, true, false}, {"still standing", false, false, false}};
  startPage();
  for (const Case& c : cases) {
    profile.unlocks.setCupBossBeaten(0, c.beatenBefore);
    arriveFrom(History::kFrontEndMainMenu);
    runToRest();
    // Event 2 is the boss race of this cup. The boss flag is changed after the page has been left,
    // which is what makes the win look like one gained while away.
    eventSelect().selectedEvent = 2;
    leaveTo(History::kShop);
    profile.unlocks.setCupBossBeaten(0, c.beatenAfter);
    comeBack();
    EXPECT_EQ(eventSelect().specialAwardPending != 0, c.ceremony) << c.name;
    const std::vector<int32_t> path = runToRest();
    EXPECT_EQ(path, c.ceremony ? (std::vector<int32_t>{4, 17, 18, 0}) : (std::vector<int32_t>{4, 0})) << c.name;
    MenuPageHistory::instance().popPage(History::kFrontEndMainMenu);
    settlePages();
    frames(30, kStep);
  }
}

// Events 0 and 1 hold three trophies each, so event 0 is not chosen here for being unfinished:
// with no completed events on the profile the tutorial overrides the usual choice.
TEST_F(EventSelectPage, TheFirstRunTutorialSelectsTheFirstEvent) {
  profile.tutorials.completeNoofEvents = 0;
  startPage();
  stars(0, 3), stars(1, 3);
  arriveFrom(History::kFrontEndMainMenu);
  EXPECT_EQ(eventSelect().firstRunTutorial, 1);
  EXPECT_EQ(eventSelect().selectedEvent, 0);
  EXPECT_FALSE(overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->isEnabled(1)) << "the help buttons wait for the tutorial";
}

// Entering re-evaluates the perk tutorial: past two events a player who owns no perk has nothing
// to equip and is not sent to the driver page; an unequipped perk still is.
TEST_F(EventSelectPage, EnteringReEvaluatesTheFirstPerkTutorial) {
  // With no perk copy, entering the page marks the tutorial as completed and it is no longer due;
  // with one copy it stays due and the flag stays clear.
  struct Case {
    uint32_t perkCopies;
    int32_t due;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.perkCopies);
    profile.tutorials.completeNoofEvents = 2;
    profile.tutorials.set(ProfileTutorials::kCompletedPerks, false);
    if (c.perkCopies != 0) (void)profile.unlocks.addItem(kUnlockPerks, 11, c.perkCopies);
    startPage();
    // Checked before the arrival for both cases, so that a tutorial no longer due afterwards is
    // known to have been closed by entering the page and not by the set-up.
    ASSERT_EQ(UiTutorials::shouldShow(5), 1) << "due before the visit";
    arriveFrom(History::kFrontEndMainMenu);
    EXPECT_EQ(UiTutorials::shouldShow(5), c.due);
    EXPECT_EQ(profile.tutorials.get(ProfileTutorials::kCompletedPerks), c.due == 0);
    // Each case needs a fresh world, so the fixture is taken down and set up by hand. The SetUp
    // after the last case is needed as well, because the framework calls TearDown once more when
    // the body ends.
    TearDown();
    SetUp();
  }
}

// A table of what entering a sub-state does at once, before a further frame runs. Known odd values
// are planted in the card and the panel, the sub-state is entered, and whatever still holds its
// odd value was left alone by the entry.
TEST_F(EventSelectPage, EachSubStateEntersWithItsCardPanelPinsAndGlobe) {
  // kKeep in the two shown columns means the entry must leave visibility untouched, which is
  // checked. In the placement column it claims nothing, and neither does kAny in the frame
  // columns.
  constexpr int32_t kKeep = -2;
  constexpr float kAny = -9.0f;
  struct Case {
    // The state asked for and the one the page then reports. They differ in two rows: 10 is stored
    // as 7 and 11 as 8, since those are other ways into the same sub-states.
    int32_t state, stored;
    int32_t cardShown;  // 1, 0 or kKeep
    float cardFrame;    // 60 Hz frames, or kAny
    int32_t panelShown;
    float panelFrame;
    uint8_t rebuild;
    int32_t placement;  // a position node, or kKeep
  };
  using S = MP_EventSelect;
  const Case cases[] = {
      {0, 0, 0, kAny, 0, kAny, 0, S::kGlobeMiddle},
      {1, 1, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {2, 2, kKeep, kAny, kKeep, kAny, 1, S::kGlobeMiddle},
      {3, 3, kKeep, kAny, kKeep, kAny, 1, S::kGlobeOffscreenLeft},
      {4, 4, kKeep, kAny, kKeep, kAny, 1, S::kGlobeOffscreenRight},
      {5, 5, kKeep, kAny, kKeep, kAny, 0, S::kGlobeMiddle},
      {6, 6, kKeep, kAny, kKeep, kAny, 0, S::kGlobeMiddle},
      {7, 7, kKeep, kAny, kKeep, kAny, 1, kKeep},
      {8, 8, kKeep, kAny, kKeep, kAny, 1, kKeep},
      {9, 9, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {10, 7, kKeep, kAny, kKeep, kAny, 1, kKeep},
      {11, 8, kKeep, kAny, kKeep, kAny, 1, kKeep},
      {12, 12, kKeep, kAny, kKeep, kAny, 0, S::kGlobeMiddle},
      {13, 13, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {14, 14, kKeep, kAny, kKeep, kAny, 1, S::kGlobeOffscreenLeft},
      {15, 15, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {16, 16, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {17, 17, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {18, 18, kKeep, kAny, kKeep, kAny, 0, kKeep},
      {19, 19, 1, 0.0f, kKeep, kAny, 0, S::kGlobeMiddle},
      {20, 20, kKeep, 20.0f, kKeep, kAny, 0, S::kGlobeEventCard},
      {21, 21, 1, kAny, kKeep, kAny, 0, kKeep},  // the card refreshed: a valid selection shows it
      {22, 22, kKeep, 20.0f, kKeep, kAny, 0, S::kGlobeEventCard},
      {23, 23, kKeep, 20.0f, kKeep, kAny, 0, S::kGlobeEventCard},
      {24, 24, 1, 50.0f, kKeep, kAny, 1, S::kGlobeOffscreenLeft},  // refreshed after the hide, off screen at 50
      {25, 25, 1, 0.0f, kKeep, kAny, 1, S::kGlobeOffscreenRight},
      {26, 26, kKeep, 50.0f, kKeep, kAny, 0, S::kGlobeMiddle},
      {27, 27, kKeep, 20.0f, kKeep, kAny, 0, S::kGlobeMiddle},
      {28, 28, 1, 50.0f, 1, 50.0f, 1, kKeep},  // the pills refresh shows the panel
      {29, 29, 1, 0.0f, 1, 0.0f, 1, kKeep},
      {30, 30, kKeep, 20.0f, kKeep, 20.0f, 0, kKeep},
      {31, 31, kKeep, 30.0f, kKeep, 30.0f, 0, kKeep},
      {32, 32, kKeep, 20.0f, kKeep, 20.0f, 0, kKeep},
  };
  // Ties the table to the number of sub-states, so adding one to the page fails here until it has
  // a row.
  ASSERT_EQ(std::size(cases), size_t(MP_EventSelect::kSubStates));
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  for (const Case& c : cases) {
    // Entering 0 and running a frame of no length brings the last pin refresh back to rebuild 0.
    // Otherwise a rebuild from the row before could be taken for one made by this row's sub-state.
    eventSelect().setSubState(0);
    frame(0.0f);  // browsing refreshes the pins without a rebuild
    ASSERT_EQ(eventSelect().getLastPinRefresh().rebuild, 0);
    // Shown is normally 0 or 1, so a 2 that survives the entry proves that nobody set it. The
    // frame of -1 serves the same purpose for the animation position.
    card->setShown(2), panel->setShown(2);
    card->frame = -1.0f, panel->frame = -1.0f;
    eventSelect().setSubState(c.state);
    EXPECT_EQ(eventSelect().getSubState(), c.stored) << c.state;
    EXPECT_EQ(card->getShown(), c.cardShown != kKeep ? c.cardShown : 2) << c.state;
    EXPECT_EQ(panel->getShown(), c.panelShown != kKeep ? c.panelShown : 2) << c.state;
    // Table frames are turned into seconds, so 50 becomes about 0.833. For kAny the value is
    // compared with itself and the check passes whatever it is.
    EXPECT_FLOAT_EQ(card->frame, c.cardFrame != kAny ? c.cardFrame / 60.0f : card->frame) << c.state;
    EXPECT_FLOAT_EQ(panel->frame, c.panelFrame != kAny ? c.panelFrame / 60.0f : panel->frame) << c.state;
    EXPECT_EQ(eventSelect().getLastPinRefresh().rebuild, c.rebuild) << c.state;
    EXPECT_EQ(eventSelect().getPlacement(), c.placement != kKeep ? c.placement : eventSelect().getPlacement()) << c.state;
  }
}

// The pop-in lasts the pin time plus one stagger for each pin after the first. With no pin that is
// one stagger less than the pin time: 0.5 - 0.2 = 0.3 s, so 0.25 s is still inside it and 0.35 s
// is past it.
TEST_F(EventSelectPage, WithoutAValidPinThePopInLastsThePinTimeLessOneStagger) {
  setNumber("ui.mp_event_select.popPinsOnPinTime", "0.5");
  setNumber("ui.mp_event_select.popPinsOnStaggerTime", "0.2");
  startPage({});
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  // an empty cup still shows its placeholder: take that away too
  for (int32_t i = 0; i < MP_EventSelect::kLocations; ++i) eventSelect().location(0, i).valid = 0;
  // The locations are cleared before sub-state 9 is entered, so that the pop-in starts with no
  // valid pin to count.
  eventSelect().setSubState(9);
  frame(0.25f);
  EXPECT_EQ(eventSelect().getSubState(), 9);
  EXPECT_EQ(eventSelect().getLastPinRefresh().pop, 1);
  frame(0.1f);
  EXPECT_EQ(eventSelect().getSubState(), 0) << "0.5 - 0.2";
}

// The same rule with three pins: 0.5 + 2 * 0.2 = 0.9 s. The first frame reaches 0.85 s and stays
// in 9; the second reaches 0.95 s and ends it.
TEST_F(EventSelectPage, ThreePinsPopInOverTwoStaggersAndAPin) {
  setNumber("ui.mp_event_select.popPinsOnPinTime", "0.5");
  setNumber("ui.mp_event_select.popPinsOnStaggerTime", "0.2");
  startPage({"Race", "Race", "Race"});
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  eventSelect().setSubState(9);
  frame(0.85f);
  EXPECT_EQ(eventSelect().getSubState(), 9);
  frame(0.1f);
  EXPECT_EQ(eventSelect().getSubState(), 0);
}

TEST_F(EventSelectPage, ARandomEventPrefersSpecialAndUnlockedOnes) {
  startPage({"Race", "Race", "Boss", "Race"});
  stars(0, 3), stars(1, 3);
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  // The choice is random, so one good pick could be luck. Entering sub-state 7 picks at once, and
  // eight rounds make a wrong preference likely to show.
  for (int round = 0; round < 8; ++round) {
    eventSelect().setSubState(7);
    const EventLocation& chosen = eventSelect().location(0, eventSelect().selectedEvent);
    ASSERT_TRUE(chosen.valid);
    // Whether an unlocked special event exists is read from the page's own locations, so the
    // expectation holds whichever way the cup's rules leave the boss: if one is open it must be
    // picked, otherwise an unlocked event is enough.
    bool specialOpen = false;
    for (int32_t i = 0; i < 10; ++i) {
      const EventLocation& l = eventSelect().location(0, i);
      specialOpen |= l.valid && !l.locked && l.special;
    }
    if (specialOpen) EXPECT_TRUE(chosen.special && !chosen.locked) << round;
    else EXPECT_FALSE(chosen.locked) << round;
  }
}

// Sub-states 10 and 11 look for the remembered event id among the cup's locations. Id 99 matches
// none, so selection 1 stays; id 0 matches and the first location with it, index 0, is taken. Both
// are stored as 7 and 8, yet they do not make the random choice that entering 7 directly makes.
TEST_F(EventSelectPage, ARememberedEventIsFoundAgainOrTheSelectionStays) {
  struct Case {
    int32_t state, rememberedId, expected, stored;
  } cases[] = {{10, 99, 1, 7}, {10, 0, 0, 7}, {11, 99, 1, 8}, {11, 0, 0, 8}};  // ids: track rows (all events on row 0)
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  for (const Case& c : cases) {
    eventSelect().selectedEvent = 1;
    eventSelect().rememberedEventId = c.rememberedId;
    eventSelect().setSubState(c.state);
    EXPECT_EQ(eventSelect().selectedEvent, c.expected) << c.state << " " << c.rememberedId;
    EXPECT_EQ(eventSelect().getSubState(), c.stored);
  }
}

// No durations are set in this test. One step must then carry a timed sub-state on to its
// successor, and no further: 12 goes to 14 and stops there, although 14 itself would end on the
// step after.
TEST_F(EventSelectPage, AMissingDurationEndsItsSubStateOnTheNextFrame) {
  struct Case {
    int32_t state, next;
  } cases[] = {{1, 0}, {7, 9}, {9, 0}, {12, 14}, {14, 0}, {19, 20}, {21, 20}, {22, 0}, {23, 8}};
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  for (const Case& c : cases) {
    eventSelect().setSubState(c.state);
    frame(kStep);
    EXPECT_EQ(eventSelect().getSubState(), c.next) << c.state;
  }
}

// Leaving picks a sub-state that moves the globe and card away to suit the next page, or keeps the
// present one. Where it keeps 0, 30 or 31 and the next page has no matching movement, the wipe
// covers the change, which its cue shows.
TEST_F(EventSelectPage, LeavingChoosesItsWayOffByTheSubStateAndTheNextPage) {
  struct Case {
    int32_t from, to, leaving;
    bool wipe;
  } cases[] = {
      {0, History::kDriverSelect, 5, false},  {0, History::kShop, 6, false},          {0, History::kFrontEndMainMenu, 0, true},
      {20, History::kDriverSummary, 26, false}, {20, History::kCupSelect, 27, false}, {20, History::kShop, 27, false},
      {30, History::kDriverSummary, 31, false}, {30, History::kCupSelect, 30, true},  {30, History::kMyGoals, 32, false},
      {31, History::kShop, 31, false},        {31, History::kFrontEndMainMenu, 31, true}, {7, History::kDriverSelect, 7, false},
  };
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  for (const Case& c : cases) {
    // The field is written directly instead of through setSubState, so that the entry work of the
    // sub-state does not run and only transitionOff acts on the page.
    eventSelect().subState = c.from;
    const uint32_t wipes = cuesPlayed(299);
    eventSelect().transitionOff(c.to, 1);
    EXPECT_EQ(eventSelect().getSubState(), c.leaving) << c.from << " to " << c.to;
    EXPECT_EQ(cuesPlayed(299) - wipes, c.wipe ? 1u : 0u) << c.from << " to " << c.to;
    eventSelect().setState(UiPage::kActive);  // back on for the next row, no frame run
  }
}

// Runs the whole licence ceremony, sub-state 15, with short phases. The seven durations add up to
// 0.95 s, while the loop below allows 40 steps of about a thirtieth of a second, some 1.33 s,
// before the test gives up on it.
TEST_F(EventSelectPage, TheLicenceTrophyCeremonyCountsUpAndEnds) {
  for (const auto& [name, value] : {std::pair{"alphaOnTime", "0.1"}, {"holdTrophyTime", "0.1"}, {"transitionDuration", "0.2"},
                                    {"countTime", "0.3"}, {"raysAlphaTime", "0.05"}, {"flashDuration", "0.1"},
                                    {"alphaOffTime", "0.1"}})
    setNumber((std::string("ui.mp_event_select.trophyCeremony.") + name).c_str(), value);
  startPage();
  ChildControl& icon = bindPageChild(History::kEventSelect, "licence_trophy_bar_reward_icon");
  ChildControl& count = bindPageChild(History::kEventSelect, "licence_trophy_current_count");
  ChildControl& anim = bindPageChild(History::kEventSelect, "licence_trophy_bar_reward_anim");
  stars(0, 3), stars(1, 3);
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  const uint32_t bronze = cuesPlayed(384), ticks = cuesPlayed(382);
  eventSelect().setSubState(15);
  EXPECT_EQ(icon.overrideName, "TrophyIcons.Bronze") << "no best finish recorded";
  EXPECT_EQ(cuesPlayed(384) - bronze, 1u);
  EXPECT_TRUE(anim.getShown());
  std::vector<std::string> shown;
  for (int i = 0; i < 40 && eventSelect().getSubState() == 15; ++i) {
    frame(kStep);
    // Notes a text when it differs from the last one noted, so a number that stays up for several
    // steps is listed once and the list holds the count as it was seen.
    if (!count.text.empty() && (shown.empty() || shown.back() != count.text)) shown.push_back(count.text);
  }
  EXPECT_EQ(eventSelect().getSubState(), 0) << "back to browsing";
  EXPECT_FALSE(anim.getShown());
  ASSERT_FALSE(shown.empty());
  const uint32_t total = profile.unlocks.getCupStars(0);
  // Guards the comparisons that follow: with no trophies in the cup the ceremony would have
  // nothing to count.
  EXPECT_GT(total, 0u);
  EXPECT_LE(std::stoul(shown.back()), total);
  // Ties sound to picture: if the count ended at 6, six ticks must have played, since the starting
  // 0 is silent.
  EXPECT_EQ(cuesPlayed(382) - ticks, uint32_t(std::stoul(shown.back()))) << "one tick per number shown after 0";
}

// The sound starts when the globe turns and is kept for a hold of 0.2 s after it stands still.
// Five still steps make about 0.17 s, inside the hold; two more reach about 0.23 s and stop it.
TEST_F(EventSelectPage, TheGlobeSoundStartsWithATurnAndStopsAfterItsHold) {
  setNumber("audio.globe.verticalSpeedMax", "1");
  setNumber("audio.globe.verticalInfluenceMin", "1");
  setNumber("audio.globe.verticalInfluenceMax", "1");
  setNumber("audio.globe.horizontalSpeedMax", "100");
  setNumber("audio.globe.speedModifier", "1");
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  const uint32_t starts = cuesPlayed(375), stops = cuesPlayed(376);
  // The globe is turned by half a radian between two frames, which the page sees as speed.
  // Wrapping keeps the azimuth in its range wherever the globe happened to rest.
  eventSelect().globe().azimuth = EventSelectGlobe::wrapAzimuth(eventSelect().globe().azimuth + 0.5f);
  frame(kStep);
  EXPECT_EQ(cuesPlayed(375) - starts, 1u);
  EXPECT_EQ(eventSelect().globeSoundPlaying, 1);
  frames(5, kStep);  // 0.17 s still: the hold keeps it
  EXPECT_EQ(cuesPlayed(376) - stops, 0u);
  frames(2, kStep);
  EXPECT_EQ(cuesPlayed(376) - stops, 1u) << "the 0.2 s hold ran out";
  EXPECT_EQ(eventSelect().globeSoundPlaying, 0);
  EXPECT_EQ(cuesPlayed(375) - starts, 1u);
}

// The angles point from the globe's centre to a place on it. A key that belongs to one of the
// page's locations adds that location's offset to the pin; a key known to the globe alone uses the
// pin's bare place.
TEST_F(EventSelectPage, ALocationsAnglesComeFromTheGlobesPinAndTheRecordsOffset) {
  setNumber("ui.op_globe.surfacePinsScale", "1");
  startPage();
  // A deque, because adding a pin does not move the ones before it. Pins already linked to the
  // globe's screen keep their addresses, which a growing vector would not promise.
  std::deque<PlacedGlobePin> pins;
  const auto pin = [&](const char* name, uint32_t key, float x, float y, float z) {
    pins.emplace_back(&services);
    PlacedGlobePin& made = pins.back();
    made.layout.col[3] = KtVector4{x, y, z, 1.0f};
    EXPECT_EQ(made.loadProperties(records.make("CGBN", {{"id", 9000u + uint32_t(pins.size())},
                                                        {"controlId", KtHash::djb2(name)}, {"globeId", key}})), 0);
    // The parent is linked before onLoaded runs, so the pin is already under the globe's screen
    // when it takes its place there.
    made.setParentLink(&screenOf(OverlayPageManager::kGlobe));
    (void)made.onLoaded();
  };
  // a short name: its key fits the pin's int32 "globeId"
  const uint32_t chile = KtHash::djb2("Chile");
  pin("pos_des", chile, 5.0f, 0.0f, 0.0f);
  pin("pos_lak", 777u, 0.0f, 5.0f, 0.0f);
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  ASSERT_EQ(eventSelect().location(0, 0).getPinKey(), chile) << "keyed by its track's country";
  struct Case {
    const char* name;
    uint32_t key;
    KtVector4 offset;
    // Azimuth worked from x and z: the pin at (5, 0, 0) gives -pi/2, and with the offset (0, 0, 5)
    // it stands at (5, 0, 5), halfway round, giving -pi/4. For key 777 the same offset would make
    // the inclination -pi/4; the expected -pi/2 shows it was left out.
    float azimuth, inclination;
  } cases[] = {
      {"the record's pin", chile, {0, 0, 0, 0}, -EventSelectGlobe::kPi / 2.0f, 0.0f},
      {"moved by the record's offset", chile, {0, 0, 5, 0}, -EventSelectGlobe::kPi / 4.0f, 0.0f},
      {"a key no record carries: the pin's own place", 777u, {0, 0, 5, 0}, 0.0f, -EventSelectGlobe::kPi / 2.0f},
      {"a key the globe lacks too: the centre, no angles", 4242u, {0, 0, 5, 0}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    eventSelect().location(0, 0).offset = c.offset;
    // Starting from 9, outside the range of both angles, makes the last case meaningful: its zeros
    // must have been written by the call.
    float azimuth = 9.0f, inclination = 9.0f;
    eventSelect().getEventGlobeAngles(azimuth, inclination, c.key, 0, 0);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-5f) << c.name;
    EXPECT_NEAR(inclination, c.inclination, 1e-5f) << c.name;
  }
}

// ----- pins, card, buttons, daily panel, launch, arrival and input -----

TEST_F(EventSelectPage, TheFirstArrivalAsksOnceForTheRemoteNotificationRegistration) {
  KtUserDefaults defaults{nullptr};
  std::unique_ptr<KtServiceBridge> bridge(KtServiceBridge::create("null"));
  KtHostEventQueue mainQueue;
  // The analytics instance has to exist before the page arrives, since the registration request
  // passes through it into the host queue that the test reads.
  ktAnalyticsCreate(defaults, *bridge, mainQueue, "Living room");
  ASSERT_NE(ktAnalyticsGetInstance(), nullptr);
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  // A second arrival in the same run, to show that the request is not repeated.
  leaveTo(History::kDriverSelect);
  comeBack();
  runToRest();
  EXPECT_EQ(eventSelect().notificationsRequested, 1);
  int registrations = 0;
  // Drains the whole queue and counts just the registration requests, since other events may have
  // been posted as well.
  for (KtHostEvent event; mainQueue.pop(0, event);) registrations += event.kind == KtHostEvent::kRegisterRemoteNotifications ? 1 : 0;
  EXPECT_EQ(registrations, 1) << "badge, sound and alert, once per run";
  // The instance is global but was given this test's own queue, bridge and defaults, so it is
  // destroyed before they go out of scope.
  ktAnalyticsDestroy();
}

TEST_F(EventSelectPage, ARefreshRequestShowsTheCardAgainOnlyWhileThePageIsUp) {
  startPage();
  arriveFrom(History::kFrontEndMainMenu);
  runToRest();
  // Hidden by hand, so that the card being shown afterwards can only come from the refresh.
  card->setShown(0);
  MenuPageHistory::instance().refreshPage(History::kEventSelect);
  EXPECT_TRUE(card->getShown()) << "the selected event's card is filled again";
  leaveTo(History::kDriverSummary);
  ASSERT_EQ(eventSelect().getState(), UiPage::kIdle);
  card->setShown(0);
  MenuPageHistory::instance().refreshPage(History::kEventSelect);
  EXPECT_FALSE(card->getShown()) << "an idle page is left alone";
}
