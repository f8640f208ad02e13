// The gates' shared rules: prices, refunds, tallies and the leader watch.
#include "race/objects/gate_support.h"

#include "base/core/kt_log.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/entrant.h"
#include "race/modes/race_mode_support.h"
#include "track/race_track_object.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The lists already reported as too short (a log line each, not one a frame).
constexpr uint32_t kGateWarnedLists = 16;
const GameValueEntry* g_gateWarned[kGateWarnedLists] = {};
uint32_t g_gateWarnedCount = 0;

// Lists are told apart by address, and null counts as one too, so all kinds without a list share a
// single warning.
bool gateWarnOnce(const GameValueEntry* list) {
  for (uint32_t i = 0; i < g_gateWarnedCount; ++i)
    if (g_gateWarned[i] == list) return false;
  if (g_gateWarnedCount < kGateWarnedLists) g_gateWarned[g_gateWarnedCount++] = list;
  return true;
}

// The record the bus carries for a purchase: the buyer.
struct GatePurchaseRecord {
  // The header has to stay the first member: postPurchase() hands the bus a pointer to it together
  // with the size of the whole record.
  MessageRecord header;
  Entrant* entrant;
};
} // namespace

bool GateSupport::isChallenge() {
  const RaceManagerSystem* race = RaceModeSupport::raceManager();
  return race != nullptr && race->raceMode != nullptr && std::strcmp(race->raceMode, "Challenge") == 0;
}

uint32_t GateSupport::priceIndex() {
  // An active session or a challenge uses fixed index 3 and ignores the cup, so peers in a session
  // do not depend on their own cup state.
  if (NetworkMessaging::get().isSessionActive() || isChallenge()) return 3;
  const UiFlowManager* flow = UiFlowManager::instance();
  const CupDatabaseEntry* cup = flow != nullptr ? flow->currentCup() : nullptr;
  if (cup == nullptr || cup->gateTier == nullptr || cup->gateTier->value == nullptr) return 0;
  const int32_t tier = GameValueInt::read(cup->gateTier->value);
  // A tier of zero or below becomes index 0. One that is too high passes through and is caught by
  // priceAt().
  return tier > 0 ? static_cast<uint32_t>(tier) : 0;
}

int32_t GateSupport::priceAt(const GameValueEntry* list, uint32_t index, const char* who) {
  const KtVector<int32_t>* prices = list != nullptr ? GameValueIntList::getList(list->value) : nullptr;
  const uint32_t count = prices != nullptr ? prices->count() : 0;
  if (index < count) return (*prices)[index];
  // a cup's tier is data and kind 0 has no list: never read past the end
  if (gateWarnOnce(list))
    KtLog::warning("GAME", "%s: price index %u past a list of %u; %s\n", who, index, count, count != 0 ? "the last price" : "price 0");
  // With prices 10, 20 and 30, index 5 gives 30; a missing or empty list gives 0.
  return count != 0 ? (*prices)[count - 1] : 0;
}

uint32_t GateSupport::priceIndexSlot(int32_t price) {
  const GameValueEntry* entry = GameValueDatabase::findValue("gates.priceIndex");
  const KtVector<int32_t>* steps = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  if (steps == nullptr) return 0;
  // Only an exact match counts. A price that is not among the steps gives 0, the same as a match
  // on the first step.
  for (uint32_t i = 0; i < steps->count(); ++i)
    if ((*steps)[i] == price) return i;
  return 0;
}

uint32_t GateSupport::refund(Entrant& buyer, int32_t price, const char* chanceKey, const char* amountKey) {
  float chance = buyer.getPerkValue("refund.chance") + buyer.getPerkValue(chanceKey);
  // Written as a negated comparison so that a chance that is not a number also ends here.
  if (!(chance > 0.0f)) return 0;
  chance = std::min(chance, 100.0f);
  if (!(chance > Utils::randomFloat(0.0f, 100.0f))) return 0;
  // a multiple of the price would refund up to 100 times it: the amount is a share of it
  const float share = std::clamp(buyer.getPerkValue(amountKey), 0.0f, 1.0f);
  // Rounds to the nearest star, halves upwards: a price of 50 with a share of 0.25 is 12.5 and
  // refunds 13. A negative price counts as 0 and refunds nothing.
  const uint32_t amount = static_cast<uint32_t>(std::lround(static_cast<float>(std::max(price, 0)) * share));
  if (amount == 0) return 0;
  buyer.currencies.requestAward(RaceCurrencyWallet::kStars, amount);
  logCurrencyChange(&buyer, static_cast<int32_t>(amount), 8);
  return amount;
}

bool GateSupport::isAuthority() { return RaceModeSupport::isAuthority(NetworkMessaging::get()); }

int32_t GateSupport::leaderLap() {
  // Returning 0 on other peers makes lapToAnnounce() return 0 there too, so only the authority
  // starts a new tally lap.
  if (!isAuthority()) return 0;
  const Kart* leader = RaceModeSupport::leader();
  return leader != nullptr ? leader->getRacePosition().getLap() : 0;
}

uint32_t GateSupport::kartIndexOf(const Entrant* entrant) {
  return entrant != nullptr && entrant->kart != nullptr ? KartNetMessages::getKartNetIndex(entrant->kart) : 12;
}

void GateSupport::postPurchase(const char* name, Entrant* entrant) {
  GatePurchaseRecord record{{}, entrant};
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, name, sizeof(record));
}

void GateTally::addSale(uint32_t lap) {
  // A sale for a lap that has no record, such as one already shifted out, is not counted.
  for (uint32_t i = 0; i < count; ++i)
    if (records[i].lap == lap) {
      ++records[i].sales;
      return;
    }
}

bool GateTally::advanceTo(uint32_t lap) {
  if (count != 0 && newestLap() >= lap) return false;
  // Moves on by one lap per call however far ahead the target is: with 3 as the newest,
  // advanceTo(6) adds lap 4. An empty tally starts at lap 1.
  const uint32_t next = count != 0 ? newestLap() + 1 : 1;
  if (count == kRecords) {
    // A full tally drops its oldest lap by shifting the rest down, which keeps the records in lap
    // order with the newest last.
    for (uint32_t i = 1; i < kRecords; ++i) records[i - 1] = records[i];
    --count;
  }
  records[count++] = Record{next, 0};
  return true;
}

uint32_t GateTallyState::lapToAnnounce() const {
  const int32_t lap = GateSupport::leaderLap();
  // Laps are announced one at a time so that none is skipped: with tallyLap 2 and the leader on
  // lap 5 the answer is 3. 0 means nothing to announce.
  return lap >= 1 && tallyLap < static_cast<uint32_t>(lap) ? tallyLap + 1 : 0;
}

void GateSupport::advanceTallies(GateTallyState& state, const RaceTrackObjectList& controls, GateTally* (*tallyOf)(RaceTrackObject*)) {
  // A null cursor means starting from the head. Each call visits at most four controls, so ten
  // take three calls, and the control under the cursor has to stay in the list between them.
  auto* at = state.tallyCursor != nullptr ? static_cast<RaceTrackObject*>(state.tallyCursor) : controls.head();
  for (uint32_t visited = 0; at != nullptr && visited < 4; ++visited) {
    if (GateTally* tally = tallyOf(at)) (void)tally->advanceTo(state.tallyLap);
    at = at->nextInList();
  }
  state.tallyCursor = at;
  // Reaching the end leaves the cursor null, ready for the next walk, and only then does the state
  // return to watching.
  if (at != nullptr) return;
  state.tallyState = GateTallyState::kWatching;
  state.tallyTimer = 0.0f;
}
