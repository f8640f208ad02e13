// The VRAM budgets file: budgets with their members and "Others", and the fault codes.
#include "world/render/standin/kt_vram_budget_tracker.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

KtErrorCode load(KtVramBudgetTracker& tracker, const std::string& text) {
  return tracker.loadText(text.data(), static_cast<uint32_t>(text.size()), &KtMemorySystem::getDefault());
}

TEST(VramBudgets, EachBudgetListsItsMembersThenOthers) {
  auto tracker = std::make_unique<KtVramBudgetTracker>();
  ASSERT_EQ(load(*tracker, R"(<vram_budgets><b name="Textures" budget="0x800000"><m name="Track"/></b>
    <b name="Buffers" budget="1048576"/></vram_budgets>)"),
            0);
  ASSERT_EQ(tracker->getBudgetCount(), 2u);
  EXPECT_EQ(tracker->getBudget(0).budget, 0x800000u);
  EXPECT_EQ(tracker->getBudget(0).memberCount, 2u);
  EXPECT_STREQ(tracker->getMember(0), "Track");
  EXPECT_STREQ(tracker->getMember(1), "Others");
  EXPECT_EQ(tracker->getBudget(1).memberCount, 1u);
}

TEST(VramBudgets, FaultsGiveTheirCodesAndLeaveNoBudgets) {
  KtCaptureLog log;
  const std::string longName(32, 'n');
  const struct {
    const char* name;
    std::string text;
    KtErrorCode code;
  } cases[] = {
      {"another root", "<budgets/>", KtErr::kMalformed},
      {"no budget", R"(<vram_budgets><b name="A"/></vram_budgets>)", KtErr::kMalformed},
      {"no name", R"(<vram_budgets><b budget="1"/></vram_budgets>)", KtErr::kMalformed},
      {"name of 32", "<vram_budgets><b name=\"" + longName + "\" budget=\"1\"/></vram_budgets>", KtErr::kNotAllowed},
      {"unreadable budget", R"(<vram_budgets><b name="A" budget="lots"/></vram_budgets>)", KtErr::kNotAllowed},
      {"second budget bad", R"(<vram_budgets><b name="A" budget="1"/><b name="B"/></vram_budgets>)",
       KtErr::kMalformed},
  };
  for (const auto& c : cases) {
    auto tracker = std::make_unique<KtVramBudgetTracker>();
    EXPECT_EQ(load(*tracker, c.text), c.code) << c.name;
    EXPECT_EQ(tracker->getBudgetCount(), 0u) << c.name;
  }
}
} // namespace
