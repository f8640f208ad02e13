// The goals banner, the star count and the on-screen messages: the banner queue of three, the
// one-second count-up and its text, and the message kinds' priorities, queue and texts.
#include "hud/osd_control_goals.h"
#include "hud/osd_control_message.h"
#include "hud/osd_control_stars.h"

#include "osd_control_fixture.h"

#include "framework/entrants_system.h"
#include "framework/message_system.h"
#include "framework/players_system.h"
#include "ui/controls/ui_goal_pill.h"
#include "ui/controls/ui_progress_bar.h"

#include "base/text/kt_hash.h"

#include <cstring>

namespace {

class OsdRaceMessagesTest : public OsdControlTest {
protected:
  // Goal events count only while the race is running, so the tests begin in that state and change
  // it where they need another.
  OsdRaceMessagesTest() { race.raceFlowState = OsdRaceState::kRaceRunning; }
  void goalEvent(OsdControlGoalsBase& goals, const Entrant* who, int32_t slot, bool award) {
    struct {
      // The header comes first because the handlers are given its address and reach the other
      // fields from there. It carries the size of the whole record, which they check before
      // reading.
      MessageRecord header;
      const Entrant* entrant;
      int32_t slot;
      float share;
    } record{{0, sizeof(record)}, who, slot, 0.5f};
    // An award and a step of progress have the same record and differ only in the handler that
    // receives it.
    award ? goals.onAwardGoal(&record.header) : goals.onUpdateGoal(&record.header);
  }
  void setStars(uint32_t count) { entrant.currencies.setValue(OsdControlStarsBase::kStarCurrency, count); }
};

// Steps a message control until its current kind changes or time runs out; the seconds taken.
float runUntilKindChanges(OsdControlMessageBase& message, float limit) {
  // Time is counted in frames of 0.05 s, so the result is exact to about one frame. A result at or
  // above the limit means that the kind never changed.
  const int32_t kind = message.getCurrentKind();
  float t = 0.0f;
  while (message.getCurrentKind() == kind && t < limit) message.onPageUpdate(0.05f), t += 0.05f;
  return t;
}

}  // namespace

TEST_F(OsdRaceMessagesTest, FourGoalEventsInARowShowThreeBannersAndLoseTheFourth) {
  OsdControlGoalsBase goals(&services);
  UiTestParts parts = attach(goals, {"anim", "goal"});
  goals.tweaks = {0, 30, 1.0f, 1.0f};
  goals.onPageReset();
  // The slots are 0, 1, 2 and 0 again, with slot 1 the only award. All four arrive before a frame
  // has run, so the fourth finds the three entries taken.
  for (int32_t slot = 0; slot < 4; ++slot) goalEvent(goals, &entrant, slot % 3, slot == 1);
  EXPECT_EQ(goals.getEntry(2).state, OsdControlGoalsBase::kStarting);
  EXPECT_EQ(goals.getEntry(1).award, true);
  std::vector<int32_t> shown;
  bool inBefore = false;
  // 200 frames of 0.05 s make 10 s, enough for three banners to come and go.
  for (int i = 0; i < 200; ++i) {
    goals.onPageUpdate(0.05f);
    const bool in = goals.getBannerState() == OsdControlGoalsBase::kHolding;
    // A banner is noted on the frame it begins to hold. Without the comparison with the previous
    // frame it would be listed once for each frame it holds.
    if (in && !inBefore) shown.push_back(goals.getShownGoal());
    if (in) {
      EXPECT_EQ(goals.getClearance(), 0.0f);
    }
    inBefore = in;
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2})) << "three banners one after another; the fourth was dropped";
  EXPECT_EQ(goals.getBannerState(), OsdControlGoalsBase::kIdle);
  // The clearance is 0 while a banner holds and back at 1 once none is left.
  EXPECT_EQ(goals.getClearance(), 1.0f);
  EXPECT_FALSE(parts["anim"].shown());
}

TEST_F(OsdRaceMessagesTest, GoalEventsForAnotherEntrantOrOutsideTheRunningRaceShowNothing) {
  OsdControlGoalsBase goals(&services);
  UiTestParts parts = attach(goals, {"anim", "goal"});
  goals.tweaks = {0, 30, 1.0f, 1.0f};
  goals.onPageReset();
  Entrant other;
  goalEvent(goals, &other, 0, true);
  // The event now names the right entrant, so the race state alone has to refuse it.
  race.raceFlowState = OsdRaceState::kRaceStarting;
  goalEvent(goals, &entrant, 1, true);
  EXPECT_EQ(goals.getBannerState(), OsdControlGoalsBase::kIdle);
  MessageRecord shortRecord{0, sizeof(MessageRecord)};
  // The race is put back to running, so that the size of the record is the only reason left for
  // refusing it.
  race.raceFlowState = OsdRaceState::kRaceRunning;
  goals.onAwardGoal(&shortRecord);
  EXPECT_EQ(goals.getBannerState(), OsdControlGoalsBase::kIdle) << "a record too short for its fields is refused";
}

// Each banner binds its goal pill to the slot of its event.
TEST_F(OsdRaceMessagesTest, EachBannerShowsTheGoalOfItsEvent) {
  OsdControlGoalsBase goals(&services);
  UiTestParts parts = attach(goals, {"anim", ""});
  UiControlGoalPill pill(nullptr);
  goals.registerChild(KtHash::djb2("goal"), &pill);
  goals.tweaks = {0, 30, 1.0f, 1.0f};
  goals.onPageReset();
  // The slots are neither in rising order nor equal to their place in the queue, so a pill bound
  // to the queue index would show up as 0 and 1.
  goalEvent(goals, &entrant, 2, false);
  goalEvent(goals, &entrant, 1, true);
  std::vector<int32_t> slots;
  for (int i = 0; i < 200; ++i) {
    const int32_t before = goals.getBannerState();
    goals.onPageUpdate(0.05f);
    // A banner that was starting before the update has had its pill bound during it, so this is
    // the first moment the slot can be read.
    if (before == OsdControlGoalsBase::kStarting) slots.push_back(pill.goalSlot);
  }
  EXPECT_EQ(slots, (std::vector<int32_t>{2, 1}));
}

// An award glows; a step of progress after it shows the goal afresh (the count as it is now, the
// award's glow stopped) rather than the count from before the race.
TEST_F(OsdRaceMessagesTest, AProgressBannerAfterAnAwardShowsTheGoalAfresh) {
  // Keeps the last pulse call as a flag, so the test can tell whether the glow is running.
  class Bar : public UiProgressBar {
  public:
    Bar() : UiProgressBar(nullptr) {}
    void startPulse() override { pulsing = true; }
    void stopPulse() override { pulsing = false; }
    bool pulsing = false;
  };
  OsdControlGoalsBase goals(&services);
  UiTestParts parts = attach(goals, {"anim", ""});
  UiControlGoalPill pill(nullptr);
  const std::vector<std::string> names = {
      "enter_anim", "old_goal_outro_anim", "old_background", "previous_text", "previous_text_locked", "",
      "old_lock", "old_licence", "old_tick_anim", "old_skip_button", "old_skip_background", "old_skip_text",
      "old_skip_cost", "new_goal_intro_anim", "new_background", "new_text", "new_text_locked", "", "new_lock",
      "new_licence", "new_tick_anim", "new_skip_button", "new_skip_background", "new_skip_text", "new_skip_cost"};
  // The pill takes a full set of named parts here because this test follows its states, not just
  // the slot it was given.
  UiTestParts pillParts = bindTestParts(pill, names);
  Bar bar, newBar;
  pill.registerChild(KtHash::djb2("progress_bar"), &bar);
  pill.registerChild(KtHash::djb2("new_progress_bar"), &newBar);
  goals.registerChild(KtHash::djb2("goal"), &pill);
  goals.tweaks = {0, 30, 1.0f, 1.0f};
  goals.onPageReset();
  // The order matters: the award leaves the pill glowing and the progress banner then reuses that
  // same pill.
  goalEvent(goals, &entrant, 0, true);
  goalEvent(goals, &entrant, 1, false);
  std::vector<std::pair<int32_t, bool>> started;  // the pill's state and glow as each banner starts
  for (int i = 0; i < 200; ++i) {
    const int32_t before = goals.getBannerState();
    goals.onPageUpdate(0.05f);
    if (before == OsdControlGoalsBase::kStarting) started.emplace_back(pill.state, bar.pulsing);
  }
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], std::make_pair(int32_t(UiControlGoalPill::kAchievedIdle), true)) << "the award";
  // The state and the glow must both be taken back; a leftover from the award would present mere
  // progress as a goal achieved.
  EXPECT_EQ(started[1], std::make_pair(int32_t(UiControlGoalPill::kIdle), false)) << "the progress";
}

// The event is not thrown away: its entry stays at starting, frame after frame, and nothing is
// drawn meanwhile.
TEST_F(OsdRaceMessagesTest, WithoutItsGoalPillTheBannerStaysHidden) {
  OsdControlGoalsBase goals(&services);
  UiTestParts parts = attach(goals, {"anim", ""});
  goals.tweaks = {0, 30, 1.0f, 1.0f};
  goals.onPageReset();
  goalEvent(goals, &entrant, 0, true);
  for (int i = 0; i < 10; ++i) goals.onPageUpdate(0.05f);
  EXPECT_EQ(goals.getShown(), 0);
  EXPECT_EQ(goals.getBannerState(), OsdControlGoalsBase::kStarting);
}

// Grouping begins at five digits, so 9999 stays whole and 10000 becomes "10 000". Above 999999 the
// text stops at that number with a plus in front.
TEST(OsdStarsText, CountsAreGroupedAndCappedWithAPlus) {
  const struct {
    int32_t count;
    const char* text;
  } cases[] = {{0, "0"}, {9999, "9999"}, {10000, "10 000"}, {999999, "999 999"}, {1000000, "+999 999"},
               {1234567, "+999 999"}};
  for (const auto& c : cases) {
    // The longest result, "+999 999", takes nine characters with its terminator.
    char text[16];
    OsdControlStarsBase::formatCount(text, c.count);
    EXPECT_STREQ(text, c.text) << c.count;
  }
}

TEST_F(OsdRaceMessagesTest, StarsCountUpOverOneSecondWithTheYellowFlash) {
  OsdControlStarsBase stars(&services);
  OsdControlPill pill(&services);
  UiTestParts parts = attach(stars, {"", "text"});
  stars.registerChild(KtHash::djb2("pill"), &pill);
  setStars(100);
  // The reset and the first update settle the display at 100, which the count-up then starts from.
  stars.onPageReset();
  stars.onPageUpdate(0.1f);
  EXPECT_EQ(parts["text"].text, "100");
  setStars(200);
  int32_t last = 100;
  // Nine frames of 0.1 s stay inside the one second, so the number must rise on each of them
  // without reaching 200.
  for (int i = 0; i < 9; ++i) {
    stars.onPageUpdate(0.1f);
    EXPECT_GT(stars.getShownCount(), last) << "rising, frame " << i;
    EXPECT_LT(stars.getShownCount(), 200);
    EXPECT_EQ(stars.getPillStyle(), OsdControlPill::kYellow);
    last = stars.getShownCount();
  }
  // The extra 0.0001 s keeps rounding in the ten sums from leaving the total just under one
  // second.
  stars.onPageUpdate(0.1001f);
  EXPECT_EQ(parts["text"].text, "200") << "one second after the change";
  for (int i = 0; i < 10; ++i) stars.onPageUpdate(0.1f);
  EXPECT_EQ(stars.getPillStyle(), 0) << "the flash ends once the count is reached";
}

TEST_F(OsdRaceMessagesTest, PausingDuringACountShowsTheNewCountAtOnce) {
  OsdControlStarsBase stars(&services);
  UiTestParts parts = attach(stars, {"pill", "text"});
  setStars(100);
  stars.onPageReset();
  stars.onPageUpdate(0.1f);
  setStars(200);
  stars.onPageUpdate(0.1f);
  // The pause comes 0.1 s into the count, when the number is still between 100 and 200. The count
  // is finished there and then, not resumed afterwards.
  stars.onRacePause();
  EXPECT_EQ(stars.getShownCount(), 200);
  stars.onRaceUnpause();
  stars.onPageUpdate(0.1f);
  EXPECT_EQ(parts["text"].text, "200");
}

// Kind 3 stays until it is hidden and kind 4 pushes it aside. Follows kind 3 through being shown,
// sent to the queue, brought back and finally hidden.
TEST_F(OsdRaceMessagesTest, WrongWayGivesWayToTheFinalLapAndComesBackUntilHidden) {
  OsdControlMessageBase message(&services);
  UiTestParts parts = attach(message, {"anim", "text", "wrong_way", "wrong_way_flash"});
  message.onPageReset();
  message.onPageUpdate(0.05f);
  message.handle(&entrant, 3, true, "", -1);
  for (int i = 0; i < 20; ++i) message.onPageUpdate(0.05f);
  EXPECT_EQ(message.getCurrentKind(), 3);
  EXPECT_EQ(message.getMessageState(), OsdControlMessageBase::kHolding) << "persistent: it stays";
  EXPECT_EQ(parts["text"].text, "lng_hud_msg_wrongway") << "a key without a translation shows itself";
  message.handle(&entrant, 4, true, "", -1);
  // The new message does not replace the old one on the spot: the old one plays its leaving part
  // first, while both kinds wait in the queue.
  EXPECT_EQ(message.getMessageState(), OsdControlMessageBase::kLeaving);
  EXPECT_EQ(message.getWaiting(0).kind, 4);
  EXPECT_EQ(message.getWaiting(1).kind, 3) << "wrong way waits to come back";
  runUntilKindChanges(message, 5.0f);
  ASSERT_EQ(message.getCurrentKind(), 4);
  message.handle(&entrant, 4, true, "", -1);
  EXPECT_EQ(message.getWaiting(1).kind, OsdControlMessageBase::kNone) << "a second final lap is ignored";
  const float shownFor = runUntilKindChanges(message, 10.0f);
  // one frame to appear (it starts at the end of the last one's frames), 2.9 s held, then leaving
  EXPECT_NEAR(shownFor, 0.05f + 2.9f + (OsdControlMessageBase::kLeaveEnd - OsdControlMessageBase::kAppearEnd), 0.11f);
  ASSERT_EQ(message.getCurrentKind(), 3) << "wrong way returns";
  // With show set to false the same call takes the message away, again by way of its leaving part.
  message.handle(&entrant, 3, false, "", -1);
  EXPECT_EQ(message.getMessageState(), OsdControlMessageBase::kLeaving);
  runUntilKindChanges(message, 5.0f);
  EXPECT_EQ(message.getCurrentKind(), OsdControlMessageBase::kNone);
  // The kind is cleared when the leaving part ends; one more frame hides the text.
  message.onPageUpdate(0.05f);
  EXPECT_FALSE(parts["text"].shown());
}

TEST_F(OsdRaceMessagesTest, AHideOfKindThreeAlsoRemovesItsWaitingCopy) {
  OsdControlMessageBase message(&services);
  UiTestParts parts = attach(message, {"anim", "text", "", ""});
  message.onPageReset();
  message.onPageUpdate(0.05f);
  message.handle(&entrant, 2, true, "", -1);  // finish, priority 1: nothing pre-empts it
  message.handle(&entrant, 3, true, "", -1);
  EXPECT_EQ(message.getWaiting(0).kind, 3);
  // The copy in the queue has to go too, or the warning would appear later with nothing left to
  // hide it. The message on screen is another kind and stays.
  message.handle(&entrant, 3, false, "", -1);
  EXPECT_EQ(message.getWaiting(0).kind, OsdControlMessageBase::kNone);
  EXPECT_EQ(message.getCurrentKind(), 2);
}

// The queue is ordered when a message arrives, not when one is taken out, so its entries can be
// compared before any time passes.
TEST_F(OsdRaceMessagesTest, ElevenMessagesWhileOneShowsTenWaitByPriorityThenArrival) {
  OsdControlMessageBase message(&services);
  UiTestParts parts = attach(message, {"anim", "text", "", ""});
  message.onPageReset();
  message.onPageUpdate(0.05f);
  message.handle(&entrant, 27, true, "", -1);  // priority 1 holds the screen
  const int32_t arrivals[11] = {9, 16, 12, 8, 19, 14, 15, 10, 30, 13, 5};
  for (int32_t kind : arrivals) message.handle(&entrant, kind, true, "text", -1);
  // The order falls into three runs, 8 19 10 30, then 9 16 14 15, then 12 13. Within each run the
  // kinds keep the order in which they arrived.
  const int32_t expected[10] = {8, 19, 10, 30, 9, 16, 14, 15, 12, 13};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(message.getWaiting(i).kind, expected[i]) << "entry " << i;
  EXPECT_EQ(message.getCurrentKind(), 27);
  std::vector<int32_t> order;
  // Eleven rounds: the first ends kind 27 and shows the first in the queue, the next nine bring on
  // the others, and the last leaves nothing on screen.
  for (int i = 0; i < 11; ++i) {
    runUntilKindChanges(message, 10.0f);
    if (message.getCurrentKind() != OsdControlMessageBase::kNone) order.push_back(message.getCurrentKind());
  }
  EXPECT_EQ(order, std::vector<int32_t>(expected, expected + 10)) << "the eleventh (kind 5) was dropped";
}

// The cases share one control, which works because a refused message leaves neither a current kind
// nor anything waiting.
TEST_F(OsdRaceMessagesTest, EventsForOthersDisabledKindsAndRacingOnlyKindsAfterTheFinishShowNothing) {
  OsdControlMessageBase message(&services);
  UiTestParts parts = attach(message, {"anim", "text", "", ""});
  message.onPageReset();
  message.onPageUpdate(0.05f);
  Entrant other;
  const struct {
    const Entrant* who;
    int32_t kind;
    const char* what;
  } cases[] = {{&other, 4, "another entrant"}, {&entrant, 20, "disabled kind"}, {&entrant, 31, "kind past the table"},
               {&entrant, -1, "negative kind"}, {&entrant, 11, "kind without text"}};
  for (const auto& c : cases) {
    message.handle(c.who, c.kind, true, "", -1);
    EXPECT_EQ(message.getCurrentKind(), OsdControlMessageBase::kNone) << c.what;
  }
  // Kind 4 is refused here because of the finish alone; in the wrong-way test the same call is
  // accepted.
  entrant.score.finished = 1;
  message.handle(&entrant, 4, true, "", -1);
  EXPECT_EQ(message.getCurrentKind(), OsdControlMessageBase::kNone) << "racing-only after the finish";
  message.handle(&entrant, 2, true, "", -1);
  EXPECT_EQ(message.getCurrentKind(), 2) << "the finish message is not racing-only";
}

TEST_F(OsdRaceMessagesTest, TheBusRecordIsReadWhateverItsSenderLeftOut) {
  OsdControlMessageBase message(&services);
  UiTestParts parts = attach(message, {"anim", "text", "", ""});
  message.onPageReset();
  message.onPageUpdate(0.05f);
  struct {
    MessageRecord header;
    const Entrant* entrant;
    int32_t kind;
    uint8_t show;
  } bare{{0, 8 + 8 + 4}, &entrant, 2, 1};
  message.onScreenMessage(&bare.header);
  EXPECT_EQ(message.getCurrentKind(), OsdControlMessageBase::kNone) << "no show byte: refused";
  // The same record with its full size is accepted, so the text and the parameter that follow in a
  // longer record may be left out.
  bare.header.size = sizeof(bare);
  message.onScreenMessage(&bare.header);
  EXPECT_EQ(message.getCurrentKind(), 2) << "no text, no parameter";
  // Clears the finish message, which would otherwise keep the screen and leave the next one
  // waiting.
  message.onPageReset();
  struct {
    MessageRecord header;
    const Entrant* entrant;
    int32_t kind;
    uint8_t show;
    char text[64];
    int32_t parameter;
  } full{{0, sizeof(full)}, &entrant, 9, 1, {}, -1};
  // The whole array is filled so that reading it as a plain string would run past its end.
  std::memset(full.text, 'x', sizeof(full.text));  // unterminated: cut at 63
  message.onScreenMessage(&full.header);
  message.onPageUpdate(0.05f);
  EXPECT_EQ(message.getCurrentKind(), 9);
  EXPECT_EQ(parts["text"].text, "lng_hud_msg_nemesis");
  // Twelve bytes end inside the entrant pointer, before the kind.
  MessageRecord stub{0, 12};
  message.onPageReset();
  message.onScreenMessage(&stub);
  EXPECT_EQ(message.getCurrentKind(), OsdControlMessageBase::kNone) << "too short for a kind";
}

// Kind 6 takes its parameter as an index into the roster and picks the text by that entrant, not
// by the one being viewed.
TEST(OsdMessageTexts, KindSixForAFemaleEntrantUsesTheFemaleText) {
  RaceEntrants::get().reset();
  // The roster has to hold full Entrant records for asEntrant to give something usable, so the
  // maker is installed before the first entrant is added.
  EntrantsSystem::installRecordMaker(&Entrant::makeRosterRecord);
  PlayersSystem players;
  EntrantsSystem entrants;
  ASSERT_EQ(players.initialise(), 0);
  ASSERT_EQ(entrants.initialise(), 0);
  Entrant* viewed = entrants.addEntrant(nullptr)->asEntrant();
  // The second entrant added has index 1, which is the parameter of the first case.
  Entrant* her = entrants.addEntrant(nullptr)->asEntrant();
  her->femaleVariant = 1;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool, &pool};
  OP_Hud hud{nullptr, nullptr, &pool};
  OsdRaceState race;
  race.raceFlowState = OsdRaceState::kRaceRunning;
  hud.setRaceState(&race);
  hud.setTargetEntrant(viewed);
  OsdControlMessageBase message(&services);
  // The control gets the race state and the viewed entrant through its page, so both are set on
  // the page first.
  message.setOwnerPage(&hud);
  const struct {
    int32_t parameter;
    const char* text;
  } cases[] = {{1, "lng_hud_msg_eliminated_you_female"}, {0, "lng_hud_msg_eliminated_you_male"},
               {7, "lng_hud_msg_eliminated_you_male"}};
  // Index 1 is the female entrant, index 0 is the viewed one, and index 7 lies outside a roster of
  // two and falls back to the male text.
  for (const auto& c : cases) {
    message.onPageReset();
    message.handle(viewed, 6, true, "", c.parameter);
    EXPECT_STREQ(message.getText(), c.text) << "entrant index " << c.parameter;
  }
  // The systems are shut down in the reverse of the order they were started in.
  EXPECT_EQ(entrants.shutdown(), 0);
  EXPECT_EQ(players.shutdown(), 0);
  // The maker and the roster are shared by the whole process, so both are put back for the tests
  // that follow.
  EntrantsSystem::installRecordMaker(nullptr);
  RaceEntrants::get().reset();
}
