// The property blocks of an entrant's perk machine, where perks meet the kart, weapon and race
// code: counted flags and value slots the perks write, bit flags and values the game writes
// for the perks' filters to read.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "progression/perks/perk_nodes.h"

#include <bit>
#include <cstdint>
#include <cstring>

class Entrant;
struct GameValueEntry;

// The 32 counted flags: raised and lowered by flag properties, set while any raise stands.
class PerkPropertiesWritableFlags {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kCount = 32;
  virtual ~PerkPropertiesWritableFlags() = default;
  bool isSet(uint32_t index) const { return index < kCount && counters[index] != 0; }
  // Bit n for each set flag n, for readers that test several at once.
  // Read for every kart many times a step: eight counters a word, each non-zero byte to one bit.
  uint32_t mask() const {
    static_assert(std::endian::native == std::endian::little, "counter k is byte k % 8 of word k / 8");
    uint32_t bits = 0;
    for (uint32_t w = 0; w < kCount / 8; ++w) {
      uint64_t word;
      std::memcpy(&word, counters + 8 * w, sizeof word);
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
      const uint64_t high = (((word & kLow7) + kLow7) | word) & ~kLow7;  // bit 7 of each non-zero byte
      // byte k's bit lands alone at bit 56 + k: the products never overlap, so nothing carries
      bits |= static_cast<uint32_t>(((high >> 7) * 0x0102040810204080ull) >> 56) << (8 * w);
    }
    return bits;
  }
  void raise(uint32_t index);
  // A change that travelled from the device that simulates the entrant: the flag as it stands
  // there (a counter of 1 or 0); nothing past the block.
  void deliver(uint32_t index, bool on) {
    if (index < kCount) counters[index] = on ? 1 : 0;
  }
  // A lower with nothing raised stays at 0 (logged): the counter would wrap to a raise.
  void lower(uint32_t index);
  // 0-31, 32 for a code not in the table.
  static uint32_t indexFromCode(uint32_t code);
  uint8_t counters[kCount] = {};
  Entrant* owner = nullptr;

private:
  // A 0 to 1 or 1 to 0 change travels to the other devices (message 92).
  void tellOthers(uint32_t index, bool raised) const;
};

// Flags 0-95 that the game writes about the entrant (race mode, country, held power-up, damage).
class PerkPropertiesReadableFlags {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kCount = 96;
  virtual ~PerkPropertiesReadableFlags() = default;
  bool getFlag(uint32_t n) const { return n < kCount && (bits[n / 8] >> (n % 8) & 1u) != 0; }
  // Only for an entrant simulated here; the change is delivered at once on this device.
  void setFlag(uint32_t n, bool value);
  // A change that travelled from the device that simulates the entrant; nothing past the block.
  void deliver(uint32_t n, bool value) {
    if (n >= kCount) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
    bits[n / 8] = value ? static_cast<uint8_t>(bits[n / 8] | bit) : static_cast<uint8_t>(bits[n / 8] & ~bit);
  }
  uint8_t bits[kCount / 8] = {};
  Entrant* owner = nullptr;
};

// Five values the game writes: damage headroom, Stars, speed, position + 1, assists.
class PerkPropertiesReadableValues {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kCount = 5;
  virtual ~PerkPropertiesReadableValues() = default;
  float getValue(uint32_t i) const { return i < kCount ? values[i] : 0.0f; }
  // Only for an entrant simulated here and a value that differs.
  void setValue(uint32_t i, float x);
  // Values that travelled from the device that simulates the entrant.
  void deliver(const float (&x)[kCount]) {
    for (uint32_t i = 0; i < kCount; ++i) values[i] = x[i];
  }
  float values[kCount] = {};
  Entrant* owner = nullptr;
};

// One tunable value: its base game value and the value properties applied to it.
class PerkPropertyValueSlot {
public:
  using Instance = PerkPropertyValue::Instance;
  // The five lists by Op, each headed by its newest instance.
  enum List : uint32_t { kOverrides, kAdditive, kPercent, kMultiplicative, kClamps, kLists };
  float getValue() const { return current; }
  // The base, the newest override, sums and products of the applied instances, then the clamps.
  // store: the value is kept at once; otherwise it goes the way a change of a simulated
  // entrant goes (delivered on this device at once).
  void recompute(bool store);
  // Lists the instance by its node's Op (at the head) and recomputes.
  void add(Instance* instance);
  void remove(Instance* instance);
  static List listOf(const PerkPropertyValue& node);
  // A value that travelled as a change of the entrant's slot, kept as the slot's value.
  void deliver(float value) {
    current = value;
    delivered = true;
  }

  const GameValueEntry* base = nullptr;
  int32_t index = -1;
  float current = 0.0f;
  bool delivered = false;  // current came from a change rather than from building the block
  Instance* lists[kLists] = {};
  uint32_t counts[kLists] = {};
  Entrant* owner = nullptr;
};

class PerkPropertiesWritableValues {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kCount = 97;
  PerkPropertiesWritableValues();
  virtual ~PerkPropertiesWritableValues() = default;
  PerkPropertiesWritableValues(const PerkPropertiesWritableValues&) = delete;
  // Copies the slots' bases and values; the instances stay with the block they were made for.
  PerkPropertiesWritableValues& operator=(const PerkPropertiesWritableValues& other);
  // Null past the 97 slots.
  PerkPropertyValueSlot* getSlot(uint32_t i) { return i < kCount ? slotTable[i] : nullptr; }
  const PerkPropertyValueSlot* getSlot(uint32_t i) const { return i < kCount ? slotTable[i] : nullptr; }
  // Every slot's base found by its game value's name, and its value back to that base.
  void build();
  // 0-96, 97 for a code not in the table.
  static uint32_t indexFromCode(uint32_t code);
  // The slot of a game-value name with or without "perks_property_base."; kCount when none.
  static uint32_t indexFromName(const char* name);
  PerkPropertyValueSlot slots[kCount];
  PerkPropertyValueSlot* slotTable[kCount];
};

class PerkPropertiesFlags {
  KT_DECLARE_ROOT_TYPE()

public:
  virtual ~PerkPropertiesFlags() = default;
  PerkPropertiesWritableFlags writable;
  PerkPropertiesReadableFlags readable;
};

class PerkPropertiesValues {
  KT_DECLARE_ROOT_TYPE()

public:
  virtual ~PerkPropertiesValues() = default;
  PerkPropertiesWritableValues writable;
  PerkPropertiesReadableValues readable;
};
