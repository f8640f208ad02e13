// The social-network service against a graph server on loopback: sign-in, posts, likes, the
// failures that refuse access or publishing, and the one step per frame of its worker.
#include "framework/social/facebook_implementation_ios.h"

#include "framework/message_system.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_http_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Wraps a JSON text as a server reply; the body takes the bytes of the text without a closing
// zero.
KtHttpTestServer::Response json(int status, const std::string& body) {
  KtHttpTestServer::Response response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "application/json");
  response.body.assign(body.begin(), body.end());
  return response;
}

// Turns each service message into a short line, so that a test can compare a whole sequence, order
// included. The delegates point back at this object, which therefore has to stay at its address
// while subscribed.
struct Events {
  // The loop in hear() counts to 5, the length of both this table and the delegate array; a
  // further name means changing all three.
  static constexpr const char* kNames[] = {"FacebookSignInStarted", "FacebookSignInFinished", "FacebookSignInStateChanged",
                                           "FacebookPostStarted", "FacebookPostFinished"};
  std::vector<std::string> seen;
  MessageDelegate delegates[5];
  void hear(MessageSystem& bus) {
    for (int i = 0; i < 5; ++i) {
      delegates[i].callback = MessageDelegate::Callback::fromMember(this, &Events::onEvent);
      ASSERT_EQ(bus.subscribe(kNames[i], &delegates[i]), 0);
    }
  }
  // "SignInFinished 1 0", "PostFinished 1 1" (kind, succeeded): the name less "Facebook", then the payload.
  void onEvent(MessageRecord* record) {
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(record) + sizeof(MessageRecord);
    std::string name;
    // A record carries only the hash of its name, so each known name is hashed until one matches.
    // Adding 8 skips the letters of "Facebook".
    for (const char* n : kNames)
      if (record->hash == MessageSystem::hashName(n)) name = n + 8;
    const uint32_t bytes = record->size - sizeof(MessageRecord);
    if (bytes == 2) name += " " + std::to_string(payload[0]) + " " + std::to_string(payload[1]);
    if (bytes == 1) name += " " + std::to_string(payload[0]);
    // Longer payloads start with a number, read here from its two low bytes, lowest first. A
    // 5-byte payload passes this test and the next one: 01 00 00 00 01 gives " 1 1", the kind and
    // then success.
    if (bytes >= 4) name += " " + std::to_string(payload[0] | payload[1] << 8);
    if (bytes == 5) name += " " + std::to_string(payload[4]);
    seen.push_back(name);
  }
};

// Points a service at a local server that answers from a table keyed by path. Tests change the
// table or the settings, call start(), and then drive the service by hand through settle() or
// workerStep(), so its progress does not depend on a running game.
class FacebookService : public ::testing::Test {
protected:
  FacebookService() {
    answers["/me"] = json(200, R"({"name": "Ada Lovelace", "first_name": "Ada", "last_name": "Lovelace", "gender": "female"})");
    answers["/me/picture"] = json(200, R"({"data": {"url": "x", "is_silhouette": false}})");
    answers["/me/feed"] = json(200, R"({"id": "1_2"})");
    answers["/me/og.likes"] = json(200, R"({"id": "3"})");
    // EXPECT is used because gtest's fatal checks return from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(server.start([this](const KtHttpTestServer::Request& request) {
      // A request may be answered while a test is changing the table, so this handler and answer()
      // take the same mutex.
      std::lock_guard<std::mutex> hold(answersMutex);
      // The query is cut off for the lookup: "/me?locale=en_US" finds "/me". Without a '?' find()
      // gives npos and the whole path is kept. A path that is not in the table gets a 404.
      const std::string path = request.path.substr(0, request.path.find('?'));
      return answers.count(path) != 0 ? answers[path] : json(404, "{}");
    }));
    settings.graphEndpoint = server.address().c_str();
    // These defaults let everything pass: an account, the email permission for signing in and
    // publish_actions for posting. The refusal test overwrites them row by row.
    settings.accountName = "ada.lovelace";
    settings.grantedPermissions = "email,publish_actions";
    settings.timeoutMs = 3000;
    events.hear(bus);
  }
  // The destructor's body runs before any member is destroyed, so the service shuts down while the
  // server, the bus and the listeners still exist.
  ~FacebookService() override { EXPECT_EQ(service.shutdown(), 0); }

  void answer(const std::string& path, KtHttpTestServer::Response response) {
    std::lock_guard<std::mutex> hold(answersMutex);
    answers[path] = std::move(response);
  }
  // Kept out of the constructor so that a test can change answers first.
  void start() { ASSERT_EQ(service.initialiseWith(settings), 0); }
  // Frames (a worker step and an update each) until nothing waits; bounded at 5 s.
  void settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      service.workerStep(0.0f);
      ASSERT_EQ(service.update(0.0f), 0);
      // Step 2 is the idle step. It alone is not enough, as a request just made leaves the step at
      // 2 until the worker runs, so the pending flags are checked too. On a timeout the loop
      // merely ends and the test's own checks report the failure.
      if (service.getStep() == 2 && !service.isSigningIn() && !service.isPostPending(0) && !service.isPostPending(1)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
    ASSERT_EQ(service.update(0.0f), 0);
  }
  std::vector<std::string> requestLines() const {
    std::vector<std::string> lines;
    for (const auto& r : server.requests()) lines.push_back(r.method + " " + r.path);
    return lines;
  }
  // Takes any getter of the buffer-and-size form and relies on it to end the text with a zero,
  // even when there is nothing to return.
  std::string text(void (FacebookImplementationIOS::*get)(char*, uint32_t)) {
    char buffer[64];
    (service.*get)(buffer, sizeof(buffer));
    return buffer;
  }

  KtHttpTestServer server;
  std::mutex answersMutex;
  std::map<std::string, KtHttpTestServer::Response> answers;
  MessageSystem bus{&KtMemorySystem::getDefault()};
  Events events;
  FacebookHostSettings settings;
  FacebookImplementationIOS service;
};

TEST_F(FacebookService, ASignInReadsTheProfileAndThePicture) {
  start();
  EXPECT_EQ(text(&FacebookImplementationIOS::getName), "") << "empty before signing in";
  ASSERT_TRUE(service.signIn());
  settle();
  // The two flags of SignInFinished read 1 0 on success and 0 1 in every failing row of the
  // refusal test.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"SignInStarted", "SignInFinished 1 0", "SignInStateChanged 1"}));
  EXPECT_TRUE(service.isSignedIn());
  EXPECT_EQ(text(&FacebookImplementationIOS::getName), "Ada Lovelace");
  EXPECT_EQ(text(&FacebookImplementationIOS::getFirstName), "Ada");
  EXPECT_EQ(text(&FacebookImplementationIOS::getLastName), "Lovelace");
  EXPECT_EQ(text(&FacebookImplementationIOS::getPictureUrl), "x");
  EXPECT_TRUE(service.isFemale());
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /me?locale=en_US", "GET /me/picture?redirect=false&width=128&height=128"}));
  EXPECT_EQ(Facebook::get(), &service);
  // Signed in, another sign-in is refused and says nothing.
  events.seen.clear();
  EXPECT_FALSE(service.signIn());
  settle();
  EXPECT_TRUE(events.seen.empty());
}

TEST_F(FacebookService, OnlyALowerCaseFemaleGenderCounts) {
  // This profile also lacks first and last names, and the sign-in still succeeds; a gender that
  // does not match only leaves the flag off.
  answer("/me", json(200, R"({"name": "A", "gender": "Female"})"));
  start();
  ASSERT_TRUE(service.signIn());
  settle();
  EXPECT_TRUE(service.isSignedIn());
  EXPECT_FALSE(service.isFemale());
}

TEST_F(FacebookService, APostBeforeSignInSignsInAsksToPublishThenPosts) {
  start();
  FacebookFeedPost post;
  // The space and the ampersand test the escaping: they must arrive as %20 and %26, or the
  // ampersand would end the message field early.
  post.message = "I won a cup & more";
  post.hasLink = 1;
  post.link = "http://kova.invalid/";
  post.name = "Kova";
  post.caption = "cup";
  post.description = "gold";
  service.post(post);
  // The post counts as pending from the call itself, before the worker has taken a step.
  EXPECT_TRUE(service.isPostPending(0));
  KtCaptureLog log;
  settle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"PostStarted 0", "PostFinished 0 1"})) << "no sign-in events";
  EXPECT_TRUE(service.isSignedIn());
  EXPECT_TRUE(log.contains("granted \"publish_actions\""));
  const auto requests = server.requests();
  // Profile, picture and then the feed, so index 2 is the post itself.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].method + " " + requests[2].path, "POST /me/feed");
  EXPECT_EQ(std::string(requests[2].body.begin(), requests[2].body.end()),
            "message=I%20won%20a%20cup%20%26%20more&link=http%3A%2F%2Fkova.invalid%2F&name=Kova&caption=cup&description=gold");
}

TEST_F(FacebookService, LikesAndPostsFinishAsTheServiceAnswers) {
  // In the finished text the first digit is the kind, 0 for a post and 1 for a like, and the
  // second is success. Error 3501 means the like already exists and counts as success, whereas
  // error 100 fails.
  struct Case {
    const char* name;
    const char* path;
    KtHttpTestServer::Response response;
    const char* finished;
  } cases[] = {
      {"a like", "/me/og.likes", json(200, "{}"), "PostFinished 1 1"},
      {"a duplicate like", "/me/og.likes", json(400, R"({"error": {"code": 3501}})"), "PostFinished 1 1"},
      {"a failed like", "/me/og.likes", json(400, R"({"error": {"code": 100}})"), "PostFinished 1 0"},
      {"a failed post", "/me/feed", json(500, "{}"), "PostFinished 0 0"},
  };
  // One service signs in once and runs all the rows, so a failed post must neither sign it out nor
  // hold up the next one.
  start();
  ASSERT_TRUE(service.signIn());
  settle();
  for (const Case& c : cases) {
    answer(c.path, c.response);
    events.seen.clear();
    if (std::string(c.path) == "/me/og.likes") service.like();
    else service.post(FacebookFeedPost());
    settle();
    // Each row gives a started and a finished event; index 1 is the outcome.
    ASSERT_EQ(events.seen.size(), 2u) << c.name;
    EXPECT_EQ(events.seen[1], c.finished) << c.name;
    EXPECT_FALSE(service.isPostPending(0)) << c.name;
    EXPECT_FALSE(service.isPostPending(1)) << c.name;
  }
}

TEST_F(FacebookService, AFifthQueuedPostIsIgnored) {
  start();
  // No worker step runs between these calls, so nothing leaves the queue: four posts fill it and
  // the fifth does not even get a started event.
  for (int i = 0; i < 5; ++i) service.post(FacebookFeedPost());
  EXPECT_EQ(events.seen, std::vector<std::string>(4, "PostStarted 0"));
  settle();
  EXPECT_EQ(std::count(events.seen.begin(), events.seen.end(), "PostFinished 0 1"), 4);
  size_t feeds = 0;
  for (const auto& line : requestLines()) feeds += line == "POST /me/feed";
  // Requests are counted besides the events, so a post reported as finished but never sent would
  // show.
  EXPECT_EQ(feeds, 4u);
}

TEST_F(FacebookService, RefusalsFailTheSignInAndWhatWaitedForIt) {
  struct Case {
    const char* name;
    const char* account;
    const char* permissions;
    KtHttpTestServer::Response me;
    // A like that fails before it can be sent ends as "2 0", while one the server turned down ends
    // as "1 0" in the test of likes and posts.
    std::vector<std::string> events;
    // What isAccessRefused() must say, which is not the same as a failed sign-in: 190 with subcode
    // 458 sets it, 190 with 460 fails the sign-in without setting it.
    bool refused;
  } cases[] = {
      {"no account", "", "email", json(200, "{}"), {"SignInStarted", "PostStarted 1", "SignInFinished 0 1", "PostFinished 2 0"}, true},
      {"email refused", "ada", "", json(200, "{}"), {"SignInStarted", "PostStarted 1", "SignInFinished 0 1", "PostFinished 2 0"}, true},
      {"access gone", "ada", "email", json(400, R"({"error": {"code": 190, "error_subcode": 458}})"),
       {"SignInStarted", "PostStarted 1", "SignInFinished 0 1", "PostFinished 2 0"}, true},
      {"another error", "ada", "email", json(400, R"({"error": {"code": 190, "error_subcode": 460}})"),
       {"SignInStarted", "PostStarted 1", "SignInFinished 0 1", "PostFinished 2 0"}, false},
      {"publishing refused", "ada", "email", json(200, "{}"),
       {"SignInStarted", "PostStarted 1", "SignInFinished 1 0", "SignInStateChanged 1", "PostFinished 2 0"}, false},
  };
  for (const Case& c : cases) {
    // A refusal is state the service keeps, so each row gets a fresh one. The fixture's own
    // service is never initialised in this test and must still shut down with 0.
    FacebookImplementationIOS local;
    settings.accountName = c.account;
    settings.grantedPermissions = c.permissions;
    answer("/me", c.me);
    events.seen.clear();
    KtCaptureLog log;
    ASSERT_EQ(local.initialiseWith(settings), 0);
    ASSERT_TRUE(local.signIn());
    // Asked for while the sign-in is under way, so the like waits for it and fails along with it.
    local.like();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // settle() drives the fixture's service, so this one needs its own loop. update() is called
    // once afterwards, before the events are compared.
    while ((local.isSigningIn() || local.isPostPending(1)) && std::chrono::steady_clock::now() < until) {
      local.workerStep(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(local.update(0.0f), 0);
    EXPECT_EQ(events.seen, c.events) << c.name;
    EXPECT_EQ(local.isAccessRefused(), c.refused) << c.name;
    if (c.account[0] == 0) {
      EXPECT_TRUE(log.contains("Facebook: no account on this device")) << c.name;
    }
    ASSERT_EQ(local.shutdown(), 0);
  }
}

TEST_F(FacebookService, TheWorkerTakesOneStepPerFrame) {
  start();
  EXPECT_EQ(service.getStep(), 1u);
  service.workerStep(0.0f);
  EXPECT_EQ(service.getStep(), 2u) << "the wrapper is made";
  service.workerStep(0.0f);
  EXPECT_EQ(service.getStep(), 2u) << "idle: nothing asked";
  ASSERT_TRUE(service.signIn());
  // Each call may raise the step by just one; a worker that did two things in a frame would skip a
  // number here. The way back to step 2 is left to settle(), which waits for it.
  const uint32_t expected[] = {3, 4, 5};
  for (uint32_t step : expected) {
    service.workerStep(0.0f);
    EXPECT_EQ(service.getStep(), step);
  }
  EXPECT_TRUE(service.isSigningIn());
  settle();
  EXPECT_TRUE(service.isSignedIn());
}

TEST(FacebookServiceAlone, CallsBeforeInitialiseAreIgnored) {
  FacebookImplementationIOS service;
  EXPECT_FALSE(service.signIn());
  service.post(FacebookFeedPost());
  service.like();
  // Early posts and likes are dropped and not queued, so nothing is pending that a later start
  // could send.
  EXPECT_FALSE(service.isPostPending(0));
  EXPECT_FALSE(service.isPostPending(1));
  EXPECT_EQ(service.getStep(), 0u);
  EXPECT_EQ(service.initialise(), KtErr::kFailed) << "no game module, no application module";
}

} // namespace
