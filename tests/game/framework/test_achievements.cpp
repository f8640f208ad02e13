// The game's achievements over the platform service stand-in: queuing never goes down, flushes
// wait for loads and sign-in, failed reports are queued again, and the sign-in event reloads
// and reports the profile's state once more.
#include "game_test_world.h"

#include "framework/achievements_system.h"
#include "framework/game_stand_in_systems.h"
#include "framework/player.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "platform/host/kt_achievement_service.h"
#include "support/kt_capture_log.h"

#include <filesystem>
#include <unistd.h>

namespace {

// Drives the achievements object one update() at a time against a file-backed service made afresh
// for each test. Queuing and flushing only note what is wanted; one update() sends a request and a
// later one takes its answer, so the tests count updates to stop between the two. The object is
// reached directly or through the GameCenterAchievement_ bridge functions, and the last test lets
// a booted game world run it. Object and standard service are global: the service is put in place
// before the object is created, and the object is released before the service is deleted.
class Achievements : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder;
    // remove_all then clears what an earlier process with the same id may have left.
    root = std::filesystem::temp_directory_path() / ("kt_game_achievements_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // Kept because the documents folder is a process-wide setting that TearDown has to put back
    // for the tests that follow.
    savedDocuments = KtPath::getDocumentsFolder();
    ASSERT_EQ(KtPath::setDocumentsFolder(root.c_str()), 0);
    service = KtAchievementService::create("file");
    ASSERT_NE(service, nullptr);
    KtAchievementService::setStandard(service);
  }
  void TearDown() override {
    // Released while the service still exists, and so that the next test starts with a new object
    // that has loaded nothing.
    GameCenterAchievement::release();
    delete service;
    (void)KtPath::setDocumentsFolder(savedDocuments.c_str());
    std::filesystem::remove_all(root);
  }
  // Loads (one update to ask, one to deliver) so that flushes can go out.
  GameCenterAchievement* loaded() {
    GameCenterAchievement* centre = GameCenterAchievement::createGameCenterAchievement();
    centre->update();
    centre->update();
    EXPECT_TRUE(centre->isLoaded());
    return centre;
  }

  std::filesystem::path root;
  std::string savedDocuments;
  KtAchievementService* service = nullptr;
};

// For one identifier, 50 is accepted, 40 is refused because 50 is already queued, and 100 is
// accepted, which leaves two entries. A refusal is not an error: the call for 40 returns 0 as
// well.
TEST_F(Achievements, ProgressIsQueuedOnlyWhenItGoesUp) {
  GameCenterAchievement* centre = loaded();
  KtCaptureLog log;
  ASSERT_EQ(GameCenterAchievement_queue("lap_master", 50.0f), 0);
  ASSERT_EQ(GameCenterAchievement_queue("lap_master", 40.0f), 0);
  ASSERT_EQ(GameCenterAchievement_queue("lap_master", 100.0f), 0);
  ASSERT_EQ(centre->getQueue().size(), 2u);
  EXPECT_EQ(centre->getQueue()[0].percent, 50.0f);
  EXPECT_EQ(centre->getQueue()[1].percent, 100.0f);
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] Queue progression 100.000000 for Achievement lap_master accepted \n")) << log.text();
  EXPECT_FALSE(log.contains("rejected")) << "a request without gain is a --log-frames line";
  EXPECT_TRUE(centre->getAchievementForIdentifier("lap_master").showsCompletionBanner);
  ASSERT_EQ(GameCenterAchievement_flush(), 0);
  // This update sends both entries and empties the queue; the service's answer arrives with the
  // next one, which is why the stored value is read only after that.
  centre->update();
  EXPECT_TRUE(centre->getQueue().empty()) << "replaced at once";
  centre->update();
  EXPECT_EQ(service->storedPercent("lap_master"), 100.0f);
  EXPECT_TRUE(log.contains("Name : lap_master - Progress : 50.000000 \n")) << log.text();
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] reportAchievement succeded \n"));
}

TEST_F(Achievements, AnEmptyFlushSendsNothing) {
  GameCenterAchievement* centre = loaded();
  // Started after loaded(), so the lines of the load are not in this capture.
  KtCaptureLog log;
  centre->flush();
  centre->update();
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] Reporting Achievement rejected : empty queue \n")) << log.text();
  EXPECT_EQ(service->pendingCount(), 0u);
  EXPECT_FALSE(centre->isBusy());
}

// The first update sends the load, and the flush asked for meanwhile adds no second request. The
// next update takes the load's answer and sends the report in the same step, and the third finds
// it stored.
TEST_F(Achievements, AFlushWaitsForAnOutstandingLoad) {
  GameCenterAchievement* centre = GameCenterAchievement::createGameCenterAchievement();
  centre->update();
  EXPECT_TRUE(centre->isBusy()) << "the load is out";
  centre->queueAchievementProgress("first_win", 100.0f);
  centre->flush();
  EXPECT_EQ(service->pendingCount(), 1u) << "only the load";
  centre->update();  // the load completes first, then the report goes
  EXPECT_TRUE(centre->isLoaded());
  EXPECT_FALSE(centre->isFlushRequested());
  centre->update();
  EXPECT_EQ(service->storedPercent("first_win"), 100.0f);
}

TEST_F(Achievements, SignedOutProgressWaitsAndGoesOutAfterSignInAndLoad) {
  ASSERT_EQ(service->setSignedIn(false), 0);
  GameCenterAchievement* centre = GameCenterAchievement::createGameCenterAchievement();
  centre->queueAchievementProgress("a", 30.0f);
  centre->flush();
  // Without a sign-in these updates ask for nothing, but the queue entry and the flush request
  // both survive them.
  for (int i = 0; i < 3; ++i) centre->update();
  EXPECT_FALSE(centre->isLoaded());
  EXPECT_EQ(service->pendingCount(), 0u) << "nothing asked while signed out";
  // Queued without a flush of its own: the request made for "a" is still open and carries "b"
  // along.
  centre->queueAchievementProgress("b", 60.0f);
  ASSERT_EQ(service->setSignedIn(true), 0);
  // Three updates are the least that will do: ask for the load, take it and send the report, then
  // take the report's answer.
  for (int i = 0; i < 3; ++i) centre->update();
  EXPECT_EQ(service->storedPercent("a"), 30.0f);
  EXPECT_EQ(service->storedPercent("b"), 60.0f);
}

// With --log-frames every request is logged, and every one refused for bringing no gain.
TEST_F(Achievements, FrameTracesLogEveryRequestAndEveryRefusal) {
  (void)loaded();
  KtCaptureLog log;
  // The switch is global, so it is turned off again before the first ASSERT; an ASSERT that fails
  // leaves the test at once and would otherwise leave the traces on for later tests.
  KtLog::setFrameTraces(true);
  const KtErrorCode first = GameCenterAchievement_queue("lap_master", 50.0f);
  const KtErrorCode second = GameCenterAchievement_queue("lap_master", 40.0f);
  KtLog::setFrameTraces(false);
  ASSERT_EQ(first, 0);
  ASSERT_EQ(second, 0);
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] Queue progression 40.000000 for Achievement lap_master rejected \n")) << log.text();
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] Queue Progress for achievementName = lap_master with progress = 50.000000 \n"));
}

TEST_F(Achievements, AFailedReportIsQueuedAgainAheadOfLaterProgress) {
  GameCenterAchievement* centre = loaded();
  centre->queueAchievementProgress("a", 10.0f);
  centre->flush();
  // Set after the load is done and before the update that sends the report, so the report is the
  // request that fails.
  service->failNextWith(KtErr::kIoError);
  KtCaptureLog log;
  centre->update();
  // "b" is queued while the report of "a" is out. When the failure comes back, "a" must go in
  // front of it, so that progress keeps the order in which it was made.
  centre->queueAchievementProgress("b", 20.0f);
  centre->update();
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] reportAchievement failed \n")) << log.text();
  ASSERT_EQ(centre->getQueue().size(), 2u);
  EXPECT_EQ(centre->getQueue()[0].identifier, "a");
  EXPECT_EQ(centre->getQueue()[1].identifier, "b");
  // -1 is the service's answer for an identifier it holds nothing for, so the failed report has
  // stored nothing.
  EXPECT_EQ(service->storedPercent("a"), -1.0f);
  // The failed entry is not sent again by itself; it takes a new flush, and then both entries go
  // out.
  centre->flush();
  centre->update();
  centre->update();
  EXPECT_EQ(service->storedPercent("a"), 10.0f);
  EXPECT_EQ(service->storedPercent("b"), 20.0f);
}

// The bridges must cope with a missing object: update, flush and reinit share one error code,
// queuing has its own, and releasing nothing counts as success. GameCenterAchievement_ensure then
// creates the object.
TEST_F(Achievements, BridgesWithoutTheObjectAnswer12AndQueuing14) {
  GameCenterAchievement::release();
  EXPECT_EQ(GameCenterAchievement_update(), KtErr::kNoMemory);
  EXPECT_EQ(GameCenterAchievement_flush(), KtErr::kNoMemory);
  EXPECT_EQ(GameCenterAchievement_reinit(), KtErr::kNoMemory);
  EXPECT_EQ(GameCenterAchievement_queue("x", 1.0f), KtErr::kMissingObject);
  EXPECT_EQ(GameCenterAchievement_release(), 0);
  EXPECT_EQ(GameCenterAchievement_ensure(), 0);
  EXPECT_NE(GameCenterAchievement::get(), nullptr);
}

TEST_F(Achievements, TheNullServiceNeverSignsInSoNothingLoads) {
  KtAchievementService* none = KtAchievementService::create("null");
  // Replaced before the object is created, so the object works with this service from its first
  // update.
  KtAchievementService::setStandard(none);
  GameCenterAchievement* centre = GameCenterAchievement::createGameCenterAchievement();
  for (int i = 0; i < 3; ++i) centre->update();
  EXPECT_FALSE(centre->isLoaded());
  EXPECT_FALSE(centre->isBusy());
  // The object goes before the service it was using; the fixture's service is then made standard
  // again, since "none" no longer exists.
  GameCenterAchievement::release();
  delete none;
  KtAchievementService::setStandard(service);
}

TEST_F(Achievements, TheSignInEventReloadsAndReportsTheProfileAgain) {
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  AchievementsSystem* system = world.game->getAchievementsSystem();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->getType(), &GameSubsystem::s_typeInfo) << "no type record of its own";
  PlayerProfile profile;
  profile.achievementCount = 2;
  profile.achievements[0].unlocked = true;
  profile.achievements[1].percent = 40.0f;
  Player lead;
  lead.profile = &profile;
  // The players system is given the address of a local, so the pointer is taken back at the end of
  // the test, before lead and profile go out of scope.
  PlayersSystem::get()->setLeadPlayer(&lead);
  KtCaptureLog log;
  // Frames stand in for the hand-made updates here: six are enough for the load, the profile's
  // report and the service's answer.
  for (int i = 0; i < 6; ++i) world.frame();
  EXPECT_TRUE(system->hasGameCenter());
  EXPECT_EQ(std::string(system->identifierOf(0)), "") << "no reference in the sample's values";
  EXPECT_EQ(service->storedPercent(""), 100.0f) << "reported under the empty identifier";
  EXPECT_TRUE(log.contains("[ACHIEVEMENTS] load Achievements succeeded \n")) << log.text();
  KtCaptureLog again;
  KtLog::setFrameTraces(true);  // a request and its refusal are --log-frames lines
  MessageRecord record;
  MessageSystem::get()->post(&record, "SignInGameCentreProcessEnded", sizeof(record));
  // No frame has run since the post, so the event is handled inside post() itself and the loaded
  // state is dropped at once.
  EXPECT_FALSE(GameCenterAchievement::get()->isLoaded()) << "reinitialised";
  for (int i = 0; i < 4; ++i) world.frame();
  EXPECT_TRUE(again.contains("[ACHIEVEMENTS] load Achievements \n")) << again.text();
  // The loaded state already holds 100 under that identifier: the profile's report is asked
  // for again and the service keeps its value.
  EXPECT_TRUE(again.contains("Queue Progress for achievementName =  with progress = 100.000000 \n")) << again.text();
  EXPECT_TRUE(again.contains("Queue progression 100.000000 for Achievement  rejected")) << again.text();
  KtLog::setFrameTraces(false);
  PlayersSystem::get()->setLeadPlayer(nullptr);
}

} // namespace
