// One racer of the race: the roster's record with everything per racer that outlives a kart or a
// frame (score, play modifiers, perks, currencies, sounds, rows), and its links to kart and player.
#pragma once

#include "framework/network_race_field.h"
#include "framework/race_entrant_slot.h"
#include "network/network_peer_address.h"

#include "progression/entrants/entrant_score.h"
#include "progression/entrants/play_modifier_data.h"
#include "progression/entrants/play_modifier_set.h"
#include "progression/entrants/race_currencies.h"
#include "progression/entrants/sound_event_list.h"
#include "progression/perks/perk_process_machine.h"
#include "progression/perks/perk_value_key.h"

#include <cstdint>
#include <memory>

class DeviceInputContext;
class EntrantUnlockCounters;
class Kart;
class KtIAllocPool;
class Player;
class ShortcutGateControl;
class Entrant;

// An entrant's pass through the shortcut gate it paid for: listed with that gate while it holds.
struct ShortcutGatePass {
  enum State : uint32_t { kNone = 0, kPaid = 1, kExpired = 2, kLapped = 3 };
  ShortcutGatePass() = default;
  ShortcutGatePass(const ShortcutGatePass&) = delete;
  // A pass belongs to one race's gates: assigning an entrant keeps its own.
  ShortcutGatePass& operator=(const ShortcutGatePass&) { return *this; }
  void clear() { state = kNone, timer = 0.0f, gate = nullptr, lap = 0, flags = 0; }

  ShortcutGatePass* next = nullptr;
  ShortcutGatePass* prev = nullptr;
  Entrant* entrant = nullptr;
  uint32_t state = kNone;
  float timer = 0.0f;  // seconds since the purchase
  ShortcutGateControl* gate = nullptr;
  int32_t lap = 0;     // the entrant's lap at the purchase
  uint8_t flags = 0;   // bit 0: the kart touched the gate this frame; bit 1: its passing was logged
};

struct EntrantScoreRecord {
  int32_t position = 0;
  int32_t gridPosition = 0;         // the place on the starting grid, 0 first
  int32_t lastResultPosition = -1;  // the place in the last finished race, -1 none
  uint8_t chrome = 0;
  uint8_t tailwind = 0;  // the entrant's Tailwind runs
  uint8_t stop = 0;      // the entrant's score is stopped: its kart burns no fuel
  uint8_t racingLineBoostUsed = 0;
  // The race manager's standings: updated each frame from the kart, read by the end conditions
  // and carried into the entrant's result.
  int32_t lap = 0;               // the lap being driven, 1 on the first (laps + 1 once they are done)
  int32_t points = 0;            // the race-mode points total
  float bestLap = 1e38f;         // lower is better
  float distance = 0.0f;         // along the race, higher is further
  uint32_t resultWord = 0;
  int32_t extraRank = 12;
  float extraTime = 1e38f;
  uint8_t finished = 0;
  uint8_t finalLap = 0;
  uint8_t left = 0;              // its peer left the session mid-race: parked, out of the standings
  float lapsDoneAt = -1.0f;      // the race time its last lap was done (< 0 before): its finish time
  // The lap clock of an entrant without a race-mode score, on the score's rule (bestLap its best time).
  int32_t timedLap = -1;
  float lapTime = 0.0f;
  int32_t bestLapNumber = EntrantScore::kNoBestLap;
};

struct EntrantPowerupDisplay {
  int32_t state = 0;
  int32_t kind = 19;  // none
  int32_t count = 0;
  uint8_t slipstream = 0;
  uint8_t blocked = 0;
  uint8_t blockMode = 0;
};

// What the power-ups keep of an entrant: the lock a weapon of its kart sets to forbid a new
// power-up (and the lock's kind), and the wet weather's mark while it slows the kart.
struct EntrantPowerupStatus {
  uint8_t locked = 0;
  int32_t lockKind = 0;   // the power-up kind that holds the lock
  int32_t lockCount = 0;  // the uses the lock has left (an energy bubble's pulses)
  uint8_t wetMarked = 0;
  uint8_t balloon = 0;  // a balloon hit's confetti shows
};

// The race record an entrant links in the race modes that keep one: flags the weapons set.
struct EntrantRaceRecord {
  uint8_t safetyCar = 0;
  uint8_t smoke = 0;  // a smoke screen caught the entrant's kart
};

// Entrants whose points count together: up to 12, with their total.
struct EntrantGroup {
  static constexpr uint32_t kMax = 12;
  Entrant* members[kMax] = {};
  uint32_t count = 0;
  int32_t total = 0;
};

class DriverInfoDatabaseEntry;
class DriverLiveryDatabaseEntry;
class KartLiveryDatabaseEntry;

class Entrant : public RaceEntrantSlot {
public:
  // Controlled here until a session says otherwise (peer 0 is this device).
  Entrant() {
    shortcutPass.entrant = this;
    currencies.setOwner(this);
    currencies.setLocalOwner(true);
    perkMachine.attachEntrant(this);
  }
  Entrant(const Entrant&) = delete;
  // Assigning keeps the currencies and the play modifiers bound to this entrant.
  Entrant& operator=(const Entrant&) = default;
  // A roster record: an entrant with its sub-records made (its race-mode score among them).
  static RaceEntrantSlot* makeRosterRecord(KtIAllocPool* heap);
  Entrant* asEntrant() override { return this; }
  // Kart, group and player unlinked on both sides, and off the race's entrant list.
  void unlinkAll() override;
  // The race is over: the perk machine lets go of its processes.
  void onRaceUninitialise() override;
  // Whether this device controls the entrant; the currencies follow.
  void setLocallyControlled(bool local) override {
    RaceEntrantSlot::setLocallyControlled(local);
    currencies.setLocalOwner(local);
  }
  // A perk value by its game value's name without "perks_property_base.": the value slot of that
  // name once its game value was found or a change reached it; else the game value itself, else
  // the neutral value (0 for chances, 1 for multipliers).
  float getPerkValue(const char* name) const;
  // The same through a key resolved beforehand: a per-step reader keeps one.
  float getPerkValue(const PerkValueKey& key) const;
  // The key of a name as getPerkValue takes it; its game value is the one found now.
  static PerkValueKey resolvePerkValue(const char* name);
  // The slot's value as a change of it arriving here would set it; false for a name that is no slot.
  bool setPerkValue(const char* name, float value);

  // The entrants system's link: kart null tells the entrant it has no kart.
  void setKart(Kart* linked) {
    kart = linked;
    linkSerial = ++s_linkSerial;
  }
  // Nothing when the kart (player) is linked already; else the old one's side unlinked
  // (unlinkOld) and, with linkBack, the new one's side linked back to this entrant.
  void setKart(Kart* linked, bool linkBack, bool unlinkOld);
  void setPlayer(Player* linked, bool linkBack, bool unlinkOld);
  // The player's name (when preferred and one is linked), else the driver row's, else "Entrant".
  void getName(char* buffer, uint32_t size, bool preferPlayerName) const;
  bool isRemote() const;
  // Nothing when group is linked already; else unlinks the old group's side (unlinkOld) and,
  // with linkBack, joins the new group (refused, unlinked, when it holds 12). Points then count
  // toward the group's total.
  void setGroup(EntrantGroup* newGroup, bool linkBack, bool unlinkOld);
  // Bit v of viewportMask; nothing for v >= 32.
  void addViewport(uint32_t v) {
    if (v < 32) viewportMask |= 1u << v;
  }
  void removeViewport(uint32_t v) {
    if (v < 32) viewportMask &= ~(1u << v);
  }
  void setConnected(uint32_t flag) { connected = flag; }
  void setDriver(uint32_t row) { driverRow = row; }
  // The rows' database entries; null for no row or one past its table.
  const DriverInfoDatabaseEntry* getDriverInfo() const;
  const DriverLiveryDatabaseEntry* getDriverLivery() const;
  const KartLiveryDatabaseEntry* getKartLivery() const;
  // In a network session the race set-up entry whose slot is this entrant's id; null outside one.
  const NetworkRaceField::Entrant* getNetworkSetupEntrant() const;
  // The session address of the peer the set-up entry races on; null without an entry or when the
  // session does not list that peer.
  const NetworkPeerAddress* getNetworkSetupEntry() const;
  // Copies that address; false, and out cleared, without one.
  bool getNetworkAddress(NetworkPeerAddress& out) const;
  // The race-mode score (when one is kept) back to its start, the power-up record to its made
  // values and the unlock counters' awards cleared.
  void resetForRace();

  int32_t team = 0;       // 0: in no team
  DeviceInputContext* inputContext = nullptr;
  char kartName[32] = {};  // the kart-table row the entrant races
  EntrantScoreRecord score;
  PlayModifierData playModifierData;
  PlayModifierSet playModifiers{this, &playModifierData};  // the play modifiers active on the entrant
  EntrantGroup* group = nullptr;
  uint32_t spareRow = kNoRow;
  uint32_t femaleVariant = 0;  // 1: messages about the entrant use the female wording
  EntrantUnlockCounters* unlockCounters = nullptr;  // a local player's, kept by the unlock system
  uint8_t modifierFlags = 0;
  EntrantPowerupDisplay powerupDisplay;
  EntrantPowerupStatus powerupStatus;
  uint8_t powerupBoost[2] = {};  // the perks' boost bits: the kinds whose perk-boost weights the roll adds
  uint32_t peerId = 0;           // the session peer that simulates the entrant's kart; 0 this device
  float fuelDisplay = 0.0f;  // the fuel gauge's level, 0 to 1
  PerkProcessMachine perkMachine;
  // The perk machine's readable flag n (0-95), which the game writes for the perks' filters;
  // an index past them reads clear and changes nothing.
  bool readablePerkFlag(uint32_t n) const { return perkMachine.flags.readable.getFlag(n); }
  void setReadablePerkFlag(uint32_t n, bool on) { perkMachine.flags.readable.setFlag(n, on); }
  // The perk machine's counted flag n (0-31), which the entrant's perks raise.
  bool writablePerkFlag(uint32_t n) const { return perkMachine.flags.writable.isSet(n); }
  Kart* kart = nullptr;
  // 0 when shown in viewport 0, else -1 (the audio routes positional sounds by it).
  int32_t getPrimaryViewport() const { return (viewportMask & 1u) != 0 ? 0 : -1; }
  SoundEventList soundEvents;  // the entrant's persistent sounds
  EntrantScore* raceScore = nullptr;  // set in race modes that score
  EntrantRaceRecord* linkedRecord = nullptr;  // null when the race mode keeps none
  uint8_t idle = 0;
  // The rarity (0-3) of the best equipped perk that moves its owner up the grid, -1 none: what
  // the player's perk slots give, until the perk database lands.
  int32_t gridPerkRarity = -1;
  float aiSkill = 0.0f;  // a computer entrant's skill, set by the AI's level allocation
  // The cosmetic choices: indices of the cosmetic table for the tyres, the horn and the item.
  int32_t cosmetics[3] = {};
  uint64_t vanityPackId = 0;       // the particle pack of the entrant's vanity set (0: none)
  char vanitySuffix[16] = {};      // appended to boost effect names ("" for none)
  uint8_t rainSelection = 0;       // set: plain rain kick-up even in heavy wet weather
  uint32_t linkSerial = 0;  // the process's link count at this entrant's last link change
  RaceCurrencies currencies;
  // The star collection sound's chain: collections within the reset time count up.
  uint32_t starChainCount = 0;
  float starChainTime = -1e30f;
  ShortcutGatePass shortcutPass;

private:
  static inline uint32_t s_linkSerial = 0;
};

// Hands perk event id {id, entrant, none} to the entrant's perk machine; nothing without an entrant.
inline void postPerkEvent(Entrant* entrant, int32_t id) {
  if (entrant != nullptr) entrant->perkMachine.handleEvent(PerkEvent{id, entrant, nullptr});
}

// Every entrant of the race, in the order the entrants system lists them (until it lands: those
// added here).
class EntrantIterator {
public:
  static void add(Entrant* entrant);
  static void remove(Entrant* entrant);
  static EntrantIterator begin() { return EntrantIterator(); }
  // The first entrant whose viewportMask has bit v; null for v >= 32 or when none has it.
  static Entrant* findInViewport(uint32_t v);
  // The entrant at the iterator, null past the end.
  Entrant* get() const;
  void next() { ++m_index; }

private:
  uint32_t m_index = 0;
};
