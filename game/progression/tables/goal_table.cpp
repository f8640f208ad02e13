// Goal generation, the entries of goal descriptors, the goal screens' queries and the goal skip.
#include "progression/tables/goal_table.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "progression/tables/game_value_reads.h"
#include "progression/unlocks/unlock_entry.h"
#include "progression/unlocks/unlock_system.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

using namespace game_value_reads;

namespace {
GameValueCollection view(const char* path, const char* type) {
  return GameValueCollection(GameValueDatabase::instance(), path, type);
}

int32_t count(GameValueCollection collection) { return collection.isValid() ? std::max(collection.getCount(), 0) : 0; }

// The k-th item held (count above 0) in a profile category, -1 when there are not that many.
int32_t heldItem(const Player& player, int32_t category, uint32_t k, bool (*accept)(int32_t) = nullptr) {
  const std::map<int32_t, uint32_t>* items = player.profile->unlocks.getCategory(category);
  if (items == nullptr) return -1;
  for (const auto& [id, held] : *items) {
    if (held == 0 || (accept != nullptr && !accept(id))) continue;
    if (k-- == 0) return id;
  }
  return -1;
}

uint32_t heldCount(const Player& player, int32_t category, bool (*accept)(int32_t) = nullptr) {
  uint32_t n = 0;
  while (heldItem(player, category, n, accept) >= 0) ++n;
  return n;
}

bool goalDriver(int32_t row) {
  const int32_t type = rowInt(view("driver_info", "DriverInfo").getInstance(row), "Type");
  return type != 0 && type != 2;
}
} // namespace

static GameValueCollection goalRowOf(const GoalTable& table, uint32_t tier, uint32_t row) {
  GameValueCollection tiers = view("unlocks.goals", "Tier");
  GameValueCollection goals = GameValueCollection::initChild(tiers.getInstance(table.goalTier[std::min(tier, GoalTable::kTiers - 1)]), "Goal");
  return goals.getInstance(static_cast<int32_t>(row));
}

void GoalTable::load(UnlockSystem* owner) {
  system = owner;
  minimumMediumExperience = handle("unlocks.parameters.goal_minimummediumexperience");
  minimumHardExperience = handle("unlocks.parameters.goal_minimumhardexperience");
  skipPrice = handle("unlocks.parameters.goalskipstarprice");
  GameValueCollection descriptions = view("unlocks.goals.Tiers", "TierDescription");
  const int32_t tierRows = count(view("unlocks.goals", "Tier"));
  tierCount = std::min<uint32_t>(static_cast<uint32_t>(count(descriptions)), kTiers);
  for (uint32_t t = 0; t < kTiers; ++t) {
    goalCountList[t] = t < tierCount ? descriptions.getInstance(static_cast<int32_t>(t)).getField("goalcount") : nullptr;
    goalTier[t] = tierRows > 0 ? std::min<int32_t>(static_cast<int32_t>(t), tierRows - 1) : -1;
    goalCount[t] = t < tierCount && tierRows > 0
                       ? static_cast<uint32_t>(count(GameValueCollection::initChild(
                             view("unlocks.goals", "Tier").getInstance(goalTier[t]), "Goal")))
                       : 0u;
  }
  ignoreRandomness = false;
  GameModule* game = GameModule::getInstance();
  KtApplicationModule* application = game != nullptr ? game->getKtApplicationModule() : nullptr;
  if (KtConfigStore* config = application != nullptr ? application->getConfigStore() : nullptr)
    if (config->getBool("GoalGenerator.IgnoreRandomness", ignoreRandomness, false) != 0) ignoreRandomness = false;
}

void GoalTable::plugInto(UnlockSystem& owner) {
  owner.goalBuilder = [this](UnlockSystem&, const uint32_t descriptor[4]) { return buildGoalEntry(descriptor); };
  owner.goalGenerator = [this](Player& player, uint32_t slot, uint32_t descriptor[4]) {
    generateGoal(descriptor, slot, player);
    if ((descriptor[0] & 1u) == 0) return false;
    AnalyticsEvents::logGoalGenerated(&player, descriptor[0], static_cast<int32_t>(slot));
    return true;
  };
  owner.goalObsolete = [this](const uint32_t descriptor[4]) {
    return (descriptor[0] & 1u) != 0 && isGoalObsolete(descriptor[0]);
  };
}

KtRandom& GoalTable::random() { return system->random; }

bool GoalTable::chooseTier(const Player& player, uint32_t slot, uint32_t& tier, uint32_t& offset) const {
  const uint32_t done = player.profile->unlocks.getGoalTotalAchieved(slot);
  uint64_t sum = 0;
  offset = 0;
  for (uint32_t t = 0; t < tierCount; ++t) {
    const int32_t g = listAt(goalCountList[t], slot);
    if (g == -1) {
      tier = t;
      return true;
    }
    sum += static_cast<uint32_t>(std::max(g, 0));
    if (done < sum) {
      tier = t;
      return true;
    }
    offset += goalCount[t];
  }
  return false;
}

bool GoalTable::raceModeAllowed(const Player& player, const char* mode, uint32_t tier, bool checkLicence) const {
  if (mode == nullptr || mode[0] == '\0') return true;
  const int32_t row = rowNamed("racemodes", "RaceMode", mode);
  if (row < 0) return true;  // an unknown mode restricts nothing
  if (checkLicence) {
    GameValueCollection modeRow = view("racemodes", "RaceMode").getInstance(row);
    if (modeRow.hasChildCollection("UnlockCondition")) {
      GameValueCollection condition = GameValueCollection::initChild(modeRow, "UnlockCondition");
      if (count(condition) > 0 && rowInt(condition.getInstance(0), "license") > static_cast<int32_t>(tier)) return false;
    }
  }
  return tier <= 2 || player.profile->unlocks.isItemUnlocked(kUnlockRaceModes, row);
}

uint32_t GoalTable::chooseRow(Player& player, uint32_t slot, uint32_t tier, uint32_t offset, bool& found) {
  const ProfileUnlocks& unlocks = player.profile->unlocks;
  std::vector<uint32_t> first, fewest;
  uint32_t least = 0xFFFFFFFFu;
  for (uint32_t k = 0; k < goalCount[tier]; ++k) {
    GameValueCollection row = goalRowOf(*this, tier, k);
    if ((static_cast<uint32_t>(rowInt(row, "types")) >> slot & 1u) == 0) continue;
    const char* mode = rowText(row, "requiredracemode");
    const int32_t id = static_cast<int32_t>((offset + k) & 0xFFu);
    if (!rowBool(row, "obsolete") && raceModeAllowed(player, mode, tier, true) && !unlocks.isItemUnlocked(kUnlockGoals, id))
      first.push_back(k);
    // the fallback looks at neither "obsolete" nor the mode's licence
    if (!raceModeAllowed(player, mode, tier, false)) continue;
    const uint32_t held = unlocks.getItemCount(kUnlockGoals, id);
    if (held < least) {
      least = held;
      fewest.clear();
    }
    if (held == least) fewest.push_back(k);
  }
  const std::vector<uint32_t>& candidates = first.empty() ? fewest : first;
  found = !candidates.empty();
  if (!found) return 0;
  if (ignoreRandomness) return candidates[0];
  return candidates[random().rangeUInt(0, static_cast<uint32_t>(candidates.size()))];
}

void GoalTable::generateGoal(uint32_t descriptor[4], uint32_t slot, Player& player) {
  GoalDescriptor d;
  d.slot = slot;
  d.pack(descriptor);
  if (player.profile == nullptr || slot >= kSlots) return;
  uint32_t tier = 0, offset = 0;
  if (!chooseTier(player, slot, tier, offset) || goalCount[tier] == 0) return;
  bool found = false;
  const uint32_t l = chooseRow(player, slot, tier, offset, found);
  if (!found) return;
  GameValueCollection row = goalRowOf(*this, tier, l);
  d.hasRandom = tier > 2 ? 1u : 0u;
  d.tier = tier;
  d.goalId = (offset + l) & 0xFFu;
  d.row = l;
  d.target = static_cast<uint32_t>(listAt(row.getField("counter"), slot)) & 0xFFFFu;
  d.displayStep = static_cast<uint32_t>(listAt(row.getField("update"), slot)) & 0xFFFFu;
  const uint32_t mask = static_cast<uint32_t>(rowInt(row, "random_value_1_1"));
  if (const uint32_t n = static_cast<uint32_t>(std::popcount(mask)); n > 0) {
    uint32_t z = random().rangeUInt(0, n), bit = 0;
    for (; bit < 32; ++bit)
      if ((mask >> bit & 1u) != 0 && z-- == 0) break;
    d.randomValue = std::min(bit, 62u) + 1u;
  }
  if (d.hasRandom != 0) chooseRandomGoal(player, d);
  d.hasGoal = 1;
  d.pack(descriptor);
}

void GoalTable::chooseRandomGoal(Player& player, GoalDescriptor& d) {
  GameValueCollection randoms = view("unlocks.goals.RandomGoals", "RandomGoal");
  const char* base = goalRowOf(*this, d.tier, d.row).getDisplayName();
  char baseName[GameValueCollection::kTextSize];
  std::snprintf(baseName, sizeof(baseName), "%s", base);
  std::vector<RandomCandidate> within, above;
  const int32_t rows = count(randoms);
  for (int32_t r = 0; r < rows && within.size() < kMaxRandomCandidates; ++r) {
    GameValueCollection row = randoms.getInstance(r);
    if (strcasecmp(rowText(row, "base"), baseName) != 0 || rowBool(row, "obsolete")) continue;
    RandomCandidate candidate;
    candidate.row = static_cast<uint32_t>(r);
    bool applies = true;
    for (const char* key : {"modifier_1", "modifier_2"}) {
      const char* name = rowText(row, key);
      if (name[0] == '\0') break;
      const int32_t kind = rowNamed("unlocks.goals.modifiers", "Modifier", name);
      uint32_t value = 0;
      if (kind < 0 || !pickModifierValue(player, static_cast<uint32_t>(kind), value)) {
        applies = false;
        break;
      }
      candidate.kind[candidate.modifierCount] = static_cast<uint32_t>(kind);
      candidate.value[candidate.modifierCount++] = value;
    }
    if (!applies) continue;
    std::vector<RandomCandidate>& list = rowInt(row, "license") <= static_cast<int32_t>(d.tier) ? within : above;
    if (list.size() < kMaxRandomCandidates) list.push_back(candidate);
  }
  const std::vector<RandomCandidate>& from = within.empty() ? above : within;
  if (from.empty()) {
    d.hasRandom = 0;
    return;
  }
  const RandomCandidate& chosen = from[static_cast<uint32_t>(random().rangeInt(0, static_cast<int32_t>(from.size())))];
  d.randomRow = chosen.row;
  d.modifierCount = chosen.modifierCount;
  for (uint32_t i = 0; i < 2; ++i) {
    d.modifierKind[i] = chosen.kind[i];
    d.modifierValue[i] = chosen.value[i];
  }
}

bool GoalTable::pickTrackModifier(Player& player, bool continent, uint32_t& value) {
  const uint32_t n = heldCount(player, kUnlockTracks);
  if (n == 0) return false;
  const int32_t track = heldItem(player, kUnlockTracks, static_cast<uint32_t>(random().rangeInt(0, static_cast<int32_t>(n))));
  const char* baseName = rowText(view("tracks.Tracks", "Track").getInstance(track), "base");
  const int32_t base = rowNamed("tracks.Bases", "Base", baseName);
  if (base < 0) return false;
  const char* countryName = rowText(view("tracks.Bases", "Base").getInstance(base), "country");
  const int32_t country = rowNamed("tracks.Countries", "Country", countryName);
  if (country < 0) return false;
  if (!continent) {
    value = static_cast<uint32_t>(country);
    return true;
  }
  const int32_t row = rowNamed("tracks.Continents", "Continent",
                               rowText(view("tracks.Countries", "Country").getInstance(country), "continent"));
  if (row < 0) return false;
  value = static_cast<uint32_t>(row);
  return true;
}

bool GoalTable::pickModifierValue(Player& player, uint32_t kind, uint32_t& value) {
  if (player.profile == nullptr) return false;
  switch (kind) {
  case 0:
  case 1: return pickTrackModifier(player, kind == 1, value);
  case 2: {
    const uint32_t n = heldCount(player, kUnlockDrivers, goalDriver);
    if (n == 0) return false;
    value = static_cast<uint32_t>(
        heldItem(player, kUnlockDrivers, static_cast<uint32_t>(random().rangeInt(0, static_cast<int32_t>(n))), goalDriver));
    return true;
  }
  case 3: {
    const int64_t a = player.profile->experience.getResource(kActualExperience);
    if (intOf(minimumHardExperience) < a) {
      value = static_cast<uint32_t>(random().rangeInt(1, 3));
      return true;
    }
    if (intOf(minimumMediumExperience) >= a) return false;
    value = 1;
    return true;
  }
  case 4:
  case 5:
  case 6: value = 0; return true;
  case 7: {
    const uint32_t n = heldCount(player, kUnlockRaceModes);
    if (n == 0) return false;
    value = static_cast<uint32_t>(heldItem(player, kUnlockRaceModes, static_cast<uint32_t>(random().rangeInt(0, static_cast<int32_t>(n)))));
    return true;
  }
  default: return false;
  }
}

void GoalTable::attachGoalMonitors(UnlockEntry& entry, const GoalDescriptor& d, uint32_t row) {
  GameValueCollection goal = goalRowOf(*this, d.tier, d.row);
  (void)row;
  for (int32_t i = 1; i <= 2; ++i) {
    char key[32];
    std::snprintf(key, sizeof(key), "monitor_%i", i);
    const UnlockMonitorFactory factory = system->findMonitor(rowText(goal, key));
    if (factory == nullptr) continue;  // no monitor named, or one not registered
    char texts[3][16];
    const char* pointers[3];
    for (int32_t j = 1; j <= 3; ++j) {
      std::snprintf(key, sizeof(key), "value_%i_%i", i, j);
      const GameValueEntry* field = goal.getField(key);
      // an int value is written out; texts are cut to 15 characters
      if (field->value != nullptr && field->value->getType() == GameValueType::kInt)
        std::snprintf(texts[j - 1], sizeof(texts[j - 1]), "%d", intOf(field));
      else
        std::snprintf(texts[j - 1], sizeof(texts[j - 1]), "%s", rowText(goal, key));
      pointers[j - 1] = texts[j - 1];
    }
    if (i == 1 && d.randomValue != 0) std::snprintf(texts[0], sizeof(texts[0]), "%u", d.randomValue - 1);
    std::snprintf(key, sizeof(key), "timer_%i", i);
    const float timer = rowFloat(goal, key);
    std::snprintf(key, sizeof(key), "min_timer_%i", i);
    (void)entry.attachMonitor(factory, pointers, timer, rowFloat(goal, key));
  }
}

std::unique_ptr<UnlockEntry> GoalTable::buildGoalEntry(const uint32_t descriptor[4]) {
  const GoalDescriptor d = GoalDescriptor::unpack(descriptor);
  if (system == nullptr || d.slot >= kSlots || d.tier >= tierCount || d.row >= goalCount[d.tier]) {
    KtLog::warning("GAME", "GoalTable: descriptor %08x names no goal row, no entry built\n", descriptor[0]);
    return nullptr;
  }
  const uint32_t row = 2 + d.slot;
  (void)system->startGoalRow(row);
  GameValueCollection goal = goalRowOf(*this, d.tier, d.row);
  UnlockLogic logic = UnlockLogic::Count;
  if (rowBool(goal, "resetlogic"))
    logic = rowBool(goal, "incbyvaluelogic") ? UnlockLogic::ResetIncByValue : UnlockLogic::Reset;
  else if (rowBool(goal, "maxlogic"))
    logic = UnlockLogic::Max;
  else if (rowBool(goal, "incbyvaluelogic"))
    logic = UnlockLogic::IncByValue;
  const char* mode = rowText(goal, "requiredracemode");
  const int32_t modeRow = mode[0] != '\0' ? rowNamed("racemodes", "RaceMode", mode) : -1;
  const int32_t condition = modeRow >= 0 ? UnlockEntry::conditionOfMode(modeRow) : 0;
  auto entry = std::make_unique<UnlockEntry>(system, rowBool(goal, "sharingtarget"), d.target, condition,
                                             rowBool(goal, "allowedooe"), UnlockEntrySource::Goal, row, d.goalId, 0,
                                             false, logic);
  std::memcpy(entry->descriptor, descriptor, sizeof(entry->descriptor));
  attachGoalMonitors(*entry, d, row);
  for (uint32_t i = 0; i < std::min(d.modifierCount, 3u); ++i)
    (void)entry->addRequirement(d.modifierKind[i], d.modifierValue[i]);
  return entry;
}

bool GoalTable::isGoalObsolete(uint32_t bits0) const {
  const uint32_t words[4] = {bits0, 0, 0, 0};
  const GoalDescriptor d = GoalDescriptor::unpack(words);
  if (d.hasRandom != 0 && rowBool(view("unlocks.goals.RandomGoals", "RandomGoal").getInstance(static_cast<int32_t>(d.randomRow)), "obsolete"))
    return true;
  if (d.tier >= tierCount || d.row >= goalCount[d.tier]) return false;
  return rowBool(goalRowOf(*this, d.tier, d.row), "obsolete");
}

void GoalTable::getGoalName(uint32_t bits0, char* buffer, uint32_t size) const {
  if (buffer == nullptr || size == 0) return;
  const uint32_t words[4] = {bits0, 0, 0, 0};
  const GoalDescriptor d = GoalDescriptor::unpack(words);
  std::snprintf(buffer, size, "%s", goalRowOf(*this, d.tier, d.row).getDisplayName());
}

const char* GoalTable::getGoalLocTag(uint32_t bits0) const {
  const uint32_t words[4] = {bits0, 0, 0, 0};
  const GoalDescriptor d = GoalDescriptor::unpack(words);
  if (d.hasRandom != 0)
    return rowText(view("unlocks.goals.RandomGoals", "RandomGoal").getInstance(static_cast<int32_t>(d.randomRow)), "loctag");
  return rowText(goalRowOf(*this, d.tier, d.row), "loctag");
}

int32_t GoalTable::getGoalNumberModifier(uint32_t bits0) const {
  const uint32_t words[4] = {bits0, 0, 0, 0};
  const GoalDescriptor d = GoalDescriptor::unpack(words);
  return rowInt(goalRowOf(*this, d.tier, d.row), "numbermodifier");
}

uint32_t GoalTable::getSkipPrice(uint32_t slot) const {
  return slot < listSize(skipPrice) ? static_cast<uint32_t>(std::max(listAt(skipPrice, slot), 0)) : 0u;
}

bool GoalTable::canAffordSkip(const Player& player, uint32_t slot) const {
  return slot >= listSize(skipPrice) || (player.profile != nullptr && player.profile->experience.hasResource(kStars, getSkipPrice(slot)));
}

int32_t GoalTable::skipGoal(Player& player, uint32_t slot) {
  if (player.profile == nullptr || slot >= kSlots) return 0;
  const uint32_t price = getSkipPrice(slot);
  ProfileExperience& experience = player.profile->experience;
  if (!experience.hasResource(kStars, price) || experience.spendResource(kStars, price, false) == 0) return 0;
  AnalyticsEvents::logCurrencyChange(&player, 0, -static_cast<float>(price), -1, kSkipGoalReason, false);
  AnalyticsBridge::logVirtualCurrencyPurchase("GoalSkip", 1, static_cast<int>(price), 0);
  ProfileUnlocks& unlocks = player.profile->unlocks;
  const UnlockGoalSlot& held = unlocks.goalSlots[slot];
  AnalyticsEvents::logGoalCompleted(&player, held.bits[0], static_cast<int32_t>(slot), true);
  (void)unlocks.addItem(kUnlockGoals, static_cast<int32_t>(unlocks.getGoalId(slot)), 1);
  unlocks.setGoalSkipped(slot);
  KtLog::outputArgs("GAME", "GoalTable: goal %u of slot %u skipped, \"GoalSkip\" for %u Stars (%08x %08x %08x %08x)\n",
                    unlocks.getGoalId(slot), slot, price, held.bits[0], held.bits[1], held.bits[2], held.bits[3]);
  if (system != nullptr) system->refreshGoals(&player, false, true);
  return 1;
}
