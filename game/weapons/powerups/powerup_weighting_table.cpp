// Loading the weights from the race's weighting table, and the weighted draw.
#include "weapons/powerups/powerup_weighting_table.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "kart/kart.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils_text.h"

#include <cstdio>
#include <cstring>

namespace {
// Fills the weights per kind, phase and position from the game values, and draws one kind for a
// kart by walking a running sum. load rebuilds the weights, sampling each list to fit the number
// of entrants. selectKind then reads the human or AI set, adds the perk boost set for boosted
// human karts, and passes the drawn kind through applyTripleRule. The overpowered flags, their
// timer and the cooldown marks sit beside the weights and narrow the draw. The force setting
// belongs to two console commands and plays no part in selectKind.
const char* const kPhaseNames[PowerupWeightingTable::kPhases] = {"first_lap", "middle_laps", "final_lap"};

// Byte 0 or 1 of the entrant's boost bits, and the bit, per kind.
struct BoostBit {
  uint8_t byte;
  uint8_t bit;
};
// Rows are indexed by kind number, so a change in the order of the kinds needs the same change
// here. Some kinds share a bit, such as kinds 0 and 7, so one bit can boost two of them.
constexpr BoostBit kBoostBits[PowerupKinds::kCount] = {
    {0, 0x02}, {0, 0x01}, {0, 0x04}, {1, 0x01}, {0, 0x10}, {0, 0x08}, {0, 0x80}, {0, 0x02}, {0, 0x01}, {0, 0x08},
    {0, 0x10}, {0, 0x20}, {0, 0x40}, {1, 0x04}, {1, 0x08}, {1, 0x20}, {1, 0x10}, {1, 0x02}, {1, 0x40}};

// A null entrant reads as having no flags, which lets applyTripleRule run without one.
bool perkFlag(const Entrant* entrant, uint32_t index) { return entrant != nullptr && entrant->writablePerkFlag(index); }

bool enabled(const RaceRules* rules, int32_t kind) { return rules == nullptr || rules->enabledPowerups[kind] != 0; }

bool fieldIsTrue(const GameValueCollection& instance, const char* field) {
  const GameValueEntry* entry = instance.isValid() ? instance.findField(field) : nullptr;
  return entry != nullptr && GameValueBool::read(entry->value);
}

// Builds names such as "ai_final_lap.<kind>"; the human lists have an empty prefix. Null means the
// field is absent, and entryOf reads that as 0.
const KtVector<float>* floatList(const GameValueCollection& instance, const char* prefix, const char* phase, const char* kind) {
  char field[200];
  std::snprintf(field, sizeof(field), "%s%s.%s", prefix, phase, kind);
  const GameValueEntry* entry = instance.isValid() ? instance.findField(field) : nullptr;
  return entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
}

// A list shorter than the index, or none, reads 0 there.
float entryOf(const KtVector<float>* list, uint32_t index) { return list != nullptr && index < list->count() ? (*list)[index] : 0.0f; }

bool isHuman(const Kart* kart) { return kart != nullptr && kart->getEntrant() != nullptr && kart->getEntrant()->player != nullptr; }
} // namespace

PowerupWeightingTable::PowerupWeightingTable() {
  // The weight and cooldown arrays have no initialisers of their own, so they hold garbage until
  // this runs.
  clear();
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised()) return;
  for (const KtConsoleCommand* command : console.getCommands())
    if (std::strcmp(command->name, "toggleforcepowerups") == 0) return;  // another table answers them
  if (console.registerCommand("toggleforcepowerups", "Start forcing powerups on pickup", "",
                              KtConsoleHandler::fromMember(this, &PowerupWeightingTable::onToggleForceCommand), KtConsoleCompletion{}) != 0 ||
      console.registerCommand("setforcepoweruptype", "Set the type of powerup to force", "%^s<option>",
                              KtConsoleHandler::fromMember(this, &PowerupWeightingTable::onSetForceTypeCommand), KtConsoleCompletion{}) != 0)
    KtLog::warning("GAME", "Powerups: the force commands are not registered\n");
  // Set even after a failed registration: the first command may have been registered when the
  // second failed, and the destructor must still remove it.
  m_ownsCommands = true;
}

PowerupWeightingTable::~PowerupWeightingTable() {
  if (!m_ownsCommands) return;
  // The handlers are bound to this object, so they must leave the console before it dies.
  KtDebugConsole& console = KtDebugConsole::instance();
  (void)console.unregisterCommand("toggleforcepowerups");  // 2 when registration had failed
  (void)console.unregisterCommand("setforcepoweruptype");
}

int PowerupWeightingTable::onToggleForceCommand(const KtConsoleArgs&, const char*) {
  forceFlag = forceFlag != 0 ? 0 : 1;
  KtDebugConsole::instance().print(forceFlag != 0 ? "Powerup Force ON!" : "Powerup force OFF!");
  return 0;
}

int PowerupWeightingTable::onSetForceTypeCommand(const KtConsoleArgs& args, const char* line) {
  KtDebugConsole& console = KtDebugConsole::instance();
  auto listKinds = [&console]() {
    console.print("Valid types:");
    for (int32_t kind = 0; kind < static_cast<int32_t>(PowerupKinds::kCount); ++kind) console.print("%s", PowerupKinds::getName(kind));
    console.print("\n");
  };
  // The widths in the scan leave room for the terminator. The second word is read only to detect
  // it: "a b" gives 2 and is refused, as are a null line (0) and an empty one (negative).
  char word[64] = {};
  char extra[8] = {};
  const int words = line != nullptr ? std::sscanf(line, "%63s %7s", word, extra) : 0;
  if (args.count() > 1 || words != 1) {
    console.print("Usage: setForcePowerupType <type>");
    console.print("\n");
    listKinds();
    return 0;
  }
  console.print("\n");
  for (int32_t kind = 0; kind < static_cast<int32_t>(PowerupKinds::kCount); ++kind) {
    if (std::strcmp(word, PowerupKinds::getName(kind)) != 0) continue;
    forcedKind = kind;
    console.print("Powerup force type set to: %s", PowerupKinds::getName(kind));
    console.print("\n");
    return 0;
  }
  // An unknown name does not keep the earlier choice: the forced kind goes back to Overdrive.
  forcedKind = kOverdrive;
  console.print("ERROR: Invalid powerup type.");
  console.print("\n");
  listKinds();
  return 0;
}

// The force flag and forced kind are left as they are.
void PowerupWeightingTable::clear() {
  std::memset(sets, 0, sizeof(sets));
  std::memset(cooldownActive, 0, sizeof(cooldownActive));
  overpoweredTimer = 0.0f;
}

// Null for a set or kind out of range; setEntryWeight and fillEntry both accept that null and do
// nothing.
PowerupWeightingTable::Entry* PowerupWeightingTable::getEntry(uint32_t set, int32_t kind) {
  return set < kSets && kind >= 0 && kind < PowerupKinds::kCount ? &sets[set][kind] : nullptr;
}

const PowerupWeightingTable::Entry* PowerupWeightingTable::getEntry(uint32_t set, int32_t kind) const {
  return set < kSets && kind >= 0 && kind < PowerupKinds::kCount ? &sets[set][kind] : nullptr;
}

void PowerupWeightingTable::setEntryWeight(Entry* entry, uint32_t phase, uint32_t position, float value) {
  if (entry != nullptr && phase < kPhases && position < kPositions) entry->weights[phase][position] = value;
}

void PowerupWeightingTable::fillEntry(Entry* entry, float value) {
  if (entry == nullptr) return;
  for (auto& phase : entry->weights)
    for (float& w : phase) w = value;
  entry->purchaseWeight = value;
  // The flag follows the value: 0 clears it, anything else sets it.
  entry->overpowered = value != 0.0f ? 1 : 0;
}

// Unlike fillEntry, this leaves the overpowered flags alone; load writes them itself for every
// kind.
void PowerupWeightingTable::setAll(float value) {
  for (auto& set : sets)
    for (Entry& entry : set) {
      for (auto& phase : entry.weights)
        for (float& w : phase) w = value;
      entry.purchaseWeight = value;
    }
}

float PowerupWeightingTable::purchaseWeightOf(int32_t kind) {
  return kind == kWetWeather || kind == kTailwind || kind == kTeleport || kind == kBottleRocket ? 0.25f : 0.0f;
}

bool PowerupWeightingTable::hasBoostBit(const Entrant* entrant, int32_t kind) {
  if (entrant == nullptr || kind < 0 || kind >= PowerupKinds::kCount) return false;
  return (entrant->powerupBoost[kBoostBits[kind].byte] & kBoostBits[kind].bit) != 0;
}

void PowerupWeightingTable::load(const char* tableName, const RaceRules* rules, uint32_t entrants) {
  // Zeroed first because the sampling below writes only the positions the race uses; the rest must
  // not keep the last race's weights.
  setAll(0.0f);
  const GameValueDatabase* database = GameValueDatabase::instance();
  GameValueCollection overpoweredSet(database, "powerup_weighting.overpowered", "EnabledPowerups");
  const GameValueCollection overpowered = overpoweredSet.getInstance(0);
  const GameValueEntry* timer = GameValueDatabase::findValue("powerup_weighting.overpowered.timer");
  // With no timer the value is 0, so no race time from 0 up counts as restricted.
  overpoweredTimer = timer != nullptr ? GameValueFloat::readNumber(timer->value, 0.0f) : 0.0f;
  GameValueCollection tables(database, "powerup_weighting.weighting.powerup_pickup", "PowerupWeightingTable");
  uint8_t found = 0;
  const GameValueCollection table = tables.findInstanceByName(tableName != nullptr ? tableName : "", &found);
  if (found == 0) KtLog::warning("GAME", "Powerups: no weighting table \"%s\": nothing is rolled\n", tableName != nullptr ? tableName : "");
  for (int32_t kind = 0; kind < PowerupKinds::kCount; ++kind) {
    Entry* entries[kSets] = {&sets[kHuman][kind], &sets[kAi][kind], &sets[kPerkBoost][kind]};
    if (!enabled(rules, kind)) {
      for (Entry* entry : entries) fillEntry(entry, 0.0f);
    } else {
      const char* name = PowerupKinds::getName(kind);
      const uint8_t flag = fieldIsTrue(overpowered, name) ? 1 : 0;
      for (Entry* entry : entries) entry->overpowered = flag;
      for (uint32_t phase = 0; phase < kPhases; ++phase) {
        const KtVector<float>* human = floatList(table, "", kPhaseNames[phase], name);
        const KtVector<float>* ai = floatList(table, "ai_", kPhaseNames[phase], name);
        const KtVector<float>* boost = floatList(table, "perkboost_", kPhaseNames[phase], name);
        // The human list's length sets the sampling for all three sets. A shorter AI or boost list
        // reads 0 past its end, a longer one has its tail ignored, and without a human list all
        // three stay 0.
        const uint32_t length = human != nullptr ? human->count() : 0;
        // With two entrants the list is copied entry for entry, so the two karts use its first two
        // values instead of values spread over the whole list.
        const uint32_t count = entrants == 2 ? length : entrants;
        // a list written for twelve places is sampled down to the race's karts
        for (uint32_t p = 0; p < count && p < kPositions && length != 0; ++p) {
          // Twelve values and four entrants give indices 0, 3, 6 and 9 for positions 0 to 3. As p
          // is below count, the index stays below length, and a count of 0 never gets here to
          // divide. The product is 64-bit so that it cannot overflow.
          const uint32_t v = static_cast<uint32_t>(static_cast<uint64_t>(length) * p / count);
          sets[kHuman][kind].weights[phase][p] = entryOf(human, v);
          sets[kAi][kind].weights[phase][p] = entryOf(ai, v);
          sets[kPerkBoost][kind].weights[phase][p] = entryOf(boost, v);
        }
      }
    }
    // Comes after fillEntry, which zeroes this field, so a disabled kind carries its purchase
    // weight too.
    for (Entry* entry : entries) entry->purchaseWeight = purchaseWeightOf(kind);
  }
}

// Flag 26 forces singles and beats every other flag; flag 22 turns all four single kinds into
// triples. Flags 23 to 25 and 27 to 29 do the same for one kind each, up or down, and Overdrive
// has none of its own. The switch looks at the incoming kind only, so at most one change is made.
PowerupWeightingTable::Result PowerupWeightingTable::applyTripleRule(const Entrant* entrant, int32_t kind) {
  const bool all = perkFlag(entrant, 22), none = perkFlag(entrant, 26);
  int32_t result = kind;
  switch (kind) {
  case kRicochetProjectile: result = none ? kind : (all || perkFlag(entrant, 23)) ? kTripleRicochetProjectile : kind; break;
  case kHomingProjectile: result = none ? kind : (all || perkFlag(entrant, 24)) ? kTripleHomingProjectile : kind; break;
  case kBubbleTrap: result = none ? kind : (all || perkFlag(entrant, 25)) ? kTripleBubbleTrap : kind; break;
  case kOverdrive: result = none ? kind : all ? kTripleOverdrive : kind; break;
  case kTripleRicochetProjectile: result = none || perkFlag(entrant, 27) ? kRicochetProjectile : kind; break;
  case kTripleHomingProjectile: result = none || perkFlag(entrant, 28) ? kHomingProjectile : kind; break;
  case kTripleBubbleTrap: result = none || perkFlag(entrant, 29) ? kBubbleTrap : kind; break;
  case kTripleOverdrive: result = none ? kOverdrive : kind; break;
  default: break;
  }
  // Triples leave here as their single kind with a count of 3, so callers tell them apart by the
  // count.
  return Result{PowerupKinds::toSingle(result), PowerupKinds::isTriple(result) ? 3 : 1};
}

PowerupWeightingTable::Result PowerupWeightingTable::selectKind(const RollInput& input, uint32_t phase, uint32_t position,
                                                                int32_t excluded) const {
  const Kart* kart = input.kart;
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  const bool human = isHuman(kart);
  const uint32_t set = human ? kHuman : kAi;
  // Overpowered kinds weigh nothing until the timer is reached; at exactly that time they are
  // back.
  const bool restricted = input.raceTime < overpoweredTimer;
  float weight[PowerupKinds::kCount] = {};
  float total = 0.0f;
  // A phase or position out of range skips the loop, which leaves a total of 0 and leads to the
  // even draw below.
  for (int32_t k = 0; position < kPositions && phase < kPhases && k < PowerupKinds::kCount; ++k) {
    if (k == kTeleport) continue;  // never rolled: given or bought only
    const Entry& own = sets[set][k];
    float w = restricted && own.overpowered != 0 ? 0.0f : own.weights[phase][position];
    const Entry& boost = sets[kPerkBoost][k];
    // The boost is added to the kart's own weight: 0.2 with a boost of 0.1 gives 0.3. AI karts get
    // none, whatever their bits.
    if (human && hasBoostBit(entrant, k)) w += restricted && boost.overpowered != 0 ? 0.0f : boost.weights[phase][position];
    weight[k] = w;
    total += w;
  }
  // The even draw looks only at which kinds are enabled, not at the overpowered flags. With no
  // kind to choose from, the result is empty, with a count of 0.
  if (!(total > 0.0f)) {
    // an even chance among the enabled kinds, Teleport still left out
    for (int32_t k = 0; k < PowerupKinds::kCount; ++k)
      if (k != kTeleport && enabled(input.rules, k)) weight[k] = 0.1f, total += 0.1f;
    if (!(total > 0.0f)) return Result{};
  }
  // A kind that holds the whole total is not excluded, since that would leave nothing to draw.
  if (excluded >= 0 && excluded < PowerupKinds::kCount && weight[excluded] != total) {
    total -= weight[excluded];
    weight[excluded] = 0.0f;
  }
  // Weights 1, 2 and 1 make a total of 4, and a draw of 0.8 gives 3.2: the running sums 1, 3 and 4
  // pick the third kind. With the second in cooldown the sums are only 1 and 2, so the same draw
  // gives nothing.
  const float r = input.draw * total;
  float sum = 0.0f;
  for (int32_t k = 0; k < PowerupKinds::kCount; ++k) {
    // a kind in cooldown keeps its share of the draw: that share gives nothing
    if (cooldownActive[k] != 0 || !(weight[k] > 0.0f)) continue;
    sum += weight[k];
    // A draw of 0 would match a sum of 0, so the skip of weightless kinds above is what keeps them
    // from being picked.
    if (r <= sum) {
      if (kart == nullptr) return Result{PowerupKinds::toSingle(k), PowerupKinds::isTriple(k) ? 3 : 1};
      return applyTripleRule(entrant, k);
    }
  }
  return Result{};
}

// Tells whether a human kart could get a weight for kind in some phase and position. It reads the
// human set even for an AI entrant, and ignores cooldowns and the overpowered timer.
bool PowerupWeightingTable::hasWeight(const Entrant* entrant, int32_t kind) const {
  if (kind < 0 || kind >= PowerupKinds::kCount) return false;
  const bool boosted = entrant != nullptr && entrant->player != nullptr && hasBoostBit(entrant, kind);
  float sum = 0.0f;
  for (uint32_t phase = 0; phase < kPhases; ++phase)
    for (uint32_t p = 0; p < kPositions; ++p)
      sum += sets[kHuman][kind].weights[phase][p] + (boosted ? sets[kPerkBoost][kind].weights[phase][p] : 0.0f);
  return sum > 0.0f;
}

void PowerupWeightingTable::log(const RaceRules* rules) const {
  KtLog::outputArgs("GAME", "Powerups: weighting table, overpowered for %.1f s\n", static_cast<double>(overpoweredTimer));
  for (int32_t k = 0; k < PowerupKinds::kCount; ++k) {
    if (!enabled(rules, k)) continue;
    char line[400];
    int n = std::snprintf(line, sizeof(line), "Powerups:   %s", PowerupKinds::getName(k));
    // snprintf returns the length it wanted, not what it wrote, so n can pass the buffer's size.
    // The checks before each further write keep the remaining size from wrapping round; a long
    // line is cut short.
    for (uint32_t phase = 0; phase < kPhases && n > 0 && static_cast<size_t>(n) < sizeof(line); ++phase) {
      n += std::snprintf(line + n, sizeof(line) - static_cast<size_t>(n), " |");
      for (uint32_t p = 0; p < kPositions && static_cast<size_t>(n) < sizeof(line); ++p)
        n += std::snprintf(line + n, sizeof(line) - static_cast<size_t>(n), " %g", static_cast<double>(sets[kHuman][k].weights[phase][p]));
    }
    KtLog::outputArgs("GAME", "%s\n", line);
  }
}
