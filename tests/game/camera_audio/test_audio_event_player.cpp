// The sound-event player on its posted-event log: routing by viewport mask, the shared loops,
// the persistent-sound lists, the viewport and race-flow messages and the sound options. Game
// sound id i maps to engine id 1000 + i here.
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/message_system.h"
#include "progression/entrants/entrant.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {
// Short for "no event" in a `postEvent` slot. Passing it as a stop id marks a call with no
// matching stop, and passing it as the play id posts nothing.
constexpr int32_t N = AudioEventPlayer::kNone;

// Fixture around one activated player whose effects and music are on and whose categories all
// stand at level 3. Tests change `levels`, `busy` or an entrant's mask after SetUp and the player
// reacts, because it works from the addresses it was given here.
class AudioEventPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (uint32_t i = 0; i < AudioEventPlayer::kTableSize; ++i) ids[i] = 1000 + i;
    player.setEventTable(ids, AudioEventPlayer::kTableSize);
    levels.activate(nullptr, 1);  // every level 3
    levels.applyOptions(true, true);
    player.setConfiguration(&levels);
    player.setBanksBusy(&busy);
    player.activate();
    // The ids 100 to 102 show up again as the "entrant" number in the sound log tests.
    for (uint32_t i = 0; i < 3; ++i) {
      entrants[i].id = 100 + i;
      // `stopAll` and the race-flow end name no entrant yet must reach each entrant's list, so the
      // entrants have to be registered. The registry outlives a single test, which is why TearDown
      // removes these fixture members before they are destroyed.
      EntrantIterator::add(&entrants[i]);
    }
  }
  void TearDown() override {
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
  }
  // (object name, engine id) of every event posted since the last call.
  std::vector<std::pair<std::string, uint32_t>> posted() {
    std::vector<std::pair<std::string, uint32_t>> out;
    // `seen` persists between calls, so reading the log also consumes it: a second call with
    // nothing posted in between returns an empty list. Tests that don't care about earlier posts
    // call this once and discard the result.
    for (; seen < player.getPostedCount(); ++seen) out.emplace_back(player.getPosted(seen)->object->name, player.getPosted(seen)->id);
    return out;
  }
  using Posts = std::vector<std::pair<std::string, uint32_t>>;

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Declared before `player`, so it is constructed first and is still alive when the player is
  // destroyed.
  MessageSystem bus{&pool};
  AudioConfiguration levels;
  AudioEventPlayer player;
  uint32_t ids[AudioEventPlayer::kTableSize] = {};
  bool busy = false;
  Entrant entrants[3];
  uint32_t seen = 0;
};

TEST_F(AudioEventPlayerTest, ASharedHudLoopPlaysOnceOnViewportZeroAtTheNextUpdateAndStopsWhenItsMaskEmpties) {
  Entrant& e = entrants[0];
  e.viewportMask = 2;  // viewport 1 only
  // The slots are play, stop, then play and stop for an entrant without a viewport, the category,
  // and the levels the two variants need. The tenth argument, 1 here, makes it a shared loop. A
  // shared loop is only listed by this call, hence the result 0 and the empty log; `update` does
  // the posting.
  EXPECT_EQ(player.postEvent(23, 24, N, N, 5, 2, 3, &e, nullptr, 1, nullptr, 1), 0);
  EXPECT_EQ(posted(), Posts{});
  ASSERT_EQ(player.sharedLoops().count(), 1u);
  EXPECT_EQ(player.sharedLoops().get(0)->mask, 2u);
  player.update();
  // The entrant sits in viewport 1, but a shared loop sounds on viewport 0 whichever bits its mask
  // holds.
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1023}}));
  player.update();
  EXPECT_EQ(posted(), Posts{});  // once
  // A loop is ended by passing its stop id in the play slot. That clears the entrant's bit, taking
  // the mask from 2 to 0, and the stop event itself waits for the next `update`.
  EXPECT_EQ(player.postEvent(24, N, N, N, 5, 2, 3, &e, nullptr, 1, nullptr, 1), 0);
  EXPECT_EQ(player.sharedLoops().get(0)->mask, 0u);
  EXPECT_EQ(posted(), Posts{});
  player.update();
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1024}}));
}

TEST_F(AudioEventPlayerTest, ASharedLoopWaitsForItsLevelAndASeventhLoopIsRefusedWithALogLine) {
  Entrant& e = entrants[0];
  e.viewportMask = 1;
  levels.setAllLevels(1);  // the HUD loop wants level 2
  (void)player.postEvent(23, 24, N, N, 5, 2, 3, &e, nullptr, 1, nullptr, 1);
  player.update();
  EXPECT_EQ(posted(), Posts{});
  // Adds the pairs 32/33 to 40/41, which with the waiting loop 23 makes six. A loop held back by
  // its level therefore still occupies a place.
  for (int32_t i = 1; i < 6; ++i) (void)player.postEvent(30 + 2 * i, 31 + 2 * i, N, N, 5, 1, 1, &e, nullptr, 1, nullptr, 1);
  EXPECT_EQ(player.sharedLoops().count(), 6u);
  KtCaptureLog log;
  (void)player.postEvent(90, 91, N, N, 5, 1, 1, &e, nullptr, 1, nullptr, 1);
  EXPECT_EQ(player.sharedLoops().count(), 6u);
  EXPECT_TRUE(log.contains("6 shared loops already; loop 90 is not played"));
}

TEST_F(AudioEventPlayerTest, ALoopForTwoViewportsPlaysOnBothAndOneStopEndsBoth) {
  Entrant& e = entrants[0];
  // Binary 101. The event is posted once for each set bit, but the entrant's list holds a single
  // record for the pair.
  e.viewportMask = 5;  // viewports 0 and 2
  EXPECT_EQ(player.postEvent(40, 41, 42, 43, 8, 1, 2, &e, nullptr, 0, nullptr, 1), 1);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1040}, {"Viewport_2", 1040}}));
  EXPECT_EQ(e.soundEvents.count(), 1u);
  // The stop ids sit in the two play slots, 41 for the viewport variant and 43 for the other. One
  // call posts to both viewports and drops the record.
  EXPECT_EQ(player.postEvent(41, N, 43, N, 8, 1, 2, &e, nullptr, 0, nullptr, 1), 1);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1041}, {"Viewport_2", 1041}}));
  EXPECT_EQ(e.soundEvents.count(), 0u);
}

TEST_F(AudioEventPlayerTest, RoutingPicksTheVariantByTheMaskAndChecksItsLevel) {
  struct Case {
    const char* name;
    uint32_t mask;
    int32_t hudLevel;  // current level of category 8
    int32_t result;
    Posts expected;
  };
  const Case cases[] = {
      {"a computer driver: the no-viewport variant on viewport 0", 0, 3, 1, {{"Viewport_0", 1051}}},
      {"its level 2 is not allowed at 1", 0, 1, 0, {}},
      {"a local player in viewport 3: the viewport variant", 8, 1, 1, {{"Viewport_3", 1050}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entrants[1].viewportMask = c.mask;
    levels.setAllLevels(c.hudLevel);
    // 50 needs level 1 and 51 needs level 2. With mask 0 the choice is 51, so at level 1 nothing
    // goes out, and the player does not fall back to 50. With mask 8, bit 3 picks 50 on
    // Viewport_3.
    EXPECT_EQ(player.postEvent(50, N, 51, N, 8, 1, 2, &entrants[1], nullptr, 0, nullptr, 1), c.result);
    EXPECT_EQ(posted(), c.expected);
  }
  // Untargeted: the play event on viewport 0; a 409 or a raw 0 posts nothing.
  EXPECT_EQ(player.postEvent(7, N, N, N, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1), 1);
  EXPECT_EQ(player.postEvent(N, N, N, N, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1), 0);
  EXPECT_EQ(player.postRawEvent(0, 0, 0, 0, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1), 0);
  // A raw id bypasses the table: 77 is logged as 77, while game id 7 above becomes 1007.
  EXPECT_EQ(player.postRawEvent(77, 0, 0, 0, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1), 1);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1007}, {"Viewport_0", 77}}));
}

TEST_F(AudioEventPlayerTest, ListsKeepOneRecordPerSoundAndAtMostTwelve) {
  Entrant& e = entrants[0];
  AudioSoundObject* object = player.createSoundObject("Loop", -1, 0, 0);
  (void)player.postEvent(40, 41, N, N, 8, 1, 1, &e, nullptr, 0, object, 1);
  (void)player.postEvent(40, 41, N, N, 8, 1, 1, &e, nullptr, 0, object, 1);
  EXPECT_EQ(e.soundEvents.count(), 1u);
  // The play id stays 40 and only the stop id changes, 42 to 52, giving eleven new records. A
  // record is thus told apart by more than its play id.
  for (int32_t i = 1; i < 12; ++i) (void)player.postEvent(40, 41 + i, N, N, 8, 1, 1, &e, nullptr, 0, object, 1);
  EXPECT_EQ(e.soundEvents.count(), 12u);
  (void)posted();
  // 60 and 61 fill both pairs, so the same event is posted whichever variant the mask picks.
  EXPECT_EQ(player.postEvent(60, 61, 60, 61, 8, 1, 1, &e, nullptr, 0, object, 1), 1);  // dropped from the list, still posted
  EXPECT_EQ(e.soundEvents.count(), 12u);
  EXPECT_EQ(posted(), (Posts{{"Loop", 1060}}));
  player.releaseSoundObject(object);  // its records go with it
  EXPECT_EQ(e.soundEvents.count(), 0u);
}

// The loops of `a`, `b` and the player's own list use distinct ids, so each expected post shows
// both whose loop it is and which variant was used.
TEST_F(AudioEventPlayerTest, AViewportChangeMovesALoopAndTheRaceFlowEndStopsEveryLoop) {
  Entrant& a = entrants[0];
  Entrant& b = entrants[1];
  a.viewportMask = 1;
  (void)player.postEvent(40, 41, 42, 43, 8, 1, 1, &a, nullptr, 0, nullptr, 1);
  (void)player.postEvent(60, 61, 62, 63, 8, 1, 1, &b, nullptr, 0, nullptr, 1);
  (void)player.postEvent(70, 71, N, N, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1);
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1040}, {"Viewport_0", 1062}, {"Viewport_0", 1070}}));
  // b takes viewport 0 from a.
  a.viewportMask = 0, b.viewportMask = 1;
  // The header comes first and the payload follows it, so the address of `header` with the size of
  // the whole struct hands the bus the complete message.
  struct {
    MessageRecord header;
    RaceEntrantSlot* entrant;
    RaceEntrantSlot* previous;
    uint32_t viewport;
  } change{{}, &b, &a, 0};
  bus.post(&change.header, "VIEWPORTCHANGED", sizeof(change));
  // Only the viewport pair is posted on a change: the stop 41 for `a` and the play 60 for `b`.
  // Neither 42 nor 63 goes out.
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1041}, {"Viewport_0", 1060}}));
  MessageRecord end;
  bus.post(&end, "RACE_FLOW_UNINITIALISE", sizeof(end));
  // The player's own list is stopped first, then the entrants'. Each stop follows the current
  // mask: `a` has lost its viewport and gets 43, `b` now has one and gets 61.
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1071}, {"Viewport_0", 1043}, {"Viewport_0", 1061}}));
  EXPECT_EQ(player.ownList().count() + a.soundEvents.count() + b.soundEvents.count(), 0u);
}

TEST_F(AudioEventPlayerTest, EffectsOffKeepLoopsListedAndEffectsOnPostThemAgainOnceBanksSettle) {
  Entrant& e = entrants[0];
  e.viewportMask = 1;
  (void)player.postEvent(40, 41, N, N, 8, 1, 1, &e, nullptr, 0, nullptr, 1);
  (void)posted();
  levels.applyOptions(false, true);
  player.stopAll();
  // `stopAll` silences the loop but keeps its record, which is what allows it to be played again
  // later.
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1041}}));
  EXPECT_EQ(e.soundEvents.count(), 1u);
  // The result is 0 because nothing is posted, yet the loop is recorded, so one started while
  // effects are off is heard once they return.
  EXPECT_EQ(player.postEvent(44, 45, N, N, 8, 1, 1, &e, nullptr, 0, nullptr, 1), 0);
  EXPECT_EQ(posted(), Posts{});
  EXPECT_EQ(e.soundEvents.count(), 2u);
  levels.applyOptions(true, true);
  player.resume();
  // `resume` posts nothing by itself. The replay stays pending through updates while banks are
  // busy, then happens once, in list order.
  busy = true;
  player.update();
  EXPECT_EQ(posted(), Posts{});
  busy = false;
  player.update();
  EXPECT_EQ(posted(), (Posts{{"Viewport_0", 1040}, {"Viewport_0", 1044}}));
  player.update();
  EXPECT_EQ(posted(), Posts{});
  EXPECT_EQ(e.soundEvents.count(), 2u);
}

TEST_F(AudioEventPlayerTest, ADisabledPlayerPostsNothingAndPostingTakesNoMemory) {
  const int64_t before = pool.allocationsSeen();
  Entrant& e = entrants[0];
  e.viewportMask = 1;
  // Odd `i` asks for a shared loop and even `i` for a listed one, so both paths are covered by the
  // allocation check.
  for (int32_t i = 0; i < 20; ++i) (void)player.postEvent(40, 41 + i, 42, 43, 8, 1, 1, &e, nullptr, i & 1, nullptr, 1);
  EXPECT_EQ(pool.allocationsSeen(), before);
  (void)posted();
  player.deactivate();
  EXPECT_EQ(player.postEvent(7, N, N, N, 5, 1, 1, nullptr, nullptr, 0, nullptr, 1), 0);
  EXPECT_EQ(posted(), Posts{});
  EXPECT_EQ(player.viewportObject(0), nullptr);
}

TEST_F(AudioEventPlayerTest, TheSoundLogWritesANonFiniteNumberAsNullAndKeepsOneLineAFrame) {
  const struct Case {
    const char* name;
    float value;
    float time;
    const char* expected;  // the frame's line up to its posted list
  } cases[] = {
      {"a finite value", 1.5f, 0.25f, "{\"frame\":0,\"time\":0.2500,\"lost\":0,\"calls\":[{\"call\":\"parameter\",\"object\":\"\","
                                      "\"entrant\":100,\"index\":0,\"value\":1.5000}]"},
      {"NaN", std::nanf(""), 0.5f, "{\"frame\":1,\"time\":0.5000,\"lost\":0,\"calls\":[{\"call\":\"parameter\",\"object\":\"\","
                                   "\"entrant\":100,\"index\":0,\"value\":null}]"},
      {"infinity", HUGE_VALF, 0.75f, "{\"frame\":2,\"time\":0.7500,\"lost\":0,\"calls\":[{\"call\":\"parameter\",\"object\":\"\","
                                     "\"entrant\":100,\"index\":0,\"value\":null}]"},
      {"a NaN time", -HUGE_VALF, std::nanf(""), "{\"frame\":3,\"time\":null,\"lost\":0,\"calls\":[{\"call\":\"parameter\","
                                                "\"object\":\"\",\"entrant\":100,\"index\":0,\"value\":null}]"},
  };
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  player.setLog(file);
  for (const Case& c : cases) {
    // With no sound object given, the log writes an empty object name.
    player.setParameter(0, c.value, &entrants[0], nullptr);
    player.endFrame(c.time);
  }
  // The log is detached before the file is read back and closed, so the player no longer holds it.
  player.setLog(nullptr);
  std::rewind(file);
  std::vector<std::string> lines;
  char buffer[1024];
  while (std::fgets(buffer, sizeof(buffer), file) != nullptr) lines.emplace_back(buffer);
  std::fclose(file);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // `rfind` from position 0 matches only at the start, making this a prefix test. The posted
    // list after the prefix is covered by the two searches below.
    EXPECT_EQ(lines[i].rfind(cases[i].expected, 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].find("nan"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].find("inf"), std::string::npos) << lines[i];
  }
}

// A log started in the middle of a run (the race's, after the front end's frames) counts its
// frames from 0 and holds nothing from before it: no call of those frames shows as lost.
TEST_F(AudioEventPlayerTest, ASoundLogStartedLateCountsFromItsStartWithNothingLost) {
  // These calls belong to no logged frame. If they were counted, the first line would report a
  // nonzero "lost" or list index 0.
  for (int i = 0; i < 600; ++i) player.setParameter(0, 1.0f, &entrants[0], nullptr);  // past the ring, never flushed
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  player.setLog(file);
  player.setParameter(1, 2.0f, &entrants[0], nullptr);
  player.endFrame(0.5f);
  player.setLog(nullptr);
  std::rewind(file);
  char line[4096] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
  std::fclose(file);
  // Only the call made after `setLog` appears, index 1 with value 2.
  EXPECT_EQ(std::string(line).rfind("{\"frame\":0,\"time\":0.5000,\"lost\":0,\"calls\":[{\"call\":\"parameter\",\"object\":\"\","
                                    "\"entrant\":100,\"index\":1,\"value\":2.0000}]", 0),
            0u)
      << line;
}

TEST(AudioEventPlayer, SpeedTowardTheListener) {
  AudioEventPlayer player;
  const KtVector4 at{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(player.speedTowardListener(at, KtVector4{5.0f, 0.0f, 0.0f, 0.0f}), 0.0f);  // no listener
  player.setListener(KtVector4{10.0f, 0.0f, 0.0f, 1.0f});
  // The direction to the listener is (1, 0, 0), so of the velocity (5, 3, 0) only the 5 counts;
  // the sideways 3 adds nothing.
  EXPECT_FLOAT_EQ(player.speedTowardListener(at, KtVector4{5.0f, 3.0f, 0.0f, 0.0f}), 5.0f);
  // A source exactly at the listener has no direction to measure along, and the result is 0
  // instead of a division by a zero distance.
  EXPECT_EQ(player.speedTowardListener(KtVector4{10.0f, 0.0f, 0.0f, 1.0f}, KtVector4{5.0f, 0.0f, 0.0f, 0.0f}), 0.0f);
}
} // namespace
