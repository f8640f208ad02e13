// The points-gate race system: gate list, multiplier chains, stars and the gates' messages.
#include "race/modes/race_system_points_gate.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/comb_sort.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/modes/points_gate.h"
#include "race/modes/points_gate_component.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_mode_support.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/utils/utils_text.h"
#include "world/kt_game_object_builder_module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Runs the gates mode by splitting decisions from their effects: the host picks stars, expired
// multipliers and answers to touches, and sends the first two as messages; the message handlers
// then change the gates and chains on each peer that hears them. Two sets of shared state carry
// the work, the gate list and one chain record per kart index. Placed gates need make, initialise,
// postInitialise and activate to have run, in that order, before onRaceActivate measures and sorts
// the list. The gate pointers are borrowed, so clearing the list deletes no gate.
KT_DEFINE_TYPE(RaceSystemPointsGate, "PointsGates", &RaceGameSubsystem::s_typeInfo);

namespace {
// In the order of m_events: the first goes to onRaceRestart, the other two to onRaceEnd.
const char* const kGateEvents[3] = {"RACE_FLOW_RESTART", "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT"};

// The range 0 to 11 is that of kartChains, so the 12 here must stay equal to kMaxKarts.
bool validKart(const Kart* kart) { return kart != nullptr && kart->getIndex() >= 0 && kart->getIndex() < 12; }

void setVfxKinds(bool on) {
  RaceSystemVFXSpawner* vfx = RaceSystemVFXSpawner::get();
  for (uint32_t kind = 2; kind <= 6 && vfx != nullptr; ++kind) {
    vfx->kindEnabled[kind] = on ? 1 : 0;
  }
}

TrackSpace* mainSpace() {
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  return system != nullptr ? system->getTrackSpace(0) : nullptr;
}
} // namespace

// shutdown may have run already; the cleared m_defs and m_registered then keep the factory and the
// handlers from being unregistered twice.
RaceSystemPointsGate::~RaceSystemPointsGate() { (void)shutdown(); }

GameSubsystem* RaceSystemPointsGate::make(KtIAllocPool* heap) {
  RaceSystemPointsGate* system = ktPoolNew<RaceSystemPointsGate>(heap);
  // Kept for postInitialise, which hands it to the gate factory and registers no factory without
  // it.
  if (system != nullptr) system->m_heap = heap;
  return system;
}

// Falls back to the process's messaging on first use. One given through setNetwork must be in
// place before initialise and stay, because shutdown unregisters the handlers from the router of
// whichever is held then.
NetworkMessaging& RaceSystemPointsGate::network() {
  if (m_network == nullptr) m_network = &NetworkMessaging::get();
  return *m_network;
}

bool RaceSystemPointsGate::authority() { return RaceModeSupport::isAuthority(network()); }

KtErrorCode RaceSystemPointsGate::initialise() {
  if (m_registered) return 0;
  using Handler = NetworkMessageRouter::Handler;
  // The order is that of the message numbers: handler i hears kGateTouched + i, so with
  // kGateTouched at 72 the fourth, onStarPlaced, hears 75. A new message needs its handler at the
  // matching place.
  const Handler handlers[4] = {Handler::fromMember(this, &RaceSystemPointsGate::onGateTouched),
                               Handler::fromMember(this, &RaceSystemPointsGate::onGateScored),
                               Handler::fromMember(this, &RaceSystemPointsGate::onMultiplierLost),
                               Handler::fromMember(this, &RaceSystemPointsGate::onStarPlaced)};
  NetworkMessageRouter& router = network().router();
  for (uint32_t i = 0; i < 4; ++i) {
    if (KtErrorCode code = router.registerHandler(RaceModeMessage::kGateTouched + i, handlers[i])) {
      // Takes back the handlers registered before the refusal: if i is 2, messages 0 and 1 are
      // dropped again. m_registered stays false, so initialise can be tried anew and shutdown
      // leaves the router alone.
      for (uint32_t j = 0; j < i; ++j) router.unregisterHandler(RaceModeMessage::kGateTouched + j);
      return KT_FAIL(code, "RaceSystemPointsGate: cannot hear message %u", RaceModeMessage::kGateTouched + i);
    }
  }
  m_registered = true;
  return 0;
}

KtErrorCode RaceSystemPointsGate::postInitialise() {
  KtGameObjectDefinitions* defs = owner != nullptr && owner->getKtGameObjectBuilderModule() != nullptr
                                      ? owner->getKtGameObjectBuilderModule()->getDefinitions()
                                      : nullptr;
  if (defs == nullptr || m_heap == nullptr) return 0;  // no placed gates without the game's definitions
  if (KtErrorCode code = PointsGateFactory::registerFactory(*defs, m_heap, this)) return code;
  // Set only once the factory is in, since shutdown takes a non-null m_defs as the sign that there
  // is one to unregister.
  m_defs = defs;
  return 0;
}

KtErrorCode RaceSystemPointsGate::shutdown() {
  // The drivers' view holds a pointer to m_aiObjects, a member of this object, so it has to let go
  // before the object is destroyed.
  showToDrivers(false);
  if (m_defs != nullptr) PointsGateFactory::unregisterFactory(*m_defs);
  m_defs = nullptr;
  RaceModeSupport::unsubscribe(m_events, 3);
  if (m_registered)
    for (uint32_t i = 0; i < 4; ++i) network().router().unregisterHandler(RaceModeMessage::kGateTouched + i);
  m_registered = false;
  gates.clear();
  return 0;
}

void RaceSystemPointsGate::activate() {
  PointsGateTuning& t = tuning;
  t.pointAllocation = RaceModeSupport::readInt("gates.pointAllocation");
  t.activationTime = RaceModeSupport::readFloat("gates.gate_activation_time");
  t.pointsForStar = RaceModeSupport::readInt("gates.star.pointsForStar");
  t.starsUseMultiplier = RaceModeSupport::readBool("gates.star.starsUseMultiplier");
  t.lastKartDistance = RaceModeSupport::readFloat("kart_global.race.12th_pos_min_distance_to_score");
  for (uint32_t i = 0; i < 3; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "gates.colours.colour_%u", i);
    const GameValueEntry* entry = GameValueDatabase::findValue(name);
    const uint32_t* colour = GameValueColour::getColour(entry != nullptr ? entry->value : nullptr);
    // A missing entry, or one that holds no colour, leaves 0.
    t.colours[i] = colour != nullptr ? *colour : 0u;
  }
  t.minimumTimeBetweenGates = RaceModeSupport::readFloat("gates.minimum_time_between_gates");
  t.starMultiplierIncrease = RaceModeSupport::readInt("gates.star.multiplyer_increase_for_star");
  t.multiplierTime50 = RaceModeSupport::readFloat("gates.multiplier_time.class_50");
  t.multiplierTime150 = RaceModeSupport::readFloat("gates.multiplier_time.class_150");
  t.minStars = RaceModeSupport::readInt("gates.star.minStarsPerGroup");
  t.maxStars = RaceModeSupport::readInt("gates.star.maxStarsPerGroup");
  t.minFrequency = RaceModeSupport::readInt("gates.star.minSpawnFrequency");
  t.maxFrequency = RaceModeSupport::readInt("gates.star.maxSpawnFrequency");
  t.leadKartOffset = RaceModeSupport::readFloat("gates.star.leadKartOffset");
}

// Appends without sorting or measuring; onRaceActivate does both, so gates belong in the list
// before it runs. The pointer is kept as it is, and the gate must be unregistered before it is
// destroyed while still listed.
KtErrorCode RaceSystemPointsGate::registerGate(PointsGate* gate) {
  KT_FAIL_IF(gate == nullptr, KtErr::kInvalid, "RaceSystemPointsGate: no gate to register");
  gates.push_back(gate);
  return 0;
}

// A gate that outlives onRaceDeactivate gets kNotFound here, as the list was emptied there.
KtErrorCode RaceSystemPointsGate::unregisterGate(PointsGate* gate) {
  const auto at = std::find(gates.begin(), gates.end(), gate);
  KT_FAIL_IF(at == gates.end(), KtErr::kNotFound, "RaceSystemPointsGate: gate not listed");
  gates.erase(at);
  if (gates.empty()) gates.shrink_to_fit();
  return 0;
}

// A linear search in list order; if two gates shared an id, the first would take all the messages.
// Null for an unknown id is an expected answer that the handlers test for.
PointsGate* RaceSystemPointsGate::findGate(int32_t gateId) const {
  for (PointsGate* gate : gates)
    if (gate->gateId == gateId) return gate;
  return nullptr;
}

// The range check for kartChains lives here, so callers need only test for null.
GateChainRecord* RaceSystemPointsGate::chainOf(const Kart* kart) { return validKart(kart) ? &kartChains[kart->getIndex()] : nullptr; }

const GateChainRecord* RaceSystemPointsGate::chainOf(const Kart* kart) const {
  return validKart(kart) ? &kartChains[kart->getIndex()] : nullptr;
}

// 0 means either a kart without a record or one that has hit no gate since the last reset; a kart
// whose chain was lost has 1.
int32_t RaceSystemPointsGate::getMultiplier(const Kart* kart) const {
  const GateChainRecord* chain = chainOf(kart);
  return chain != nullptr ? chain->multiplier : 0;
}

float RaceSystemPointsGate::getMultiplierTimeLeft(const Kart* kart) const {
  const GateChainRecord* chain = chainOf(kart);
  return chain != nullptr ? std::fmax(0.0f, chain->multiplierExpiry - RaceModeSupport::raceTime()) : 0.0f;
}

float RaceSystemPointsGate::getMultiplierTime(const Kart* kart) const {
  const float blend = kart != nullptr ? kart->getParameters().classBlend : 0.0f;
  return tuning.multiplierTime50 + blend * (tuning.multiplierTime150 - tuning.multiplierTime50);
}

// Colour indices run from 0 to 2, so 3 can't be mistaken for a gate's colour.
int32_t RaceSystemPointsGate::getLastGateColour(const Kart* kart) const {
  const GateChainRecord* chain = chainOf(kart);
  return chain != nullptr && chain->recentGates[0] != nullptr ? chain->recentGates[0]->colourIndex : 3;
}

// A gate scores again only after three other hits have pushed it out of the record: after A, B, C
// the record is C, B, A and A is refused; a hit on D makes it D, C, B and A counts again. The
// cooldown isn't looked at here.
int32_t RaceSystemPointsGate::canScoreGate(const Kart& kart, const PointsGate* gate) const {
  const GateChainRecord* chain = chainOf(&kart);
  if (chain == nullptr) return 0;
  for (const PointsGate* recent : chain->recentGates)
    if (recent != nullptr && recent == gate) return 0;
  return 1;
}

// Works out the outcome without changing the chain; recordGateHit or loseMultiplier stores it. The
// same colour in time steps up by one, 3 to 4, and stays at 5 once there. The same colour too late
// gives 1 with multiplierReset 0, while another colour, or no earlier gate, gives 1 with
// multiplierReset 1.
int32_t RaceSystemPointsGate::nextMultiplier(const Kart& kart, const PointsGate& gate, uint8_t& multiplierReset, float& timeLeft) const {
  multiplierReset = 0;
  timeLeft = 0.0f;
  const GateChainRecord* chain = chainOf(&kart);
  if (chain != nullptr && chain->recentGates[0] != nullptr && chain->recentGates[0]->colourIndex == gate.colourIndex) {
    timeLeft = std::fmax(0.0f, chain->multiplierExpiry - RaceModeSupport::raceTime());
    if (!(timeLeft > 0.0f)) return 1;
    return chain->multiplier < kMaxMultiplier ? chain->multiplier + 1 : chain->multiplier;
  }
  multiplierReset = 1;
  return 1;
}

void RaceSystemPointsGate::recordGateHit(Kart& kart, PointsGate* gate, int32_t multiplier) {
  GateChainRecord* chain = chainOf(&kart);
  if (chain == nullptr) return;
  // Shifted from the oldest end; copying in the other order would spread the newest gate over all
  // the entries.
  chain->recentGates[2] = chain->recentGates[1];
  chain->recentGates[1] = chain->recentGates[0];
  chain->recentGates[0] = gate;
  chain->multiplier = multiplier;
  // Each hit starts the full time afresh; what was left of the old time is not added.
  chain->multiplierExpiry = RaceModeSupport::raceTime() + getMultiplierTime(&kart);
  chain->multiplierRunning = 1;
  postPerkEvent(kart.getEntrant(), multiplier == 1 ? 64 : 65);
}

// Ends a chain in one of two ways. With a gate, that gate is recorded and opens a new chain at 1
// with a full timer; with null, as onMultiplierLost calls it, the timer stops and the recent gates
// stay, so the last colour and the gates barred from scoring are kept.
void RaceSystemPointsGate::loseMultiplier(Kart& kart, PointsGate* gate) {
  GateChainRecord* chain = chainOf(&kart);
  if (chain == nullptr) return;
  if (gate != nullptr) {
    chain->recentGates[2] = chain->recentGates[1];
    chain->recentGates[1] = chain->recentGates[0];
    chain->recentGates[0] = gate;
  }
  // Copies the multiplier before it drops to 1 below, so listeners learn what was lost: a chain at
  // 4 reports 4.
  struct {
    MessageRecord header;
    Kart* kart;
    int32_t lost;
  } lost{{}, &kart, chain->multiplier};
  RaceModeSupport::post(lost, "GATEMULTIPLIERLOST");
  chain->multiplier = 1;
  if (gate != nullptr) {
    chain->multiplierExpiry = RaceModeSupport::raceTime() + getMultiplierTime(&kart);
    chain->multiplierRunning = 1;
    postPerkEvent(kart.getEntrant(), 66);
    postPerkEvent(kart.getEntrant(), 64);
  } else {
    // Keeps expireMultipliers from reporting the same chain again on the next frame, as its expiry
    // stays in the past.
    chain->multiplierRunning = 0;
    postPerkEvent(kart.getEntrant(), 66);
  }
}

void RaceSystemPointsGate::addPoints(Kart& kart, int32_t points) { RaceModeSupport::addPoints(kart.getEntrant(), points); }

// Leaves starCountdown as it is, so a restart goes on with the running count; onRaceDeactivate
// zeroes it.
void RaceSystemPointsGate::reset() {
  for (PointsGate* gate : gates) gate->reset();
  for (GateChainRecord& chain : kartChains) chain = GateChainRecord();
  starCursor = 0;
}

void RaceSystemPointsGate::showToDrivers(bool on) {
  KartSystem* karts = KartSystem::get();
  if (karts == nullptr) return;
  if (!on) return karts->getAIView().removeObjectSource(&m_aiObjects);
  // A full view is only logged: the race goes on, without the drivers seeing the gates.
  if (!karts->getAIView().addObjectSource(&m_aiObjects)) KtLog::outputArgs("GAME", "Gates: the drivers' view has no room for the gates\n");
}

void RaceSystemPointsGate::onRaceActivate() {
  reset();
  showToDrivers(true);
  RaceModeSupport::subscribe(m_events, kGateEvents, 3, "RaceSystemPointsGate");
  setVfxKinds(true);
  // The distances must be set before sortGates, which orders by them, and placeStars compares them
  // with the leader's. Without a main track space the gates keep the distances they had.
  if (TrackSpace* space = mainSpace())
    for (PointsGate* gate : gates) gate->trackDistance = space->getTrackDistance(gate->transform, nullptr);
  sortGates();
}

void RaceSystemPointsGate::onRaceDeactivate() {
  showToDrivers(false);
  setVfxKinds(false);
  RaceModeSupport::unsubscribe(m_events, 3);
  // Comes before the list is cleared, since reset reaches the gates through it; it also drops the
  // gate pointers in the chains.
  reset();
  starCountdown = 0;
  gates.clear();
  gates.shrink_to_fit();
}

// Comb sort by track distance, so every peer walks the gates in the same order.
void RaceSystemPointsGate::sortGates() {
  combSort(gates.data(), static_cast<uint32_t>(gates.size()),
           [](const PointsGate* a, const PointsGate* b) { return a->trackDistance > b->trackDistance; });
}

void RaceSystemPointsGate::onRaceRestart(MessageRecord*) {
  for (PointsGate* gate : gates) gate->reset();
  reset();
}

void RaceSystemPointsGate::onRaceEnd(MessageRecord*) { reset(); }

KtErrorCode RaceSystemPointsGate::update(float dt) {
  for (PointsGate* gate : gates) gate->update(dt);
  // Gates are updated on every peer; stars and expiry are left to the host, whose messages bring
  // the others along.
  if (!authority()) return 0;
  const Kart* leader = RaceModeSupport::leader();
  const TrackSpace* space = mainSpace();
  const float lapLength = space != nullptr ? space->getVolumeListLength(TrackSpaceVolumeList::kMain, 0) : 0.0f;
  // Without a leader the window opens at -1, just before distance 0. Without a track space the lap
  // length is 0, which stops placeStars from wrapping.
  placeStars(leader != nullptr ? leader->getRacePosition().raceDistance : -1.0f, lapLength);
  expireMultipliers(dt);
  return 0;
}

// Looks at the gates between the leader and leadKartOffset ahead, then once more from the start of
// the lap if the window passes its end. With the leader at 950, an offset of 100 and a lap of
// 1000, the passes cover 950 to 1050 and 0 to 50, before any widening.
void RaceSystemPointsGate::placeStars(float leaderDistance, float lapLength) {
  float windowEnd = leaderDistance + tuning.leadKartOffset;
  for (;;) {
    PointsGate* collected[64];
    int32_t count = 0, starred = 0;
    for (uint32_t i = starCursor; i < gates.size(); ++i) {
      PointsGate* gate = gates[i];
      // The 64 is the size of collected. Gates beyond it don't move starCursor, so the next scan
      // can still take them.
      if (gate->trackDistance < leaderDistance || gate->trackDistance > windowEnd || count == 64) continue;
      // The first gate found widens the window by 10, once per pass, so that gates close behind it
      // are collected together: with the end at 500 and a gate at 498, one at 503 still joins.
      if (count == 0) windowEnd += 10.0f;
      collected[count++] = gate;
      starCursor = i + 1;
      starred += gate->hasStar != 0 ? 1 : 0;
    }
    // The countdown is in gates, not seconds.
    starCountdown -= count;
    if (starCountdown < 1) {
      // The draw is per full three gates, less the stars already there: 7 gates, a draw of 2 and 1
      // star give 2 * 2 - 1 = 3 tries. Fewer than three gates give none. It is an upper limit, as
      // a try that lands on a starred gate is spent.
      const int32_t n = Utils::randomInt(tuning.minStars, tuning.maxStars) * (count / 3) - starred;
      for (int32_t k = 0; k < n && count > 0; ++k) {
        PointsGate* gate = collected[Utils::randomInt(0, count)];
        if (gate->hasStar != 0) continue;
        RaceModeMessage message(RaceModeMessage::kStarPlaced);
        message.gateId = gate->gateId;
        // The star itself is set by onStarPlaced when the message arrives, on the host as on the
        // other peers.
        network().sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
      }
      // Drawn in threes of gates: a draw of 4 waits for 12 gates.
      starCountdown = Utils::randomInt(tuning.minFrequency, tuning.maxFrequency) * 3;
    }
    // Written as negated comparisons so that a NaN length or distance also ends the loop.
    if (!(windowEnd > lapLength) || !(lapLength > 0.0f)) return;
    starCursor = 0;
    windowEnd -= lapLength;
    leaderDistance = 0.0f;
  }
}

void RaceSystemPointsGate::expireMultipliers(float dt) {
  const float now = RaceModeSupport::raceTime();
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    GateChainRecord* chain = chainOf(it.current);
    if (chain == nullptr) continue;
    chain->gateCooldown = std::fmax(0.0f, chain->gateCooldown - dt);
    // The running flag matters for a fresh record: its expiry of 0 has passed already, yet there
    // is no chain to lose.
    if (chain->multiplierExpiry - now > 0.0f || chain->multiplierRunning == 0) continue;
    // Reported once: the handler clears the running flag at once (local delivery).
    RaceModeMessage message(RaceModeMessage::kMultiplierLost);
    // Peers are told the net index, which the handlers turn back into a kart, and not the index
    // used for kartChains.
    message.kartIndex = KartNetMessages::getKartNetIndex(it.current);
    network().sendToAll(message.header.id, RaceModeMessages::encode(message), RaceModeMessage::kChannel, true);
  }
}

void RaceSystemPointsGate::onGateTouched(const NetworkMessage& received) {
  RaceModeMessage message;
  // Only the host acts on a touch; other peers drop the message.
  if (RaceModeMessages::decode(received, message) != 0 || !authority()) return;
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  PointsGate* gate = findGate(message.gateId);
  if (kart != nullptr && gate != nullptr) gate->onKartTouched(*kart);
}

// No authority test here, unlike onGateTouched: each peer applies the host's result to its own
// chains and points. A kart or gate this peer doesn't know is skipped.
void RaceSystemPointsGate::onGateScored(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  PointsGate* gate = findGate(message.gateId);
  if (kart != nullptr && gate != nullptr) gate->applyScore(*kart, message);
}

void RaceSystemPointsGate::onMultiplierLost(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  // The null gate marks a chain that ran out, so no new one is started.
  if (Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex)) loseMultiplier(*kart, nullptr);
}

void RaceSystemPointsGate::onStarPlaced(const NetworkMessage& received) {
  RaceModeMessage message;
  if (RaceModeMessages::decode(received, message) != 0) return;
  if (PointsGate* gate = findGate(message.gateId)) gate->setStar();
}
