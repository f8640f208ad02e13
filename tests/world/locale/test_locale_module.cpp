// The locale module's choice of language file and its codes.
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "world/locale/kt_language_table.h"
#include "world/locale/kt_locale_module.h"

#include <gtest/gtest.h>

namespace {
// Zero is a valid index, the one of "eng", so an unknown code answers -1.
TEST(LocaleModule, CodesMapBackToTheirIndicesInAnyCase) {
  EXPECT_EQ(KtLocaleModule::indexOfCode("eng"), 0);
  EXPECT_EQ(KtLocaleModule::indexOfCode("GER"), 4);
  EXPECT_EQ(KtLocaleModule::indexOfCode("Kor"), 12);
  EXPECT_EQ(KtLocaleModule::indexOfCode("xyz"), -1);
}

TEST(LocaleModule, IndicesOneAndFortyAskForTheEnglishFile) {
  // The fallback changes the file that is asked for, while the module keeps reporting the index it
  // was given.
  for (int32_t index : {1, 40, 0}) {
    KtCaptureLog log;
    KtLocaleModule module;
    // No storage manager: the file cannot be read, and the module still starts.
    ASSERT_EQ(module.initialiseWith(&KtMemorySystem::getDefault(), nullptr, nullptr, index), 0);
    // Nothing can be read without a storage manager, so the logged path is the evidence of which
    // file was chosen.
    EXPECT_TRUE(log.contains("localisation/language_eng.lng")) << index << log.text();
    EXPECT_EQ(module.getLanguageIndex(), index);
    EXPECT_EQ(module.getTables()->lookup("lng_play"), nullptr);
    EXPECT_EQ(module.shutdown(), 0);
  }
  KtCaptureLog log;
  KtLocaleModule german;
  // Index 4 is the one that "GER" maps to above, so here the file follows the index.
  ASSERT_EQ(german.initialiseWith(&KtMemorySystem::getDefault(), nullptr, nullptr, 4), 0);
  EXPECT_TRUE(log.contains("localisation/language_ger.lng"));
}

TEST(LocaleModule, WithoutAPoolItDoesNotStart) {
  KtCaptureLog log;
  KtLocaleModule module;
  // A missing storage manager is tolerated, but a missing pool stops the start.
  EXPECT_EQ(module.initialiseWith(nullptr, nullptr, nullptr, 0), KtErr::kNoMemory);
}
} // namespace
