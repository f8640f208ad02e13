// The unlock monitors' shared machinery: the counter rows and their reservations, the timed key
// list with its latch, the parameter texts, and the channels on the bus.
#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/entrant_unlock_counters.h"
#include "progression/unlocks/unlock_monitor.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// A monitor that counts the events of its one channel, keyed by nothing.
class CountingMonitor : public UnlockEventMonitor {
public:
  using UnlockEventMonitor::UnlockEventMonitor;
  // Deactivates here, while the overrides of this class still exist. In the base destructor a
  // virtual call would no longer reach this unsubscribe(), and the bus would keep a subscription
  // to a dead monitor.
  ~CountingMonitor() override { deactivate(); }
  void subscribe() override { (void)subscribeChannel(0, "MONITOR_TEST_EVENT"); }
  void unsubscribe() override { unsubscribeChannel(0, "MONITOR_TEST_EVENT"); }
  void onEvent(uint32_t channel, MessageRecord*) override {
    ++events;
    lastChannel = channel;
  }
  int32_t events = 0;
  // Starts at 9, so a later 0 shows that an event on channel 0 really set it.
  uint32_t lastChannel = 9;
};

// One racer with counters in every row, listed, and one monitor in row 0.
class UnlockMonitorTest : public ::testing::Test {
protected:
  // The slots are reset before the monitor is built, so its words start at column 0 of row 0. A
  // test that reserves more of that row gets the column right after them, kWords.
  void SetUp() override {
    UnlockCounterSlots::resetAll();
    monitor = std::make_unique<CountingMonitor>(nullptr, nullptr, 0);
    counters = std::make_unique<EntrantUnlockCounters>();
    racer.unlockCounters = counters.get();
    EntrantIterator::add(&racer);
  }
  // The racer leaves the shared list before the fixture dies, or the list would still point at a
  // destroyed Entrant.
  void TearDown() override {
    EntrantIterator::remove(&racer);
    UnlockCounterSlots::resetAll();
  }
  // Keys in list order, unsorted: the tests on replacing and removing rely on the positions.
  std::vector<int32_t> keys() const {
    std::vector<int32_t> k;
    for (uint32_t i = 0; i < monitor->keyCount(&racer); ++i) k.push_back(monitor->keyAt(&racer, i));
    return k;
  }

  // Declared first and so destroyed last: the monitor's destructor unsubscribes while the bus
  // still exists.
  MessageSystem bus{&KtMemorySystem::getDefault()};
  std::unique_ptr<CountingMonitor> monitor;
  std::unique_ptr<EntrantUnlockCounters> counters;
  Entrant racer;
};

TEST_F(UnlockMonitorTest, ParameterTextsCompareByTheirSign) {
  // ">5" passes above 5, "<1" below 1, and a bare "7" only at exactly 7. The bounds themselves
  // fail, so 5 and 1 are refused. The integer and float tests must agree on each case.
  monitor->parseParameters(">5", "<1", "7");
  struct Case {
    uint32_t param;
    int32_t value;
    bool passes;
  } const cases[] = {{0, 6, true}, {0, 5, false}, {0, 100, true}, {1, 0, true}, {1, -3, true}, {1, 1, false},
                     {2, 7, true}, {2, 6, false}, {2, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "param " << c.param << " value " << c.value);
    EXPECT_EQ(monitor->testParam(c.param, c.value), c.passes);
    EXPECT_EQ(monitor->testParamFloat(c.param, static_cast<float>(c.value)), c.passes);
  }
  // A sign without a number does not keep its meaning: ">" falls back to mode 0, equal to 0, so 1
  // fails where "above 0" would pass it.
  monitor->parseParameters(">", "", "pear");
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(monitor->paramModes[i], 0);
    EXPECT_TRUE(monitor->testParam(i, 0)) << "a lone sign, nothing and no number read 0";
    EXPECT_FALSE(monitor->testParam(i, 1));
  }
  // The float is compared as it is. Cut down to an integer, 0.5 would become 0 and pass.
  EXPECT_FALSE(monitor->testParamFloat(2, 0.5f));
  const int32_t kinds[][2] = {{0, 0}, {17, 17}, {18, -1}, {19, -2}, {20, -1}, {-4, -1}};
  for (const auto& k : kinds) EXPECT_EQ(UnlockEventMonitor::powerupKindParam(k[0]), k[1]) << k[0];
}

TEST_F(UnlockMonitorTest, WithoutATimerEntriesNeverExpireAndQualifyOnlyWithNoMinimumTime) {
  // A negative timer means no expiry. It also stops the held time from running, so after 100
  // updates of 1 s a minimum of 0.5 s is still not met.
  monitor->timer = -1.0f;
  monitor->minTime = 0.0f;
  monitor->addToCounter(&racer, 1, 4);
  for (int i = 0; i < 100; ++i) monitor->update(1.0f);
  EXPECT_EQ(monitor->countQualifying(&racer), 1u);
  monitor->minTime = 0.5f;
  EXPECT_EQ(monitor->countQualifying(&racer), 0u) << "the held time stays 0";
}

TEST_F(UnlockMonitorTest, AnOccurrenceQualifiesAfterItsMinimumTimeAndDropsAfterItsTimer) {
  monitor->timer = 5.0f;
  monitor->minTime = 2.0f;
  monitor->addToCounter(&racer, 1, 3);
  monitor->update(1.0f);
  EXPECT_FALSE(monitor->isKeyQualifying(&racer, 3));
  // The held time reaches 2.0 here, and the minimum counts as met when it is equalled.
  monitor->update(1.0f);
  EXPECT_TRUE(monitor->isKeyQualifying(&racer, 3));
  EXPECT_EQ(monitor->getQualifyingKey(&racer, 0), 3);
  monitor->addToCounter(&racer, 1, 3);  // reported again: 5 s more, the held time kept
  // The repeat sets the time left back to 5 rather than adding to the 3 s that remained. Six
  // updates take it to -1, and the entry is still listed because the drop is decided at the start
  // of the following update.
  for (int i = 0; i < 6; ++i) monitor->update(1.0f);
  EXPECT_EQ(monitor->keyCount(&racer), 1u) << "at -1 s, dropped on the next update";
  monitor->update(1.0f);
  EXPECT_EQ(monitor->keyCount(&racer), 0u);
  EXPECT_EQ(monitor->getQualifyingKey(&racer, 0), UnlockMonitor::kNoKey) << "an empty list";
}

TEST_F(UnlockMonitorTest, AThirteenthKeyReplacesTheTwelfthAndRemovalMovesTheLastIn) {
  monitor->timer = 10.0f;
  // The list holds twelve keys. Key 12 finds it full and overwrites the last place, so 11 is lost
  // and the older keys stay.
  for (int32_t k = 0; k < 13; ++k) monitor->addToCounter(&racer, 1, k);
  EXPECT_EQ(keys(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
  // Removal fills the gap with the last entry instead of shifting the rest, so 12 lands in the
  // place of 0.
  const int32_t key = 0;
  monitor->resetCounters(&racer, 0, &key);
  EXPECT_EQ(keys(), (std::vector<int32_t>{12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  monitor->resetCounters(&racer, 0, nullptr);
  EXPECT_TRUE(keys().empty());
  for (int32_t k : {7, 8, 9}) monitor->addToCounter(&racer, 1, k);
  // An amount of 0 withdraws the key. 7 goes and 9, the last, takes its place ahead of 8.
  monitor->addToCounter(&racer, 0, 7);
  EXPECT_EQ(keys(), (std::vector<int32_t>{9, 8}));
  EXPECT_TRUE(monitor->isKeyQualifying(&racer, -1)) << "any key: the first entry";
}

TEST_F(UnlockMonitorTest, ALatchedRacerIgnoresAddsUntilItsLastQualifyingEntryIsWithdrawn) {
  monitor->timer = -1.0f;
  monitor->latchOnReset = 1;
  monitor->addToCounter(&racer, 1, 2);
  // With latchOnReset set and an entry qualifying, a reset without a key latches the racer instead
  // of emptying the list.
  monitor->resetCounters(&racer, 0, nullptr);
  EXPECT_TRUE(monitor->isLatched(&racer));
  EXPECT_EQ(keys(), (std::vector<int32_t>{2})) << "latched, the list kept";
  monitor->addToCounter(&racer, 1, 5);
  EXPECT_EQ(keys(), (std::vector<int32_t>{2}));
  monitor->addToCounter(&racer, 0, 2);
  EXPECT_FALSE(monitor->isLatched(&racer));
  EXPECT_TRUE(keys().empty());
  monitor->resetCounters(&racer, 0, nullptr);
  // Key 9 is not in the list: the latch is cleared whether or not the key is found.
  const int32_t key = 9;
  monitor->resetCounters(&racer, 0, &key);
  EXPECT_FALSE(monitor->isLatched(&racer)) << "a reset with a key always clears the latch";
  Entrant stranger;
  monitor->addToCounter(&stranger, 1, 1);
  EXPECT_EQ(monitor->countQualifying(&stranger), 0u) << "a racer without counters is ignored";
}

TEST_F(UnlockMonitorTest, ChannelsSubscribeOnceAndDeliverBeforeTheDefaultPriority) {
  MessageRecord record{};
  monitor->activate();
  // The second activate() must not subscribe again, or the one post below would count two events.
  monitor->activate();
  bus.post(&record, "MONITOR_TEST_EVENT", sizeof(record));
  EXPECT_EQ(monitor->events, 1);
  EXPECT_EQ(monitor->lastChannel, 0u);
  EXPECT_EQ(monitor->channels[0].priority, 19);
  monitor->deactivate();
  bus.post(&record, "MONITOR_TEST_EVENT", sizeof(record));
  EXPECT_EQ(monitor->events, 1);
  // Starting a race subscribes a monitor that was deactivated before.
  monitor->onRaceInitialise();
  EXPECT_EQ(monitor->subscribed, 1);
}

TEST_F(UnlockMonitorTest, AGoalRowRefusesAMonitorThatWouldNotFitAndStartsAgainForTheNextGoal) {
  KtCaptureLog log;
  std::vector<std::unique_ptr<CountingMonitor>> placed;
  for (int i = 0; i < 3; ++i) placed.push_back(std::make_unique<CountingMonitor>(nullptr, nullptr, 2));
  EXPECT_TRUE(placed[0]->isPlaced());
  EXPECT_TRUE(placed[2]->isPlaced()) << "114 of 128 words";
  CountingMonitor refused(nullptr, nullptr, 2);
  EXPECT_FALSE(refused.isPlaced());
  EXPECT_EQ(UnlockCounterSlots::count(2), 3 * UnlockMonitor::kWords) << "nothing taken for it";
  EXPECT_NE(log.text().find("row 2 has no room"), std::string::npos);
  // The racer gets counters built after the reservations, so the zero below comes from the refusal
  // and not from a racer without counters.
  EntrantUnlockCounters goalCounters;
  racer.unlockCounters = &goalCounters;
  refused.timer = -1.0f;
  refused.addToCounter(&racer, 1, 4);
  EXPECT_EQ(refused.keyCount(&racer), 0u) << "a refused monitor counts nothing";
  // Resetting the row gives back all its words, so a new monitor fits although the three earlier
  // objects still exist.
  UnlockCounterSlots::resetRow(2);
  EXPECT_TRUE(CountingMonitor(nullptr, nullptr, 2).isPlaced());
  CounterSlotRef ref;
  EXPECT_EQ(UnlockCounterSlots::reserve(5, 1, ref), UnlockCounterSlots::kNoRoom);
}

TEST_F(UnlockMonitorTest, CounterRowsReadZeroPastTheirEndAndAwardsAddUp) {
  CounterSlotRef ref;
  // The fixture's monitor holds the first words of row 0, so these two follow it. Columns up to
  // ref.column + 1 are valid; a write at + 2 is dropped.
  ASSERT_EQ(UnlockCounterSlots::reserve(0, 2, ref), 0);
  EXPECT_EQ(ref.column, UnlockMonitor::kWords);
  // One bit for each row: rows 0 and 2 are present, row 1 is not.
  EntrantUnlockCounters c(1u << 0 | 1u << 2);
  EXPECT_TRUE(c.hasRow(0));
  EXPECT_FALSE(c.hasRow(1));
  c.write(0, ref.column + 1, 7);
  EXPECT_EQ(c.read(0, ref.column + 1), 7u);
  c.write(0, ref.column + 2, 7);
  EXPECT_EQ(c.read(0, ref.column + 2), 0u) << "past the row's reserved words";
  c.write(1, 0, 7);
  EXPECT_EQ(c.read(1, 0), 0u) << "an absent row";
  // Nothing is reserved in row 2 here, yet its last word, 127, takes a bit: the goal row has its
  // full width from the start.
  c.setBit(2, 127, true, 31);
  EXPECT_TRUE(c.testBit(2, 127, 31));
  c.clearRow(2);
  EXPECT_FALSE(c.testBit(2, 127, 31));
  // Awards with the same category and id merge into one record, 1 + 2 = 3. Another id or category
  // gets its own, which makes three records, and category 3 adds up to 3 + 4 = 7.
  c.addAward(3, 10, 1);
  c.addAward(3, 10, 2);
  c.addAward(4, 10, 1);
  c.addAward(3, 11, 4);
  ASSERT_EQ(c.awards.size(), 3u);
  EXPECT_EQ(c.awards[0].count, 3u);
  EXPECT_EQ(c.countAwards(3), 7u);
  EXPECT_EQ(c.countAwards(5), 0u);
  const std::vector<UnlockAward> listed = c.listAwards(3);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, 10u);
  EXPECT_EQ(listed[1].id, 11u);
  racer.unlockCounters = &c;
  racer.resetForRace();
  EXPECT_TRUE(c.awards.empty());
}
} // namespace
