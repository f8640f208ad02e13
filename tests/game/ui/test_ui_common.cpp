// The UI's shared helpers: the spinner and server-time clock on a test clock, perk collection,
// resuming a race, player colours, and the text, number and markup helpers.
#include "ui/common/ui_common.h"

#include "base/containers/kt_hashed_name.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/time/kt_time.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "platform/host/kt_network_time_source.h"
#include "support/kt_failing_pool.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_pause_blur.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_popup_queue.h"

#include "ui_test_cue_player.h"
#include "ui_test_overlays.h"
#include "ui_test_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Members are built in the order pool, bus, common and destroyed in reverse, so the object under
// test goes away before the bus it listens on, and the bus before the pool it was given. Keep that
// order when adding members.
class UiCommonTest : public ::testing::Test {
protected:
  // The time source is switched to a fixed test time before init, so the first request for the
  // server time is answered with 1700000000 and not with the machine's own clock.
  void SetUp() override {
    KtNetworkTimeSource::select("test");
    KtNetworkTimeSource::setTestTime(1700000000);
    common.init(1);
  }
  // Besides common, this undoes process-wide state: the developer offset, the chosen time source,
  // the UI flow phase, the page history and the event handlers. A test added here that changes
  // other shared state has to restore it too, or later tests start from it.
  void TearDown() override {
    UiCommon::setDeveloperTimeOffset(false, false, 0);
    common.shutdown();
    KtNetworkTimeSource::select("device");
    UiFlow::instance().phase = UiFlow::kBoot;
    MenuPageHistory::instance().reset();
    UiEvents::reset();
  }
  // n frames of dt seconds.
  void frames(int n, float dt, bool frontEnd) {
    // The time is passed as n separate updates because the clock and retry tests look for the
    // exact frame on which a limit is crossed.
    for (int i = 0; i < n; ++i) common.update(dt, frontEnd);
  }
  // The header must stay the first part of the struct: the bus gets its address together with the
  // size of the whole message, and the handler reads the player and the perk behind it. Tests look
  // at the result right after the call, so they rely on the message being handled before post
  // returns.
  void postPerk(int32_t perk) {
    struct {
      MessageRecord header;
      Player* player;
      int32_t perk;
    } message{{}, nullptr, perk};
    bus.post(&message.header, "PERKACQUIRED", sizeof(message));
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  UiCommon common;
};

TEST_F(UiCommonTest, ALongFrameLeavesTheSpinnerBelowOneTurn) {
  // With no tweakables loaded the spinner turns 6 radians a second. Ten seconds in one step must
  // wrap several turns at once: 60 - 9 * 6.2832 leaves about 3.451, which subtracting a single
  // turn would not reach.
  common.update(10.0f, false);  // 60 radians: nine and a half turns
  EXPECT_GE(common.spinnerAngle, 0.0f);
  EXPECT_LT(common.spinnerAngle, UiCommon::kTwoPi);
  EXPECT_NEAR(common.spinnerAngle, std::fmod(60.0f, UiCommon::kTwoPi), 1e-4f);
  // The matrix has to be built from the wrapped angle of the same update. The minus sign on the
  // second column's x fixes the direction of rotation.
  EXPECT_NEAR(common.spinnerMatrix.col[0].x, std::cos(common.spinnerAngle), 1e-6f);
  EXPECT_NEAR(common.spinnerMatrix.col[1].x, -std::sin(common.spinnerAngle), 1e-6f);
}

TEST_F(UiCommonTest, TheServerClockCountsFrameTimeAndDropsAfterAnHour) {
  // In the front end the first update asks at once; the answer comes with the poll.
  common.update(0.0f, true);
  EXPECT_EQ(common.timeRequest.getStartCount(), 1u);
  ASSERT_TRUE(common.hasServerTime());
  EXPECT_EQ(common.getServerTime(), 1700000000);
  // The frames add up to 2.5 s, and the clock reports the answer plus whole seconds, rounded down:
  // 1700000000 + 2. Quarter seconds are exact in binary, so no rounding blurs the limits tested
  // below.
  frames(10, 0.25f, true);
  EXPECT_EQ(common.getServerTime(), 1700000002) << "whole seconds of 2.5 s of frames";
  KtNetworkTimeSource::select("null");  // offline from now on
  // 2.5 s are already counted, so 3597 more give 3599.5, just inside the hour. The next frame
  // makes 3600.5 and the time is dropped. With the source offline no new answer can restart the
  // count in between.
  frames(3597, 1.0f, true);
  ASSERT_TRUE(common.hasServerTime()) << "3599.5 s";
  frames(1, 1.0f, true);
  EXPECT_FALSE(common.hasServerTime()) << "past 3600 s of frames the time is dropped";
  // Zero stands for an unknown time, so callers should ask hasServerTime() first.
  EXPECT_EQ(common.getServerTime(), 0);
  // Dropped, it asks again at once; unanswered, the front end asks every 180 s.
  common.update(0.0f, true);
  // The count is read after the update that asks again, so that request is already in it.
  // Comparing with this value and not with a fixed number keeps the checks independent of how many
  // requests the past hour started.
  const uint32_t asked = common.timeRequest.getStartCount();
  frames(179, 1.0f, true);
  EXPECT_EQ(common.timeRequest.getStartCount(), asked);
  frames(1, 1.0f, true);
  EXPECT_EQ(common.timeRequest.getStartCount(), asked + 1) << "180 s later";
  // Outside the front end only a request asks; it waits until 5 s have passed since the last.
  common.requestServerTime(0);
  // The previous request went out on the last front-end frame, so the wait runs from there: four
  // seconds are too few, the fifth lets the request through. The request made above stays pending
  // through these frames without being repeated.
  frames(4, 1.0f, false);
  EXPECT_EQ(common.timeRequest.getStartCount(), asked + 1);
  frames(1, 1.0f, false);
  EXPECT_EQ(common.timeRequest.getStartCount(), asked + 2) << "the retry after 5 s";
  // The source must be answering again before the foreground event, since the check that follows
  // expects a time after a single update. That update has zero length and is outside the front
  // end, so neither the 180 s interval nor the 5 s wait can explain the new request.
  KtNetworkTimeSource::select("test");
  common.onApplicationEvent(2);  // back to the foreground: asks at once
  common.update(0.0f, false);
  EXPECT_TRUE(common.hasServerTime());
}

TEST_F(UiCommonTest, PerksAreCollectedDuringAPurchaseAndRecordedOtherwise) {
  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  // The posted perks carry a null player, so whatever gets recorded has to land in the lead
  // player's profile.
  lead.profile = &profile;
  players.setLeadPlayer(&lead);
  common.startPerkCollection();
  // Seven perks are posted for six places. Perks 1 to 6 fill them in order, so the last place
  // holds 6, and the profile's counter stays at 0 because collecting replaces recording.
  for (int32_t perk = 1; perk <= 7; ++perk) postPerk(perk);
  EXPECT_EQ(common.collectedPerkCount, 6) << "the seventh is ignored";
  EXPECT_EQ(common.collectedPerks[5], 6);
  EXPECT_EQ(profile.unlocks.perkSlotId, 0u);
  common.finishPerkCollection();
  postPerk(40);
  // With collection finished, perk 40 goes to the profile: it is written at index 0 and the
  // counter moves on to 1. This is an ASSERT because the next line reads the entry just written.
  ASSERT_EQ(profile.unlocks.perkSlotId, 1u);
  EXPECT_EQ(profile.unlocks.perkUnlocks[0], 40u);
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  NetworkMessaging::install(&local);
  // This confirms that the two stations on the hub count as an active session. Without it, the
  // unchanged counter below could pass for the wrong reason.
  ASSERT_TRUE(NetworkMessaging::get().isSessionActive());
  postPerk(41);
  EXPECT_EQ(profile.unlocks.perkSlotId, 1u) << "in a network session none is recorded";
  // The installed object and the lead player are locals of this test, so both global references
  // are cleared before they go out of scope.
  NetworkMessaging::install(nullptr);
  players.setLeadPlayer(nullptr);
}

TEST_F(UiCommonTest, ResumingARaceFromThePausePageOnlyReturnsToTheGame) {
  int unpaused = 0;
  struct Counter {
    int* count;
    void on() { ++*count; }
  } counter{&unpaused};
  UiEvents::addHandler("RaceUnpause", UiEvents::Handler::fromMember(&counter, &Counter::on));
  // The race's blur, on while the game is paused.
  struct Blur : UiPauseBlur {
    void startPauseBlur() override { active = true; }
    void endPauseBlur() override { active = false; }
    bool active = true;
  } blur;
  common.setEnvironment(&blur);
  UiTestCuePlayer player;  // its call log shows the unpause cue (301)
  UiAudioCues cues;
  cues.attach(&player);
  // The lambda keeps its own position in the call log, so each call counts the unpause cues posted
  // since the previous call. It has to run exactly once per case; a second call in the same case
  // would return 0.
  auto unpauseCues = [&player, first = 0u]() mutable {
    int count = 0;
    for (; first < player.getCallCount(); ++first)
      if (player.getCall(first)->call == UiTestCuePlayer::Call::Post && player.getCall(first)->events[0] == 301) ++count;
    return count;
  };
  UiFlow::instance().phase = UiFlow::kRace;
  MenuPageHistory& pages = MenuPageHistory::instance();
  UiTestOverlays overlays;
  const int32_t kWatched[] = {UiOverlays::kHelp, UiOverlays::kImageTutorial, UiOverlays::kBackingFade};
  // Each row gives the page on top when the race resumes, how often the unpause event and its cue
  // must come, whether the blur must end, and which watched overlays must disappear. Overlays not
  // listed must stay on screen. Page 9 stands for a page without special handling: it gets the
  // full unpause, while the pause page, the in-game tutorial and the game page do not.
  const struct {
    int32_t page;
    int expectedUnpause;
    bool blurOff;
    std::vector<int32_t> overlaysHidden;
  } cases[] = {
      {MenuPageHistory::kPause, 0, false, {}},
      {MenuPageHistory::kInGameTutorial, 0, false, {UiOverlays::kHelp, UiOverlays::kImageTutorial}},
      {9, 1, true, {UiOverlays::kBackingFade}},
      {MenuPageHistory::kGame, 0, false, {}},
  };
  // boot, loading and the game page below; the page-less history lands a move at the next update
  const int32_t race[] = {MenuPageHistory::kBoot, MenuPageHistory::kLoading, MenuPageHistory::kGame};
  // Builds the page stack afresh, with an update after each move so that it lands before the next
  // one is asked for. The lambda returns nothing because ASSERT macros need a void function; a
  // failed one leaves the lambda and not the test.
  auto raceHistory = [&](int32_t top) {
    pages.reset();
    (void)pages.replaceStack(race, 3);
    pages.update(0.0f);
    if (top != MenuPageHistory::kGame) pages.pushPage(top), pages.update(0.0f);
    ASSERT_EQ(pages.getCurrentPageIndex(), top);
  };
  for (const auto& c : cases) {
    // An earlier case may have hidden some of these overlays and ended the blur, so overlays,
    // counter and blur are all set again before each case.
    for (int32_t index : kWatched) overlays.showOverlay(index);
    raceHistory(c.page);
    unpaused = 0;
    blur.active = true;
    common.resumeRace();
    // resumeRace() asks for the page change, and this update carries it out. The current page
    // can't be checked before it.
    pages.update(0.0f);
    EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kGame) << c.page;
    EXPECT_EQ(unpaused, c.expectedUnpause) << c.page;
    EXPECT_EQ(unpauseCues(), c.expectedUnpause) << c.page;
    EXPECT_EQ(blur.active, !c.blurOff) << c.page << ": the pause blur in a race";
    for (int32_t index : kWatched) {
      const bool hidden = std::find(c.overlaysHidden.begin(), c.overlaysHidden.end(), index) != c.overlaysHidden.end();
      EXPECT_EQ(overlays.isOverlayOnScreen(index), !hidden) << c.page << ", overlay " << index;
    }
  }
  // A push queued towards another page is dropped; one towards the game page stays.
  for (const int32_t queued : {20, static_cast<int32_t>(MenuPageHistory::kGame)}) {
    raceHistory(MenuPageHistory::kPause);
    // No update follows the push, so it is still pending when resumeRace() runs. Page 20 would
    // cover the game after resuming, so the pending entry becomes -1, which means none. A push of
    // the game page already leads to the right place and is kept.
    pages.pushPage(queued);
    ASSERT_EQ(pages.getPendingPush(), queued);
    common.resumeRace();
    EXPECT_EQ(pages.getPendingPush(), queued == MenuPageHistory::kGame ? queued : -1) << queued;
  }
  UiCallLog::s_recording = false;
  UiCallLog::s_calls.clear();
  // The same pause page is on top, but the flow is in the front end, so resumeRace() must leave
  // the history alone even after an update.
  UiFlow::instance().phase = UiFlow::kFrontEnd;
  raceHistory(MenuPageHistory::kPause);
  common.resumeRace();
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kPause) << "only in a race";
  // The blur is a local of this test while common lives on until TearDown, so the pointer is
  // withdrawn first.
  common.setEnvironment(nullptr);
}

TEST_F(UiCommonTest, TheDeveloperOffsetShiftsBothClocks) {
  common.update(0.0f, true);
  ASSERT_EQ(common.getServerTime(), 1700000000);
  // The arguments are enabled, subtract and seconds. The first call adds an hour, the later one
  // with both flags set takes a day away, and with the first flag off the other two have no
  // effect.
  UiCommon::setDeveloperTimeOffset(true, false, 3600);
  EXPECT_EQ(common.getServerTime(), 1700003600);
  const int32_t device = KtTime::getSeconds();
  // The device clock is read twice, once here and once inside getCurrentTime(), and may tick
  // between the reads. A difference of 3600 or 3601 is therefore accepted.
  EXPECT_GE(common.getCurrentTime() - device, 3600);
  EXPECT_LE(common.getCurrentTime() - device, 3601);
  UiCommon::setDeveloperTimeOffset(true, true, 86400);
  EXPECT_EQ(common.getServerTime(), 1700000000 - 86400);
  UiCommon::setDeveloperTimeOffset(false, true, 86400);
  EXPECT_EQ(common.getServerTime(), 1700000000) << "disabled, the offset is not applied";
}

TEST_F(UiCommonTest, SignInAndSaveMessagesReachTheProfileAndThePopUps) {
  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  lead.profile = &profile;
  // Builds a message whose first two payload bytes vary. For the sign-in message the first byte is
  // the signed-in state; for the save message the pair 1, 0 raises nothing and 0, 1 raises the
  // incompatible-save pop-up.
  auto post = [&](const char* name, uint8_t first, uint8_t second) {
    struct {
      MessageRecord header;
      uint8_t bytes[4];
    } message{{}, {first, second, 0, 0}};
    bus.post(&message.header, name, sizeof(message));
  };
  post("SignInGameCentreStateChanged", 1, 0);  // no lead player yet: nothing
  players.setLeadPlayer(&lead);
  post("SignInGameCentreStateChanged", 0, 0);
  EXPECT_FALSE(profile.tutorials.get(ProfileTutorials::kHasPlayerLinkedGameCenter)) << "not signed in";
  post("SignInGameCentreStateChanged", 1, 0);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasPlayerLinkedGameCenter));
  UiPopupRequester requester;
  UiPopupQueue popups(bus);
  post("SaveLoadingFinished", 1, 0);
  EXPECT_TRUE(popups.received.empty()) << "a compatible save raises nothing";
  post("SaveLoadingFinished", 0, 1);
  // The size is asserted before the first element is read, so a missing pop-up ends the test
  // instead of indexing an empty list.
  ASSERT_EQ(popups.received.size(), 1u);
  EXPECT_STREQ(popups.received[0]->textKey, "lng_system_save_game_incompatible");
  // Shut down, the object hears nothing more.
  common.shutdown();
  post("SaveLoadingFinished", 0, 1);
  EXPECT_EQ(popups.received.size(), 1u);
  UiCallLog::s_recording = false;
  // The play-assist flags are cleared on construction and on request.
  profile.driver.assistsPaid = profile.driver.assistsCancelled = 1;
  {
    // Constructing a second object is enough to clear the flags, and it does so through the lead
    // player's profile. Creating a UiCommon while a profile is in use therefore changes that
    // profile.
    UiCommon another;
    EXPECT_EQ(profile.driver.assistsPaid, 0);
    EXPECT_EQ(profile.driver.assistsCancelled, 0);
  }
  profile.driver.assistsPaid = 1;
  UiCommon::clearPlayAssistFlags();
  EXPECT_EQ(profile.driver.assistsPaid, 0);
  players.setLeadPlayer(nullptr);
  common.init(1);  // TearDown shuts down again
}

TEST_F(UiCommonTest, ColoursFrameTimesAndMatrices) {
  uint32_t colour = 0;
  // Players 4 and -1 are outside the colour table, and player 0 is inside it but has no value
  // loaded. The colour is zeroed on every pass, so a white left by the previous player can't
  // satisfy the check.
  for (int32_t player : {4, -1, 0}) {
    colour = 0;
    UiCommon::getPlayerColour(colour, player);
    EXPECT_EQ(colour, 0xFFFFFFFFu) << player << " (no tweakables loaded: white)";
  }
  // Frame numbers become seconds at 60 frames a second: frame 50 gives about 0.833 and frame 70
  // about 1.167. A state or marker index past its table gives 0 and not an error.
  EXPECT_FLOAT_EQ(UiCommon::getStateFrameTime(5), 50.0f / 60.0f);
  EXPECT_EQ(UiCommon::getStateFrameTime(6), 0.0f);
  EXPECT_FLOAT_EQ(UiCommon::getMarkerFrameTime(0), 70.0f / 60.0f);
  EXPECT_EQ(UiCommon::getMarkerFrameTime(7), 0.0f);
  EXPECT_FLOAT_EQ(UiCommon::getFrameTime(7), 70.0f / 60.0f);
  KtMatrix4 from, to, out;
  to.col[3] = {10.0f, 20.0f, 30.0f, 1.0f};
  // A quarter of the way from a y translation of 0 to one of 20 is 5.
  UiCommon::lerpMatrix(out, from, to, 0.25f);
  EXPECT_FLOAT_EQ(out.col[3].y, 5.0f);
  KtRandom random(5);
  // With a spread of 0.5, the mean of 2000 draws has a standard error of about 0.5 / 44.7 = 0.011,
  // so a tolerance of 0.05 is more than four times that. The fixed seed makes the run repeatable.
  double sum = 0.0;
  for (int i = 0; i < 2000; ++i) sum += UiCommon::gaussianRandom(random, 3.0f, 0.5f);
  EXPECT_NEAR(sum / 2000.0, 3.0, 0.05);
}

TEST(UiCommonText, NumbersAndKeys) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rows cover the limits of the formatting. Kind 2 shows two decimals and a dash for zero or
  // NaN. Whole numbers are cut and not rounded, so 12345.9 gives 12 345. Negative values become 0
  // and huge ones stop at the largest unsigned 32-bit value. Groups are separated from 10000 up,
  // so 9999 stays in one piece.
  const struct {
    float value;
    int32_t kind;
    const char* expected;
  } values[] = {{0.0f, 2, " - "},       {nan, 2, " - "},          {3.14159f, 2, "3.14"}, {12345.9f, 0, "12 345"},
                {-5.0f, 0, "0"},        {9999.0f, 0, "9999"},     {10000.0f, 1, "10 000"}, {1234567.0f, 0, "1 234 567"},
                {7.0f, 3, "..."},       {1e20f, 0, "4 294 967 295"}};
  for (const auto& v : values) {
    char text[32];
    UiCommon::formatValue(text, sizeof(text), v.value, v.kind);
    EXPECT_STREQ(text, v.expected) << v.value << " kind " << v.kind;
  }
  char cut[4];
  // Four bytes hold three characters and the terminator, so "1 234 567" is cut to "1 2", with the
  // separator counted as a character.
  UiCommon::formatGroupedInteger(cut, sizeof(cut), 1234567);
  EXPECT_STREQ(cut, "1 2");
  EXPECT_STREQ(UiCommon::getDifficultyKey(2), "lng_fe_hard");
  // An index past the table gives null here and for the slot keys and action glyphs, so callers
  // have to check before using the text.
  EXPECT_EQ(UiCommon::getDifficultyKey(3), nullptr);
  EXPECT_STREQ(UiCommon::getPlayerSlotKey(4), "lng_fe_lobby_empty_slot");
  EXPECT_EQ(UiCommon::getPlayerSlotKey(5), nullptr);
  EXPECT_STREQ(UiCommon::getActionGlyph(3, nullptr), "x");
  EXPECT_EQ(UiCommon::getActionGlyph(4, nullptr), nullptr);
  UiCommon common;
  EXPECT_STREQ(common.getGemsAwardedText(0), "lng_gems_awarded") << "no localiser: the key, plural for 0";
  EXPECT_STREQ(common.getGemsAwardedText(1), "lng_gem_awarded");
  EXPECT_EQ(common.findLocalisation("lng_laptime"), nullptr);
}

TEST(UiCommonText, MarkupRewrites) {
  const uint32_t name = KtKeyHash::text("name"), count = KtKeyHash::text("count");
  // The name's hash is listed twice and the middle text is null. Both matching texts are written
  // in table order at the one placeholder, giving "Ann" and then "!", while [count] keeps its
  // brackets because its text is null.
  const uint32_t hashes[] = {name, count, name};
  const char* const texts[] = {"Ann", nullptr, "!"};
  char out[128];
  struct Case {
    const char* what;
    std::string got;
    const char* expected;
  };
  // The rewrites share one output buffer, so each result is copied into a string before the next
  // runs. Keeping pointers to the buffer would leave every case showing the last result.
  auto run = [&](auto&& rewrite) {
    rewrite();
    return std::string(out);
  };
  // Bold markup takes the closing text before the opening one, so "{s:h}" opens and "{s:t}"
  // closes. Plain brackets put the replacement at the first pair and delete later pairs, which is
  // why "a [1] b [2] c" keeps two spaces before the c. The pair version uses its second text for
  // every later pair. The glyph gets an extra space in front and the base style again behind it.
  const Case cases[] = {
      {"bold", run([&] { UiCommon::applyBoldMarkup("a [b]big[/b] [x] win", out, sizeof(out), "{s:t}", "{s:h}"); }),
       "a {s:h}big{s:t} [x] win"},
      {"a tag left open", run([&] { UiCommon::applyBoldMarkup("go [b", out, sizeof(out), "C", "O"); }), "go O"},
      {"an unknown tag left open", run([&] { UiCommon::applyBoldMarkup("go [xy", out, sizeof(out), "C", "O"); }), "go [xy]"},
      {"a first ] is the name", run([&] { UiCommon::applyBoldMarkup("[]]", out, sizeof(out), "C", "O"); }), "[]]"},
      {"placeholder", run([&] { UiCommon::substitutePlaceholder("hi [name], [name]", name, "Bo", out, sizeof(out)); }),
       "hi Bo, Bo"},
      {"null replacement", run([&] { UiCommon::substitutePlaceholder("hi [name]", name, nullptr, out, sizeof(out)); }),
       "hi [name]"},
      {"table, in order", run([&] { UiCommon::substitutePlaceholders("[name] [count]", 3, hashes, texts, out, sizeof(out)); }),
       "Ann! [count]"},
      {"brackets", run([&] { UiCommon::substituteBrackets("a [1] b [2] c", "X", out, sizeof(out)); }), "a X b  c"},
      {"empty replacement", run([&] { UiCommon::substituteBrackets("a [1] b [2]", "", out, sizeof(out)); }), "a  b "},
      {"unclosed bracket", run([&] { UiCommon::substituteBrackets("a [1", "X", out, sizeof(out)); }), "a X"},
      {"pair", run([&] { UiCommon::substituteBracketsPair("[]1[]2[]", "F", "L", out, sizeof(out)); }), "F1L2L"},
      {"glyph", run([&] { UiCommon::insertStyledGlyph("press [] now", "Y", out, sizeof(out), "base", "icon"); }),
       "{s:base}press  {s:icon}Y{s:base} now"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Fixed: results and tag names longer than the working buffers are cut and terminated; nothing
// is written past a buffer.
TEST(UiCommonText, LongTextsAndTagsAreCutNeverOverrun) {
  const std::string longText(3000, 'a');
  const std::string longTag = "[" + std::string(200, 'n') + "]";
  char out[2048];
  // The fill character makes a write past the allowed end visible. The destination is larger than
  // the working buffer, so the text is cut by the working buffer at kWorkBuffer - 1 characters
  // plus the terminator, and the byte after those must still be '#'.
  std::memset(out, '#', sizeof(out));
  UiCommon::substituteBrackets(longText.c_str(), "X", out, sizeof(out));
  EXPECT_EQ(std::strlen(out), UiCommon::kWorkBuffer - 1);
  EXPECT_EQ(out[UiCommon::kWorkBuffer], '#');
  UiCommon::applyBoldMarkup(longTag.c_str(), out, sizeof(out), "C", "O");
  // Only the tag's name is shortened: an unknown tag is written back with both of its brackets
  // around the first kMaxTagName characters.
  EXPECT_EQ(std::string(out), "[" + std::string(UiCommon::kMaxTagName, 'n') + "]");
  char small[8];
  std::memset(small, '#', sizeof(small));
  // The size passed is 6 although the array has 8 bytes. Five characters and the terminator fit,
  // so "abcFIRST..." stops at "abcFI", and the seventh byte shows whether the limit was respected.
  UiCommon::substituteBracketsPair("abc[]def[]ghi", "FIRST", "LATER", small, 6);
  EXPECT_STREQ(small, "abcFI");
  EXPECT_EQ(small[6], '#');
  UiCommon::insertStyledGlyph("[]", std::string(500, 'g').c_str(), out, sizeof(out), "b", "s");
  EXPECT_LT(std::strlen(out), 200u) << "the styled piece is limited to 127 characters";
}

// Three drivers: Ace (type 0) and Cleo (type 4) with liveries that have pictures, Moe (type 0)
// whose livery is missing from the database.
class UiImagesTest : public ::testing::Test, public UiTestValues {
protected:
  // The game values must be complete before the database loads them, because the driver entries
  // are built from them here. Entries come out in the order of the names, so index 0 is Ace, 1 is
  // Cleo and 2 is Moe.
  void SetUp() override {
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    collection("driver_info", "DriverInfo", {"Ace", "Cleo", "Moe"});
    const char* const liveries[] = {"suitA", "suitC", "suitGone"};
    for (int i = 0; i < 3; ++i) {
      set(instance("driver_info", "DriverInfo", i) + ".DriverLivery", liveries[i]);
      set(instance("driver_info", "DriverInfo", i) + ".KartLivery", "kartA");
    }
    collection("driver_liveries", "DriverLivery", {"suitA", "suitC"});
    set(instance("driver_liveries", "DriverLivery", 0) + ".UiTexture", "ace_suit");
    set(instance("driver_liveries", "DriverLivery", 1) + ".UiTexture", "cleo_suit");
    collection("kart_liveries", "KartLivery", {"kartA"});
    set(instance("kart_liveries", "KartLivery", 0) + ".UiTexture", "kart_a");
    database = std::make_unique<Database>(&pool);
    database->load(values.get());
    const DatabaseTypeTable* drivers = database->findTable(&DriverInfoDatabaseEntry::s_typeInfo);
    ASSERT_NE(drivers, nullptr);
    ASSERT_EQ(drivers->entries.count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) driver[i] = static_cast<DriverInfoDatabaseEntry*>(drivers->entries[i]);
    // The types are written straight into the loaded entries, so this has to come after load().
    driver[0]->Type = 0, driver[1]->Type = DriverInfoDatabaseEntry::kTypeOwnName, driver[2]->Type = 0;
  }
  // The database goes before the values it was loaded from, and both before the pool is checked
  // for leaks. The values pointer is inherited, so without this reset it would outlive the pool,
  // which is a member of this class.
  void TearDown() override {
    database.reset();
    values.reset();
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  // Shows the three fields in one string. A null pointer prints as "-" and an empty text as
  // nothing, so the expectations can tell an unwritten field from one set to "".
  static std::string show(const UiImageRef& r) {
    auto text = [](const char* s) { return std::string(s != nullptr ? s : "-"); };
    return text(r.silhouette) + " " + text(r.folder) + " " + text(r.image);
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<Database> database;
  DriverInfoDatabaseEntry* driver[3] = {};
};

// Each driver holds the energy its driver-info entry gives ("EnergySlots"): the profile's
// capacity, clamped into the byte the profile keeps, none without the value. Read when the
// players system starts, after the database is built.
TEST(PlayersSystemTables, EachDriverHoldsTheEnergyItsEntryGives) {
  struct Values : UiTestValues {
    void build() {
      values = std::make_unique<GameValueDatabase>(&pool, nullptr);
      collection("driver_info", "DriverInfo", {"Ace", "Cleo", "Moe"});
      set(instance("driver_info", "DriverInfo", 0) + ".EnergySlots", "3", GameValueCode::kInt);
      set(instance("driver_info", "DriverInfo", 1) + ".EnergySlots", "300", GameValueCode::kInt);
      database = std::make_unique<Database>(&pool);
      database->load(values.get());
    }
    ~Values() {
      database.reset();
      values.reset();  // before the pool they live in
    }
    KtFailingPool pool{KtMemorySystem::getDefault()};
    std::unique_ptr<Database> database;
  } data;
  data.build();
  PlayersSystem players;
  // The players system is handed no database, so the one built above must already exist when
  // activation reads the drivers' energy.
  players.activate();
  const ProfileTables& tables = players.tables();
  EXPECT_EQ(tables.driverCount, 3u);
  EXPECT_EQ(tables.energyCapacity[0], 3);
  // 300 is held at 127, the largest value of a signed byte. Storing it without the clamp would
  // wrap it to 44.
  EXPECT_EQ(tables.energyCapacity[1], 127) << "the profile keeps energy in a byte";
  EXPECT_EQ(tables.energyCapacity[2], 0) << "no value, no energy";
  PlayerProfile profile{&tables};
  EXPECT_EQ(profile.driver.getEnergy(0), 3) << "a new profile starts full";
  EXPECT_EQ(profile.driver.getMaxEnergy(0), 3);
}

// The resources' caps come from the "unlocks.resources" rows by name; a resource without its row
// (or with a cap below 1) is held at 0, so a Stars or Gems grant is kept only with its row.
TEST(PlayersSystemTables, EachResourceIsCappedByItsNamedRow) {
  struct Values : UiTestValues {
    void build() {
      values = std::make_unique<GameValueDatabase>(&pool, nullptr);
      collection("unlocks.resources", "Resource", {"gems", "Stars", "experience", "maxnoofspecialevents"});
      const char* const caps[4] = {"500", "99999", "1000", "-3"};
      // Resources are matched by instance name and not by position, and the rows are deliberately
      // in another order than the expectations below. The -3 exercises the rule that a cap below 1
      // counts as none.
      for (int i = 0; i < 4; ++i) set(instance("unlocks.resources", "Resource", i) + ".cap", caps[i], GameValueCode::kInt);
    }
    ~Values() { values.reset(); }
    KtFailingPool pool{KtMemorySystem::getDefault()};
  } data;
  data.build();
  PlayersSystem players;
  ASSERT_EQ(players.initialise(), 0);
  const ProfileTables& tables = players.tables();
  const struct {
    uint32_t resource;
    uint32_t cap;
    const char* why;
  } expected[] = {{kLicense, 0, "no row"},
                  {kExperience, 1000, "experience"},
                  {kActualExperience, 1000, "the same row as experience"},
                  {kStars, 99999, "names match in any case"},
                  {kGems, 500, "gems"},
                  {kSpecialEvents, 0, "a negative cap is none"}};
  for (const auto& e : expected) EXPECT_EQ(tables.caps[e.resource], e.cap) << e.why;
  PlayerProfile profile{&tables};
  profile.experience.addResource(kStars, 250);
  profile.experience.addResource(kGems, 800);
  EXPECT_EQ(profile.experience.getResource(kStars), 250u);
  // 800 gems are granted against a cap of 500. The surplus is lost, while the 250 stars lie under
  // their cap and are kept whole.
  EXPECT_EQ(profile.experience.getResource(kGems), 500u) << "held at the cap";
}

TEST_F(UiImagesTest, HelmetsPortraitsOutfitsAndKarts) {
  // Type 4 changes the look: portrait and helmet share the large head, and the outfit uses the
  // male silhouette and driver folder even though female is given. A missing livery has two
  // outcomes: the helmet still fills silhouette and folder and leaves the image null, while the
  // portrait writes nothing.
  const struct {
    const char* what;
    int32_t driver;
    int kind;  // 0 portrait, 1 helmet, 2 outfit (given female), 3 outfit (given male), 4 kart
    const char* expected;
  } cases[] = {
      {"type 4 portrait", 1, 0, "Silhouette.Head ui//head_large// cleo_suit"},
      {"type 4 helmet", 1, 1, "Silhouette.Head ui//head_large// cleo_suit"},
      {"helmet", 0, 1, "Silhouette.Head ui//helmet// ace_suit"},
      {"helmet without its livery", 2, 1, "Silhouette.Head ui//helmet// -"},
      {"portrait without its livery", 2, 0, "- - -"},
      {"outfit, female given", 0, 2, "Silhouette.Female ui//outfit_f// ace_suit"},
      {"outfit, male given", 0, 3, "Silhouette.Male ui//outfit_m// ace_suit"},
      {"type 4 outfit", 1, 2, "Silhouette.Male ui//driver// cleo_suit"},
      {"kart", 2, 4, "Silhouette.Kart ui//kart// kart_a"},
  };
  for (const auto& c : cases) {
    // A new reference per case starts with null fields, so a "-" in the result means that the
    // function left that field alone.
    UiImageRef out;
    const DriverInfoDatabaseEntry* d = driver[c.driver];
    if (c.kind == 0) UiCommon::getDriverPortraitImage(d, out);
    if (c.kind == 1) UiCommon::getHelmetImage(d, out);
    if (c.kind == 2 || c.kind == 3) UiCommon::getOutfitImage(d, out, true, c.kind == 2 ? 1 : 0);
    if (c.kind == 4) UiCommon::getDriverKartImage(d, out);
    EXPECT_EQ(show(out), c.expected) << c.what;
  }
  // Without useGiven the lead player's profile decides.
  PlayersSystem players;
  PlayerProfile profile;
  Player lead;
  lead.profile = &profile;
  players.setLeadPlayer(&lead);
  profile.driver.female = 1;
  UiImageRef out;
  // The given value says male but is not to be used, so the female outfit can come only from the
  // lead player's profile.
  UiCommon::getOutfitImage(driver[0], out, false, 0);
  EXPECT_EQ(show(out), "Silhouette.Female ui//outfit_f// ace_suit");
  players.setLeadPlayer(nullptr);
  UiImageRef none;
  UiCommon::getHelmetImage(nullptr, none);
  EXPECT_EQ(show(none), "- - -");
  UiCommon common;
  // The table has three rows. Row 7 must be turned down by a range check before the entries are
  // indexed.
  common.selectedDriver = 7;
  EXPECT_EQ(common.getSelectedDriverInfo(), nullptr) << "a row outside the table";
  common.selectedDriver = 1;
  EXPECT_EQ(common.getSelectedDriverInfo(), driver[1]);
}

TEST_F(UiImagesTest, ANetworkPictureNameTakesTheHeadLookAndLeavesTheRest) {
  UiImageRef out;
  // The marker texts show which fields get written. With a network picture, just the silhouette
  // changes and the picture name goes to the separate output; the caller still owns the folder and
  // image.
  out.folder = "keep", out.image = "keep";
  const char* picture = nullptr;
  UiCommon::getSetupEntrantHeadImage(0, "peer_photo", out, &picture);
  EXPECT_STREQ(picture, "peer_photo");
  EXPECT_EQ(show(out), "Silhouette.Head keep keep");
  UiImageRef fallback;
  UiCommon::getSetupEntrantHeadImage(1, "", fallback, &picture);
  EXPECT_EQ(show(fallback), "Silhouette.Head ui//head_large// cleo_suit") << "no picture: the driver's portrait";
}

// In a network session a player's entrant shows its set-up entry's picture; otherwise, or
// without a picture, the portrait of its driver.
TEST_F(UiImagesTest, AnEntrantsHeadIsItsNetworkPictureOrItsDriversPortrait) {
  Player player;
  RaceEntrantSlot entrant;
  entrant.id = 3;
  entrant.driverRow = 0;
  entrant.player = &player;
  NetworkRaceField& setup = NetworkRaceField::get();
  setup.reset();
  setup.entrants.resize(2);
  setup.entrants[0].slot = 3;
  std::snprintf(setup.entrants[0].pictureName, sizeof(setup.entrants[0].pictureName), "peer_photo");
  setup.entrants[1].slot = 4;  // no picture
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  const char* const kPortrait = "Silhouette.Head ui//helmet// ace_suit";
  // Installs the session for the one call and removes it again, so no case leaves it active for
  // the next. The marker texts in the reference reveal partial writes.
  auto head = [&](bool session, bool askPicture, const char** picture) {
    NetworkMessaging::install(session ? &local : nullptr);
    UiImageRef out;
    out.folder = "keep", out.image = "keep";
    UiCommon::getDriverHeadImage(entrant, out, askPicture ? picture : nullptr);
    NetworkMessaging::install(nullptr);
    return show(out);
  };
  const char* picture = nullptr;
  EXPECT_EQ(head(true, true, &picture), "Silhouette.Head keep keep");
  EXPECT_STREQ(picture, "peer_photo");
  picture = nullptr;
  EXPECT_EQ(head(false, true, &picture), kPortrait) << "offline";
  EXPECT_EQ(head(true, false, &picture), kPortrait) << "no picture output";
  // Entry 4 exists in the set-up but its picture name is empty, so the entrant falls back to the
  // driver's portrait as if it had no picture.
  entrant.id = 4;
  EXPECT_EQ(head(true, true, &picture), kPortrait) << "an empty picture name";
  entrant.id = 3;
  entrant.player = nullptr;
  EXPECT_EQ(head(true, true, &picture), kPortrait) << "a computer driver";
  // The pointer was cleared after the first case, so this proves that none of the fallback cases
  // touched the picture output.
  EXPECT_EQ(picture, nullptr);
  entrant.driverRow = 9;
  EXPECT_EQ(head(false, true, &picture), "- keep keep") << "no driver at the row: nothing written";
  // The set-up field is a shared instance, so its entries are cleared for whichever test runs
  // next.
  setup.reset();
}

TEST_F(UiImagesTest, LicenceIconsComeFromTheLicenceTable) {
  // The licences are added after SetUp has loaded the database, so this works only if the icon is
  // looked up when it is asked for.
  collection("unlocks.experience.licenses", "License", {"Rookie", "Pro"});
  set(instance("unlocks.experience.licenses", "License", 1) + ".icon", "licence_pro");
  const struct {
    int32_t licence;
    bool large;
    const char* expected;
  } cases[] = {
      {1, true, "Silhouette.Licence ui//lg_licences// licence_pro"},
      {1, false, "Silhouette.Licence ui//mini_licences// licence_pro"},
      {0, false, "Silhouette.Licence ui//mini_licences// "},  // no icon field: an empty text
      {7, true, "Silhouette.Licence ui//lg_licences// "},     // past the table, still no crash
  };
  for (const auto& c : cases) {
    UiImageRef out;
    UiCommon::getLicenceIcon(c.licence, c.large, out);
    EXPECT_EQ(show(out), c.expected) << c.licence << (c.large ? " large" : " small");
  }
}

TEST_F(UiImagesTest, TweakablesGiveTheSpinnerSpeedAndPlayerColours) {
  set("ui.base.spinnerSpeed", "2", GameValueCode::kFloat);
  set("ui.player.player2Colour", "4278255360", GameValueCode::kColour);
  UiCommon common;
  // Tweakables are looked up here, so the values have to be set before the call. Without it the
  // spinner speed and colours stay at their defaults.
  common.loadTweakables();
  ASSERT_NE(UiCommon::getTweakable("ui.player.player2Colour"), nullptr);
  EXPECT_EQ(UiCommon::getTweakable("ui.no.such.key"), nullptr);
  const uint32_t* stored = GameValueColour::getColour(UiCommon::getTweakable("ui.player.player2Colour")->value);
  ASSERT_NE(stored, nullptr);
  uint32_t colour = 0;
  // Player indices start at 0 and the keys at 1, so index 1 reads "player2Colour".
  UiCommon::getPlayerColour(colour, 1);
  EXPECT_EQ(colour, *stored);
  UiCommon::getPlayerColour(colour, 0);
  EXPECT_EQ(colour, 0xFFFFFFFFu) << "no value: white";
  common.update(1.0f, false);
  // One second at the loaded 2 radians a second stays below a full turn, so the angle is not
  // wrapped.
  EXPECT_FLOAT_EQ(common.spinnerAngle, 2.0f);
  common.shutdown();
  // Looked-up tweakables point into the game value database, which TearDown frees, so shutdown has
  // to drop them first.
  EXPECT_EQ(UiCommon::getTweakable("ui.base.spinnerSpeed"), nullptr) << "forgotten with the database";
}

TEST(UiCommonText, BracketsIntoASharedString) {
  KtFailingPool heap{KtMemorySystem::getDefault(), 2};  // the third block is refused
  KtSharedString::setAllocator(&heap);
  {
    // The inner scope destroys the string, and so returns its block, while this pool is still the
    // allocator. The check that the pool is empty depends on that.
    KtSharedString text;
    ASSERT_EQ(UiCommon::substituteBracketsShared("win [x] gems [y]!", "5", text), 0);
    EXPECT_STREQ(text.c_str(), "win 5 gems !");
    ASSERT_EQ(UiCommon::substituteBracketsShared("[x] and [y]", "", text), 0);
    EXPECT_STREQ(text.c_str(), " and ");
    // Both permitted blocks went to the first two results, so this one fails with 12 instead of 0.
    // The old text survives because it is given up only once the new block has been obtained.
    EXPECT_EQ(UiCommon::substituteBracketsShared("[x]", "new", text), 12);
    EXPECT_STREQ(text.c_str(), " and ") << "without a block the old text stays";
  }
  KtSharedString::setAllocator(nullptr);
  EXPECT_TRUE(ktPoolIsEmpty(heap));
}

TEST(UiImages, CategoriesShareTheirSilhouettes) {
  // Different image categories may use the same silhouette. Each pair lists two category numbers
  // that must give the same name.
  const int32_t pairs[][2] = {{14, 15}, {3, 5}, {1, 4}};
  for (const auto& p : pairs)
    EXPECT_STREQ(UiCommon::getSilhouetteName(p[0]), UiCommon::getSilhouetteName(p[1])) << p[0] << " and " << p[1];
  EXPECT_STREQ(UiCommon::getSilhouetteName(14), "Silhouette.Licence");
  EXPECT_STREQ(UiCommon::getImageFolder(23), "ui//shop//special_offers//");
  EXPECT_STREQ(UiCommon::getPerkBaseName(3), "PerkBase.SuperRare");
  // 23 is the last category with a folder, so 24 is the first index that must give null.
  EXPECT_EQ(UiCommon::getImageFolder(24), nullptr);
}

} // namespace
