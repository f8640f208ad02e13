// The goal pill over a small goal table: the post-race progress states, the tick, the goal texts
// with their placeholders, the paid skip and its offer, the goal exchanges and a trimmed package.
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/system/ui_input.h"

#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "progression/tables/goal_table.h"
#include "progression/unlocks/unlock_system.h"
#include "support/kt_capture_log.h"
#include "../ui/ui_test_parts.h"
#include "game_ui_test_world.h"

#include <string>

namespace {
const std::vector<std::string> kPillNames = {
    "enter_anim",          "old_goal_outro_anim", "old_background",   "previous_text",    "previous_text_locked",
    "progress_bar",        "old_lock",            "old_licence",      "old_tick_anim",    "old_skip_button",
    "old_skip_background", "old_skip_text",       "old_skip_cost",    "new_goal_intro_anim", "new_background",
    "new_text",            "new_text_locked",     "new_progress_bar", "new_lock",         "new_licence",
    "new_tick_anim",       "new_skip_button",     "new_skip_background", "new_skip_text", "new_skip_cost"};

// A part the touch hits on the left half of the screen.
class UiLeftHalfPart : public UiTestPart {
public:
  bool hitTest(float x, float) const override { return x < 0.5f; }
};

// The goals: row 0 "win [x] races", row 1 "[x] wins in [country]", row 2 "race as [driver] in
// [country]" with a number modifier of 2, row 3 a translation far longer than a pill's text.
class UiGoalPillTest : public GameUiTestWorld {
protected:
  void SetUp() override {
    GameUiTestWorld::SetUp();
    collection("unlocks.goals.Tiers", "TierDescription", {"T0"});
    set("unlocks.goals.Tiers.TierDescription_0.goalcount", "-1,-1,-1", GameValueCode::kIntList);
    collection("unlocks.goals", "Tier", {"Tier0"});
    collection("unlocks.goals.Tier_0", "Goal", {"G0", "G1", "G2", "G3"});
    const char* const tags[4] = {"lng_goal_win", "lng_goal_country", "lng_goal_driver", "lng_goal_long"};
    for (int g = 0; g < 4; ++g) {
      set(instance("unlocks.goals.Tier_0", "Goal", g) + ".loctag", tags[g]);
      set(instance("unlocks.goals.Tier_0", "Goal", g) + ".numbermodifier", g == 2 ? "2" : "1", GameValueCode::kInt);
    }
    set("unlocks.parameters.goalskipstarprice", "50,50,50", GameValueCode::kIntList);
    collection("tracks.Countries", "Country", {"Italy", "Japan"});
    set(instance("tracks.Countries", "Country", 1) + ".loc_tag", "lng_japan");
    collection("driver_info", "DriverInfo", {"Ace"});
    set(instance("driver_info", "DriverInfo", 0) + ".DriverLivery", "suitA");
    collection("driver_liveries", "DriverLivery", {"suitA"});
    set(instance("driver_liveries", "DriverLivery", 0) + ".LocalisationTitle", "lng_ace");
    const std::pair<const char*, const char*> times[] = {
        {"ui.goal_pill.progression_time", "1"},     {"ui.goal_pill.achieved_duration", "2"},
        {"ui.goal_pill.goal_transition_time", "0.5"}, {"ui.goal_pill.new_goal_delay", "0.25"},
        {"ui.goal_pill.not_achieved_duration", "1"}, {"ui.goal_pill.locked_goal_alpha", "0.5"},
        {"ui.goal_pill.achieved_tick_duration", "0.5"}, {"ui.mp_goals.pill_transition_time", "0.4"},
        {"ui.input.trans_to_held", "0.45"},         {"ui.input.trans_to_pan", "0.1"},
        {"ui.input.wait_to_double_tap", "0.25"}};
    for (const auto& [name, value] : times) set(name, value, GameValueCode::kFloat);
    texts.texts = {{"lng_goal_win", "Win [x] races"},
                   {"lng_goal_country", "Win [x] races in [country]"},
                   {"lng_goal_driver", "Race [x] times as [driver] in [country] on [difficulty]"},
                   {"lng_goal_long", std::string(400, 'g') + " [x]"},
                   {"lng_japan", "Japan"},
                   {"lng_ace", "Ace"},
                   {"lng_fe_goals_locked_desc", "Locked"}};
    build();
    goals.goalTable.load(&goals);
    UiControlGoalPill::loadTweakables();
    input.attach(nullptr, &inputSystem);
    input.loadTweakables();
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);

    parts = bindTestParts(pill, {kPillNames.begin(), kPillNames.begin() + 5});
    more = bindTestParts(pill, {"", "old_lock", "old_licence", "old_tick_anim", ""});
    pill.registerChild(KtHash::djb2("progress_bar"), &bar);
    pill.registerChild(KtHash::djb2("old_skip_button"), &skipButton);
    rest = bindTestParts(pill, {kPillNames.begin() + 10, kPillNames.end()});
    pill.registerChild(KtHash::djb2("new_progress_bar"), &newBar);
    barParts = bindTestParts(bar, kProgressBarPartNames);
    newBarParts = bindTestParts(newBar, kProgressBarPartNames);
    pill.goalSlot = 0;
  }
  void TearDown() override {
    KtTouchEventBuffer::instance().reset();
    GameUiTestWorld::TearDown();
  }
  // Slot 0 holds row row of tier 0 with target and counters; requirements as kind and value.
  void holdGoal(uint32_t row, uint32_t target, uint32_t previous, uint32_t counter, bool achieved,
                std::vector<std::pair<uint32_t, uint32_t>> requirements = {}) {
    GoalDescriptor d;
    d.hasGoal = 1, d.row = row, d.goalId = row, d.target = target;
    d.modifierCount = static_cast<uint32_t>(requirements.size());
    for (size_t i = 0; i < requirements.size(); ++i)
      d.modifierKind[i] = requirements[i].first, d.modifierValue[i] = requirements[i].second;
    UnlockGoalSlot& slot = profile.unlocks.goalSlots[0];
    d.pack(slot.bits);
    slot.previousCounter = previous, slot.counter = counter, slot.achieved = achieved ? 1 : 0;
  }
  UiTestPart& part(const std::string& name) {
    for (UiTestParts* set : {&parts, &more, &rest})
      for (size_t i = 0; i < set->names.size(); ++i)
        if (set->names[i] == name) return *set->parts[i];
    if (name == "old_skip_button") return skipButton;
    ADD_FAILURE() << "no part " << name;
    return skipButton;
  }
  // The last value the parameter was set to since mark, -1 for none.
  float lastParameter(int32_t index, uint32_t mark = 0) {
    float value = -1.0f;
    for (uint32_t i = mark; i < sound.getCallCount(); ++i)
      if (sound.getCall(i)->call == UiTestCuePlayer::Call::Parameter && sound.getCall(i)->index == index)
        value = sound.getCall(i)->value;
    return value;
  }
  // Posts of the cue since mark.
  int postsSince(uint32_t mark, int32_t cue) {
    int count = 0;
    for (uint32_t i = mark; i < sound.getCallCount(); ++i)
      if (sound.getCall(i)->call == UiTestCuePlayer::Call::Post && sound.getCall(i)->events[0] == cue) ++count;
    return count;
  }
  void touch(uint32_t phase, float x, float y) {
    KtTouchEvent event;
    event.x = x, event.y = y, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  // A finger down and up at x, each a frame; what the pill answered on each.
  std::pair<bool, bool> tapSkip(float x) {
    touch(KtTouchEvent::kBegan, x, 0.5f);
    KtTouchEventBuffer::instance().swapFrame();
    input.update(0.05f);
    const bool down = pill.updateSkip(input);
    touch(KtTouchEvent::kEnded, x, 0.5f);
    KtTouchEventBuffer::instance().swapFrame();
    input.update(0.05f);
    return {down, pill.updateSkip(input)};
  }
  // Where the skip is offered: the goals page after the perks tutorial.
  void onGoalsPage() {
    MenuPageHistory::instance().pushPage(21);
    perksTutorialDone();
  }
  // The perks tutorial counts as done after two events.
  void perksTutorialDone() {
    profile.tutorials.completeNoofEvents = 2;
    tutorials.markDone(5);
  }

  UnlockSystem goals;
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  UiInput input;
  UiControlGoalPill pill{nullptr};
  UiProgressBar bar{nullptr}, newBar{nullptr};
  UiLeftHalfPart skipButton;
  UiTestParts parts, more, rest, barParts, newBarParts;
};
} // namespace

// The post-race sequence from the ready state: progression over 1 s, then the achievement
// (2 s) or the wait of a goal without progress (1 s). Targets of 10.
TEST_F(UiGoalPillTest, TheLastRacesProgressRunsThroughItsStates) {
  struct Case {
    const char* name;
    uint32_t previous, counter;
    bool achieved;
    int32_t started;  // state after startProgress
    float cue;        // parameter 15 of cue 256, -1 when it does not play
    float halfway;    // the bar after 0.5 s
    int32_t ended;    // state after 1 s
    float endBar;
    int32_t last;  // state after 2 s more
    float lastBar;
  } const cases[] = {
      {"3 of 10 to 7", 3, 7, false, 2, 0.4f, 0.5f, 0, 0.7f, 0, 0.7f},
      {"7 of 10 to 10", 7, 10, true, 2, 0.3f, 0.85f, 6, 1.0f, 7, 1.0f},
      {"no progress", 5, 5, false, 3, -1.0f, 0.0f, 4, 0.0f, 4, 0.5f},
      {"achieved before", 10, 10, true, 5, -1.0f, 1.0f, 6, 0.0f, 7, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t mark = sound.getCallCount();
    holdGoal(0, 10, c.previous, c.counter, c.achieved);
    pill.reset();
    pill.setShown(1);
    pill.setReady();
    pill.step(0.0f);
    EXPECT_NEAR(bar.getProgress(), c.previous / 10.0f, 1e-6f) << "ready shows the value before the race";
    pill.startProgress();
    EXPECT_EQ(pill.state, c.started);
    EXPECT_NEAR(lastParameter(15, mark), c.cue, 1e-6f);
    EXPECT_EQ(cuesPlayed(256), c.cue >= 0.0f ? 1 : 0);
    pill.step(0.5f);
    EXPECT_NEAR(bar.getProgress(), c.halfway, 1e-6f);
    EXPECT_EQ(pill.state, c.started);
    pill.step(0.5f);
    EXPECT_EQ(pill.state, c.ended);
    EXPECT_NEAR(bar.getProgress(), c.endBar, 1e-6f);
    EXPECT_EQ(cuesPlayed(258), c.ended == 6 ? 1 : 0) << "the achievement's cue";
    pill.step(2.0f);
    pill.step(0.0f);
    EXPECT_EQ(pill.state, c.last);
    EXPECT_NEAR(bar.getProgress(), c.lastBar, 1e-6f);
    EXPECT_FALSE(bar.isPulsing());
  }
}

// Reaching the target: the glow pulses while the tick fades in over 0.5 s, and both settle.
TEST_F(UiGoalPillTest, AnAchievementFadesTheTickInWhileTheGlowPulses) {
  holdGoal(0, 10, 7, 10, true);
  pill.setShown(1);
  pill.setReady();
  pill.startProgress();
  pill.step(0.5f);
  EXPECT_NEAR(lastParameter(14), 0.85f, 1e-6f) << "the sound follows the bar";
  EXPECT_NEAR(barParts["glow_main_pulse_anim"].frame, 1.0f / 6.0f, 1e-6f) << "glow held while the bar moves";
  pill.step(0.5f);
  ASSERT_EQ(pill.state, 6);
  EXPECT_EQ(cuesPlayed(257), 1) << "the loop ends";
  EXPECT_NEAR(lastParameter(14), 1.0f, 1e-6f);
  EXPECT_TRUE(bar.isPulsing());
  EXPECT_TRUE(part("old_tick_anim").shown());
  EXPECT_EQ(part("old_tick_anim").alpha, 0.0f);
  const struct {
    float dt, frame, alpha;
  } fade[] = {{0.25f, 0.25f, 0.5f}, {0.25f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}};
  for (const auto& f : fade) {
    pill.step(f.dt);
    EXPECT_NEAR(part("old_tick_anim").frame, f.frame, 1e-6f);
    EXPECT_NEAR(part("old_tick_anim").alpha, f.alpha, 1e-6f);
    EXPECT_EQ(pill.state, 6);
  }
  pill.step(0.5f);
  EXPECT_EQ(pill.state, 7);
  EXPECT_FALSE(bar.isPulsing());
}

// The goal's translation with its placeholders filled; the fill of each placeholder by kind.
TEST_F(UiGoalPillTest, GoalTextsFillTheirPlaceholders) {
  struct Case {
    const char* name;
    uint32_t row, target;
    std::vector<std::pair<uint32_t, uint32_t>> requirements;
    std::string text;
  } const cases[] = {
      {"number", 0, 3, {}, "Win 3 races"},
      {"number and country", 1, 3, {{0, 1}}, "Win 3 races in Japan"},
      {"driver only", 2, 4, {{2, 0}}, "Race 8 times as Ace in [country] on [difficulty]"},
      {"a country without a name", 1, 5, {{0, 0}}, "Win 5 races in [country]"},
  };
  pill.setShown(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    holdGoal(c.row, c.target, 0, 0, false, c.requirements);
    pill.refreshGoal(false);
    EXPECT_EQ(pill.getGoalText(false), c.text);
    EXPECT_EQ(part("previous_text").text, c.text);
    EXPECT_FALSE(part("previous_text").localised) << "shown as it stands";
    EXPECT_EQ(pill.getPlaceholder(UiControlGoalPill::kCountry) != nullptr, c.text.find("Japan") != std::string::npos);
  }
  EXPECT_STREQ(pill.getPlaceholder(UiControlGoalPill::kPowerup), nullptr);
  holdGoal(0, 10, 0, 5, false);
  pill.step(0.0f);
  EXPECT_NEAR(bar.getProgress(), 0.5f, 1e-6f);
  profile.unlocks.goalSlots[0] = UnlockGoalSlot();
  pill.refreshGoal(true);
  EXPECT_STREQ(pill.getGoalText(true), "-") << "no goal";
  EXPECT_EQ(part("new_text").text, "-");
  pill.step(0.0f);
  EXPECT_EQ(bar.getProgress(), 0.0f) << "no goal, an empty bar";
}

// A translation longer than the pill holds is cut, never written past the text's end.
TEST_F(UiGoalPillTest, ALongTranslationIsCut) {
  holdGoal(3, 3, 0, 0, false);
  pill.refreshGoal(false);
  const std::string text = pill.getGoalText(false);
  EXPECT_EQ(text.size(), size_t(UiControlGoalPill::kTextCapacity - 1));
  EXPECT_EQ(text, std::string(255, 'g'));
}

// The skip shows on the goals and pause pages once the perks tutorial is done; on no other page,
// and never for an achieved goal.
TEST_F(UiGoalPillTest, TheSkipIsOfferedOnTheGoalsAndPausePagesOnly) {
  holdGoal(0, 10, 0, 2, false);
  MenuPageHistory::instance().pushPage(21);
  pill.refreshGoal(false);
  EXPECT_FALSE(skipButton.shown()) << "not before the perks tutorial";
  perksTutorialDone();
  struct Case {
    int32_t page;
    bool achieved, offered;
  } const cases[] = {{21, false, true}, {5, false, true}, {4, false, false}, {7, false, false}, {21, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    MenuPageHistory::instance().reset();
    MenuPageHistory::instance().pushPage(c.page);
    profile.unlocks.goalSlots[0].achieved = c.achieved ? 1 : 0;
    pill.refreshGoal(false);
    for (const char* name : {"old_skip_button", "old_skip_background", "old_skip_text", "old_skip_cost"})
      EXPECT_EQ(part(name).shown(), c.offered) << name;
    if (c.offered) {
      EXPECT_EQ(part("old_skip_cost").text, "50");
      EXPECT_EQ(part("old_skip_text").text, "lng_my_goals_skip_goal");
      EXPECT_TRUE(part("old_skip_text").localised);
    }
  }
}

// Too few Stars ask for the pop-up with the missing amount and keep the goal; enough pay for
// the skip, start the exchange and play its cues.
TEST_F(UiGoalPillTest, ReleasingTheSkipPaysOrAsksForTheStarsMissing) {
  onGoalsPage();
  holdGoal(0, 10, 0, 2, false);
  pill.setShown(1);
  pill.refreshGoal(false);
  profile.experience.resources[kStars] = 40;
  const auto [downPoor, releasedPoor] = tapSkip(0.25f);
  EXPECT_FALSE(downPoor);
  EXPECT_FALSE(releasedPoor);
  ASSERT_EQ(popups.received.size(), 1u);
  EXPECT_STREQ(popups.received[0]->textKey, "lng_currency_not_enough_coins");
  EXPECT_EQ(popups.received[0]->payload[0], 10) << "50 asked, 40 held";
  EXPECT_EQ(profile.experience.getResource(kStars), 40u);
  EXPECT_EQ(profile.unlocks.goalSlots[0].skipped, 0) << "the goal is kept";
  EXPECT_EQ(profile.unlocks.goalSlots[0].totalAchieved, 0u);
  EXPECT_EQ(pill.state, 0);

  input.resetTouches();
  profile.experience.resources[kStars] = 60;
  const uint32_t mark = sound.getCallCount();
  const auto [down, released] = tapSkip(0.25f);
  EXPECT_FALSE(down);
  EXPECT_TRUE(released);
  EXPECT_EQ(profile.experience.getResource(kStars), 10u);
  EXPECT_EQ(profile.unlocks.goalSlots[0].totalAchieved, 1u) << "skipped";
  EXPECT_EQ(pill.state, 9) << "the exchange starts";
  EXPECT_EQ(postsSince(mark, 311), 1);
  EXPECT_EQ(postsSince(mark, 280), 1) << "the purchase";
  EXPECT_EQ(part("old_skip_background").frame, 0.0f);
}

// Touch scripts over the skip button (left half): b down on it, o down off it, m a pan off it,
// e up, . nothing; per frame # the goal skipped, s the pressed look, . neither.
TEST_F(UiGoalPillTest, TheSkipButtonAnswersOnlyAReleaseThatBeganOnIt) {
  onGoalsPage();
  pill.setShown(1);
  const struct {
    const char *name, *script, *answers;
  } cases[] = {
      {"a tap", "b.e", ".s#"},
      {"held, then released", "b...e", ".sss#"},
      {"down off the button", "o.e", "..."},
      {"panned off, then released", "b.me", ".s.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    holdGoal(0, 10, 0, 2, false);
    profile.experience.resources[kStars] = 100;
    pill.reset();
    std::string out;
    for (const char* k = c.script; *k != '\0'; ++k) {
      if (*k == 'b' || *k == 'o') touch(KtTouchEvent::kBegan, *k == 'b' ? 0.25f : 0.75f, 0.5f);
      if (*k == 'm') touch(KtTouchEvent::kMoved, 0.75f, 0.5f);
      if (*k == 'e') touch(KtTouchEvent::kEnded, *c.script == 'o' ? 0.75f : 0.25f, 0.5f);
      KtTouchEventBuffer::instance().swapFrame();
      input.update(0.05f);
      const bool skipped = pill.updateSkip(input);
      out += skipped ? '#' : part("old_skip_background").frame > 0.0f ? 's' : '.';
    }
    EXPECT_EQ(out, c.answers);
    EXPECT_EQ(part("old_skip_background").frame, 0.0f) << "the plain look after the touch";
    EXPECT_EQ(profile.experience.getResource(kStars), std::string(c.answers).back() == '#' ? 50u : 100u);
    for (int i = 0; i < 4; ++i) KtTouchEventBuffer::instance().swapFrame(), input.update(0.5f);
    input.resetTouches();
  }
  holdGoal(0, 10, 0, 2, false);
  pill.setShown(0);
  EXPECT_FALSE(tapSkip(0.25f).second) << "a hidden pill takes no touch";
}

// After a race: the old goal slides out over 0.5 s, the new one in 0.25 s later, then the
// incoming set hides and the pill shows the new goal with an empty bar.
TEST_F(UiGoalPillTest, AnExchangeRunsTheOutroThenTheIntro) {
  holdGoal(0, 10, 0, 2, false);
  pill.setShown(1);
  pill.startNewGoalIntro();
  ASSERT_EQ(pill.state, 9);
  EXPECT_TRUE(part("new_goal_intro_anim").shown());
  const struct {
    float dt, outro, intro;
  } steps[] = {{0.25f, 1.0f / 6.0f, 0.0f}, {0.25f, 1.0f / 3.0f, 1.0f / 6.0f}, {0.125f, 1.0f / 3.0f, 0.25f}};
  for (const auto& s : steps) {
    pill.step(s.dt);
    EXPECT_NEAR(part("old_goal_outro_anim").frame, s.outro, 1e-6f);
    EXPECT_NEAR(part("new_goal_intro_anim").frame, s.intro, 1e-6f);
    EXPECT_EQ(bar.getProgress(), 1.0f);
    EXPECT_EQ(newBar.getProgress(), 0.0f);
    EXPECT_EQ(part("new_text").text, "Win 10 races");
  }
  pill.step(0.125f);
  EXPECT_EQ(pill.state, 10);
  EXPECT_EQ(part("old_goal_outro_anim").frame, 0.0f);
  for (const char* name : {"new_goal_intro_anim", "new_text", "new_background", "new_tick_anim"})
    EXPECT_FALSE(part(name).shown()) << name;
  pill.step(0.0f);
  EXPECT_NEAR(bar.getProgress(), 0.2f, 1e-6f) << "then the goal as it stands";
}

// The goals page: the current goal out over 0.4 s to state 14, the next one in and back to 0.
TEST_F(UiGoalPillTest, TheGoalsPageMovesGoalsOutAndIn) {
  holdGoal(0, 10, 0, 4, false);
  pill.setShown(1);
  pill.startGoalOut();
  EXPECT_EQ(pill.state, 13);
  EXPECT_TRUE(part("old_goal_outro_anim").shown());
  pill.step(0.2f);
  EXPECT_NEAR(part("old_goal_outro_anim").frame, 1.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(bar.getProgress(), 0.4f, 1e-6f);
  pill.step(0.2f);
  EXPECT_EQ(pill.state, 14);
  pill.step(0.1f);
  EXPECT_EQ(bar.getProgress(), 0.0f) << "14 shows an empty bar";
  pill.startGoalIn();
  EXPECT_EQ(pill.state, 12);
  EXPECT_FALSE(part("old_goal_outro_anim").shown());
  pill.step(0.2f);
  EXPECT_NEAR(part("new_goal_intro_anim").frame, 1.0f / 6.0f, 1e-6f);
  EXPECT_NEAR(newBar.getProgress(), 0.4f, 1e-6f);
  pill.step(0.2f);
  EXPECT_EQ(pill.state, 0);
  EXPECT_TRUE(part("old_goal_outro_anim").shown());
  EXPECT_FALSE(part("new_goal_intro_anim").shown());
}

// Showing: the first six children follow, the others hide.
TEST_F(UiGoalPillTest, ShowingShowsTheCurrentGoalsFrameOnly) {
  for (const std::string& name : kPillNames)
    if (name != "progress_bar" && name != "new_progress_bar") part(name).setShown(1);
  pill.setShown(1);
  for (size_t i = 0; i < kPillNames.size(); ++i) {
    const std::string& name = kPillNames[i];
    const bool shown = name == "progress_bar" ? bar.getShown() != 0 : name == "new_progress_bar" ? newBar.getShown() != 0 : part(name).shown();
    EXPECT_EQ(shown, i < 6) << name;
  }
}

// A package lacking a child, or with something else where a bar belongs: hidden, said once.
TEST(UiGoalPill, ATrimmedPackageStaysHiddenAndLogsOnce) {
  for (const char* missing : {"old_tick_anim", "new_progress_bar"}) {
    SCOPED_TRACE(missing);
    KtCaptureLog log;
    UiControlGoalPill pill(nullptr);
    std::vector<std::string> names = kPillNames;
    for (std::string& name : names)
      if (name == missing || name == "progress_bar") name = "";
    auto p = bindTestParts(pill, names);
    UiProgressBar bar(nullptr);
    UiTestPart notABar;
    pill.registerChild(KtHash::djb2("progress_bar"), &bar);
    if (std::string(missing) == "new_progress_bar") pill.registerChild(KtHash::djb2(missing), &notABar);
    pill.goalSlot = 0;
    pill.setShown(1);
    pill.setReady();
    pill.step(0.1f);
    pill.refreshGoal(true);
    pill.startNewGoalIntro();
    pill.reset();
    EXPECT_EQ(pill.getShown(), 0);
    EXPECT_FALSE(p["enter_anim"].shown());
    EXPECT_NE(log.text().find(missing), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find(missing), log.text().rfind(missing)) << log.text();
  }
}
