// The overlays after a race in their order, the end step and the retry prompt: free, for Stars
// with the assists' half price, for gems with an assist lent, and its answers.
#include "ui/system/ui_results_sequencer.h"

#include "framework/network/network_messaging.h"
#include "progression/tables/play_assist_table.h"
#include "support/kt_capture_log.h"

#include "game_ui_test_world.h"

#include <string>
#include <vector>

namespace {

class UiResults : public GameUiTestWorld {
protected:
  // The retry price in gems and the assists' Stars are written before build() and the table's
  // load, which read them. The tests below work out their prices from these numbers.
  void SetUp() override {
    GameUiTestWorld::SetUp();
    set("unlocks.playassists.retryGemCost", "5", GameValueCode::kInt);
    // Assists 0-4 cost 0, 3, 4, 2 and 6 Stars.
    collection("unlocks.playassists", "PlayAssist", {"A0", "A1", "A2", "A3", "A4"});
    const char* const stars[] = {"0", "3", "4", "2", "6"};
    for (int row = 0; row < 5; ++row) {
      const std::string assist = instance("unlocks.playassists", "PlayAssist", row);
      collection(assist, "UnlockCondition", {"Condition"});
      set(assist + ".UnlockCondition_0.star", stars[row], GameValueCode::kInt);
    }
    build();
    PlayAssistTable::get().load();
    profile.tutorials.completeNoofEvents = 3;  // past the first event: its prompt is not due
  }
  // The messaging and the lead player are registered by pointer, so both are cleared before the
  // objects behind them go.
  void TearDown() override {
    NetworkMessaging::install(nullptr);
    players.setLeadPlayer(nullptr);
    GameUiTestWorld::TearDown();
  }
  // The overlays asked on and off since the last call ("on op_results").
  std::vector<std::string> transitions() {
    static const std::string kPrefix = "OverlayPageManager: ";
    std::vector<std::string> out;
    for (const KtLogLine& line : log.lines())
      if (line.text.rfind(kPrefix, 0) == 0 && line.text.find(" op_") != std::string::npos)
        out.push_back(line.text.substr(kPrefix.size(), line.text.size() - kPrefix.size() - 1));
    log.clear();
    return out;
  }
  // Keeps a results overlay on screen, as its own screen does until the player moves on.
  void hold(int32_t overlay, bool held) { overlays.getOverlay(overlay)->setState(held ? UiPage::kActive : UiPage::kIdle); }
  // Steps the chain until it rests (at most n frames). The finish, experience, daily, level,
  // multiplayer list, goals and reels screens run their own timelines (their tests are the
  // overlays'): here each has ended by the next frame.
  void run(int n = 20) {
    // State 0 is the chain at rest and state 8 the retry prompt waiting for an answer, which no
    // number of updates would supply. The frame limit ends the loop if the chain gets stuck.
    for (int i = 0; i < n && results.state != 0 && results.state != 8; ++i) {
      for (int32_t overlay : {UiResultsSequencer::kResults, UiResultsSequencer::kResultsXp, UiResultsSequencer::kResultsDaily,
                              UiResultsSequencer::kResultsLevel, UiResultsSequencer::kResultsListMultiplayer,
                              UiResultsSequencer::kResultsGoals, UiResultsSequencer::kResultsReels})
        hold(overlay, false);
      results.update();
    }
  }
  // A single-player race after which the retry prompt is due.
  void promptDue(int32_t energy) {
    profile.tutorials.set(ProfileTutorials::kCompletedDriver, true);
    profile.driver.postEventResult = 1;
    profile.driver.setEnergy(-1, energy);
  }
  // Fills the slots from the first one and leaves the later ones as they are, so assists from an
  // earlier call can remain behind a shorter list.
  void equip(std::initializer_list<uint32_t> ids) {
    uint32_t slot = 0;
    for (uint32_t id : ids) profile.driver.equipedPlayAssists[slot++].id = id;
  }

  UiResultsSequencer results;
  KtCaptureLog log;
};

// Compares the whole list of overlay changes, both on and off, so a step that is missing, added or
// out of order fails. A network race ends on the waiting overlay and keeps the backing fade, while
// the offline chains take the fade off.
TEST_F(UiResults, ChainsFollowTheRaceKind) {
  struct Case {
    const char* name;
    bool network;
    uint8_t challenge, passed, reels;
    // Turned into a count of completed events below: 0 leaves the first event due, which drops the
    // goals screen from the offline chain, and 3 is past it.
    bool firstEventDue;
    std::vector<std::string> expected;
  } cases[] = {
      // the multiplayer list asks for the backing fade again as it comes on
      {"network race with reels", true, 0, 0, 1, 0,
       {"on op_results", "on op_backing_fade", "on op_results_list_multiplayer", "on op_backing_fade", "on op_results_goals",
        "on op_results_reels", "on op_help_buttons", "on op_currency", "off op_currency", "on op_results_waiting"}},
      {"network race", true, 0, 0, 0, 0,
       {"on op_results", "on op_backing_fade", "on op_results_list_multiplayer", "on op_backing_fade", "on op_results_goals",
        "off op_currency", "on op_results_waiting"}},
      {"challenge passed", false, 1, 1, 0, 0,
       {"on op_results", "on op_backing_fade", "on op_results_daily", "off op_currency", "off op_backing_fade"}},
      {"challenge failed", false, 1, 0, 0, 0, {"on op_results", "on op_backing_fade", "off op_currency", "off op_backing_fade"}},
      // offline the finishing order comes first, then the level screen
      {"single player", false, 0, 0, 0, 0,
       {"on op_results_list_multiplayer", "on op_backing_fade", "on op_backing_fade", "on op_results_level", "on op_results_goals",
        "off op_currency", "off op_backing_fade"}},
      {"first event still due", false, 0, 0, 1, 1,
       {"on op_results_list_multiplayer", "on op_backing_fade", "on op_backing_fade", "on op_results_level", "off op_currency",
        "off op_backing_fade"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackNetworkHub hub(1);
    // Both ends join the hub in every case, but the local one is installed for network cases
    // alone. Whether messaging is installed is what makes a race count as a network race.
    NetworkMessaging local(&hub, 1), other(&hub, 2);
    NetworkMessaging::install(c.network ? &local : nullptr);
    flow->raceResult.challengeRace = c.challenge, flow->raceResult.challengePassed = c.passed, flow->raceResult.reelsDue = c.reels;
    profile.tutorials.completeNoofEvents = c.firstEventDue ? 0 : 3;
    results.start();
    run();
    EXPECT_EQ(results.state, 0);
    EXPECT_EQ(transitions(), c.expected);
    // The messaging object belongs to this pass of the loop, so it is uninstalled before it goes
    // out of scope.
    NetworkMessaging::install(nullptr);
  }
}

// The states seen here are 9 for the finishing order, 3 for the level screen, 5 for the goals and
// 0 for the end. The test calls update itself because run() would release the overlays it wants to
// hold.
TEST_F(UiResults, EachOverlayIsWaitedForWhileOnScreen) {
  results.start();
  // Held after start(), which is what asks for this overlay.
  hold(UiResultsSequencer::kResultsListMultiplayer, true);
  for (int i = 0; i < 5; ++i) results.update();
  EXPECT_EQ(results.state, 9) << "the finishing order is still up";
  hold(UiResultsSequencer::kResultsListMultiplayer, false);
  results.update();
  EXPECT_EQ(results.state, 3);
  hold(UiResultsSequencer::kResultsLevel, true);
  for (int i = 0; i < 5; ++i) results.update();
  EXPECT_EQ(results.state, 3);
  hold(UiResultsSequencer::kResultsLevel, false);
  results.update();
  EXPECT_EQ(results.state, 5);
  hold(UiResultsSequencer::kResultsGoals, true);
  results.update();
  EXPECT_EQ(results.state, 5) << "the goals are still up";
  hold(UiResultsSequencer::kResultsGoals, false);
  results.update();
  EXPECT_EQ(results.state, 0);
  // a start while running begins the chain again
  results.start();
  hold(UiResultsSequencer::kResultsListMultiplayer, true);
  results.update();
  // The chain is already waiting at 9; starting again must leave it at 9 and not move it on to the
  // level screen.
  results.start();
  EXPECT_EQ(results.state, 9);
  hold(UiResultsSequencer::kResultsListMultiplayer, false);
}

TEST_F(UiResults, LeavingTheRaceEndsTheResults) {
  results.start();
  hold(UiResultsSequencer::kResultsListMultiplayer, true);
  // The result is dropped on purpose: the call clears the lines written by the start, so the next
  // one returns just what the ending did.
  transitions();
  flow->endResults();
  EXPECT_EQ(results.state, 0);
  EXPECT_EQ(transitions(), (std::vector<std::string>{"off op_currency", "off op_backing_fade"}));
  // Ending twice must do nothing the second time, not even switch the two overlays off again.
  flow->endResults();
  EXPECT_TRUE(transitions().empty()) << "nothing to end";
}

// Half of 3 + 4 = 7 Stars is 3.5, and the fraction is dropped. With 10 Stars in hand the press
// leaves 7.
TEST_F(UiResults, AssistsCosting7StarsOfferARetryFor3) {
  promptDue(2);
  equip({1, 2});  // 3 + 4 Stars
  profile.experience.addResource(3, 10);
  results.start();
  run();
  ASSERT_EQ(results.state, 8);
  EXPECT_EQ(results.retryPrice, 3);
  EXPECT_EQ(results.retryChoice, UiResultsSequencer::kWaiting);
  EXPECT_STREQ(shown().textKey, "lng_retry_coins");
  EXPECT_EQ(shown().payloadIndex, 7);
  EXPECT_EQ(profile.analytics.retryPrice, 3);
  EXPECT_EQ(profile.analytics.retryAssistCost, 7);
  // The result is consumed once the prompt is up, so the same race does not bring a second prompt.
  EXPECT_EQ(profile.driver.postEventResult, 0);
  EXPECT_EQ(transitions().back(), "on op_currency");
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.experience.getResource(3), 7u) << "3 Stars paid";
  EXPECT_EQ(cuesPlayed(280), 1) << "the purchase cue";
  // The press pays and records the choice; the sequencer acts on it at its next update, and that
  // is when the energy goes from 2 to 1.
  results.update();
  EXPECT_EQ(results.state, 0);
  EXPECT_EQ(profile.driver.getEnergy(-1), 1) << "the retry takes one energy";
}

// The analytics reports since the last call whose name starts with prefix, without "Analytics: ".
std::vector<std::string> reported(KtCaptureLog& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const KtLogLine& line : log.lines())
    if (line.text.rfind("Analytics: " + prefix, 0) == 0) out.push_back(line.text.substr(11));
  return out;
}

// The prompt reports the player's daily-challenge day; its answer is reported with the driver's
// energy (the Stars price and the assists offered) or without it (the assist lent counts).
TEST_F(UiResults, ThePromptAndItsAnswerAreReportedWithOrWithoutEnergy) {
  struct Case {
    int32_t energy;
    int32_t button;
    const char* event;
    const char* answer;
  };
  const Case cases[] = {
      {2, 1, "MONE_RetryWithEnergy ", "Response^Retry^CostInCoins^3^"},
      {2, 0, "MONE_RetryWithEnergy ", "Response^Quit^CostInCoins^3^"},
      {0, 0, "MONE_RetryOutOfEnergy ", "Response^Quit^TypeOfRace^"},
  };
  // The day is part of the event's name, so day 3 is reported as MONE_DailyChallengeDay3.
  profile.stats.currentDay = 3;
  // The stored position counts from 0 and the reported one from 1, which is why FinishPosition^2^
  // is expected below.
  profile.stats.lastRacePosition = 1;
  for (const Case& c : cases) {
    promptDue(c.energy);
    // Emptied for each case because equip() does not clear slots. Otherwise the assists of the
    // case before would still count in the case without energy.
    for (auto& slot : profile.driver.equipedPlayAssists) slot.id = ProfileDriver::kNoId;
    if (c.energy > 0) equip({1, 2});  // 3 + 4 Stars: a retry for 3
    profile.experience.addResource(3, 10);
    results.start();
    run();
    ASSERT_EQ(results.state, 8);
    EXPECT_EQ(reported(log, "MONE_DailyChallengeDay").size(), 1u) << c.event;
    EXPECT_EQ(reported(log, "MONE_DailyChallengeDay").front().rfind("MONE_DailyChallengeDay3 TotalXP^", 0), 0u);
    // The day's report has been checked; clearing it leaves the answer as the one thing to find
    // after the press.
    log.clear();
    ASSERT_TRUE(popups.press(c.button));
    const std::vector<std::string> answers = reported(log, "MONE_Retry");
    ASSERT_EQ(answers.size(), 1u) << c.event << c.answer;
    // rfind with position 0 tests the start of the text, so the event's name must come first; the
    // fields checked after it may stand anywhere.
    EXPECT_EQ(answers[0].rfind(c.event, 0), 0u) << answers[0];
    EXPECT_NE(answers[0].find("FinishPosition^2^"), std::string::npos) << answers[0];
    EXPECT_NE(answers[0].find(c.answer), std::string::npos) << answers[0];
    EXPECT_NE(answers[0].find(c.energy > 0 ? "NumberOfBonusesOffered^2^" : "NumberOfBonusesOffered^1^"), std::string::npos)
        << answers[0];
    // The sequencer waits for the pop-ups to be gone before it leaves state 8, so the queue is
    // emptied before the update that must end the chain.
    popups.queue.clear();
    results.update();
    ASSERT_EQ(results.state, 0);
    log.clear();
  }
}

// Assist 4 costs 6 Stars, so the retry costs 3, and with 1 in hand 2 are missing. The press is
// accepted but takes nothing, and the choice stays open for another try.
TEST_F(UiResults, ShortOfStarsTheNoticeComesOnTopAndThePromptStays) {
  promptDue(2);
  equip({4});  // 6 Stars: a retry for 3
  profile.experience.addResource(3, 1);
  results.start();
  run();
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(results.retryChoice, UiResultsSequencer::kWaiting);
  EXPECT_EQ(profile.experience.getResource(3), 1u);
  ASSERT_EQ(popups.received.size(), 2u);
  EXPECT_EQ(popups.received.back()->payload[0], 2) << "2 Stars short";
}

// With energy and no assists equipped the retry is free. The choice is recorded at the press, but
// the chain stays in state 8 and the energy stays at 3 while another pop-up is up.
TEST_F(UiResults, ARetryWaitsUntilOpPopupIsEmpty) {
  promptDue(3);
  results.start();
  run();
  EXPECT_STREQ(shown().textKey, "lng_retry_base");
  EXPECT_EQ(results.retryPrice, 0);
  requester.requestRateApp();  // queued behind the prompt
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(results.retryChoice, UiResultsSequencer::kRetry);
  ASSERT_NE(popups.shown(), nullptr) << "the rating prompt came up";
  for (int i = 0; i < 3; ++i) results.update();
  EXPECT_EQ(results.state, 8);
  EXPECT_EQ(profile.driver.getEnergy(-1), 3);
  // Stands for the player closing the rating prompt; the retry then goes through and takes its one
  // energy.
  popups.queue.clear();
  results.update();
  EXPECT_EQ(results.state, 0);
  EXPECT_EQ(profile.driver.getEnergy(-1), 2);
}

// The price is the 5 gems set in SetUp. Assist 4, worth 6 Stars, is put into the empty first slot
// while the prompt is up, and quitting has to empty the slot again so the player does not keep it
// unpaid.
TEST_F(UiResults, WithoutEnergyTheGemsRetryLendsAnAssistAndQuitTakesItBack) {
  promptDue(0);
  results.start();
  run();
  ASSERT_EQ(results.state, 8);
  EXPECT_STREQ(shown().textKey, "lng_retry_gems_alt") << "the text of the lent assist";
  EXPECT_EQ(results.retryPrice, 5);
  EXPECT_EQ(results.tempAssists[0], 4);
  EXPECT_EQ(profile.driver.equipedPlayAssists[0].id, 4u);
  EXPECT_EQ(profile.analytics.retryAssistCost, 6);
  ASSERT_TRUE(popups.press(0));
  results.update();
  EXPECT_EQ(results.state, 0);
  EXPECT_EQ(profile.driver.equipedPlayAssists[0].id, ProfileDriver::kNoId) << "nothing lent stays equipped";
}

// The pop-up's own update notices the energy and closes the prompt, recording kRebuild. The
// sequencer's next update then builds the free prompt in its place.
TEST_F(UiResults, EnergyBackUnderTheGemsPromptReplacesItByTheFreeOne) {
  promptDue(0);
  results.start();
  run();
  ASSERT_STREQ(shown().textKey, "lng_retry_gems_alt");
  // A first update without energy shows that time passing alone does not replace the prompt.
  popups.update(0.1f);
  EXPECT_EQ(results.retryChoice, UiResultsSequencer::kWaiting) << "no energy yet";
  profile.driver.setEnergy(-1, 1);
  popups.update(0.1f);
  EXPECT_EQ(results.retryChoice, UiResultsSequencer::kRebuild);
  EXPECT_EQ(popups.shown(), nullptr);
  // The lent assist goes with the gems prompt, so the free prompt that follows does not count it
  // in a price.
  EXPECT_EQ(profile.driver.equipedPlayAssists[0].id, ProfileDriver::kNoId);
  results.update();
  EXPECT_STREQ(shown().textKey, "lng_retry_base");
  EXPECT_EQ(results.retryChoice, UiResultsSequencer::kWaiting);
}

// The 9 gems less the price of 5 leave 4. The press refills the energy to 3 at once, and the retry
// takes one at the sequencer's next update. The 4 gems left are too few for a second retry, which
// the last part of the test relies on.
TEST_F(UiResults, GemsRetryRefillsEnergy) {
  promptDue(0);
  profile.experience.addResource(4, 9);
  results.start();
  run();
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.experience.getResource(4), 4u);
  EXPECT_EQ(profile.driver.getEnergy(-1), 3) << "refilled";
  results.update();
  EXPECT_EQ(results.state, 0);
  EXPECT_EQ(profile.driver.getEnergy(-1), 2) << "less the retry's";
  // short of gems the shortfall is recorded
  promptDue(0);
  results.start();
  run();
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.analytics.lastShortfallKind, 2);
  EXPECT_STREQ(profile.analytics.lastShortfallItem, "Retry");
}

} // namespace
