// The first event's guided race over the race fixture: its settings, a scripted first event
// walked stage by stage with the page each shows, the finish held for the player, the pick-ups
// held back, the restart, and the one-time prompts offline and in a session.
#include "kart_test_access.h"
#include "race_test_world.h"

#include "kart_battery_fixture.h"

#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/players_system.h"
#include "race/first_event_tutorial.h"
#include "race/flow/race_ui_link.h"

#include <memory>

namespace {
using Tutorial = FirstEventTutorial;

class FirstEvent : public RaceTestWorld {
protected:
  void SetUp() override {
    RaceTestWorld::SetUp();
    players = std::make_unique<PlayersSystem>();
    players->setLeadPlayer(&player);
    player.profile = &profile;
    profile.gameOptions.controlType = 2;  // touch: the controls page is due
    startOnGamePage();
  }
  void TearDown() override {
    player.profile = nullptr;
    players.reset();
    pages().reset();
    RaceModeTable::reset();
    RaceTestWorld::TearDown();
  }
  static MenuPageHistory& pages() { return MenuPageHistory::instance(); }
  // Boot, loading and the game page, the game page on.
  static void startOnGamePage() {
    pages().reset();
    const int32_t race[] = {MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame};
    (void)pages().replaceStack(race, 3);
    pages().update(0.0f);
  }
  // The tutorial the menu pages were last asked to show, -1 none since the race began.
  static int32_t tutorialShown() {
    return pages().getTutorialId() == MenuPageHistory::kNoTutorial ? -1 : pages().getTutorialId();
  }
  // The player closes a tutorial page on screen (a back move to the game page).
  static void closeTutorialPage() {
    if (pages().getCurrentPageIndex() != MenuPageHistory::kInGameTutorial) return;
    (void)pages().popPage();
    pages().update(0.0f);
  }
  Tutorial& tutorial() { return manager.firstEventTutorial; }
  // The race manager's frame alone: the lead kart stays where the script put it.
  void frame() {
    ASSERT_EQ(manager.update(kStep), 0);
    pages().update(kStep);  // the UI system's step of the menu pages
  }
  Kart& lead() { return *raceKarts[0]; }
  // The lead kart on lap (of the tutorial's count) at a distance into it.
  void place(int32_t lap, float distance) {
    lead().getProgress().lap = lap;
    lead().getProgress().lapDistance = distance;
  }
  // The first event entered and walked to the running race.
  void enterFirstEvent() {
    tutorial().enable();
    flow.requestState(eRaceEnter);
    ASSERT_EQ(tutorial().getStage(), 1u);
  }

  PlayerProfile profile;
  std::unique_ptr<PlayersSystem> players;
};

TEST_F(FirstEvent, SetUpEventGivesATwoLapRaceOnTheGridInOrder) {
  useRaceModes();
  RaceSettings settings;
  std::snprintf(settings.trackName, sizeof(settings.trackName), "%s", "Harbour Loop");
  settings.gridOrder = 3;
  settings.valid = 0;
  settings.setUpFirstEvent();
  EXPECT_EQ(settings.raceMode, static_cast<uint32_t>(RaceModeTable::findIndex("Race")));
  EXPECT_EQ(settings.laps, 2u);
  EXPECT_EQ(settings.gridOrder, 0u);
  EXPECT_EQ(settings.valid, 1u);
  EXPECT_EQ(settings.career, 1);
  EXPECT_STREQ(settings.trackName, "Harbour Loop") << "without \"mea_x\" in the track table the current track stays";
}

// The whole first event as a script drives it: each stage, the page it shows and when it moves on.
TEST_F(FirstEvent, AScriptedFirstEventWalksEveryStageWithItsPages) {
  spawnRace(7);
  spawnPit();
  damageRace->active = 1;
  lead().getDamage().enabled = true;
  place(0, 0.0f);
  enterFirstEvent();
  struct Step {
    const char* what;
    uint32_t stage;      // after the frame
    uint32_t page;       // shown after the frame (13 none)
    int32_t menuPage;    // the tutorial page on screen, -1 none yet
  };
  const auto walk = [&](const Step& s) {
    SCOPED_TRACE(s.what);
    closeTutorialPage();
    frame();
    EXPECT_EQ(tutorial().getStage(), s.stage);
    EXPECT_EQ(tutorial().shownPage, s.page);
    EXPECT_EQ(tutorialShown(), s.menuPage);
  };
  walk({"the controls page", 1, 1, 1});
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kInGameTutorial);
  walk({"seen: on to the start", 2, Tutorial::kNoPage, 1});
  walk({"waits for the race to run", 2, Tutorial::kNoPage, 1});
  for (uint32_t state : {eRaceLoaded, eRaceStarting, eRaceRunning}) flow.requestState(state);
  walk({"running: damage off", 3, Tutorial::kNoPage, 1});
  EXPECT_FALSE(lead().getDamage().enabled) << "the lesson switches the lead kart's damage off";
  walk({"on to the boost lesson", 4, Tutorial::kNoPage, 1});
  walk({"before lap 1 nothing", 4, Tutorial::kNoPage, 1});
  place(1, 5.0f);
  walk({"charge the boost", 4, 2, 2});
  walk({"seen: wait to use it", 5, Tutorial::kNoPage, 2});
  walk({"no charge yet", 5, Tutorial::kNoPage, 2});
  place(2, 1.0f);
  walk({"a new lap reminds of the charge", 5, 2, 2});
  walk({"seen: waiting again", 5, Tutorial::kNoPage, 2});
  lead().getBatteryPoint().battery.level = 2;
  walk({"charged: use the boost", 5, 3, 3});
  walk({"seen: the boost goes off", 6, Tutorial::kNoPage, 3});
  walk({"released at its level", 7, Tutorial::kNoPage, 3});
  EXPECT_EQ(KartTestAccess::lastBoostRequest(lead()), RacingLineBatteryPoint::kLevelBoost[2]);
  EXPECT_EQ(raceEntrants[0].score.racingLineBoostUsed, 1);
  EXPECT_EQ(lead().getBatteryPoint().battery.level, 0);
  walk({"waits for the finish", 7, Tutorial::kNoPage, 3});
  flow.requestState(eRaceFinished);
  frame();
  EXPECT_EQ(tutorial().isActive(), 0);
  EXPECT_EQ(tutorial().enabled, 0) << "done: a later race is no first event";
}

TEST_F(FirstEvent, AGamePadOrTheSkipValueNeverShowsTheControlsPage) {
  spawnRace(7);
  GameValueBool skip(true);
  GameValueEntry skipEntry{0, 0, &skip};
  const struct Case {
    const char* what;
    int32_t scheme;
    bool skipValue;
    uint32_t stage;  // after one frame
  } kCases[] = {{"touch", 2, false, 1}, {"game pad", 4, false, 2}, {"game pad with stick", 5, false, 2}, {"skip value", 2, true, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    startOnGamePage();
    profile.gameOptions.controlType = c.scheme;
    tutorial().values[Tutorial::kSkipControls] = c.skipValue ? &skipEntry : nullptr;
    enterFirstEvent();
    frame();
    EXPECT_EQ(tutorial().getStage(), c.stage);
    EXPECT_EQ(tutorialShown(), c.stage == 1 ? 1 : -1);
    // beginAfterControls answers the same way
    tutorial().beginAfterControls(&player);
    EXPECT_EQ(tutorial().getStage(), c.stage);
  }
  tutorial().values[Tutorial::kSkipControls] = nullptr;
}

// The game page begins the lesson on its reveal; the controls page holds the race, so the race's
// first entry can land after the player answered it. That entry keeps the lesson going.
TEST_F(FirstEvent, TheFirstEntryAfterTheGamePageBeganTheLessonAsksNothingAgain) {
  spawnRace(7);
  const struct Case {
    const char* what;
    int32_t scheme;
    uint32_t stage;  // after the entry and a frame
  } kCases[] = {{"touch: the controls answered", 2, 2}, {"game pad: no controls page", 4, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    flow.requestState(eRaceIdle);
    startOnGamePage();
    profile.gameOptions.controlType = c.scheme;
    tutorial().enable();
    tutorial().beginAfterControls(&player);
    frame();
    closeTutorialPage();
    frame();
    flow.requestState(eRaceEnter);
    frame();
    EXPECT_EQ(tutorial().getStage(), c.stage);
    EXPECT_NE(pages().getCurrentPageIndex(), MenuPageHistory::kInGameTutorial) << "the controls are not asked again";
  }
}

TEST_F(FirstEvent, ReenteringAtStageSevenOrBelowStartsAgainAndQuitStops) {
  spawnRace(7);
  enterFirstEvent();
  for (uint32_t stage : {3u, 7u}) {
    tutorial().start(true, stage);
    profile.tutorials.set(ProfileTutorials::kFirstWeaponPickedUp, true);
    flow.requestState(eRaceLoaded);
    flow.requestState(eRaceEnter);
    EXPECT_EQ(tutorial().getStage(), 1u) << stage;
    EXPECT_FALSE(profile.tutorials.get(ProfileTutorials::kFirstWeaponPickedUp)) << "the lesson's pick-up prompt is due again";
  }
  tutorial().start(true, 9);
  flow.requestState(eRaceLoaded);
  flow.requestState(eRaceEnter);
  EXPECT_EQ(tutorial().stage, 9u) << "past the race: left as it is";
  tutorial().start(true, 4);
  tutorial().enable();
  MessageRecord quit;
  bus->post(&quit, "RACE_FLOW_QUIT", sizeof(quit));
  EXPECT_EQ(tutorial().isActive(), 0);
  EXPECT_EQ(tutorial().enabled, 0);
  flow.requestState(eRaceEnter);
  EXPECT_EQ(tutorial().isActive(), 0) << "a quit event is no longer the first event";
}

// The UI reaches the guided race through the race's link: the launch enables it, the results read
// whether it runs and its stage.
TEST_F(FirstEvent, TheUisLinkEnablesAndReadsTheGuidedRace) {
  UiRaceLink& link = RaceUiLink::instance();
  tutorial().enabled = 0;
  link.enableFirstEvent();
  EXPECT_EQ(tutorial().enabled, 1);
  tutorial().start(true, 8);
  EXPECT_TRUE(link.isFirstEventActive());
  EXPECT_EQ(link.firstEventStage(), 8u);
  tutorial().start(false, 0);
  EXPECT_FALSE(link.isFirstEventActive());
  EXPECT_EQ(link.firstEventStage(), 0u);
}

// The computer drivers' finish does not end the guided race; the player's does.
TEST_F(FirstEvent, WhileItRunsOnlyThePlayersFinishEndsTheRace) {
  spawnRace(7);
  enterFirstEvent();
  for (int i = 1; i < kRaceKarts; ++i) raceEntrants[i].score.finished = 1;
  EXPECT_EQ(manager.allPlayersFinished.evaluate(manager.endContext()), 0u) << "seven of eight finished";
  tutorial().start(false, 0);
  EXPECT_EQ(manager.allPlayersFinished.evaluate(manager.endContext()), 1u) << "the same without the tutorial";
  tutorial().start(true, 7);
  raceEntrants[0].score.finished = 1;
  EXPECT_EQ(manager.allPlayersFinished.evaluate(manager.endContext()), 1u) << "the player's finish";
}

// Crossing the line at the finish counts a new lap: no boost lesson may follow it onto the results.
TEST_F(FirstEvent, TheFinishLinesNewLapShowsNoLessonOverTheResults) {
  spawnRace(7);
  const struct Case {
    const char* what;
    uint32_t stage;
    float distance;  // past the charge delta, so a running race would show its page
  } kCases[] = {{"charging the boost", 4, 20.0f}, {"waiting to use it", 5, 1.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    startOnGamePage();
    enterFirstEvent();
    place(2, 0.5f);
    tutorial().start(true, c.stage);
    tutorial().lastLap = 2;
    for (uint32_t state : {eRaceLoaded, eRaceStarting, eRaceRunning, eRaceFinished}) flow.requestState(state);
    place(3, c.distance);
    frame();
    EXPECT_EQ(tutorialShown(), -1);
    EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kGame);
  }
}

TEST_F(FirstEvent, PickupsWaitForTheLeadKartsSecondLap) {
  spawnRace(7);
  enterFirstEvent();
  tutorial().start(true, 4);
  for (int32_t lap : {0, 1, 2}) {
    place(lap, 1.0f);
    frame();
    EXPECT_EQ(tutorial().pickupsAllowed(), lap > 1 ? 1 : 0) << lap;
  }
  tutorial().start(false, 0);
  place(0, 1.0f);
  frame();
  EXPECT_EQ(tutorial().pickupsAllowed(), 1) << "outside the tutorial they are always there";
}

// Each prompt once per profile; a session sets the flags of the race's prompts without a page,
// and leaves the race-mode intro alone.
TEST_F(FirstEvent, PromptsFireOncePerProfileAndNoPageShowsInASession) {
  useRaceModes();
  spawnRace(7);
  GameValueFloat gateDistance(50.0f), repairAt(40.0f);
  GameValueEntry gateEntry{0, 0, &gateDistance}, repairEntry{0, 0, &repairAt};
  tutorial().values[Tutorial::kDistanceToPurchaseGate] = &gateEntry;
  tutorial().values[Tutorial::kDamageForRepair] = &repairEntry;
  settings.getCurrent().raceMode = static_cast<uint32_t>(RaceModeTable::findIndex("Gates"));
  ProfileTutorials& flags = profile.tutorials;
  for (bool session : {false, true}) {
    SCOPED_TRACE(session ? "in a session" : "offline");
    for (ProfileTutorials::Flag f : {ProfileTutorials::kFirstPurchaseGateApproached, ProfileTutorials::kFirstWeaponPickedUp,
                                     ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged, ProfileTutorials::kFirstGatesEventPlayed})
      flags.set(f, false);
    startOnGamePage();
    const Tutorial::Frame frame{&player, &lead(), FirstEventTutorial::kRaceRunning, session};
    const int32_t page = session ? -1 : 0;  // offline each prompt shows its own page
    // the purchase gate ahead within 50 m
    place(1, 100.0f);
    EXPECT_EQ(tutorial().checkPurchaseGate(160.0f, frame), 0) << "60 m ahead: too far";
    EXPECT_EQ(tutorial().checkPurchaseGate(90.0f, frame), 0) << "behind";
    EXPECT_EQ(tutorial().checkPurchaseGate(140.0f, frame), 1);
    EXPECT_TRUE(flags.get(ProfileTutorials::kFirstPurchaseGateApproached));
    EXPECT_EQ(tutorialShown(), page == 0 ? 6 : -1);
    EXPECT_EQ(tutorial().checkPurchaseGate(140.0f, frame), 0) << "once";
    // the first pick-up
    EXPECT_EQ(tutorial().checkFirstPickup(&raceEntrants[0], FirstEventTutorial::kRaceRunning, session), 1);
    EXPECT_EQ(tutorial().checkFirstPickup(&raceEntrants[0], FirstEventTutorial::kRaceRunning, session), 0);
    EXPECT_EQ(tutorialShown(), page == 0 ? 4 : -1);
    // damage: wrecked past 40 %, shown at once without a delay value
    lead().getDamage().state = KartDamage::kWrecked;
    lead().getDamage().amount = lead().getDamage().capacity;
    tutorial().update(kStep, frame);
    EXPECT_TRUE(flags.get(ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged));
    EXPECT_EQ(tutorialShown(), page == 0 ? 7 : -1);
    lead().getDamage().state = KartDamage::kDriveable;
    lead().getDamage().amount = 0.0f;
    // the "Gates" intro
    EXPECT_EQ(tutorial().checkRaceModeIntro(&player, session), session ? 0 : 1);
    EXPECT_EQ(flags.get(ProfileTutorials::kFirstGatesEventPlayed), !session);
    EXPECT_EQ(tutorial().checkRaceModeIntro(&player, session), 0) << "once per profile";
    EXPECT_EQ(tutorialShown(), page == 0 ? 9 : -1);
  }
  tutorial().values[Tutorial::kDistanceToPurchaseGate] = nullptr;
  tutorial().values[Tutorial::kDamageForRepair] = nullptr;
}

TEST_F(FirstEvent, TheDamagePromptWaitsItsDelayAndNeedsAWreck) {
  spawnRace(7);
  GameValueFloat delay(0.5f);
  GameValueEntry delayEntry{0, 0, &delay};
  tutorial().values[Tutorial::kDamageDelay] = &delayEntry;
  const Tutorial::Frame frame{&player, &lead(), FirstEventTutorial::kRaceRunning, false};
  lead().getDamage().amount = lead().getDamage().capacity;
  lead().getDamage().state = KartDamage::kDriveable;
  tutorial().update(0.3f, frame);
  EXPECT_LT(tutorial().damageTimer, 0.0f) << "not wrecked: no count";
  lead().getDamage().state = KartDamage::kWrecked;
  tutorial().update(0.3f, frame);
  EXPECT_FALSE(profile.tutorials.get(ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged));
  tutorial().update(0.3f, frame);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kFirstPitlaneApproachedWhilstDamaged));
  EXPECT_EQ(tutorialShown(), 7);
  lead().getDamage().state = KartDamage::kDriveable;
  lead().getDamage().amount = 0.0f;
  tutorial().values[Tutorial::kDamageDelay] = nullptr;
}
} // namespace

namespace {
TEST_F(FirstEvent, TheRestartFadeLastsTheRestartFadeTime) {
  struct Heard {
    float time = -1.0f;
    void on(MessageRecord* record) {
      struct Fade {
        MessageRecord header;
        int32_t kind;
        float time;
      };
      time = reinterpret_cast<Fade*>(record)->time;
    }
  } heard;
  MessageDelegate fade(MessageDelegate::Callback::fromMember(&heard, &Heard::on));
  ASSERT_EQ(bus->subscribe("UiMessageTriggerFade", &fade), 0);
  GameValueFloat seconds(0.75f);
  GameValueEntry entry{0, 0, &seconds};
  tutorial().values[Tutorial::kRestartFadeTime] = &entry;
  tutorial().fadeForRestart();
  EXPECT_EQ(heard.time, 0.75f);
  tutorial().values[Tutorial::kRestartFadeTime] = nullptr;
  bus->unsubscribe(fade.hash, &fade);
}
} // namespace

// The first event's tutorial releases the lead kart's stored boost at its boost stage, then
// waits for the race to finish.
TEST_F(KartBatteryTest, TheFirstEventReleasesTheLeadKartsBoostAtItsBoostStageThenEndsWithTheRace) {
  struct Case {
    const char* what;
    bool running;
    uint32_t stage;
    float charging;  // seconds in a slipstream first
    int32_t raceFlow;
    bool withKart;
    uint32_t boost;  // the boost asked for
    bool emptied;
    uint32_t activeAfter, stageAfter;
  };
  const Case cases[] = {
      {"boost stage, charged", true, 6, 4.0f, 4, true, 0x14000004u, true, 1, 7},
      {"boost stage, below the first level", true, 6, 0.5f, 4, true, 0, false, 1, 7},
      {"stopped", false, 6, 4.0f, 4, true, 0, false, 0, 0},
      {"no lead kart", true, 6, 4.0f, 4, false, 0, false, 1, 6},
      {"waiting, race running", true, 7, 4.0f, 4, true, 0, false, 1, 7},
      {"waiting, race finished", true, 7, 4.0f, FirstEventTutorial::kRaceFinished, true, 0, false, 0, 0},
      {"past the end", true, 8, 4.0f, 4, true, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    battery().reset();
    KartTestAccess::lastBoostRequest(*kart) = 0;
    kart->getEntrant()->score.racingLineBoostUsed = 0;
    run(c.charging, true);
    const float charge = battery().charge;
    FirstEventTutorial tutorial;
    tutorial.start(c.running, c.stage);
    Player lead;
    tutorial.update(0.0f, FirstEventTutorial::Frame{&lead, c.withKart ? kart : nullptr, c.raceFlow, false});
    EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), c.boost) << c.what;
    EXPECT_EQ(kart->getEntrant()->score.racingLineBoostUsed, c.boost != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(battery().charge, c.emptied ? 0.0f : charge) << c.what;
    EXPECT_EQ(tutorial.active, c.activeAfter) << c.what;
    EXPECT_EQ(tutorial.stage, c.stageAfter) << c.what;
  }
  // The lead kart is the one the lead player drives.
  Player lead;
  EXPECT_EQ(FirstEventTutorial::kartOf(&lead), nullptr);
  EXPECT_EQ(FirstEventTutorial::kartOf(nullptr), nullptr);
  Player* before = kart->getEntrant()->player;
  kart->getEntrant()->player = &lead;
  EXPECT_EQ(FirstEventTutorial::kartOf(&lead), kart);
  kart->getEntrant()->player = before;
}
