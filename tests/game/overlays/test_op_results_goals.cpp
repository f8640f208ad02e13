// op_results_goals in the real UI system with real goal pills over the lead player's goal slots:
// the paths through its sub-states, the tap during progress, the entry's stagger and the
// replacement of achieved goals.
#include "../ui/ui_test_parts.h"
#include "framework/analytics/analytics_tree.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlay_test_world.h"
#include "overlays/op_results_goals.h"
#include "progression/tables/goal_table.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_progress_bar.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// Names of a pill's recorded parts in two matching sets, one for the goal it holds and one for the
// goal that takes its place. The progress bars are not among them; bindPill() adds those itself.
const std::vector<std::string> kPillParts = {
    "enter_anim",          "old_goal_outro_anim", "old_background",   "previous_text",    "previous_text_locked",
    "",                    "old_lock",            "old_licence",      "old_tick_anim",    "old_skip_button",
    "old_skip_background", "old_skip_text",       "old_skip_cost",    "new_goal_intro_anim", "new_background",
    "new_text",            "new_text_locked",     "",                 "new_lock",         "new_licence",
    "new_tick_anim",       "new_skip_button",     "new_skip_background", "new_skip_text", "new_skip_cost"};

// An analytics node that accepts every trigger and writes its number into the given vector. It
// keeps only a reference, so the vector must outlive it; the fixture declares posted before
// triggers for that order of destruction.
class TriggerLog : public AnalyticsNode {
public:
  explicit TriggerLog(std::vector<int32_t>& out) : m_out(out) {}
  bool wantsTrigger(int32_t, const void*) const override { return true; }
  State onTrigger(int32_t trigger, const void*) override { return m_out.push_back(trigger), state; }
  State cancel() override { return state; }
  State close(bool) override { return state; }
  State start() override { return state; }
  void reset() override {}
  State restore() override { return state; }

private:
  std::vector<int32_t>& m_out;
};

// One goal slot: whether it holds a goal, its counters before and after the race, achieved.
struct Slot {
  bool held;
  uint32_t previous, counter;
  bool achieved;
};

// Fixture that joins three real pills to the goal slots of a lead player's profile. setSlots()
// describes the race's outcome, the test opens the overlay, and run() or tick() moves it on;
// generated and posted record the calls made to the outside.
class OpResultsGoalsTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    setNumber("ui.op_results_goals.screen_transition_duration", "0.5");
    setNumber("ui.op_results_goals.screen_enter_pill_stagger", "0.1");
    setNumber("ui.op_results_goals.stagger_new_goals_time", "0.2");
    setNumber("ui.op_results_goals.hold_end_screen", "0.25");
    setNumber("ui.op_results_goals.goals_transition_off_time", "0.2");
    setNumber("ui.op_results.tapToContinueAlpha", "0.8");
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
    // Stands in for the choice of a new goal: it notes which slot asked, in order, and hands out
    // goal 7 with a target of 5. Returning true reports that a goal was made.
    unlocks.goalGenerator = [this](Player&, uint32_t slot, uint32_t words[4]) {
      generated.push_back(slot);
      GoalDescriptor d;
      d.hasGoal = 1, d.row = 7, d.goalId = 7, d.target = 5;
      d.pack(words);
      return true;
    };
    ASSERT_EQ(triggers.addRoot(ktPoolNew<TriggerLog>(&KtMemorySystem::getDefault(), posted)), 0);
  }
  void TearDown() override {
    // The lead player is a member of this fixture and is destroyed before the players system,
    // which must not be left pointing at it.
    players.setLeadPlayer(nullptr);
    OverlayTestWorld::TearDown();
  }
  void begin() {
    start();
    for (const char* name : {"tap_to_continue", "goals_container_anim", "tutorial_point_goal"})
      named[name] = &bind(OverlayPageManager::kResultsGoals, name);
    for (int i = 0; i < 3; ++i) bindPill(i);
  }
  void bindPill(int i) {
    auto pill = std::make_unique<UiControlGoalPill>(&services);
    // The overlay's pills are named goal[0] to goal[2], and each control id is the hash of that
    // name.
    const std::string name = "goal[" + std::to_string(i) + "]";
    EXPECT_EQ(pill->loadProperties(records.make("CGLP", {{"id", 3000u + uint32_t(i)}, {"controlId", KtHash::djb2(name.c_str())}})), 0);
    pill->setParentLink(&screenOf(OverlayPageManager::kResultsGoals));
    (void)pill->onLoaded();
    parts.push_back(bindTestParts(*pill, kPillParts));
    for (const char* bar : {"progress_bar", "new_progress_bar"}) {
      // Held by pointer, so the address registered with the pill stays the same while the vector
      // grows.
      bars.push_back(std::make_unique<UiProgressBar>(nullptr));
      pill->registerChild(KtHash::djb2(bar), bars.back().get());
    }
    // The plain pointer is kept before ownership moves into the vector; afterwards pill is empty.
    pills[i] = pill.get();
    owned.push_back(std::move(pill));
  }
  // Takes a reference to an array of exactly three, so a list of another size does not compile.
  void setSlots(const Slot (&slots)[3]) {
    for (uint32_t s = 0; s < 3; ++s) {
      UnlockGoalSlot& slot = profile.unlocks.goalSlots[s];
      // Every slot is blanked first, so one that holds no goal keeps nothing from the previous
      // case.
      slot = UnlockGoalSlot();
      if (!slots[s].held) continue;
      GoalDescriptor d;
      d.hasGoal = 1, d.row = s, d.goalId = s, d.target = 5;
      // The descriptor is packed into the slot's bits once all its fields are set; the counters
      // and the achieved flag are kept beside it. With a target of 5, {true, 3, 5, true} is a goal
      // that went from 3 to done in this race.
      d.pack(slot.bits);
      slot.previousCounter = slots[s].previous, slot.counter = slots[s].counter, slot.achieved = slots[s].achieved ? 1 : 0;
    }
  }
  OP_ResultsGoals* goals() { return overlay<OP_ResultsGoals>(OverlayPageManager::kResultsGoals); }
  // One 60 Hz frame, the pills stepped as the UI steps shown controls.
  void tick(float dt = 1.0f / 60.0f) {
    // The overlay moves first and may show a pill or start it, so that pill is already stepped
    // within the same frame.
    frame(dt);
    for (UiControlGoalPill* pill : pills)
      if (pill->getShown() != 0) pill->step(dt);
  }
  // Runs frames until idle (or until sub-state stop); the sub-states in order.
  std::vector<uint32_t> run(uint32_t stop = 99, int limit = 2000) {
    std::vector<uint32_t> seen;
    // Does not open the overlay: the caller shows it first, otherwise the loop ends at once
    // because the state is idle.
    for (int i = 0; i < limit && goals()->getState() != UiPage::kIdle; ++i) {
      if (seen.empty() || seen.back() != goals()->getSubState()) seen.push_back(goals()->getSubState());
      // Returns before another frame is run, with stop as the last entry, so the caller can look
      // at a sub-state that has only just been seen.
      if (goals()->getSubState() == stop) return seen;
      tick();
    }
    if (seen.empty() || seen.back() != goals()->getSubState()) seen.push_back(goals()->getSubState());
    return seen;
  }

  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  UnlockSystem unlocks;
  std::vector<uint32_t> generated;
  std::vector<int32_t> posted;
  AnalyticsTriggerDispatcher triggers{&KtMemorySystem::getDefault()};
  std::map<std::string, RecordingControl*> named;
  std::vector<std::unique_ptr<UiControlGoalPill>> owned;
  std::vector<std::unique_ptr<UiProgressBar>> bars;
  std::vector<UiTestParts> parts;
  UiControlGoalPill* pills[3] = {};
};

TEST_F(OpResultsGoalsTest, EachRaceOutcomeRunsItsPathAndReplacesOnlyAchievedGoals) {
  struct Case {
    const char* name;
    Slot slots[3];
    std::vector<uint32_t> path;
    std::vector<uint32_t> replaced;
  };
  // Sub-state 3, the new goals, is entered only when a slot was achieved, and 1, the tutorial, in
  // none of these cases. Empty slots change nothing in the path: a race with no goals runs the
  // same steps as one with none achieved.
  const Case cases[] = {
      {"no goal achieved", {{true, 0, 2, false}, {true, 1, 1, false}, {false, 0, 0, false}}, {0, 2, 4, 5, 6}, {}},
      {"one achieved", {{true, 0, 2, false}, {true, 3, 5, true}, {true, 1, 1, false}}, {0, 2, 3, 4, 5, 6}, {1}},
      {"all achieved", {{true, 4, 5, true}, {true, 5, 5, true}, {true, 0, 5, true}}, {0, 2, 3, 4, 5, 6}, {0, 1, 2}},
      {"no goals at all", {{false, 0, 0, false}, {false, 0, 0, false}, {false, 0, 0, false}}, {0, 2, 4, 5, 6}, {}},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setSlots(c.slots);
    generated.clear();
    posted.clear();
    overlays().showOverlay(OverlayPageManager::kResultsGoals);
    EXPECT_EQ(posted, std::vector<int32_t>{35}) << "trigger 35 as the screen opens";
    EXPECT_EQ(named["goals_container_anim"]->getShown(), 1);
    EXPECT_EQ(run(), c.path);
    EXPECT_EQ(goals()->getState(), UiPage::kIdle);
    // the unlock system is asked only when a goal was achieved, and replaces only those
    std::vector<uint32_t> replaced;
    // Lists the achieved slots for which a goal was asked, in the order of asking; when none was
    // achieved, the check below wants no request at all.
    for (uint32_t slot : generated)
      if (c.slots[slot].achieved) replaced.push_back(slot);
    EXPECT_EQ(replaced, c.replaced);
    if (c.replaced.empty()) {
      EXPECT_TRUE(generated.empty());
    }
    // The replacement overwrites the slot, so its achieved flag is 0 again and the same goal
    // cannot be counted twice.
    for (uint32_t slot : c.replaced) EXPECT_EQ(profile.unlocks.goalSlots[slot].achieved, 0) << "a new goal in slot " << slot;
    for (const auto& entry : named) EXPECT_EQ(entry.second->getShown(), 0) << entry.first << " hidden at the end";
  }
}

TEST_F(OpResultsGoalsTest, TheGoalsTutorialWaitsForATapBeforeTheProgress) {
  // Set before the overlay opens, since it decides whether the path goes through the tutorial.
  profile.tutorials.completeNoofEvents = 1;  // the first race is done, the goals hint is not
  begin();
  setSlots({{true, 0, 1, false}, {true, 0, 0, false}, {true, 0, 0, false}});
  overlays().showOverlay(OverlayPageManager::kResultsGoals);
  EXPECT_EQ(run(OP_ResultsGoals::kTutorial), (std::vector<uint32_t>{0, 1}));
  // Five seconds in one step, ten times the length of the screen transition, would end any of the
  // timed steps set up here.
  tick(5.0f);
  EXPECT_EQ(goals()->getSubState(), OP_ResultsGoals::kTutorial) << "no time ends the hint";
  EXPECT_TRUE(overlays().isOverlayOnScreen(OverlayPageManager::kHelp));
  EXPECT_EQ(named["tap_to_continue"]->getShown(), 1);
  EXPECT_EQ(pills[0]->state, UiControlGoalPill::kReady) << "the first pill waits";
  padTap();
  // No frame is run by the test between the tap and this check, so padTap() itself carries the
  // input through to the overlay.
  EXPECT_EQ(goals()->getSubState(), OP_ResultsGoals::kProgress);
  EXPECT_EQ(pills[0]->state, UiControlGoalPill::kProgressing);
  (void)run();
  EXPECT_EQ(goals()->getState(), UiPage::kIdle);
}

TEST_F(OpResultsGoalsTest, ATapDuringProgressCompletesAllPillsAndStillReplacesAchievedGoals) {
  setNumber("ui.goal_pill.progression_time", "5");  // long enough to tap into
  begin();
  // The progression time belongs to the pill class and not to one pill, and is read here, after
  // the value of 5 s has been set.
  UiControlGoalPill::loadTweakables();
  setSlots({{true, 0, 2, false}, {true, 0, 5, true}, {true, 1, 5, true}});
  const uint32_t stops = cuesPlayed(257);
  overlays().showOverlay(OverlayPageManager::kResultsGoals);
  ASSERT_EQ(run(OP_ResultsGoals::kProgress), (std::vector<uint32_t>{0, 2}));
  // One frame out of a progression of 5 s, so the tap that follows arrives while pill 0 is still
  // filling and pills 1 and 2 have not had their turn.
  tick();
  EXPECT_EQ(goals()->getCurrentPill(), 0) << "the first pill still plays";
  padTap();
  EXPECT_EQ(cuesPlayed(257), stops + 1);
  EXPECT_EQ(goals()->getSubState(), OP_ResultsGoals::kNewGoals);
  // Slot 0 stands at 2 of 5 and stays; slots 1 and 2 reached 5. Their achievement must be noted
  // even though the tap cut their progress short.
  EXPECT_FALSE(goals()->isAchieved(0));
  EXPECT_TRUE(goals()->isAchieved(1));
  EXPECT_TRUE(goals()->isAchieved(2));
  EXPECT_EQ(generated, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(pills[0]->state, UiControlGoalPill::kHolding);
  EXPECT_EQ(pills[1]->state, UiControlGoalPill::kExchanging) << "the first achieved pill reveals at once";
  // The stagger between new goals is 0.2 s and no time has passed since the tap, so only the first
  // of the two may start its exchange.
  EXPECT_EQ(pills[2]->state, UiControlGoalPill::kHolding) << "the second waits the stagger";
  (void)run();
  EXPECT_EQ(goals()->getState(), UiPage::kIdle);
  UiControlGoalPill::loadTweakables();
}

TEST_F(OpResultsGoalsTest, TheEntryStaggersThePillsAndATimeOfZeroEndsItAtOnce) {
  struct Case {
    const char* transition;
    const char* stagger;
    // shown pills and the first pill's frame after 0.15 s
    std::vector<int> shownAfter;
    float firstFrame;
    bool endsOnFirstFrame;
  };
  // At 0.15 s with a stagger of 0.1, pills 0 and 1 have started and pill 2 waits until 0.2. Pill 0
  // has 0.3 s for frames 10 to 35, so it is halfway, at 22.5. Without a stagger it takes the full
  // 0.5 s and is at 17.5.
  const Case cases[] = {
      // T 0.5, S 0.1: pill i starts at 0.1 i and settles at 0.5 - 0.1 (2 - i)
      {"0.5", "0.1", {1, 1, 0}, 10.0f + 25.0f * 0.15f / 0.3f, false},
      {"0.5", "0", {1, 1, 1}, 10.0f + 25.0f * 0.15f / 0.5f, false},
      {"0", "0.1", {1, 1, 1}, 35.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.transition) + " " + c.stagger);
    setNumber("ui.op_results_goals.screen_transition_duration", c.transition);
    setNumber("ui.op_results_goals.screen_enter_pill_stagger", c.stagger);
    // The world is started once, with the first case's values already set; later cases change the
    // numbers and rely on the reload below to take them in.
    if (!started) begin();
    reloadTweakables();
    // No goals, so no progress or replacement takes part and only the entry's timing is measured.
    setSlots({{false, 0, 0, false}, {false, 0, 0, false}, {false, 0, 0, false}});
    const uint32_t whooshes = cuesPlayed(310);
    overlays().showOverlay(OverlayPageManager::kResultsGoals);
    // With a transition of zero a single ordinary frame has to finish the entry; the other cases
    // stop in the middle of it.
    tick(c.endsOnFirstFrame ? 1.0f / 60.0f : 0.15f);
    if (c.endsOnFirstFrame) {
      EXPECT_NE(goals()->getSubState(), OP_ResultsGoals::kEnter) << "the entry ended on the first frame";
    } else {
      EXPECT_EQ(goals()->getSubState(), OP_ResultsGoals::kEnter);
      EXPECT_EQ(cuesPlayed(310), whooshes + uint32_t(c.shownAfter[0] + c.shownAfter[1] + c.shownAfter[2]))
          << "one cue as each pill starts";
    }
    std::vector<int> shown;
    for (UiControlGoalPill* pill : pills) shown.push_back(pill->getShown());
    EXPECT_EQ(shown, c.shownAfter);
    // The expected value counts animation frames, while the control records seconds at 60 frames a
    // second, hence the division.
    EXPECT_NEAR(parts[0]["enter_anim"].frame, c.firstFrame / 60.0f, 1e-5f);
    (void)run();
  }
}
} // namespace
