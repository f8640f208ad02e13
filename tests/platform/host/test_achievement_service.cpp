// The achievement service stand-in: its state file under the documents folder, the signed-in
// flag it keeps there, queued completions, and the null variant that is never signed in.
#include "platform/host/kt_achievement_service.h"

#include "base/core/kt_path.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The process id in the directory name keeps test programs running at the same time from sharing
// one state file.
class AchievementServiceFile : public ::testing::Test {
protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("kt_achievements_" + std::to_string(::getpid()));
    // A directory left by an earlier run with the same process id would bring its state file
    // along, and the tests that count on there being no file would then start from stale flags.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The old folder has to be read before the next line replaces it, because TearDown needs it to
    // point the process back.
    saved = KtPath::getDocumentsFolder();
    ASSERT_EQ(KtPath::setDocumentsFolder(root.c_str()), 0);
  }
  // googletest calls this even when the assertion in SetUp fails. The folder setting goes back
  // first, so it does not name the temporary directory once that is gone.
  void TearDown() override {
    (void)KtPath::setDocumentsFolder(saved.c_str());
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::string saved;
};

// Receiver for both completion shapes. The delegates are bound to its address, so it has to stay
// alive until the service has delivered whatever was queued with them.
struct Results {
  void loaded(KtErrorCode code, const KtAchievementEntry* entries, uint32_t count) {
    loadCode = code;
    // The percentage is cut to a whole number, so 50.0f becomes "50". Each entry ends in a space,
    // which is why the expected text has one at its end.
    for (uint32_t i = 0; i < count; ++i) names += std::string(entries[i].identifier.c_str()) + "=" + std::to_string(int(entries[i].percent)) + " ";
  }
  void done(KtErrorCode code) { doneCodes.push_back(code); }
  // Starts at -1 so that a load callback that never ran cannot pass for success, which is 0.
  KtErrorCode loadCode = -1;
  std::string names;
  std::vector<KtErrorCode> doneCodes;
};

TEST_F(AchievementServiceFile, ReportsSurviveInTheDocumentsFolderAndCompleteOnlyWhenDelivered) {
  Results results;
  {
    // The caller owns the service and deletes it. Ending this instance inside the block means the
    // second one can know the reports only from the file.
    KtAchievementService* service = KtAchievementService::create("file");
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->isSignedIn()) << "no flag in the file: signed in";
    KtAchievementEntry batch[2];
    batch[0].identifier = "lap_master";
    batch[0].percent = 50.0f;
    batch[1].identifier = "first_win";
    batch[1].percent = 100.0f;
    // The 0 returned here means only that the request was queued; its outcome arrives later
    // through the Done delegate.
    ASSERT_EQ(service->reportAchievements(batch, 2, KtAchievementService::Done::fromMember(&results, &Results::done)), 0);
    EXPECT_TRUE(results.doneCodes.empty()) << "completions wait for delivery";
    EXPECT_EQ(service->deliverCompletions(), 1u);
    EXPECT_EQ(results.doneCodes, std::vector<KtErrorCode>{0});
    delete service;
  }
  EXPECT_TRUE(std::filesystem::exists(root / KtAchievementService::kFileName));
  KtAchievementService* again = KtAchievementService::create("file");
  ASSERT_EQ(again->loadAchievements(KtAchievementService::LoadDone::fromMember(&results, &Results::loaded)), 0);
  EXPECT_EQ(again->deliverCompletions(), 1u);
  EXPECT_EQ(results.loadCode, 0);
  EXPECT_EQ(results.names, "lap_master=50 first_win=100 ");
  EXPECT_EQ(again->storedPercent("first_win"), 100.0f);
  ASSERT_EQ(again->resetAchievements(KtAchievementService::Done::fromMember(&results, &Results::done)), 0);
  (void)again->deliverCompletions();
  // -1 stands for "nothing stored", which keeps a reset achievement distinct from one stored at 0
  // percent.
  EXPECT_EQ(again->storedPercent("first_win"), -1.0f);
  delete again;
}

TEST_F(AchievementServiceFile, SignedOutEveryRequestFailsAndAFullQueueRefuses) {
  KtAchievementService* service = KtAchievementService::create("file");
  // This first instance exists only to put the flag in the file; the raw text is checked before a
  // second instance reads it back.
  ASSERT_EQ(service->setSignedIn(false), 0);
  delete service;
  std::ifstream file(root / KtAchievementService::kFileName);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("signedIn=0"), std::string::npos) << text;
  service = KtAchievementService::create("file");
  EXPECT_FALSE(service->isSignedIn()) << "the flag is the file's";
  Results results;
  KtAchievementEntry one;
  one.identifier = "x";
  // Being signed out does not refuse a request up front. Each call still returns 0 and takes a
  // queue slot, and the failure comes with its completion.
  for (uint32_t i = 0; i < KtAchievementService::kMaxPending; ++i)
    ASSERT_EQ(service->reportAchievements(&one, 1, KtAchievementService::Done::fromMember(&results, &Results::done)), 0);
  KtCaptureLog log;
  // One request beyond kMaxPending is refused at once and leaves no completion behind: the
  // delivery below counts exactly kMaxPending, not one more.
  EXPECT_EQ(service->reportAchievements(&one, 1, KtAchievementService::Done::fromMember(&results, &Results::done)),
            KtErr::kNoMemory);
  EXPECT_EQ(service->deliverCompletions(), KtAchievementService::kMaxPending);
  for (KtErrorCode code : results.doneCodes) EXPECT_EQ(code, KtErr::kNotConnected);
  // A report that completes with kNotConnected must not have touched the stored progress.
  EXPECT_EQ(service->storedPercent("x"), -1.0f);
  delete service;
}

TEST(AchievementServiceNull, IsNeverSignedInAndRefusesEveryRequest) {
  KtAchievementService* service = KtAchievementService::create("null");
  ASSERT_NE(service, nullptr);
  EXPECT_FALSE(service->isSignedIn());
  EXPECT_EQ(service->setSignedIn(true), KtErr::kNotSupported);
  EXPECT_FALSE(service->isSignedIn());
  Results results;
  // The null variant also accepts the request with 0 and reports kNotConnected only through the
  // callback, so callers need no separate path for it.
  ASSERT_EQ(service->loadAchievements(KtAchievementService::LoadDone::fromMember(&results, &Results::loaded)), 0);
  (void)service->deliverCompletions();
  EXPECT_EQ(results.loadCode, KtErr::kNotConnected);
  EXPECT_EQ(KtAchievementService::create("gamekit"), nullptr) << "unknown names make nothing";
  delete service;
}

} // namespace

namespace {
// What the game's authentication handler was handed: "view" or "answer N".
struct Handed {
  // A non-null view means the sign-in is still under way, and the error is not recorded then. A
  // null view marks the answer, with 0 for success.
  void handler(KtSignInView* view, KtErrorCode error) {
    if (view != nullptr) {
      lastView = view;
      calls.push_back("view");
    } else {
      calls.push_back("answer " + std::to_string(error));
    }
  }
  // The delegate holds this object's address, so the object must outlive the service or be
  // detached with clearAuthenticateHandler.
  KtAchievementService::AuthenticateHandler delegate() {
    return KtAchievementService::AuthenticateHandler::fromMember(this, &Handed::handler);
  }
  std::vector<std::string> calls;
  KtSignInView* lastView = nullptr;
};
} // namespace

// The cases share one state file and so depend on their order. "cancel" and "error" leave it
// signed out, so "view then alias" has to turn the flag back on rather than merely keep it.
TEST_F(AchievementServiceFile, TheScriptedSignInAnswersAndKeepsTheOneSignedInState) {
  struct Case {
    const char* name;
    KtErrorCode error;
    bool view;
    std::vector<std::string> calls;
    bool signedIn;
    const char* alias;
  };
  const Case cases[] = {
      {"alias", 0, false, {"answer 0"}, true, "Ace"},
      {"cancel", 2, false, {"answer 2"}, false, ""},
      {"error", 9, false, {"answer 9"}, false, ""},
      {"view then alias", 0, true, {"view", "answer 0"}, true, "Ace"},
      {"view then cancel", 2, true, {"view", "answer 2"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtAchievementService* service = KtAchievementService::create("file");
    KtAchievementService::SignInScript script;
    script.alias = "Ace";
    script.error = c.error;
    script.handsOverView = c.view;
    service->setSignInScript(script);
    Handed handed;
    KtCaptureLog log;
    service->authenticate(handed.delegate());
    // The view must have been handed over by the time authenticate returns. The test passes it
    // back to be presented, and the list compared below fixes the order: "view" first, then the
    // answer.
    if (c.view) {
      ASSERT_NE(handed.lastView, nullptr);
      service->presentSignInView(handed.lastView);
      EXPECT_TRUE(log.contains("presenting the sign-in view"));
    }
    EXPECT_EQ(handed.calls, c.calls);
    EXPECT_EQ(service->isSignedIn(), c.signedIn);
    // The buffer starts as "x" so that the signed-out cases prove getAlias writes an empty string
    // and does not just leave the buffer alone.
    char alias[16] = "x";
    service->getAlias(alias, sizeof(alias));
    EXPECT_STREQ(alias, c.alias);
    delete service;
    // This instance gets no script, so its state can come only from what the last one wrote.
    KtAchievementService* again = KtAchievementService::create("file");
    EXPECT_EQ(again->isSignedIn(), c.signedIn) << "kept in the file";
    delete again;
  }
}

TEST_F(AchievementServiceFile, ASignOutFromTheConsoleAndTheOpenedUrlAreLogged) {
  KtAchievementService* service = KtAchievementService::create("file");
  EXPECT_TRUE(service->isSignedIn());
  KtCaptureLog log;
  service->openUrl("gamecenter:");
  service->injectSignOut();
  EXPECT_FALSE(service->isSignedIn());
  EXPECT_TRUE(log.contains("opening \"gamecenter:\""));
  EXPECT_TRUE(log.contains("signed out"));
  // a handler that went away hears nothing more
  Handed handed;
  // With no script set, authenticate signs in without a view and answers 0 before it returns. That
  // single answer is what the list holds after the handler is cleared.
  service->authenticate(handed.delegate());
  service->clearAuthenticateHandler();
  service->presentSignInView(handed.lastView);  // no view was handed over: nothing
  EXPECT_EQ(handed.calls, std::vector<std::string>{"answer 0"});
  delete service;
}

// A missing file already reads as signed in, so neither setting the same state nor a successful
// sign-in has anything to record.
TEST_F(AchievementServiceFile, StayingSignedInWritesNoFile) {
  KtAchievementService* service = KtAchievementService::create("file");
  ASSERT_EQ(service->setSignedIn(true), 0);
  Handed handed;
  service->authenticate(handed.delegate());
  EXPECT_FALSE(std::filesystem::exists(root / KtAchievementService::kFileName));
  delete service;
}

TEST(AchievementServiceNull, NeverSignsInWhateverTheScriptSays) {
  KtAchievementService* service = KtAchievementService::create("null");
  Handed handed;
  service->authenticate(handed.delegate());
  // The answer is error 1 with no view before it, and it comes before authenticate returns.
  EXPECT_EQ(handed.calls, std::vector<std::string>{"answer 1"});
  EXPECT_FALSE(service->isSignedIn());
  delete service;
}
