// The entrant's answers that need the player, the database or the network set-up, and its roster
// record's links.
#include "progression/entrants/entrant.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/entrants_system.h"
#include "framework/network/network_messaging.h"
#include "network/network_session.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "player.h"
#include "progression/unlocks/entrant_unlock_counters.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <algorithm>
#include <vector>

namespace {
// The game value a perk value falls back to while its slot has none.
const GameValueEntry* perkBaseEntry(const char* name) {
  // The prefix takes 20 characters, leaving 75 for the name before the terminator; a longer name
  // is cut and looked up in its shortened form.
  char key[96];
  std::snprintf(key, sizeof(key), "perks_property_base.%s", name);
  return GameValueDatabase::findValue(key);
}

std::vector<Entrant*>& entrantList() {
  // Built on first use, so an entrant added during static initialisation still finds a constructed
  // list.
  static std::vector<Entrant*> list;
  return list;
}

// A roster record: the entrant and the race-mode score it keeps from the start. The iterator
// lists it from the start, in the order the roster makes them (slot order), so the grid, the
// spawner and every race system walking the entrants see a launched race's field.
class RosterEntrant final : public Entrant {
public:
  RosterEntrant() {
    // The member score is already constructed when this body runs, so the pointer is valid before
    // the record becomes visible in the list.
    raceScore = &m_score;
    EntrantIterator::add(this);
  }
  // Runs before the score and the base are destroyed, so the list does not keep a record that is
  // being torn down. A record already removed by unlinkAll is no problem.
  ~RosterEntrant() override { EntrantIterator::remove(this); }

private:
  EntrantScore m_score{this};
};

// Row of T's table, null for no row or one past the table.
template <class T>
const T* rowOf(uint32_t row) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr && row != RaceEntrantSlot::kNoRow ? database->findTable(&T::s_typeInfo) : nullptr;
  // The cast relies on the table found by T's type info holding T entries. With 10 entries, row 9
  // is the last valid one and row 10 gives null.
  return table != nullptr && row < table->entries.count() ? static_cast<const T*>(table->entries[row]) : nullptr;
}
} // namespace

RaceEntrantSlot* Entrant::makeRosterRecord(KtIAllocPool* heap) {
  // A null heap or a null block gives null and constructs nothing. Otherwise the record is built
  // in place in the heap's block and is on the entrant list from then on.
  void* block = heap != nullptr ? heap->allocateAligned(sizeof(RosterEntrant), 16) : nullptr;
  return block != nullptr ? new (block) RosterEntrant() : nullptr;
}

// The entrant's side of the link the kart's setEntrant keeps; the kart's side through the karts'
// view, which any kart installs.
void Entrant::setKart(Kart* linked, bool linkBack, bool unlinkOld) {
  // Also returns when only the other side is out of step, so repeating a call does not restore a
  // missing back link.
  if (linked == kart) return;
  const KartView* view = KartView::get();
  // Must come before the kart pointer is overwritten. The old kart is released only if it still
  // names this entrant; one already taken by another entrant keeps its new link.
  if (unlinkOld && kart != nullptr && view != nullptr && view->entrantOf(*kart) == this) view->setEntrantOf(*kart, nullptr, false, false);
  setKart(linked);
  if (linkBack && linked != nullptr && view != nullptr) view->setEntrantOf(*linked, this, false, true);
}

void Entrant::unlinkAll() {
  setKart(nullptr, false, true);
  // Leaving the group also clears the score's pointer to the group's total, so the score does not
  // hold on to a group this entrant has left.
  setGroup(nullptr, false, true);
  EntrantIterator::remove(this);
  RaceEntrantSlot::unlinkAll();
}

void Entrant::onRaceUninitialise() { perkMachine.clear(); }

const DriverInfoDatabaseEntry* Entrant::getDriverInfo() const { return rowOf<DriverInfoDatabaseEntry>(driverRow); }
const DriverLiveryDatabaseEntry* Entrant::getDriverLivery() const { return rowOf<DriverLiveryDatabaseEntry>(driverLiveryRow); }
const KartLiveryDatabaseEntry* Entrant::getKartLivery() const { return rowOf<KartLiveryDatabaseEntry>(kartLiveryRow); }

const NetworkRaceField::Entrant* Entrant::getNetworkSetupEntrant() const {
  if (!NetworkMessaging::get().isSessionActive()) return nullptr;
  return NetworkRaceField::get().findEntrantBySlot(static_cast<int32_t>(id));
}

const NetworkPeerAddress* Entrant::getNetworkSetupEntry() const {
  const NetworkRaceField::Entrant* entry = getNetworkSetupEntrant();
  const NetworkSession* session = NetworkSession::get();
  // the set-up entry names its peer by network id; the session knows that peer's address
  const NetworkSessionPeer* peer = entry != nullptr && session != nullptr ? session->findPeerById(entry->peer) : nullptr;
  return peer != nullptr ? &peer->address : nullptr;
}

bool Entrant::getNetworkAddress(NetworkPeerAddress& out) const {
  const NetworkPeerAddress* address = getNetworkSetupEntry();
  if (address == nullptr) {
    NetworkPeerAddress::clear(out);
    return false;
  }
  out = *address;
  return true;
}

bool Entrant::isRemote() const { return player != nullptr && player->remote != 0; }

float Entrant::getPerkValue(const char* name) const { return getPerkValue(resolvePerkValue(name)); }

PerkValueKey Entrant::resolvePerkValue(const char* name) {
  // A default key's slot is one past the last real slot, so it names none; the assert keeps the
  // two equal when slots are added.
  static_assert(PerkPropertiesWritableValues::kCount == PerkValueKey{}.slot);
  PerkValueKey key;
  if (name == nullptr) return key;
  // Only the pointer is kept, and getPerkValue may read it again later, so the name must outlive
  // the key.
  key.name = name;
  key.slot = PerkPropertiesWritableValues::indexFromName(name);
  const GameValueDatabase* values = GameValueDatabase::instance();
  key.serial = values != nullptr ? values->getSerial() : 0;
  key.base = perkBaseEntry(name);
  // The match is case-sensitive and finds "chance" anywhere in the name. An absent chance adds
  // nothing at 0, while an absent multiplier changes nothing at 1.
  key.neutral = std::strstr(name, "chance") != nullptr ? 0.0f : 1.0f;
  return key;
}

float Entrant::getPerkValue(const PerkValueKey& key) const {
  const PerkPropertyValueSlot* slot = perkMachine.values.writable.getSlot(key.slot);
  // A slot with neither a game value behind it nor a delivered change is passed over, so its
  // untouched content does not hide the game value below.
  if (slot != nullptr && ((slot->base != nullptr && slot->base->value != nullptr) || slot->delivered)) return slot->getValue();
  // the game values may have come after the key was made: its entry holds for its own database only
  const GameValueDatabase* values = GameValueDatabase::instance();
  // A matching serial uses the stored entry. Otherwise the name is formatted and searched on every
  // call, because the const key is not refreshed; a per-step reader should resolve its key again
  // after the database changes.
  const GameValueEntry* entry = values != nullptr && values->getSerial() == key.serial ? key.base
                                : key.name != nullptr                                ? perkBaseEntry(key.name)
                                                                                     : nullptr;
  if (entry != nullptr && entry->value != nullptr)
    return entry->value->getType() == GameValueType::kInt ? static_cast<float>(GameValueInt::read(entry->value)) : GameValueFloat::read(entry->value);
  return key.neutral;
}

bool Entrant::setPerkValue(const char* name, float value) {
  PerkPropertyValueSlot* slot = perkMachine.values.writable.getSlot(PerkPropertiesWritableValues::indexFromName(name));
  if (slot == nullptr) return false;
  slot->deliver(value);
  return true;
}

void Entrant::setGroup(EntrantGroup* newGroup, bool linkBack, bool unlinkOld) {
  if (newGroup == group) return;
  if (unlinkOld && group != nullptr) {
    EntrantGroup& old = *group;
    // Closes the gap and keeps the order: A, B, C without B becomes A, C with count 2. The place
    // past the count is not cleared, so readers must stop at count.
    Entrant** end = std::remove(old.members, old.members + old.count, this);
    old.count = static_cast<uint32_t>(end - old.members);
  }
  group = newGroup;
  if (linkBack && group != nullptr) {
    // The old group was left above, so an entrant refused by a full group ends up in no group at
    // all.
    if (group->count == EntrantGroup::kMax) {
      KtLog::warning("GAME", "Entrant %u: its group holds %u entrants, it stays out\n", id, EntrantGroup::kMax);
      group = nullptr;
    } else {
      group->members[group->count++] = this;
    }
  }
  // Done last so that it sees a refusal. The score points into the group itself, so the group must
  // stay alive while it is linked.
  if (raceScore != nullptr) raceScore->groupSum = group != nullptr ? &group->total : nullptr;
}

void Entrant::setPlayer(Player* linked, bool linkBack, bool unlinkOld) {
  if (linked == player) return;
  // The old player's link is cleared only while it still names this entrant, so a newer link made
  // by another entrant survives.
  if (unlinkOld && player != nullptr && player->entrant == this) player->entrant = nullptr;
  player = linked;
  if (linkBack && player != nullptr) player->entrant = this;
}

void Entrant::getName(char* buffer, uint32_t size, bool preferPlayerName) const {
  // The unsigned no-row marker becomes -1 for the signed row that nameOf takes.
  const int32_t row = driverRow == kNoRow ? -1 : static_cast<int32_t>(driverRow);
  EntrantsSystem::nameOf(player, row, buffer, size, preferPlayerName);
}

void Entrant::resetForRace() {
  if (raceScore != nullptr) raceScore->reset();
  powerupDisplay = EntrantPowerupDisplay{};
  powerupStatus = EntrantPowerupStatus{};
  if (unlockCounters != nullptr) unlockCounters->clearAwards();
}

void EntrantIterator::add(Entrant* entrant) {
  std::vector<Entrant*>& list = entrantList();
  // The search keeps an entrant from being listed, and so visited, twice.
  if (entrant != nullptr && std::find(list.begin(), list.end(), entrant) == list.end()) list.push_back(entrant);
}

void EntrantIterator::remove(Entrant* entrant) {
  std::vector<Entrant*>& list = entrantList();
  // Later entrants move down one place, so removing the current one during a walk and then calling
  // next() skips its follower. Removing an unlisted entrant changes nothing.
  list.erase(std::remove(list.begin(), list.end(), entrant), list.end());
}

Entrant* EntrantIterator::findInViewport(uint32_t v) {
  // The v < 32 test keeps the shift below within the width of the mask; shifting by 32 or more is
  // undefined.
  for (EntrantIterator it = begin(); v < 32 && it.get() != nullptr; it.next())
    if ((it.get()->viewportMask & (1u << v)) != 0) return it.get();
  return nullptr;
}

Entrant* EntrantIterator::get() const {
  const std::vector<Entrant*>& list = entrantList();
  // The index is checked against the present size on each call, so an iterator left past the end
  // of a shrunken list gives null.
  return m_index < list.size() ? list[m_index] : nullptr;
}
