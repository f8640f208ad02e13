// The property blocks: counted flags, readable flags and values, and the value slots' sums.
#include "progression/perks/perk_properties.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_codes.h"
#include "progression/perks/perk_network_sync.h"

#include <algorithm>
#include <cstring>

// Holds the flags and numbers through which perks and the game influence each other, and keeps
// devices in step. A readable or slot change originates on the device that simulates the entrant:
// it is sent when there is a PerkNetworkSync and an owner, and applied directly otherwise. Counted
// flags differ, as the counter moves at once and only a switch between clear and raised is sent. A
// slot works its value out afresh from its base whenever an instance is added or removed, so no
// rounding builds up and a removal needs no inverse.
KT_DEFINE_TYPE(PerkPropertiesFlags, "PerkPropertiesFlags", &KtOtiNullClass);
KT_DEFINE_TYPE(PerkPropertiesValues, "PerkPropertiesValues", &KtOtiNullClass);
KT_DEFINE_TYPE(PerkPropertiesReadableFlags, "PerkPropertiesReadableFlags", &KtOtiNullClass);
KT_DEFINE_TYPE(PerkPropertiesReadableValues, "PerkPropertiesReadableValues", &KtOtiNullClass);
KT_DEFINE_TYPE(PerkPropertiesWritableFlags, "PerkPropertiesWritableFlags", &KtOtiNullClass);
KT_DEFINE_TYPE(PerkPropertiesWritableValues, "PerkPropertiesWritableValues", &KtOtiNullClass);

namespace {
// Changes are made by the device that simulates the entrant; an entrant not attached yet is ours.
bool simulatedHere(const Entrant* owner) { return owner == nullptr || !owner->isRemote(); }
} // namespace

// Two raises and one lower leave the counter at 1 and the flag set; only the step from 0 to 1 is
// sent.
void PerkPropertiesWritableFlags::raise(uint32_t index) {
  if (index >= kCount) return;
  if (counters[index] == 0xFF) {
    KtLog::warning("GAME", "Perks: counted flag %u raised 255 times, the raise is dropped\n", index);
    return;
  }
  if (++counters[index] == 1) tellOthers(index, true);
}

void PerkPropertiesWritableFlags::tellOthers(uint32_t index, bool raised) const {
  PerkNetworkSync* sync = PerkNetworkSync::get();
  if (sync != nullptr && owner != nullptr && simulatedHere(owner)) sync->sendCountedFlag(*owner, index, raised);
}

void PerkPropertiesWritableFlags::lower(uint32_t index) {
  if (index >= kCount) return;
  // at 0 the byte would wrap to 255 and read as raised
  if (counters[index] == 0) {
    KtLog::warning("GAME", "Perks: counted flag %u lowered while not raised, it stays clear\n", index);
    return;
  }
  if (--counters[index] == 0) tellOthers(index, false);
}

uint32_t PerkPropertiesWritableFlags::indexFromCode(uint32_t code) { return PerkCodes::flagIndex(code); }

void PerkPropertiesReadableFlags::setFlag(uint32_t n, bool value) {
  // Setting the value a flag already has stops here, so repeated calls cost no message.
  if (n >= kCount || !simulatedHere(owner) || getFlag(n) == value) return;
  // the change takes effect here when its message is delivered here
  if (PerkNetworkSync* sync = PerkNetworkSync::get(); sync != nullptr && owner != nullptr) return sync->sendFlag(*owner, n, value);
  // Flag 10 is bit 2 of byte 1.
  const uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
  bits[n / 8] = value ? static_cast<uint8_t>(bits[n / 8] | bit) : static_cast<uint8_t>(bits[n / 8] & ~bit);
}

void PerkPropertiesReadableValues::setValue(uint32_t i, float x) {
  if (i >= kCount || !simulatedHere(owner) || values[i] == x) return;
  if (PerkNetworkSync* sync = PerkNetworkSync::get(); sync != nullptr && owner != nullptr) return sync->storeReadableValue(*owner, i, x);
  values[i] = x;
}

// add and remove both find the list this way, so Op and StackMultiplicatively must not change
// while an instance is listed. An Op without a case of its own counts as an override.
PerkPropertyValueSlot::List PerkPropertyValueSlot::listOf(const PerkPropertyValue& node) {
  switch (node.Op) {
    case PerkPropertyValue::kAdd: return kAdditive;
    case PerkPropertyValue::kPercent: return node.StackMultiplicatively ? kMultiplicative : kPercent;
    case PerkPropertyValue::kClamp: return kClamps;
    default: return kOverrides;
  }
}

void PerkPropertyValueSlot::add(Instance* instance) {
  const List list = listOf(*instance->node);
  // The newest instance is the head, listPrev leads to older ones and listNext to newer ones.
  instance->listPrev = lists[list];
  instance->listNext = nullptr;
  if (lists[list] != nullptr) lists[list]->listNext = instance;
  lists[list] = instance;
  ++counts[list];
  recompute(false);
}

void PerkPropertyValueSlot::remove(Instance* instance) {
  const List list = listOf(*instance->node);
  if (instance->listNext != nullptr) instance->listNext->listPrev = instance->listPrev;
  else if (lists[list] == instance) lists[list] = instance->listPrev;
  else return;  // not listed here
  if (instance->listPrev != nullptr) instance->listPrev->listNext = instance->listNext;
  // With both links null and another head, a second remove of this instance takes the early return
  // and leaves the count alone.
  instance->listPrev = instance->listNext = nullptr;
  --counts[list];
  recompute(false);
}

// A base of 10, an additive 2, percents summing to 150 and one multiplicative 50 give 0.5 * (1.5 *
// (10 + 2)) = 9. The clamps come last, each working on the result of the one before.
void PerkPropertyValueSlot::recompute(bool store) {
  float b = base != nullptr ? GameValueFloat::readNumber(base->value, 0.0f) : 0.0f;
  for (const Instance* i = lists[kOverrides]; i != nullptr; i = i->listPrev)
    if (i->applied) {
      // The newest applied override replaces the base and older ones are ignored; additions and
      // percents still work on top of it.
      b = i->contribution();
      break;
    }
  // These starting values leave the base unchanged when the lists are empty or nothing in them is
  // applied.
  float additive = 0.0f, percent = 0.0f, product = 1.0f;
  for (const Instance* i = lists[kAdditive]; i != nullptr; i = i->listPrev)
    if (i->applied) additive += i->contribution();
  for (const Instance* i = lists[kPercent]; i != nullptr; i = i->listPrev)
    if (i->applied) percent += i->contribution();
  for (const Instance* i = lists[kMultiplicative]; i != nullptr; i = i->listPrev)
    if (i->applied) product *= i->contribution() * 0.01f;
  // percents that cancel out (or none) leave the value as it is
  const float scale = percent == 0.0f ? 1.0f : percent * 0.01f;
  float v = product * (scale * (b + additive));
  for (const Instance* i = lists[kClamps]; i != nullptr; i = i->listPrev)
    if (i->applied) v = i->node->IsMinimum ? std::min(v, i->contribution()) : std::max(v, i->contribution());
  // a change that is not stored travels to the other devices and is delivered here at once
  if (store) current = v;
  else if (PerkNetworkSync* sync = PerkNetworkSync::get(); sync != nullptr && owner != nullptr && simulatedHere(owner)) {
    // A slot still at its default index of -1 cannot be named in a message, so its value is kept
    // on this device. For an entrant simulated elsewhere the result is dropped.
    if (index >= 0) sync->sendValue(*owner, static_cast<uint32_t>(index), v);
    else deliver(v);
  } else if (simulatedHere(owner)) deliver(v);
}

// The table points into this object's own slots, so a memberwise copy would lead to the other
// block's slots.
PerkPropertiesWritableValues::PerkPropertiesWritableValues() {
  for (uint32_t i = 0; i < kCount; ++i) slotTable[i] = &slots[i];
}

// Lists, owner and index stay as they are: copying the lists would put the same instances in two
// blocks.
PerkPropertiesWritableValues& PerkPropertiesWritableValues::operator=(const PerkPropertiesWritableValues& other) {
  for (uint32_t i = 0; i < kCount; ++i) {
    slots[i].base = other.slots[i].base;
    slots[i].current = other.slots[i].current;
    slots[i].delivered = other.slots[i].delivered;
  }
  return *this;
}

void PerkPropertiesWritableValues::build() {
  for (PerkPropertyValueSlot& slot : slots) {
    // The slot's position in the array, found by pointer difference, picks its name.
    slot.base = GameValueDatabase::findValue(PerkCodes::slotName(static_cast<uint32_t>(&slot - slots)));
    slot.delivered = false;
    // Stored directly, so building the block sends nothing; instances already listed and applied
    // still count.
    slot.recompute(true);
  }
}

uint32_t PerkPropertiesWritableValues::indexFromCode(uint32_t code) { return PerkCodes::slotIndex(code); }

uint32_t PerkPropertiesWritableValues::indexFromName(const char* name) {
  if (name == nullptr) return kCount;
  static const char kPrefix[] = "perks_property_base.";
  // The prefix is 20 characters, sizeof less the terminator. It is cut from the given name if
  // present and from each slot name below, so every slot name has to begin with it.
  const char* shortName = std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0 ? name + sizeof(kPrefix) - 1 : name;
  for (uint32_t i = 0; i < kCount; ++i)
    if (std::strcmp(PerkCodes::slotName(i) + sizeof(kPrefix) - 1, shortName) == 0) return i;
  return kCount;
}
