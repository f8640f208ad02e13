// The play modifiers active on one entrant, in three lists of at most five, applied to and
// removed from the entrant's play-modifier data and updated each frame.
#pragma once

#include "progression/entrants/play_modifier_data.h"

#include <cstdint>

class Entrant;

struct GameValueEntry;
class PlayModifierSystem;

// A named rule that changes an entrant's race; the base changes nothing.
class PlayModifier {
public:
  static constexpr uint32_t kNameSize = 16;
  enum Property : uint32_t { kLocalisationName, kLocalisationDescription, kWeighting, kEnabled, kIconOverride, kProperties };
  virtual ~PlayModifier() = default;
  // Looks up and keeps the handles of its game values.
  virtual void loadValues() {}
  virtual void updateEntrant(Entrant& /*entrant*/, float /*dt*/) {}
  virtual void update(float /*dt*/) {}
  const char* getName() const { return name; }
  virtual void apply(PlayModifierData& /*data*/) {}
  virtual void remove(PlayModifierData& /*data*/) {}
  // The first 15 characters are kept.
  void setName(const char* text);

  PlayModifierSystem* system = nullptr;
  char name[kNameSize] = {};
  uint32_t category = 0;  // 0 positive, 1 negative, 2 balanced
  const GameValueEntry* properties[kProperties] = {};  // null without a "ModifierProperties" instance
};

class PlayModifierSet {
public:
  static constexpr uint32_t kLists = 3;
  static constexpr uint32_t kCapacity = 5;
  static constexpr int32_t kNoKey = 3;
  static constexpr int32_t kOverflow = 28;  // a list already holds five

  struct Entry {
    PlayModifier* modifier = nullptr;
    int32_t key = kNoKey;
  };
  struct List {
    Entry entries[kCapacity];
    uint32_t count = 0;
  };

  PlayModifierSet() = default;
  PlayModifierSet(Entrant* owner, PlayModifierData* modifierData) : data(modifierData), entrant(owner) {}
  PlayModifierSet(const PlayModifierSet&) = delete;
  // Copies the lists; the set stays bound to its own entrant and data.
  PlayModifierSet& operator=(const PlayModifierSet& other) {
    for (uint32_t l = 0; l < kLists; ++l) lists[l] = other.lists[l];
    marked = other.marked;
    return *this;
  }

  // Lists a modifier under key in list 0, 1 or 2: 0, or 28 (and a log line) when that list is full
  // or there is no such list.
  int32_t add(uint32_t list, PlayModifier* modifier, int32_t key);
  // The second list, then the first, then the third, applied to the data.
  void applyAll();
  // Every entry of key, in the same order, is removed from the data and taken out.
  void removeByKey(int32_t key);
  void clearDefault() { removeByKey(0); }
  // Each entry's per-entrant update: the second list, the third, then the first.
  void update(float dt);
  uint32_t count(uint32_t list) const { return list < kLists ? lists[list].count : 0; }

  PlayModifierData* data = nullptr;
  Entrant* entrant = nullptr;
  List lists[kLists];
  uint8_t marked = 0;  // the one entrant the play-modifier system marks at the race's stop
};
