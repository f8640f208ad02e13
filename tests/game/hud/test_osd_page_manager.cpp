// The HUD page manager: when the two pages show, the intro's hold on the start, the race-flow,
// pause, viewport and connection events, and the screens it binds.
#include "hud/osd_page_manager.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/message_system.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/online/vyrnet_system.h"
#include "framework/race_entrant_slot.h"
#include "framework/input/device_game_system.h"
#include "hud/op_hud.h"
#include "hud/op_hud_main.h"
#include "hud/osd_control_boost.h"
#include "progression/entrants/entrant.h"
#include "overlays/op_fade.h"
#include "overlays/overlay_page_manager.h"
#include "framework/race_settings.h"
#include "support/kt_failing_pool.h"
#include "game/ui/ui_test_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The members are built in the order they are declared and destroyed in reverse, so the manager is
// gone before the overlays, the store, the bus and the pool it was built beside. A new member the
// manager depends on belongs above it.
class OsdPageManagerTest : public ::testing::Test, protected UiTestValues {
protected:
  // The page history, the race flow and the event handlers are reached through statics that
  // outlive a test, so each run starts by clearing them. Hud.visible is switched on here so that a
  // test starts with a HUD that is allowed to show.
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    ASSERT_EQ(config.create(&pool), 0);
    ASSERT_EQ(config.setValue("Hud.visible", "true"), 0);
    MenuPageHistory::instance().reset();
    overlays.createOverlays();
    UiFlow::instance().reset();
    UiEvents::reset();
  }
  void TearDown() override {
    MenuPageHistory::instance().reset();
    overlays.destroyOverlays();
    UiEvents::reset();
    // The database was built on this class's pool but is held by a base class, whose members are
    // destroyed after the pool. It has to be released here, while the pool still exists.
    values.reset();
  }
  // A test that needs a tweakable, such as the intro length, has to set it before calling this.
  void start(bool withConfig = true) {
    manager.init(withConfig ? &config : nullptr);
    manager.loadTweakables();
  }
  // Sends a record that is nothing but its header, which is enough for the race-flow events. An
  // event with fields, such as VIEWPORTCHANGED, needs its own record and size.
  void post(const char* event) {
    MessageRecord record;
    bus.post(&record, event, sizeof(record));
  }
  // Two frames: the transition asked for, then carried out by the page's own update.
  void frames(int count = 2, float dt = 0.1f) {
    for (int i = 0; i < count; ++i) manager.update(dt);
  }
  // The screen fade covering the screen, as a fade to black leaves it.
  void cover(bool covered) {
    auto* fade = static_cast<OP_Fade*>(overlays.getOverlay(OverlayPageManager::kFade));
    fade->setState(UiPage::kActive);
    fade->startFade(0.0f, covered ? 0xFF000000u : 0u, nullptr, -1.0f);
    // The step of zero seconds carries the fade out at once, so the manager's next frame already
    // finds the screen covered or clear.
    fade->update(0.0f);
  }
  // Holds op_grid on screen, as the starting grid does while it plays.
  void holdGrid(bool held) { overlays.getOverlay(OverlayPageManager::kGrid)->setState(held ? UiPage::kActive : UiPage::kIdle); }
  int32_t mainState() const { return manager.getHudMain()->getState(); }
  int32_t hudState() const { return manager.getHud()->getState(); }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  KtConfigStore config;
  OverlayPageManager overlays{nullptr, nullptr, &pool};
  // There is no UI module behind this manager, so the tests read the pages' states rather than
  // anything drawn.
  OsdPageManager manager{nullptr, &pool};
  RaceEntrantSlot racer;
};

}  // namespace

// Each row changes the switch, the race, the pause, the flow or the tutorial and gives the state
// both pages must reach. Tutorials 3 and 4 show the HUD even against a pause or a missing switch,
// while tutorial 2 leaves the pause in force.
TEST_F(OsdPageManagerTest, TheHudShowsOnlyWhileItsSwitchARaceAndTheRaceFlowAllow) {
  struct Case {
    const char* what;
    bool visibleSwitch, initialised, paused;
    // A tutorial of -1 means that none is shown; the loop then leaves the page history as it was
    // reset.
    int32_t flowMode, tutorial;
    int32_t main;
  };
  const Case cases[] = {
      {"racing", true, true, false, 0, -1, UiPage::kActive},
      {"no Hud.visible", false, true, false, 0, -1, UiPage::kIdle},
      {"no race", true, false, false, 0, -1, UiPage::kIdle},
      {"paused", true, true, true, 0, -1, UiPage::kIdle},
      {"leaving for the front end", true, true, false, 1, -1, UiPage::kIdle},
      {"paused in the boost tutorial", true, true, true, 0, 3, UiPage::kActive},
      {"no switch, power-up tutorial", false, true, false, 0, 4, UiPage::kActive},
      {"paused in another tutorial", true, true, true, 0, 2, UiPage::kIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The visible switch is taken from the store when the manager starts, so each row needs a new
    // manager, and the store has to be written before init.
    OsdPageManager hud(nullptr, &pool);
    ASSERT_EQ(config.setValue("Hud.visible", c.visibleSwitch ? "true" : "false"), 0);
    hud.init(&config);
    // Without an entrant on viewport 0 op_hud would stay idle in the rows that expect it active.
    hud.setViewportEntrant(0, &racer);
    if (c.initialised) hud.onRaceFlowInitialise(nullptr);
    if (c.paused) hud.onRacePause();
    UiFlow::instance().flowMode = c.flowMode;
    MenuPageHistory::instance().reset();
    if (c.tutorial >= 0) MenuPageHistory::instance().showInGameTutorial(c.tutorial);
    // The first update asks for the transition and the second carries it out, so a single update
    // would still show the old state.
    for (int i = 0; i < 2; ++i) hud.update(0.1f);
    EXPECT_EQ(hud.getHudMain()->getState(), c.main);
    EXPECT_EQ(hud.getHud()->getState(), c.main) << "the racer's page follows with an entrant";
    // Shutting down takes this manager's event handlers away before the next row creates another
    // one.
    hud.shutdown();
  }
  UiFlow::instance().reset();
}

TEST_F(OsdPageManagerTest, WithoutAViewportEntrantOnlyTheWholeScreenPageShows) {
  start();
  manager.onRaceFlowInitialise(nullptr);
  frames();
  EXPECT_EQ(mainState(), UiPage::kActive);
  EXPECT_EQ(hudState(), UiPage::kIdle);
  // An entrant on any viewport but 0 must not bring op_hud up; the two frames give a wrong
  // transition time to show itself.
  manager.setViewportEntrant(1, &racer);
  frames();
  EXPECT_EQ(hudState(), UiPage::kIdle) << "viewport 1 changes nothing";
  // The viewport assignment posts its change; the HUD follows viewport 0.
  ViewportChangedRecord change;
  change.entrant = &racer;
  change.viewport = 0;
  bus.post(&change, "VIEWPORTCHANGED", sizeof(change));
  // The change is taken while the event is being posted, with no frame in between; only the page's
  // state needs the two frames below.
  EXPECT_EQ(manager.getViewportEntrant(), &racer);
  frames();
  EXPECT_EQ(hudState(), UiPage::kActive);
  // op_hud is placed inside its viewport and so holds a layout, whereas the main page covers the
  // whole screen and has none.
  EXPECT_EQ(manager.getHud()->getViewportLayout(), &manager.getViewportLayout());
  EXPECT_EQ(manager.getHudMain()->getViewportLayout(), nullptr);
  // the whole-screen page's start lights read the race flow and grid stage from the same state
  EXPECT_EQ(manager.getHudMain()->getRaceState(), &manager.getRaceState());
  EXPECT_EQ(manager.getHud()->getRaceState(), &manager.getRaceState());
  // Leaving the race takes both pages' layout and entrant away; the pages stop being stepped.
  post("RACE_FLOW_UNINITIALISE");
  EXPECT_FALSE(manager.isRaceInitialised());
  EXPECT_EQ(manager.getHud()->getViewportLayout(), nullptr);
  EXPECT_EQ(manager.getHud()->getTargetEntrant(), nullptr);
  frames();
  EXPECT_EQ(hudState(), UiPage::kOff) << "asked off, carried on only by the next race's updates";
}

// The length is 0.5 s. Time counts only while the screen is neither covered by the fade nor held
// by the grid, so the test blocks it in both ways first and then lets it run.
TEST_F(OsdPageManagerTest, TheIntroHoldsTheStartUntilItsLengthHasPlayed) {
  set("osd.intro.totalLength", "0.5", GameValueCode::kFloat);
  start();
  post("RACE_FLOW_INITIALISE");
  // Initialising the race does not begin the wait; entering it does.
  EXPECT_FALSE(manager.isIntroPending());
  post("RACE_FLOW_ENTER");
  EXPECT_TRUE(manager.isIntroPending());
  EXPECT_TRUE(HudServices::instance().isIntroPending()) << "what the race flow asks";
  cover(true);
  // Ten frames of 0.1 s add up to twice the intro's length, so time wrongly counted under the fade
  // would have ended the wait.
  frames(10);
  EXPECT_EQ(manager.getIntroTime(), 0.0f) << "not during the fade";
  cover(false);
  holdGrid(true);
  frames(10);
  EXPECT_EQ(manager.getIntroTime(), 0.0f) << "not while the grid is up";
  holdGrid(false);
  // Four frames make 0.4 s, which is still short of 0.5 s.
  frames(4, 0.1f);
  EXPECT_TRUE(manager.isIntroPending());
  EXPECT_NEAR(manager.getIntroTime(), 0.4f, 1e-5f);
  // This frame brings the total to 0.525 s. A step of 0.125 s clears the length with room to
  // spare, where a fifth 0.1 s would rest on how the sums round.
  frames(1, 0.125f);
  EXPECT_FALSE(manager.isIntroPending()) << "ends the frame it reaches the length";
  // The time goes back to zero when the wait ends, so a later intro does not start part of the way
  // through.
  EXPECT_EQ(manager.getIntroTime(), 0.0f);
}

// A missing length does not skip the wait: it is still pending after RACE_FLOW_ENTER, and the grid
// can still hold it.
TEST_F(OsdPageManagerTest, WithoutAnIntroLengthTheWaitEndsOnTheFirstFrameThatMayAdvance) {
  start();
  post("RACE_FLOW_INITIALISE");
  post("RACE_FLOW_ENTER");
  holdGrid(true);
  frames(3);
  EXPECT_TRUE(manager.isIntroPending());
  holdGrid(false);
  // A frame of zero seconds is enough, because the zero time played already meets a length of
  // zero.
  frames(1, 0.0f);
  EXPECT_FALSE(manager.isIntroPending());
}

// Elements that ask the manager during either event must find the race paused. The flag is
// therefore raised before the pages are told of a pause and lowered after they are told of its
// end.
TEST_F(OsdPageManagerTest, PauseIsSetBeforeThePagesHearAndClearedAfter) {
  start();
  // Records whether the manager counted the race paused when the element heard of it.
  class PauseWitness : public OsdControl {
  public:
    PauseWitness(OsdPageManager& manager) : OsdControl(nullptr), m_manager(manager) {}
    void onRacePause() override { atPause = m_manager.isRacePaused(); }
    void onRaceUnpause() override { atUnpause = m_manager.isRacePaused(); }
    bool atPause = false, atUnpause = false;

  private:
    OsdPageManager& m_manager;
  } witness(manager);
  // The witness takes the place of a real element. It has to use one of op_hud's own element
  // names, since a control under an unknown name is not bound and would hear nothing.
  manager.getHud()->registerControl(KtHash::djb2("pause_button"), &witness);
  post("RACE_FLOW_INITIALISE");
  // The result counts the handlers reached, so 1 means the manager has a single handler for the
  // event.
  EXPECT_EQ(UiEvents::send("RacePause"), 1u);
  EXPECT_TRUE(witness.atPause);
  EXPECT_EQ(UiEvents::send("RaceUnpause"), 1u);
  // The witness must still see the pause here, although the manager reports it over as soon as the
  // send returns.
  EXPECT_TRUE(witness.atUnpause);
  EXPECT_FALSE(manager.isRacePaused());
  // Pauses a second time, so that the finish below has a pause to clear.
  EXPECT_EQ(UiEvents::send("RacePause"), 1u);
  post("RACE_FLOW_FINISHED");
  EXPECT_FALSE(manager.isRacePaused()) << "the finish clears a pause";
  manager.shutdown();
  // Handlers and subscriptions left behind would call into a manager that no longer exists.
  EXPECT_EQ(UiEvents::handlerCount("RacePause"), 0u);
  EXPECT_EQ(bus.getSubscriberCount(KtHash::djb2("RACE_FLOW_ENTER")), 0u);
}

// Both spellings of on are covered: "true" from the fixture and "1" here. The two switches that
// were never written read as off.
TEST_F(OsdPageManagerTest, SwitchesAreReadOnceAndMissingOnesAreOff) {
  ASSERT_EQ(config.setValue("Hud.DisablePerkIcons", "1"), 0);
  start();
  EXPECT_TRUE(manager.isHudVisibleSetting());
  EXPECT_TRUE(manager.arePerkIconsDisabled());
  EXPECT_FALSE(manager.areProgressBarHeadsDisabled());
  EXPECT_FALSE(manager.isWatermarkDisplayed());
  // With no store at all the visible switch is off too, so such a manager shows its HUD only where
  // a tutorial asks for it.
  OsdPageManager bare(nullptr, &pool);
  bare.init(nullptr);
  EXPECT_FALSE(bare.isHudVisibleSetting());
  bare.shutdown();
}

// A successful attach returns the index of the page and a refused one returns -1. op_hud belongs
// to a player, so it is refused by the call that names no player and accepted for player 0 alone.
TEST_F(OsdPageManagerTest, ScreensBindToTheMainPageAndToTheFirstPlayersHudOnly) {
  start();
  UiScreen* screen = nullptr;  // the pages only keep it
  EXPECT_EQ(manager.attachScreen(KtHash::djb2("op_hud_main"), screen), OsdPageManager::kHudMain);
  EXPECT_EQ(manager.attachScreen(KtHash::djb2("op_hud"), screen), -1);
  EXPECT_EQ(manager.attachPlayerScreen(KtHash::djb2("op_hud"), 0, screen), OsdPageManager::kHud);
  EXPECT_EQ(manager.attachPlayerScreen(KtHash::djb2("op_hud"), 1, screen), -1);
  EXPECT_EQ(manager.getPage(OsdPageManager::kHud), manager.getHud());
  EXPECT_EQ(manager.getPage(2), nullptr);
}

// These are the same three changes as in the time trial test below, but with no time trial chosen,
// so even the first pair must stay silent.
TEST_F(OsdPageManagerTest, ALostConnectionOutsideTimeTrialPostsNothing) {
  start();
  struct Listener {
    void onMessage(MessageRecord*) { ++heard; }
    int heard = 0;
  } listener;
  // The delegate keeps the address of the listener, so the listener is declared first and outlives
  // it.
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&listener, &Listener::onMessage));
  ASSERT_EQ(bus.subscribe("OSDONSCREENMESSAGE", &delegate), 0);
  // Each pair is the previous state followed by the new one.
  const uint32_t changes[][2] = {{3, 0}, {2, 0}, {3, 1}};
  for (const auto& c : changes) {
    VyrnetConnectionChanged change;
    change.previousState = c[0];
    change.state = c[1];
    bus.post(reinterpret_cast<MessageRecord*>(&change), "VYRNETCONNECTIONCHANGED", sizeof(change));
  }
  EXPECT_EQ(listener.heard, 0);
}

// The flag is indexed by viewport. A frame of 0.25 s with the flag up brings the level to 0.55,
// and a frame of the same length with it down brings the level back to exactly 0.
TEST_F(OsdPageManagerTest, InterferenceOnViewportZeroFadesInAndOut) {
  start();
  post("RACE_FLOW_INITIALISE");
  manager.raiseInterferenceFlag(0);
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(manager.getInterferenceFade().level, 0.55f);
  post("RACE_FLOW_RESTART");
  EXPECT_EQ(manager.interferenceFlags[0], 0) << "a restart lowers the flag";
  frames(1, 0.25f);
  EXPECT_EQ(manager.getInterferenceFade().level, 0.0f);
}

// Of the three changes only the one from state 3 to state 0 is reported. The pair 2 to 0 starts
// from another state and the pair 3 to 1 ends in another one.
TEST_F(OsdPageManagerTest, ALostConnectionInTimeTrialTellsThePlayer) {
  collection("racemodes", "RaceMode", {"Race", "Time Trial"});
  values->onMainDataLoaded();
  values->onOverridesFinished();
  // The table is reset so that it takes its modes from the collection defined above and not from
  // what an earlier test left in it.
  RaceModeTable::reset();
  RaceSettingsStore settings;
  // Index 1 is the second name in the collection, "Time Trial".
  settings.getCurrent().raceMode = 1;
  start();
  struct Listener {
    void onMessage(MessageRecord* record) {
      // This repeats the layout of the posted record and is read through a cast, so its fields
      // must keep the sender's order, types and text length. A change there without one here would
      // read the wrong bytes.
      struct Message {
        MessageRecord header;
        const void* entrant;
        int32_t kind;
        uint8_t flag;
        char text[64];
        int32_t extraId;
      };
      const auto* message = reinterpret_cast<const Message*>(record);
      kinds.push_back(message->kind);
      flags.push_back(message->flag);
      extra.push_back(message->extraId);
    }
    std::vector<int32_t> kinds, extra;
    std::vector<uint8_t> flags;
  } listener;
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&listener, &Listener::onMessage));
  ASSERT_EQ(bus.subscribe("OSDONSCREENMESSAGE", &delegate), 0);
  const uint32_t changes[][2] = {{3, 0}, {2, 0}, {3, 1}};
  for (const auto& c : changes) {
    VyrnetConnectionChanged change;
    change.previousState = c[0];
    change.state = c[1];
    bus.post(reinterpret_cast<MessageRecord*>(&change), "VYRNETCONNECTIONCHANGED", sizeof(change));
  }
  // One entry for three posts. Kind 27 is the kind that the message control's queue test uses as a
  // priority 1 message.
  EXPECT_EQ(listener.kinds, (std::vector<int32_t>{27})) << "only a live connection lost";
  EXPECT_EQ(listener.flags, (std::vector<uint8_t>{1}));
  EXPECT_EQ(listener.extra, (std::vector<int32_t>{-1}));
  // The table must not carry this test's modes into the next one.
  RaceModeTable::reset();
}

// The roster owns its records while the manager keeps a plain pointer to one, so a removal has to
// clear that pointer at once and not on the next frame.
TEST_F(OsdPageManagerTest, AnEntrantLeavingTheRosterLeavesTheHudToo) {
  start();
  // The roster is shared by the whole process, so entrants from other tests are removed first;
  // index 1 is then surely the second one added.
  RaceEntrants::get().removeAllEntrants();
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>());
  RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>());
  RaceEntrantSlot* shown = RaceEntrants::get().at(1);
  manager.setViewportEntrant(0, shown);
  manager.onRaceFlowInitialise(nullptr);
  frames();
  ASSERT_EQ(hudState(), UiPage::kActive);
  // The shown entrant is at index 1 of two, so removing the last record removes exactly that one.
  RaceEntrants::get().removeLast();
  EXPECT_EQ(manager.getViewportEntrant(), nullptr) << "never a pointer to a removed record";
  frames();
  EXPECT_EQ(hudState(), UiPage::kIdle);
  RaceEntrants::get().removeAllEntrants();
}

// The manager passes the gauge's readiness to the device on each update, so the touch button and
// the drawn gauge agree.
TEST_F(OsdPageManagerTest, TheTouchBoostButtonTakesTouchesOnlyWhileTheBoostGaugeIsFullyIn) {
  start();
  DeviceGameSystem device;
  Entrant viewed;
  manager.setViewportEntrant(0, &viewed);
  manager.onRaceFlowInitialise(nullptr);
  frames();
  // The context starts with the control shown, and a HUD without a boost element leaves that value
  // alone.
  EXPECT_TRUE(device.getContext().isBoostControlShown()) << "untouched while the HUD has no boost element";
  OsdControlBoostBase boost(nullptr);
  // From here on the manager has a gauge to follow. The name is taken from op_hud's table, so the
  // test keeps working if the text changes.
  manager.getHud()->registerControl(OP_Hud::kElementNames[OP_Hud::kBoost].hash, &boost);
  OsdRaceState& race = manager.getRaceState();
  // The race state carries the device to the HUD; the gauge also needs the race to be starting or
  // further on to come in.
  race.device = &device;
  race.raceFlowState = OsdRaceState::kRaceStarting;
  struct Step {
    float dt;
    bool ready;
  };
  // hidden, fading in over a third of a second, then in
  const Step steps[] = {{0.0f, false}, {0.1f, false}, {0.1f, false}, {0.1f, false}, {0.1f, true}};
  // The zero step leaves the gauge hidden or just begun. Three steps of 0.1 s make 0.3 s, short of
  // a third of a second, and the fourth makes 0.4 s, so only the last row is ready.
  for (const Step& s : steps) {
    manager.update(s.dt);
    EXPECT_EQ(device.getContext().isBoostControlShown(), s.ready) << "gauge state " << boost.getState();
  }
  // The manager belongs to the fixture and outlives the gauge, the device and the entrant, which
  // are locals here, so it is shut down while they still exist.
  manager.shutdown();
}
