// The code tables. The first rows are the ones the game's data was authored with; the rest are
// this data's own: the hash of a name per row (the slots' game-value names, the vanity options'
// names), which is how the sample data file is written.
#include "progression/perks/perk_codes.h"

#include <cstdio>
#include <initializer_list>

// Turns names into 32-bit codes and maps codes to table indexes and back, for perk events, counted
// flags, value slots and vanity options. Each table is a CodeTable built on first use: the
// authored codes fill its first rows, and hashes of the row names fill the rest. The PerkCodes
// functions are thin calls into those tables, or into the name arrays behind two of them. A row's
// position is the index the rest of the game uses, so moving a name or an authored code changes
// what existing data means.
uint32_t perkNameHash(const char* text) {
  if (text == nullptr) return 0;
  // The start value and the two multipliers below fix the generated codes, so changing one of them
  // makes every hashed row stop matching data written with the old codes. For the one-letter text
  // "A" (65) the factor is 65 x 4999 + 32 = 324967, and the result is 2838928426.
  uint32_t h = 999983u;
  for (const char* p = text; *p != '\0'; ++p) {
    // Going through signed char first gives the same code whether the compiler's plain char is
    // signed or not. A byte 0xE9 becomes -23 and then 0xFFFFFFE9, not 0x000000E9; ASCII bytes are
    // unaffected.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    // The h on the right is still the value before this byte, which makes the result depend on the
    // order of the letters. Unsigned arithmetic wraps modulo 2^32 by definition, so long names
    // need no overflow handling.
    h = c + h * (c * 4999u + 32u);
  }
  return h;
}

namespace {
// The position here is the slot index shared by slotCode, slotIndex and slotName, so a new name
// cannot go in the middle without shifting the slots after it. The codes of the first two rows
// come from the constants in slots(), not from these texts; from row 2 on, editing a text also
// changes its code.
const char* const kSlotNames[PerkCodes::kValueSlots] = {
    "perks_property_base.locomotion.multiplier_top_speed",
    "perks_property_base.locomotion.multiplier_acceleration",
    "perks_property_base.locomotion.multiplier_boost_time",
    "perks_property_base.locomotion.multiplier_battery_charge_rate",
    "perks_property_base.locomotion.multiplier_battery_decay",
    "perks_property_base.locomotion.multiplier_slipstream_speed_bonus",
    "perks_property_base.locomotion.multiplier_fuel_consumption",
    "perks_property_base.boost.orion_chance_all",
    "perks_property_base.boost.orion_chance_pad",
    "perks_property_base.boost.orion_chance_start",
    "perks_property_base.boost.orion_chance_powerup",
    "perks_property_base.boost.orion_chance_battery",
    "perks_property_base.boost.level_multiplier_all",
    "perks_property_base.boost.level_multiplier_pad",
    "perks_property_base.boost.level_multiplier_start",
    "perks_property_base.boost.level_multiplier_powerup",
    "perks_property_base.boost.level_multiplier_battery",
    "perks_property_base.weapon.multiplier_balloon_quantity",
    "perks_property_base.weapon.multiplier_confetti_quantity",
    "perks_property_base.weapon.multiplier_rain_cloud_time",
    "perks_property_base.weapon.multiplier_static_time",
    "perks_property_base.weapon.multiplier_bottle_rocket_time",
    "perks_property_base.weapon.multiplier_pulse_radius",
    "perks_property_base.weapon.multiplier_pulse_bubble_radius",
    "perks_property_base.weapon.multiplier_tailwind_speed_modifier",
    "perks_property_base.weapon.multiplier_bubble_trap_size",
    "perks_property_base.defence.multiplier_chance",
    "perks_property_base.defence.multiplier_chance_weapon",
    "perks_property_base.defence.multiplier_chance_weapon_seeker_bubble",
    "perks_property_base.defence.multiplier_chance_weapon_ricochet_bubble",
    "perks_property_base.defence.multiplier_chance_weapon_pulse_bubble",
    "perks_property_base.defence.multiplier_chance_weapon_bubble_trap",
    "perks_property_base.defence.multiplier_chance_weapon_pulse",
    "perks_property_base.defence.multiplier_chance_weapon_tailwind",
    "perks_property_base.defence.multiplier_chance_weapon_safety_car",
    "perks_property_base.defence.multiplier_chance_weapon_bottle_rocket",
    "perks_property_base.defence.multiplier_chance_own_weapon",
    "perks_property_base.defence.multiplier_chance_own_weapon_seeker_bubble",
    "perks_property_base.defence.multiplier_chance_own_weapon_ricochet_bubble",
    "perks_property_base.defence.multiplier_chance_own_weapon_pulse_bubble",
    "perks_property_base.defence.multiplier_chance_own_weapon_bubble_trap",
    "perks_property_base.defence.multiplier_chance_own_weapon_safety_car",
    "perks_property_base.defence.multiplier_chance_wall",
    "perks_property_base.defence.multiplier_chance_collisions",
    "perks_property_base.speed_penalty.multiplier",
    "perks_property_base.speed_penalty.multiplier_damage",
    "perks_property_base.speed_penalty.multiplier_slowing_surface",
    "perks_property_base.speed_penalty.multiplier_rain_cloud",
    "perks_property_base.speed_penalty.timer_multiplier_slowing_surface",
    "perks_property_base.experience_gained.multiplier",
    "perks_property_base.mode_points.multiplier",
    "perks_property_base.mode_points.multiplier_race",
    "perks_property_base.mode_points.multiplier_elimination",
    "perks_property_base.mode_points.multiplier_refuel",
    "perks_property_base.mode_points.multiplier_pole_position",
    "perks_property_base.mode_points.multiplier_gates",
    "perks_property_base.mode_points.multiplier_double_time",
    "perks_property_base.star_collection.multiplier",
    "perks_property_base.star_collection.collection_range_multiplier",
    "perks_property_base.take_damage.multiplier",
    "perks_property_base.take_damage.multiplier_weapons",
    "perks_property_base.take_damage.multiplier_weapon_seeker_bubble",
    "perks_property_base.take_damage.multiplier_weapon_ricochet_bubble",
    "perks_property_base.take_damage.multiplier_weapon_pulse_bubble",
    "perks_property_base.take_damage.multiplier_weapon_bubble_trap",
    "perks_property_base.take_damage.multiplier_weapon_pulse",
    "perks_property_base.take_damage.multiplier_weapon_bottle_rocket",
    "perks_property_base.take_damage.multiplier_weapon_tailwind",
    "perks_property_base.take_damage.multiplier_weapon_safety_car",
    "perks_property_base.take_damage.multiplier_own_weapons",
    "perks_property_base.take_damage.multiplier_own_weapons_seeker_bubble",
    "perks_property_base.take_damage.multiplier_own_weapons_ricochet_bubble",
    "perks_property_base.take_damage.multiplier_own_weapons_pulse_bubble",
    "perks_property_base.take_damage.multiplier_own_weapons_bubble_trap",
    "perks_property_base.take_damage.multiplier_own_weapons_safety_car",
    "perks_property_base.take_damage.multiplier_collisions",
    "perks_property_base.take_damage.multiplier_environment",
    "perks_property_base.deal_damage.multiplier",
    "perks_property_base.deal_damage.multiplier_weapons",
    "perks_property_base.deal_damage.multiplier_weapons_standard_fire",
    "perks_property_base.deal_damage.multiplier_weapons_alt_fire",
    "perks_property_base.deal_damage.multiplier_weapon_seeker_bubble",
    "perks_property_base.deal_damage.multiplier_weapon_ricochet_bubble",
    "perks_property_base.deal_damage.multiplier_weapon_pulse_bubble",
    "perks_property_base.deal_damage.multiplier_weapon_bubble_trap",
    "perks_property_base.deal_damage.multiplier_weapon_pulse",
    "perks_property_base.deal_damage.multiplier_weapon_bottle_rocket",
    "perks_property_base.deal_damage.multiplier_weapon_tailwind",
    "perks_property_base.deal_damage.multiplier_weapon_safety_car",
    "perks_property_base.deal_damage.multiplier_collisions",
    "perks_property_base.deal_damage.multiplier_weapon_extra_damage",
    "perks_property_base.deal_damage.multiplier_weapon_extra_damage_chance",
    "perks_property_base.refund.chance",
    "perks_property_base.refund.chance_shortcut_gate",
    "perks_property_base.refund.chance_purchase_gate",
    "perks_property_base.refund.amount_shortcut_gate",
    "perks_property_base.refund.amount_purchase_gate",
};

// The vanity table's named options; the others are "Option<n>".
const char* const kVanityNames[PerkCodes::kVanityOptions] = {
    "Default",  "Option1",  "Option2",  "Option3",  "Option4",   "Option5",  "Option6",  "Option7",
    "Option8",  "Option9",  "Option10", "Option11", "Option12",  "Option13", "Option14", "Option15",
    "Option16", "Option17", "Option18", "Option19", "Option20",  "Option21", "Option22", "Stars",
    "Option24", "Option25", "Option26", "Option27", "Christmas", "Option29", "Option30", "Option31",
    "Option32", "Option33", "Option34", "Option35", "Option36",  "Option37", "Option38", "Option39",
};

// A table filled once: the given first rows, then the hash of each row's name.
template <uint32_t N>
struct CodeTable {
  // Has no initialiser of its own: the constructor's two loops together write all N rows, with i
  // carried from one to the other.
  uint32_t codes[N];
  // NameOf is called as nameOf(row, buffer, size) and returns the text to hash. It may write into
  // the buffer, as the event and flag tables do, or ignore it and return a pointer to a constant
  // name, as the slot and vanity tables do.
  template <class NameOf>
  CodeTable(std::initializer_list<uint32_t> first, NameOf nameOf) {
    uint32_t i = 0;
    // Has no check against N, so the list must not hold more codes than the table has rows.
    for (uint32_t code : first) codes[i++] = code;
    // Goes on at the row after the last authored code: with three given codes the first generated
    // event name is "PerkEvent3", the last "PerkEvent176". The one 96-byte buffer is reused for
    // each row, which works because the name is hashed before the next one overwrites it.
    for (char name[96]; i < N; ++i) codes[i] = perkNameHash(nameOf(i, name, sizeof(name)));
  }
  uint32_t at(uint32_t i) const { return i < N ? codes[i] : 0; }
  // A linear search from row 0, so if two rows ever held the same code the lower index would win
  // and the higher one could not be reached by code.
  uint32_t indexOf(uint32_t code) const {
    for (uint32_t i = 0; i < N; ++i)
      if (codes[i] == code) return i;
    // N is one past the last valid index, so it cannot be confused with a row, and at() answers 0
    // for it. Callers must compare with the table size before indexing an array with the result.
    return N;
  }
};

// The function-local static is built on the first call and only once, even with several threads.
// That also lets code running during static initialisation look codes up without depending on the
// order in which source files are initialised.
const CodeTable<PerkCodes::kEvents>& events() {
  // The authored codes become events 0, 1 and 2 in this order. The number in a generated name is
  // the event id itself, so the names need no array.
  static const CodeTable<PerkCodes::kEvents> table({0xE70E8810u, 0x63A1A668u, 0x036B6F28u}, [](uint32_t i, char* out, uint32_t size) {
    std::snprintf(out, size, "PerkEvent%u", i);
    return static_cast<const char*>(out);
  });
  return table;
}

const CodeTable<PerkCodes::kWritableFlags>& flags() {
  // Two authored codes take flags 0 and 1, then "PerkFlag2" to "PerkFlag31" are hashed for the
  // others.
  static const CodeTable<PerkCodes::kWritableFlags> table({0xF035E69Cu, 0x0E3AAD40u}, [](uint32_t i, char* out, uint32_t size) {
    std::snprintf(out, size, "PerkFlag%u", i);
    return static_cast<const char*>(out);
  });
  return table;
}

const CodeTable<PerkCodes::kValueSlots>& slots() {
  // The lambda returns the constant name and leaves the buffer alone, so a slot name's length is
  // not limited by the 96 bytes.
  static const CodeTable<PerkCodes::kValueSlots> table({0x5F75B414u, 0xB918006Eu},
                                                       [](uint32_t i, char*, uint32_t) { return kSlotNames[i]; });
  return table;
}

const CodeTable<PerkCodes::kVanityOptions>& vanity() {
  // The empty list means hashing starts at row 0, so "Default" gets its code from its name too.
  // "Stars" is row 23 and "Christmas" row 28.
  static const CodeTable<PerkCodes::kVanityOptions> table({}, [](uint32_t i, char*, uint32_t) { return kVanityNames[i]; });
  return table;
}
} // namespace

namespace PerkCodes {
uint32_t eventCode(uint32_t id) { return events().at(id); }
uint32_t flagCode(uint32_t index) { return flags().at(index); }
uint32_t slotCode(uint32_t index) { return slots().at(index); }
uint32_t vanityCode(uint32_t option) { return vanity().at(option); }
// Reads the name array directly, without building the code table, so it needs its own range check:
// index 96 is the last one with a name, 97 gives null.
const char* slotName(uint32_t index) { return index < kValueSlots ? kSlotNames[index] : nullptr; }
const char* vanityName(uint32_t option) { return option < kVanityOptions ? kVanityNames[option] : nullptr; }
uint32_t eventIndex(uint32_t code) { return events().indexOf(code); }
uint32_t flagIndex(uint32_t code) { return flags().indexOf(code); }
// For example 0xB918006E gives slot 1, while a code found in no row gives 97.
uint32_t slotIndex(uint32_t code) { return slots().indexOf(code); }
// An unknown code gives 40, the same value the descriptions in the catalogues start with as their
// VanityOption.
uint32_t vanityIndex(uint32_t code) { return vanity().indexOf(code); }
} // namespace PerkCodes

// The cast cannot change the value, since the index is at most 177.
int32_t PerkEvents::idFromCode(uint32_t code) { return static_cast<int32_t>(PerkCodes::eventIndex(code)); }
