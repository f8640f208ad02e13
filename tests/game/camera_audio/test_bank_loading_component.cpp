// The bank-loading component: which of its five bank properties it keeps, with their levels, and
// its hand-over to the audio system (and back at destruction).
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/audio/bank_loading_component.h"
#include "support/kt_failing_pool.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
// The lookup's result is dereferenced unchecked, so only names of registered value types may be
// passed.
const KtValueType& kind(const char* name) { return *KtValueType::findByName(KtShortName(name)); }

// A component named "banks" initialised from the given (name, type, text) properties.
struct ComponentFixture {
  explicit ComponentFixture(std::vector<std::pair<std::string, std::pair<const char*, const char*>>> properties,
                            AudioGameSystem* audio = nullptr)
      : component(audio) {
    KtIValueContainer* own = nullptr;
    // The container bears the same name as the component, "banks", which ties these overrides to
    // it; both names have to change together.
    EXPECT_EQ(spawn.createContainer(8, 0, own), 0);
    EXPECT_EQ(spawn.addContainer(KtShortName("banks"), own), 0);
    for (const auto& [name, value] : properties)
      EXPECT_EQ(own->addValueFromText(KtShortName(name.c_str()), kind(value.first), value.second), 0);
    // The overrides are filled and attached before initialise(), which reads them.
    ctx.spawnOverrides = &spawn;
    component.name = KtShortName("banks");
    // Kept instead of asserted, since ASSERT macros cannot return from a constructor; each test
    // checks it.
    code = component.initialise(ctx, assets);
  }
  // Members are built in this order: the pool comes first because the map and the context take its
  // address, and the component is destroyed before them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtValueMap spawn{&pool};
  KtComponentInitContext ctx{&pool};
  KtComponentAssetResolver assets{nullptr};
  BankLoadingComponent component;
  KtErrorCode code = 0;
};

TEST(BankLoadingComponent, KeepsTheNamedBanksInOrderWithTheirLevels) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::pair<const char*, const char*>>> properties;
    std::vector<std::pair<std::string, int32_t>> expected;
  };
  // Kept banks are packed while the properties keep their own numbers: in the second case
  // bankToLoad_1 and bankToLoad_4 become entries 0 and 1, and Gulls must still get the 3 of
  // requiredLevel_4. A level without a bank, as in the last case, keeps nothing.
  const Case cases[] = {
      {"only the fourth property", {{"bankToLoad_3", {"dstring", "Harbour_crowd"}}, {"requiredLevel_3", {"int32", "2"}}},
       {{"Harbour_crowd", 2}}},
      {"an empty name is skipped, a missing level is 0",
       {{"bankToLoad_0", {"dstring", ""}}, {"bankToLoad_1", {"dstring", "Sea"}}, {"bankToLoad_4", {"dstring", "Gulls"}},
        {"requiredLevel_4", {"int32", "3"}}},
       {{"Sea", 0}, {"Gulls", 3}}},
      {"no bank at all", {{"requiredLevel_2", {"int32", "1"}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so no bank is carried over from the one before.
    ComponentFixture f(c.properties);
    EXPECT_EQ(f.code, 0);
    std::vector<std::pair<std::string, int32_t>> kept;
    for (uint32_t i = 0; i < f.component.bankCount; ++i) kept.emplace_back(f.component.bankNames[i], f.component.requiredLevels[i]);
    EXPECT_EQ(kept, c.expected);
  }
}

TEST(BankLoadingComponent, TheAudioSystemHoldsItUntilItIsDestroyed) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  AudioGameSystem audio;
  ASSERT_EQ(audio.initialiseWith(&pool, nullptr), 0);
  audio.activate();
  KtGameObjectDefinitions definitions(&pool);
  BankLoadingComponentFactory factory(&audio);
  // destroy() is later handed only the definitions, so the factory that made the component has to
  // be registered with them first.
  ASSERT_EQ(definitions.registerComponentFactory(&factory, &pool), 0);
  auto* made = static_cast<BankLoadingComponent*>(factory.createComponent());
  ASSERT_NE(made, nullptr);
  KtValueMap spawn{&pool};
  KtIValueContainer* own = nullptr;
  ASSERT_EQ(spawn.createContainer(2, 0, own), 0);
  ASSERT_EQ(spawn.addContainer(KtShortName("banks"), own), 0);
  ASSERT_EQ(own->addValueFromText(KtShortName("bankToLoad_0"), kind("dstring"), "Harbour_crowd"), 0);
  KtComponentInitContext ctx{&pool};
  ctx.spawnOverrides = &spawn;
  KtComponentAssetResolver assets{nullptr};
  made->name = KtShortName("banks");
  ASSERT_EQ(made->initialise(ctx, assets), 0);
  // The hand-over happens within initialise(); the test never passes the component to the audio
  // system itself.
  EXPECT_EQ(audio.bankLoadingComponent(), made);
  // The component is gone after this call, so from here on only the audio system is asked about
  // it.
  EXPECT_EQ(made->destroy(definitions), 0);
  EXPECT_EQ(audio.bankLoadingComponent(), nullptr);
  // The factory is a local, and it is unregistered only once the component it made has been
  // destroyed.
  EXPECT_EQ(definitions.unregisterComponentFactory(&factory), 0);
  EXPECT_EQ(audio.shutdown(), 0);
}
} // namespace
