// A small world for the UI's player queries, store purchases and pop-ups: game values with the
// collections a test adds, the database built from them, a lead player with a profile, the flow
// manager, the tutorial flags, UiCommon on a clock that stands still, the pop-up requester and op_popup's queue,
// store services over UiCommon, and a sound-cue player whose calls a test can count. The overlays
// are the stand-by's: a world with the game's overlay pages is the front end's.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/profile/profile_tables.h"
#include "framework/store_services.h"
#include "support/kt_failing_pool.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_popup_queue.h"
#include "ui/system/ui_tutorial_flags.h"
#include "world/locale/kt_language_table.h"

#include "ui_test_cue_player.h"
#include "ui_test_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Answers the keys a test gives it.
class UiTestTexts : public KtLanguageTableSet {
public:
  UiTestTexts() : KtLanguageTableSet(&KtMemorySystem::getDefault()) {}
  const char* lookup(const char* key) const override {
    const auto found = texts.find(key);
    return found != texts.end() ? found->second.c_str() : nullptr;
  }
  std::map<std::string, std::string> texts;
};

// The store's services as the game's answer them, from UiCommon and the UI's cues; no booster
// opens and no page hears of granted items.
class UiTestStoreServices : public StoreServices {
public:
  bool isOfferActive(int32_t pack) const override {
    const UiCommon* common = UiCommon::instance();
    return common != nullptr && common->isOfferActive(pack);
  }
  bool hasServerTime() const override {
    const UiCommon* common = UiCommon::instance();
    return common != nullptr && common->hasServerTime();
  }
  int32_t getServerTime() const override {
    const UiCommon* common = UiCommon::instance();
    return common != nullptr ? common->getServerTime() : 0;
  }
  const char* localise(const char* key) const override {
    const char* text = UiCommon::localised(key != nullptr ? key : "");
    return text != nullptr ? text : "";
  }
  const char* getDriverName(const DriverInfoDatabaseEntry* driver) const override {
    return driver != nullptr ? driver->getNameKey(0) : "";
  }
  const char* getDriverDescription(const DriverInfoDatabaseEntry* driver) const override {
    const UiCommon* common = UiCommon::instance();
    const char* text = common != nullptr ? common->getDriverDescription(driver) : nullptr;
    return text != nullptr ? text : "";
  }
  const char* getImageFolder(int32_t category) const override {
    const char* folder = UiCommon::getImageFolder(category);
    return folder != nullptr ? folder : "";
  }
  const char* getSilhouetteName(int32_t category) const override {
    const char* name = UiCommon::getSilhouetteName(category);
    return name != nullptr ? name : "";
  }
  void playPurchaseCue() override {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playPurchase();
  }
};

class UiTestWorld : public ::testing::Test, public UiTestValues {
protected:
  static constexpr int32_t kNow = 1700000000;
  static int32_t clock() { return s_now; }
  static inline int32_t s_now = kNow;

  void SetUp() override {
    s_now = kNow;
    UiCommon::setClock(&UiTestWorld::clock);
    KtSharedString::setAllocator(&pool);
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
  }
  // After the test's values: the database, the flow manager, the player and UiCommon.
  void build() {
    database = std::make_unique<Database>(&pool);
    database->load(values.get());
    flow = std::make_unique<UiFlowManager>(&pool);
    lead.profile = &profile;
    players.setLeadPlayer(&lead);
    common.init(1);
    common.loadTweakables();
    common.setLocaliser(&texts);
    uiSetLanguageTables(&texts);
    cues.attach(&sound);
    StoreServices::install(storeServices);
  }
  void TearDown() override {
    StoreServices::install(nullptr);
    uiSetLanguageTables(nullptr);
    common.shutdown();
    UiCommon::setClock(nullptr);
    popups.received.clear();
    popups.queue.clear();
    requester.energyText.clear();
    requester.dailyText.clear();
    flow.reset();
    database.reset();
    values.reset();
    UiFlow::instance().reset();
    MenuPageHistory::instance().reset();
    UiCallLog::s_recording = false;
    UiCallLog::s_calls.clear();
    KtSharedString::setAllocator(nullptr);
  }

  // A store pack: its row's fields given as "field=value" with the value's code.
  struct PackField {
    const char* field;
    std::string value;
    uint8_t code;
  };
  void pack(int slot, const std::vector<PackField>& fields) {
    for (const PackField& f : fields) set(instance("store.list", "Pack", slot) + "." + f.field, f.value, f.code);
  }
  // The store's eleven item types in their row order.
  void storeTypes() {
    collection("store.__types", "Type",
               {"KartLivery", "DriverLivery", "Track", "RaceMode", "Driver", "PerkBooster", "License", "StarPack", "GemPack",
                "PlayAssist", "Feature"});
  }
  // A pack's price row (a gem price of 0 makes it a Stars pack) and its items as {type, name}.
  void packPrice(int slot, int gems, int stars) {
    const std::string pack = instance("store.list", "Pack", slot);
    collection(pack, "Price", {"Price"});
    set(pack + ".Price_0.gem", std::to_string(gems), GameValueCode::kInt);
    set(pack + ".Price_0.star", std::to_string(stars), GameValueCode::kInt);
  }
  void packItems(int slot, const std::vector<std::pair<std::string, std::string>>& items) {
    const std::string pack = instance("store.list", "Pack", slot);
    std::vector<std::string> names;
    for (size_t i = 0; i < items.size(); ++i) names.push_back("Item" + std::to_string(i));
    collection(pack, "Item", names);
    for (size_t i = 0; i < items.size(); ++i) {
      set(pack + ".Item_" + std::to_string(i) + ".type", items[i].first);
      set(pack + ".Item_" + std::to_string(i) + ".name", items[i].second);
    }
  }
  // Cue posts of that number since the last call.
  int cuesPlayed(int32_t cue) {
    int count = 0;
    for (; m_cueMark < sound.getCallCount(); ++m_cueMark)
      if (sound.getCall(m_cueMark)->call == UiTestCuePlayer::Call::Post && sound.getCall(m_cueMark)->events[0] == cue) ++count;
    return count;
  }
  // The request op_popup shows, which a test expects there.
  UiPopupRequest& shown() {
    EXPECT_NE(popups.shown(), nullptr);
    static UiPopupRequest none(0, nullptr, nullptr, 0, 0, 0, 1);
    return popups.shown() != nullptr ? *popups.shown() : none;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  MessageSystem bus{&pool};
  std::unique_ptr<Database> database;
  std::unique_ptr<UiFlowManager> flow;
  UiTestTexts texts;
  UiTestCuePlayer sound;
  UiAudioCues cues;
  UiCommon common;
  UiPopupRequester requester;
  UiPopupQueue popups{bus};
  PlayersSystem players;
  // Caps high enough for any test; one driver with three energy slots.
  ProfileTables profileTables = [] {
    ProfileTables t;
    for (uint32_t& cap : t.caps) cap = 1000000;
    t.driverCount = 1;
    t.energyCapacity[0] = 3;
    t.rechargePeriod = 600;
    t.now = [] { return static_cast<int64_t>(UiTestWorld::s_now); };
    return t;
  }();
  PlayerProfile profile{&profileTables};
  Player lead;
  UiTutorialFlags tutorials;  // over the lead's profile
  // The store's services while the world is built (a test may point it at its own).
  UiTestStoreServices testStoreServices;
  StoreServices* storeServices = &testStoreServices;

private:
  uint32_t m_cueMark = 0;
};
