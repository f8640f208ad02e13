// Module factories and the game's application information: every name the engine and the
// framework make resolves, exactly, and the language choice follows the preference table.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_application_info.h"
#include "game_test_world.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// The array has to match the registered names letter for letter. The physics stages run from 1 to
// 7, and the last two entries are the singletons that the test does not create.
const char* const kFactoryNames[] = {
    "KtCoreRendererModule", "KtBootScriptModule", "KtApplicationModule", "KtFileLoadMonitorModule",
    "KtFileCacheMonitorModule", "KtDebugDrawModule", "KtPhysicsSystemModule", "KtPhysicsUpdateStage1",
    "KtPhysicsUpdateStage2", "KtPhysicsUpdateStage3", "KtPhysicsUpdateStage4", "KtPhysicsUpdateStage5",
    "KtPhysicsUpdateStage6", "KtPhysicsUpdateStage7", "KtPhysicsVehicleModule", "KtAnimatedCollisionModule",
    "KtGameObjectBuilderModule", "KtInputSystemModule", "KtViewportManagerModule", "KtStreamingSystemModule",
    "KtFileCacheModule", "KtAudioModule", "KtWorldControlModule", "KtPresenceModule", "KtDebugConsoleModule",
    "KtScriptSystemModule", "KtDebugOSDModule", "KtScriptEnvironmentModule", "KtWorldObjectModule",
    "KtWorldObjectControlModule", "KtWorldMessageDispatcherModule", "KtEventModule", "KtAnimModule",
    "KtAnimCompleteModule", "KtVideoModule", "KtSystemEventsModule", "KtPropertiesModule", "KtUIModule",
    "KtUIRendererFenceModule", "KtLocaleModule", "KtDnetFileStreamerModule", "KtScreenshotModule",
    "KtAnimMorphemeModule", "KtAnimAvatarModule", "KtAttachmentSystemModule", "KtFlowModule",
    "KtAchievementsModule", "GameModule", "GameRenderModule"};
} // namespace

TEST(ModuleFactories, EveryFactoryNameResolvesExactlyAndMakesAModule) {
  // The count makes adding or dropping a name a deliberate change, because the test no longer
  // compiles until this number is changed too.
  static_assert(std::size(kFactoryNames) == 49);
  for (const char* name : kFactoryNames) {
    KtModuleFactory* factory = KtModuleFactory::find(name);
    ASSERT_NE(factory, nullptr) << name;
    EXPECT_STREQ(factory->getName(), name);
    // The lookup and the name are still checked for these two. Only creating and deleting them is
    // left out, since a shared instance is not this test's to delete.
    if (std::string(name) == "GameModule" || std::string(name) == "GameRenderModule") continue;  // singletons
    KtModule* module = factory->create(&KtMemorySystem::getDefault());
    ASSERT_NE(module, nullptr) << name;
    EXPECT_TRUE(KtObjectTypeInfo::isA(module->getType(), &KtModule::s_typeInfo)) << name;
    // The module goes back to the same pool that create was given.
    ktPoolDelete(&KtMemorySystem::getDefault(), module);
  }
  EXPECT_EQ(KtModuleFactory::find("gamemodule"), nullptr) << "case-sensitive";
  // A name that is merely the beginning of a registered one must not match.
  EXPECT_EQ(KtModuleFactory::find("GameModul"), nullptr);
  EXPECT_EQ(KtModuleFactory::find("KtPhysicsUpdateStage8"), nullptr);
  KtModule* stage = KtModuleFactory::find("KtPhysicsUpdateStage3")->create(&KtMemorySystem::getDefault());
  // Being some KtModule is not enough here: the stage's factory must make its own class, which the
  // loop above does not check.
  EXPECT_EQ(stage->getType(), &KtPhysicsUpdateStage3::s_typeInfo);
  ktPoolDelete(&KtMemorySystem::getDefault(), stage);
}

TEST(ApplicationInfo, TheLanguageFollowsThePreferenceThenTheLocalisation) {
  struct Case {
    const char* preference;
    const char* localisation;
    const char* country;
    int32_t index;
  };
  // A preference of "default" or null hands the choice to the localisation and country, and any
  // other preference decides alone. Index 0 is the answer when nothing matches, as for "sv".
  // Portuguese reaches 9 from the localisation only with country "BR" in capitals, though "PT" is
  // accepted for "pt". A preference of "FR" in capitals gives 0. "de-AT" still gives 4, while "zh"
  // needs its script to reach 10 or 11.
  const Case cases[] = {
      {"default", "pt", "BR", 9},       {"default", "PT", "BR", 9},      {"default", "pt", "PT", 0},
      {"default", "pt", "br", 0},       {"pt-BR", "en", "US", 0},        {"pt-br", "en", "US", 9},
      {"zh-Hans-CN", "en", "US", 10},   {"zh-Hant", "en", "US", 11},     {"zh", "en", "US", 0},
      {"default", "fr", "FR", 2},       {"it", "en", "", 3},             {"de-AT", "en", "", 4},
      {"es", "en", "", 5},              {"ja", "en", "", 6},             {"ru", "en", "", 7},
      {"pl", "en", "", 8},              {"po", "en", "", 8},             {"ko", "en", "", 12},
      {"en", "fr", "", 0},              {"default", "sv", "SE", 0},      {"FR", "en", "", 0},
      {nullptr, "de", "DE", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameApplicationInfo::chooseLanguage(c.preference, c.localisation, c.country), c.index)
        << (c.preference ? c.preference : "null") << " / " << c.localisation << " / " << c.country;
  }
}

TEST(ApplicationInfo, TheGameIsTheEnginesInfoProviderAndReadsTheHostLocale) {
  KtApplicationInfo* provider = KtApplicationInfo::get();
  ASSERT_NE(dynamic_cast<GameApplicationInfo*>(provider), nullptr);
  const char* saved = std::getenv("LC_ALL");
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  std::string keep = saved != nullptr ? saved : "";
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ(provider->getLanguageIndex(), 9);
  GameApplicationInfo::setPreferenceReader([]() -> const char* { return "ko"; });
  // The locale is still pt_BR, so 12 shows that a preference reader takes precedence over the
  // host.
  EXPECT_EQ(provider->getLanguageIndex(), 12);
  // The reader is shared by the whole process, so it is removed again before other tests ask for
  // the language.
  GameApplicationInfo::setPreferenceReader(nullptr);
  // A variable that was not set before is removed, not set to an empty string, so later tests find
  // the environment as it was.
  if (saved != nullptr) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}
