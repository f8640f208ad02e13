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

namespace {

class AchievementServiceFile : public ::testing::Test {
protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("kt_achievements_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    saved = KtPath::getDocumentsFolder();
    ASSERT_EQ(KtPath::setDocumentsFolder(root.c_str()), 0);
  }
  void TearDown() override {
    (void)KtPath::setDocumentsFolder(saved.c_str());
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::string saved;
};

struct Results {
  void loaded(KtErrorCode code, const KtAchievementEntry* entries, uint32_t count) {
    loadCode = code;
    for (uint32_t i = 0; i < count; ++i) names += std::string(entries[i].identifier.c_str()) + "=" + std::to_string(int(entries[i].percent)) + " ";
  }
  void done(KtErrorCode code) { doneCodes.push_back(code); }
  KtErrorCode loadCode = -1;
  std::string names;
  std::vector<KtErrorCode> doneCodes;
};

TEST_F(AchievementServiceFile, ReportsSurviveInTheDocumentsFolderAndCompleteOnlyWhenDelivered) {
  Results results;
  {
    KtAchievementService* service = KtAchievementService::create("file");
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->isSignedIn()) << "no flag in the file: signed in";
    KtAchievementEntry batch[2];
    batch[0].identifier = "lap_master";
    batch[0].percent = 50.0f;
    batch[1].identifier = "first_win";
    batch[1].percent = 100.0f;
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
  EXPECT_EQ(again->storedPercent("first_win"), -1.0f);
  delete again;
}

TEST_F(AchievementServiceFile, SignedOutEveryRequestFailsAndAFullQueueRefuses) {
  KtAchievementService* service = KtAchievementService::create("file");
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
  for (uint32_t i = 0; i < KtAchievementService::kMaxPending; ++i)
    ASSERT_EQ(service->reportAchievements(&one, 1, KtAchievementService::Done::fromMember(&results, &Results::done)), 0);
  KtCaptureLog log;
  EXPECT_EQ(service->reportAchievements(&one, 1, KtAchievementService::Done::fromMember(&results, &Results::done)),
            KtErr::kNoMemory);
  EXPECT_EQ(service->deliverCompletions(), KtAchievementService::kMaxPending);
  for (KtErrorCode code : results.doneCodes) EXPECT_EQ(code, KtErr::kNotConnected);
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
  ASSERT_EQ(service->loadAchievements(KtAchievementService::LoadDone::fromMember(&results, &Results::loaded)), 0);
  (void)service->deliverCompletions();
  EXPECT_EQ(results.loadCode, KtErr::kNotConnected);
  EXPECT_EQ(KtAchievementService::create("gamekit"), nullptr) << "unknown names make nothing";
  delete service;
}

} // namespace
