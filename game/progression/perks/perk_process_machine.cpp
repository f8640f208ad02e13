// The perk machine's blocks: their owner, the readable flag setters and the boost hooks.
#include "progression/perks/perk_process_machine.h"

#include "base/core/kt_log.h"

#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/race_settings.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils_text.h"

#include <cstring>

// The instance lists, pool, action queue, icon state and weapon flags are left alone, since they
// belong to objects living under this machine.
PerkProcessMachine& PerkProcessMachine::operator=(const PerkProcessMachine& other) {
  flags = other.flags;
  values = other.values;
  // The trace is a ring addressed by i % kKept, so every place is copied in position and
  // eventCount must come along, or getEvent would look up the wrong entries.
  for (uint32_t i = 0; i < kKept; ++i) events[i] = other.events[i];
  eventCount = other.eventCount;
  damageNotices = other.damageNotices;
  heldPowerup = other.heldPowerup;
  usedPowerup = other.usedPowerup;
  upgradeFromLevel1 = other.upgradeFromLevel1;
  upgradeFromLevel2 = other.upgradeFromLevel2;
  attachEntrant(owner);  // the blocks stay this machine's entrant's
  return *this;
}

// Also run at the end of operator=, where the copied blocks must be pointed back to this machine's
// entrant. Null is accepted and makes isSimulatedHere answer true.
void PerkProcessMachine::attachEntrant(Entrant* entrant) {
  owner = entrant;
  flags.writable.owner = flags.readable.owner = entrant;
  values.readable.owner = entrant;
  for (uint32_t i = 0; i < PerkPropertiesWritableValues::kCount; ++i) {
    values.writable.slots[i].owner = entrant;
    values.writable.slots[i].index = static_cast<int32_t>(i);
  }
}

bool PerkProcessMachine::isSimulatedHere() const { return owner == nullptr || !owner->isRemote(); }

// Walks from the newest instance back through machinePrev. The argument is only compared, never
// dereferenced, so a pointer whose instance may already be destroyed can be tested; null answers
// false.
bool PerkProcessMachine::hasEffect(const PerkEffect::Instance* effect) const {
  for (const PerkEffect::Instance* e = effects; e != nullptr; e = e->machinePrev)
    if (e == effect) return true;
  return false;
}

bool PerkProcessMachine::hasHandler(const PerkHandler::Instance* handler) const {
  for (const PerkHandler::Instance* h = handlers; h != nullptr; h = h->machinePrev)
    if (h == handler) return true;
  return false;
}

bool PerkProcessMachine::hasRepeater(const PerkRepeater::Instance* repeater) const {
  for (const PerkRepeater::Instance* r = repeaters; r != nullptr; r = r->machinePrev)
    if (r == repeater) return true;
  return false;
}

// Clears the whole group of 16 before setting, so nothing of the previous kind lingers. Kind 8
// with first 41 raises 42 (projectile) and 44 (homing); with first 57 the same kind raises 58 and
// 60.
void PerkProcessMachine::setPowerupFlags(uint32_t first, int32_t kind) {
  for (uint32_t n = first; n < first + 16; ++n) flags.readable.setFlag(n, false);
  // offsets from the first flag: 0 none, 1 a projectile, then one per kind
  auto set = [&](uint32_t offset) { flags.readable.setFlag(first + offset, true); };
  switch (kind) {
    case 19: set(0); break;  // nothing held
    case 0: case 7: set(1), set(2); break;  // ricochet
    case 1: case 8: set(1), set(3); break;  // homing
    case 2: set(1), set(4); break;          // energy
    case 5: case 9: set(5); break;          // overdrive
    case 4: case 10: set(1), set(6); break;  // bubble trap
    case 11: set(7); break;   // balloon
    case 12: set(8); break;   // bounce
    case 6: set(9); break;    // wet weather
    case 3: set(10); break;   // safety car
    case 17: set(11); break;  // bottle rocket
    case 13: set(12); break;  // tailwind
    case 14: set(13); break;  // static
    case 16: set(14); break;  // rain cloud
    case 15: set(15); break;  // teleport
    default: break;           // repair and unknown kinds: none
  }
}

// With capacity 100 and damage 30, value 0 becomes 70 and flags 27, 73 and 74 are all down. Flag
// 27 is only ever lowered here: a return to zero damage raises 73 again but not 27. Flag 74 needs
// damage exactly equal to capacity.
void PerkProcessMachine::setDamageState(float damage, float capacity) {
  if (!isSimulatedHere()) return;
  values.readable.setValue(0, capacity - damage);
  if (damage != 0.0f) {
    flags.readable.setFlag(27, false);
    flags.readable.setFlag(73, false);
    flags.readable.setFlag(74, damage == capacity);
  } else {
    flags.readable.setFlag(73, true);
    flags.readable.setFlag(74, false);
  }
}

// The low byte of the word is the level (1, 2 or 4) and the higher bits tell the source. Slots 12
// and 7 give a shift and a special chance for every boost; the source adds its own pair. For
// 0x08000002 with 0.5 in both slot 12 and slot 13, the shift is 1, so the word becomes 0x08000004.
bool PerkProcessMachine::modifyBoost(uint32_t& w) {
  if (w == 0) return false;
  const PerkPropertiesWritableValues& slots = values.writable;
  float shift = slots.slots[12].getValue();
  bool special = Utils::randomFloat(0.0f, 100.0f) <= slots.slots[7].getValue();
  uint32_t chanceSlot = 0;
  // Masks out the level byte and bit 28, so a word carrying that bit still matches its source. A
  // word with several source bits matches no case and gets only the general slots.
  switch (w & ~0x100000FFu) {
    case 0x01000000u: shift += slots.slots[15].getValue(), chanceSlot = 10; break;  // power-up
    case 0x04000000u: shift += slots.slots[16].getValue(), chanceSlot = 11; break;  // battery
    case 0x08000000u: shift += slots.slots[13].getValue(), chanceSlot = 8; break;   // pad
    case 0x40000000u: shift += slots.slots[14].getValue(), chanceSlot = 9; break;   // start
    default: break;
  }
  // A second, independent roll that can only turn the boost special, never undo the first. Chances
  // of 20 and 50 together give about 60 percent. Slot 0 stands for no source.
  if (chanceSlot != 0 && Utils::randomFloat(0.0f, 100.0f) <= slots.slots[chanceSlot].getValue()) special = true;
  uint32_t level = w & 0xFFu;
  // Shifts are compared with whole steps, so fractions add up across slots but have no effect
  // until a step is reached: level 1 with shift 1.5 gives 2, not 4.
  switch (level) {
    case 4: level = shift <= -2.0f ? 1 : shift <= -1.0f ? 2 : 4; break;
    case 2: level = shift <= -1.0f ? 1 : shift >= 1.0f ? 4 : 2; break;
    case 1: level = shift >= 2.0f ? 4 : shift >= 1.0f ? 2 : 1; break;
    // Any other level, 3 included, becomes 0 while the source bits stay in the word.
    default: level = 0; break;
  }
  w = (w & ~0xFFu) | level;
  return special;
}

// Uses the same two shift slots as a battery boost in modifyBoost, but on levels counted 1, 2, 3.
// The result is written to n and returned as well: level 3 with shift -1 gives 2, level 1 with
// shift 2 gives 3.
int32_t PerkProcessMachine::modifyBatteryLevel(int32_t& n) {
  const float shift = values.writable.slots[12].getValue() + values.writable.slots[16].getValue();
  switch (n) {
    case 3: n = shift <= -2.0f ? 1 : shift <= -1.0f ? 2 : 3; break;
    case 2: n = shift <= -2.0f ? 1 : shift >= 1.0f ? 3 : 2; break;
    case 1: n = shift >= 2.0f ? 3 : shift >= 1.0f ? 2 : 1; break;
    default: break;
  }
  return n;
}

// Gathers the facts for the overload below. Each link of the lookup may be missing: without
// settings the mode is -1, and without a database, track or country entry the name is null, which
// leaves those flag groups cleared.
void PerkProcessMachine::setRaceStartFlags() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const Database* database = Database::instance();
  const TrackDatabaseEntry* track = database != nullptr && store != nullptr ? database->findTrack(store->getCurrent().trackName) : nullptr;
  const GameValueEntry* country = track != nullptr && track->base != nullptr ? track->base->countryName : nullptr;
  setRaceStartFlags(NetworkMessaging::get().isSessionActive(), store != nullptr ? static_cast<int32_t>(store->getCurrent().raceMode) : -1,
                    country != nullptr ? GameValueString::read(country->value) : nullptr);
}

void PerkProcessMachine::setRaceStartFlags(bool sessionOpen, int32_t raceMode, const char* country) {
  PerkPropertiesReadableFlags& f = flags.readable;
  f.setFlag(1, !sessionOpen);
  f.setFlag(2, sessionOpen);
  // Race, Elimination, refuel, pole position, gates and double time: the first six cached modes
  for (uint32_t slot = 0; slot < 6; ++slot) f.setFlag(3 + slot, false);
  // Stops at the first match, so at most one of flags 3-8 is up. A mode equal to cached slot 2
  // raises flag 5; a negative mode or kNone raises none.
  for (uint32_t slot = 0; slot < 6; ++slot)
    if (raceMode >= 0 && raceMode != RaceModeTable::kNone && RaceModeTable::getCachedIndex(slot) == raceMode) {
      f.setFlag(3 + slot, true);
      break;
    }
  // The numbers are not consecutive: 15 has no entry, so this method leaves that flag untouched.
  static const struct {
    const char* name;
    uint32_t flag;
  } kCountries[] = {{"Desert", 9},  {"Outback", 10}, {"Woodland", 11}, {"Jungle", 12}, {"Lakes", 13},
                    {"Temple", 14}, {"Meadow", 16},  {"Valley", 17},   {"Palace", 18}, {"Villa", 19},
                    {"Blossom", 20}, {"Harbour", 21}, {"Skyline", 22}, {"Sierra", 23}, {"Canyon", 24}};
  // Lowered in a separate pass first, so the country of an earlier race does not stay up when the
  // new name is null or not in the table. The comparison is exact, including case.
  for (const auto& c : kCountries) f.setFlag(c.flag, false);
  for (const auto& c : kCountries)
    if (country != nullptr && std::strcmp(country, c.name) == 0) f.setFlag(c.flag, true);
}

// Levels count from 0, so the last one is the list's length minus one: with 50 entries the flag
// goes up from level 49.
void PerkProcessMachine::setDriverLevelFlag(int32_t driverLevel) {
  const GameValueEntry* entry = GameValueDatabase::findValue("unlocks.experience.driverlevels.required_experience");
  const KtVector<int32_t>* levels = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  const int32_t count = levels != nullptr ? static_cast<int32_t>(levels->count()) : 0;
  flags.readable.setFlag(25, driverLevel >= count - 1);
}
