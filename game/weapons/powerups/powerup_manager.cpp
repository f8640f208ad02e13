// The power-up manager: giving, rolling, using, cooldowns and screen effects.
#include "weapons/powerups/powerup_manager.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/database/database.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "kart/kart.h"
#include "kart/kart_parameter_table.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "track/environment/environment_system.h"
#include "ui/utils/utils_text.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/safety_car_powerup_component.h"

#include <cstdio>
#include <cstring>

namespace {
// Takes a power-up from pick-up to use: a kind is given or rolled into the kart's holder, a use is
// recorded and sent as a request, and activateUse later hands the record to the handler for its
// kind. Cooldowns tie into rolling through marks in the weighting table, which startCooldown sets
// and update clears. The constructor publishes the manager for get, and loadTweakables must run
// before configured cooldowns or boss distances can take effect.
PowerupManager* g_manager = nullptr;

const RaceRules* raceRules() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? &store->rules : nullptr;
}

const RaceManagerSystem* raceManager() {
  const KartSystem* system = KartSystem::get();
  return system != nullptr ? system->raceManager : nullptr;
}

bool raceModeIs(const char* mode) {
  const RaceManagerSystem* race = raceManager();
  return race != nullptr && race->raceMode != nullptr && std::strcmp(race->raceMode, mode) == 0;
}

// Time Trial, Challenge and Boss have fixed counts whatever karts exist; other modes count the
// karts in the kart system, so there the karts must exist before the answer is useful.
uint32_t entrantCount() {
  if (raceModeIs("Time Trial") || raceModeIs("Challenge")) return 1;
  if (raceModeIs("Boss")) return 2;
  uint32_t n = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) ++n;
  return n;
}

// A missing entry or value reads as 0, which startCooldown takes as no cooldown.
float readEntry(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

Kart* kartWithIndex(int32_t index) {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (it.current->getIndex() == index) return it.current;
  return nullptr;
}

// In a two-kart race, the places the kart behind counts for its gap: the boss distances it passes.
uint32_t bossDistanceSteps(const Kart& kart, const GameValueEntry* distances) {
  // Kart 0 is compared with kart 1, and any other index with kart 0, so the result only makes
  // sense with two karts.
  const Kart* other = kartWithIndex(kart.getIndex() == 0 ? 1 : 0);
  const KtVector<float>* list = distances != nullptr ? GameValueFloatList::getList(distances->value) : nullptr;
  if (other == nullptr || list == nullptr) return 0;
  // The gap is positive when the other kart is ahead. The distances must ascend, as counting ends
  // at the first one not reached: with 50, 100 and 200, a gap of 120 gives 2 steps.
  const float gap = other->getRacePosition().raceDistance - kart.getRacePosition().raceDistance;
  uint32_t steps = 0;
  while (steps < list->count() && gap >= (*list)[steps]) ++steps;
  return steps;
}

const char* kindName(int32_t kind) {
  const char* name = PowerupKinds::getName(kind);
  return name != nullptr ? name : "none";
}
} // namespace

PowerupManager::PowerupManager(KtIAllocPool* pool, void* world)
    : heap(pool != nullptr ? pool : &KtMemorySystem::getDefault()), aiWorld(world), staticEffect(this), wetWeather(this) {
  for (uint32_t slot = 0; slot < kHandlers; ++slot) {
    PowerupUseHandler* handler = makePowerupUseHandler(slot, *this, heap);
    // Filed under the handler's own kind, not the creation slot, because activateUse looks
    // handlers up by the record's kind.
    if (handler != nullptr) handlers[handler->kind()] = handler;  // a refused one leaves its slot empty
  }
  g_manager = this;
  PowerupActions::install(this);
  // The karts' bottle rockets launch through the spawner: installed before any kart can use a power-up.
  WeaponLauncher::install(&WeaponSpawner::get());
}

PowerupManager::~PowerupManager() {
  // Taken by reference so that clearing the handler clears the array entry and not a copy.
  for (PowerupUseHandler*& handler : handlers) {
    ktPoolDelete(heap, handler);
    handler = nullptr;
  }
  // A newer manager may have taken the global over, and destroying an older one must not clear it.
  if (g_manager == this) g_manager = nullptr;
  PowerupActions::uninstall(this);
}

PowerupManager* PowerupManager::get() { return g_manager; }

void PowerupManager::loadTweakables() {
  bossPositionDistance = GameValueDatabase::findValue("powerup_weighting.bossPositionDistance");
  char name[200];
  for (int32_t kind = 0; kind < PowerupKinds::kCount; ++kind) {
    std::snprintf(name, sizeof(name), "powerup_limits.cooldowns.%s", kindName(kind));
    // The entry is kept, not its number: startCooldown reads the value each time a cooldown
    // begins.
    cooldowns[kind] = GameValueDatabase::findValue(name);
  }
}

void PowerupManager::loadWeightingTable() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const char* table = store != nullptr ? store->getCurrent().kartClass : "Standard";
  // The entrant count is taken at this moment; in modes without a fixed count, karts added
  // afterwards do not change the loaded table.
  weightingTable.load(table, raceRules(), entrantCount());
  KtLog::outputArgs("GAME", "Powerups: weighting table \"%s\" for %u entrants\n", table, entrantCount());
  weightingTable.log(raceRules());
}

int32_t PowerupManager::givePowerup(Kart& kart, int32_t kind, int32_t instant, int32_t queueIfBusy) {
  Entrant* entrant = kart.getEntrant();
  if (entrant == nullptr) {
    (void)KT_FAIL(KtErr::kNotFound, "Powerups: kart %d has no entrant: %s not given", kart.getIndex(), kindName(kind));
    return 0;
  }
  KartPowerupModule& holder = kart.getPowerupModule();
  if (kind < 0 || kind >= kPowerupNone || holder.state != KartPowerupModule::kEmpty || entrant->powerupStatus.locked != 0) {
    // A holder that is not empty or a locked entrant ends here: the result is 0 unless queueing
    // was asked for, and a queued kind counts as success. There is one queue place, so a later
    // request replaces an earlier one.
    if (queueIfBusy != 1) return 0;
    holder.queuedKind = kind;  // the holder gives it itself once it is idle
    holder.queuedCount = PowerupWeightingTable::applyTripleRule(entrant, kind).count;
    KtLog::outputArgs("GAME", "Powerups: %s queued for kart %d\n", kindName(kind), kart.getIndex());
    return 1;
  }
  // The triple rule may settle both kind and count, so the holder takes its result and not the
  // requested kind.
  const PowerupWeightingTable::Result given = PowerupWeightingTable::applyTripleRule(entrant, kind);
  holder.heldKind = given.kind;
  holder.count = given.count;
  holder.startCycling(instant != 0);
  KtLog::outputArgs("GAME", "Powerups: kart %d given %s x%d\n", kart.getIndex(), kindName(given.kind), given.count);
  return 1;
}

int32_t PowerupManager::rollPowerup(Kart& kart, int32_t excluded) {
  KartPowerupModule& holder = kart.getPowerupModule();
  const Entrant* entrant = kart.getEntrant();
  if (holder.state != KartPowerupModule::kEmpty || entrant == nullptr || entrant->powerupStatus.locked != 0 || kart.hasFinished() ||
      kart.isRaceOver())
    return 0;
  // The parameter is a percentage and the damage ratio a fraction, so 20 becomes 0.2.
  const float threshold = KartParameterTable::readNamed("kart.damage.damageAmountToEnableRepairPickUp") * 0.01f;
  // This default stands only in Challenge mode, where no draw is made; each other path replaces it
  // or returns.
  PowerupWeightingTable::Result result{kOverdrive, 1};
  if (!raceModeIs("Challenge")) {
    // A wrecked kart gets the repair without a draw, unless a repair is already running.
    if (kart.getDamage().getState() == KartDamage::kWrecked && !kart.getDamage().isRepairing()) {
      result = {kRepair, 1};
    } else {
      uint32_t position = static_cast<uint32_t>(kart.getRacePosition().position < 0 ? 0 : kart.getRacePosition().position);
      // The leader at position 0 keeps its row. The kart behind moves further down the table as
      // its gap grows: position 1 with 2 boss steps uses row 3.
      if (entrantCount() == 2 && position != 0) position += bossDistanceSteps(kart, bossPositionDistance);
      // Returning before the draw leaves the holder with nothing and takes no number from the
      // shared generator.
      if (kart.getBottleRocketEffect().active) {
        holder.heldKind = kPowerupNone;
        holder.count = 0;
        return 0;
      }
      const int32_t lap = kart.getRacePosition().getLap();
      const RaceRules* rules = raceRules();
      const int32_t laps = rules != nullptr ? static_cast<int32_t>(rules->laps) : 0;
      // Lap 1 is tested first, so a one-lap race stays in phase 0. With three laps, laps 1, 2 and
      // 3 give phases 0, 1 and 2.
      const uint32_t phase = lap == 1 ? 0u : (lap == laps ? 2u : 1u);
      // Only one kind can be excluded, so below the threshold repair takes the place of the
      // caller's choice: a ratio of 0.1 against 0.2 rules repair out.
      const int32_t excludedKind = kart.getDamage().getDamageRatio() < threshold ? static_cast<int32_t>(kRepair) : excluded;
      PowerupWeightingTable::RollInput input;
      input.kart = &kart;
      input.rules = rules;
      input.raceTime = raceManager() != nullptr ? raceManager()->raceTime : 0.0f;
      // This uses the game-wide float generator, so an added or dropped draw shifts the later
      // float results of a seeded replay.
      input.draw = Utils::randomFloat(0.0f, 1.0f);
      result = weightingTable.selectKind(input, phase, position, excludedKind);
      // the draw behind the pick-up; what the kart holds follows in the plain log
      if (KtLog::frameTraces())
        KtLog::outputArgs("GAME", "Powerups: kart %d rolls phase %u row %u: %s x%d\n", kart.getIndex(), phase, position,
                          kindName(result.kind), result.count);
    }
  }
  holder.heldKind = result.kind;
  holder.count = result.count;
  // An empty roll has already been written to the holder as none, and cycling must not start for
  // it.
  if (result.kind == kPowerupNone) return 0;
  kart.requestGesture(8, 0, 3.0f);
  holder.startCycling(false);
  return 1;
}

void PowerupManager::dispatchHit(const WeaponLaunchRecord& record) {
  if (record.owner == nullptr || record.owner->getEntrant() == nullptr) return;
  // The history is a ring: once kRecentUses records are stored, the next use overwrites the
  // oldest. Uses without an owner or entrant never get this far.
  recentUses[useCount++ % kRecentUses] = record;
  KtLog::outputArgs("GAME", "Powerups: kart %d uses %s (shot %u)\n", record.owner->getIndex(), kindName(record.kind), record.extra);
  PowerupMessageHandlers::sendUseRequest(record);
}

void PowerupManager::activateUse(const WeaponLaunchRecord& record) {
  // The range test has to come before the lookup, since the kind indexes the array; a kind whose
  // handler was not created is ignored.
  if (record.kind < 0 || record.kind >= PowerupKinds::kCount || handlers[record.kind] == nullptr) return;
  (void)handlers[record.kind]->activate(record);
}

void PowerupManager::startCooldown(int32_t kind) {
  if (kind < 0 || kind >= PowerupKinds::kCount) return;
  const float time = readEntry(cooldowns[kind]);
  // A kind without a cooldown time is not blocked: its mark would never be cleared again.
  if (!(time > 0.0f)) return;
  // Mark and timer are set together because update clears a mark only when its timer runs out. A
  // second start while one runs begins the full time again.
  weightingTable.cooldownActive[kind] = 1;
  cooldownTimer[kind] = time;
}

void PowerupManager::update(float dt) {
  for (int32_t kind = 0; kind < PowerupKinds::kCount; ++kind) {
    if (!(cooldownTimer[kind] > 0.0f)) continue;
    cooldownTimer[kind] -= dt;
    // The mark is cleared in the one frame where the timer crosses zero, e.g. from 0.01 with a dt
    // of 0.016; after that the test above skips the kind.
    if (cooldownTimer[kind] <= 0.0f) {
      cooldownTimer[kind] = 0.0f;
      weightingTable.cooldownActive[kind] = 0;
    }
  }
  staticEffect.update(dt);
  wetWeather.update(dt);
}

void PowerupManager::reset() {
  // The pointer is only dropped, not deleted. Cooldown timers and their marks are left as they are
  // by a reset.
  activeSafetyCar = nullptr;
  staticEffect.reset();
  wetWeather.reset();
}

void PowerupManager::fireAs(Kart& kart, int32_t kind, Kart* target, float time) {
  WeaponLaunchRecord record = WeaponLaunchRecord::build(kart, kind, time);
  if (target != nullptr) {
    // The target is taken off the opponents before it is set, so the record does not name the same
    // kart in both places.
    record.removeOpponent(target);
    record.target = target;
  }
  dispatchHit(record);
}

// Goes straight to the spawner, so this drop is not added to the recent uses and sends no use
// request.
void PowerupManager::dropBalloons(Kart& kart) { WeaponSpawner::get().startBalloonCluster(WeaponLaunchRecord::build(kart, kBalloon, 0.0f)); }

void PowerupManager::refreshSafetyCar() {
  WeaponPowerupComponent* out = activeSafetyCar;
  // The active component is held by its base type, so the type check is what makes the cast below
  // valid.
  if (out != nullptr && KtObjectTypeInfo::isA(out->getType(), &SafetyCarPowerupComponent::s_typeInfo))
    static_cast<SafetyCarPowerupComponent*>(out)->refreshLifetime();
}

void PowerupManager::playScreenEffect(const Entrant* entrant, int32_t kind) {
  // Both values are updated before the checks, so they also cover requests that show nothing, such
  // as one for a finished kart.
  ++screenEffects;
  lastScreenKind = kind;
  const char* name = PowerupKinds::getName(kind);
  const Database* database = Database::instance();
  const PPDefinitionDatabaseEntry* definition = name != nullptr && database != nullptr ? database->findPPDefinition(name) : nullptr;
  if (definition == nullptr || entrant == nullptr || wetWeather.environment == nullptr) return;
  if (entrant->kart != nullptr && (entrant->kart->hasFinished() || entrant->kart->isRaceOver())) return;
  wetWeather.environment->triggerPostProcess(entrant, definition);
}

int32_t PowerupManager::rollPurchasablePowerup(int32_t allowBottleRocket, int32_t allowWetWeather, int32_t allowTailwind,
                                               int32_t allowTeleport) {
  const RaceRules* rules = raceRules();
  const auto counts = [&](int32_t kind) {
    // Without race rules no kind is ruled out here, and just the four flags decide.
    if (rules != nullptr && rules->enabledPowerups[kind] == 0) return false;
    return (kind == kBottleRocket && allowBottleRocket == 1) || (kind == kWetWeather && allowWetWeather == 1) ||
           (kind == kTailwind && allowTailwind == 1) || (kind == kTeleport && allowTeleport == 1);
  };
  float total = 0.0f;
  for (int32_t kind = 0; kind < PowerupKinds::kCount; ++kind)
    if (counts(kind)) total += PowerupWeightingTable::purchaseWeightOf(kind);
  // With nothing to choose from, the method returns before drawing a random number.
  if (!(total > 0.0f)) return kPowerupNone;
  const float r = Utils::randomFloat(0.0f, total);
  float sum = 0.0f;
  for (int32_t kind = 0; kind < PowerupKinds::kCount; ++kind) {
    if (!counts(kind)) continue;
    sum += PowerupWeightingTable::purchaseWeightOf(kind);
    // The running sum gives each kind a share equal to its weight: with weights 1 and 3, a draw of
    // 0.5 picks the first and 2.5 the second. Both loops add the same weights in the same order,
    // so the last sum reaches the total that bounds the draw.
    if (r <= sum) return kind;
  }
  return kPowerupNone;
}
