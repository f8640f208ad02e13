// The race page over scripted services: the race revealed only once the view's camera is live,
// the first event's tutorial or the controls tutorial started then, and a daily challenge that
// can no longer count stopped on the pause page.
#include "frontend/mp_game.h"
#include "menu_test_world.h"

#include "ui/framework/ui_requests.h"

#include <vector>

namespace {
// Stands in for the game behind the race page. The flags are answers a test sets by hand, and the
// two counters record how often the page asked for a tutorial to begin or a prompt to be marked,
// so a repeated call shows up as 2.
class ScriptedRacePage : public GamePageServices {
public:
  bool isViewportCameraActive() const override { return cameraActive; }
  bool isFirstEventTutorialPending() const override { return firstEvent; }
  void beginFirstEventTutorial() override { ++firstEventBegun; }
  bool isControlsPromptDue() override { return promptDue; }
  void markControlsPromptDone() override { ++promptDone; }
  bool skipsControlsSelection() const override { return skip; }
  bool isChallengeRace() const override { return challenge; }
  bool isChallengeUnavailable() const override { return unavailable; }

  bool cameraActive = false, firstEvent = false, promptDue = false, skip = false, challenge = false, unavailable = false;
  int32_t firstEventBegun = 0, promptDone = 0;
};

class RacePage : public MenuTestWorld {
protected:
  void SetUp() override {
    MenuTestWorld::SetUp();
    GamePageServices::set(&race);
    // The delegate holds a pointer to this fixture, and every fade request on the bus ends up in
    // onFade, which keeps the durations in order.
    fades.callback = MessageDelegate::Callback::fromMember(this, &RacePage::onFade);
    ASSERT_EQ(bus.subscribe(UiFadeRequest::kMessage, &fades), 0);
  }
  void TearDown() override {
    // The double is a member of this fixture, so the global pointer is cleared before the fixture
    // goes away.
    GamePageServices::set(nullptr);
    MenuTestWorld::TearDown();
  }
  void onFade(MessageRecord* record) {
    // The cast holds because the delegate is subscribed under UiFadeRequest::kMessage alone.
    const auto* request = static_cast<const UiFadeRequest*>(record);
    fadeDurations.push_back(request->duration);
  }
  // The race page over the loading page, as the loading page leaves it.
  void enterRace() {
    // One test enters the race several times; the UI system is started on the first entry and
    // reused after that.
    if (!started) start();
    const int32_t history[3] = {MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame};
    pages().reset();
    for (int32_t i = 0; i < MenuPageHistory::kPages; ++i) pages().getPage(i)->reset();
    // The result is the index of the top entry, so three entries give 2.
    ASSERT_EQ(pages().replaceStack(history, 3), 2);
    pages().getPage(MenuPageHistory::kGame)->transitionOn(MenuPageHistory::kLoading, 1);
    settlePages();
    // Fades requested on the way in are dropped, so tests count just those that come after the
    // race page is on.
    fadeDurations.clear();
  }

  ScriptedRacePage race;
  MessageDelegate fades;
  std::vector<float> fadeDurations;
};

TEST_F(RacePage, TheRaceIsRevealedOnceTheViewCameraIsActive) {
  enterRace();
  // A full second of frames without a camera, twice the length of the fade, must request nothing.
  frames(60, 1.0f / 60.0f);
  EXPECT_TRUE(fadeDurations.empty()) << "no camera yet: the screen stays covered";
  EXPECT_FALSE(page<MP_Game>(MenuPageHistory::kGame)->isRevealed());
  race.cameraActive = true;
  frames(60, 1.0f / 60.0f);
  EXPECT_EQ(fadeDurations, (std::vector<float>{0.5f})) << "one fade in, half a second";
  EXPECT_TRUE(page<MP_Game>(MenuPageHistory::kGame)->isRevealed());
}

TEST_F(RacePage, TheRevealStartsTheFirstEventOrTheControlsTutorial) {
  const struct {
    const char* what;
    bool firstEvent, promptDue, skip;
    int32_t begun, marked;
    bool tutorialPage;
  } cases[] = {
      {"first event", true, true, false, 1, 0, false},
      {"controls tutorial", false, true, false, 0, 0, true},
      {"a pad, second display or skip value", false, true, true, 0, 1, false},
      {"nothing due", false, false, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning a new value clears flags and counters from the row before but keeps the object's
    // address, so the pointer registered in SetUp stays valid.
    race = ScriptedRacePage();
    race.cameraActive = true, race.firstEvent = c.firstEvent, race.promptDue = c.promptDue, race.skip = c.skip;
    enterRace();
    frames(3, 1.0f / 60.0f);
    settlePages();
    EXPECT_EQ(race.firstEventBegun, c.begun);
    EXPECT_EQ(race.promptDone, c.marked);
    EXPECT_EQ(pages().getCurrentPageIndex() == MenuPageHistory::kInGameTutorial, c.tutorialPage);
    if (c.tutorialPage) {
      EXPECT_EQ(pages().getTutorialId(), MP_Game::kControlsTutorial);
    }
    // Half a second more with firstEvent still true, so a page that asked again on each frame
    // would push the counter past 1.
    frames(30, 1.0f / 60.0f);
    EXPECT_EQ(race.firstEventBegun, c.begun) << "once";
  }
}

TEST_F(RacePage, ADailyChallengeThatCanNoLongerCountStopsOnThePausePage) {
  race.cameraActive = true;
  race.challenge = true;
  enterRace();
  // With the challenge still able to count, ten frames leave the race page current; the stop must
  // come from the flag set next.
  frames(10, 1.0f / 60.0f);
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kGame);
  race.unavailable = true;
  frame(1.0f / 60.0f);
  settlePages();
  EXPECT_EQ(pages().getCurrentPageIndex(), MenuPageHistory::kPause);
}
} // namespace
