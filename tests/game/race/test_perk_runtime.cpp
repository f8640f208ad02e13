// The perk runtime: what a race prepares for each entrant, the dispatch of perk events into the
// trees (order, filters, actions, duplication), the displayed effect's reports, the capacities a
// dispatch bounds, allocation failures while preparing, and the perk messages' sends.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "framework/game_services.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "network/net_field_schema.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_network_sync.h"
#include "progression/perks/perk_nodes_database.h"
#include "progression/perks/perk_process_machine_registry.h"
#include "progression/perks/perks_system.h"
#include "progression/perks/perk_net_messages.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/system/ui_tutorial_flags.h"

#include "perk_test_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
using perk_test::hex;

// The router takes its handler as a plain function pointer, so the lambda that fills this list
// cannot capture a local; the list is global for that reason and the test that uses it clears it
// first.
std::vector<NetworkMessage> g_arrived;  // what the other device's test handlers received

// An instant that writes its tag (and its target's id) into a shared trace.
struct TraceInstant : PerkInstant {
  TraceInstant(std::vector<int>* t, int n) : trace(t), tag(n) {}
  // The tag takes the hundreds and the entrant's id the rest: tag 3 on entrant 0 writes 300, tag 4
  // on entrant 1 writes 401. The two stay apart while ids are below 100.
  void execute(Entrant* target, Entrant*) const override { trace->push_back(tag * 100 + static_cast<int>(target->id)); }
  std::vector<int>* trace;
  int tag;
};

// Three entrants listed (ids 0-2): entrant 0 a local player's with a profile, 1 an AI's, 2 a
// remote player's. Instances come from a counting pool that is empty again after every test.
class PerkRuntimeTest : public ::testing::Test {
protected:
  // Only the local player gets a profile, so only entrant 0 has equipped perks to read. The
  // entrants are members of the fixture, so each one listed here has to be taken off the iterator
  // again in TearDown.
  void SetUp() override {
    local.remote = 0, remotePlayer.remote = 1;
    local.profile = &profile;
    for (uint32_t i = 0; i < 3; ++i) {
      entrants[i].id = i, entrants[i].slotIndex = static_cast<int32_t>(i), entrants[i].driverRow = 0;
      EntrantIterator::add(&entrants[i]);
    }
    entrants[0].player = &local;
    entrants[2].player = &remotePlayer;
  }
  // The order matters. Several tests start instances on a machine directly, without the registry,
  // so every machine is cleared as well before the pool is counted. The database goes last because
  // instances are made from its nodes.
  void TearDown() override {
    registry.clear();
    for (Entrant& e : entrants) e.perkMachine.clear(), e.player = nullptr;
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every instance is back in the pool";
    for (Entrant& e : entrants) EntrantIterator::remove(&e);
    database.reset();
  }
  // Parses a perk data file into the catalogues.
  void load(const std::string& body) {
    // The last argument is the perk mode. In mode 1 elements marked DevOp 2 are loaded and those
    // marked DevOp 1 are left out, so the data here is written with DevOp 2.
    database = std::make_unique<PerkNodesDatabase>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), 1);
    const std::string bytes = "<PerkData>" + body + "</PerkData>";
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    // An ASSERT inside a helper leaves only the helper: after a failed parse the calling test
    // still runs on.
    ASSERT_EQ(database->parse(reader), 0);
    (void)reader.end();
  }
  // Node helpers: the test owns every node; children are appended in document order.
  template <class T>
  T* make() {
    // The nodes stay in this list until the fixture is destroyed, which is after TearDown has
    // cleared the machines, so an instance never outlives the node it was made from.
    nodes.push_back(std::make_unique<T>());
    return static_cast<T*>(nodes.back().get());
  }
  TraceInstant* instant(int tag) {
    // Built apart from make(), which can only default-construct, because a TraceInstant needs the
    // trace it writes to and its tag.
    nodes.push_back(std::make_unique<TraceInstant>(&trace, tag));
    return static_cast<TraceInstant*>(nodes.back().get());
  }
  PerkHandler* handler(PerkNode* parent, int32_t event) {
    auto* h = make<PerkHandler>();
    // The event is given by its id here; in a data file it is written as a code that the parser
    // turns into the id.
    h->event = event;
    parent->append(h);
    return h;
  }
  PerkEffect* effect(int32_t duplication, float lifetime = 10.0f, const char* icon = "") {
    auto* x = make<PerkEffect>();
    // Each effect gets an id of its own, counting from 1001. The default lifetime of 10 is longer
    // than the time the tests let pass, so an effect ends by age only where a test gives it a
    // shorter one.
    x->Duplication = duplication, x->Lifetime = lifetime, x->Icon = icon, x->id = ++nextId;
    return x;
  }
  PerkProcessMachine& machine(uint32_t i = 0) { return entrants[i].perkMachine; }
  // Whether every list of the machine holds as many instances as it counts.
  static ::testing::AssertionResult consistent(const PerkProcessMachine& m) {
    // The lists are walked link by link and compared with the counters kept beside them, so an
    // instance that was linked without being counted, or counted without being linked, shows up as
    // a difference.
    uint32_t n = 0;
    for (auto* e = m.effects; e != nullptr; e = e->machinePrev) ++n;
    if (n != m.effectCount) return ::testing::AssertionFailure() << "effects " << n << " of " << m.effectCount;
    n = 0;
    for (auto* h = m.handlers; h != nullptr; h = h->machinePrev) ++n;
    if (n != m.handlerCount) return ::testing::AssertionFailure() << "handlers " << n << " of " << m.handlerCount;
    for (uint32_t l = 0; l < PerkProcessMachine::kDescriptionLists; ++l) {
      n = 0;
      for (auto* d = m.descriptions[l]; d != nullptr; d = static_cast<PerkDescriptionInstance*>(d->prev)) ++n;
      if (n != m.descriptionCounts[l]) return ::testing::AssertionFailure() << "list " << l << ": " << n;
    }
    return ::testing::AssertionSuccess();
  }

  // The pool is declared first and so destroyed last: the registry holds its address, and the
  // machines in the entrants hold instances allocated from it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  PerkProcessMachineRegistry registry{&pool};
  Player local, remotePlayer;
  PlayerProfile profile;
  Entrant entrants[3];
  std::unique_ptr<PerkNodesDatabase> database;
  std::vector<std::unique_ptr<PerkBase>> nodes;
  std::vector<int> trace;
  uint32_t nextId = 1000;
};

// These strings must stay above kPerkFile. Objects of one source file are initialised from top to
// bottom, and kPerkFile is put together from their contents.
const std::string kCountedFlag3 = hex(PerkCodes::flagCode(3));
const std::string kCountedFlag4 = hex(PerkCodes::flagCode(4));
const std::string kEvent5 = hex(PerkCodes::eventCode(5));

// Perk 1 raises counted flag 3 and handles event 5; assist 40 raises counted flag 4.
const std::string kPerkFile = "<PerkClass DevOp='2'><Perk DevOp='2' AddrId='1'><Property Type='Flag' Flag='" + kCountedFlag3 +
                              "'/><Handler Event='" + kEvent5 + "'/></Perk></PerkClass><Assist DevOp='2' AddrId='40'><Property Type='Flag' Flag='" +
                              kCountedFlag4 + "'/></Assist>";

TEST_F(PerkRuntimeTest, PreparingGivesOnlyTheLocalPlayersEntrantItsPerksAndAssists) {
  load(kPerkFile);
  // The arguments end with the slot and the perk's AddrId: this is perk 1 in slot 0. The same perk
  // goes into slot 1 below, to show that each slot gets an instance of its own.
  profile.driver.setEquippedPerk(0, 0, 1);
  profile.driver.equipedPlayAssists[1] = {5, 40};
  profile.driver.setEquippedPerk(0, 1, 1);
  // Flag 0 is set beforehand so that finding it clear afterwards proves that prepare() wrote it.
  machine(0).flags.readable.deliver(0, true);
  registry.prepare();
  EXPECT_EQ(registry.count, 3u) << "every entrant's machine takes part";
  EXPECT_EQ(machine(0).getDescriptionCount(PerkProcessMachine::kPerks), 2u) << "perk 1 in slots 0 and 1";
  EXPECT_EQ(machine(0).getDescriptionCount(PerkProcessMachine::kAssists), 1u);
  EXPECT_EQ(machine(0).values.readable.getValue(4), 1.0f) << "one assist counted";
  EXPECT_TRUE(entrants[0].writablePerkFlag(3));
  EXPECT_TRUE(entrants[0].writablePerkFlag(4));
  EXPECT_FALSE(entrants[0].readablePerkFlag(0)) << "flag 0 cleared";
  EXPECT_TRUE(entrants[0].readablePerkFlag(1)) << "the race-start flags: no session";
  // Perk 1 brings one handler for each of its two slots and the assist has none, which makes 2.
  EXPECT_EQ(machine(0).handlerCount, 2u);
  EXPECT_TRUE(consistent(machine(0)));
  registry.prepare();
  EXPECT_EQ(machine(0).handlerCount, 2u) << "a second initialise rebuilds, it does not add";
  EXPECT_EQ(registry.count, 3u);
  for (uint32_t i : {1u, 2u}) {
    EXPECT_EQ(machine(i).handlerCount + machine(i).effectCount + machine(i).getDescriptionCount(PerkProcessMachine::kPerks), 0u) << i;
    EXPECT_FALSE(entrants[i].readablePerkFlag(1)) << "AI and remote entrants get no start flags here";
  }
  registry.clear();
  EXPECT_EQ(registry.count, 0u);
  // Two instances of perk 1 each raised counted flag 3, so it reads clear only if both of them
  // lowered it again.
  EXPECT_FALSE(entrants[0].writablePerkFlag(3)) << "clearing undoes the properties";
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST_F(PerkRuntimeTest, TheConfiguratorSwitchAndTheFirstTutorialLimitWhatIsInstantiated) {
  load(kPerkFile);
  profile.driver.setEquippedPerk(0, 0, 1);
  profile.driver.equipedPlayAssists[0] = {5, 40};
  // Either condition alone is enough to keep perks and assists from being made; the flags written
  // at the race's start do not depend on them.
  const struct Case {
    const char* what;
    bool disabled;
    bool due;
    uint32_t perks;
    float value4;  // 7: not written
  } kCases[] = {{"everything", false, 0, 1, 1.0f}, {"configurator off", true, 0, 0, 7.0f}, {"first race's tutorial due", false, 1, 0, 7.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    registry.disablePerkConfigurator = c.disabled;
    // A new lead player with the UI's flags: the first race's prompt is due.
    std::optional<PlayersSystem> players;
    std::optional<UiTutorialFlags> flags;
    // Both objects exist only in the case that needs them. As locals of the loop body they are
    // gone before the next case, the flags before the players because they are declared later.
    if (c.due) {
      players.emplace();
      players->setLeadPlayer(&local);
      flags.emplace();
    }
    profile.tutorials.completeNoofEvents = c.due ? 0 : 3;
    // With at most one assist equipped, prepare() could only write a small count here, so a 7 that
    // survives means the value was not touched.
    machine(0).values.readable.values[4] = 7.0f;
    machine(0).flags.readable.deliver(0, true);
    registry.prepare();
    EXPECT_EQ(machine(0).getDescriptionCount(PerkProcessMachine::kPerks), c.perks);
    EXPECT_EQ(machine(0).values.readable.getValue(4), c.value4);
    EXPECT_FALSE(entrants[0].readablePerkFlag(0)) << "flag 0 written in every case";
    EXPECT_TRUE(entrants[0].readablePerkFlag(1)) << "the race-start flags in every case";
    // Cleared inside the loop, while the players and tutorial flags of this case still exist, so
    // no instance is carried into the next case.
    registry.clear();
  }
}

TEST_F(PerkRuntimeTest, HandlersRunNewestFirstAndChildrenInReverseDocumentOrder) {
  auto* first = make<PerkDescription>();
  // Tag 1 belongs to the perk added first and tags 2 and 3 to the one added second. Walking both
  // levels from the newest entry back gives 3, 2, 1, all on entrant 0: 300, 200, 100.
  handler(first, 5)->append(instant(1));
  auto* second = make<PerkDescription>();
  PerkHandler* h = handler(second, 5);
  h->append(instant(2));
  h->append(instant(3));
  machine(0).addPerk(first, 0);
  machine(0).addPerk(second, 1);
  // The event carries its id, the entrant it concerns and the other entrant involved, which is
  // null when there is none.
  machine(0).handleEvent(PerkEvent{5, &entrants[0], nullptr});
  EXPECT_EQ(trace, (std::vector<int>{300, 200, 100})) << "the newer perk's handler first, its last instant first";
  trace.clear();
  machine(2).addPerk(first, 0);  // a remote player's entrant: nothing is made here, nothing runs
  machine(2).handleEvent(PerkEvent{5, &entrants[2], nullptr});
  EXPECT_EQ(machine(2).handlerCount, 0u);
  EXPECT_TRUE(trace.empty());
}

// A filter over every entrant: instants run for each one that passes; its action is queued only
// when the first entrant passes. The action cancels the effect the handler lives in.
TEST_F(PerkRuntimeTest, AFilterQueuesItsActionOnlyWhenItsFirstTargetPasses) {
  for (bool firstPasses : {false, true}) {
    SCOPED_TRACE(firstPasses);
    PerkEffect* x = effect(2);
    PerkHandler* h = handler(x, 60);
    auto* filter = make<PerkFilterFlag>();
    // Target 4 takes every listed entrant as a candidate, and Test 1 lets a candidate pass while
    // its flag 50 is set.
    filter->Target = 4, filter->Flag = 50, filter->Test = 1;
    h->append(filter);
    auto* shout = instant(7);
    shout->Target = 0;
    filter->append(shout);
    // As the last child the cancel is reached before the instant, yet the instant still runs for
    // all three entrants: an action waits in the queue and does not destroy the effect in the
    // middle of the walk.
    filter->append(make<PerkActionCancel>());
    // Entrant 0 is the first candidate, so this flag alone decides about the action. Entrants 1
    // and 2 pass in both rounds, which gives 2 instants without entrant 0 and 3 with it.
    entrants[0].perkMachine.flags.readable.deliver(50, firstPasses);
    entrants[1].perkMachine.flags.readable.deliver(50, true);
    entrants[2].perkMachine.flags.readable.deliver(50, true);
    trace.clear();
    machine(0).startEffect(x, &entrants[0], 0);
    machine(0).handleEvent(PerkEvent{60, &entrants[0], nullptr});
    EXPECT_EQ(trace.size(), firstPasses ? 3u : 2u) << "one instant per passing entrant";
    EXPECT_EQ(machine(0).effectCount, firstPasses ? 0u : 1u) << "the cancel ran only with the first entrant passing";
    // In the round without the cancel the effect is still running and has to go before the next
    // one starts.
    machine(0).clear();
  }
}

TEST_F(PerkRuntimeTest, DuplicationKeepsReplacesOrStacks) {
  const struct Case {
    int32_t duplication;
    // The first start passes 0. Under duplication 0 an equal value replaces the running effect,
    // while a different one, such as 3, leaves both running and the count at 2.
    int32_t secondValue;
    uint32_t count;
    float newestAge;
  } kCases[] = {{1, 0, 1, 1.0f}, {0, 0, 1, 0.0f}, {0, 3, 2, 0.0f}, {2, 0, 2, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.duplication * 10 + c.secondValue);
    PerkEffect* x = effect(c.duplication);
    machine(0).startEffect(x, &entrants[1], 0);
    // The second that passes between the starts tells the outcomes apart: an effect that was kept
    // has age 1, a fresh one age 0.
    machine(0).update(1.0f);
    machine(0).startEffect(x, &entrants[1], c.secondValue);
    EXPECT_EQ(machine(0).effectCount, c.count);
    // The head of the list is the newest instance, so this reads the second start's effect
    // wherever one was made.
    EXPECT_EQ(machine(0).effects->age, c.newestAge) << "1 does not restart; 0 and 2 start afresh";
    EXPECT_TRUE(consistent(machine(0)));
    machine(0).clear();
  }
}

TEST_F(PerkRuntimeTest, TheIconIsReportedAgainWhenTheShownEffectGetsYounger) {
  PerkEffect* x = effect(2, 10.0f, "icon");
  machine(0).startEffect(x, &entrants[0], 0);
  machine(0).update(1.0f);
  EXPECT_EQ(machine(0).iconReports, 1u);
  float age = 0.0f;
  EXPECT_EQ(machine(0).getIcon(age), x);
  machine(0).update(1.0f);
  EXPECT_EQ(machine(0).iconReports, 1u) << "ageing alone sends nothing";
  // The effect is 2 seconds old here. The reset puts it back to 0 and the next update brings it to
  // 0.5, which is less than the age last seen, so the icon is reported again.
  PerkActionReset().apply(machine(0).effects, machine(0));
  machine(0).update(0.5f);
  EXPECT_EQ(machine(0).iconReports, 2u) << "the age went down";
  PerkActionPause().apply(machine(0).effects, machine(0));
  machine(0).update(0.5f);
  EXPECT_EQ(machine(0).iconReports, 3u) << "paused";
  PerkActionReset().apply(machine(0).effects, machine(0));
  machine(0).update(0.5f);
  EXPECT_EQ(machine(0).iconReports, 3u) << "a reset while paused is not reported";
  PerkActionCancel().apply(machine(0).effects, machine(0));
  // An update of no time still compares what is shown with what was last reported, so the icon's
  // disappearance is noticed.
  machine(0).update(0.0f);
  EXPECT_EQ(machine(0).iconReports, 4u) << "nothing shown";
  EXPECT_EQ(machine(0).getIcon(age), nullptr);
}

TEST_F(PerkRuntimeTest, SurplusHandlersActionsAndExpiriesAreDroppedWithALogLine) {
  auto* perk = make<PerkDescription>();
  // One handler more than the 32 a single event can run, each with one instant, so the length of
  // the trace is the number of handlers that ran.
  for (int i = 0; i < 33; ++i) handler(perk, 5)->append(instant(1));
  KtCaptureLog log;
  machine(0).addPerk(perk, 0);
  machine(0).handleEvent(PerkEvent{5, &entrants[0], nullptr});
  EXPECT_EQ(trace.size(), 32u);
  EXPECT_TRUE(log.contains("past the 32")) << log.text();

  PerkEffect* x = effect(2);
  PerkHandler* h = handler(x, 6);
  // Resets leave the effect alive, so the 33 actions of this one handler differ from a normal
  // dispatch only in filling the queue.
  for (int i = 0; i < 33; ++i) h->append(make<PerkActionReset>());
  machine(0).startEffect(x, &entrants[0], 0);
  machine(0).handleEvent(PerkEvent{6, &entrants[0], nullptr});
  EXPECT_TRUE(log.contains("action queue of entrant 0 full")) << log.text();
  // The queue is empty again after the dispatch even though it overflowed, so the next event
  // starts with all of its room.
  EXPECT_EQ(machine(0).actionCount, 0u);
  machine(0).clear();

  // All 129 are older than 0.5 after one update of 1 second. One pass ends 128 of them and leaves
  // 129 - 128 = 1, which the following update ends without needing any more time.
  PerkEffect* brief = effect(2, 0.5f);
  for (int i = 0; i < 129; ++i) machine(0).startEffect(brief, &entrants[0], 0);
  machine(0).update(1.0f);
  EXPECT_EQ(machine(0).effectCount, 1u) << "128 end in one pass";
  EXPECT_TRUE(log.contains("they end next frame")) << log.text();
  machine(0).update(0.0f);
  EXPECT_EQ(machine(0).effectCount, 0u);
}

TEST_F(PerkRuntimeTest, TargetsWithoutAnEntrantAreSkipped) {
  auto* perk = make<PerkDescription>();
  PerkEffect* aimedAtOther = effect(2);
  aimedAtOther->Target = 2;  // the start event has no other entrant
  perk->append(aimedAtOther);
  PerkHandler* h = handler(perk, 5);
  TraceInstant* atOther = instant(4);
  atOther->Target = 2;
  h->append(atOther);
  // Adding the perk raises its start event, and an effect that is a direct child of the perk would
  // start then. It is aimed at the event's other entrant, so nothing starts.
  machine(0).addPerk(perk, 0);
  machine(0).handleEvent(PerkEvent{5, &entrants[0], nullptr});
  EXPECT_EQ(machine(0).effectCount, 0u);
  EXPECT_TRUE(trace.empty());
  // With entrant 1 as the other entrant the same instant now has a target and writes 4 * 100 + 1 =
  // 401.
  machine(0).handleEvent(PerkEvent{5, &entrants[0], &entrants[1]});
  EXPECT_EQ(trace, (std::vector<int>{401}));
}

TEST_F(PerkRuntimeTest, AFailedAllocationWhilePreparingSkipsThatInstance) {
  load(kPerkFile);
  profile.driver.setEquippedPerk(0, 0, 1);
  profile.driver.setEquippedPerk(0, 2, 1);
  profile.driver.equipedPlayAssists[2] = {5, 40};
  int64_t n = 0;
  // Each round refuses one allocation, the next one along. The loop ends in the first round in
  // which prepare() asks for fewer than n + 1 blocks, because then nothing was refused.
  for (;; ++n) {
    SCOPED_TRACE(n);
    pool.failAt(n);
    registry.prepare();
    const bool injected = pool.injected();
    // Holds after a refused allocation too: what could not be made must be neither linked nor
    // counted.
    EXPECT_TRUE(consistent(machine(0)));
    if (!injected) {
      EXPECT_EQ(machine(0).getDescriptionCount(PerkProcessMachine::kPerks), 2u);
      EXPECT_EQ(machine(0).getDescriptionCount(PerkProcessMachine::kAssists), 1u);
      EXPECT_TRUE(entrants[0].writablePerkFlag(4));
    }
    registry.clear();
    EXPECT_EQ(pool.liveBlocks(), 0u);
    if (!injected) break;
  }
  // Each perk needs a block for itself, its handler and its property, the assist one for itself
  // and its property: 2 * 3 + 2 = 8. Rounds 0 to 7 must therefore each have hit a refusal.
  EXPECT_GE(n, 8) << "two perks with a handler and a property each, and an assist with a property";
  pool.failAt(KtFailingPool::kNever);
}

// The perks system over a bus: a restart rebuilds the trees, then raises event 4 on them.
TEST_F(PerkRuntimeTest, ARestartRaisesEvent4OnTheRebuiltInstances) {
  load("<PerkClass DevOp='2'><Perk DevOp='2' AddrId='1'><Handler Event='" + hex(PerkCodes::eventCode(4)) +
       "'><Effect Duplication='2' Lifetime='9'/></Handler></Perk></PerkClass>");
  profile.driver.setEquippedPerk(0, 0, 1);
  // The bus and the messaging are declared outside the block so that they outlive the system that
  // uses them; leaving the block destroys the system before the pool is counted.
  MessageSystem bus(&KtMemorySystem::getDefault());
  NetworkMessaging messaging;
  {
    PerksSystem system;
    system.registry.pool = &pool;
    ASSERT_EQ(system.startRuntime(&pool, &messaging), 0);
    MessageRecord record;
    bus.post(&record, "RACE_FLOW_INITIALISE", sizeof(record));
    EXPECT_EQ(machine(0).handlerCount, 1u);
    bus.post(&record, "RACE_FLOW_RESTART", sizeof(record));
    EXPECT_EQ(machine(0).handlerCount, 1u);
    // The count would be 0 if the event were raised before the trees are rebuilt, and 2 if an old
    // tree were still listening beside the new one.
    EXPECT_EQ(machine(0).effectCount, 1u) << "one handler, on the fresh tree, heard event 4";
    // payloads naming no kart of the race, or too short to name one, are ignored
    struct {
      // The header has to be the first member: the bus is given its address together with the size
      // of the whole struct.
      MessageRecord header;
      // Holds the address of something that is no entrant's kart, so a search through the race
      // finds no owner for it.
      Kart* kart;
      int32_t previous, current;
    } stranger{{}, reinterpret_cast<Kart*>(&record), 0, 4};
    const uint32_t events = machine(0).eventCount;
    for (const char* name : {"TRACKPOSITIONCHANGED", "RACE_EVENT_LAP_COUNT_CHANGED", "BOOSTAPPLIED"}) {
      bus.post(&stranger.header, name, sizeof(stranger));
      // The bare record has only the header's size, so the handler has to go by the size before it
      // reads a kart from the payload.
      bus.post(&record, name, sizeof(record));
    }
    EXPECT_EQ(machine(0).eventCount, events);
    EXPECT_EQ(machine(0).values.readable.getValue(3), 0.0f);
    bus.post(&record, "RACE_FLOW_UNINITIALISE", sizeof(record));
    EXPECT_EQ(machine(0).effectCount, 0u);
    system.stopRuntime();
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

// The perk messages on one device and over a loopback session.
TEST_F(PerkRuntimeTest, ASingleDevicesFlagChangeArrivesThroughItsLocalDelivery) {
  NetworkMessaging offline;
  NetworkMessaging::install(&offline);
  {
    PerkNetworkSync sync(&offline);
    ASSERT_TRUE(sync.hasHandlers());
    entrants[0].setReadablePerkFlag(60, true);
    EXPECT_TRUE(entrants[0].readablePerkFlag(60)) << "delivered in the same call";
    entrants[0].setReadablePerkFlag(90, true);
    EXPECT_TRUE(entrants[0].readablePerkFlag(90)) << "past the wire's bits: set here directly";
    entrants[0].perkMachine.values.readable.setValue(1, 150.0f);
    EXPECT_EQ(entrants[0].perkMachine.values.readable.getValue(1), 150.0f) << "exact at once";
    EXPECT_EQ(sync.valueMirror[0][1], 150.0f);
    // The value itself is already in place; for the other devices it is only marked as wanting to
    // be sent.
    EXPECT_EQ(sync.valueTickets[0].sendWanted, 1);
  }
  // The installed messaging is a local of this test, so the global pointer is reset before it goes
  // away.
  NetworkMessaging::install(nullptr);
}

TEST_F(PerkRuntimeTest, CountedFlagsSendOnlyTheirChangesAndEffectStartsGoToTheTargetsDevice) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging self(&hub, 1), peer(&hub, 2);
  NetworkMessaging::install(&self);
  std::vector<NetworkMessage>* arrived = &g_arrived;
  arrived->clear();
  const auto keep = NetworkMessageRouter::Handler::fromFunction(+[](const NetworkMessage& m) { g_arrived.push_back(m); });
  // Only the peer listens, so what arrives has really crossed the hub. Message 92 carries a
  // counted flag and 95 the start of an effect.
  ASSERT_EQ(peer.router().registerHandler(92, keep), 0);
  ASSERT_EQ(peer.router().registerHandler(95, keep), 0);
  {
    PerkNetworkSync sync(&self);
    PerkPropertiesWritableFlags& flags = machine(0).flags.writable;
    // The flag is a counter: it goes 0, 1, 2 here and 1, 0 below. Only the steps between 0 and 1
    // change what a reader sees, so four calls make two messages.
    flags.raise(7), flags.raise(7);
    hub.pump();
    ASSERT_EQ(arrived->size(), 1u) << "two raises, one message";
    flags.lower(7);
    hub.pump();
    EXPECT_EQ(arrived->size(), 1u) << "still raised";
    flags.lower(7);
    hub.pump();
    ASSERT_EQ(arrived->size(), 2u);
    PerkNetMessage read(92);
    ASSERT_EQ(NetFieldSchema::fromBytes(arrived->back().payload, &read, PerkNetMessage::schema(92), "test"), 0);
    EXPECT_EQ(read.index, 7u);
    EXPECT_EQ(read.flag, 0) << "the lowered state";

    // entrant 1 races on peer 2: the start goes there and nothing runs here
    entrants[1].peerId = 2;
    PerkEffect* x = effect(2);
    // Entrant 0's machine handles the event, but with Target 1 the effect goes to the entrant the
    // event names, which is entrant 1.
    x->Target = 1;
    auto* perk = make<PerkDescription>();
    handler(perk, 52)->append(x);
    machine(0).addPerk(perk, 0);
    machine(0).handleEvent(PerkEvent{52, &entrants[1], nullptr});
    EXPECT_EQ(machine(1).effectCount, 0u);
    hub.pump();
    ASSERT_EQ(arrived->size(), 3u);
    EXPECT_EQ(arrived->back().id, 95u);
    // The tree is cleared while the sync object still exists, and entrant 1 returns to peer id 0
    // for the rest of the teardown.
    machine(0).clear();
    entrants[1].peerId = 0;
  }
  peer.router().unregisterHandler(92);
  peer.router().unregisterHandler(95);
  NetworkMessaging::install(nullptr);
}

TEST_F(PerkRuntimeTest, QuantisedFieldsClampToTheirRanges) {
  PerkNetMessage values(93);
  // Each input lies above the range of its field, so a field that wrapped instead of clamping
  // would come back far from its top. Value 0 keeps steps of 12, and 8 * 12 = 96 is its last.
  values.values[0] = 150.0f, values.values[1] = 2e9f, values.values[2] = 101.0f, values.values[3] = 20.0f, values.values[4] = 4.0f;
  PerkNetMessage icon(96);
  icon.value = 5000.0f;
  PerkNetMessage read93(93), read96(96);
  ASSERT_EQ(NetFieldSchema::fromBytes(NetFieldSchema::toBytes(&values, PerkNetMessage::schema(93)), &read93, PerkNetMessage::schema(93), "t"), 0);
  ASSERT_EQ(NetFieldSchema::fromBytes(NetFieldSchema::toBytes(&icon, PerkNetMessage::schema(96)), &read96, PerkNetMessage::schema(96), "t"), 0);
  // each arrives at its range's top step: value 0's steps of 12 stop at 96
  const float expected[5] = {96.0f, 1e9f, 100.0f, 13.0f, 3.0f};
  // The tolerance grows with the value, about 0.0001 at 96 and 1000 at 1e9, because a float cannot
  // hold the large values any finer than to a few dozen units.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(read93.values[i], expected[i], expected[i] * 1e-6f) << i;
  EXPECT_NEAR(read96.value, 3600.0f, 0.01f);
}
} // namespace
