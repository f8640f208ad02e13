// The coordinator's calls and the sign-in over HTTP against a test service on 127.0.0.1.
#include "world/net/kt_vyrnet_coordinator.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "online/kt_net_http_headers.h"
#include "online/kt_vyrnet_field_handle.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_test_support.h"
#include "support/kt_capture_log.h"
#include "support/kt_http_test_server.h"
#include "world/net/kt_vyrnet_sign_in.h"

#include <gtest/gtest.h>

#include <map>

namespace {

KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// What the test service answers to a call, by function.
struct Scripted {
  // The defaults describe a successful call with an empty body, which is also what a function gets
  // that no test has scripted.
  int status = 200;
  std::string resultCode = "0";  // empty: no header
  std::vector<uint8_t> body;
  uint32_t delayMs = 0;
};

class VyrnetService : public ::testing::Test {
protected:
  void SetUp() override {
    // The server starts first because its address is not known before. Sign-in and coordinator
    // then share one session object: the sign-in changes it and the coordinator reads it when a
    // task is created or sent.
    ASSERT_TRUE(server.start([this](const KtHttpTestServer::Request& request) { return answer(request); }));
    signIn.setServiceAddress(server.address().c_str());
    coordinator.setServiceAddress(server.address().c_str());
    coordinator.setSession(signIn.getSession());
    ASSERT_EQ(coordinator.createTasks(2), 0);
  }

  KtHttpTestServer::Response answer(const KtHttpTestServer::Request& request) {
    KtHttpTestServer::Response response;
    // Requests are answered while the test body goes on, so the scripted answers and the sign-in
    // status are read under the lock.
    std::lock_guard<std::mutex> lock(mutex);
    if (request.path == "/signin") {
      response.status = signInStatus;
      response.headers = {{"X-Vyrnet-Result-Code", "0"}, {"X-Vyrnet-Session-Id", "s-1"}};
      return response;
    }
    // Indexing the map creates a default entry for an unknown function name, so such a call is
    // answered and not refused.
    const Scripted& scripted = calls[request.header("X-Vyrnet-Function")];
    response.status = scripted.status;
    if (!scripted.resultCode.empty()) response.headers.push_back({"X-Vyrnet-Result-Code", scripted.resultCode});
    response.body = scripted.body;
    response.delayMs = scripted.delayMs;
    return response;
  }

  void signInNow() {
    // The first update starts the exchange and the second takes in its answer. Waiting for the
    // exchange alone does not change the session.
    signIn.update(0.0);
    ASSERT_TRUE(signIn.waitForExchange(5000));
    signIn.update(0.0);
  }

  // Runs the task to its end: start, wait for the exchange, complete.
  void run(KtVyrnetCoordinator::Task* task) {
    ASSERT_EQ(coordinator.submitTask(task, 0), 0);
    // A submitted task is sent by an update and completed by a later one, so the wait has to stand
    // between the two.
    coordinator.update(0.0);
    ASSERT_TRUE(coordinator.waitForExchanges(5000));
    coordinator.update(0.0);
  }

  // The second value is left to the caller, so that a test can put a value of another kind between
  // two good ones.
  std::vector<uint8_t> settings(KtVyrnetValue* second) {
    return ktVyrnetAnswer(heap(), {{"TestSetting1", ktVyrnetScalar<KtVyrnetKind::Int32>(heap(), 11)},
                                   {"TestSetting2", second},
                                   {"TestSetting3", ktVyrnetScalar<KtVyrnetKind::Int32>(heap(), 33)}});
  }

  // A task asking for the three settings into fields.
  KtVyrnetCoordinator::Task* settingsTask(const char* function) {
    KtVyrnetCoordinator::Task* task = nullptr;
    EXPECT_EQ(coordinator.createTask(&task, function, 1), 0);
    if (task == nullptr) return nullptr;
    const char* names[] = {"TestSetting1", "TestSetting2", "TestSetting3"};
    for (int i = 0; i < 3; ++i) {
      KtVyrnetSharedHandle* handle =
          KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<KtVyrnetKind::Int32>>(heap(), 1u, &fields[i]);
      EXPECT_EQ(task->addResult(KtShortName(names[i]), handle), 0);
      // The task keeps a reference of its own, so the one from make is given up here. The handle
      // writes into the fixture's field, which must stay in place until the call has completed.
      handle->release();
    }
    return task;
  }

  KtHttpTestServer server;
  std::mutex mutex;
  int signInStatus = 200;
  std::map<std::string, Scripted> calls;
  KtVyrnetSignIn signIn{heap()};
  KtVyrnetCoordinator coordinator{heap()};
  int32_t fields[3] = {-1, -1, -1};
  KtCaptureLog log;
};

TEST_F(VyrnetService, SignInGivesTheSessionItsIdAndTheLinkItsState) {
  EXPECT_EQ(signIn.getLinkState(), KtVyrnetSignIn::kLinkDown) << "not started";
  signIn.update(0.0);
  // Link state 0 means connecting and is different from kLinkDown, which applies both before the
  // start and after a failure.
  EXPECT_EQ(signIn.getLinkState(), 0u) << "connecting";
  KtVyrnetCoordinator::Task* task = nullptr;
  // The session exists but is not established, hence kSessionNotReady; after a failed sign-in the
  // same call answers kNoSession.
  EXPECT_EQ(coordinator.createTask(&task, "GlobalSettings.GetSettings", 1), KtVyrnetCoordinator::kSessionNotReady);
  ASSERT_TRUE(signIn.waitForExchange(5000));
  signIn.update(0.0);
  EXPECT_EQ(signIn.getSession()->state, 2u);
  EXPECT_STREQ(signIn.getSession()->id.c_str(), "s-1");
  EXPECT_EQ(signIn.getLinkState(), 2u);
  EXPECT_EQ(coordinator.isSessionEstablished(), 1);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "POST");
  EXPECT_EQ(server.requests()[0].path, "/signin");
}

TEST_F(VyrnetService, AFailedSignInClosesTheSessionAndTriesAgainLater) {
  signInStatus = 500;
  signInNow();
  EXPECT_EQ(signIn.getSession()->state, 3u);
  EXPECT_EQ(signIn.getLinkState(), KtVyrnetSignIn::kLinkDown);
  KtVyrnetCoordinator::Task* task = nullptr;
  EXPECT_EQ(coordinator.createTask(&task, "GlobalSettings.GetSettings", 1), KtVyrnetCoordinator::kNoSession);
  EXPECT_TRUE(log.contains("sign-in answered HTTP 500"));
  {
    // The server is running by now and may read the status at the same time, unlike at the start
    // of the test, before the first request.
    std::lock_guard<std::mutex> lock(mutex);
    signInStatus = 200;
  }
  // The waiting time adds up from the seconds passed to update. Half of it must start nothing; the
  // full span after that takes the sum past the limit.
  signIn.update(KtVyrnetSignIn::kRetrySeconds / 2);
  EXPECT_EQ(signIn.getState(), uint32_t(KtVyrnetOperation::kEnded)) << "waits before trying again";
  signIn.update(KtVyrnetSignIn::kRetrySeconds);
  signInNow();
  EXPECT_EQ(signIn.getSession()->state, 2u);
}

TEST_F(VyrnetService, StoppingASignInInProgressSignsInAnewOnceItHasEnded) {
  signIn.update(0.0);
  EXPECT_EQ(signIn.stop(), 0);
  EXPECT_EQ(signIn.getState(), uint32_t(KtVyrnetOperation::kStopping));
  // The first stop only begins the end of the exchange, so a second one reports that it is still
  // under way.
  EXPECT_EQ(signIn.stop(), KtErr::kPending);
  ASSERT_TRUE(signIn.waitForExchange(5000));
  signIn.update(0.0);
  EXPECT_EQ(signIn.getState(), uint32_t(KtVyrnetOperation::kIdle));
  // A stopped sign-in leaves the session in state 0, not in 3 as a failed one does. The next one
  // therefore starts with no time passed, without the wait before a retry.
  EXPECT_EQ(signIn.getSession()->state, 0u);
  signInNow();
  EXPECT_EQ(signIn.getSession()->state, 2u);
}

TEST_F(VyrnetService, ACallIsOnePostWhoseResultsReachTheirHandlesByName) {
  calls["GlobalSettings.GetSettings"].body = settings(ktVyrnetScalar<KtVyrnetKind::Int32>(heap(), 22));
  signInNow();
  KtVyrnetCoordinator::Task* task = settingsTask("GlobalSettings.GetSettings");
  ASSERT_NE(task, nullptr);
  // The argument is read through its handle when the call is sent, so this variable has to live
  // until then.
  int32_t level = 7;
  KtVyrnetSharedHandle* argument =
      KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<KtVyrnetKind::Int32>>(heap(), 0u, &level);
  ASSERT_EQ(task->addArgument(KtShortName("Level"), argument), 0);
  argument->release();
  ASSERT_EQ(coordinator.submitTask(task, 0), 0);
  coordinator.update(0.0);
  // Submitting sends nothing; the update after it does, which is why the state is 2 only now.
  EXPECT_EQ(task->getState(), 2u);
  ASSERT_TRUE(coordinator.waitForExchanges(5000));
  coordinator.update(0.0);
  EXPECT_EQ(task->getState(), 4u);
  EXPECT_EQ(task->getResultCode(), 0);
  EXPECT_EQ(fields[0], 11);
  EXPECT_EQ(fields[1], 22);
  EXPECT_EQ(fields[2], 33);

  const auto requests = server.requests();
  // The first request is the sign-in and the second the call, so three results still cost a single
  // request.
  ASSERT_EQ(requests.size(), 2u);
  const KtHttpTestServer::Request& call = requests[1];
  EXPECT_EQ(call.method, "POST");
  EXPECT_EQ(call.path, "/call");
  EXPECT_EQ(call.header("X-Vyrnet-Function"), "GlobalSettings.GetSettings");
  EXPECT_EQ(call.header("X-Vyrnet-Session-Id"), "s-1");
  // The byte-order word 1, then one valdict holding the argument.
  EXPECT_EQ(ktHex(call.body.data(), call.body.size()),
            "01 00 00 00 76 64 69 63 01 00 00 00 05 4c 65 76 65 6c 73 69 33 32 07 00 00 00");

  ASSERT_EQ(coordinator.releaseTask(task), 0);
  // The release takes effect in this update, which also empties the argument and result lists.
  // Without that, the next user of the task would send the old ones.
  coordinator.update(0.0);
  EXPECT_EQ(task->getState(), 0u) << "back in the pool idle";
  EXPECT_EQ(task->getArguments().count() + task->getResults().count(), 0u);
  EXPECT_EQ(coordinator.getIdleCount(), 2u);
}

TEST_F(VyrnetService, FailedCallsCompleteWithANonZeroCode) {
  const std::vector<uint8_t> good = settings(ktVyrnetScalar<KtVyrnetKind::Int32>(heap(), 22));
  std::vector<uint8_t> cut = good;
  // Three bytes less leave the body ending inside its last value, so the failure comes after some
  // values were already complete.
  cut.resize(cut.size() - 3);
  // The status and the result code are judged before the body: HTTP 500 fails despite a good body,
  // and the service's 42 is passed on although its body is empty. The code has to be a whole
  // number, so "4x" counts as unreadable. Kinds must match exactly: an Int64 of 22 would fit the
  // Int32 field and is still refused.
  const struct {
    const char* name;
    Scripted scripted;
    KtErrorCode code;
  } cases[] = {
      {"service error", {200, "42", {}, 0}, 42},
      {"HTTP 500", {500, "0", good, 0}, KtErr::kIoError},
      {"no result code", {200, "", good, 0}, KtErr::kIoError},
      {"malformed result code", {200, "4x", good, 0}, KtErr::kIoError},
      {"result of another kind", {200, "0", settings(ktVyrnetScalar<KtVyrnetKind::Int64>(heap(), 22)), 0},
       KtErr::kNotSupported},
      {"result missing",
       {200, "0", ktVyrnetAnswer(heap(), {{"TestSetting1", ktVyrnetScalar<KtVyrnetKind::Int32>(heap(), 1)}}), 0},
       KtErr::kBadNumber},
      {"cut body", {200, "0", cut, 0}, KtErr::kOverflow},
      {"empty body", {200, "0", {}, 0}, KtErr::kOverflow},
  };
  signInNow();
  for (const auto& c : cases) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls["Case.Call"] = c.scripted;
    }
    KtVyrnetCoordinator::Task* task = settingsTask("Case.Call");
    ASSERT_NE(task, nullptr) << c.name;
    run(task);
    EXPECT_EQ(task->getState(), 4u) << c.name;
    EXPECT_EQ(task->getResultCode(), c.code) << c.name;
    // Cancelling a completed task changes neither its state nor its result, so a late cancel does
    // not hide why the call failed.
    EXPECT_EQ(coordinator.cancelTask(task), KtErr::kAlreadyStarted) << c.name;
    EXPECT_EQ(task->getResultCode(), c.code) << c.name << ": still readable after the cancel";
    ASSERT_EQ(coordinator.releaseTask(task), 0);
    // Eight cases run on a pool of two tasks, so each has to give its task back before the next
    // begins.
    coordinator.update(0.0);
  }
}

TEST_F(VyrnetService, AnAnswerSlowerThanTheTimeOutEndsTheCallWith60) {
  // The answer would take 20 seconds, while run waits at most five for the exchange.
  calls["Slow.Call"] = Scripted{200, "0", {}, 20000};
  signInNow();
  KtVyrnetCoordinator::Task* task = settingsTask("Slow.Call");
  ASSERT_NE(task, nullptr);
  // No frame time passes in run, as both updates get 0.0, so it is the exchange's own clock that
  // ends this call after one second.
  task->setTimeoutSeconds(1);
  run(task);
  EXPECT_EQ(task->getState(), 4u);
  EXPECT_EQ(task->getResultCode(), KtErr::kTimedOut);
}

TEST_F(VyrnetService, FrameTimePastTheTimeOutEndsTheCallBeforeTheExchange) {
  calls["Slow.Call"] = Scripted{200, "0", {}, 20000};
  signInNow();
  KtVyrnetCoordinator::Task* task = settingsTask("Slow.Call");
  ASSERT_NE(task, nullptr);
  task->setTimeoutSeconds(15);
  ASSERT_EQ(coordinator.submitTask(task, 0), 0);
  coordinator.update(0.0);
  // Sixteen seconds of frame time exceed the limit of 15 although hardly any real time has passed.
  // The task completes here while its exchange is still open.
  coordinator.update(16.0);
  EXPECT_EQ(task->getState(), 4u);
  EXPECT_EQ(task->getResultCode(), KtErr::kTimedOut);
  ASSERT_EQ(coordinator.releaseTask(task), 0);
  coordinator.update(0.0);
  // The wait is shorter than the 20-second answer, so it can succeed only if the exchange was cut
  // off.
  ASSERT_TRUE(coordinator.waitForExchanges(5000)) << "the abandoned exchange is aborted";
  coordinator.update(0.0);
  EXPECT_EQ(task->getState(), 0u);
  EXPECT_EQ(coordinator.getIdleCount(), 2u);
}

TEST(VyrnetCoordinatorAlone, WithoutAServiceACallCompletesWith57AndNothingIsContacted) {
  KtVyrnetCoordinator coordinator(heap());
  ASSERT_EQ(coordinator.createTasks(1), 0);
  KtVyrnetCoordinator::Task* task = nullptr;
  ASSERT_EQ(coordinator.createTask(&task, "Stats.CreateRaceID", 0), 0);
  ASSERT_EQ(coordinator.submitTask(task, 0), 0);
  // The submission is accepted without a service address. The failure appears at the first update,
  // as an ordinary completion with kNotConnected, so callers need no separate path for it.
  coordinator.update(0.0);
  EXPECT_EQ(task->getState(), 4u);
  EXPECT_EQ(task->getResultCode(), KtErr::kNotConnected);
  KtVyrnetSignIn signIn(heap());
  signIn.update(0.0);
  // State 0 is idle: without an address the sign-in does not even begin, so there is no failure
  // and no retry.
  EXPECT_EQ(signIn.getState(), 0u) << "no address: never signs in";
}

} // namespace
