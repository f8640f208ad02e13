// The unlock tests' fixture: the race's records posted through the bus without a race.
#include "unlock_race_records.h"

#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "race/flow/race_end_conditions.h"

#include <unistd.h>

// Shared by all monitors of this class and kept between tests, so SetUp has to clear it.
std::vector<UnlockTestHitMonitor::Update> UnlockTestHitMonitor::s_updates;

// The local Hit must keep the same layout as the record built in postHit. The size is checked
// before the cast, since a shorter record would have the entrant and key read past its end.
void UnlockTestHitMonitor::onEvent(uint32_t, MessageRecord* record) {
  struct Hit {
    MessageRecord header;
    Entrant* entrant;
    int32_t key;
  };
  if (record->size < sizeof(Hit)) return;
  const Hit* hit = reinterpret_cast<const Hit*>(record);
  addToCounter(hit->entrant, 1, hit->key);
}

void UnlockRaceRecords::SetUp() {
  // The process id keeps test processes running at the same time out of each other's folder, and
  // anything left under that name is wiped first.
  root = std::filesystem::temp_directory_path() / ("kt_unlocks_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  savedDocuments = KtPath::getDocumentsFolder();
  ASSERT_EQ(KtPath::setDocumentsFolder(root.c_str()), 0);
  service.reset(KtAchievementService::create("file"));
  ASSERT_NE(service, nullptr);
  // Registers a raw pointer while service keeps ownership, so TearDown clears the registration
  // before freeing it.
  KtAchievementService::setStandard(service.get());
  UnlockCounterSlots::resetAll();
  UnlockTestHitMonitor::s_updates.clear();
  RaceModeTable::reset();
  bus = std::make_unique<MessageSystem>(&KtMemorySystem::getDefault());
  values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
  // These values are only queued. The table can read its modes after the test has called ready.
  rows("racemodes", "RaceMode", 4);
  const char* const modes[4] = {"Race", "Time Trial", "Challenge", "Refuel"};
  for (uint32_t i = 0; i < 4; ++i) value("racemodes.RaceMode_" + std::to_string(i) + "._metadata_", modes[i]);
  players = std::make_unique<PlayersSystem>();
  lead = players->createLeadPlayer();
  second = players->createPlayer(Player::kLocal, Player::kNoNetworkId);
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(second, nullptr);
  race = std::make_unique<RaceManager>();
  race->settings.getCurrent().valid = 1;
  for (int i = 0; i < kEntrants; ++i) {
    Entrant& e = entrants[i];
    e.slotIndex = i;
    e.id = 100 + static_cast<uint32_t>(i);
    e.player = i == 0 ? lead : i == 1 ? second : nullptr;
    // The pointer is the address of a single char and serves as an identity only. Nothing may read
    // a Kart through it.
    e.kart = reinterpret_cast<Kart*>(&karts[i]);
    EntrantIterator::add(&e);
  }
  achievementsSystem = std::make_unique<AchievementsSystem>();
  unlocks = std::make_unique<UnlockSystem>();
  // Registered before startUnlocks, so the name is known by the time the unlocks are loaded.
  unlocks->registerMonitor("Test Hit", &UnlockTestHitMonitor::make);
}

// Unlocks go first because their monitors unsubscribe as they are destroyed, which needs the bus.
// The entrants are fixture members and outlive the systems, so they are taken off the shared
// iterator by hand.
void UnlockRaceRecords::TearDown() {
  unlocks.reset();
  GameCenterAchievement::release();
  achievementsSystem.reset();
  for (Entrant& e : entrants) {
    EntrantIterator::remove(&e);
    e.unlockCounters = nullptr;
  }
  race.reset();
  players.reset();
  values.reset();
  bus.reset();
  RaceModeTable::reset();
  UnlockCounterSlots::resetAll();
  KtAchievementService::setStandard(nullptr);
  service.reset();
  (void)KtPath::setDocumentsFolder(savedDocuments.c_str());
  std::filesystem::remove_all(root);
}

// The type follows the look of the text: "12" and "-3" are ints, "0.5" a float, "true" a bool,
// "Race" a string. Only the first character decides on a number, so ".5" and an empty text are
// strings. Writing a name twice before ready keeps the last value.
void UnlockRaceRecords::value(const std::string& name, const std::string& text) {
  const bool flag = text == "true" || text == "false";
  const bool number = !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '-');
  const uint8_t code = flag     ? GameValueCode::kBool
                       : number ? (text.find('.') != std::string::npos ? GameValueCode::kFloat : GameValueCode::kInt)
                                : GameValueCode::kString;
  m_pending[GameValueDatabase::hashName(name.c_str())] = {code, text};
}

// Lists need their own call, because value would take "1,2" for an int.
void UnlockRaceRecords::intList(const std::string& name, const std::string& text) {
  m_pending[GameValueDatabase::hashName(name.c_str())] = {GameValueCode::kIntList, text};
}

void UnlockRaceRecords::floatList(const std::string& name, const std::string& text) {
  m_pending[GameValueDatabase::hashName(name.c_str())] = {GameValueCode::kFloatList, text};
}

void UnlockRaceRecords::rows(const std::string& path, const std::string& type, uint32_t count) {
  // Four rows give (1 << 4) - 1 = 15. A full word is a case of its own because shifting a 32-bit
  // value by 32 is undefined. Forty rows fill this mask and put (1 << 8) - 1 = 255 in the second.
  const uint32_t mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  value(path + "._" + type + "_instancebitmask0_", std::to_string(mask));
  if (count > 32)
    value(path + "._" + type + "_instancebitmask1_", std::to_string(count >= 64 ? 0xFFFFFFFFu : (1u << (count - 32)) - 1));
}

void UnlockRaceRecords::ready() {
  // a layer is searched by hash: its entries go in ascending order
  for (const auto& [hash, entry] : m_pending)
    ASSERT_EQ(values->setValue(hash, entry.first, entry.second.c_str(), GameValueDatabase::kMain), 0);
  // Emptied so that a later ready writes only what was added since. A failed ASSERT above returns
  // before this, and the database is then never told its data is loaded.
  m_pending.clear();
  values->onMainDataLoaded();
  values->onOverridesFinished();
}

void UnlockRaceRecords::startUnlocks() {
  ASSERT_EQ(unlocks->initialise(), 0);
  achievementsSystem->activate();
  GameCenterAchievement* centre = GameCenterAchievement::createGameCenterAchievement();
  centre->update();
  centre->update();
  unlocks->activate();
  // The limit of 1000 frames, about 16.7 s of game time, turns a loader that never finishes into a
  // failure instead of a hang.
  for (int i = 0; i < 1000 && unlocks->isLoading(); ++i) (void)unlocks->update(1.0f / 60.0f);
  ASSERT_FALSE(unlocks->isLoading());
}

void UnlockRaceRecords::frames(int count, float dt) {
  for (int i = 0; i < count; ++i) (void)unlocks->update(dt);
}

void UnlockRaceRecords::setMode(uint32_t mode) { race->settings.getCurrent().raceMode = mode; }

void UnlockRaceRecords::post(const char* event) {
  MessageRecord record;
  bus->post(&record, event, sizeof(record));
}

void UnlockRaceRecords::postHit(int entrant, int32_t key) {
  struct {
    MessageRecord header;
    Entrant* entrant;
    int32_t key;
  } hit{{}, &entrants[entrant], key};
  // The size covers the whole struct and not just the header, otherwise the monitor's size check
  // would drop the hit.
  bus->post(&hit.header, "UNLOCK_TEST_HIT", sizeof(hit));
}

void UnlockRaceRecords::postDriverFinished(int entrant) {
  RaceDriverFinishedEvent finished;
  finished.entrant = &entrants[entrant];
  bus->post(&finished.header, "RACE_EVENT_DRIVER_FINISHED", sizeof(finished));
}

void UnlockRaceRecords::postDamage(int entrant, float amount) {
  struct {
    MessageRecord header;
    const void* kart;
    // Left null by the post, so the damage names no source. The kart is the same address SetUp
    // stored in the entrant, which lets a receiver match the two.
    const void* source;
    float amount;
  } dealt{{}, &karts[entrant], nullptr, amount};
  bus->post(&dealt.header, "KARTDAMAGESDEALT", sizeof(dealt));
}

void UnlockRaceRecords::postWheels(int entrant, int32_t count) {
  struct {
    MessageRecord header;
    const void* kart;
    int32_t count;
  } wheels{{}, &karts[entrant], count};
  bus->post(&wheels.header, "KARTWHEELSONROUGHGROUNDCHANGED", sizeof(wheels));
}

void UnlockRaceRecords::postEntrant(const char* event, int entrant) {
  struct {
    MessageRecord header;
    // Typed as the base slot, so the compiler converts the Entrant pointer properly before it goes
    // into the record.
    RaceEntrantSlot* slot;
  } record{{}, &entrants[entrant]};
  bus->post(&record.header, event, sizeof(record));
}

void UnlockRaceRecords::hitAndRotate(int entrant, int32_t key) {
  postHit(entrant, key);
  frames(UnlockSystem::kRing);
}
