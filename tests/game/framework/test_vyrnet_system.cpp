// The online system's queue and connection, its requests against a test service on 127.0.0.1,
// and the news rebuild.
#include "framework/online/vyrnet_system.h"

#include "framework/message_system.h"
#include "framework/online/quorvel_news_system.h"
#include "framework/online/vyrnet_requests.h"

#include "base/core/memory/kt_memory_system.h"
#include "online/kt_vyrnet_test_support.h"
#include "online/kt_vyrnet_value_vector.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_http_test_server.h"
#include "world/net/kt_vyrnet_sign_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// A coordinator whose calls run until the test completes them.
class HeldCoordinator final : public KtVyrnetCoordinator {
public:
  using KtVyrnetCoordinator::KtVyrnetCoordinator;

protected:
  // Starting only marks the task as running and contacts nothing. The call stays open until
  // finishCall writes a result code and the completed state, so each test decides in which frame a
  // call ends.
  void start(Task& task) override { task.state = Task::kRunning; }
};

// A link whose state is whatever the test last wrote, so a state change takes effect at the next
// update, with no real network behind it.
struct FixedLink final : KtVyrnetLink {
  uint32_t getLinkState() const override { return value; }
  uint32_t value = 0;
};

// What the record's delegates saw.
struct Observed {
  // One line for each delegate call, in call order, such as "start 4" or "done 4 failed".
  // Comparing the whole list checks the order as well as the outcome.
  std::vector<std::string> events;
  uint8_t failed = 0;
  // Starts at -1 so that a record that never reported can be told from one that reported 0.
  int32_t settings[3] = {-1, -1, -1};
  void onStart(VyrnetRequestRecord* record) { events.push_back("start " + std::to_string(record->requestKind)); }
  void onDone(VyrnetRequestRecord* record) {
    events.push_back("done " + std::to_string(record->requestKind) + (record->failed ? " failed" : ""));
    failed = record->failed;
    // The kind chooses the cast, so a record queued as kVyrnetGetSettings must really be a
    // VyrnetGetSettingsRecord. The values are copied here because the system may collect the
    // record in the same frame, after which it cannot be read.
    if (record->requestKind == kVyrnetGetSettings) {
      const auto* r = static_cast<VyrnetGetSettingsRecord*>(record);
      settings[0] = r->testSetting1, settings[1] = r->testSetting2, settings[2] = r->testSetting3;
    }
  }
};

// Keeps ids by player index, so an id given to the wrong player, or an extra player, shows up when
// the whole map is compared.
struct RecordedResults final : VyrnetResults {
  void storePrincipalId(uint32_t player, uint64_t id) override { principal[player] = id; }
  void storeRaceId(uint64_t id) override { raceId = id; }
  std::map<uint32_t, uint64_t> principal;
  uint64_t raceId = 0;
};

struct ConnectionEvents {
  // The delegate is bound to this object's address, so a copy of the struct would still report
  // into the original.
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &ConnectionEvents::onMessage)};
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // new, previous
  void onMessage(MessageRecord* record) {
    // The size is checked before the cast reads the larger event type. On a mismatch the assertion
    // leaves the function and nothing is added to seen.
    ASSERT_EQ(record->size, 16u);
    const auto* event = reinterpret_cast<const VyrnetConnectionChanged*>(record);
    seen.push_back({event->state, event->previousState});
  }
};

// Drives the queue by hand, one update for each frame, with calls that end only when a test says
// so. No service is involved, which makes the frame in which each step happens exact.
class VyrnetQueue : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(coordinator.createTasks(4), 0);
    session.state = 2;
    coordinator.setSession(&session);
    // With an empty address the system makes no coordinator of its own, so the held one is
    // attached afterwards. The connection can be reached only once this call has succeeded.
    ASSERT_EQ(system.initialiseWith(&pool, &pool, ""), 0);
    system.connection->attach(&coordinator, nullptr, nullptr);
  }
  void TearDown() override {
    // Shutdown has to come before the count, because the system still holds pool blocks until
    // then. Tests may therefore end with calls running or records still queued.
    EXPECT_EQ(system.shutdown(), 0);
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every record, request and list back in the pool";
  }

  // Record must be the type that belongs to kind, as the delegates cast by kind. The returned
  // pointer is good only until an update collects the record.
  template <class Record>
  Record* queue(uint32_t kind) {
    auto* record = ktPoolNew<Record>(&pool);
    record->requestKind = kind;
    // Both delegates are set before the record is queued, so no start or completion can go
    // unobserved.
    record->startDelegate = VyrnetRequestRecord::Delegate::fromMember(&observed, &Observed::onStart);
    record->completionDelegate = VyrnetRequestRecord::Delegate::fromMember(&observed, &Observed::onDone);
    EXPECT_EQ(system.queueRequest(record), 0);
    return record;
  }
  // Completes the call of request kind as the service would.
  void finishCall(uint32_t kind, int32_t code) {
    // Each kind has one request object, so the kind alone finds the running call. Before the
    // record has started there is no task, and the assertion then leaves this helper but not the
    // calling test.
    KtVyrnetCoordinator::Task* task = system.requests[kind]->task;
    ASSERT_NE(task, nullptr);
    // Nothing is reported here. The next update finds the completed task, calls the completion
    // delegate and treats any code but 0 as a failure.
    task->resultCode = code;
    task->state = KtVyrnetRpcHandle::kCompleted;
  }

  // Members are destroyed in reverse order, so the pool, the bus, the session and the coordinator
  // all outlive the system that uses them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&KtMemorySystem::getDefault()};
  KtVyrnetSession session;
  HeldCoordinator coordinator{&KtMemorySystem::getDefault()};
  VyrnetSystem system;
  Observed observed;
  KtCaptureLog log;
};

TEST_F(VyrnetQueue, AFirstRecordSetsProcessingOnTheNextUpdateAndStartsTheFrameAfter) {
  queue<VyrnetGetSettingsRecord>(kVyrnetGetSettings);
  EXPECT_EQ(system.processing, 0u);
  // The first update only notices that the queue has work. The second starts the record, and the
  // third, after finishCall, reports and collects it.
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(system.processing, 1u);
  EXPECT_EQ(system.requests[kVyrnetGetSettings]->state, 0u) << "not started yet";
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(system.requests[kVyrnetGetSettings]->state, 1u);
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 4"}));
  EXPECT_EQ(system.requests[kVyrnetGetSettings]->task->methodName.equals("GlobalSettings.GetSettings"), true);
  EXPECT_EQ(system.requests[kVyrnetGetSettings]->task->getTimeoutSeconds(), 15.0);
  finishCall(kVyrnetGetSettings, 0);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 4", "done 4"}));
  EXPECT_TRUE(system.queue->isEmpty()) << "collected in the same frame";
  EXPECT_EQ(system.processing, 0u);
  // SetUp created four tasks, so four idle ones mean that the finished call gave its task back.
  EXPECT_EQ(coordinator.getIdleCount(), 4u) << "the task was released";
}

// The record fails without a start event, because no call is made. Update 1 turns processing on,
// update 2 reports the failure and update 3 removes the record.
TEST_F(VyrnetQueue, NotAuthenticatedARecordFailsOnTheFirstStartPassAndGoesAFrameLater) {
  system.connection->attach(nullptr, nullptr, nullptr);
  auto* record = queue<VyrnetGetSettingsRecord>(kVyrnetGetSettings);
  // Written after queueing, yet the completion delegate sees the 5: the queue works on this very
  // record and not on a copy.
  record->testSetting1 = 5;
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_TRUE(observed.events.empty());
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events, std::vector<std::string>({"done 4 failed"}));
  EXPECT_EQ(observed.settings[0], 5) << "the settings keep their contents";
  // A record that fails while being started is still queued at the end of that frame, unlike a
  // finished call, which is reported and collected in one update.
  EXPECT_EQ(system.queue->count(), 1u);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_TRUE(system.queue->isEmpty());
  EXPECT_EQ(system.processing, 0u);
}

// Both records need the single request object of their kind, so the second cannot start while the
// first runs, even though only one call is in flight.
TEST_F(VyrnetQueue, TwoRecordsOfOneKindRunOneAfterTheOther) {
  queue<VyrnetGetSettingsRecord>(kVyrnetGetSettings);
  queue<VyrnetGetSettingsRecord>(kVyrnetGetSettings);
  ASSERT_EQ(system.update(0.016f), 0);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 4"}));
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events.size(), 1u) << "the second waits for the kind";
  finishCall(kVyrnetGetSettings, 0);
  ASSERT_EQ(system.update(0.016f), 0);
  // One update reports the first record and starts the second, so finished calls are dealt with
  // before new ones are started.
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 4", "done 4", "start 4"}));
  // The second call now uses the same request object, so the helper finds its task under the same
  // kind.
  finishCall(kVyrnetGetSettings, 7);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events.back(), "done 4 failed") << "a non-zero result code fails the record";
}

// At most two calls run at once. Kinds 4 and 0 take both places, and kind 3 waits although its own
// request object is free.
TEST_F(VyrnetQueue, OfThreeKindsTwoStartAndTheThirdAfterACollection) {
  queue<VyrnetGetSettingsRecord>(kVyrnetGetSettings);
  queue<VyrnetCreateRaceIdRecord>(kVyrnetCreateRaceId);
  // This record takes a pool in its constructor, which the queue helper does not pass, so it is
  // set up by hand. Its kind is not assigned here either: the expected "start 3" relies on the
  // constructor setting it.
  auto* link = ktPoolNew<VyrnetLinkAccountRecord>(&pool, &pool);
  link->completionDelegate = VyrnetRequestRecord::Delegate::fromMember(&observed, &Observed::onDone);
  link->startDelegate = VyrnetRequestRecord::Delegate::fromMember(&observed, &Observed::onStart);
  ASSERT_EQ(system.queueRequest(link), 0);
  ASSERT_EQ(system.update(0.016f), 0);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 4", "start 0"}));
  EXPECT_EQ(system.inFlight, 2u);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events.size(), 2u);
  finishCall(kVyrnetCreateRaceId, 0);
  // The in-flight count is still 2 when this frame looks for work, so kind 3 is passed over once
  // more and starts in the next update.
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 4", "start 0", "done 0"}))
      << "the finished call still counts in the frame it is collected";
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events.back(), "start 3");
}

// The news record is started and failed within one pass and takes neither of the two places. That
// is why both other records can still start in the same update.
TEST_F(VyrnetQueue, ANewsRecordFailsAtOnceInsteadOfHoldingAPlace) {
  queue<VyrnetNewsRecord>(kVyrnetNews);
  queue<VyrnetGetSettingsRecord>(kVyrnetGetSettings);
  queue<VyrnetCreateRaceIdRecord>(kVyrnetCreateRaceId);
  ASSERT_EQ(system.update(0.016f), 0);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(observed.events, std::vector<std::string>({"start 2", "done 2 failed", "start 4", "start 0"}));
  EXPECT_TRUE(log.contains("no news call"));
  // The failed news record leaves in the frame after its failure. The two that remain are the
  // calls still held open.
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(system.queue->count(), 2u) << "the news record is gone";
}

TEST_F(VyrnetQueue, StateChangesArePostedOnceAndAnUnknownLinkStateIsDisconnected) {
  ConnectionEvents events;
  ASSERT_EQ(bus.subscribe("VYRNETCONNECTIONCHANGED", &events.delegate), 0);
  FixedLink link;
  // Session state 1 with link value 0 reads as CONNECTING. The same session with link value 1
  // reads as CONNECTED, which still falls short of AUTHENTICATED.
  session.state = 1;
  system.connection->attach(&coordinator, &link, nullptr);
  ASSERT_EQ(system.update(0.016f), 0);
  ASSERT_EQ(events.seen.size(), 1u);
  EXPECT_EQ(events.seen[0], std::make_pair(1u, 0u)) << "CONNECTING after DISCONNECTED";
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(events.seen.size(), 1u) << "no change, no event";
  EXPECT_TRUE(log.contains("VyrNet Connection Status : CONNECTING"));
  link.value = 1;
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(system.connection->state, uint32_t(CONNECTED));
  KtVyrnetCoordinator::Task* task = nullptr;
  // A call needs AUTHENTICATED, so CONNECTED is refused before any task is taken. The idle count
  // on the next line would be 3 if one had been.
  EXPECT_FALSE(system.connection->createRequest(&task, "Stats.CreateRaceID"));
  EXPECT_EQ(coordinator.getIdleCount(), 4u) << "the coordinator was not asked";
  link.value = 5;
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(system.connection->state, uint32_t(DISCONNECTED));
  // The pair holds the new state first: 0 is DISCONNECTED and 2 is the CONNECTED state it
  // replaced.
  EXPECT_EQ(events.seen.back(), std::make_pair(0u, 2u));
  EXPECT_STREQ(VyrnetConnection::statusLine(9), "VyrNet Connection Status : INVALID STATE");
}

// The service on 127.0.0.1: sign-in and the four functions, answers written by the project's
// own payload writer.
class VyrnetOverHttp : public ::testing::Test {
protected:
  void SetUp() override {
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    // Every answer is stored before the server starts, because the server's handler reads this
    // map.
    answers["GlobalSettings.GetSettings"] =
        ktVyrnetAnswer(heap, {{"TestSetting1", ktVyrnetScalar<KtVyrnetKind::Int32>(heap, 11)},
                              {"TestSetting2", ktVyrnetScalar<KtVyrnetKind::Int32>(heap, 22)},
                              {"TestSetting3", ktVyrnetScalar<KtVyrnetKind::Int32>(heap, 33)}});
    // The id needs more than 32 bits. Cut to 32 it would arrive as 0x23456789 and fail the
    // comparison in the race id test.
    answers["Stats.CreateRaceID"] =
        ktVyrnetAnswer(heap, {{"RaceID", ktVyrnetScalar<KtVyrnetKind::Int64>(heap, 0x123456789)}});
    KtVyrnetValue* code = KtVyrnetKind::DString::type().createValue(heap);
    ASSERT_EQ(code->fromText("LINK-42"), 0);
    KtVyrnetValue* url = KtVyrnetKind::DString::type().createValue(heap);
    ASSERT_EQ(url->fromText("https://link.invalid/"), 0);
    // IsLinked is sent as an Int32 on purpose. The reader refuses that type, so this answer makes
    // a link call fail and cannot serve a test that expects one to succeed.
    answers["Quorvel.LinkAccount"] = ktVyrnetAnswer(
        heap, {{"LinkCode", code}, {"IsLinked", ktVyrnetScalar<KtVyrnetKind::Int32>(heap, 1)}, {"Url", url}});
    // The answer is a list of dictionaries with one PrincipalID each. Position stands for the
    // player, so 101 belongs to player 0, 202 to player 1 and 303 to player 2.
    KtVyrnetValue* ids = KtVyrnetKind::Vector::type().createValue(heap);
    for (int64_t id : {101, 202, 303}) {
      KtVyrnetValue* element = KtVyrnetKind::Dict::type().createValue(heap);
      ASSERT_EQ(static_cast<KtVyrnetValueDict*>(element->getData())
                    ->insert(KtShortName("PrincipalID"), ktVyrnetScalar<KtVyrnetKind::Int64>(heap, id)),
                0);
      ASSERT_EQ(static_cast<KtVyrnetValueVector*>(ids->getData())->append(element), 0);
    }
    answers["MultiLogin.GetPrincipalIds"] = ktVyrnetAnswer(heap, {{"PrincipalIDs", ids}});
    // Every reply carries result code 0, so a failed call in these tests comes from reading its
    // body. Only sign-in hands out a session id; other paths are answered by function name, and a
    // name without an entry gets an empty body.
    ASSERT_TRUE(server.start([this](const KtHttpTestServer::Request& request) {
      KtHttpTestServer::Response response;
      response.headers = {{"X-Vyrnet-Result-Code", "0"}};
      if (request.path == "/signin") response.headers.push_back({"X-Vyrnet-Session-Id", "s-9"});
      else response.body = answers[request.header("X-Vyrnet-Function")];
      return response;
    }));
    ASSERT_EQ(system.initialiseWith(&pool, &pool, server.address().c_str()), 0);
    system.setResults(&results);
    // Records meeting a connection that is not signed in fail at once: sign in first.
    for (int frame = 0; frame < 10 && system.connection->state != AUTHENTICATED; ++frame) {
      ASSERT_EQ(system.update(0.016f), 0);
      ASSERT_TRUE(system.connection->signIn->waitForExchange(5000));
    }
    // The loop's last step is a wait, so a reply that came in the final pass needs one more update
    // before the state is checked.
    ASSERT_EQ(system.update(0.016f), 0);
    ASSERT_EQ(system.connection->state, uint32_t(AUTHENTICATED));
  }
  void TearDown() override {
    EXPECT_EQ(system.shutdown(), 0);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  // Frames until the record's completion, each waiting for the exchanges of the frame before.
  void runUntilDone() {
    // Waiting before each update means that the replies to the previous frame's requests have
    // arrived. After 40 frames without a completion the assertion below fails, so a lost reply
    // cannot hang the test.
    for (int frame = 0; frame < 40 && observed.events.empty(); ++frame) {
      ASSERT_TRUE(system.connection->signIn->waitForExchange(5000));
      ASSERT_TRUE(system.coordinator->waitForExchanges(5000));
      ASSERT_EQ(system.update(0.016f), 0);
    }
    ASSERT_FALSE(observed.events.empty());
  }
  // Only the completion is observed. A start event would also fill the list, and runUntilDone
  // would then stop before the answer had been read.
  template <class Record>
  void observe(Record* record) {
    record->completionDelegate = VyrnetRequestRecord::Delegate::fromMember(&observed, &Observed::onDone);
  }

  // Declaration order matters here too: the system is destroyed before the server it talks to, and
  // the server before the answers its handler reads.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&KtMemorySystem::getDefault()};
  std::map<std::string, std::vector<uint8_t>> answers;
  KtHttpTestServer server;
  VyrnetSystem system;
  RecordedResults results;
  Observed observed;
  KtCaptureLog log;
};

TEST_F(VyrnetOverHttp, GetSettingsFillsTheThreeSettings) {
  ASSERT_EQ(VyrnetGetSettingsRequest::queueGetSettings(system), 0);
  // queueGetSettings makes the record itself, so the test takes it from the queue. It is the only
  // entry, and it must be hooked before the next update.
  observe(static_cast<VyrnetGetSettingsRecord*>((*system.queue)[0]));
  runUntilDone();
  EXPECT_EQ(observed.failed, 0);
  EXPECT_EQ(observed.settings[0], 11);
  EXPECT_EQ(observed.settings[1], 22);
  EXPECT_EQ(observed.settings[2], 33);
  const auto requests = server.requests();
  // Sign-in is the first request and the settings call the second. The call has to carry the
  // session id that the sign-in reply gave.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("X-Vyrnet-Session-Id"), "s-9");
}

TEST_F(VyrnetOverHttp, AnIsLinkedSentAsInt32FailsTheCallWith45) {
  auto* record = ktPoolNew<VyrnetLinkAccountRecord>(&pool, &pool);
  observe(record);
  ASSERT_EQ(system.queueRequest(record), 0);
  // The service answers this call with result code 0, so the failure comes from the typed reading
  // of the results and shows that a readable reply can still fail a record.
  runUntilDone();
  EXPECT_EQ(observed.events, std::vector<std::string>({"done 3 failed"}));
  EXPECT_TRUE(log.contains("results cannot be read (45)"));
}

TEST_F(VyrnetOverHttp, ThreePrincipalIdsReachPlayersZeroOneAndTwo) {
  auto* record = ktPoolNew<VyrnetGetPrincipalIdsRecord>(&pool, &pool);
  // The count decides how many identities are sent: three players give three empty dictionaries in
  // the request body.
  record->playerCount = 3;
  observe(record);
  ASSERT_EQ(system.queueRequest(record), 0);
  runUntilDone();
  EXPECT_EQ(observed.failed, 0);
  EXPECT_EQ(results.principal, (std::map<uint32_t, uint64_t>{{0, 101}, {1, 202}, {2, 303}}));
  // "PlatformIDs": a valvect of three empty valdicts, this platform's identities.
  const auto requests = server.requests();
  // Guards back() against an empty list. The last request is the call, since sign-in was finished
  // in SetUp.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(ktHex(requests.back().body.data(), requests.back().body.size()),
            "01 00 00 00 76 64 69 63 01 00 00 00 0b 50 6c 61 74 66 6f 72 6d 49 44 73 76 76 74 72 03 00 00 00"
            " 76 64 69 63 00 00 00 00 76 64 69 63 00 00 00 00 76 64 69 63 00 00 00 00");
}

TEST_F(VyrnetOverHttp, ARaceIdReachesTheResults) {
  auto* record = ktPoolNew<VyrnetCreateRaceIdRecord>(&pool);
  observe(record);
  ASSERT_EQ(system.queueRequest(record), 0);
  runUntilDone();
  // The id arrives through the results object given to the system in SetUp, not through the
  // record's delegate.
  EXPECT_EQ(results.raceId, 0x123456789u);
}

// An empty address is a valid way to run: initialising, updating and shutting down all succeed,
// and the connection simply stays DISCONNECTED.
TEST(VyrnetSystemAlone, WithoutAServiceAddressNothingIsContacted) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  VyrnetSystem system;
  ASSERT_EQ(system.initialiseWith(&pool, &pool, ""), 0);
  EXPECT_EQ(system.coordinator, nullptr);
  ASSERT_EQ(system.update(0.016f), 0);
  EXPECT_EQ(system.connection->state, uint32_t(DISCONNECTED));
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_EQ(pool.liveBlocks(), 0u);
  VyrnetSystem none;
  KtCaptureLog log;
  // A missing pool is refused with an error and a log line, and the system is left without a
  // shutdown call.
  EXPECT_EQ(none.initialiseWith(nullptr, &pool, ""), KtErr::kMissingObject);
  EXPECT_TRUE(log.contains("no pools VYR_NETWORK"));
}

// ---- news ----

class QuorvelNews : public ::testing::Test {
protected:
  // The time is passed to rebuildAt, so expiry is tested against this fixed value and not the
  // clock.
  static constexpr uint32_t kNow = 1000;
  // Puts items into the incoming slots (id 0 leaves a slot empty).
  void receive(const std::vector<int64_t>& ids, uint32_t expiry = kNow + 100) {
    for (uint32_t i = 0; i < ids.size(); ++i) {
      QuorvelNewsEntry* entry = (*news->incoming)[i];
      entry->id = ids[i];
      entry->expiry.seconds = expiry;
      KtVyrnetValue* header = KtVyrnetKind::DString::type().createValue(&pool);
      KtVyrnetValue* body = KtVyrnetKind::DString::type().createValue(&pool);
      (void)header->fromText(("H" + std::to_string(ids[i])).c_str());
      (void)body->fromText("b");
      (void)entry->fields.insert(KtShortName("header"), header);
      (void)entry->fields.insert(KtShortName("body"), body);
    }
  }
  // Sorted because a new item may take over any slot. Tests compare which ids are shown, not where
  // they sit.
  std::vector<int64_t> shown() const {
    std::vector<int64_t> ids;
    for (const QuorvelNewsEntry* entry : *news->displayed) ids.push_back(entry->id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // A cleared slot keeps its entry object but has id 0 and no fields. Checking the fields as well
  // catches values left behind under a reset id.
  bool incomingCleared() const {
    for (const QuorvelNewsEntry* entry : *news->incoming)
      if (entry->id != 0 || entry->fields.count() != 0) return false;
    return true;
  }
  // The news object itself lives on the default heap and only its contents use the pool, so the
  // live count covers just entries, values and lists.
  void SetUp() override { news = ktPoolNew<QuorvelNewsSystem>(&KtMemorySystem::getDefault(), &pool); }
  void TearDown() override {
    ktPoolDelete(&KtMemorySystem::getDefault(), news);
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every entry, value and list back in the pool";
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  QuorvelNewsSystem* news = nullptr;
};

TEST_F(QuorvelNews, MoreThanTenIncomingFillEverySlotAndTheRestAreCleared) {
  receive({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  news->rebuildAt(kNow);
  EXPECT_EQ(shown(), std::vector<int64_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(incomingCleared());
  // Ten items have been numbered, so the counter has moved on to 11.
  EXPECT_EQ(news->nextSequence, 11u);
  const std::string separator = QuorvelNewsSystem::kSeparator;
  // "H1 : b" has 6 characters, so two items with their separators take 2 * (6 + separator length).
  // Only that much of the text is compared.
  EXPECT_EQ(std::string(news->getText()).substr(0, 2 * (6 + separator.size())),
            "H1 : b" + separator + "H2 : b" + separator) << "oldest first";
}

TEST_F(QuorvelNews, ALargerIdReplacesTheSmallestAndAShownIdIsDropped) {
  receive({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  news->rebuildAt(kNow);
  // All ten slots are taken. Id 20 pushes out 1, the smallest, while 5 is already shown and must
  // not push out 2 or appear twice.
  receive({20, 5});
  news->rebuildAt(kNow);
  EXPECT_EQ(shown(), std::vector<int64_t>({2, 3, 4, 5, 6, 7, 8, 9, 10, 20}));
  EXPECT_TRUE(incomingCleared()) << "the dropped item is cleared too";
}

TEST_F(QuorvelNews, AnExpiredEntryGoesFirstWhateverItsId) {
  receive({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  (*news->incoming)[9]->expiry.seconds = kNow + 100;
  news->rebuildAt(kNow);
  // Id 9 is given an expiry of 999 against a current time of 1000. The new id 11 then takes its
  // place, and id 1 stays although it is the smallest.
  for (QuorvelNewsEntry* entry : *news->displayed)
    if (entry->id == 9) entry->expiry.seconds = kNow - 1;
  receive({11});
  news->rebuildAt(kNow);
  EXPECT_EQ(shown(), std::vector<int64_t>({1, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
}

} // namespace
