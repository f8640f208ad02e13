// What purchase and shortcut gates share: the price index and the price lists, the refund perk,
// the per-lap sales tally, the leader watch that starts a new tally lap, and the currency log.
#pragma once

#include "progression/entrants/currency_change_log.h"

#include <cstdint>

class Entrant;
class Kart;
struct GameValueEntry;

namespace GateSupport {
// The analytics' currency code of race stars in a purchase report (the coins).
constexpr int kAnalyticsCoins = 1;
// 3 in a network session or in "Challenge"; otherwise the current cup's "gateTier" (0 without).
uint32_t priceIndex();
bool isChallenge();
// list[index] of an int list; past its end the last entry and 0 for an empty or missing list,
// logged once per list (who names it in the line).
int32_t priceAt(const GameValueEntry* list, uint32_t index, const char* who);
// The position of price in "gates.priceIndex" (0 when absent).
uint32_t priceIndexSlot(int32_t price);
// The refund perk of one sale: chance = "refund.chance" + chanceKey (percent, capped at 100);
// refund = round(price x clamp(amountKey, 0, 1)). Awarded and logged; the refund (0 none).
uint32_t refund(Entrant& buyer, int32_t price, const char* chanceKey, const char* amountKey);
// The authority's leader lap (the kart with none ahead): 0 on a session client or without one.
int32_t leaderLap();
// The authority, or this device alone.
bool isAuthority();
// The kart network index of the entrant's kart; none (12) without.
uint32_t kartIndexOf(const Entrant* entrant);
// "GATEPURCHASED" and the like: the bus record with the buyer's pointer as payload.
void postPurchase(const char* name, Entrant* entrant);
} // namespace GateSupport

// Up to five {lap, sales} records, oldest first.
struct GateTally {
  static constexpr uint32_t kRecords = 5;
  struct Record {
    uint32_t lap = 0;
    uint32_t sales = 0;
  };
  // One sale on the record of lap; nothing when none matches.
  void addSale(uint32_t lap);
  // A record for the lap after the newest (1 when empty) when the newest is below lap; true then.
  bool advanceTo(uint32_t lap);
  uint32_t newestLap() const { return count != 0 ? records[count - 1].lap : 0; }
  void clear() { count = 0; }

  Record records[kRecords];
  uint32_t count = 0;
};

// The tally walk both gate managers run: the state, its timer, the leader lap being tallied and
// the cursor into the track-ordered controls.
struct GateTallyState {
  enum State : uint32_t { kStart = 0, kAdvancing = 1, kWatching = 2 };
  void startLap(uint32_t lap) {
    tallyState = kAdvancing;
    tallyTimer = 0.0f;
    tallyLap = lap;
  }
  void reset() {
    tallyState = kStart;
    tallyLap = 0;
    tallyCursor = nullptr;
  }
  // The lap message to send when the leader is on a lap past the tally's; 0 none.
  uint32_t lapToAnnounce() const;

  uint32_t tallyState = kStart;
  float tallyTimer = 0.0f;
  uint32_t tallyLap = 0;
  void* tallyCursor = nullptr;  // a RaceTrackObject of the controls' list; null: from the head
};

class RaceTrackObject;
class RaceTrackObjectList;

namespace GateSupport {
// One advance step: from the cursor (or the head) at most four controls in track order, each
// behind the tally lap gaining a record; the walk's end returns the state to watching.
void advanceTallies(GateTallyState& state, const RaceTrackObjectList& controls, GateTally* (*tallyOf)(RaceTrackObject*));
} // namespace GateSupport
