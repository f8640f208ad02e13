// The unlock monitors' shared timed key lists, parameters and channels.
#include "progression/unlocks/unlock_monitor.h"

#include "base/core/kt_log.h"
#include "framework/players_system.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_entry.h"
#include "progression/unlocks/unlock_system.h"

#include <algorithm>
#include <cstdlib>

// Keeps a monitor's running state in the entrants' counter rows, while the monitor object itself
// holds slot positions and settings, so one object serves every racer. Construction reserves the
// slots and sets m_placed only when each run fits; the list methods test that flag before they
// touch a slot. addToCounter files or withdraws keys, update ages them, and the query methods
// judge what is left through qualifies. The event class adds two bus channels that activate and
// deactivate open and close, with the subscribed flag preventing a second subscription. The player
// class can bypass the lists and award directly.
UnlockMonitor::UnlockMonitor(UnlockEntry* owner, UnlockSystem* unlocks, uint32_t row) : system(unlocks), entry(owner) {
  CounterSlotRef* const runs[5] = {&latchSlot, &countSlot, &keySlots, &remainingSlots, &heldSlots};
  const uint32_t sizes[5] = {1, 1, kKeys, kKeys, kKeys};
  // all in one piece or not at all: a run that did not fit must never be used
  if (row >= 2 && UnlockCounterSlots::count(row) + kWords > UnlockCounterSlots::kGoalRowWords) {
    KtLog::warning("GAME", "UnlockMonitor: row %u has no room for a monitor's %u words\n", row, kWords);
    return;
  }
  // The sizes add up to kWords (1 + 1 + 3 * 12 = 38). The first failure leaves m_placed false,
  // which keeps the other methods away from the half-filled slot references.
  for (uint32_t i = 0; i < 5; ++i)
    if (UnlockCounterSlots::reserve(row, sizes[i], *runs[i]) != 0) return;
  m_placed = true;
}

// Takes the row from latchSlot, so it relies on the constructor's reservations. A failure sticks:
// m_placed turns false, later calls reserve nothing and return false, and the shared list goes out
// of use too.
bool UnlockMonitor::reserveOwn(uint32_t n, CounterSlotRef& out) {
  // the reservation logs a run that does not fit its goal row
  if (m_placed) m_placed = UnlockCounterSlots::reserve(latchSlot.row, n, out) == 0;
  return m_placed;
}

EntrantUnlockCounters* UnlockMonitor::countersOf(const Entrant* entrant) {
  return entrant != nullptr ? entrant->unlockCounters : nullptr;
}

// Does not test m_placed or the range of i; callers do both. With timer 10 and minTime 3, an entry
// with 7 remaining and 3 held qualifies, one with 8 remaining and 2 held does not. A NaN in either
// word fails its comparison.
bool UnlockMonitor::qualifies(const EntrantUnlockCounters& c, uint32_t i) const {
  return c.readFloat(remainingSlots.row, remainingSlots.column + i) <= timer &&
         c.readFloat(heldSlots.row, heldSlots.column + i) >= minTime;
}

// Fills the gap with the last entry, so list order is not kept: removing place 1 of 5 moves entry
// 4 to place 1 and leaves a count of 4. The three columns must move together, since a key and its
// times are tied only by their shared index.
void UnlockMonitor::removeAt(EntrantUnlockCounters& c, uint32_t i) const {
  const uint32_t count = c.read(countSlot.row, countSlot.column);
  // Also covers an empty list, where count - 1 would wrap around.
  if (i >= count) return;
  const uint32_t last = count - 1;
  c.write(keySlots.row, keySlots.column + i, c.read(keySlots.row, keySlots.column + last));
  c.write(remainingSlots.row, remainingSlots.column + i, c.read(remainingSlots.row, remainingSlots.column + last));
  c.write(heldSlots.row, heldSlots.column + i, c.read(heldSlots.row, heldSlots.column + last));
  c.write(countSlot.row, countSlot.column, last);
}

uint32_t UnlockMonitor::keyCount(const Entrant* entrant) const {
  const EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  return c != nullptr ? c->read(countSlot.row, countSlot.column) : 0u;
}

int32_t UnlockMonitor::keyAt(const Entrant* entrant, uint32_t i) const {
  const EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  return c != nullptr && i < keyCount(entrant) ? c->readInt(keySlots.row, keySlots.column + i) : kNoKey;
}

void UnlockMonitor::addToCounter(Entrant* entrant, int32_t add, int32_t key) {
  EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  if (c == nullptr) return;
  // The clamp keeps the walks below inside the twelve reserved places, whatever count is stored.
  uint32_t count = std::min(c->read(countSlot.row, countSlot.column), kKeys);
  if (add == 1) {
    if (c->testBit(latchSlot.row, latchSlot.column, 0)) return;
    for (uint32_t i = 0; i < count; ++i)
      if (c->readInt(keySlots.row, keySlots.column + i) == key) {
        // Only the remaining time restarts. The held time runs on, so an occurrence reported again
        // and again can still reach minTime.
        c->writeFloat(remainingSlots.row, remainingSlots.column + i, timer);
        return;
      }
    if (count == kKeys) {
      // remaining times never exceed the timer, so the victim is the last entry
      uint32_t victim = count - 1;
      for (uint32_t i = count; i-- > 0;)
        if (c->readFloat(remainingSlots.row, remainingSlots.column + i) <= timer) {
          victim = i;
          break;
        }
      removeAt(*c, victim);
      // removeAt has lowered the stored count, so it is read again; the new entry then goes to the
      // freed place at the end (index 11 of a full list).
      count = c->read(countSlot.row, countSlot.column);
    }
    c->writeInt(keySlots.row, keySlots.column + count, key);
    c->writeFloat(remainingSlots.row, remainingSlots.column + count, timer);
    c->writeFloat(heldSlots.row, heldSlots.column + count, 0.0f);
    c->write(countSlot.row, countSlot.column, count + 1);
    return;
  }
  // Any add other than 1 withdraws. This also works while latched, unlike recording.
  for (uint32_t i = 0; i < count; ++i)
    if (c->readInt(keySlots.row, keySlots.column + i) == key) {
      removeAt(*c, i);
      break;
    }
  // Tested after the removal, so that the withdrawn key no longer counts. The latch survives as
  // long as one other entry qualifies.
  if (c->testBit(latchSlot.row, latchSlot.column, 0) && countQualifying(entrant) == 0) {
    c->setBit(latchSlot.row, latchSlot.column, false, 0);
    // Mode 1 skips the latchOnReset branch, which would otherwise set the latch again instead of
    // emptying the list.
    resetCounters(entrant, 1, nullptr);
  }
}

void UnlockMonitor::resetCounters(Entrant* entrant, int32_t mode, const int32_t* key) {
  EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  if (c == nullptr) return;
  // Latching keeps the list as it stands: new occurrences are refused, yet update goes on ageing
  // the old ones.
  if (latchOnReset != 0 && key == nullptr && mode != 1) {
    c->setBit(latchSlot.row, latchSlot.column, true, 0);
    return;
  }
  if (key != nullptr) {
    const uint32_t count = std::min(c->read(countSlot.row, countSlot.column), kKeys);
    for (uint32_t i = 0; i < count; ++i)
      if (c->readInt(keySlots.row, keySlots.column + i) == *key) {
        removeAt(*c, i);
        break;
      }
  } else {
    // A zero count is enough to empty the list; the old words are overwritten as new entries are
    // appended.
    c->write(countSlot.row, countSlot.column, 0);
  }
  c->setBit(latchSlot.row, latchSlot.column, false, 0);
}

void UnlockMonitor::update(float dt) {
  // With timer -1 nothing is aged, so held times stay at 0 as well and minTime must not be above 0
  // for an entry to qualify.
  if (timer == -1.0f || !m_placed) return;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    EntrantUnlockCounters* c = countersOf(it.get());
    if (c == nullptr) continue;
    // The count is read again on each pass because removeAt shortens the list during the walk.
    for (uint32_t i = 0; i < std::min(c->read(countSlot.row, countSlot.column), kKeys); ++i) {
      const float remaining = c->readFloat(remainingSlots.row, remainingSlots.column + i);
      // Written as a negation so that NaN is dropped too. The test precedes the subtraction: with
      // timer 1.0 and dt 0.5 an entry goes 1.0, 0.5, 0.0, -0.5 and is removed on the fourth
      // update.
      if (!(remaining >= 0.0f)) {
        // the entry moved into place i is looked at on the next update
        removeAt(*c, i);
        continue;
      }
      c->writeFloat(remainingSlots.row, remainingSlots.column + i, remaining - dt);
      c->writeFloat(heldSlots.row, heldSlots.column + i, c->readFloat(heldSlots.row, heldSlots.column + i) + dt);
    }
  }
}

bool UnlockMonitor::isLatched(const Entrant* entrant) const {
  const EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  return c != nullptr && c->testBit(latchSlot.row, latchSlot.column, 0);
}

uint32_t UnlockMonitor::countQualifying(const Entrant* entrant) const {
  const EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  if (c == nullptr) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < keyCount(entrant); ++i) n += qualifies(*c, i) ? 1 : 0;
  return n;
}

// n counts qualifying entries, not places. For keys 7, 3, 9 where 3 does not qualify, n = 0 gives
// 7, n = 1 gives 9 and n = 2 gives kNoKey. Removals reorder the list, so an n is good only until
// the next change.
int32_t UnlockMonitor::getQualifyingKey(const Entrant* entrant, uint32_t n) const {
  const EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  if (c == nullptr) return kNoKey;
  for (uint32_t i = 0; i < keyCount(entrant); ++i) {
    if (!qualifies(*c, i)) continue;
    if (n == 0) return c->readInt(keySlots.row, keySlots.column + i);
    --n;
  }
  return kNoKey;
}

bool UnlockMonitor::isKeyQualifying(const Entrant* entrant, int32_t key) const {
  const EntrantUnlockCounters* c = m_placed ? countersOf(entrant) : nullptr;
  if (c == nullptr) return false;
  for (uint32_t i = 0; i < keyCount(entrant); ++i) {
    const int32_t held = c->readInt(keySlots.row, keySlots.column + i);
    // -1 is a wildcard on both sides, and the first match decides. A stored -1 that is not yet
    // held long enough answers false for key 5 even when a later entry for 5 qualifies.
    if (held == key || held == -1 || key == -1) return qualifies(*c, i);
  }
  return false;
}

UnlockEventMonitor::UnlockEventMonitor(UnlockEntry* owner, UnlockSystem* unlocks, uint32_t row)
    : UnlockMonitor(owner, unlocks, row) {
  channels[0].priority = channels[1].priority = kPriority;
  // The callbacks hold this object's address, which stays valid because monitors cannot be copied.
  channels[0].callback = MessageDelegate::Callback::fromMember(this, &UnlockEventMonitor::onChannel0);
  channels[1].callback = MessageDelegate::Callback::fromMember(this, &UnlockEventMonitor::onChannel1);
}

// A virtual call from here would reach only this class's empty unsubscribe, which is why a derived
// destructor has to call deactivate itself.
UnlockEventMonitor::~UnlockEventMonitor() { subscribed = 0; }

void UnlockEventMonitor::parseParameters(const char* first, const char* second, const char* third) {
  const char* const texts[3] = {first, second, third};
  for (uint32_t i = 0; i < 3; ++i) {
    const char* t = texts[i] != nullptr ? texts[i] : "";
    // A sign needs something after it: ">5" gives mode 1 and value 5, while a lone ">" is read as
    // a plain number, giving 0 compared for equality.
    const bool signedMode = (t[0] == '>' || t[0] == '<') && t[1] != 0;
    paramModes[i] = !signedMode ? 0 : t[0] == '>' ? 1 : -1;
    paramValues[i] = std::atoi(signedMode ? t + 1 : t);
  }
  // Comes last so that an override can size its reservations by the parsed parameters.
  reserveCounterSlots();
}

bool UnlockEventMonitor::testParam(uint32_t i, int32_t value) const {
  if (i > 2) return false;
  return paramModes[i] > 0 ? value > paramValues[i] : paramModes[i] < 0 ? value < paramValues[i] : value == paramValues[i];
}

bool UnlockEventMonitor::testParamFloat(uint32_t i, float value) const {
  if (i > 2) return false;
  // The parameter is converted to float, so mode 0 asks for exact float equality.
  const float p = static_cast<float>(paramValues[i]);
  return paramModes[i] > 0 ? value > p : paramModes[i] < 0 ? value < p : value == p;
}

KtErrorCode UnlockEventMonitor::subscribeChannel(uint32_t i, const char* eventName) {
  MessageSystem* bus = MessageSystem::get();
  if (i > 1 || bus == nullptr) return KtErr::kMissingObject;
  return bus->subscribe(eventName, &channels[i]);
}

void UnlockEventMonitor::unsubscribeChannel(uint32_t i, const char* eventName) {
  MessageSystem* bus = MessageSystem::get();
  if (i <= 1 && bus != nullptr) bus->unsubscribe(MessageSystem::hashName(eventName), &channels[i]);
}

void UnlockEventMonitor::activate() {
  if (subscribed != 0) return;
  // Set before subscribe runs, so a nested activate call returns at once.
  subscribed = 1;
  subscribe();
}

void UnlockEventMonitor::deactivate() {
  if (subscribed == 0) return;
  subscribed = 0;
  unsubscribe();
}

int32_t UnlockEventMonitor::powerupKindParam(int32_t n) {
  if (n >= 0 && n <= 17) return n;
  return n == 19 ? -2 : -1;
}

void UnlockPlayerMonitor::awardToPlayer(Player* player, int32_t add, int32_t) {
  const PlayersSystem* players = PlayersSystem::get();
  // The key is ignored, and so is any player other than the lead one; withdrawing does nothing, as
  // an award is not taken back here.
  if (add != 1 || player == nullptr || players == nullptr || player != players->getLeadPlayer()) return;
  if (UnlockSystem* unlocks = UnlockSystem::instance(); unlocks != nullptr && entry != nullptr)
    unlocks->awardAchievement(player, entry->id);
}
