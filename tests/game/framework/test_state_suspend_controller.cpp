// The suspend controller: notices before the front end, a suspend and resume handled in one
// update (callbacks, save, audio), a held suspension, and the ninth callback.
#include "framework/game_services.h"
#include "framework/players_system.h"
#include "recording_game_audio.h"
#include "recording_save_system.h"
#include "framework/state_suspend_controller.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds lifecycle codes to the controller and checks after update() what it did with them: code 1
// suspends, code 0 resumes, and codes 2 and 3 change nothing. Notices count only once arm() has
// been called. A suspension runs the suspend callbacks in the order they were added and saves
// unless saving is blocked; a resume runs the resume callbacks. The recording audio and save
// objects and the calls list hold what happened, so each test compares these with the expected
// order and counts.
class SuspendTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_EQ(controller.initialise(), 0);
  }
  void note(const char* what) { calls.emplace_back(what); }
  void onSuspendA() { note("suspend A"); }
  void onSuspendB() { note("suspend B"); }
  void onResume() { note("resume"); }

  // The recorders are not passed to the controller. They stand before it so that they exist when
  // it is initialised and outlive it.
  RecordingGameAudio audio;
  RecordingSaveSystem saves;
  StateSuspendController controller;
  std::vector<std::string> calls;
};

TEST_F(SuspendTest, InitialiseEnablesItAlsoWhilePaused) {
  EXPECT_EQ(controller.enabled, 1);
  EXPECT_EQ(controller.runWhenPaused, 1);
  EXPECT_EQ(StateSuspendController::get(), &controller);
}

// The same code 1 suspends in the later tests; here arm() was not called, so the notice has no
// effect at the next update.
TEST_F(SuspendTest, NoticesBeforeTheFrontEndChangeNothing) {
  controller.onLifecycleEvent(1);
  ASSERT_EQ(controller.update(0.016f), 0);
  EXPECT_FALSE(controller.isSuspended());
  EXPECT_EQ(saves.saves, 0u);
  EXPECT_TRUE(audio.played.empty());
}

TEST_F(SuspendTest, SuspendThenResumeBeforeAnUpdateDoBothInOneUpdate) {
  // Inside a TEST_F body this points to a class derived from the fixture, so the cast makes the
  // object's type match that of the member function.
  controller.addSuspendCallback(StateSuspendController::Callback::fromMember(static_cast<SuspendTest*>(this), &SuspendTest::onSuspendA));
  controller.addSuspendCallback(StateSuspendController::Callback::fromMember(static_cast<SuspendTest*>(this), &SuspendTest::onSuspendB));
  controller.addResumeCallback(StateSuspendController::Callback::fromMember(static_cast<SuspendTest*>(this), &SuspendTest::onResume));
  controller.arm();
  // The first-quit line in the log depends on a lead player, so one local player is created before
  // the notices arrive.
  PlayersSystem players;
  ASSERT_NE(players.createPlayer(Player::kLocal, 0), nullptr);
  KtCaptureLog log;
  controller.onLifecycleEvent(1);
  controller.onLifecycleEvent(0);
  ASSERT_EQ(controller.update(0.016f), 0);
  // Both notices came before the update, yet neither cancels the other: the suspend callbacks run
  // in order of registration, then the resume callback, with one save between the two notices'
  // worth of work.
  EXPECT_EQ(calls, (std::vector<std::string>{"suspend A", "suspend B", "resume"}));
  EXPECT_EQ(saves.saves, 1u);
  EXPECT_FALSE(controller.isSuspended());
  EXPECT_TRUE(audio.played.empty()) << "the audio saw no change between updates";
  // the lead player's first quit, outside a race: the game state is the analytics' description
  EXPECT_TRUE(log.contains("Analytics: TUT_27_FirstQuit TutorialState^N/A^GameState^Analytics not initialised^"))
      << log.text();
  players.removeAllPlayers();
}

TEST_F(SuspendTest, ASuspensionLastsUntilTheResumeAndTellsTheAudio) {
  controller.arm();
  controller.onLifecycleEvent(1);
  ASSERT_EQ(controller.update(0.016f), 0);
  EXPECT_TRUE(controller.isSuspended());
  controller.onLifecycleEvent(2);
  controller.onLifecycleEvent(3);
  ASSERT_EQ(controller.update(0.016f), 0);
  EXPECT_TRUE(controller.isSuspended()) << "codes 2 and 3 are ignored";
  controller.onLifecycleEvent(0);
  ASSERT_EQ(controller.update(0.016f), 0);
  EXPECT_FALSE(controller.isSuspended());
  // The audio hears one call for each change seen between updates. The middle update adds none,
  // and the resume adds no second save.
  EXPECT_EQ(audio.played, (std::vector<std::string>{"suspend", "resume from suspend"}));
  EXPECT_EQ(saves.saves, 1u);
}

// Blocking affects the save alone; the controller still becomes suspended.
TEST_F(SuspendTest, BlockedSavingSkipsTheSave) {
  saves.blocked = true;
  controller.arm();
  controller.onLifecycleEvent(1);
  ASSERT_EQ(controller.update(0.016f), 0);
  EXPECT_TRUE(controller.isSuspended());
  EXPECT_EQ(saves.saves, 0u);
}

// The table is filled with A and the extra callback is B, so a stored ninth one would show in
// calls. The log counts from one, hence "callback 9" after eight stored entries.
TEST_F(SuspendTest, TheNinthCallbackIsNotStored) {
  for (uint32_t i = 0; i < StateSuspendController::kMaxCallbacks; ++i)
    controller.addSuspendCallback(StateSuspendController::Callback::fromMember(static_cast<SuspendTest*>(this), &SuspendTest::onSuspendA));
  KtCaptureLog log;
  controller.addSuspendCallback(StateSuspendController::Callback::fromMember(static_cast<SuspendTest*>(this), &SuspendTest::onSuspendB));
  EXPECT_TRUE(log.contains("suspend callback 9 ignored")) << log.text();
  controller.arm();
  controller.onLifecycleEvent(1);
  ASSERT_EQ(controller.update(0.016f), 0);
  EXPECT_EQ(calls.size(), StateSuspendController::kMaxCallbacks);
  for (const std::string& call : calls) EXPECT_EQ(call, "suspend A");
}

} // namespace
