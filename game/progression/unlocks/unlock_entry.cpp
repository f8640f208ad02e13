// Unlock entries: their evaluation over the monitors' qualifying keys, the logics, and the race
// hooks they pass on.
#include "progression/unlocks/unlock_entry.h"

#include "base/core/kt_log.h"
#include "framework/database/race_mode_table.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_monitor.h"
#include "progression/unlocks/unlock_requirement.h"
#include "progression/unlocks/unlock_system.h"
#include "framework/race_settings.h"

#include <algorithm>
#include <bit>

namespace unlock_entry_detail {
// Where an entry's counter lives for one entrant: a goal slot (rows 2-4), the player's 64-bit
// achievement counter (row 1) or the entrant's counter slot (row 0).
struct CounterAccess {
  // Resolution order is goal, then unlocks, then slots; counterOf fills at most one of them. With
  // all three null the access still works: it reads 0 and drops writes.
  UnlockGoalSlot* goal = nullptr;
  ProfileUnlocks* unlocks = nullptr;  // row 1
  int32_t achievement = 0;
  EntrantUnlockCounters* slots = nullptr;
  CounterSlotRef slot;

  // Only the achievement counter can come back wider than 32 bits, so most logics work on the low
  // half and the mask logics use the whole value.
  uint64_t read() const {
    if (goal != nullptr) return goal->counter;
    if (unlocks != nullptr) return unlocks->getAchievementCounter(achievement);
    return slots != nullptr ? slots->read(slot.row, slot.column) : 0u;
  }
  // True when the write is a step of the player's progress (rows 1 to 4).
  bool write(uint64_t value) {
    if (goal != nullptr) {
      // The goal counter keeps the low 32 bits; anything above them is dropped.
      goal->counter = static_cast<uint32_t>(value);
      return true;
    }
    if (unlocks != nullptr) {
      unlocks->setAchievementCounter(achievement, static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
      return true;
    }
    // A row 0 count lives in the entrant's slot and is not player progress, hence false: the
    // caller then sees no step until the target is reached.
    if (slots != nullptr) slots->write(slot.row, slot.column, static_cast<uint32_t>(value));
    return false;
  }
};

// Dereferences entrant unchecked; evaluate has already ruled out null through isActive. An entrant
// without a profile gets an empty access on rows 1 to 4, so its counts stay at 0.
CounterAccess counterOf(const UnlockEntry& entry, Entrant* entrant) {
  CounterAccess access;
  ProfileUnlocks* unlocks =
      entrant->player != nullptr && entrant->player->profile != nullptr ? &entrant->player->profile->unlocks : nullptr;
  if (entry.row >= 2 && entry.row <= 4) {
    if (unlocks == nullptr) return access;
    // The four descriptor words are the key of the goal slot. The constructor leaves them zero, so
    // they have to be filled in before a goal entry is evaluated. An index of kGoalSlots or more
    // means no slot matches.
    const uint32_t s = unlocks->findGoalSlot(entry.descriptor[0], entry.descriptor[1], entry.descriptor[2], entry.descriptor[3]);
    if (s < ProfileUnlocks::kGoalSlots) access.goal = &unlocks->goalSlots[s];
  } else if (entry.row == 1) {
    access.unlocks = unlocks;
    access.achievement = static_cast<int32_t>(entry.id);
  } else {
    access.slots = entrant->unlockCounters;
    access.slot = entry.counterSlot;
  }
  return access;
}
} // namespace unlock_entry_detail

using unlock_entry_detail::CounterAccess;

UnlockEntry::UnlockEntry(UnlockSystem* owner, bool sharing, uint32_t count, int32_t raceModeCondition, bool outOfEvent,
                         UnlockEntrySource from, uint32_t counterRow, uint32_t entryId, uint64_t mask, bool deactivates,
                         UnlockLogic how)
    : system(owner), target(count), sharingTarget(sharing ? 1 : 0), raceModeMask(raceModeMaskOf(raceModeCondition)),
      ooe(outOfEvent ? 1 : 0), source(from), row(counterRow), id(entryId), allMask(mask),
      deactivateOnAward(deactivates ? 1 : 0), logic(how) {
  (void)UnlockCounterSlots::reserve(row, 1, activeSlot);
  (void)UnlockCounterSlots::reserve(row, 1, counterSlot);
}

// Both lists are cleared by hand because members are destroyed in reverse order of declaration,
// which would free the requirements while the monitors still exist.
UnlockEntry::~UnlockEntry() {
  // the monitors leave the bus before the requirements and the entry go
  monitors.clear();
  requirements.clear();
}

uint32_t UnlockEntry::raceModeMaskOf(int32_t condition) {
  // conditions 2-5 are the refuel, gates, pole-position and double-time modes' cached slots
  static constexpr uint32_t kSlots[6] = {0, RaceModeTable::kRaceSlot, 2, 4, 3, 5};
  if (condition == -1) return 0;
  if (condition < 1 || condition > 5) return 0xFFFFFFFFu;
  const int32_t index = RaceModeTable::getCachedIndex(kSlots[condition]);
  // An index of 3 gives mask 8. A mode that is not cached gives 0, so its entries are active in no
  // race, and the range check keeps the shift defined.
  return index >= 0 && index < 32 && index != RaceModeTable::kNone ? 1u << index : 0u;
}

int32_t UnlockEntry::conditionOfMode(int32_t modeIndex) {
  // The range test comes before the shift, which would be undefined for -1 or 32. A condition with
  // mask 0 can't match, since the right side has one bit set.
  for (int32_t c = 1; c <= 5; ++c)
    if (modeIndex >= 0 && modeIndex < 32 && raceModeMaskOf(c) == 1u << modeIndex) return c;
  return 0;
}

int32_t UnlockEntry::currentRaceMode() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? static_cast<int32_t>(store->getCurrent().raceMode) : -1;
}

UnlockEventMonitor* UnlockEntry::attachMonitor(UnlockMonitorFactory factory, const char* const values[3], float timer,
                                               float minTimer) {
  UnlockEventMonitor* made = factory != nullptr ? factory(system, this, row) : nullptr;
  if (made == nullptr) return nullptr;
  // Owned from here on, so a monitor that adoptMonitor refuses is freed on return.
  std::unique_ptr<UnlockEventMonitor> monitor(made);
  if (system != nullptr) monitor->name = system->findMonitorName(factory);
  // Parsing must come before adoptMonitor, whose isPlaced test also covers refused data.
  monitor->parseParameters(values[0], values[1], values[2]);
  // Any negative time becomes exactly -1.
  monitor->timer = timer < 0.0f ? -1.0f : timer;
  monitor->minTime = minTimer;
  if (!adoptMonitor(std::move(monitor))) return nullptr;
  // The local pointer is empty after the move, so the monitor is reached through the list. Only a
  // kept monitor is activated; adoptMonitor alone does not do it.
  monitors.back()->activate();
  return monitors.back().get();
}

bool UnlockEntry::adoptMonitor(std::unique_ptr<UnlockEventMonitor> monitor) {
  if (monitor == nullptr) return false;
  if (!monitor->isPlaced()) {
    // its words would lie past the row: the entry lives without it
    KtLog::warning("GAME", "UnlockEntry: entry %u of row %u goes without a monitor that has no room or refuses its data (\"%s\")\n",
                   id, row, monitor->name);
    return false;
  }
  monitors.push_back(std::move(monitor));
  return true;
}

UnlockRequirement* UnlockEntry::addRequirement(uint32_t kind, uint32_t value) {
  std::unique_ptr<UnlockRequirement> made = UnlockRequirement::create(kind, row, value);
  if (made == nullptr) return nullptr;
  requirements.push_back(std::move(made));
  return requirements.back().get();
}

bool UnlockEntry::isActive(const Entrant* entrant) const {
  return entrant != nullptr && entrant->unlockCounters != nullptr &&
         entrant->unlockCounters->testBit(activeSlot.row, activeSlot.column, 0);
}

const char* UnlockEntry::monitorName() const { return monitors.empty() ? "no monitor" : monitors.front()->name; }

// Collects keys from the monitors, lets the requirements veto them or turn them into a reset, then
// folds each key into the counter. Every monitor must qualify. When sharing, a key must also
// qualify in each later monitor: {3, 5, 7} from the first and a second that accepts 5 and 7 leave
// {5, 7}, so the logic runs twice.
int32_t UnlockEntry::evaluate(Entrant* entrant) {
  if (!isActive(entrant)) return kNothing;
  // The -1 stands for "no keys taken yet" and is replaced by the first monitor's keys below.
  std::vector<int32_t> values{-1};
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) {
    if (monitor->isLatched(entrant)) return kNothing;
    if (sharingTarget != 0) {
      if (values.empty()) return kNothing;
      std::erase_if(values, [&](int32_t v) { return !monitor->isKeyQualifying(entrant, v); });
      if (values.empty()) return kNothing;
    } else if (monitor->countQualifying(entrant) == 0) {
      return kNothing;
    }
    // Normally true for the first monitor only. A first key of -1 leaves the list open, and the
    // next monitor's keys replace it.
    if (values.front() == -1) {
      const uint32_t q = monitor->countQualifying(entrant);
      values.clear();
      for (uint32_t k = 0; k < q; ++k) values.push_back(monitor->getQualifyingKey(entrant, k));
    }
  }
  // Without monitors the initial -1 would survive and be counted as a key.
  if (monitors.empty()) return kNothing;
  for (const std::unique_ptr<UnlockRequirement>& requirement : requirements) {
    const int32_t held = requirement->evaluate(entrant);
    if (held == UnlockRequirement::kHolds) continue;
    // Only the two reset logics turn a broken requirement into a reset, passed on as the single
    // key kNoKey. For the others it just blocks this evaluation.
    if (held == UnlockRequirement::kBroken && (logic == UnlockLogic::Reset || logic == UnlockLogic::ResetIncByValue)) {
      values.assign(1, UnlockMonitor::kNoKey);
      break;
    }
    // The loop goes on after clearing, so a later broken requirement can still cause the reset.
    values.clear();
  }
  if (values.empty()) return kNothing;
  int32_t r = kNothing;
  for (int32_t v : values) {
    applyLogic(entrant, v, r);
    // Runs after the key is counted, so that the monitors can drop it. The entry stays active and
    // its counter is kept; switching it off after an award is left to the caller.
    reset(entrant, true, 0, false, &v);
  }
  return r;
}

void UnlockEntry::applyLogic(Entrant* entrant, int32_t v, int32_t& r) {
  CounterAccess c = unlock_entry_detail::counterOf(*this, entrant);
  // Sets kProgressed only for rows 1 to 4; reached runs afterwards and may raise it to kAchieved.
  const auto store = [&](uint64_t value) {
    if (c.write(value)) r = kProgressed;
  };
  const auto reached = [&] {
    // Reads the counter back instead of using the computed value, so a write that was dropped
    // can't achieve anything.
    if (static_cast<uint32_t>(c.read()) >= target) r = kAchieved;
  };
  const uint32_t low = static_cast<uint32_t>(c.read());
  switch (logic) {
  case UnlockLogic::Count:
  case UnlockLogic::IncByValue:
    if (target == 0 || v == UnlockMonitor::kNoKey) return;
    // With target 3 and a count of 2, Count stores 3 and achieves. IncByValue adds the key itself:
    // 10 and key 5 give 15.
    store(logic == UnlockLogic::Count ? low + 1u : low + static_cast<uint32_t>(v));
    reached();
    return;
  case UnlockLogic::Max:
    if (target == 0 || v == -1 || v == UnlockMonitor::kNoKey) return;
    // Keeps the best value: 40 stored and key 25 stay at 40.
    store(std::max(low, static_cast<uint32_t>(v)));
    reached();
    return;
  case UnlockLogic::Reset:
  case UnlockLogic::ResetIncByValue:
    if (target == 0) return;
    if (v == UnlockMonitor::kNoKey) {
      // broken: the run starts again, unless the goal is already reached
      if (c.goal != nullptr && c.goal->achieved != 0) return;
      (void)c.write(0);
      if (c.goal != nullptr) c.goal->previousCounter = 0;
      r = kReset;
      return;
    }
    store(logic == UnlockLogic::Reset ? low + 1u : low + static_cast<uint32_t>(v));
    reached();
    return;
  case UnlockLogic::AllMask:
  case UnlockLogic::DistinctCount: {
    // The unsigned comparison also rejects negative keys.
    if (static_cast<uint32_t>(v) >= 32) return;
    // Keys 0 and 2 set bits 1 and 4, giving 5. That completes an allMask of 5, or a DistinctCount
    // target of 2; a repeated key changes nothing.
    const uint64_t bits = c.read() | uint64_t{1} << v;
    store(bits);
    if (logic == UnlockLogic::AllMask ? (bits & allMask) == allMask
                                      : static_cast<uint32_t>(std::popcount(bits)) >= target)
      r = kAchieved;
    return;
  }
  case UnlockLogic::Immediate: r = kAchieved; return;
  }
}

void UnlockEntry::update(float dt) {
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->update(dt);
}

void UnlockEntry::reset(Entrant* entrant, bool keepActive, int32_t monitorMode, bool clearCounter, const int32_t* key) {
  EntrantUnlockCounters* c = entrant != nullptr ? entrant->unlockCounters : nullptr;
  if (c != nullptr) {
    // Clears only the entrant's own slot. Achievement and goal counters are stored elsewhere and
    // carry over from race to race.
    if (clearCounter) c->write(counterSlot.row, counterSlot.column, 0);
    // The entry goes inactive only if keepActive is false and deactivateOnAward is set.
    c->setBit(activeSlot.row, activeSlot.column, keepActive || deactivateOnAward == 0, 0);
  }
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->resetCounters(entrant, monitorMode, key);
}

void UnlockEntry::activateForRace() {
  const int32_t mode = currentRaceMode();
  // The bounds are tested first because currentRaceMode can give -1, which must not reach the
  // shift.
  if (mode < 0 || mode >= 32 || (raceModeMask >> mode & 1u) == 0) {
    deactivateAll();
    return;
  }
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (it.get()->unlockCounters != nullptr) reset(it.get(), true, 1, true, nullptr);
  // Entrants are reset before the monitors enter the race, so what a monitor sets up on entry is
  // not wiped.
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->onRaceEnter();
  for (const std::unique_ptr<UnlockRequirement>& requirement : requirements) requirement->refresh();
}

// Leaves out onRaceEnter and the requirement refresh, which act on the whole entry and would
// disturb entrants already racing. On a mode mismatch the active bit is left as it is.
void UnlockEntry::activateFor(Entrant* entrant) {
  const int32_t mode = currentRaceMode();
  if (entrant == nullptr || entrant->unlockCounters == nullptr || mode < 0 || mode >= 32 || (raceModeMask >> mode & 1u) == 0)
    return;
  reset(entrant, true, 1, true, nullptr);
}

// Clears the active bit only, which is enough to make evaluate return kNothing; counter and
// monitor state remain.
void UnlockEntry::deactivate(Entrant* entrant) {
  if (entrant != nullptr && entrant->unlockCounters != nullptr)
    entrant->unlockCounters->setBit(activeSlot.row, activeSlot.column, false, 0);
}

void UnlockEntry::deactivateAll() {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) deactivate(it.get());
}

// Like the hooks below and update, this reaches the monitors whether or not the entry is active
// for anyone.
void UnlockEntry::onRaceInitialise() {
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->onRaceInitialise();
}

void UnlockEntry::onRaceFinished() {
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->onRaceFinished();
}

void UnlockEntry::onRaceRestart() {
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->onRaceRestart();
}

void UnlockEntry::onRaceQuit() {
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->onRaceQuit();
}

void UnlockEntry::onRaceUninitialise() {
  for (const std::unique_ptr<UnlockEventMonitor>& monitor : monitors) monitor->onRaceUninitialise();
}
