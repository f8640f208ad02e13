// The in-game tutorial page over scripted services: a picture stays until the player has finished
// it (an early tap kept) and half a second has passed (the controls picture only until closed), the boost hint leaves on
// a touch of the boost, the power-up hint on its second use, tutorial 5 reports its seconds, and
// ids above 12 show nothing.
#include "frontend/mp_ingame_tutorial.h"
#include "menu_test_world.h"

#include <string>
#include <vector>

namespace {
// Records what the tutorial page asks for and lets a test play the player: clearing imageUp closes
// the picture, touched names the control being touched and now is the clock.
class ScriptedTutorial : public InGameTutorialServices {
public:
  // Showing a picture also raises imageUp, so it counts as open until the test clears the flag.
  void showImage(int32_t image) override { images.push_back(image), imageUp = true; }
  bool isImageShown() const override { return imageUp; }
  void hideImage() override { ++imagesHidden; }
  // The sign carries on or off: pointing tutorial 3 at its control and then letting go records 3,
  // -3.
  void pointAtHud(int32_t tutorial, bool on) override { pointed.push_back(on ? tutorial : -tutorial); }
  bool touchedHud(int32_t tutorial) const override { return touched == tutorial; }
  int32_t powerupStage() const override { return stage; }
  void setPowerupStage(int32_t value) override { stage = value; }
  void advanceTutorialStep(int32_t step) override { steps.push_back(step); }
  // The two lists grow together, so an entry in values belongs to the trigger at the same index.
  void postTrigger(int32_t trigger, int32_t value) override { triggers.push_back(trigger), values.push_back(value); }
  // Packs both arguments into one number: step 5 with value 0 is logged as 50, step 7 with value 1
  // as 71.
  void logTutorialStep(int32_t step, int32_t value) override { logged.push_back(step * 10 + value); }
  int64_t nowMilliseconds() const override { return now; }
  void releaseKart() override { ++kartsReleased; }

  bool imageUp = false;
  // The -1 in touched matches no tutorial id used here, so nothing counts as touched until a test
  // says so.
  int32_t touched = -1, stage = 0, imagesHidden = 0, kartsReleased = 0;
  int64_t now = 0;
  std::vector<int32_t> images, pointed, steps, triggers, values, logged;
};

class TutorialPage : public MenuTestWorld {
protected:
  void SetUp() override {
    MenuTestWorld::SetUp();
    InGameTutorialServices::set(&tutorial);
    UiEvents::addHandler("RacePause", UiEvents::Handler::fromMember(this, &TutorialPage::onPause));
    UiEvents::addHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &TutorialPage::onUnpause));
    start();
  }
  void TearDown() override {
    // The handlers point at this fixture, so they are removed with the same name and member pair
    // they were added with before it is destroyed.
    UiEvents::removeHandler("RacePause", UiEvents::Handler::fromMember(this, &TutorialPage::onPause));
    UiEvents::removeHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &TutorialPage::onUnpause));
    InGameTutorialServices::set(nullptr);
    MenuTestWorld::TearDown();
  }
  void onPause() { ++pauses; }
  void onUnpause() { ++unpauses; }
  // The race page current, then the tutorial shown over it and on.
  void show(int32_t id) {
    // A fresh double for each showing: lists empty, clock back at 0 and no touch. Anything a test
    // sets on it must therefore be set after show().
    tutorial = ScriptedTutorial();
    pauses = unpauses = 0;
    pages().reset();
    for (int32_t i = 0; i < MenuPageHistory::kPages; ++i) pages().getPage(i)->reset();
    const int32_t history[3] = {MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame};
    ASSERT_EQ(pages().replaceStack(history, 3), 2);
    pages().showInGameTutorial(id);
    // Zero-length frames let the page become active without using up any of its minimum time. The
    // limit of four keeps a page that never gets there from hanging the test.
    for (int i = 0; i < 4 && pages().getCurrentPageState() != MenuPageHistory::kActive; ++i) frame(0.0f);
    ASSERT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kInGameTutorial);
  }
  bool onRace() { return pages().getCurrentPageIndex() == MenuPageHistory::kGame; }

  ScriptedTutorial tutorial;
  int32_t pauses = 0, unpauses = 0;
};

TEST_F(TutorialPage, APictureStaysUntilClosedAndHalfASecondHasPassed) {
  const struct {
    int32_t id, image, step, trigger;
    // Whether the picture must also stay up for half a second. Just the controls picture, id 1,
    // may leave as soon as it is closed. A step or trigger of -1 means none is expected.
    bool minimumTime;
  } cases[] = {{0, 0, -1, -1, true},  {1, 1, 1, 2, false}, {2, 2, 2, 4, true},
               {6, 3, -1, -1, true},  {12, 9, -1, -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    show(c.id);
    EXPECT_EQ(tutorial.images, std::vector<int32_t>{c.image});
    EXPECT_EQ(tutorial.steps, c.step < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.step});
    EXPECT_EQ(tutorial.triggers, c.trigger < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.trigger});
    EXPECT_EQ(pauses, 1);
    // One second passes, well over the minimum, with the picture still open: time alone must not
    // close the page.
    frames(20, 0.05f);
    EXPECT_FALSE(onRace()) << "up until the player closes it";
    tutorial.imageUp = false;
    // The second showing starts from a new double, so the counts checked at the end of the row
    // belong to this showing alone.
    show(c.id);
    tutorial.imageUp = false;
    // The page sees the closed picture for this one frame, at 0.1 seconds, which is below the
    // minimum of half a second.
    frame(0.1f);
    tutorial.imageUp = true;  // the picture answers its finishing tap once: the page keeps it
    settlePages();
    EXPECT_EQ(onRace(), !c.minimumTime) << "closed at once: only the controls picture leaves";
    // Six more frames bring the total to 0.7 seconds. The picture reads as open again by now, so
    // the page can leave only if it remembered the earlier tap.
    frames(6, 0.1f);
    settlePages();
    EXPECT_TRUE(onRace());
    EXPECT_EQ(tutorial.imagesHidden, 1);
    EXPECT_EQ(unpauses, 1);
    EXPECT_FALSE(pages().isTutorialPending());
  }
}

TEST_F(TutorialPage, TutorialTwoAndFiveReportAsTheyLeave) {
  show(2);
  tutorial.imageUp = false;
  // One second covers the minimum time, so the page leaves and posts trigger 5 after the 4 it
  // posted on showing.
  frames(10, 0.1f);
  settlePages();
  EXPECT_EQ(tutorial.logged, std::vector<int32_t>{50});
  EXPECT_EQ(tutorial.triggers, (std::vector<int32_t>{4, 5}));
  show(5);
  EXPECT_EQ(tutorial.images, std::vector<int32_t>{12});
  EXPECT_EQ(tutorial.steps, std::vector<int32_t>{4});
  // show() put the clock back to 0, so 2600 milliseconds have passed. That is 2.6 seconds,
  // reported as 3; cutting off the fraction would give 2.
  tutorial.now += 2600;  // to the nearest whole second: 3
  tutorial.imageUp = false;
  frames(10, 0.1f);
  settlePages();
  EXPECT_EQ(tutorial.triggers, (std::vector<int32_t>{31, 32}));
  EXPECT_EQ(tutorial.values.back(), 3);
}

TEST_F(TutorialPage, TheBoostHintLeavesOnATouchOfTheBoost) {
  show(3);
  EXPECT_EQ(tutorial.pointed, std::vector<int32_t>{3});
  EXPECT_TRUE(tutorial.images.empty());
  EXPECT_EQ(tutorial.triggers, std::vector<int32_t>{6});
  tutorial.touched = 4;
  frames(10, 0.1f);
  EXPECT_FALSE(onRace()) << "a touch elsewhere does nothing";
  tutorial.touched = 3;
  // One frame with the right control touched is enough: a hint without a picture has no half
  // second to wait for.
  frame(0.1f);
  settlePages();
  EXPECT_TRUE(onRace());
  EXPECT_EQ(tutorial.pointed, (std::vector<int32_t>{3, -3}));
  EXPECT_EQ(tutorial.logged, std::vector<int32_t>{71});
  EXPECT_EQ(tutorial.triggers, (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(tutorial.imagesHidden, 0);
}

TEST_F(TutorialPage, ThePowerupHintMovesItsLessonOnThenLeavesOnTheNextUse) {
  show(4);
  EXPECT_EQ(tutorial.stage, 1);
  EXPECT_EQ(tutorial.steps, std::vector<int32_t>{6});
  tutorial.touched = 4;
  // The touch stays set over the next two frames. The first moves the stage from 1 to 2, the
  // second ends the hint and puts the stage back to 0.
  frame(0.1f);
  EXPECT_EQ(tutorial.stage, 2) << "the first use moves the control's lesson on";
  EXPECT_FALSE(onRace());
  frame(0.1f);
  settlePages();
  EXPECT_TRUE(onRace());
  EXPECT_EQ(tutorial.stage, 0);
  EXPECT_EQ(tutorial.pointed, (std::vector<int32_t>{4, -4}));
  EXPECT_EQ(tutorial.triggers, (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(tutorial.kartsReleased, 1);
}

TEST_F(TutorialPage, IdsAboveTwelveShowNothing) {
  // Thirteen is the first id past the last tutorial. The page still becomes current, but the race
  // is not paused for it.
  show(13);
  EXPECT_TRUE(tutorial.images.empty());
  EXPECT_TRUE(tutorial.pointed.empty());
  EXPECT_EQ(pauses, 0);
  frames(20, 0.1f);
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kInGameTutorial) << "it waits, showing nothing";
  EXPECT_EQ(page<MP_InGame_Tutorial>(MenuPageHistory::kInGameTutorial)->getShownTutorial(), MP_InGame_Tutorial::kTutorials);
}
} // namespace
