// What every unlock monitor shares: per racer, a timed list of up to 12 keyed occurrences with a
// latch, kept in the racer's counter rows; three parameters with their comparisons; and two event
// channels on the bus. Each kind of monitor derives from UnlockEventMonitor.
#pragma once

#include "framework/message_system.h"
#include "progression/unlocks/entrant_unlock_counters.h"

#include <cstdint>

class Entrant;
class UnlockSystem;
struct UnlockEntry;

class UnlockMonitor {
public:
  static constexpr uint32_t kKeys = 12;
  static constexpr uint32_t kWords = 2 + 3 * kKeys;  // latch, count, keys, remaining, held
  static constexpr int32_t kNoKey = -2;               // matches no racer, track or kind

  // Reserves the 38 words of row; when they do not fit the monitor is not placed (and must not be
  // attached: it would write outside its row).
  UnlockMonitor(UnlockEntry* owner, UnlockSystem* unlocks, uint32_t row);
  virtual ~UnlockMonitor() = default;
  UnlockMonitor(const UnlockMonitor&) = delete;
  UnlockMonitor& operator=(const UnlockMonitor&) = delete;

  bool isPlaced() const { return m_placed; }

  // Clears the racer's list; or, with latchOnReset, no key and a mode other than 1, latches it;
  // or, with a key, removes that key's first entry. Every case but the latch clears the latch.
  virtual void resetCounters(Entrant* entrant, int32_t mode, const int32_t* key);
  virtual void onRaceInitialise() {}
  virtual void onRaceUninitialise() {}
  virtual void onRaceEnter() {}
  virtual void onRaceFinished() {}
  virtual void onRaceRestart() {}
  virtual void onRaceQuit() {}
  // Ages every racer's entries by dt; an entry whose time is gone (or not a number) is dropped.
  virtual void update(float dt);
  virtual void parseParameters(const char* /*first*/, const char* /*second*/, const char* /*third*/) {}
  // add 1 records an occurrence of key (ignored while latched; a repeat restarts its time; a full
  // list drops its last entry); add 0 withdraws it, and a latched racer left with nothing
  // qualifying is cleared.
  virtual void addToCounter(Entrant* entrant, int32_t add, int32_t key);

  bool isLatched(const Entrant* entrant) const;
  uint32_t countQualifying(const Entrant* entrant) const;
  // The n-th qualifying key in list order; kNoKey when fewer qualify.
  int32_t getQualifyingKey(const Entrant* entrant, uint32_t n) const;
  // Only the first entry with this key (or key -1, or any entry for -1) is looked at.
  bool isKeyQualifying(const Entrant* entrant, int32_t key) const;
  uint32_t keyCount(const Entrant* entrant) const;
  int32_t keyAt(const Entrant* entrant, uint32_t i) const;

  UnlockSystem* system = nullptr;
  const char* name = "";  // the registered name it was made by (a static text)
  float timer = -1.0f;   // seconds an occurrence stays after it was last reported; -1 forever
  float minTime = 0.0f;  // seconds an occurrence is held before it qualifies
  uint8_t latchOnReset = 0;
  UnlockEntry* entry = nullptr;
  CounterSlotRef latchSlot, countSlot, keySlots, remainingSlots, heldSlots;

protected:
  static EntrantUnlockCounters* countersOf(const Entrant* entrant);
  bool qualifies(const EntrantUnlockCounters& c, uint32_t i) const;
  void removeAt(EntrantUnlockCounters& c, uint32_t i) const;
  // A run of a monitor's own words after the shared ones; when it does not fit the monitor is
  // no longer placed (its entry drops it).
  bool reserveOwn(uint32_t n, CounterSlotRef& out);
  // Data the monitor cannot count with: it is not placed, so its entry lives without it.
  void refuse() { m_placed = false; }

private:
  bool m_placed = false;
};

class UnlockEventMonitor : public UnlockMonitor {
public:
  static constexpr uint16_t kPriority = 19;  // before the unlock system's own handlers (20)

  UnlockEventMonitor(UnlockEntry* owner, UnlockSystem* unlocks, uint32_t row);
  // The delegates unsubscribe as they go; a class that subscribed more calls deactivate itself.
  ~UnlockEventMonitor() override;

  void onRaceInitialise() override { activate(); }
  // ">n": greater than n; "<n": less than n; anything else the number it reads (0 when none);
  // then reserveCounterSlots.
  void parseParameters(const char* first, const char* second, const char* third) override;
  virtual void reserveCounterSlots() {}
  virtual void subscribe() {}
  virtual void unsubscribe() {}
  virtual void onEvent(uint32_t /*channel*/, MessageRecord* /*record*/) {}

  bool testParam(uint32_t i, int32_t value) const;
  bool testParamFloat(uint32_t i, float value) const;
  KtErrorCode subscribeChannel(uint32_t i, const char* eventName);
  void unsubscribeChannel(uint32_t i, const char* eventName);
  void activate();
  void deactivate();
  // 0-17 the kind, 18 any kind (-1), 19 no kind (-2), anything else any kind.
  static int32_t powerupKindParam(int32_t n);

  int32_t paramValues[3] = {};
  int32_t paramModes[3] = {};
  MessageDelegate channels[2];
  uint8_t subscribed = 0;

private:
  void onChannel0(MessageRecord* record) { onEvent(0, record); }
  void onChannel1(MessageRecord* record) { onEvent(1, record); }
};

class Player;

// A monitor that completes its achievement on the lead player's profile at once instead of
// counting per racer.
class UnlockPlayerMonitor : public UnlockEventMonitor {
public:
  using UnlockEventMonitor::UnlockEventMonitor;
  // add 1 for the lead player: the unlock system awards the entry's achievement; else nothing.
  virtual void awardToPlayer(Player* player, int32_t add, int32_t key);
};
