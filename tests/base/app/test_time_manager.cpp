// The time manager's modes, smoothing and clamp, the argument store's arena, and the game
// information provider.
#include "base/app/kt_argument_store.h"
#include "base/app/kt_application_info.h"
#include "base/app/kt_time_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/module/kt_boot_script_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// advance takes the step as an argument, so no clock is involved. Each case has its own manager,
// since a smoothed manager remembers its last step. The fixed mode ignores the measured 0.5 and
// gives a sixtieth of a second.
TEST(TimeManager, ModesTurnTheMeasuredStepIntoTheDelta) {
  struct Case {
    int32_t mode;
    double measured;
    double expected;
  } cases[] = {
      {KtTimeManager::kFixed, 0.5, 0.016666666666666666},
      {KtTimeManager::kRealtime, 0.04, 0.04},
      {KtTimeManager::kRealtimeSmoothed, 0.04, 0.04},  // the first smoothed step is unsmoothed
      {KtTimeManager::kPaused, 0.04, 0.0},
      {7, 0.04, 0.0},  // outside the four modes: paused
  };
  for (const Case& c : cases) {
    KtTimeManager manager(c.mode);
    manager.advance(c.measured);
    EXPECT_DOUBLE_EQ(manager.getDelta(), c.expected) << c.mode;
  }
}

TEST(TimeManager, SmoothingMovesFivePercentTowardsTheMeasuredStep) {
  KtTimeManager manager(KtTimeManager::kRealtime);
  manager.setMode(KtTimeManager::kRealtimeSmoothed);
  manager.setSmoothing(0.05);
  manager.advance(0.02);
  EXPECT_DOUBLE_EQ(manager.getDelta(), 0.02);
  manager.advance(0.04);
  // The new delta is the old one plus 5% of the difference: 0.02 + 0.05 * (0.04 - 0.02) = 0.021. A
  // tolerance is used because the sum is rounded.
  EXPECT_NEAR(manager.getDelta(), 0.021, 1e-15);
  // Leaving and re-entering the smoothed mode takes the next step unsmoothed again.
  manager.setMode(KtTimeManager::kRealtime);
  manager.setMode(KtTimeManager::kRealtimeSmoothed);
  // A large step makes the reset visible: blended with the old 0.021 it would come out near 0.035
  // instead of 0.3.
  manager.advance(0.3);
  EXPECT_DOUBLE_EQ(manager.getDelta(), 0.3);
}

// The clamp is off until it is enabled, so the first 2.0 passes unchanged.
TEST(TimeManager, ClampLimitsTheStepToHalfASecond) {
  KtTimeManager manager(KtTimeManager::kRealtime);
  manager.advance(2.0);
  EXPECT_DOUBLE_EQ(manager.getDelta(), 2.0);
  manager.setClampEnabled(1);
  manager.advance(2.0);
  EXPECT_DOUBLE_EQ(manager.getDelta(), 0.5);
}

// The real clock runs here, so only a wide range can be checked; the upper bound leaves room for a
// slow machine.
TEST(TimeManager, TickMeasuresTheStopwatch) {
  KtTimeManager manager(KtTimeManager::kRealtime);
  manager.tick();
  EXPECT_GE(manager.getDelta(), 0.0);
  EXPECT_LT(manager.getDelta(), 5.0);
}

// Names are matched with their case, and a name that does not match selects the smoothed mode
// instead of reporting an error.
TEST(TimeManager, ModeNamesAreExactAndDefaultToSmoothed) {
  EXPECT_EQ(KtTimeManager::modeFromName("paused"), KtTimeManager::kPaused);
  EXPECT_EQ(KtTimeManager::modeFromName("realtime"), KtTimeManager::kRealtime);
  EXPECT_EQ(KtTimeManager::modeFromName("fixed"), KtTimeManager::kFixed);
  EXPECT_EQ(KtTimeManager::modeFromName("Fixed"), KtTimeManager::kRealtimeSmoothed);
  EXPECT_EQ(KtTimeManager::modeFromName("bogus"), KtTimeManager::kRealtimeSmoothed);
}

// Ten copies of 51 bytes and 128 bytes of pointers make 638, well inside the 2048 of the arena.
TEST(ArgumentStore, TenArgumentsOfFiftyCharactersFit) {
  KtArgumentStore store;
  const std::string text(50, 'a');
  std::vector<const char*> texts(10, text.c_str());
  EXPECT_EQ(store.addArguments(10, texts.data()), 0);
  ASSERT_EQ(store.getCount(), 10u);
  EXPECT_EQ(std::string(store.getArgument(9)), text);
}

// 128 + 3 * 501 = 1631 bytes are in use, and a fourth copy would need 2132. The call is not all or
// nothing: it reports the failure, yet the three stored arguments stay.
TEST(ArgumentStore, OverflowingTheArenaFailsWithTwelveAndKeepsEarlierArguments) {
  KtArgumentStore store;
  const std::string text(500, 'b');
  std::vector<const char*> texts(5, text.c_str());
  EXPECT_EQ(store.addArguments(5, texts.data()), KtErr::kNoMemory);
  // 128 bytes of pointers and three 501-byte copies fit in 2048; the fourth does not.
  EXPECT_EQ(store.getCount(), 3u);
}

TEST(GameInfoProvider, TheNewestProviderIsCurrentAndLanguagesMapToCodes) {
  // No provider exists in this binary before the first construction.
  EXPECT_EQ(KtApplicationInfo::get(), nullptr);
  struct Provider : KtApplicationInfo {
    int32_t getFirstValue() override { return 0; }
    int32_t getSecondValue() override { return 0; }
    int32_t getLanguageIndex() override { return 2; }
    int32_t getThirdValue() override { return 0; }
    void notify() override {}
  };
  // Static, so the pointer that get answers stays valid after the test. The second is constructed
  // last and is therefore current.
  static Provider first;
  static Provider second;
  EXPECT_EQ(KtApplicationInfo::get(), &second);
  EXPECT_STREQ(KtApplicationInfo::languageCode(KtApplicationInfo::get()->getLanguageIndex()), "fre");
  EXPECT_STREQ(KtApplicationInfo::languageCode(1), "eng");
  EXPECT_STREQ(KtApplicationInfo::languageCode(12), "kor");
  // Indices beyond the table, on either side, fall back to "eng".
  EXPECT_STREQ(KtApplicationInfo::languageCode(13), "eng");
  EXPECT_STREQ(KtApplicationInfo::languageCode(-1), "eng");
}

TEST(BootScriptModule, KeepsACopyOfTheText) {
  KtBootScriptModule module;
  ASSERT_EQ(module.initialiseWith(&KtMemorySystem::getDefault()), 0);
  std::string text = "function __boot_script() end";
  ASSERT_EQ(module.setScript(text.c_str()), 0);
  // Changing the caller's string afterwards would show through if the module had kept the pointer.
  text[0] = 'X';
  EXPECT_STREQ(module.getScript(), "function __boot_script() end");
  EXPECT_EQ(module.getLength(), 28u);
  EXPECT_TRUE(KtObjectTypeInfo::isA(module.getType(), &KtModule::s_typeInfo));
}
