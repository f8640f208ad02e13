// The players system: creating and removing players, the lead player, and the save section.
#include "players_system.h"

#include "entrants_system.h"
#include "database/database_rows.h"
#include "database/driver_database_entries.h"
#include "database/event_database_entries.h"
#include "game_module.h"
#include "online/vyrnet_system.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_database.h"
#include "input/device_game_system.h"
#include "message_system.h"
#include "profile/profile_experience.h"
#include "profile/profile_unlocks.h"
#include "user_preferences.h"

#include "base/app/kt_app_messages.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_queue.h"
#include "base/text/kt_hash.h"
#include "logic/input/kt_input_player.h"
#include "logic/input/kt_input_system_module.h"
#include "platform/host/kt_user_service.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace {
// Set by the constructor, so the newest system is the one get() returns. The destructor clears it
// only if it still points at the object being destroyed.
PlayersSystem* g_players = nullptr;

// Names the provider both when it is added and when it is removed, so the two must stay the same
// text.
constexpr const char* kLeadPlayerData = "lead_player";

// "UI.lead_player": the lead player object itself, for the UI's data bindings.
class LeadPlayerProvider final : public KtUIDataProvider {
public:
  explicit LeadPlayerProvider(Player* player) : KtUIDataProvider(kLeadPlayerData), m_player(player) {}
  void declare(KtIUIPropertyRegistrar& registrar, uint32_t) override {
    (void)registrar.declare(getName(), m_player, static_cast<uint32_t>(sizeof(Player)), 0);
  }

private:
  // Borrowed, not owned. removePlayer withdraws the provider before it deletes the lead player, so
  // this pointer is not left in the registry after the player is gone.
  Player* m_player;
};

// The header has to come first: post() hands the bus a pointer to it with the size of the whole
// record, and the player pointer is reached from there.
struct PlayerRecord {
  MessageRecord header;
  Player* player;
};

// "tilt" 1, "touchAnalogue" 0, "touchDigital" 3; fallback for any other text or none.
int32_t schemeOf(const char* name, int32_t fallback) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  const char* text = GameValueString::read(entry != nullptr ? entry->value : nullptr);
  if (std::strcmp(text, "tilt") == 0) return 1;
  if (std::strcmp(text, "touchAnalogue") == 0) return 0;
  if (std::strcmp(text, "touchDigital") == 0) return 3;
  return fallback;
}

// One kind of cup (T: the classic or the fantasy entries) as the profile's table: per cup its
// event count, its boss events (race mode "Boss") and the stars its boss asks for.
template <class T>
void fillCupTable(ProfileTables::CupTable& table, uint32_t count) {
  // The table is filled at initialise and again at activate, so it starts from zero each time.
  // Otherwise the boss bits, which are only ever added with OR, would pile up from the earlier
  // pass.
  table = ProfileTables::CupTable();
  // This is the full number of rows, which may be more than the kMaxCups entries filled below.
  // Readers must check an index against both.
  table.count = count;
  for (uint32_t c = 0; c < count && c < ProfileTables::kMaxCups; ++c) {
    const CupDatabaseEntry* cup = databaseRow<T>(static_cast<int32_t>(c));
    if (cup == nullptr) continue;
    ProfileTables::CupInfo& info = table.cups[c];
    info.eventCount = cup->events.count();
    // One bit stands for one event, so only the first 32 can be marked. A boss race at event 4
    // sets 1 << 4, which is 16.
    for (uint32_t e = 0; e < info.eventCount && e < 32; ++e) {
      const GameValueEntry* mode = cup->events[e].racemode;
      if (std::strcmp(GameValueString::read(mode != nullptr ? mode->value : nullptr), "Boss") == 0) info.bossEvents |= 1u << e;
    }
    const int32_t stars = GameValueInt::read(cup->star_requirement != nullptr ? cup->star_requirement->value : nullptr, 0);
    info.requiredStars = stars > 0 ? static_cast<uint32_t>(stars) : 0;
  }
}

uint32_t uintOf(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  const int32_t value = GameValueInt::read(entry != nullptr ? entry->value : nullptr, 0);
  // Negative values become 0 here; a plain cast would turn -5 into 4294967291.
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

// The hash a driver's livery text is matched by (older saves unlock drivers from liveries held).
uint32_t textHash(const GameValueEntry* entry) {
  const char* text = GameValueString::readEntry(entry);
  return KtHash::djb2(text != nullptr ? text : "");
}

// The "cap" of the "unlocks.resources" rows by name; a resource without its row stays capped at 0.
void fillResourceCaps(ProfileTables& tables) {
  struct Cap {
    const char* row;
    uint32_t first, last;
  };
  // The first and last ids are both included, so a single row can cap several resources: the
  // experience row gives the same cap to every id from kExperience to kActualExperience. The ids
  // in such a range must stay next to each other.
  static constexpr Cap kCaps[] = {{"license", kLicense, kLicense},
                                  {"experience", kExperience, kActualExperience},
                                  {"stars", kStars, kStars},
                                  {"gems", kGems, kGems},
                                  {"maxnoofspecialevents", kSpecialEvents, kSpecialEvents}};
  if (GameValueDatabase::instance() == nullptr) return;
  GameValueCollection rows(GameValueDatabase::instance(), "unlocks.resources", "Resource");
  for (const Cap& cap : kCaps) {
    const int32_t row = rows.indexOfInstance(cap.row);
    // A row that was not found has index -1 and must not be passed to getInstance. The null entry
    // then reads as 0.
    const GameValueEntry* entry = row >= 0 ? rows.getInstance(row).getField("cap") : nullptr;
    const int32_t value = GameValueInt::read(entry != nullptr ? entry->value : nullptr, 0);
    for (uint32_t n = cap.first; n <= cap.last; ++n) tables.caps[n] = value > 0 ? static_cast<uint32_t>(value) : 0;
  }
}
// A list of thresholds ("player.requiredXp" and its fantasy twin): entry i into out[i], 0 past the
// list's end or for a negative entry.
void fillThresholds(const char* name, uint32_t* out, uint32_t size) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  // All of out is written, so no old threshold survives a shorter list: 100, 250 and 400 read into
  // five places give 100, 250, 400, 0, 0.
  for (uint32_t i = 0; i < size; ++i) {
    const int32_t value = list != nullptr && i < list->count() ? (*list)[i] : 0;
    out[i] = value > 0 ? static_cast<uint32_t>(value) : 0;
  }
}

// Each licence row's "required_experience" (0 when absent), licence 0 first: the licence rises
// from experience only through the rows counted here.
void fillLicences(ProfileTables& tables) {
  // Count and thresholds are cleared before the database check, so without a database there are no
  // licences rather than old ones. The count is set again only after its rows are filled.
  tables.licenceCount = 0;
  std::fill(std::begin(tables.licenceRequired), std::end(tables.licenceRequired), 0u);
  if (GameValueDatabase::instance() == nullptr) return;
  GameValueCollection rows(GameValueDatabase::instance(), "unlocks.experience.licenses", "License");
  // The count is raised to at least 0 before the cast, because a negative one would become a huge
  // unsigned number and pass as kMaxLicences rows.
  const uint32_t count = std::min(static_cast<uint32_t>(std::max(rows.getCount(), 0)), ProfileTables::kMaxLicences);
  for (uint32_t row = 0; row < count; ++row) {
    const GameValueEntry* entry = rows.getInstance(static_cast<int32_t>(row)).getField("required_experience");
    const int32_t value = GameValueInt::read(entry != nullptr ? entry->value : nullptr, 0);
    tables.licenceRequired[row] = value > 0 ? static_cast<uint32_t>(value) : 0;
  }
  tables.licenceCount = count;
}

// The table each unlock category's items are rows of; Goals and Perks are named by their ids.
struct UnlockTable {
  int32_t category;
  const char* path;
  const char* type;
};
// Each row carries its own category, so the order here is free. A category without a row keeps the
// empty name list that fillUnlockNames gives it first.
constexpr UnlockTable kUnlockTables[] = {{kUnlockAchievement, "unlocks.achievements", "Achievement"},
                                         {kUnlockPositiveAction, "unlocks.eventxpaward", "PositiveAction"},
                                         {kUnlockTracks, "tracks.Tracks", "Track"},
                                         {kUnlockRaceModes, "racemodes", "RaceMode"},
                                         {kUnlockDrivers, "driver_info", "DriverInfo"},
                                         {kUnlockPlayAssists, "unlocks.playassists", "PlayAssist"},
                                         {kUnlockPerksPack, "unlocks.perks.boosters", "PerkBooster"},
                                         {kUnlockOutfits, "driver_liveries", "DriverLivery"},
                                         {kUnlockLiveries, "kart_liveries", "KartLivery"}};
// fillUnlockNames uses the category ids as indexes into the tables' name lists, so a new category
// needs a matching place there.
static_assert(kUnlockCategoryCount == ProfileTables::kUnlockCategories);
} // namespace

PlayersSystem::PlayersSystem() {
  runWhenPaused = 1;
  g_players = this;
}

// Takes down what is still standing when shutdown() was not called. After a shutdown the listening
// and save flags are clear and the player list is empty, so the listener and the section are not
// removed twice.
PlayersSystem::~PlayersSystem() {
  listenToUsers(false);
  removeAllPlayers();
  if (m_saveSection && SaveSystem::get() != nullptr) (void)SaveSystem::get()->removeSection(this);
  if (g_players == this) g_players = nullptr;
}

PlayersSystem* PlayersSystem::get() { return g_players; }

// Fills what can be read from the game values at initialise. The tables that depend on database
// rows are filled in activate(), and the cup tables are then built a second time.
void PlayersSystem::fillTables() {
  m_tables.defaultDifficulty = uintOf("entrant.default_difficulty");
  m_tables.defaultControlScheme = static_cast<uint32_t>(schemeOf("tutorials.defaultControls.defaultControlScheme", 0));
  // The fallback is -1 because 0 is already a real scheme, touchAnalogue, and could not be told
  // from a missing value. The default scheme above simply falls back to that 0.
  m_tables.defaultNtoControlScheme = schemeOf("tutorials.defaultControls.defaultNtoControlScheme", -1);
  const GameValueEntry* flipped = GameValueDatabase::findValue("tutorials.defaultControls.flippedByDefault");
  m_tables.flippedByDefault = GameValueBool::read(flipped != nullptr ? flipped->value : nullptr, false) ? 1 : 0;
  m_tables.initialStars = uintOf("unlocks.resources.initialStars");
  m_tables.startingSpecialEvents = uintOf("unlocks.eventgeneration.starting_maxnoofspecialevents");
  m_tables.rechargePeriod = uintOf("unlocks.eventgeneration.special_event_timer");
  m_tables.rechargePeriodVip = uintOf("unlocks.eventgeneration.special_event_timer_vip");
  m_tables.gemsForCustomOutfit = uintOf("tutorials.gemsToAwardForCustomOutfit");
  fillResourceCaps(m_tables);
  fillCupTables();
  // the daily prize's days start at local midnight
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_gmtoff is the number of seconds east of UTC, for example 3600 one hour ahead and negative
  // to the west. If the conversion fails, the offset keeps its earlier value.
  if (localtime_r(&now, &local) != nullptr) m_tables.localOffset = static_cast<int32_t>(local.tm_gmtoff);
}

KtErrorCode PlayersSystem::initialise() {
  fillTables();
  m_leadPlayer = nullptr;
  // without a save service (tools, tests of other areas) the profile is simply not kept
  if (!m_saveSection && SaveSystem::get() != nullptr) {
    const KtErrorCode code = SaveSystem::get()->addSection(this);
    // A failure leaves here before the user listener is set and the system enabled. m_saveSection
    // is still false, so later clean-up will not try to remove a section that was never added.
    if (code != 0) return code;
    m_saveSection = true;
  }
  listenToUsers(true);
  enabled = 1;
  return 0;
}

void PlayersSystem::fillDriverTables() {
  const uint32_t count = std::min(databaseRowCount<DriverInfoDatabaseEntry>(), ProfileTables::kMaxDrivers);
  m_tables.driverCount = count;
  // Runs over every slot and not just the rows present, so slots past the count get empty names
  // and zeros instead of values from an earlier fill.
  for (uint32_t row = 0; row < ProfileTables::kMaxDrivers; ++row) {
    const DriverInfoDatabaseEntry* driver = row < count ? databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(row)) : nullptr;
    const GameValueEntry* slots = driver != nullptr ? driver->EnergySlots : nullptr;
    // a driver without the value holds none (the profile keeps energy in a byte)
    m_tables.energyCapacity[row] = std::clamp(GameValueInt::read(slots != nullptr ? slots->value : nullptr, 0), 0, 127);
    // the save names each driver's perks and experience by the row's name
    std::snprintf(m_tables.driverNames[row], ProfileTables::kNameSize, "%s", driver != nullptr ? driver->getName() : "");
    m_tables.driverType[row] = driver != nullptr ? driver->Type : 0;
    m_tables.driverLiveryHash[row] = driver != nullptr ? textHash(driver->DriverLivery) : 0;
    m_tables.driverKartLiveryHash[row] = driver != nullptr ? textHash(driver->KartLivery) : 0;
  }
  // without a driver named Default a new profile races with the first row, so that one is its own
  const Database* database = Database::instance();
  const int32_t named = database != nullptr ? database->findDriverInfoIndex("Default") : -1;
  // The named row must also lie within the rows kept above. A Default driver at or past the
  // kMaxDrivers limit has no slot in these tables, so row 0 is used.
  m_tables.defaultDriverRow = named >= 0 && static_cast<uint32_t>(named) < count ? named : 0;
}

void PlayersSystem::fillUnlockNames() {
  // The name lists point into m_unlockRows, whose strings are replaced below. Emptying them first
  // also means that no names are listed when there is no database.
  for (uint32_t c = 0; c < ProfileTables::kUnlockCategories; ++c) m_tables.unlockNames[c] = ProfileTables::UnlockNames();
  m_tables.trackCount = 0;
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return;
  for (const UnlockTable& table : kUnlockTables) {
    UnlockRows& rows = m_unlockRows[table.category];
    GameValueCollection collection(values, table.path, table.type);
    const uint32_t count = static_cast<uint32_t>(std::max(collection.getCount(), 0));
    // Both vectors get their full size before any pointer is taken. Growing texts inside the loop
    // could move its strings and leave the c_str pointers in names dangling.
    rows.texts.assign(count, std::string());
    rows.names.assign(count, nullptr);
    for (uint32_t row = 0; row < count; ++row) {
      rows.texts[row] = collection.getInstance(static_cast<int32_t>(row)).getDisplayName();
      // a nameless row has no block of its own to be filed under, so it is not kept
      if (!rows.texts[row].empty()) rows.names[row] = rows.texts[row].c_str();
    }
    // The table borrows this array and the texts behind it; m_unlockRows owns both. Changing those
    // rows later means filling this entry again.
    m_tables.unlockNames[table.category] = {count, rows.names.data()};
  }
  const UnlockRows& tracks = m_unlockRows[kUnlockTracks];
  // Track names are copied into fixed arrays, unlike the borrowed lists above, so the count is cut
  // to kMaxTracks. The loop below empties the names past it.
  m_tables.trackCount = std::min<uint32_t>(static_cast<uint32_t>(tracks.texts.size()), ProfileTables::kMaxTracks);
  for (uint32_t row = 0; row < ProfileTables::kMaxTracks; ++row)
    std::snprintf(m_tables.trackNames[row], ProfileTables::kNameSize, "%s", row < m_tables.trackCount ? tracks.texts[row].c_str() : "");
}

void PlayersSystem::fillDailyCandidates() {
  m_tables.dailyCandidateCount = 0;
  const uint32_t rows = databaseRowCount<TrackDatabaseEntry>();
  for (uint32_t row = 0; row < rows && m_tables.dailyCandidateCount < ProfileTables::kDailyCandidates; ++row) {
    const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(static_cast<int32_t>(row));
    // Rows that are missing, unconditional or without a base are passed over, and the next line
    // drops those that are not valid or are mirrored.
    if (track == nullptr || track->unconditional != 0 || track->base == nullptr) continue;
    if (!GameValueBool::read(track->valid->value, false) || GameValueBool::read(track->mirror->value, false)) continue;
    // The database row number is stored, not the place in the list: if rows 0 and 2 are passed
    // over, the candidates start with 1 and 3.
    m_tables.dailyCandidates[m_tables.dailyCandidateCount++] = row;
  }
}

void PlayersSystem::fillCupTables() {
  // the cup table lists the fantasy cups too, after the classic ones
  const uint32_t fantasy = databaseRowCount<FantasyCupDatabaseEntry>();
  const uint32_t all = databaseRowCount<CupDatabaseEntry>();
  // With 12 cups of which 4 are fantasy, rows 0 to 7 are the classic ones. The comparison keeps
  // the unsigned subtraction from wrapping if there are ever more fantasy rows than cups in all.
  fillCupTable<CupDatabaseEntry>(m_tables.cupTables[0], all > fantasy ? all - fantasy : 0);
  fillCupTable<FantasyCupDatabaseEntry>(m_tables.cupTables[1], fantasy);
}

void PlayersSystem::activate() {
  // the databases are built once the game values are in, before the systems activate
  fillCupTables();
  fillDriverTables();
  fillUnlockNames();
  fillDailyCandidates();
  // a level and a licence are kept as experience: the thresholds turn it back into them on load
  fillThresholds("player.requiredXp", m_tables.levelXp, ProfileTables::kMaxLevels);
  fillThresholds("player.fantasyRequiredXp", m_tables.fantasyLevelXp, ProfileTables::kMaxLevels);
  fillLicences(m_tables);
  const GameValueEntry* levels = GameValueDatabase::findValue("unlocks.experience.driverlevels.required_experience");
  const KtVector<int32_t>* levelList = levels != nullptr ? GameValueIntList::getList(levels->value) : nullptr;
  // Only the length of this list is kept, not its values; no list counts as 0 entries.
  m_tables.driverLevelEntries = levelList != nullptr ? levelList->count() : 0;
  m_tables.demoMode = UserPreferences::getBool(UserPreferences::kDemoMode, false) ? 1 : 0;
  handleUiEvents(true);
}

KtUISystem* PlayersSystem::uiSystem() const {
  KtUIModule* module = owner != nullptr ? owner->getKtUIModule() : nullptr;
  return module != nullptr ? module->getUISystem() : nullptr;
}

KtErrorCode PlayersSystem::publishLeadPlayer() {
  KT_FAIL_IF(m_leadPlayer == nullptr, KtErr::kInvalid, "Players: no lead player to publish");
  KtUISystem* ui = uiSystem();
  KtUIDataRegistry* data = ui != nullptr ? ui->getDataRegistry() : nullptr;
  if (data == nullptr) return 0;  // no UI (tools, tests): nobody binds to it
  // The provider comes from the UI's own pool and is handed to the registry. No pointer to it is
  // kept here, which is why withdrawLeadPlayer removes it by name.
  auto* provider = ktPoolNew<LeadPlayerProvider>(ui->getServices()->getUIPool(), m_leadPlayer);
  KT_FAIL_IF(provider == nullptr, KtErr::kNoMemory, "Players: no memory for the lead player's UI data");
  return data->addProvider(provider);
}

void PlayersSystem::withdrawLeadPlayer() {
  KtUISystem* ui = uiSystem();
  KtUIDataRegistry* data = ui != nullptr ? ui->getDataRegistry() : nullptr;
  // the bindings must never reach a freed player
  if (data != nullptr) (void)data->removeProvider(kLeadPlayerData);
}

void PlayersSystem::handleUiEvents(bool add) {
  KtUISystem* ui = uiSystem();
  // The flag lets this be called again without adding a handler twice or removing one that was
  // never added. Without a UI the flag stays as it is, so a later call can still add them.
  if (ui == nullptr || add == m_uiHandlersAdded) return;
  // The handlers are built afresh on each call and not stored. Removal must build them from the
  // same object and methods as adding did, so that they match.
  const KtUISystem::EventHandler enter = KtUISystem::EventHandler::fromMember(this, &PlayersSystem::onEnterFrontend);
  const KtUISystem::EventHandler ignored = KtUISystem::EventHandler::fromMember(this, &PlayersSystem::onIgnoredUiEvent);
  if (add) {
    (void)ui->addEventHandler("OnEnterFrontend", enter);
    (void)ui->addEventHandler("OnEnterFrontendOnBoot", ignored);
    (void)ui->addEventHandler("AcceptDLCRequiredPopup", ignored);
  } else {
    (void)ui->removeEventHandler("OnEnterFrontend", enter);
    (void)ui->removeEventHandler("OnEnterFrontendOnBoot", ignored);
    (void)ui->removeEventHandler("AcceptDLCRequiredPopup", ignored);
  }
  m_uiHandlersAdded = add;
}

void PlayersSystem::onEnterFrontend(void*) {
  // The viewport lets go of its entrant before the entrants are removed, so that the HUD is not
  // left pointing at one that is gone.
  HudServices::instance().setViewportEntrant(0, nullptr);
  if (EntrantsSystem* entrants = EntrantsSystem::get()) entrants->removeAllEntrants();
  else RaceEntrants::get().removeAllEntrants();
  for (uint32_t i = 0; i < m_localCount; ++i)
    if (m_local[i]->profile != nullptr) m_local[i]->profile->experience.takeResultsSnapshot();
}

KtErrorCode PlayersSystem::shutdown() {
  // The UI handlers and the user listener go first, so neither can call into the system while its
  // players are being removed.
  handleUiEvents(false);
  listenToUsers(false);
  removeAllPlayers();
  if (m_saveSection && SaveSystem::get() != nullptr) (void)SaveSystem::get()->removeSection(this);
  // Cleared so that the destructor does not remove the section again and a later initialise adds
  // it anew.
  m_saveSection = false;
  return 0;
}

void PlayersSystem::post(const char* event, Player* player) {
  if (MessageSystem* bus = MessageSystem::get()) {
    PlayerRecord record{{}, player};
    bus->post(&record.header, event, sizeof(record));
  }
}

Player* PlayersSystem::createPlayer(int32_t kind, uint32_t networkId) {
  if (kind != Player::kLocal && kind != Player::kRemote) return nullptr;
  const bool local = kind == Player::kLocal;
  // The count before adding is also the new player's index in its own list, since the lists are
  // kept without gaps.
  const uint32_t count = local ? m_localCount : m_remoteCount;
  // There are two limits to pass: the one for this kind of player and the one for all players
  // together.
  if (count >= (local ? kMaxLocal : kMaxRemote) || m_allCount >= kMaxPlayers) {
    (void)KT_FAIL(KtErr::kNoRoom, "Players: no room for another %s player (%u)", local ? "local" : "remote", count);
    return nullptr;
  }
  Player* player = new (std::nothrow) Player();
  // The profile keeps a pointer to m_tables, so the tables must outlive every player. Tables
  // filled again in activate() are the same object that existing profiles point to.
  PlayerProfile* profile = player != nullptr ? new (std::nothrow) PlayerProfile(&m_tables) : nullptr;
  if (profile == nullptr) {
    // Reached when either allocation failed. If the player itself could not be made this deletes
    // null, which does nothing; otherwise it frees the player that got no profile.
    delete player;
    (void)KT_FAIL(KtErr::kNoMemory, "Players: no memory for a player");
    return nullptr;
  }
  player->profile = profile;
  player->kind = kind;
  player->remote = local ? 0 : 1;
  player->localIndex = count;
  (local ? m_local : m_remote)[count] = player;
  ++(local ? m_localCount : m_remoteCount);
  player->networkId = networkId;
  player->allIndex = m_allCount;
  m_all[m_allCount++] = player;
  KtLog::outputArgs("GAME", "Players: %s player %u added\n", local ? "local" : "remote", player->allIndex);
  // Sent only once the player is in both lists with its indexes and network id set, so a receiver
  // can look it up.
  post("PLAYERADDED", player);
  return player;
}

Player* PlayersSystem::createLeadPlayer() {
  Player* lead = createPlayer(Player::kLocal, Player::kNoNetworkId);
  if (lead == nullptr) return nullptr;
  // Must be set before publishLeadPlayer, which fails without a lead player. The PLAYERADDED
  // message was already posted inside createPlayer, before this player became the lead.
  m_leadPlayer = lead;
  lead->userIndex = lead->userSlot = 0;
  DeviceGameSystem* device = owner != nullptr ? owner->getDeviceGameSystem() : nullptr;
  if (device != nullptr) {
    lead->input = &device->getContext();
    // The device context is given a pointer into the profile, so removePlayer has to set it back
    // to null before the profile is deleted.
    device->getContext().setLeadPlayer(&lead->profile->gameOptions);
  }
  // the lead plays with the input system's first assignment
  KtInputSystemModule* inputs = owner != nullptr ? owner->getKtInputSystemModule() : nullptr;
  lead->inputPlayer = inputs != nullptr ? inputs->getInputAssignment(0) : nullptr;
  // the null service has no users to make active
  if (KtUserService* users = KtUserService::standard()) (void)users->setActiveUser(lead->userIndex);
  KtLog::outputArgs("GAME", "Players: lead player\n");
  (void)publishLeadPlayer();
  // a new lead player's screen starts at the middle brightness; without an application nothing listens
  if (KtErrorCode code = ktPostTo("application_object", KtBrightnessChangeMessage(0.5f)); code != 0 && code != KtErr::kNoSuchEntry)
    KtLog::warning("GAME", "Players: the brightness change was not posted (code %d: %s)\n", code, KtError::text(code));
  return lead;
}

void PlayersSystem::listenToUsers(bool listen) {
  KtUserService* users = KtUserService::standard();
  // Asking for the state already in force does nothing, so shutdown() and the destructor can both
  // call this.
  if (users == nullptr || listen == m_listening) return;
  if (listen) users->setListener(KtUserService::Listener::fromMember(this, &PlayersSystem::onUserEvent));
  else users->clearListener();
  m_listening = listen;
}

void PlayersSystem::onUserEvent(int32_t user, int32_t kind, int32_t state) {
  KtUserService* users = KtUserService::standard();
  // The player stores an index, which the service turns into its user id before the two are
  // compared. Without a lead player or a service no user counts as the lead.
  const bool leadUser = m_leadPlayer != nullptr && users != nullptr && users->getUser(m_leadPlayer->userIndex) == user;
  VyrnetSystem* online = VyrnetSystem::get();
  if (leadUser && kind == 4 && state == 2 && online != nullptr && online->connection != nullptr)
    (void)online->connection->cancelRunningRequest();
  // Posted for every user event, whichever user it concerns; only the request cancelling above is
  // limited to the lead.
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord record{};
    bus->post(&record, "CONTENTTRIGGERENUMERATE", sizeof(record));
  }
}

void PlayersSystem::removePlayer(uint32_t n) {
  if (n >= m_allCount) return;
  Player* player = m_all[n];
  // Posted first, while the player is still alive, listed and holding its old indexes.
  post("PLAYERREMOVED", player);
  // Closes the gap and renumbers: removing index 1 from A, B, C moves C to place 1 and changes its
  // allIndex from 2 to 1. Indexes held elsewhere may therefore be out of date after a removal.
  for (uint32_t i = n + 1; i < m_allCount; ++i) m_all[i - 1] = m_all[i], m_all[i - 1]->allIndex = i - 1;
  m_all[--m_allCount] = nullptr;
  const bool local = player->remote == 0;
  Player** list = local ? m_local : m_remote;
  uint32_t& count = local ? m_localCount : m_remoteCount;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i] != player) continue;
    for (uint32_t j = i + 1; j < count; ++j) list[j - 1] = list[j], list[j - 1]->localIndex = j - 1;
    list[--count] = nullptr;
    break;
  }
  // Everything that refers to the lead player lets go here, before the deletes at the end: the UI
  // provider first, then the device context with its pointer to the game options.
  if (m_leadPlayer == player) {
    m_leadPlayer = nullptr;
    withdrawLeadPlayer();
    DeviceGameSystem* device = owner != nullptr ? owner->getDeviceGameSystem() : nullptr;
    if (device != nullptr) device->getContext().setLeadPlayer(nullptr);
  }
  // the roster's entrants outlive their players
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants)
    if (entrant->player == player) entrant->player = nullptr;
  // The profile goes first because the pointer to it is stored in the player.
  delete player->profile;
  delete player;
}

void PlayersSystem::removePlayer(const Player* player) {
  // Only addresses are compared, so a pointer that is null or not listed removes nothing. Counting
  // down keeps the places still to be visited unchanged when a removal shifts the later ones.
  for (uint32_t i = m_allCount; i-- > 0;)
    if (m_all[i] == player) removePlayer(i);
}

void PlayersSystem::removeAllPlayers() {
  // Logged before the loop, which brings the count to 0. The loop takes the last player each time,
  // so nothing in the full list has to be shifted.
  if (m_allCount != 0) KtLog::outputArgs("GAME", "Players: %u removed\n", m_allCount);
  while (m_allCount != 0) removePlayer(m_allCount - 1);
  // a lead player set from outside is not ours to free
  m_leadPlayer = nullptr;
  // the driver-select grid's list holds no player any more
  KtUISystem* ui = uiSystem();
  KtUIDataRegistry* data = ui != nullptr ? ui->getDataRegistry() : nullptr;
  if (KtUIDataBinding* entries = data != nullptr ? data->findBinding("driver_entries", "UIMarshalDriverSelectGrid") : nullptr)
    (void)entries->selectItem(0);
}

void PlayersSystem::removeRemotePlayers() {
  while (m_remoteCount != 0) removePlayer(m_remote[m_remoteCount - 1]);
}

Player* PlayersSystem::findPlayerByNetworkId(uint32_t id) const {
  // Returns the first match in the order of adding. The lead player is created with kNoNetworkId,
  // so searching for that value finds a player without an id, not nothing.
  for (uint32_t i = 0; i < m_allCount; ++i)
    if (m_all[i]->networkId == id) return m_all[i];
  return nullptr;
}

Player* PlayersSystem::findLocalPlayerByInputIndex(int32_t i) const {
  // Players without an input assignment are passed over, so an index that nobody holds gives null.
  for (uint32_t n = 0; n < m_localCount; ++n)
    if (m_local[n]->inputPlayer != nullptr && m_local[n]->inputPlayer->getPlayerIndex() == i) return m_local[n];
  return nullptr;
}

void PlayersSystem::save(SaveTreeWriter& writer) {
  // Only the lead player's data goes into the section; other local players and remote ones are not
  // saved.
  if (m_leadPlayer != nullptr) m_leadPlayer->save(writer);
}

void PlayersSystem::load(SaveTreeReader& reader) {
  // The lead player has to exist before the load, because without one nothing is read from the
  // section.
  if (m_leadPlayer != nullptr) m_leadPlayer->load(reader);
}

void PlayersSystem::countSave() {
  if (m_leadPlayer != nullptr && m_leadPlayer->profile != nullptr) m_leadPlayer->profile->stats.countSave();
}
