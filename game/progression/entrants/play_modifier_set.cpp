// An entrant's active play modifiers.
#include "progression/entrants/play_modifier_set.h"

#include "base/core/kt_log.h"

namespace {
constexpr uint32_t kPmsApplyOrder[3] = {1, 0, 2};
constexpr uint32_t kPmsUpdateOrder[3] = {1, 2, 0};
} // namespace

// The bound keeps one byte for the terminator, so a 20-character name is cut to 15. A null text
// gives an empty name.
void PlayModifier::setName(const char* text) {
  uint32_t i = 0;
  for (; text != nullptr && i + 1 < kNameSize && text[i] != '\0'; ++i) name[i] = text[i];
  name[i] = '\0';
}

int32_t PlayModifierSet::add(uint32_t list, PlayModifier* modifier, int32_t key) {
  // The list number is tested first, so an absent list is never indexed.
  if (list >= kLists || lists[list].count == kCapacity) {
    KtLog::warning("GAME", "PlayModifierSet: list %u is full or absent, the modifier is not added\n", list);
    return kOverflow;
  }
  lists[list].entries[lists[list].count++] = {modifier, key};
  return 0;
}

// Nothing records that an entry has been applied, so a second call applies each one again.
void PlayModifierSet::applyAll() {
  if (data == nullptr) return;
  for (uint32_t l : kPmsApplyOrder)
    for (uint32_t i = 0; i < lists[l].count; ++i)
      if (lists[l].entries[i].modifier != nullptr) lists[l].entries[i].modifier->apply(*data);
}

void PlayModifierSet::removeByKey(int32_t key) {
  for (uint32_t l : kPmsApplyOrder) {
    List& list = lists[l];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
      // The entry is copied out because kept entries slide down over removed ones. Removing key 0
      // from keys 0, 7, 0, 4 leaves 7 and 4 in slots 0 and 1.
      Entry entry = list.entries[i];
      if (entry.key != key) {
        list.entries[kept++] = entry;
        continue;
      }
      // Without data the entry is still taken out of the list, but its modifier has nothing to
      // undo. The modifier object itself is not deleted here.
      if (entry.modifier != nullptr && data != nullptr) entry.modifier->remove(*data);
    }
    for (uint32_t i = kept; i < list.count; ++i) list.entries[i] = Entry{};
    list.count = kept;
  }
}

void PlayModifierSet::update(float dt) {
  if (entrant == nullptr) return;
  for (uint32_t l : kPmsUpdateOrder)
    for (uint32_t i = 0; i < lists[l].count; ++i)
      if (lists[l].entries[i].modifier != nullptr) lists[l].entries[i].modifier->updateEntrant(*entrant, dt);
}
