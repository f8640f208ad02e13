// op_results_daily in the real UI system on a fixed frame time: the calendar's days, the path of
// each kind of prize, the social bonus for a linked player (paid once, saved) and the offer with
// its sign-in, and the report made when the screen closes.
#include "../framework/recording_save_system.h"
#include "framework/input/game_pad_input_handler.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "overlay_test_world.h"
#include "overlays/op_effects.h"
#include "overlays/op_results_daily.h"
#include "progression/tables/daily_prize_table.h"
#include "ui/system/ui_facebook_flow.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_social_stand_ins.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
using Path = std::vector<uint32_t>;
// Child names of one day control. begin() registers a recording control under the hash of each, so
// a test can read every part of every day by name.
const char* const kDayParts[] = {"node", "bounce_anim", "present", "question", "icon", "perk", "tick_anim", "tick"};

// Fixture for the daily results: real day controls with recorded parts, a lead player to be paid,
// and a scripted social service and save system. won() and linked() set the scene, run() plays it
// and returns the sub-states.
class OpResultsDailyTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    for (const char* name : {"subStateTransitionOn", "subStateDelay", "subStatePresentTransitionOn", "subStatePresentTransitionOff",
                             "subStateTickBounce", "subStateFacebookTransitionOn", "subStateFacebookSwitch",
                             "subStateFacebookSwitchUp", "subStateFacebookAward", "subStateTransitionOff"})
      setNumber((std::string("ui.op_results_daily.") + name).c_str(), "0.1");
    // The offer's delay is five times the 0.1 s given to the other steps, long enough to be
    // measured in frames and to be interrupted by a sign-in.
    setNumber("ui.op_results_daily.subStateFacebookDelay", "0.5");
    setNumber("ui.op_results_daily.alphaFacebookDisabled", "0.4");
    setNumber("ui.mp_event_select.dailyChallengeInactiveAlpha", "0.5");
    setInt("tutorials.dailyChallengeFacebookAward", "25");
    lead = players.createLeadPlayer();
    // The cap is far above anything paid here, so a payment shows in full when the coins before
    // and after are compared.
    players.tables().caps[kStars] = 100000;
  }
  void TearDown() override {
    players.removeAllPlayers();
    OverlayTestWorld::TearDown();
  }
  void begin() {
    start();
    for (const char* name : {"text_continue", "daily_day5_unhighlight", "daily_day1_highlight", "daily_day3_highlight",
                             "facebook_background", "facebook_background_disabled", "facebook_value_text_disabled"})
      named[name] = &bind(OverlayPageManager::kResultsDaily, name);
    // Builds day1_prize to day5_prize with ids 4000 to 4004. The index d counts from zero, the
    // names from one.
    for (int d = 0; d < 5; ++d) {
      auto day = std::make_unique<UiControlDailyPrize>(&services);
      const std::string name = "day" + std::to_string(d + 1) + "_prize";
      EXPECT_EQ(day->loadProperties(records.make("CDPC", {{"id", 4000u + uint32_t(d)}, {"controlId", KtHash::djb2(name.c_str())}})), 0);
      day->setParentLink(&screenOf(OverlayPageManager::kResultsDaily));
      (void)day->onLoaded();
      for (const char* part : kDayParts) {
        // The day keeps a pointer to the part, so parts is a deque: adding at its end leaves
        // existing elements where they are, while a growing vector would move them.
        parts.emplace_back(&services);
        day->registerChild(KtHash::djb2(part), &parts.back());
        dayPart[d][part] = &parts.back();
      }
      days.push_back(std::move(day));
    }
  }
  UiRaceResult& result() { return UiFlowManager::instance()->raceResult; }
  OP_ResultsDaily* daily() { return overlay<OP_ResultsDaily>(OverlayPageManager::kResultsDaily); }
  // The day counts from zero, so won(2, ...) is day 3. The whole result is reset first, which
  // clears whatever an earlier case left.
  void won(int32_t day, int32_t kind, int32_t value) {
    result() = UiRaceResult();
    result().challengeRace = result().challengePassed = 1;
    result().dailyDay = day, result().dailyPrizeKind = kind, result().dailyPrizeValue = value;
  }
  void linked(bool signedIn) {
    // Two separate facts: the profile remembers that the player has linked an account, while the
    // service says whether a session is signed in now.
    lead->profile->tutorials.set(ProfileTutorials::kHasPlayerLinkedFacebook, true);
    service.signedIn = signedIn;
  }
  // The sub-states entered since the last call, until idle or until stop is entered.
  Path run(uint32_t stop = 99, int limit = 600) {
    // Opens the screen only when it is idle, so a second call carries on from where the last one
    // stopped. The default stop of 99 matches none of the sub-states seen here.
    if (daily()->getState() == UiPage::kIdle) overlays().showOverlay(OverlayPageManager::kResultsDaily);
    for (int i = 0; i < limit && daily()->getState() != UiPage::kIdle && daily()->getSubState() != stop; ++i) frame(1.0f / 60.0f);
    Path seen;
    // Sub-states are taken from the log and not polled, so one that begins and ends inside a
    // single frame is still listed. The cursor read persists between calls, which is why each call
    // returns only new entries.
    const std::vector<KtLogLine> lines = log.lines();
    for (; read < lines.size(); ++read) {
      unsigned s = 0;
      // sscanf returns 1 only when the line has this prefix and a number after it, so other log
      // lines are passed over.
      if (std::sscanf(lines[read].text.c_str(), "op_results_daily: sub-state %u", &s) == 1) seen.push_back(s);
    }
    return seen;
  }
  bool shown(const char* name) { return named[name]->getShown() != 0; }
  uint32_t coins() const { return lead->profile->experience.getResource(kStars); }

  KtCaptureLog log;
  size_t read = 0;
  ScriptedFacebook service;
  RecordingSaveSystem saves;
  PlayersSystem players;
  Player* lead = nullptr;
  std::map<std::string, RecordingControl*> named;
  std::vector<std::unique_ptr<UiControlDailyPrize>> days;
  std::deque<RecordingControl> parts;
  std::map<std::string, RecordingControl*> dayPart[5];
};
}  // namespace

TEST_F(OpResultsDailyTest, TheCalendarHighlightsTodayTicksTheDaysBeforeAndKeepsTheLastDayUnticked) {
  begin();
  for (int32_t today = 0; today < 5; ++today) {
    won(today, kDailyCoins, 100);
    overlays().showOverlay(OverlayPageManager::kResultsDaily);
    // A frame of no length: the calendar's look is checked before any of its timed steps has
    // advanced.
    frame(0.0f);
    EXPECT_EQ(shown("daily_day5_unhighlight"), today != 4) << "day " << today + 1;
    EXPECT_EQ(shown("daily_day1_highlight"), today == 0) << today;
    EXPECT_EQ(shown("daily_day3_highlight"), today == 2) << today;
    for (int32_t d = 0; d < 5; ++d) {
      // Strictly before today: on day 3 only days 1 and 2 are ticked, and today's own tick is
      // still to come. The fifth day comes before no other, so it has none in any pass.
      EXPECT_EQ(dayPart[d]["tick"]->getShown() != 0, d < today) << "day " << d + 1 << " on day " << today + 1;
      // 0.5 is the inactive alpha set in SetUp; only today's icon is fully opaque.
      EXPECT_FLOAT_EQ(dayPart[d]["icon"]->alpha, d == today ? 1.0f : 0.5f) << d;
    }
    EXPECT_EQ(dayPart[4]["icon"]->overrideName, DailyPrizeTable::getDayColourName(4));
    run();
    ASSERT_EQ(daily()->getState(), UiPage::kIdle);
  }
}

TEST_F(OpResultsDailyTest, EachPrizeRunsItsPathAndOnlyAPerkOpensThePerkCard) {
  begin();
  // Sub-state 6, the perk card, is absent from all three paths. The player is not linked, so each
  // path passes through 8, the offer, and none reaches the award.
  const struct {
    const char* name;
    int32_t kind, value;
    Path path;
  } cases[] = {
      {"coins", kDailyCoins, 300, {0, 1, 2, 3, 4, 5, 7, 8, 14, 15}},
      {"gems", kDailyGems, 2, {0, 1, 2, 3, 4, 5, 7, 8, 14, 15}},
      {"a driver", kDailyDriver, 3, {0, 1, 2, 3, 4, 5, 7, 8, 14, 15}},
  };
  for (const auto& c : cases) {
    won(2, c.kind, c.value);
    EXPECT_EQ(run(), c.path) << c.name;
  }
  won(1, kDailyPerk, 42);
  EXPECT_EQ(run(OP_ResultsDaily::kPerkInfo), (Path{0, 1, 2, 3, 4, 5, 6}));
  OverlayPage* card = overlay(OverlayPageManager::kPerkInfo);
  ASSERT_NE(card->getState(), UiPage::kIdle) << "the perk card is up";
  // Twenty frames are a third of a second, more than three of the 0.1 s steps, so what holds the
  // sub-state is the open card and not a timer.
  frames(20, 1.0f / 60.0f);
  EXPECT_EQ(daily()->getSubState(), OP_ResultsDaily::kPerkInfo) << "and waited for";
  card->transitionOff(-1, 1);
  // The overlay was never idle, so run() resumes it and the path starts after the perk card
  // instead of at 0.
  EXPECT_EQ(run(), (Path{7, 8, 14, 15}));
}

// The prize shown is the completed challenge's report, with the bonus a linked player is due,
// then its day's report; nothing is reported before the prize.
TEST_F(OpResultsDailyTest, ThePrizeShownReportsTheCompletedChallengeThenItsDay) {
  begin();
  const auto reports = [this] {
    std::vector<std::string> out;
    // The prefix "Analytics: " is 11 characters long, so the event's name starts at 11 and runs to
    // the next space. Comparing rfind with 0 accepts only lines that begin with the text.
    for (const KtLogLine& line : log.lines())
      if (line.text.rfind("Analytics: MONE_DailyChallenge", 0) == 0) out.push_back(line.text.substr(11, line.text.find(' ', 11) - 11));
    return out;
  };
  // The unlinked case must come first, since linked(true) marks the profile and nothing in the
  // loop takes the mark away again.
  const struct {
    bool linked;
    const char* bonus;
  } cases[] = {{false, "FBBonus^0^"}, {true, "FBBonus^25^"}};
  for (const auto& c : cases) {
    if (c.linked) linked(true);
    lead->profile->stats.currentDay = 3;
    won(2, kDailyCoins, 300);
    // The cursor must go back to 0 together with the clearing; an old cursor would lie past the
    // end of the new log and run() would miss sub-states.
    log.clear(), read = 0;
    run(OP_ResultsDaily::kPresentOn);
    EXPECT_TRUE(reports().empty()) << "the calendar reports nothing";
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{"MONE_DailyChallengeCompleted", "MONE_DailyChallengeDay3"}));
    EXPECT_TRUE(log.contains(c.bonus)) << c.bonus;
  }
}

// The prize's burst goes where today's prize node is drawn: its screen position (a quarter of the
// screen left of the centre) is the layout point 1280 x 16/9 / 4 left of the centre.
TEST_F(OpResultsDailyTest, ThePrizesBurstIsPostedWhereTodaysNodeIsDrawn) {
  begin();
  dayPart[2]["node"]->placed = true;
  // won(2, ...) makes the third day today's, so it is the node of day 3 that is given a position.
  dayPart[2]["node"]->screenPosition = KtVector4{0.25f, 0.75f, 0.0f, 0.0f};
  won(2, kDailyCoins, 300);
  run(OP_ResultsDaily::kTick);
  const auto* effects = overlay<OP_Effects>(OverlayPageManager::kEffects);
  EXPECT_NEAR(effects->getPositionX(), -568.8889f, 0.01f) << "not 0.25 x 1280 from the left edge";
  run();
}

TEST_F(OpResultsDailyTest, ALinkedSignedInPlayerIsPaidTheBonusOnceWithoutTheOffer) {
  begin();
  linked(true);
  won(0, kDailyGems, 1);
  const uint32_t before = coins();
  // Zeroed just before the run, so that saves made while the world was set up do not count.
  saves.saves = 0;
  // The path goes from 7 directly to 12: a linked and signed-in player passes neither the offer
  // nor the sign-in steps.
  EXPECT_EQ(run(OP_ResultsDaily::kAward), (Path{0, 1, 2, 3, 4, 5, 7, 12}));
  EXPECT_FALSE(shown("text_continue")) << "no offer, no prompt";
  EXPECT_TRUE(shown("facebook_background"));
  EXPECT_FALSE(shown("facebook_background_disabled"));
  EXPECT_EQ(run(), (Path{14, 15}));
  // The 25 coins come from tutorials.dailyChallengeFacebookAward. The prize of this day is a gem,
  // so it does not alter the coin count.
  EXPECT_EQ(coins(), before + 25);
  EXPECT_EQ(saves.saves, 1) << "the bonus coins are saved";
  EXPECT_TRUE(log.contains("op_results_daily: daily result, bonus granted, sign-in not tried"));
}

TEST_F(OpResultsDailyTest, TheOfferEndsByItsDelayOrATapAndGrantsNothing) {
  begin();
  won(3, kDailyCoins, 100);
  const uint32_t before = coins();
  EXPECT_EQ(run(OP_ResultsDaily::kBonusOffer), (Path{0, 1, 2, 3, 4, 5, 7, 8}));
  EXPECT_TRUE(shown("facebook_background_disabled"));
  EXPECT_FALSE(shown("facebook_background"));
  EXPECT_FLOAT_EQ(named["facebook_value_text_disabled"]->alpha, 0.4f);
  EXPECT_EQ(named["facebook_value_text_disabled"]->text, "+25");
  EXPECT_TRUE(daily()->getSignInButton().isEnabled());
  EXPECT_TRUE(shown("text_continue"));
  int count = 0;
  while (daily()->getSubState() == OP_ResultsDaily::kBonusOffer && count < 100) frame(1.0f / 60.0f), ++count;
  // 0.5 s at 60 frames a second is 30 frames; the tolerance of one allows for the rounding of the
  // summed frame times.
  EXPECT_NEAR(count, 30, 1) << "the offer's half second";
  run();
  EXPECT_EQ(coins(), before);
  EXPECT_TRUE(log.contains("op_results_daily: daily result, bonus not granted, sign-in not tried"));
}

TEST_F(OpResultsDailyTest, AFailedSignInReturnsToTheOfferAndASuccessfulOnePaysTheBonus) {
  begin();
  UiFacebookFlow& social = ui.getFacebookFlow();
  won(1, kDailyCoins, 100);
  run(OP_ResultsDaily::kBonusOffer);
  daily()->signIn();
  ASSERT_EQ(daily()->getSubState(), OP_ResultsDaily::kLinking);
  social.state = 1;  // the sign-in runs
  frames(10, 1.0f / 60.0f);
  EXPECT_EQ(daily()->getSubState(), OP_ResultsDaily::kLinking) << "waits while the flow is busy";
  // The flow counts as finished only when its state is back at 0, and its result is then read to
  // choose between the offer and the bonus.
  social.state = 0, social.result = UiFacebookFlow::kSignInFailed;
  frame(1.0f / 60.0f);
  EXPECT_EQ(daily()->getSubState(), OP_ResultsDaily::kBonusOffer);
  EXPECT_TRUE(shown("facebook_background_disabled")) << "the disabled look stays";
  EXPECT_TRUE(shown("text_continue"));
  EXPECT_TRUE(daily()->getSignInButton().isEnabled());
  // a second try that links the player
  const uint32_t before = coins();
  daily()->signIn();
  // Set after signIn() and before the next frame, so that the first frame spent linking already
  // finds a finished, successful flow.
  social.state = 0, social.result = UiFacebookFlow::kSignedIn;
  linked(true);
  // The log is read from the last run() on: the first 9 is the failed try, 8 the return to the
  // offer, the second 9 the new try, and 10 to 12 lead to the payment.
  EXPECT_EQ(run(), (Path{9, 8, 9, 10, 11, 12, 14, 15}));
  EXPECT_EQ(coins(), before + 25);
  EXPECT_TRUE(log.contains("op_results_daily: daily result, bonus granted, sign-in tried"));
}
