// The game's sound banks over the host kit (its callback thread runs): which collections load for
// the options, the front end and a race, a bank wanted twice loading once, the race's banks going
// on the way to the front end, the 64-bank list, and completions counted on the game thread only.
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_banks.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_database.h"
#include "support/kt_capture_log.h"
#include "platform/host/kt_sound_kit.h"
#include "support/kt_failing_pool.h"
#include "world/audio/kt_sound_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {
constexpr uint32_t kLayer = GameValueDatabase::kMain;

// The values into the database's sorted layer, in the ascending name-hash order it needs.
void publish(GameValueDatabase& values, std::vector<std::pair<std::string, std::string>> pending) {
  std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
    return GameValueDatabase::hashName(a.first.c_str()) < GameValueDatabase::hashName(b.first.c_str());
  });
  for (const auto& [name, text] : pending) ASSERT_EQ(values.setValueFromString(name.c_str(), text.c_str(), kLayer), 0);
}

class AudioBanksTest : public KtSoundTest {
protected:
  void SetUp() override {
    KtSoundTest::SetUp();
    // Collections: core {Core, Shared}, hud {Hud}, music {Music}, frontend {Menu}, kart {Kart at
    // level 2, Shared}, world {World}, the track "Harbour" {Harbour}.
    bank("audio.banks.core", {{"Core", 0}, {"Shared", 0}});
    bank("audio.banks.hud", {{"Hud", 0}});
    bank("audio.banks.music", {{"Music", 0}});
    bank("audio.banks.frontend", {{"Menu", 1}});
    bank("audio.banks.kart", {{"Kart", 2}, {"Shared", 1}});
    bank("audio.banks.world", {{"World", 1}});
    set("audio.banks.track._Track_instancebitmask0_", "1");
    set("audio.banks.track.Track_0._metadata_", "Harbour");
    bank("audio.banks.track.Track_0", {{"Harbour", 1}});
    publish(values, pending);
    for (const char* name : {"Core", "Shared", "Hud", "Music", "Menu", "Kart", "World", "Harbour"}) writeBank(name);
    ASSERT_NE(start(), nullptr);
    banks = std::make_unique<AudioBanks>(system);
    levels.activate(nullptr, 1);
    levels.applyOptions(true, true);
  }
  void TearDown() override {
    if (banks != nullptr) {
      banks->unloadAll();
      settle();
      EXPECT_EQ(banks->count(), 0u);
      banks.reset();
    }
    KtSoundTest::TearDown();
  }
  void set(const std::string& name, const char* text) { pending.emplace_back(name, text); }
  void bank(const std::string& path, std::initializer_list<std::pair<const char*, int>> entries) {
    set(path + "._BankLoading_instancebitmask0_", std::to_string((1u << entries.size()) - 1).c_str());
    int i = 0;
    for (const auto& [name, level] : entries) {
      const std::string instance = path + ".BankLoading_" + std::to_string(i++);
      set(instance + "._string", name);
      set(instance + ".requiredlevel", std::to_string(level).c_str());
    }
  }
  // Waits for the kit's thread, then counts its completions on this thread.
  void settle() {
    ASSERT_TRUE(kit()->waitIdle(5000));
    banks->update();
  }
  std::set<std::string> loaded() {
    std::set<std::string> out;
    for (const char* name : {"Core", "Shared", "Hud", "Music", "Menu", "Kart", "World", "Harbour"})
      if (system->isBankLoadedByName(name)) out.insert(name);
    return out;
  }

  KtFailingPool valuePool{KtMemorySystem::getDefault()};
  GameValueDatabase values{&valuePool, nullptr};
  AudioConfiguration levels;
  std::unique_ptr<AudioBanks> banks;
  std::vector<std::pair<std::string, std::string>> pending;
};

TEST_F(AudioBanksTest, EffectsOffLoadOnlyCoreHudAndMusic) {
  levels.applyOptions(false, true);
  AudioBankScene race;
  race.frontEnd = false;
  race.track = "Harbour";
  banks->reload(&values, levels, race);
  settle();
  EXPECT_EQ(loaded(), (std::set<std::string>{"Core", "Shared", "Hud", "Music"}));
  EXPECT_FALSE(banks->isBusy());
}

TEST_F(AudioBanksTest, ARaceLoadsItsAllowedBanksOnceAndTheFrontEndUnloadsThem) {
  levels.setAllLevels(1);  // "Kart" needs 2
  AudioBankScene race;
  race.frontEnd = false;
  race.track = "Harbour";
  const char* world[] = {"World_bank_name_20ch"};
  const int32_t worldLevels[] = {1};
  race.worldBanks = world, race.worldLevels = worldLevels, race.worldBankCount = 1;
  writeBank("World_bank_name");  // the first 15 characters
  banks->reload(&values, levels, race);
  EXPECT_TRUE(banks->isBusy());
  EXPECT_EQ(banks->loadsPending(), 7);  // "Shared" asked for once
  settle();
  EXPECT_EQ(loaded(), (std::set<std::string>{"Core", "Shared", "Hud", "Music", "World", "Harbour"}));
  EXPECT_TRUE(system->isBankLoadedByName("World_bank_name"));
  EXPECT_EQ(banks->count(), 7u);
  banks->reload(&values, levels, AudioBankScene{});
  settle();
  EXPECT_EQ(loaded(), (std::set<std::string>{"Core", "Shared", "Hud", "Music", "Menu"}));
  EXPECT_FALSE(system->isBankLoadedByName("World_bank_name"));
  EXPECT_EQ(banks->count(), 5u);
}

// A world naming a bank the system loads already keeps one copy; voice banks load whatever the
// levels and by their whole names.
TEST_F(AudioBanksTest, AWorldBankAlreadyLoadedStaysOneCopyAndVoiceBanksLoadWhole) {
  levels.setAllLevels(1);
  AudioBankScene race;
  race.frontEnd = false;
  const char* world[] = {"Hud"};
  const int32_t worldLevels[] = {0};
  race.worldBanks = world, race.worldLevels = worldLevels, race.worldBankCount = 1;
  const char* voices[] = {"Voice_bank_named_in_full"};
  race.voiceBanks = voices, race.voiceBankCount = 1;
  writeBank("Voice_bank_named_in_full");
  levels.applyOptions(true, true);
  banks->reload(&values, levels, race);
  settle();
  EXPECT_TRUE(system->isBankLoadedByName("Voice_bank_named_in_full"));
  EXPECT_EQ(loaded(), (std::set<std::string>{"Core", "Shared", "Hud", "Music", "World"}));
  EXPECT_EQ(banks->count(), 6u) << "Hud once";
}

TEST_F(AudioBanksTest, CompletionsFromTheKitsThreadAreCountedOnlyInUpdate) {
  banks->loadBank("Core");
  EXPECT_EQ(banks->loadsPending(), 1);
  ASSERT_TRUE(kit()->waitIdle(5000));
  EXPECT_TRUE(system->isBankLoadedByName("Core"));
  EXPECT_EQ(banks->loadsPending(), 1);  // the kit's thread only queued it
  EXPECT_EQ(banks->count(), 0u);
  banks->update();
  EXPECT_EQ(banks->loadsPending(), 0);
  EXPECT_EQ(banks->count(), 1u);
  // A bank the kit cannot read still releases its pending count.
  banks->loadBank("Missing");
  settle();
  EXPECT_EQ(banks->loadsPending(), 0);
  EXPECT_EQ(banks->count(), 1u);
}

TEST_F(AudioBanksTest, ABankPastTheSixtyFourListedIsNotAskedFor) {
  for (uint32_t i = 0; i < AudioBanks::kMaxBanks; ++i) {
    writeBank("B" + std::to_string(i));
    banks->loadBank(("B" + std::to_string(i)).c_str());
  }
  writeBank("B64");
  KtCaptureLog log;
  banks->loadBank("B64");
  EXPECT_TRUE(log.contains("64 banks loaded or loading already; bank B64 is not loaded"));
  settle();
  EXPECT_EQ(banks->count(), 64u);
  EXPECT_FALSE(system->isBankLoadedByName("B64"));
}
} // namespace

TEST(AudioConfiguration, TheDeviceTierPicksItsFamilyInstance) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  GameValueDatabase values(&pool, nullptr);
  std::vector<std::pair<std::string, std::string>> pending{{"audio.configurations._DeviceFamily_instancebitmask0_", "15"}};
  for (int i = 0; i < 4; ++i) pending.emplace_back("audio.configurations.DeviceFamily_" + std::to_string(i) + ".kart", std::to_string(i));
  publish(values, pending);
  const struct {
    int32_t tier;
    int32_t kartLevel;
  } kCases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {7, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tier);
    AudioConfiguration levels;
    EXPECT_FALSE(levels.isAllowed(0, 0));
    levels.activate(&values, c.tier);
    EXPECT_EQ(levels.configuredLevel(1), c.kartLevel);
    EXPECT_EQ(levels.configuredLevel(2), 0);  // a missing field
    EXPECT_EQ(levels.currentLevel(1), 3);     // until the options are applied
    levels.applyOptions(true, false);
    EXPECT_EQ(levels.currentLevel(1), c.kartLevel);
    EXPECT_EQ(levels.currentLevel(AudioConfiguration::kMusic), 0);
    EXPECT_TRUE(levels.isAllowed(0, 3));
  }
}


namespace {
// The sample data carries what the audio reads: the id block, the bank collections (each bank
// with its file in data/sound) and the device families.
TEST(AudioSampleData, TheGameValuesHoldTheIdBlockTheBanksAndTheDeviceFamilies) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/gamevalues/main.gvdb", std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  KtFailingPool pool{KtMemorySystem::getDefault()};
  GameValueDatabase values(&pool, nullptr);
  {
    GameValueDataAsset asset(bytes.data(), static_cast<uint32_t>(bytes.size()), &values, true);
    ASSERT_TRUE(asset.isAccepted());
    asset.submit(nullptr);
  }
  uint32_t ids[AudioEventPlayer::kTableSize];
  EXPECT_EQ(AudioConfiguration::readEventTable(&values, ids, AudioEventPlayer::kTableSize), AudioEventPlayer::kTableSize);
  EXPECT_EQ(ids[23], KtSoundKit::getId("Play_sfx_023"));
  EXPECT_EQ(ids[AudioEventPlayer::kParameterBase + 7], KtSoundKit::getId("RTPC_07"));
  GameValueCollection families(&values, "audio.configurations", "DeviceFamily");
  EXPECT_EQ(families.getCount(), 4);
  AudioConfiguration levels;
  levels.activate(&values, 0);
  EXPECT_EQ(levels.configuredLevel(1), 2);  // the "Low" family's kart level
  for (const char* path : {"audio.banks.core", "audio.banks.hud", "audio.banks.music", "audio.banks.frontend", "audio.banks.kart",
                           "audio.banks.boosts", "audio.banks.horns", "audio.banks.physics", "audio.banks.powerups", "audio.banks.world"}) {
    SCOPED_TRACE(path);
    GameValueCollection banks(&values, path, "BankLoading");
    ASSERT_GE(banks.getCount(), 1);
    const GameValueEntry* name = banks.getInstance(0).findField("_string");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(std::ifstream(std::string(KOVA_SOURCE_DIR) + "/data/sound/" + GameValueString::read(name->value) + ".bnk").good());
  }
  GameValueCollection tracks(&values, "audio.banks.track", "Track");
  EXPECT_TRUE(tracks.findInstanceByName("kart_test").hasChildCollection("BankLoading"));
}
} // namespace
