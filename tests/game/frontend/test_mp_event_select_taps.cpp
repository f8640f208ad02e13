// The event-select page under taps: the pins, the cup carousel, the daily challenge, the
// session refills and extensions, the launch, the pop-ups, the hints and a session's votes.
#include "event_select_page_fixture.h"

// A rebuild for a cup the profile has no progress in still fills location 0, with a placeholder,
// so the page keeps one valid place to point the globe at. Its button stays hidden, and the other
// ten locations are empty.
TEST_F(EventSelectTaps, ACupBeyondTheProfilesProgressHasOnlyTheHiddenPlaceholder) {
  openWithPins();
  ASSERT_EQ(profile.unlocks.getCurrentCup(), 0);
  eventSelect().currentCup = 1;  // no such progress (and no such cup)
  eventSelect().refreshEventPins(1, 0, 0, 0, 0);
  EXPECT_TRUE(eventSelect().location(0, 0).valid && eventSelect().location(0, 0).placeholder);
  for (int32_t i = 1; i < 11; ++i) EXPECT_FALSE(eventSelect().location(0, i).valid) << i;
  EXPECT_FALSE(button(1).isShown()) << "a placeholder pin is never shown";
  EXPECT_STREQ(button(1).getOverrideName(), "DefaultPosition");
}

// Events on the same track would put their pins on one spot, so the rebuild spreads them until
// neighbours are 10 apart. Two pins stand opposite each other at radius 5. Three stand at the
// corners of a triangle with sides of 10, which needs a radius of 10 / (2 sin 120°), about 5.77.
TEST_F(EventSelectTaps, PinsCloserThanTheMinimumSpreadOnACircleAroundTheirCentre) {
  struct Case {
    int32_t cup, n;
    float radius;
  } cases[] = {{0, 2, 5.0f}, {1, 3, 10.0f / (2.0f * std::sin(2.0f * EventSelectGlobe::kPi / 3.0f))}};
  // Puts both cups within the profile's progress; beyond it a cup would hold just the placeholder.
  profile.unlocks.setCurrentCup(1);
  openWithPins({{"Race", "Race"}, {"Race", "Race", "Race"}});
  for (const Case& c : cases) {
    eventSelect().currentCup = c.cup;
    eventSelect().refreshEventPins(1, 0, 0, 0, 0);
    KtVector4 centre{0, 0, 0, 0};
    std::vector<KtVector4> placed;
    for (int32_t i = 0; i < c.n; ++i) {
      const KtVector4& o = eventSelect().location(0, i).offset;
      // Offsets are relative to the shared pin point, which lies at 1000 on the z axis. Adding it
      // back gives places measured from the globe's centre, needed for the check that the pins
      // still lie on the surface.
      placed.push_back({o.x, o.y, 1000.0f + o.z, 0});
      centre.x += placed.back().x / float(c.n), centre.y += placed.back().y / float(c.n);
    }
    EXPECT_FALSE(eventSelect().location(0, c.n).valid);
    for (int32_t i = 0; i < c.n; ++i) {
      EXPECT_NEAR(std::hypot(placed[i].x - centre.x, placed[i].y - centre.y), c.radius, 0.05f) << c.n << " pins, pin " << i;
      EXPECT_NEAR(std::sqrt(placed[i].x * placed[i].x + placed[i].y * placed[i].y + placed[i].z * placed[i].z), 1000.0f, 0.01f)
          << "kept on the globe";
      const KtVector4& a = placed[i];
      // The index wraps round, so the last pin is also compared with the first and the whole
      // circle is covered.
      const KtVector4& b = placed[(i + 1) % c.n];
      // The signed angle between neighbours, from the cross and dot products. The sign is dropped
      // below, so the circle may run either way round: half a turn for two pins, a third of a turn
      // for three.
      const float apart = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
      EXPECT_NEAR(std::fabs(apart), c.n == 2 ? EventSelectGlobe::kPi : 2.0f * EventSelectGlobe::kPi / 3.0f, 1e-3f) << c.n;
    }
  }
}

// Goes through cups of one to ten events, because the daily challenge has no fixed place: it takes
// the location after the cup's last event. After three events it is location 3; after ten it gets
// none.
TEST_F(EventSelectTaps, TheDailyChallengeIsTheTappablePinAfterTheCupsEvents) {
  std::vector<std::vector<std::string>> sizes;
  for (int32_t size = 1; size <= 10; ++size) sizes.push_back(std::vector<std::string>(size_t(size), "Race"));
  dailyOffered();
  // The tenth cup is made the current one, so that all ten cups of the test lie within the
  // progress.
  profile.unlocks.setCurrentCup(9);
  openWithPins(sizes);
  for (int32_t size = 1; size <= 10; ++size) {
    eventSelect().currentCup = size - 1;
    // The carousel has to follow currentCup. If the two differed, the page would take it as the
    // player turning to another cup and begin a switch instead of taking the tap.
    eventSelect().setCentredCup(size - 1);
    // The tap of the round before left the page in 19 with the card coming on, so browsing is
    // restored first.
    eventSelect().setSubState(0);
    eventSelect().refreshEventPins(1, 0, 0, 0, 0);
    const EventLocation& daily = eventSelect().location(0, size < 10 ? size : 10);
    if (size == 10) {
      EXPECT_FALSE(daily.valid) << "ten events leave no room";
      continue;
    }
    ASSERT_TRUE(daily.valid && daily.daily) << size;
    tapOn(icons[size_t(size)]->hit);
    EXPECT_EQ(eventSelect().selectedEvent, size) << size;
    EXPECT_EQ(eventSelect().getSubState(), 19) << "the card comes on, " << size << " events";
  }
}

// The label depends on the player's level minus the event's. In these rows 2 or more above is easy
// (12 against 10), 3 or more below is hard (10 against 13), and both 1 above and 2 below are
// medium.
TEST_F(EventSelectTaps, TheDifficultyLineComparesThePlayersLevelWithTheEvents) {
  struct Case {
    int32_t playerLevel, eventLevel;
    const char* label;
    // The engine class uses the event's level alone, brought into the range of the list: level 40
    // reads entry 29 and shows 200, level -3 reads entry 0 and shows 50.
    const char* cc;  // the engine class shown: entry clamp(eventLevel, 0, 29) of the list
  } cases[] = {
      {12, 10, "lng_fe_easy", "{s:lvl_number}100 lng_cc"},      {10, 13, "lng_fe_hard", "{s:lvl_number}115 lng_cc"},
      {10, 12, "lng_fe_med_short", "{s:lvl_number}110 lng_cc"}, {11, 10, "lng_fe_med_short", "{s:lvl_number}100 lng_cc"},
      {29, 40, "lng_fe_hard", "{s:lvl_number}200 lng_cc"},      {0, -3, "lng_fe_easy", "{s:lvl_number}50 lng_cc"},
  };
  // one event per case, each at its level (the cup table keeps the values it loaded)
  for (size_t e = 0; e < std::size(cases); ++e)
    setNumber(("events.Cups.Cup_0.Event_" + std::to_string(e) + ".difficulty").c_str(), std::to_string(cases[e].eventLevel).c_str());
  openWithPins({std::vector<std::string>(std::size(cases), "Race")});
  for (size_t e = 0; e < std::size(cases); ++e) {
    const Case& c = cases[e];
    profile.driver.level.level = uint32_t(c.playerLevel);
    eventSelect().showDifficultyLabel(int32_t(e));
    // The three label controls are read together, with the hidden ones left out. If two were shown
    // at once the joined text would match no expected label.
    std::string label;
    for (const char* name : {"special_panel_difficulty_easy_text", "special_panel_difficulty_med_text",
                             "special_panel_difficulty_hard_text"})
      if (texts[name]->getShown()) label += texts[name]->text;
    EXPECT_EQ(label, c.label) << c.playerLevel << " against " << c.eventLevel;
    EXPECT_EQ(texts["special_panel_difficulty_text"]->text, c.cc) << c.eventLevel;
  }
}

// Two conditions keep the boss locked, the events before it and the cup's trophy total of 5, and
// the card tells the player about one of them at a time. With no trophy in the event just before
// the boss it names that; otherwise it shows how many trophies are missing.
TEST_F(EventSelectTaps, ALockedBossShowsWhatUnlocksIt) {
  setNumber("events.Cups.Cup_0.star_requirement", "5");
  openWithPins();  // Race, Race, Boss, Race
  struct Case {
    uint32_t first, before, last;  // trophies of events 0, 1 (before the boss) and 3
    // Worked totals: 3 + 1 + 0 makes 4, so one is missing; 3 + 3 + 0 makes 6, which meets the 5
    // asked with both earlier events won, so the boss opens and both texts go.
    bool locked;
    const char* bossText;
    const char* missing;
  } cases[] = {
      {3, 0, 0, true, "lng_fe_unlocked_at_event", "(hidden)"},
      {3, 1, 0, true, "(hidden)", "1"},
      {0, 3, 3, true, "(hidden)", "0"},  // six held, five asked: locked by the first event, the count stops at 0
      {3, 3, 0, false, "(hidden)", "(hidden)"},
  };
  for (const Case& c : cases) {
    // All three ordinary events are set in each case, because trophies given by the row before
    // would otherwise still count.
    stars(0, c.first), stars(1, c.before), stars(3, c.last);
    // The lock is worked out when the pins are rebuilt and the card reads it from the location, so
    // the rebuild has to come before refreshEventCard.
    eventSelect().refreshEventPins(1, 0, 0, 0, 0);
    eventSelect().selectedEvent = 2;
    ASSERT_TRUE(eventSelect().location(0, 2).boss);
    EXPECT_EQ(eventSelect().location(0, 2).locked != 0, c.locked) << c.first << c.before << c.last;
    eventSelect().refreshEventCard();
    EXPECT_EQ(shown("special_panel_boss_text"), c.bossText) << c.first << c.before << c.last;
    EXPECT_EQ(shown("special_panel_star_text"), c.missing) << c.first << c.before << c.last;
  }
}

TEST_F(EventSelectTaps, WithoutAValidLocationTheCardIsHidden) {
  openWithPins();
  // Shown first, so that finding it hidden proves the refresh took it down.
  card->setShown(1);
  eventSelect().selectedEvent = 7;  // past the four events
  eventSelect().refreshEventCard();
  EXPECT_FALSE(card->getShown());
  eventSelect().selectedEvent = 0;
  eventSelect().refreshEventCard();
  EXPECT_TRUE(card->getShown());
}

// The custom-event page hands its confirmed event back through the flow manager: only the
// return from that page keeps it, and the card shows it even without a pin.
TEST_F(EventSelectTaps, AConfirmedCustomEventSurvivesTheReturnFromItsPage) {
  // The flag is the flow manager's mark that a custom event waits to be raced. An arrival from
  // another page drops it, so an old choice cannot turn up on the card of a later visit.
  struct Case {
    int32_t from;
    uint8_t kept;
  } cases[] = {{History::kCustomEvent, 1}, {History::kDriverSummary, 0}, {History::kMyGoals, 0}};
  openWithPins();
  UiFlowManager* flow = UiFlowManager::instance();
  ASSERT_NE(flow, nullptr);
  for (const Case& c : cases) {
    open(c.from);
    // Set after the other page is open and before the return, so that the arrival is the step that
    // keeps or clears it.
    flow->customEventChosen = 1;
    comeBack();
    EXPECT_EQ(eventSelect().cameFrom, c.from);
    EXPECT_EQ(flow->customEventChosen, c.kept) << c.from;
    runToRest();
  }
  // With the flag set the card does without a location. Selection 7 has no pin, and without the
  // flag it would hide the card.
  flow->customEventChosen = 1;
  eventSelect().selectedEvent = 7;  // no pin there
  eventSelect().refreshEventCard();
  EXPECT_TRUE(card->getShown()) << "the custom event's card";
  // The flow manager is shared through its instance, so the flag is not left set.
  flow->customEventChosen = 0;
}

// The button stays visible with the same text in sub-state 20 whether or not the event can be
// raced; just its enabled state follows the event. Leaving the card hides it.
TEST_F(EventSelectTaps, TheRaceButtonFollowsTheSelectedEvent) {
  struct Case {
    const char* name;
    int32_t event;
    uint32_t secondTrophies;  // the event before the boss
    bool bossBeaten, serverTime;
    bool enabled;
  } cases[] = {
      {"an open event", 0, 0, false, false, true},
      {"a locked event", 3, 0, false, false, false},
      {"an open boss", 2, 3, false, false, true},
      {"a beaten boss", 2, 3, true, false, false},
      {"the daily challenge without server time", 4, 0, false, false, false},
      {"the daily challenge, due, with server time", 4, 0, false, true, true},
  };
  // With no trophies asked for the cup, the boss opens through the event before it alone, which
  // each case controls with secondTrophies.
  setNumber("events.Cups.Cup_0.star_requirement", "0");
  dailyOffered();
  openWithPins();
  stars(0, 3);
  for (const Case& c : cases) {
    stars(1, c.secondTrophies);
    profile.unlocks.setCupBossBeaten(0, c.bossBeaten);
    serverTime(c.serverTime);
    // Trophies, the boss flag and server time are set first, then the pins are rebuilt from them,
    // then the event is selected and the card entered. Entering 20 last makes the button reflect
    // this case and not the one before.
    eventSelect().refreshEventPins(1, 0, 0, 0, 0);
    eventSelect().selectedEvent = c.event;
    eventSelect().setSubState(20);
    EXPECT_TRUE(button(23).isShown()) << c.name;
    EXPECT_EQ(button(23).isEnabled(), c.enabled) << c.name;
    EXPECT_STREQ(button(23).getTextKey(), "lng_fe_event_trophy_race") << c.name;
  }
  eventSelect().setSubState(0);
  EXPECT_FALSE(button(23).isShown()) << "browsing hides it";
}

// Turning the carousel to another cup does not switch at once. The page waits in 13 while the
// cooldown runs; if the carousel comes back to the current cup the wait is dropped, and if the
// time runs out sub-state 12 begins the switch.
TEST_F(EventSelectTaps, TheCupCarouselSwitchesOnlyAwayFromTheCurrentCup) {
  setNumber("ui.mp_event_select.cupSelectCooldown", "0.2");
  setNumber("ui.mp_event_select.cupSwitchTransition", "1");
  profile.unlocks.setCurrentCup(1);
  openWithPins({{"Race", "Race"}, {"Race", "Race"}, {"Race", "Race"}});
  ASSERT_EQ(eventSelect().currentCup, 1);
  // The carousel rests on the current cup here, so the step must leave the page browsing.
  frame(kStep);
  EXPECT_EQ(eventSelect().getSubState(), 0) << "resting on the current cup";
  // a row away and back before the cooldown: no switch
  eventSelect().cupSwitchCooldown = 0.2f;
  eventSelect().setCentredCup(2);
  frame(kStep);
  EXPECT_EQ(eventSelect().getSubState(), 13);
  // Back on the current cup after one step of about 0.03 s, well inside the 0.2 s cooldown, so the
  // page returns to browsing with the cup unchanged.
  eventSelect().setCentredCup(1);
  frame(kStep);
  EXPECT_EQ(eventSelect().getSubState(), 0);
  EXPECT_EQ(eventSelect().currentCup, 1);
  // a row away for longer: the switch, forward to the later cup
  eventSelect().cupSwitchCooldown = 0.1f;
  eventSelect().setCentredCup(2);
  // Two steps make about 0.07 s, short of the 0.1 s cooldown, so the page still waits in 13. Three
  // more bring it to about 0.17 s, past it.
  frames(2, kStep);
  EXPECT_EQ(eventSelect().getSubState(), 13);
  frames(3, kStep);
  EXPECT_EQ(eventSelect().getSubState(), 12);
  // Going from cup 1 to cup 2 counts as forward, which decides the direction of the switch.
  EXPECT_EQ(eventSelect().cupForward, 1);
}

TEST_F(EventSelectTaps, ACupBeyondTheProgressOrComingSoonIsVeiled) {
  openWithPins({{"Race", "Race"}, {"Race", "Race"}});
  eventSelect().currentCup = 1;  // beyond the profile's cup 0
  // Set along with currentCup, so that the page rests on the cup and fades the veil instead of
  // starting a switch.
  eventSelect().setCentredCup(1);
  // The veil fades rather than snapping, so about two thirds of a second is run before its alpha
  // is compared with full. The way back needs the same time before the control is hidden.
  frames(20, kStep);
  EXPECT_TRUE(texts["world_locked"]->getShown());
  EXPECT_FLOAT_EQ(texts["world_locked"]->alpha, 1.0f);
  eventSelect().currentCup = 0;
  eventSelect().setCentredCup(0);
  frames(20, kStep);
  EXPECT_FALSE(texts["world_locked"]->getShown()) << "faded out";
}

// Input is held back for the time the licence bar takes to come in. A tap made meanwhile does not
// open the card; after 90 steps, 3 s, the same tap does.
TEST_F(EventSelectTaps, InputWaitsUntilTheLicenceBarIsIn) {
  setNumber("ui.mp_event_select.showLicenceBarTime", "3");
  openWithPins();
  EXPECT_EQ(eventSelect().inputBlocked, 1) << "the bar is still coming in";
  tapOn(icons[0]->hit);
  EXPECT_EQ(eventSelect().getSubState(), 0) << "the tap waited";
  frames(90, kStep);
  EXPECT_EQ(eventSelect().inputBlocked, 0);
  tapOn(icons[0]->hit);
  EXPECT_EQ(eventSelect().getSubState(), 19);
}

TEST_F(EventSelectTaps, TheDailyPanelCountsDownAndMarksTheStreak) {
  setNumber("ui.mp_event_select.dailyChallengeInactiveAlpha", "0.4");
  // A prize taken yesterday keeps the streak alive and leaves today's challenge to be played,
  // which is the state that highlights a day.
  profile.stats.lastAward = kNow - 86400;  // yesterday's prize: today's challenge is open
  dailyOffered();
  openWithPins();
  eventSelect().refreshEventPins(1, 0, 0, 0, 0);
  eventSelect().selectedEvent = 4;
  eventSelect().setSubState(20);
  eventSelect().refreshEventCard();
  ASSERT_TRUE(texts["daily_panel"]->getShown());
  // no server time: dashes around the separator, only the connection warning
  serverTime(false);
  // The countdown needs the server's clock. Without it the page shows dashes, hides the title and
  // the time, and leaves the connection warning as the one message.
  frame(kStep);
  EXPECT_STREQ(eventSelect().dailyCountdownText.c_str(), "--lng_time_separator_hourtosec--");
  EXPECT_EQ(shown("daily_connection"), "lng_daily_challenge_time_error");
  EXPECT_EQ(shown("daily_title"), "(hidden)");
  EXPECT_EQ(shown("daily_time"), "(hidden)");
  // day 3 with today's challenge open: ticks before it, it highlighted, the rest dimmed
  serverTime(true);
  // The stored day counts from 0, so 2 is the third day of the streak: days 1 and 2 are done and
  // day 3 is the one highlighted.
  profile.stats.currentDay = 2;
  frame(kStep);
  EXPECT_EQ(shown("daily_connection"), "(hidden)");
  EXPECT_EQ(shown("daily_title"), "lng_daily_challenge_target");
  std::string marks;
  for (int32_t d = 1; d <= 5; ++d) {
    const std::string n = std::to_string(d);
    // One letter a day: H for highlighted, T for ticked, - for neither. The highlight is tested
    // first, so a day with both would read H.
    marks += texts["daily_day" + n + "_highlight"]->getShown() ? 'H' : texts["daily_tick_day" + n]->getShown() ? 'T' : '-';
    EXPECT_FLOAT_EQ(texts["daily_day" + n + "_header"]->alpha, d == 3 ? 1.0f : 0.4f) << d;
  }
  EXPECT_EQ(marks, "TTH-T") << "day 5 always keeps its tick";
}

// The time shown has two sources. On the first day there is no streak to lose, so it runs to local
// midnight; later it runs until the daily prize expires.
TEST_F(EventSelectTaps, TheCountdownRunsToMidnightOnDayOneAndToExpiryLater) {
  dailyOffered();
  openWithPins();
  serverTime(true);
  const time_t now = kNow;
  tm local{};
  localtime_r(&now, &local);
  // Worked out from the local time of kNow instead of being written down, because the result
  // depends on the time zone of the machine.
  const int32_t toMidnight = 86400 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  struct Case {
    uint32_t day;
    int32_t seconds;
  } cases[] = {{0, toMidnight}, {3, int32_t(profile.stats.getDailyPrizeExpiryTime())}};
  for (const Case& c : cases) {
    profile.stats.currentDay = c.day;
    if (c.day != 0) {
      // The prize was paid an hour ago and lasts a day, which leaves 23 hours. This is set inside
      // the loop, after the table was built, so for this row the expected time below is written
      // out and not taken from the table.
      profile.stats.dailyPaidTime = kNow - 3600;  // 23 hours left
      EXPECT_EQ(int32_t(profile.stats.getDailyPrizeExpiryTime()), 23 * 3600);
    }
    // A frame of no length refreshes the text without moving the page's time on.
    frame(0.0f);
    const int32_t s = c.day == 0 ? c.seconds : 23 * 3600;
    char expected[128];
    // Hours, minutes and seconds with two digits each: 23 * 3600 seconds give 23, 00 and 00, and
    // 5025 seconds would give 01, 23 and 45.
    std::snprintf(expected, sizeof(expected), "%02dlng_time_separator_hourtosec%02dlng_time_separator_mintosec%02d", s / 3600,
                  (s / 60) % 60, s % 60);
    EXPECT_STREQ(eventSelect().dailyCountdownText.c_str(), expected) << c.day;
  }
}

TEST_F(EventSelectTaps, AnExtensionShortOfGemsAsksForTheDifferenceAndKeepsTheOffer) {
  set("unlocks.dailyprize.costToExtend", GameValueCode::kIntList, "12,12,12,12,12");
  // The price list holds 12 for all five days, so the day of the streak does not matter. With 10
  // gems the player is 2 short, nothing is charged, and the answer must not close the offer.
  openWithPins();
  profile.experience.resources[kGems] = 10;
  profile.stats.currentDay = 1;
  UiPopupButtonAnswer answer;
  eventSelect().onExtendDailyChallenge(&answer);
  frame(0.0f);
  EXPECT_EQ(answer.close, 0) << "the extension offer stays";
  EXPECT_EQ(profile.experience.getResource(kGems), 10u);
  // The pop-up may still wait in the queue or may already be up after this frame, so both count.
  EXPECT_TRUE(overlays().isPopupQueued(3) || overlays().isPopupShown()) << "the not-enough-gems pop-up";
}

// The page remembers when it last saw the daily challenge and calls the prize due only for a later
// day. With the clock set back, the remembered time would lie in the future and hold the prize off
// for days, so it is moved back to the present time.
TEST_F(EventSelectTaps, AClockSetBackMakesNoDailyPrizeDue) {
  dailyOffered();
  openWithPins();
  serverTime(true);
  profile.stats.currentDay = 2;
  profile.stats.lastAward = kNow - 86400;  // yesterday's prize: today's is open
  ASSERT_TRUE(profile.stats.canCollectDailyPrize());
  // Static, because the clock handed to setClock is a lambda without a capture, which can still
  // read a static variable. The test can then move the time on or back.
  static int32_t clock = kNow;
  UiCommon::setClock([] { return clock; });
  eventSelect().dailyLastSeen = kNow - 2 * 86400;
  EXPECT_TRUE(eventSelect().isDailyPrizeDue()) << "seen two days ago";
  eventSelect().dailyLastSeen = kNow;
  clock = kNow - 5 * 86400;
  EXPECT_FALSE(eventSelect().isDailyPrizeDue());
  EXPECT_EQ(eventSelect().dailyLastSeen, uint32_t(kNow - 5 * 86400)) << "the last sighting moved back with the clock";
  // The clock is set for the whole program, so the override is taken off before the test ends.
  UiCommon::setClock(nullptr);
}

// A refill costs 12 gems: 12 leaves 0 and 15 leaves 3. With 5 nothing is taken, and the item the
// player fell short of is noted for the analytics. That case comes last, since nothing here clears
// the noted item between the rows.
TEST_F(EventSelectTaps, ASessionRefillCostsItsPriceOrAsksForTheShortfall) {
  struct Case {
    uint32_t gems;
    uint32_t left;
    bool closed;
  } cases[] = {{12, 0, true}, {15, 3, true}, {5, 5, false}};
  openWithPins();
  for (const Case& c : cases) {
    profile.experience.resources[kGems] = c.gems;
    // The energy is emptied for each case, because a refill in the row before has filled it.
    profile.driver.setEnergy(-1, 0);
    UiPopupButtonAnswer answer;
    eventSelect().onBuySessions(&answer);
    frame(0.0f);
    EXPECT_EQ(profile.experience.getResource(kGems), c.left) << c.gems;
    EXPECT_EQ(answer.close != 0, c.closed) << c.gems << ": the out-of-energy offer stays behind the shortfall";
    EXPECT_STREQ(profile.analytics.lastShortfallItem, c.closed ? "" : "Sessions") << c.gems;
  }
}

// Tapping the race button copies the selection into the flow manager, which carries it over the
// page change, and opens the page for the race's modifiers. Infinite energy counts as having
// sessions even with the energy at 0.
TEST_F(EventSelectTaps, TheLaunchHandsTheEventOverAndOpensThePlayAssistPage) {
  struct Case {
    const char* name;
    uint8_t infinite;
    int32_t energy;
    uint8_t hasSessions;
  } cases[] = {{"sessions left", 0, 2, 1}, {"infinite energy", 1, 0, 1}};
  UiFlowManager flowManager(&pool);
  tables.driverCount = 1, tables.energyCapacity[0] = 5;
  openWithPins();
  stars(0, 3);
  eventSelect().refreshEventPins(1, 0, 0, 0, 0);
  for (const Case& c : cases) {
    profile.driver.infinite = c.infinite;
    profile.driver.setEnergy(-1, c.energy);
    eventSelect().selectedEvent = 1;
    eventSelect().setSubState(20);
    // One step lets the button take up the energy and selection just set before it is tapped.
    frame(kStep);
    const uint32_t launches = cuesPlayed(373);
    // The value 9 is one the launch would not write, so finding 1 afterwards proves that the tap
    // set it.
    UiFlowManager::instance()->consumeEnergy = 9;
    tapOn(buttons["select_button"]->hit);
    const UiFlowManager& flow = *UiFlowManager::instance();
    EXPECT_EQ(flow.cupIndex, 0) << c.name;
    EXPECT_EQ(flow.eventInCup, 1) << c.name;
    EXPECT_EQ(flow.trackIndex, eventSelect().location(0, 1).eventId) << c.name;
    EXPECT_EQ(flow.consumeEnergy, c.hasSessions) << c.name;
    EXPECT_EQ(cuesPlayed(373) - launches, 1u) << c.name;
    settlePages();
    EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), History::kBuyModifiers) << c.name;
    // Popping back to the event select, instead of opening it anew, leaves one instance of the
    // page in the history for the next case.
    MenuPageHistory::instance().popPage(History::kEventSelect);
    settlePages();
    runToRest();
  }
}

TEST_F(EventSelectTaps, WithoutEnergyTheRaceButtonOffersSessionsInstead) {
  openWithPins();
  // Both are needed: with infinite set, an energy of 0 would still let the race start.
  profile.driver.infinite = 0;
  profile.driver.setEnergy(-1, 0);
  eventSelect().selectedEvent = 0;
  eventSelect().setSubState(20);
  frame(kStep);
  tapOn(buttons["select_button"]->hit);
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), History::kEventSelect) << "no launch";
  EXPECT_TRUE(overlays().isPopupQueued(17) || overlays().isPopupShown()) << "the out-of-energy offer with practice";
}

// Two things wait at once, trophies to award and the boss-ready pop-up. The award runs first, and
// the arrival checks go on when the page is back at rest, so the pop-up does not cover the
// ceremony.
TEST_F(EventSelectTaps, APendingTrophyAwardComesBeforeTheCupPopUps) {
  openWithPins();
  stars(0, 2);
  profile.unlocks.currentRecord().bossUnlocked = 1;
  eventSelect().selectedEvent = 0;
  // Two trophies held against an index of 0 leaves two awards to run, which is why the index must
  // end at 2.
  eventSelect().trophyAwardPending = 1, eventSelect().trophyAwardIndex = 0;
  eventSelect().runArrivalChecks();
  EXPECT_EQ(eventSelect().getSubState(), 16) << "the award first";
  frame(0.0f);
  EXPECT_FALSE(overlays().isPopupQueued(12));
  runToRest();
  EXPECT_EQ(eventSelect().trophyAwardIndex, 2);
  EXPECT_EQ(eventSelect().getSubState(), 0);
  // The pop-up is raised by the checks on the step after the page comes to rest, not by the end of
  // the ceremony itself.
  frame(kStep);
  EXPECT_TRUE(overlays().isPopupQueued(12)) << "the boss-ready pop-up follows the award";
}

TEST_F(EventSelectTaps, TheBossReadyAnswerMovesOnToTheNextCup) {
  openWithPins({{"Race", "Boss"}, {"Race", "Race"}});
  stars(0, 3);
  profile.unlocks.setCupBossBeaten(0, true);
  profile.unlocks.setCurrentCup(1);
  // Set after the current cup was moved to 1, because currentRecord is asked for anew here and
  // again by the check after the answer.
  profile.unlocks.currentRecord().bossUnlocked = 1;
  // The answer does three things: it clears the flag so that the pop-up is not raised again, turns
  // the carousel to cup 1, and asks for the arrival checks to run once more. The cup switch itself
  // follows through the carousel over the next steps.
  eventSelect().onCupFinalAcknowledged(nullptr);
  EXPECT_EQ(profile.unlocks.currentRecord().bossUnlocked, 0);
  EXPECT_EQ(eventSelect().centredCup(), 1) << "the carousel goes to the next cup";
  EXPECT_EQ(eventSelect().arrivalChecksPending, 1);
  frames(3, kStep);
  EXPECT_EQ(eventSelect().currentCup, 1) << "the cup switch followed";
}

TEST_F(EventSelectTaps, AutomationSuppressesTheBossPopUps) {
  struct Case {
    bool automation;
    bool popup;
  } cases[] = {{true, false}, {false, true}};
  openWithPins();
  for (const Case& c : cases) {
    // Pop-ups of the case before are cancelled and given a step to go, so that isPopupShown speaks
    // for this case alone.
    overlays().cancelAllPopups();
    frame(kStep);
    // A static switch that outlives the test. The second case sets it to false, so it is off again
    // when the loop ends.
    UiAutomation::s_running = c.automation;
    profile.unlocks.currentRecord().bossUnlocked = 1;
    eventSelect().runArrivalChecks();
    frame(kStep);
    EXPECT_EQ(overlays().isPopupShown(), c.popup) << c.automation;
    profile.unlocks.currentRecord().bossUnlocked = 0;
  }
}

// promptShown guards the single hint. While it is set, showTutorialPrompt reports true and raises
// nothing new, so a caller treats the place as taken until a tap clears it.
TEST_F(EventSelectTaps, OneHintStaysUntilATapClearsIt) {
  openWithPins();
  // Reopening this tutorial gives the arrival checks a hint to raise.
  profile.tutorials.set(ProfileTutorials::kCompletedFantasyIntro, false);
  ASSERT_EQ(UiTutorials::shouldShow(33), 1) << "the championships hint";
  eventSelect().runArrivalChecks();
  EXPECT_EQ(eventSelect().promptShown, 1);
  EXPECT_TRUE(eventSelect().showTutorialPrompt()) << "no second hint while one is up";
  tapOn(icons[0]->hit);
  EXPECT_EQ(eventSelect().promptShown, 0);
}

// Perks won since the last visit raise the new-perks hint, which clears the list; a cup pop-up
// waiting comes first and keeps it.
TEST_F(EventSelectTaps, NewPerksRaiseTheirHintUnlessACupPopUpWaits) {
  openWithPins();
  // A due daily prize would also claim the arrival, so it is ruled out before the order of the
  // other two is tested.
  ASSERT_FALSE(eventSelect().isDailyPrizeDue());
  profile.unlocks.currentRecord().bossUnlocked = 1;
  // One perk is added to the list of those not yet announced. perkSlotId serves as the length of
  // that list: 1 now, and 0 after the hint has been raised.
  profile.unlocks.addPerkUnlock(11);
  eventSelect().runArrivalChecks();
  EXPECT_EQ(eventSelect().promptShown, 0);
  EXPECT_EQ(profile.unlocks.perkSlotId, 1u) << "kept for later";
  overlays().cancelAllPopups();
  frame(kStep);
  // With the cup pop-up gone and its flag cleared nothing stands before the hint, so the same
  // checks now raise it.
  profile.unlocks.currentRecord().bossUnlocked = 0;
  eventSelect().runArrivalChecks();
  EXPECT_EQ(eventSelect().promptShown, 1);
  EXPECT_EQ(profile.unlocks.perkSlotId, 0u) << "heard of";
}

// A pin that cannot be raced must not use up the touch either: the buttons after it are still
// polled, so a touch that covers both reaches the upgrade.
TEST_F(EventSelectTaps, APinWithoutATrackTakesNoTapAndTheOtherButtonsArePolled) {
  openWithPins();
  eventSelect().location(0, 0).track = nullptr;
  eventSelect().selectedEvent = 0;
  eventSelect().setSubState(20);
  frame(kStep);
  // An upgrade costs 12 gems, so 4 leaves the player 8 short and the gems stay as they are.
  profile.experience.resources[kGems] = 4;
  eventSelect().upgradeAnimState = 2;  // the upgrade button is in
  // one touch over both the pin and the upgrade button
  icons[0]->hit = true;
  tapOn(buttons["upgrade_button"]->hit);
  // Released by hand, since tapOn deals just with the control it is given.
  icons[0]->hit = false;
  EXPECT_EQ(eventSelect().getSubState(), 20) << "the pin did nothing";
  EXPECT_EQ(profile.experience.getResource(kGems), 4u);
  EXPECT_TRUE(overlays().isPopupQueued(3) || overlays().isPopupShown()) << "the upgrade asked for 8 more gems";
}

TEST_F(EventSelectTaps, AnUpgradeWithEnoughGemsMarksTheEventSpecial) {
  openWithPins();
  eventSelect().selectedEvent = 0;
  eventSelect().setSubState(20);
  profile.experience.resources[kGems] = 20;
  // The button takes taps once its entry animation is over. State 2 is set by hand and a step is
  // run, so that the tap below finds it ready.
  eventSelect().upgradeAnimState = 2;
  frame(kStep);
  tapOn(buttons["upgrade_button"]->hit);
  // 20 less the price of 12. The event becomes special at once, without a rebuild of the pins
  // asked for by the test.
  EXPECT_EQ(profile.experience.getResource(kGems), 8u);
  EXPECT_TRUE(eventSelect().location(0, 0).special);
}

// An arrow turns the carousel by one cup and plays its cue. At the first and last cup the arrow
// that would lead outside is hidden, so a touch at its place neither moves the carousel nor
// sounds.
TEST_F(EventSelectTaps, TheCupArrowsStepTheCarouselAndHideAtItsEnds) {
  profile.unlocks.setCurrentCup(2);
  openWithPins({{"Race", "Race"}, {"Race", "Race"}, {"Race", "Race"}});
  struct Case {
    const char* arrow;
    int32_t from, to;
    uint32_t cues;
  } cases[] = {{"cup_arrow_right", 1, 2, 1}, {"cup_arrow_right", 2, 2, 0}, {"cup_arrow_left", 1, 0, 1}, {"cup_arrow_left", 0, 0, 0}};
  for (const Case& c : cases) {
    eventSelect().setCentredCup(c.from);
    // All three places that hold the cup are set to the same value, so the page rests on it. A
    // difference would start a cup switch before the arrow is tapped.
    eventSelect().currentCup = c.from, eventSelect().shownCupNumber = c.from;
    eventSelect().setSubState(0);
    // The arrows are shown or hidden during the page's update, so a step has to pass before the
    // tap.
    frame(kStep);
    const uint32_t before = cuesPlayed(279);
    tapOn(buttons[c.arrow]->hit);
    EXPECT_EQ(cuesPlayed(279) - before, c.cues) << c.arrow << " from " << c.from;
    EXPECT_EQ(eventSelect().centredCup(), c.to) << c.arrow << " from " << c.from;
  }
}

// Help button 7 offers the timer skip over the globe and the card only; the skip is paid in
// gems, makes the special-event clock due and moves to the new event's licence tab.
TEST_F(EventSelectTaps, TheTimerSkipCostsGemsAndMovesToTheNewEventsLicence) {
  // Price and timer are set before the table is loaded. With these values a skip costs 5 gems and
  // a clock started at kNow has its full 600 s to run.
  setInt("unlocks.parameters.costSpecialEventTimerSkip", "5");
  setInt("unlocks.eventgeneration.special_event_timer", "600");
  openWithPins();
  EventGenerationTable generation;
  generation.load(nullptr);
  // The table's clock stands still at kNow, so the time left is exactly 600 or 0 and does not
  // depend on how long the test runs.
  generation.clock = [] { return int32_t(kNow); };
  OP_Popup* popups = overlay<OP_Popup>(OverlayPageManager::kPopup);
  ASSERT_NE(popups, nullptr);
  // the help button (shown while a special-event timer runs): a pop-up in 0 and 20, nothing in another sub-state
  const int32_t helpButtons[5] = {1, 2, 3, 5, 7};
  overlays().showHelpButtons(helpButtons, 5);
  frames(30, kStep);
  for (const auto& [state, offered] : {std::pair{0, true}, {20, true}, {19, false}}) {
    // Anything left from the state before is cancelled and given time to leave, because the check
    // reads whichever pop-up is in front.
    popups->cancelAll();
    frames(20, kStep);
    eventSelect().setSubState(state);
    overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(7);
    frame(kStep);
    frame(kStep);
    EXPECT_EQ(popups->getFrontSlot().titleKey == "lng_fe_skip_special_event_timer_body", offered) << state;
  }
  popups->cancelAll();
  frames(20, kStep);
  struct Case {
    const char* name;
    int32_t state;
    uint32_t gems, left;
    // Over the globe a paid skip goes straight to the new event, entering 10, which is stored as
    // 7. Over the card, when another licence is selected, it goes through 23 first and remembers
    // the new event's licence, so selectedLicence is still -1 at this point.
    int32_t subState;  // after the answer (10 and 11 store 7 and 8)
    int32_t licence, remembered;
  } cases[] = {
      {"short of gems", 0, 3, 3, 0, -1, 0},
      {"over the globe, no tab shown", 0, 8, 3, 7, 0, 0},
      {"over the card, another licence", 20, 5, 0, 23, -1, 0},
  };
  for (const Case& c : cases) {
    profile.experience.resources[kGems] = c.gems;
    profile.unlocks.generateEventTimer = kNow;  // just started
    // Neither value can pass for a result: -1 is no licence and 9 is none the skip would choose,
    // so a 0 found afterwards was written by it.
    eventSelect().selectedLicence = -1, eventSelect().rememberedLicence = 9;
    eventSelect().setSubState(c.state);
    UiPopupButtonAnswer answer;
    eventSelect().onSkipEventTimer(&answer);
    EXPECT_EQ(answer.close, 1) << c.name << ": the skip pop-up closes in every case";
    EXPECT_EQ(profile.experience.getResource(kGems), c.left) << c.name;
    EXPECT_EQ(eventSelect().getSubState(), c.subState) << c.name;
    EXPECT_EQ(eventSelect().selectedLicence, c.licence) << c.name;
    if (c.state == 20) {
      EXPECT_EQ(eventSelect().rememberedLicence, c.remembered) << c.name;
    }
    const bool paid = c.gems != c.left;
    // A paid skip makes the clock due, leaving 0 s. When the gems fall short the timer must still
    // show its full 600 s, as nothing was bought.
    EXPECT_EQ(generation.getTimeLeft(lead), paid ? 0 : 600) << c.name << ": the clock is due only once paid";
    if (!paid) {
      EXPECT_TRUE(overlays().isPopupQueued(3) || overlays().isPopupShown()) << "the not-enough-gems pop-up";
    }
  }
}

// The higher-level hint marks the currency overlay's level panel until a tap takes it down.
TEST_F(EventSelectTaps, TheHigherLevelHintMarksTheCurrencyLevelUntilTapped) {
  setNumber("events.Cups.Cup_0.Event_0.difficulty", "20");
  openWithPins();
  auto* currency = overlay<OP_Currency>(OverlayPageManager::kCurrency);
  ASSERT_NE(currency, nullptr);
  eventSelect().selectedEvent = 0;
  eventSelect().setSubState(20);
  // Asked for directly, without the race button. The hint takes the place of the launch at this
  // first attempt.
  eventSelect().tryStartEvent();
  ASSERT_EQ(eventSelect().promptShown, 1) << "the level 0 player meets a level 20 event";
  EXPECT_TRUE(currency->isLevelHintActive());
  // A tap aimed at no control is enough. It takes the hint down, clears the mark on the level
  // panel and records the tutorial as done.
  tap(kStep);
  EXPECT_EQ(eventSelect().promptShown, 0);
  EXPECT_FALSE(currency->isLevelHintActive());
  EXPECT_TRUE(UiTutorials::isDone(29));
}

// The race-mode carousel moves one item per arrow, only on the card and only while it runs.
TEST_F(EventSelectTaps, ARaceModeArrowMovesTheCarouselOneItem) {
  openWithPins();
  UiList& list = eventSelect().raceModeList();
  // These buttons live on the stack while the list keeps pointers to them, which is why the list
  // is emptied again at the end of the test.
  UiButton items[4];
  UiButton* itemList[4] = {&items[0], &items[1], &items[2], &items[3]};
  list.setExtraControls(4, itemList);
  for (int32_t id : {27, 28}) button(id).setShown(true);
  struct Case {
    const char* arrow;
    int32_t state;
    bool running;
    int32_t target;  // -1: no scroll asked
  } cases[] = {
      {"race_mode_arrow_right", 20, true, 3}, {"race_mode_arrow_left", 20, true, 1},
      {"race_mode_arrow_right", 0, true, -1}, {"race_mode_arrow_right", 20, false, -1},
  };
  for (const Case& c : cases) {
    // The reset stops the list that the row before may have started, so it runs in this row only
    // if the case activates it below.
    list.reset();
    // Row 1 puts item 2 on the main row, so the right arrow must ask for item 3 and the left one
    // for item 1.
    list.jumpTo(1);  // item 2 on the main row
    if (c.running) list.activate(0, nullptr);
    eventSelect().setSubState(c.state);
    // Rows that expect no movement compare with this value, since the target after a jump need not
    // be a fixed number.
    const int32_t before = list.getTargetItem();
    tapOn(buttons[c.arrow]->hit);
    EXPECT_EQ(list.getTargetItem(), c.target < 0 ? before : c.target) << c.arrow << " in " << c.state << (c.running ? "" : ", stopped");
  }
  list.reset();
  list.setExtraControls(0, nullptr);
}

// The daily challenge takes the selection on arrival when its prize is due by the server's
// clock, once a run.
TEST_F(EventSelectTaps, ADueDailyPrizeFocusesTheDailyChallengeOnceARun) {
  // Server time and the mark for this run both matter. Without server time the prize cannot be
  // called due, so the selection stays at 0 and the mark stays clear, which lets a later visit
  // with server time still raise it.
  dailyOffered();
  profile.stats.currentDay = 2;
  profile.stats.lastAward = kNow - 86400;
  struct Case {
    const char* name;
    bool serverTime;
    bool shownBefore;
    int32_t selected;
  } cases[] = {
      {"due, with server time", true, false, 4},
      {"already raised this run", true, true, 0},
      {"no server time", false, false, 0},
  };
  openWithPins();
  for (const Case& c : cases) {
    serverTime(c.serverTime);
    eventSelect().dailyPrizePromptShown = c.shownBefore ? 1 : 0;
    // Going out to the cup select and opening the page again is what runs the arrival. The daily
    // challenge follows the four events, hence index 4.
    open(History::kCupSelect);
    open(History::kEventSelect);
    EXPECT_EQ(eventSelect().selectedEvent, c.selected) << c.name;
    EXPECT_EQ(eventSelect().dailyPrizePromptShown, c.serverTime ? 1 : 0) << c.name;
    runToRest();
  }
}

namespace {
// The marketing placements asked for since the log was cleared, by number.
std::vector<int32_t> placementsAsked(const KtCaptureLog& log) {
  std::vector<int32_t> out;
  for (const KtLogLine& line : log.lines()) {
    int32_t n = -1;
    // sscanf gives 1 only when the text before the number matches and a number was read, so other
    // log lines are passed over. The order of the log is kept, and the test compares it.
    if (std::sscanf(line.text.c_str(), "KovaPromo: placement %d", &n) == 1) out.push_back(n);
  }
  return out;
}
int linesWith(const KtCaptureLog& log, const std::string& part) {
  int n = 0;
  // Counts the lines that contain the part, not how often it occurs, so a line holding it twice
  // still counts once.
  for (const KtLogLine& line : log.lines()) n += line.text.find(part) != std::string::npos ? 1 : 0;
  return n;
}
} // namespace

// The placement is chosen when the page is entered but asked for after the arrival's pop-ups. A
// new cup comes before a finished race, and both give way to a welcome offer not yet seen. In the
// rows for ordinary cups the number is 10 plus the progress, 11, 12 and 32, until progress 23
// falls back to 10.
TEST_F(EventSelectTaps, TheEntryChoosesAMarketingPlacementThatTheArrivalShows) {
  enum Route { kFromCupSelect, kAfterARace, kBackOverLoading };
  struct Case {
    const char* name;
    bool fantasy;
    uint8_t unlocked, unlockedFinal;
    uint32_t progress;
    Route route;
    bool welcomeSeen;  // tutorial 19 done
    bool streakShown;  // the return to the front end showed a losing streak's placement
    std::vector<int32_t> asked;
  } cases[] = {
      {"a new cup", false, 1, 0, 1, kFromCupSelect, true, false, {11}},
      {"a new cup after a race", false, 1, 0, 2, kAfterARace, true, false, {12}},
      {"the final cup", false, 1, 1, 22, kFromCupSelect, true, false, {32}},
      {"a cup past the placements", false, 1, 0, 23, kFromCupSelect, true, false, {10}},
      {"a new fantasy cup", true, 1, 0, 1, kFromCupSelect, true, false, {33}},
      {"the final fantasy cup", true, 1, 1, 4, kFromCupSelect, true, false, {54}},
      {"back from a race", false, 0, 0, 0, kAfterARace, true, false, {10}},
      {"back over the loading page", false, 0, 0, 0, kBackOverLoading, true, false, {}},
      {"no new cup, not from a race", false, 0, 0, 0, kFromCupSelect, true, false, {}},
      {"before the welcome offer", false, 1, 0, 1, kFromCupSelect, false, false, {}},
      {"a race after a losing streak's placement", false, 0, 0, 0, kAfterARace, true, true, {}},
  };
  UiFlowManager flowManager(&pool);
  Player* local = players.createPlayer(Player::kLocal, 0);
  ASSERT_NE(local, nullptr);
  local->profile->analytics.currentState = 4;  // past the first sessions: placements may show
  openWithPins();
  ASSERT_NE(UiFlowManager::instance(), nullptr);
  for (const Case& c : cases) {
    profile.tutorials.set(ProfileTutorials::kHasSeenWelcomeOffer, c.welcomeSeen);
    UiFlowManager::instance()->fantasyCups = c.fantasy ? 1 : 0;
    // A reference to the record the case is about, ordinary or fantasy, so the reset at the end of
    // the loop clears the profile's own data.
    CupProgress& record = c.fantasy ? profile.unlocks.fantasyCups : profile.unlocks.cups;
    record.cupUnlocked = c.unlocked, record.cupUnlockedFinal = c.unlockedFinal, record.progress = c.progress;
    if (c.streakShown) {
      profile.analytics.repeatedLoseVariant = 0;
      // The report shows a placement of its own and notes it on the profile, which must keep the
      // coming visit from showing another one.
      ASSERT_TRUE(AnalyticsEvents::reportReturnToFrontEnd(&lead)) << c.name;
    }
    // Created after the losing streak's report and before the route, so its placement is not
    // counted among those of the visit.
    KtCaptureLog log;
    if (c.route == kFromCupSelect) {
      open(History::kCupSelect);
      open(History::kEventSelect);
    } else if (c.route == kAfterARace) {
      // After a race the history has been cut back to the main menu and the page is opened anew
      // from loading. This differs from the last route, where loading lies over the page and is
      // merely closed, which does not count as a race.
      MenuPageHistory::instance().popPage(History::kFrontEndMainMenu);
      settlePages();
      open(History::kLoading);
      open(History::kEventSelect);
    } else {
      open(History::kLoading);
      comeBack();
      EXPECT_EQ(eventSelect().cameFrom, History::kLoading) << c.name;
    }
    runToRest();
    // An ordinary new cup raises its own pop-up, so the placement has to stay pending and nothing
    // may be asked for until the pop-up is answered. Fantasy cups skip this step.
    if (record.cupUnlocked != 0 && c.welcomeSeen && !c.fantasy) {
      EXPECT_EQ(eventSelect().marketingPending, 1) << c.name << ": the new cup's pop-up comes first";
      EXPECT_TRUE(placementsAsked(log).empty()) << c.name;
      eventSelect().onCupUnlockedAcknowledged(nullptr);
      overlays().cancelAllPopups();
      runToRest();
      frames(3, kStep);  // the advance to the next event re-runs the checks
      runToRest();
    }
    EXPECT_EQ(placementsAsked(log), c.asked) << c.name;
    EXPECT_EQ(eventSelect().marketingPending, 0) << c.name;
    // The losing streak's mark holds for one visit. Left set, it would also silence the placement
    // after the next race.
    EXPECT_EQ(profile.analytics.returnPlacementShown, 0) << c.name << ": one visit only";
    // Assigning a default record through the reference clears the flags and the progress, so that
    // the next case starts from nothing.
    record = CupProgress();
    overlays().cancelAllPopups();
    frame(kStep);
  }
}

TEST_F(EventSelectTaps, AnsweringTheNewCupPopUpReportsTheCup) {
  openWithPins({{"Race", "Boss"}, {"Race", "Race"}});
  // The log is opened after the page has come to rest, so that lines written on arrival are not
  // counted.
  KtCaptureLog log;
  profile.unlocks.setCurrentCup(1);
  profile.unlocks.currentRecord().cupUnlocked = 1;
  eventSelect().runArrivalChecks();
  EXPECT_EQ(linesWith(log, "Analytics: GAME_CupUnlocked"), 0) << "not before the answer";
  // The answer both clears the flag and sends the report, so a cup is reported once, at the moment
  // the player has seen it.
  eventSelect().onCupUnlockedAcknowledged(nullptr);
  EXPECT_EQ(profile.unlocks.currentRecord().cupUnlocked, 0);
  EXPECT_EQ(linesWith(log, "Analytics: GAME_CupUnlocked TotalPlayTime^"), 1);
  EXPECT_EQ(linesWith(log, "^Cup^"), 1);
  EXPECT_EQ(linesWith(log, "^RacesPlayed^"), 1);
}

TEST_F(EventSelectTaps, TheExtensionAnswerIsReportedOnceItIsCarriedOut) {
  set("unlocks.dailyprize.costToExtend", GameValueCode::kIntList, "12,12,12,12,12");
  // An extension is reported when it has been paid for: 12 gems meet the price. With 10 the player
  // is sent to buy gems instead and the offer is still open, so there is no response to report,
  // just the shortfall. Cancelling needs no gems and is reported at once.
  struct Case {
    const char* answer;
    uint32_t gems;
    const char* reported;  // null: nothing reported
    const char* shortfall;
  } cases[] = {
      {"Extend", 12, "Response^Extend^", ""},
      {"Extend", 10, nullptr, "Daily Challenge Extend"},
      {"Cancel", 10, "Response^Cancel^", ""},
  };
  openWithPins();
  for (const Case& c : cases) {
    profile.experience.resources[kGems] = c.gems;
    profile.stats.currentDay = 1;
    // Cleared for each row, because the rows without a shortfall expect an empty item and kind 0,
    // and the second row leaves both filled.
    profile.analytics.lastShortfallKind = 0, profile.analytics.lastShortfallItem[0] = 0;
    KtCaptureLog log;
    UiPopupButtonAnswer answer;
    if (std::string(c.answer) == "Extend") eventSelect().onExtendDailyChallenge(&answer);
    else eventSelect().onCancelDailyExtension(&answer);
    const std::string name = std::string(c.answer) + " with " + std::to_string(c.gems);
    EXPECT_EQ(linesWith(log, "Analytics: MONE_DailyChallengeExpired"), c.reported != nullptr ? 1 : 0) << name;
    if (c.reported != nullptr) {
      EXPECT_EQ(linesWith(log, c.reported), 1) << name;
    }
    EXPECT_STREQ(profile.analytics.lastShortfallItem, c.shortfall) << name;
    EXPECT_EQ(profile.analytics.lastShortfallKind, c.shortfall[0] != 0 ? 2 : 0) << name;
    overlays().cancelAllPopups();
    frame(kStep);
  }
}

namespace {
// The race set-up as the page reads it: a test's entrants and event; the local requests change
// the local entrant.
class StubRaceSetup : public NetworkRaceSetup {
public:
  explicit StubRaceSetup(NetworkMessaging* messaging) : NetworkRaceSetup(nullptr, messaging) {}
  uint32_t getEntrantCount() const override { return uint32_t(entrants.size()); }
  // Returns a reference into the vector, so it holds until the entrants are added to or resized.
  const NetworkRaceSetupEntrant& getEntrant(uint32_t i) const override { return entrants[i]; }
  const NetworkRaceSetupEvent& getEvent() const override { return event; }
  void setReady(int32_t) override { local().ready[0] = true; }
  void clearReady(int32_t) override { local().ready[0] = false; }
  void veto() override { local().veto = true; }
  void unveto() override { local().veto = false; }
  void voteDifficulty(uint32_t vote) override { local().difficultyVote = vote; }
  // Names are made from the slot, so P2 is the entrant in slot 2 wherever it stands in the list.
  // Tests can then read the order of the pills from their names.
  void add(bool isLocal, bool ai, uint32_t vote, uint32_t slot) {
    NetworkRaceSetupEntrant entrant;
    entrant.peer.isLocal = isLocal, entrant.ai = ai, entrant.difficultyVote = vote, entrant.slot = slot;
    std::snprintf(entrant.peer.info.name, sizeof(entrant.peer.info.name), "P%u", slot);
    entrants.push_back(entrant);
  }
  // The first entrant is taken to be the local one, so a test has to add it first. Once the
  // entrants are reordered the local requests no longer reach that player.
  NetworkRaceSetupEntrant& local() { return entrants[0]; }
  std::vector<NetworkRaceSetupEntrant> entrants;
  NetworkRaceSetupEvent event;
};
} // namespace

TEST_F(EventSelectTaps, InASessionThePageShowsTheSetUpsEventVotesAndReadiness) {
  openWithPins();
  std::vector<ChildControl*> pillNames;
  for (int32_t k = 1; k <= 4; ++k) {
    auto& pill = bindPageAs<UiControlEventSelectPlayer>(History::kEventSelect, ("player" + std::to_string(k) + "_info").c_str());
    pillNames.push_back(&bindChild(pill, "name"));
  }
  // A loopback hub with one device stands for the session. Installing the device is what makes the
  // page behave as in a session, and it is removed again at the end because both are local to this
  // test.
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  {
    // Lives in an inner block, so that it is destroyed while the messaging it was given is still
    // installed.
    StubRaceSetup setup(&device);
    setup.event.track = 0, setup.event.raceMode = 2, setup.event.difficulty = 2;
    // Four entrants: the local player and a second human vote 2, the computer votes 1, the last
    // human votes 0. The computer's vote differs from the others, so counting it by mistake would
    // show up at once.
    setup.add(true, false, 2, 0), setup.add(false, false, 2, 1), setup.add(false, true, 1, 2), setup.add(false, false, 0, 3);
    eventSelect().refreshEventPins(1, 0, 0, 0, 0);
    EXPECT_TRUE(eventSelect().location(0, 0).valid);
    EXPECT_EQ(eventSelect().location(0, 0).eventId, 0);
    // In a session the set-up's single event replaces the cup's events, so nothing may remain of
    // the pins the page opened with.
    for (int32_t i = 1; i < MP_EventSelect::kLocations; ++i) EXPECT_FALSE(eventSelect().location(0, i).valid) << i;
    // the set-up's own "no event" values leave no pin
    for (const auto& [track, mode] : {std::pair{NetworkRaceSetupEvent::kNoTrack, 2}, {0, NetworkRaceSetupEvent::kNoRaceMode}, {-1, 2}}) {
      // Track and race mode must both be given. Each row leaves one of them unset, or uses a
      // negative track, while the other stays valid.
      setup.event.track = track, setup.event.raceMode = mode;
      eventSelect().refreshEventPins(1, 0, 0, 0, 0);
      EXPECT_FALSE(eventSelect().location(0, 0).valid) << track << " " << mode;
    }
    // A valid event is put back, because the card and votes below need a location again.
    setup.event.track = 0, setup.event.raceMode = 2;
    eventSelect().refreshEventPins(1, 0, 0, 0, 0);
    eventSelect().selectedEvent = 0;
    eventSelect().refreshEventCard();
    EXPECT_EQ(eventSelect().voteCount(2), 2) << "hard, hard";
    EXPECT_EQ(eventSelect().voteCount(0), 1) << "and easy; the computer's vote is not counted";
    EXPECT_EQ(eventSelect().voteCount(1), 0);
    // the race button toggles readiness and never starts the event
    eventSelect().setSubState(30);
    frame(kStep);
    EXPECT_STREQ(button(23).getTextKey(), "lng_fe_ready");
    const uint32_t launches = cuesPlayed(373);
    // In a session the button sends ready or not ready instead of launching, and its text names
    // the action the next tap would take.
    tapOn(buttons["select_button"]->hit);
    EXPECT_TRUE(setup.local().isReady(0));
    EXPECT_STREQ(button(23).getTextKey(), "lng_fe_unready");
    tapOn(buttons["select_button"]->hit);
    EXPECT_FALSE(setup.local().isReady(0));
    EXPECT_EQ(cuesPlayed(373) - launches, 0u);
    EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), History::kEventSelect);
    // a veto pending while the event changes uses it up: the veto button stays disabled
    EXPECT_TRUE(button(24).isEnabled());
    tapOn(buttons["veto_button"]->hit);
    EXPECT_TRUE(setup.local().isVetoed());
    // The veto has done its work when the event changes. The page notices the change on its next
    // step and marks the player's one veto as used.
    setup.event.track = 1;
    frame(kStep);
    EXPECT_EQ(UiCommon::instance()->vetoUsed, 1);
    EXPECT_FALSE(button(24).isEnabled());
    // On an enabled button this second tap would take the veto back, so the veto still being set
    // shows that the tap was ignored.
    tapOn(buttons["veto_button"]->hit);
    EXPECT_TRUE(setup.local().isVetoed()) << "a disabled veto takes no tap";
    // three humans: the fourth pill is an empty slot
    std::vector<std::string> names;
    for (ChildControl* name : pillNames) names.push_back(name->text);
    EXPECT_EQ(names, (std::vector<std::string>{"P0", "P1", "P3", "lng_fe_lobby_empty_slot"}));
    // Players who leave have to empty their pills again, since the page rewrites all four from the
    // set-up.
    setup.entrants.resize(2);
    frame(kStep);
    names.clear();
    for (ChildControl* name : pillNames) names.push_back(name->text);
    EXPECT_EQ(names, (std::vector<std::string>{"P0", "P1", "lng_fe_lobby_empty_slot", "lng_fe_lobby_empty_slot"}));
    // These marks sit in the shared UiCommon instance, so they are cleared for whatever uses it
    // next.
    UiCommon::instance()->vetoUsed = 0, UiCommon::instance()->vetoPending = 0;
  }
  NetworkMessaging::install(nullptr);
}

// Back from the lobby the player's own difficulty is sent as the first vote; the pills rank
// the players by their score (equal scores keep their order) with their portraits.
TEST_F(EventSelectTaps, InASessionTheLobbyVotesAndThePillsRankByScore) {
  openWithPins();
  std::vector<UiControlEventSelectPlayer*> pills;
  std::vector<ChildControl*> pillNames, pillPoints, pillIcons;
  for (int32_t k = 1; k <= 4; ++k) {
    auto& pill = bindPageAs<UiControlEventSelectPlayer>(History::kEventSelect, ("player" + std::to_string(k) + "_info").c_str());
    pills.push_back(&pill);
    pillNames.push_back(&bindChild(pill, "name"));
    pillPoints.push_back(&bindChild(pill, "points"));
    pillIcons.push_back(&bindChild(pill, "icon"));
  }
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  NetworkMessaging::install(&device);
  {
    StubRaceSetup setup(&device);
    // Needed for the ranking below; the page shows points from it, and localScore belongs to the
    // local player alone.
    RaceScoreSystem scores;
    setup.event.track = 0, setup.event.raceMode = 2;
    // The entrants start without a vote, so a vote found after an arrival was sent by the page.
    setup.add(true, false, NetworkRaceSetupEntrant::kNoVote, 0);
    setup.add(false, false, NetworkRaceSetupEntrant::kNoVote, 1);
    setup.add(false, false, NetworkRaceSetupEntrant::kNoVote, 2);
    // Set to 2, so the vote expected from the lobby route is the player's own setting and cannot
    // be confused with a default of 0.
    profile.difficulty.globalDifficulty = 2;
    // the vote goes out only when the visit comes from the lobby
    for (const auto& [from, vote] : {std::pair{History::kDriverSummary, NetworkRaceSetupEntrant::kNoVote}, {History::kLobby, 2u}}) {
      // Cleared before each route; otherwise a vote sent on one visit would still be there to be
      // read on the next.
      setup.local().difficultyVote = NetworkRaceSetupEntrant::kNoVote;
      open(from);
      comeBack();
      EXPECT_EQ(setup.local().difficultyVote, vote) << from;
    }
    // With the local player moved to second place, equal scores must give P1, P0, P2, the set-up's
    // order. One point for P0 then lifts it to the front, which shows that the pills are ranked
    // and do not simply put the local player first.
    std::swap(setup.entrants[0], setup.entrants[1]);  // the local player second in the set-up
    struct Case {
      uint32_t localScore;
      std::vector<std::string> names, points;
    } cases[] = {
        {0, {"P1", "P0", "P2", "lng_fe_lobby_empty_slot"}, {"0 lng_points", "0 lng_points", "0 lng_points", ""}},
        {1, {"P0", "P1", "P2", "lng_fe_lobby_empty_slot"}, {"1 lng_point", "0 lng_points", "0 lng_points", ""}},
    };
    for (const Case& c : cases) {
      scores.localScore = c.localScore;
      eventSelect().refreshPlayerPills();
      std::vector<std::string> names, points;
      for (int32_t k = 0; k < 4; ++k) {
        names.push_back(pillNames[size_t(k)]->text);
        // Hidden points are read as an empty text, so the empty slot is expected to show none,
        // which differs from a player with 0 points.
        points.push_back(pillPoints[size_t(k)]->getShown() ? pillPoints[size_t(k)]->text : "");
      }
      EXPECT_EQ(names, c.names) << c.localScore;
      EXPECT_EQ(points, c.points) << c.localScore;
    }
    for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(pillIcons[size_t(k)]->getShown()) << "portrait " << k;
    EXPECT_FALSE(pillIcons[3]->getShown()) << "the empty slot has none";
  }
  NetworkMessaging::install(nullptr);
}

// This hint is stricter than the championships hint, which a tap anywhere takes down. It stays up
// and holds back the pins until help button 5 is pressed, which opens the driver summary, where
// the perks can be reached.
TEST_F(EventSelectTaps, ThePerkHintLeadsOnOnlyThroughTheDriverButton) {
  openWithPins();
  profile.tutorials.set(ProfileTutorials::kCompletedPerks, false);
  ASSERT_EQ(UiTutorials::shouldShow(5), 1);
  eventSelect().runArrivalChecks();
  ASSERT_EQ(eventSelect().promptShown, 1);
  // A pin that would otherwise open its card, used here to show that the touch neither clears the
  // hint nor reaches the pin.
  tapOn(icons[0]->hit);
  EXPECT_EQ(eventSelect().promptShown, 1) << "a tap elsewhere leaves the hint up";
  EXPECT_EQ(eventSelect().getSubState(), 0) << "and the pin took nothing";
  overlay<OP_HelpButtons>(OverlayPageManager::kHelpButtons)->press(5);
  frame(kStep);
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), History::kDriverSummary);
}
