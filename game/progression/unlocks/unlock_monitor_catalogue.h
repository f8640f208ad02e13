// The 72 unlock monitors the game data names, registered with the unlock system in their fixed
// order, and what they share: the events they hear, their own words in the racers' counter rows,
// and the reads of the race they make (the racer of a kart, the racer at a slot, the race time,
// the track's row, the standings, the lead player).
#pragma once

#include "progression/unlocks/unlock_entry.h"
#include "progression/unlocks/unlock_monitor.h"

#include <cstdint>

class Entrant;
class Kart;
class Player;
class UnlockSystem;

// X(name, class), in registration order.
#define UNLOCK_MONITOR_CATALOGUE(X)                                                                                    \
  X("Kart Position", KartPositionMonitor)                                                                              \
  X("Honk Horn", HonkHornMonitor)                                                                                      \
  X("Weapon Hit Count Reset", WeaponHitCountResetMonitor)                                                              \
  X("Weapon Hit Count", WeaponHitCountMonitor)                                                                         \
  X("Powerup Use", PowerupUseMonitor)                                                                                  \
  X("Race_State", RaceStateMonitor)                                                                                    \
  X("Nemesis", NemesisMonitor)                                                                                         \
  X("Opponent_Lapped", OpponentLappedMonitor)                                                                          \
  X("Overtake", OvertakeMonitor)                                                                                       \
  X("Weapon Hit Extra", WeaponHitExtraMonitor)                                                                         \
  X("Slipstream", SlipstreamMonitor)                                                                                   \
  X("Boost", BoostMonitor)                                                                                             \
  X("Teleport", TeleportMonitor)                                                                                       \
  X("Altfire Hit", AltfireHitMonitor)                                                                                  \
  X("Kartcollision", KartcollisionMonitor)                                                                             \
  X("Pickup Receive", PickupReceiveMonitor)                                                                            \
  X("Damagestate", DamagestateMonitor)                                                                                 \
  X("Switchroute", SwitchrouteMonitor)                                                                                 \
  X("Multihit", MultihitMonitor)                                                                                       \
  X("Fuel", FuelMonitor)                                                                                               \
  X("Share", ShareMonitor)                                                                                             \
  X("Elimination", EliminationMonitor)                                                                                 \
  X("Tailgate", TailgateMonitor)                                                                                       \
  X("Timetrial", TimetrialMonitor)                                                                                     \
  X("Weapon Hit Opponent", WeaponHitOpponentMonitor)                                                                   \
  X("Last Hit", LastHitMonitor)                                                                                        \
  X("Reset", ResetMonitor)                                                                                             \
  X("Slowing Terrain", SlowingTerrainMonitor)                                                                          \
  X("Headache", HeadacheMonitor)                                                                                       \
  X("Defend", DefendMonitor)                                                                                           \
  X("Contended", ContendedMonitor)                                                                                     \
  X("Team Ranking", TeamRankingMonitor)                                                                                \
  X("Powerup Affect", PowerupAffectMonitor)                                                                            \
  X("Weapon Same", WeaponSameMonitor)                                                                                  \
  X("Points", PointsMonitor)                                                                                           \
  X("Finish", FinishMonitor)                                                                                           \
  X("Championship Finish", ChampionshipFinishMonitor)                                                                  \
  X("Finish Multi", FinishMultiMonitor)                                                                                \
  X("Finish Info", FinishInfoMonitor)                                                                                  \
  X("Weapon Hit Conditional", WeaponHitConditionalMonitor)                                                             \
  X("Trap", TrapMonitor)                                                                                               \
  X("Hazard", HazardMonitor)                                                                                           \
  X("Gate", GateMonitor)                                                                                               \
  X("Cumulated Points", CumulatedPointsMonitor)                                                                        \
  X("Safety Car", SafetyCarMonitor)                                                                                    \
  X("Distance Driven", DistanceDrivenMonitor)                                                                          \
  X("Jump", JumpMonitor)                                                                                               \
  X("Chain Boost", ChainBoostMonitor)                                                                                  \
  X("Chain Hit", ChainHitMonitor)                                                                                      \
  X("Position Time", PositionTimeMonitor)                                                                              \
  X("Gate Time", GateTimeMonitor)                                                                                      \
  X("Driver Level", DriverLevelMonitor)                                                                                \
  X("License", LicenseMonitor)                                                                                         \
  X("Item Bought", ItemBoughtMonitor)                                                                                  \
  X("Gate Purchased", GatePurchasedMonitor)                                                                            \
  X("Stars Picked Up", StarsPickedUpMonitor)                                                                           \
  X("Damage", DamageMonitor)                                                                                           \
  X("PlayAssist", PlayAssistMonitor)                                                                                   \
  X("Perk", PerkMonitor)                                                                                               \
  X("Difficulty", DifficultyMonitor)                                                                                   \
  X("CustomEvent", CustomEventMonitor)                                                                                 \
  X("AcquirePerk", AcquirePerkMonitor)                                                                                 \
  X("Liveries", LiveriesMonitor)                                                                                       \
  X("PlayerLevel", PlayerLevelMonitor)                                                                                 \
  X("BossBattle", BossBattleMonitor)                                                                                   \
  X("RaceFantasy", RaceFantasyMonitor)                                                                                 \
  X("StarRating", StarRatingMonitor)                                                                                   \
  X("DailyChallengeCompleted", DailyChallengeCompletedMonitor)                                                         \
  X("DriftBoostCharged", DriftBoostChargedMonitor)                                                                     \
  X("ShortcutGate", ShortcutGateMonitor)                                                                               \
  X("MatchingNationalDriver", MatchingNationalDriverMonitor)                                                           \
  X("VIP", VIPMonitor)

// The makers, one per class, defined beside their classes.
#define UNLOCK_MONITOR_MAKER_DECLARATION(Name, Class) UnlockEventMonitor* make##Class(UnlockSystem*, UnlockEntry*, uint32_t);
UNLOCK_MONITOR_CATALOGUE(UNLOCK_MONITOR_MAKER_DECLARATION)
#undef UNLOCK_MONITOR_MAKER_DECLARATION
#define UNLOCK_MONITOR_MAKER(Class)                                                                                    \
  UnlockEventMonitor* make##Class(UnlockSystem* system, UnlockEntry* entry, uint32_t row) {                          \
    return new Class(entry, system, row);                                                                              \
  }

struct UnlockMonitorCatalogueRow {
  const char* name;
  UnlockMonitorFactory make;
  const char* className;
};
constexpr uint32_t kUnlockMonitorCount = 72;
// The catalogue in registration order.
const UnlockMonitorCatalogueRow* unlockMonitorCatalogue();
// Registers the 72 names with system, in order.
void registerUnlockMonitors(UnlockSystem& system);

// The base of the catalogue's monitors: one or two events (channel 0, then 1) heard while the
// monitor is active, and typed reads and writes of its own words.
class UnlockCatalogueMonitor : public UnlockEventMonitor {
public:
  UnlockCatalogueMonitor(UnlockEntry* owner, UnlockSystem* unlocks, uint32_t row, const char* first,
                         const char* second = nullptr);
  ~UnlockCatalogueMonitor() override { deactivate(); }
  void subscribe() override;
  void unsubscribe() override;
  const char* eventName(uint32_t channel) const { return channel < 2 ? m_events[channel] : nullptr; }

protected:
  // A plain use of a parameter: its number, whatever its comparison.
  int32_t p(uint32_t i) const { return paramValues[i]; }
  EntrantUnlockCounters* own(const Entrant* racer) const { return isPlaced() ? countersOf(racer) : nullptr; }
  int32_t getInt(const Entrant* racer, const CounterSlotRef& ref, uint32_t i = 0) const;
  void setInt(const Entrant* racer, const CounterSlotRef& ref, uint32_t i, int32_t value);
  float getFloat(const Entrant* racer, const CounterSlotRef& ref, uint32_t i = 0) const;
  void setFloat(const Entrant* racer, const CounterSlotRef& ref, uint32_t i, float value);
  void clearWords(const Entrant* racer, const CounterSlotRef& ref, uint32_t n);
  // add 1 / withdraw (add 0) / set to b, for a racer with counters; nothing for others.
  void add(Entrant* racer, int32_t key) { addToCounter(racer, 1, key); }
  void withdraw(Entrant* racer, int32_t key) { addToCounter(racer, 0, key); }
  void setKey(Entrant* racer, int32_t key, bool on) { addToCounter(racer, on ? 1 : 0, key); }

private:
  const char* m_events[2];
};

// What the monitors read of the race and the players.
namespace unlock_monitors {
// Per-racer words a monitor keeps: one for each of the twelve roster slots.
constexpr uint32_t kSlots = 12;
// The whole part of a running total, negative totals giving 0.
int32_t wholePart(float total);
// A record of the size of R, else null (a short record is not read).
template <class R>
const R* recordAs(const MessageRecord* record) {
  return record != nullptr && record->size >= sizeof(R) ? reinterpret_cast<const R*>(record) : nullptr;
}
Entrant* racerOf(const Kart* kart);
bool hasCounters(const Entrant* racer);
int32_t idOf(const Entrant* racer);
// The roster slot 0-11, -1 for none.
int32_t slotOf(const Entrant* racer);
Entrant* racerAt(int32_t slot);
uint32_t racerCount();
float raceTime();
// The current track's row in the tracks table, -1 when it has none.
int32_t trackIndex();
int32_t raceMode();
int32_t flowState();
// The racer's kart's race position, 0 the leader.
int32_t racePosition(const Entrant* racer);
// The stored kind passes kind: any (-1), the kind itself, or its triple.
bool kindPasses(int32_t stored, int32_t kind);
inline int32_t partnerOf(int32_t n) { return (n & 1) == 0 ? n + 1 : n - 1; }
Player* leadPlayer();
Entrant* leadRacer();
Entrant* racerOfPlayer(const Player* player);
uint32_t localPlayerCount();
bool isLocalRacer(const Entrant* racer);
// The race's finishing order: count, racer and finishing time of record i (position i + 1).
uint32_t standingsCount();
Entrant* standingsRacer(uint32_t i);
float standingsTime(uint32_t i);
} // namespace unlock_monitors
