// The Game Center sign-in over the scripted platform (requests, the main thread's steps, the
// events and the preference) and the rich presence's console command.
#include "game_test_world.h"

#include "framework/message_system.h"
#include "framework/online/rich_presence_system.h"
#include "framework/online/sign_in_game_centre.h"
#include "framework/user_preferences.h"

#include "base/core/kt_path.h"
#include "base/debug/kt_console_signature.h"
#include "platform/host/kt_achievement_service.h"
#include "platform/host/kt_user_defaults.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The three events as short lines: "started", "ended 1 0", "state 1".
struct SignInEvents {
  // All three delegates call the same heard(), which tells the events apart by hash, so lines
  // keeps them in the order they were posted.
  SignInEvents() {
    for (MessageDelegate* d : {&started, &ended, &changed}) d->callback = MessageDelegate::Callback::fromMember(this, &SignInEvents::heard);
    EXPECT_EQ(MessageSystem::get()->subscribe(SignInGameCentreImplementation::kStartedEvent, &started), 0);
    EXPECT_EQ(MessageSystem::get()->subscribe(SignInGameCentreImplementation::kEndedEvent, &ended), 0);
    EXPECT_EQ(MessageSystem::get()->subscribe(SignInGameCentreImplementation::kStateChangedEvent, &changed), 0);
  }
  // The payload lies directly behind the record header, so record + 1 is its first byte. An
  // "ended" message shows two flag bytes, a "state" message one, and "started" is noted without
  // reading any payload.
  void heard(MessageRecord* record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record + 1);
    if (record->hash == started.hash) lines.push_back("started");
    if (record->hash == ended.hash) lines.push_back("ended " + std::to_string(bytes[0]) + " " + std::to_string(bytes[1]));
    if (record->hash == changed.hash) lines.push_back("state " + std::to_string(bytes[0]));
    // Only the two messages that carry flags are held to a record size of 12, although heard()
    // reads no more than two bytes of them.
    if (record->hash != started.hash) {
      EXPECT_EQ(record->size, 12u);
    }
  }
  // Swapping with an empty vector hands over the lines and clears the store, so each call returns
  // only what was heard since the previous one.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  MessageDelegate started, ended, changed;
  std::vector<std::string> lines;
};

class SignIn : public ::testing::Test {
protected:
  // The order matters: the documents folder moves to the temporary directory before the platform
  // is created, and the world is started and its modules resolved before the service gets its
  // owner. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    root = std::filesystem::temp_directory_path() / ("kova_sign_in_" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would bring old files into the test,
    // so it is cleared first.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // Kept so that TearDown can put the documents folder back for the tests that run afterwards in
    // this process.
    savedDocuments = KtPath::getDocumentsFolder();
    ASSERT_EQ(KtPath::setDocumentsFolder(root.c_str()), 0);
    platform = KtAchievementService::create("file");
    ASSERT_NE(platform, nullptr);
    KtUserDefaults::setStandard(&defaults);
    ASSERT_EQ(world.start(), 0);
    ASSERT_EQ(world.game->resolveModules(&world.system), 0);
    service.owner = world.game;
    service.setPlatform(platform);
  }
  // The service shuts down first, while the platform it points to still exists. The standard
  // defaults are reset here because the fixture's own object dies with the fixture, and the
  // directory goes last, once nothing above needs it.
  void TearDown() override {
    (void)service.shutdown();
    KtUserDefaults::setStandard(nullptr);
    delete platform;
    (void)KtPath::setDocumentsFolder(savedDocuments.c_str());
    std::filesystem::remove_all(root);
  }
  // The frame callback until the state stops moving (at most a few frames).
  void settle() {
    // The count is fixed at six and the state is not looked at, so tests may call this when
    // nothing is under way.
    for (int i = 0; i < 6; ++i) service.onFrame(0.016f);
  }
  // Builds the platform's answer to the next sign-in: error 0 succeeds, 2 is a cancel, and view
  // makes the platform hand over a sign-in view first. The alias is what getPlayerName() gives
  // after a success.
  KtAchievementService::SignInScript script(KtErrorCode error, bool view = false) {
    KtAchievementService::SignInScript s;
    s.alias = "Ace Racer";
    s.error = error;
    s.handsOverView = view;
    return s;
  }

  std::filesystem::path root;
  std::string savedDocuments;
  KtAchievementService* platform = nullptr;
  KtUserDefaults defaults{nullptr};
  GameTestWorld world;
  MessageSystem bus{testPool()};
  // Must stay below bus: members are constructed in order of declaration, and this constructor
  // subscribes through MessageSystem::get().
  SignInEvents events;
  // Declared last and so destroyed first, while the world, the bus and the defaults still exist.
  SignInGameCentreImplementation service;
};

// Frames and an update run after the refused request, so an event that was merely delayed would
// show up too.
TEST_F(SignIn, WithThePreferenceOffARequestPostsNothing) {
  UserPreferences::setBool(UserPreferences::kGameCenter, false);
  ASSERT_EQ(service.initialise(), 0);
  service.requestSignIn();
  EXPECT_FALSE(service.isSigningIn());
  settle();
  ASSERT_EQ(service.update(0.016f), 0);
  EXPECT_TRUE(events.take().empty());
  EXPECT_EQ(SignInGameCentreImplementation::kIdle, service.getState());
}

// The second request meets an attempt that still waits for its first frame, the third one that is
// already authenticating. Neither adds a "started", and the single one is heard without any
// update() because requestSignIn() posts it directly.
TEST_F(SignIn, ASecondRequestWhileOneWaitsOrAuthenticatesPostsNothing) {
  ASSERT_EQ(service.initialise(), 0);
  platform->setSignInScript(script(0, true));  // the view holds the authentication open
  service.onFrame(0.016f);                      // the local player is fetched
  service.requestSignIn();
  service.requestSignIn();
  EXPECT_TRUE(service.isSigningIn());
  EXPECT_EQ(events.take(), std::vector<std::string>{"started"});
  service.onFrame(0.016f);
  EXPECT_EQ(SignInGameCentreImplementation::kAuthenticating, service.getState());
  service.requestSignIn();
  EXPECT_TRUE(events.take().empty());
}

// Each case runs a whole attempt on a new service. The first flag of "ended" tells success and the
// second an error other than a cancel, so a cancel gives "ended 0 0" and error 5 gives "ended 0
// 1". A state event follows only when the state really changed to signed in.
TEST_F(SignIn, EachAnswerOfThePlatformEndsTheAttemptWithItsEvents) {
  struct Case {
    const char* name;
    KtErrorCode error;
    bool view;
    std::vector<std::string> events;
    int32_t state;
    bool preference;
    const char* playerName;
  };
  // A cancel also turns the Game Center preference off, while error 5 leaves it on.
  const Case cases[] = {
      {"success", 0, false, {"ended 1 0", "state 1"}, SignInGameCentreImplementation::kSignedIn, true, "Ace Racer"},
      {"success after the view", 0, true, {"ended 1 0", "state 1"}, SignInGameCentreImplementation::kSignedIn, true, "Ace Racer"},
      {"cancelled", 2, false, {"ended 0 0"}, SignInGameCentreImplementation::kIdle, false, ""},
      {"cancelled on the view", 2, true, {"ended 0 0"}, SignInGameCentreImplementation::kIdle, false, ""},
      {"another error", 5, false, {"ended 0 1"}, SignInGameCentreImplementation::kIdle, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserPreferences::setBool(UserPreferences::kGameCenter, true);
    // The platform is shared by all cases and a success leaves it signed in, which would spoil the
    // next case.
    ASSERT_EQ(platform->setSignedIn(false), 0);
    SignInGameCentreImplementation fresh;
    fresh.owner = world.game;
    fresh.setPlatform(platform);
    ASSERT_EQ(fresh.initialise(), 0);
    platform->setSignInScript(script(c.error, c.view));
    KtCaptureLog log;
    fresh.requestSignIn();
    // The frames carry the attempt to its answer, but the result stays queued: only "started" is
    // heard until update() runs.
    for (int i = 0; i < 6; ++i) fresh.onFrame(0.016f);
    EXPECT_EQ(c.view, log.contains("presenting the sign-in view"));
    EXPECT_EQ(events.take(), std::vector<std::string>{"started"});
    ASSERT_EQ(fresh.update(0.016f), 0);  // one update posts them all, in order
    EXPECT_EQ(events.take(), c.events);
    EXPECT_EQ(c.state, fresh.getState());
    EXPECT_EQ(c.preference, UserPreferences::getBool(UserPreferences::kGameCenter, true));
    // The buffer starts with "x", so the empty name expected after a failure proves that
    // getPlayerName() wrote a terminator.
    char name[64] = "x";
    fresh.getPlayerName(name, sizeof(name));
    EXPECT_STREQ(c.playerName, name);
    EXPECT_EQ(c.error == 0, platform->isSignedIn());
    EXPECT_FALSE(fresh.isSigningIn());
    (void)fresh.shutdown();
  }
}

// Signing out goes through the console command, and the service learns of it in the frames that
// follow. The next update() then posts "state 0", and the state becomes kSignedOut rather than
// kIdle.
TEST_F(SignIn, ASignedInPlayerFoundSignedOutPostsTheChangeAndLosesTheName) {
  ASSERT_EQ(service.initialise(), 0);
  platform->setSignInScript(script(0));
  service.requestSignIn();
  settle();
  ASSERT_EQ(service.update(0.016f), 0);
  ASSERT_TRUE(service.isSignedIn());
  events.take();
  service.requestSignIn();  // signed in already: nothing
  KtCaptureLog log;
  EXPECT_EQ(service.onSignOutCommand(KtVector<KtValue*>(testPool()), ""), 0);
  EXPECT_TRUE(log.contains("the local player signed out"));
  settle();
  ASSERT_EQ(service.update(0.016f), 0);
  // The list holds one entry, which also shows that the request made while signed in posted no
  // "started".
  EXPECT_EQ(events.take(), std::vector<std::string>{"state 0"});
  EXPECT_EQ(SignInGameCentreImplementation::kSignedOut, service.getState());
  char name[8] = "x";
  service.getPlayerName(name, sizeof(name));
  EXPECT_STREQ("", name);
  // a request while signed out fails; the stored state is the platform's one place
  service.requestSignIn();
  settle();
  ASSERT_EQ(service.update(0.016f), 0);
  EXPECT_EQ(events.take(), (std::vector<std::string>{"started", "ended 0 1"}));
  EXPECT_FALSE(platform->isSignedIn());
}

// Here the render module drives the steps, not direct calls of onFrame(). The service has its
// callback registered after initialise() and one update(), and shutdown() takes it out while the
// render module is still running.
TEST_F(SignIn, TheStepsRunInTheRenderModulesFrameCallback) {
  auto* render = static_cast<GameRenderModule*>(world.system.findModule("GameRender"));
  ASSERT_NE(render, nullptr);
  ASSERT_EQ(render->resolveModules(&world.system), 0);
  ASSERT_EQ(render->initialise(), 0);
  ASSERT_EQ(service.initialise(), 0);
  ASSERT_EQ(service.update(0.016f), 0);
  EXPECT_TRUE(service.hasFrameCallback());
  EXPECT_EQ(1u, render->getFrameCallbackCount());
  platform->setSignInScript(script(0));
  service.requestSignIn();
  KtFrameTime time;
  time.realDelta = time.gameDelta = 0.016;
  // Three render steps are enough to bring a request without a view to its answer.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(render->updateStep(time), 0);
  ASSERT_EQ(service.update(0.016f), 0);
  EXPECT_EQ(events.take(), (std::vector<std::string>{"started", "ended 1 0", "state 1"}));
  ASSERT_EQ(service.shutdown(), 0);
  EXPECT_EQ(0u, render->getFrameCallbackCount());
  (void)render->shutdown();
}

// The service gets no platform, and the first assertion makes sure there is no standard one
// either. The attempt then ends with the error flag set and the state back at kIdle.
TEST_F(SignIn, WithoutAPlatformAnAttemptFailsInsteadOfWaitingForEver) {
  ASSERT_EQ(KtAchievementService::standard(), nullptr);
  SignInGameCentreImplementation alone;
  alone.owner = world.game;
  ASSERT_EQ(alone.initialise(), 0);
  alone.requestSignIn();
  for (int i = 0; i < 4; ++i) alone.onFrame(0.016f);
  ASSERT_EQ(alone.update(0.016f), 0);
  EXPECT_EQ(events.take(), (std::vector<std::string>{"started", "ended 0 1"}));
  EXPECT_EQ(SignInGameCentreImplementation::kIdle, alone.getState());
}

// This service has no owner, so initialise() fails with 88. It is still the one get() returns, as
// it was constructed after the fixture's service.
TEST_F(SignIn, WithoutAnApplicationModuleInitialiseAnswers88AndOpeningIsLogged) {
  SignInGameCentreImplementation alone;
  EXPECT_EQ(alone.initialise(), KtErr::kFailed);
  KtCaptureLog log;
  service.openGameCenter();
  EXPECT_TRUE(log.contains("opening \"gamecenter:\""));
  EXPECT_EQ(SignInGameCentre::get(), &alone);
}

// Runs the presence system on a world that also has the application memory map, and calls the
// console handler with arguments parsed as the console would parse them.
class RichPresence : public ::testing::Test {
protected:
  // The map is loaded before the world starts. Without it initialise() fails, as the last test
  // shows.
  void SetUp() override {
    const std::string map = readSourceFile("data/system/memory_map_application.xml");
    KtMemoryReadStream stream(map.data(), static_cast<uint32_t>(map.size()));
    KtXmlReader reader(&stream, testPool(), 4096);
    ASSERT_EQ(world.maps.loadMap(reader, 0, 0), 0);
    ASSERT_EQ(world.start(), 0);
    ASSERT_EQ(world.game->resolveModules(&world.system), 0);
    presence.owner = world.game;
  }
  // The command's handler with what the console parsed from text.
  int rpset(const char* text) {
    KtConsoleSignature signature(testPool());
    EXPECT_EQ(signature.parse("%d<Rich presence enum member>"), 0);
    KtVector<KtValue*> values(testPool());
    EXPECT_EQ(values.setCapacity(0, KtVector<KtValue*>::kUnbounded), 0);
    // Empty text skips the parser and leaves values empty, which is how the handler meets a
    // command without an argument.
    if (*text != 0) {
      EXPECT_EQ(signature.parseArguments(text, values), 0);
    }
    return presence.onSetCommand(values, text);
  }
  GameTestWorld world;
  game::RichPresenceSystem presence;
};

// Values 0 to 11 are accepted. 12 and -1 answer 0 yet leave the 7 in place, and only a missing
// argument answers 88. After shutdown() the presence reads -1.
TEST_F(RichPresence, RpsetChangesThePresenceWithinTheTwelveValues) {
  ASSERT_EQ(presence.initialise(), 0);
  EXPECT_EQ(0, presence.getPresence());
  EXPECT_EQ(0, rpset("7"));
  EXPECT_EQ(7, presence.getPresence());
  EXPECT_EQ(0, rpset("12"));
  EXPECT_EQ(7, presence.getPresence());
  EXPECT_EQ(0, rpset("-1"));
  EXPECT_EQ(7, presence.getPresence());
  EXPECT_EQ(88, rpset(""));
  EXPECT_EQ(7, presence.getPresence());
  for (int i = 0; i < 20; ++i) ASSERT_EQ(0, rpset("11"));  // each replaces the top: never full
  EXPECT_EQ(11, presence.getPresence());
  ASSERT_EQ(presence.shutdown(), 0);
  EXPECT_EQ(-1, presence.getPresence());
}

// Two separate causes give the same 88: first there is no owner at all, then there is an owner
// whose world lacks the application map.
TEST(RichPresenceAlone, WithoutItsPoolInitialiseAnswers88) {
  game::RichPresenceSystem alone;
  EXPECT_EQ(alone.initialise(), KtErr::kFailed);
  GameTestWorld bare;  // the update map only
  ASSERT_EQ(bare.start(), 0);
  ASSERT_EQ(bare.game->resolveModules(&bare.system), 0);
  alone.owner = bare.game;
  EXPECT_EQ(alone.initialise(), KtErr::kFailed);
}

} // namespace
