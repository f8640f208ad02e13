// The race set-up's records and read operations, its messages and their handlers, the local
// player's requests and the debug page.
#include "network/network_race_setup.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/network_race_field.h"
#include "framework/network_synchronized_clock.h"
#include "network/network_peer_address.h"
#include "network/network_race_setup_catalogue.h"
#include "network/network_race_setup_messages.h"
#include "network/network_session.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace network_race_setup {
namespace {
using SS = SlotStage;
using W = WireEntrant;
// The game host owns the race set-up, and the other peers hold copies of it. A local player's
// choice is sent to the host as a request; the host checks it, changes its entrants or event, and
// broadcasts the result, from which the others rebuild their state. Changes are announced through
// post, which publishes the field for the race before telling the message bus. The tables here fix
// the wire layout, so sender and receiver must use the same ones, looked up by message id through
// schemaOf.
const NetField g_bool[] = {netFieldBool(0), netFieldEnd()};
const NetField g_perk[] = {netFieldUInt(0, 0xffffffffu), netFieldEnd()};
// The number after each offset is the largest value the field may hold: a slot goes up to 12, a
// stage up to 2.
const NetField g_slotStage[] = {netFieldUInt(offsetof(SS, id), 255), netFieldUInt(offsetof(SS, slot), 12),
                                netFieldUInt(offsetof(SS, stage), 2), netFieldEnd()};
// Uses the same struct as the ready messages but leaves the stage off the wire.
const NetField g_slot[] = {netFieldUInt(offsetof(SS, id), 255), netFieldUInt(offsetof(SS, slot), 12), netFieldEnd()};
// Carries no slot, as progress concerns the whole field and not one entrant.
const NetField g_progressed[] = {netFieldUInt(offsetof(SS, id), 255), netFieldUInt(offsetof(SS, stage), 3), netFieldEnd()};
// The driver has the full 32-bit range here; the host checks it against the driver table on
// receipt.
const NetField g_driver[] = {netFieldUInt(offsetof(Driver, id), 255), netFieldUInt(offsetof(Driver, slot), 12),
                             netFieldUInt(offsetof(Driver, driver), 0xffffffffu), netFieldEnd()};
const NetField g_perks[] = {netFieldUInt(offsetof(Perks, id), 255), netFieldUInt(offsetof(Perks, slot), 12),
                            netFieldArray(offsetof(Perks, perks), g_perk, 3, sizeof(uint32_t)), netFieldEnd()};
// The value 3 can be sent although onVote counts only 0 to 2, so it works as no vote.
const NetField g_vote[] = {netFieldUInt(offsetof(Vote, id), 255), netFieldUInt(offsetof(Vote, slot), 12),
                           netFieldUInt(offsetof(Vote, vote), 3), netFieldEnd()};
// The whole array of 96 is described whatever the count; the count says how many of its flags mean
// something.
const NetField g_trackFlags[] = {netFieldUInt(offsetof(Flags, id), 255), netFieldUInt(offsetof(Flags, slot), 12),
                                 netFieldArray(offsetof(Flags, flags), g_bool, 96, 1), netFieldUInt(offsetof(Flags, count), 96),
                                 netFieldEnd()};
// Shares the Flags struct with the track flags but describes only its first 16 flags.
const NetField g_raceModeFlags[] = {netFieldUInt(offsetof(Flags, id), 255), netFieldUInt(offsetof(Flags, slot), 12),
                                    netFieldArray(offsetof(Flags, flags), g_bool, 16, 1),
                                    netFieldUInt(offsetof(Flags, count), 16), netFieldEnd()};
// One entrant as the host broadcasts it. The driver's limit of 64 is narrower than in a driver
// request, so the host must refuse larger ones before they get here.
const NetField g_wireEntrant[] = {netFieldUInt(offsetof(W, networkId), 65535),
                                  netFieldUInt(offsetof(W, slot), 12),
                                  netFieldBool(offsetof(W, ai)),
                                  netFieldArray(offsetof(W, ready), g_bool, 2, 1),
                                  netFieldBool(offsetof(W, veto)),
                                  netFieldUInt(offsetof(W, driver), 64),
                                  netFieldArray(offsetof(W, perks), g_perk, 3, sizeof(uint32_t)),
                                  netFieldUInt(offsetof(W, vote), 4),
                                  netFieldUInt(offsetof(W, gridSlot), 12),
                                  netFieldArray(offsetof(W, trackFlags), g_bool, 96, 1),
                                  netFieldUInt(offsetof(W, trackFlagCount), 96),
                                  netFieldArray(offsetof(W, raceModeFlags), g_bool, 16, 1),
                                  netFieldUInt(offsetof(W, raceModeFlagCount), 16),
                                  netFieldEnd()};
const NetField g_entrants[] = {netFieldUInt(offsetof(Entrants, id), 255),
                               netFieldList(offsetof(Entrants, list), g_wireEntrant, sizeof(W)), netFieldEnd()};
const NetField g_event[] = {netFieldUInt(offsetof(Event, id), 255), netFieldUInt(offsetof(Event, track), 256),
                            netFieldUInt(offsetof(Event, raceMode), 8), netFieldUInt(offsetof(Event, difficulty), 3),
                            netFieldPlain(NetField::kRaw64, offsetof(Event, value)), netFieldEnd()};
const NetField g_stage[] = {netFieldUInt(offsetof(Stage, id), 255), netFieldUInt(offsetof(Stage, stage), 3),
                            netFieldUInt(offsetof(Stage, deadline), 0xffffffffu), netFieldEnd()};
} // namespace

// Sending and reading both take the layout from here. An unknown id gives null, which
// onHostMessage takes as a reason to ignore the message.
const NetField* schemaOf(uint32_t id) {
  switch (id) {
  case NetworkRaceSetup::kReady:
  case NetworkRaceSetup::kNotReady: return g_slotStage;
  case NetworkRaceSetup::kDriver: return g_driver;
  case NetworkRaceSetup::kPerks: return g_perks;
  case NetworkRaceSetup::kVote: return g_vote;
  case NetworkRaceSetup::kTrackFlags: return g_trackFlags;
  case NetworkRaceSetup::kRaceModeFlags: return g_raceModeFlags;
  case NetworkRaceSetup::kEntrants: return g_entrants;
  case NetworkRaceSetup::kVeto:
  case NetworkRaceSetup::kUnveto: return g_slot;
  case NetworkRaceSetup::kEvent: return g_event;
  case NetworkRaceSetup::kStage: return g_stage;
  case NetworkRaceSetup::kProgressed: return g_progressed;
  default: return nullptr;
  }
}
} // namespace network_race_setup

namespace {
// The instance that get returns: the one from create, or else the first one constructed.
NetworkRaceSetup* g_raceSetup = nullptr;
using namespace_messages_marker = void;
} // namespace

namespace rs = network_race_setup;

// These methods pass straight through to the session; the set-up itself sees only the peers
// interface.
uint32_t NetworkRaceSetupSessionPeers::getPeerCount() const { return m_session->getPeerCount(); }
const NetworkSessionPeer& NetworkRaceSetupSessionPeers::getPeer(uint32_t i) const { return m_session->getPeer(i); }
const NetworkSessionPeer* NetworkRaceSetupSessionPeers::findPeerById(uint32_t networkId) const {
  return m_session->findPeerById(networkId);
}
const NetworkSessionPeer* NetworkRaceSetupSessionPeers::findSessionHostPeer() const { return m_session->findSessionHostPeer(); }
bool NetworkRaceSetupSessionPeers::isLocalPeerGameHost() const { return m_session->isLocalPeerGameHost(); }

NetworkRaceSetup::NetworkRaceSetup(NetworkRaceSetupPeers* peers, NetworkMessaging* messaging,
                                   const NetworkRaceSetupCatalogue* catalogue)
    : m_peers(peers), m_messaging(messaging),
      m_catalogue(catalogue != nullptr ? catalogue : &NetworkRaceSetupCatalogue::database()) {
  // -1 stands for no track and no race mode chosen yet.
  m_event.track = -1, m_event.raceMode = -1, m_event.difficulty = 1;
  m_now = clockNow();
  m_random.seed(KtClock::milliseconds());
  // Mixed with a constant so that the two generators, seeded at about the same moment, do not
  // produce the same sequence.
  m_eventRandom.seed(KtClock::milliseconds() ^ 0x5bd1e995u);
  // An instance built directly registers itself only if there is none yet; create replaces the
  // pointer in any case.
  if (g_raceSetup == nullptr) g_raceSetup = this;
  using Handler = NetworkMessageRouter::Handler;
  // The whole id range goes to one member. A failed registration is logged and the rest are still
  // tried.
  for (uint32_t id = kFirstMessage; id <= kLastMessage; ++id)
    if (m_messaging->router().registerHandler(id, Handler::fromMember(this, &NetworkRaceSetup::onRouted)) != 0)
      KtLog::warning("Network", "race set-up message %u not registered", id);
  // The bus is optional: without it the set-up still works, but hears no session changes.
  if (MessageSystem* bus = MessageSystem::get()) {
    m_sessionChanged.callback = MessageDelegate::Callback::fromMember(this, &NetworkRaceSetup::onBusSessionChanged);
    m_progressedSeen.callback = MessageDelegate::Callback::fromMember(this, &NetworkRaceSetup::onBusProgressed);
    if (bus->subscribe(NetworkSession::kSessionChangedEvent, &m_sessionChanged) != 0 ||
        bus->subscribe(kProgressedEvent, &m_progressedSeen) != 0)
      KtLog::warning("Network", "race set-up does not hear of the session");
  }
}

NetworkRaceSetup::~NetworkRaceSetup() {
  // The router's handlers point at this object, so they must go before it does.
  for (uint32_t id = kFirstMessage; id <= kLastMessage; ++id) m_messaging->router().unregisterHandler(id);
  if (g_raceSetup == this) g_raceSetup = nullptr;
}

NetworkRaceSetup* NetworkRaceSetup::create(KtIAllocPool* pool, NetworkRaceSetupPeers* peers, NetworkMessaging* messaging) {
  // The old instance has to go first. Its destructor unregisters handlers by id, and run later it
  // would remove those of the new one.
  destroy();
  NetworkRaceSetup* setup = ktPoolNew<NetworkRaceSetup>(pool, peers, messaging);
  if (setup == nullptr) {
    KtLog::warning("Network", "no room for the race set-up");
    return nullptr;
  }
  // The pool also marks the instance as made by create, which destroy relies on.
  setup->m_pool = pool;
  g_raceSetup = setup;
  return setup;
}

void NetworkRaceSetup::destroy() {
  // An instance without a pool belongs to whoever constructed it and is left alone.
  if (g_raceSetup == nullptr || g_raceSetup->m_pool == nullptr) return;
  ktPoolDelete(g_raceSetup->m_pool, g_raceSetup);
  g_raceSetup = nullptr;
}

NetworkRaceSetup* NetworkRaceSetup::get() { return g_raceSetup; }

uint32_t NetworkRaceSetup::clockNow() const {
  return m_clock != nullptr ? m_clock(m_clockContext) : NetworkSynchronizedClock::get().getTime();
}

void NetworkRaceSetup::setClock(ClockFn clock, void* context) {
  m_clock = clock, m_clockContext = context;
  // Read again at once, so that the time left is not worked out from the previous clock's time.
  m_now = clockNow();
}

void NetworkRaceSetup::seed(uint32_t fieldSeed, uint32_t eventSeed) {
  m_random.seed(fieldSeed);
  m_eventRandom.seed(eventSeed);
}

void NetworkRaceSetup::setStageTimes(uint32_t eventsAndEntrantsMs, uint32_t assistsMs) {
  // A separate flag, so that times of 0 also override the game values.
  m_stageTimesSet = true;
  m_eventsAndEntrantsMs = eventsAndEntrantsMs, m_assistsMs = assistsMs;
}

void NetworkRaceSetup::loadSettings() {
  // Keeps the entries, not their values: the time is read from the entry each time it is asked
  // for.
  m_eventsAndEntrantsTimer = GameValueDatabase::findValue(kEventsAndEntrantsTimer);
  m_assistsTimer = GameValueDatabase::findValue(kAssistsTimer);
}

namespace {
// Seconds to milliseconds: 30 gives 30000. A missing entry, a missing value and a number of 0 or
// less all give 0.
uint32_t timerMs(const GameValueEntry* entry) {
  if (entry == nullptr || entry->value == nullptr) return 0;
  const int32_t seconds = GameValueInt::read(entry->value, 0);
  return seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0u;
}
} // namespace

uint32_t NetworkRaceSetup::getEventsAndEntrantsTimeMs() const {
  return m_stageTimesSet ? m_eventsAndEntrantsMs : timerMs(m_eventsAndEntrantsTimer);
}

uint32_t NetworkRaceSetup::getAssistsTimeMs() const { return m_stageTimesSet ? m_assistsMs : timerMs(m_assistsTimer); }

int32_t NetworkRaceSetup::getSecondsRemaining() const {
  if (m_stage == kNetworkRaceSetupNone) return 0;
  const int64_t stageMs = m_stage == kNetworkRaceSetupEventsAndEntrants ? getEventsAndEntrantsTimeMs() : getAssistsTimeMs();
  // The unsigned difference read as signed survives the clock's wrap: with now at 4294967040 and a
  // deadline of 1000 it gives 1256 ms. A deadline already passed comes out negative.
  const int64_t left = static_cast<int32_t>(m_deadline - m_now);
  if (left < 0) return 0;
  // Never more than the stage's own length, and rounded down: 2999 ms shows as 2 seconds.
  return static_cast<int32_t>(std::min(stageMs, left) / 1000);
}

float NetworkRaceSetup::getTimeRemainingFraction() const {
  if (m_stage == kNetworkRaceSetupNone) return 0.0f;
  const int64_t stageMs = m_stage == kNetworkRaceSetupEventsAndEntrants ? getEventsAndEntrantsTimeMs() : getAssistsTimeMs();
  // A stage without a length would otherwise divide by zero.
  if (stageMs <= 0) return 0.0f;
  const int64_t left = std::max<int64_t>(static_cast<int32_t>(m_deadline - m_now), 0);
  // With a stage of 30000 ms and 12000 ms left the result is 0.4.
  const float fraction = static_cast<float>(std::min(stageMs, left)) / static_cast<float>(stageMs);
  return std::clamp(fraction, 0.0f, 1.0f);
}

// Returns the first entrant in the slot, or null. The pointer is into m_entrants, whose entries
// are overwritten when a new entrants message arrives.
const NetworkRaceSetupEntrant* NetworkRaceSetup::findEntrantBySlot(uint32_t slot) const {
  for (uint32_t i = 0; i < m_entrantCount; ++i)
    if (m_entrants[i].slot == slot) return &m_entrants[i];
  return nullptr;
}

NetworkRaceSetupEntrant* NetworkRaceSetup::firstWithSlot(uint32_t slot) {
  return const_cast<NetworkRaceSetupEntrant*>(findEntrantBySlot(slot));
}

uint32_t NetworkRaceSetup::countReady() const {
  // Ready flags exist for the two real stages only, so the stage must be ruled out before it is
  // used as an index.
  if (m_stage == kNetworkRaceSetupNone) return 0;
  uint32_t n = 0;
  // AI entrants count here if their flag is set, while countHumans leaves them out.
  for (uint32_t i = 0; i < m_entrantCount; ++i) n += m_entrants[i].ready[m_stage] ? 1 : 0;
  return n;
}

uint32_t NetworkRaceSetup::countHumans() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_entrantCount; ++i) n += m_entrants[i].ai ? 0 : 1;
  return n;
}

uint32_t NetworkRaceSetup::countVetoes() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_entrantCount; ++i) n += m_entrants[i].veto ? 1 : 0;
  return n;
}

bool NetworkRaceSetup::isHost() const { return m_messaging->isGameHost(); }

// The AI test is needed because an AI entrant carries a peer as well, which may be the local one.
// Null when the local player is not in the field, and the request methods then send nothing.
NetworkRaceSetupEntrant* NetworkRaceSetup::localHuman() {
  for (uint32_t i = 0; i < m_entrantCount; ++i)
    if (m_entrants[i].peer.isLocal && !m_entrants[i].ai) return &m_entrants[i];
  return nullptr;
}

void NetworkRaceSetup::publishField() const {
  NetworkRaceField& field = NetworkRaceField::get();
  // The field is rebuilt from nothing each time, so entrants that left do not linger.
  field.entrants.clear();
  field.peersWithoutGates.clear();
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    const NetworkRaceSetupEntrant& e = m_entrants[i];
    NetworkRaceField::Entrant entry;
    entry.slot = static_cast<int32_t>(e.slot);
    entry.driverIndex = static_cast<int32_t>(e.driver);
    // Network id 0 becomes 1, which keeps 0 free for an unknown sender.
    entry.peer = e.peer.networkId + 1;  // the messaging's peer ids
    entry.device = NetworkPeerAddress::key(e.peer.address);
    entry.local = e.peer.isLocal;
    entry.ai = e.ai;
    // Copies only the counted flags, so the vector's size carries the count.
    entry.trackFlags.assign(e.trackFlags, e.trackFlags + e.trackFlagCount);
    entry.raceModeFlags.assign(e.raceModeFlags, e.raceModeFlags + e.raceModeFlagCount);
    std::snprintf(entry.pictureName, sizeof(entry.pictureName), "%s", e.ai ? "" : e.peer.info.pictureUrl);
    // Lists the human players whose peer reports no active gates; AI entrants are left out.
    if (!e.ai && e.peer.info.gatesActive == 0) field.peersWithoutGates.push_back(entry.peer);
    field.entrants.push_back(entry);
  }
  field.event.track = m_event.track;
  field.event.raceMode = m_event.raceMode;
  field.event.seed = m_event.value;
}

void NetworkRaceSetup::post(const char* event, int32_t stage) {
  // Names compare by text: a constant's literal may differ between files.
  const bool progressed = std::strcmp(event, kProgressedEvent) == 0;
  if (std::strcmp(event, kEntrantsChangedEvent) == 0) ++m_entrantsChanges;
  else if (std::strcmp(event, kEventChangedEvent) == 0) ++m_eventChanges;
  // Published before the bus is told, so that a listener reading the field finds the new state.
  // Progress changes nothing in the field and skips this.
  if (!progressed) publishField();
  MessageSystem* bus = MessageSystem::get();
  if (progressed) {
    // Counted even when there is no bus to post on.
    ++m_progressions, m_lastProgressedStage = stage;
    ProgressedRecord record;
    record.stage = stage;
    // The size is that of the whole record and not just its header, so that the stage travels with
    // it.
    if (bus != nullptr) bus->post(&record.header, event, sizeof(record));
    return;
  }
  MessageRecord record;
  if (bus != nullptr) bus->post(&record, event, sizeof(record));
}

// Notes when progress was last announced; the debug page shows the time since.
void NetworkRaceSetup::onBusProgressed(MessageRecord*) { m_lastProgressMs = KtClock::milliseconds(); }

// Used for veto and its withdrawal, whose layout has no stage, so the stage is left at its
// default.
void NetworkRaceSetup::sendSlotMessage(uint32_t id, uint32_t slot) {
  rs::SlotStage message;
  message.id = id, message.slot = slot;
  m_messaging->sendToHost(id, NetFieldSchema::toBytes(&message, rs::schemaOf(id)), kChannel, true);
}

// The slot comes from the local player's entry, so nothing is sent before the host's entrants
// include that player.
void NetworkRaceSetup::sendStageMessage(uint32_t id, uint32_t stage) {
  NetworkRaceSetupEntrant* local = localHuman();
  if (local == nullptr) return;
  rs::SlotStage message;
  message.id = id, message.slot = local->slot, message.stage = stage;
  m_messaging->sendToHost(id, NetFieldSchema::toBytes(&message, rs::schemaOf(id)), kChannel, true);
}

void NetworkRaceSetup::setReady(int32_t stage) {
  // A request for a stage that is not the current one is dropped. Nothing changes locally either:
  // the flag turns when the host's entrants come back.
  if (stage != m_stage || stage == kNetworkRaceSetupNone) return;
  sendStageMessage(kReady, static_cast<uint32_t>(stage));
}

void NetworkRaceSetup::clearReady(int32_t stage) {
  if (stage != m_stage || stage == kNetworkRaceSetupNone) return;
  sendStageMessage(kNotReady, static_cast<uint32_t>(stage));
}

void NetworkRaceSetup::selectDriver(uint32_t driver) {
  NetworkRaceSetupEntrant* local = localHuman();
  // The choice already held is not sent again. The comparison is with the state the host
  // confirmed, so repeating a choice before the answer arrives sends it twice.
  if (local == nullptr || local->driver == driver) return;
  rs::Driver message;
  message.slot = local->slot, message.driver = driver;
  m_messaging->sendToHost(kDriver, NetFieldSchema::toBytes(&message, rs::schemaOf(kDriver)), kChannel, true);
}

void NetworkRaceSetup::selectPerks(const uint32_t perks[3]) {
  NetworkRaceSetupEntrant* local = localHuman();
  if (local == nullptr || std::equal(perks, perks + 3, local->perks)) return;
  rs::Perks message;
  message.slot = local->slot;
  std::copy(perks, perks + 3, message.perks);
  m_messaging->sendToHost(kPerks, NetFieldSchema::toBytes(&message, rs::schemaOf(kPerks)), kChannel, true);
}

void NetworkRaceSetup::voteDifficulty(uint32_t vote) {
  NetworkRaceSetupEntrant* local = localHuman();
  // Votes are taken only in the first stage, the same condition the host applies on receipt.
  if (m_stage != kNetworkRaceSetupEventsAndEntrants || local == nullptr || local->difficultyVote == vote) return;
  rs::Vote message;
  message.slot = local->slot, message.vote = vote;
  m_messaging->sendToHost(kVote, NetFieldSchema::toBytes(&message, rs::schemaOf(kVote)), kChannel, true);
}

namespace {
// Whether the n flags (non-zero bytes) and the count match what the entrant holds.
bool sameFlags(const bool* held, uint32_t heldCount, const uint8_t* flags, uint32_t n) {
  // The counts are compared first, which also keeps the loop inside both arrays.
  if (n != heldCount) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (held[i] != (flags[i] != 0)) return false;
  return true;
}
} // namespace

void NetworkRaceSetup::setTrackFlags(const uint8_t* flags, uint32_t count) {
  NetworkRaceSetupEntrant* local = localHuman();
  // Checked before the copy below, which writes count flags into the message.
  if (local == nullptr || count > NetworkRaceSetupEntrant::kMaxTrackFlags) return;
  if (sameFlags(local->trackFlags, local->trackFlagCount, flags, count)) return;
  rs::Flags message;
  message.id = kTrackFlags, message.slot = local->slot, message.count = count;
  // Turns any non-zero byte into 1, since each flag goes out as a single boolean.
  for (uint32_t i = 0; i < count; ++i) message.flags[i] = flags[i] != 0 ? 1 : 0;
  m_messaging->sendToHost(kTrackFlags, NetFieldSchema::toBytes(&message, rs::schemaOf(kTrackFlags)), kChannel, true);
}

void NetworkRaceSetup::setRaceModeFlags(const uint8_t* flags, uint32_t count) {
  NetworkRaceSetupEntrant* local = localHuman();
  // The limit is the race modes' own, lower than the one for tracks, though the message struct is
  // the same.
  if (local == nullptr || count > NetworkRaceSetupEntrant::kMaxRaceModeFlags) return;
  if (sameFlags(local->raceModeFlags, local->raceModeFlagCount, flags, count)) return;
  rs::Flags message;
  message.id = kRaceModeFlags, message.slot = local->slot, message.count = count;
  for (uint32_t i = 0; i < count; ++i) message.flags[i] = flags[i] != 0 ? 1 : 0;
  m_messaging->sendToHost(kRaceModeFlags, NetFieldSchema::toBytes(&message, rs::schemaOf(kRaceModeFlags)), kChannel, true);
}

void NetworkRaceSetup::veto() {
  NetworkRaceSetupEntrant* local = localHuman();
  // A second veto from the same player is not sent; unveto has the opposite test.
  if (m_stage != kNetworkRaceSetupEventsAndEntrants || local == nullptr || local->veto) return;
  sendSlotMessage(kVeto, local->slot);
}

void NetworkRaceSetup::unveto() {
  NetworkRaceSetupEntrant* local = localHuman();
  if (m_stage != kNetworkRaceSetupEventsAndEntrants || local == nullptr || !local->veto) return;
  sendSlotMessage(kUnveto, local->slot);
}

void NetworkRaceSetup::broadcastEntrants() {
  // One message object for the whole field: no allocation but the payload's.
  static thread_local rs::Entrants message;
  message.list.count = static_cast<uint16_t>(m_entrantCount);
  // The message object is reused, so entries past the count may hold an earlier field; the count
  // keeps them off the wire.
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    const NetworkRaceSetupEntrant& e = m_entrants[i];
    rs::WireEntrant& w = message.storage[i];
    w.networkId = e.peer.networkId, w.slot = e.slot, w.ai = e.ai ? 1 : 0;
    // Both stages' ready flags are sent, whichever stage is running.
    w.ready[0] = e.ready[0] ? 1 : 0, w.ready[1] = e.ready[1] ? 1 : 0, w.veto = e.veto ? 1 : 0;
    w.driver = e.driver, w.vote = e.difficultyVote, w.gridSlot = e.gridSlot;
    std::copy(e.perks, e.perks + 3, w.perks);
    // Flags beyond the count go out as false.
    for (uint32_t k = 0; k < NetworkRaceSetupEntrant::kMaxTrackFlags; ++k) w.trackFlags[k] = k < e.trackFlagCount && e.trackFlags[k];
    for (uint32_t k = 0; k < NetworkRaceSetupEntrant::kMaxRaceModeFlags; ++k)
      w.raceModeFlags[k] = k < e.raceModeFlagCount && e.raceModeFlags[k];
    w.trackFlagCount = e.trackFlagCount, w.raceModeFlagCount = e.raceModeFlagCount;
  }
  m_messaging->sendToAll(kEntrants, NetFieldSchema::toBytes(&message, rs::schemaOf(kEntrants)), kChannel, false);
}

void NetworkRaceSetup::sendEvent() {
  rs::Event message;
  // A track of -1 or one beyond the limit goes out as kWireNoTrack, which onEvent turns back into
  // -1. The race mode is treated the same way.
  message.track = m_event.track < 0 || m_event.track > kWireNoTrack ? kWireNoTrack : static_cast<uint32_t>(m_event.track);
  message.raceMode =
      m_event.raceMode < 0 || m_event.raceMode > kWireNoRaceMode ? kWireNoRaceMode : static_cast<uint32_t>(m_event.raceMode);
  // Kept within 0 to 3, the range the event's layout can carry.
  message.difficulty = static_cast<uint32_t>(std::clamp(m_event.difficulty, 0, 3));
  message.value = m_event.value;
  m_messaging->sendToAll(kEvent, NetFieldSchema::toBytes(&message, rs::schemaOf(kEvent)), kChannel, false);
}

void NetworkRaceSetup::sendStage() {
  rs::Stage message;
  // The deadline is a point in time and not a duration, so each peer can count down against its
  // own reading of the synchronized clock.
  message.stage = static_cast<uint32_t>(m_stage), message.deadline = m_deadline;
  m_messaging->sendToAll(kStage, NetFieldSchema::toBytes(&message, rs::schemaOf(kStage)), kChannel, false);
}

void NetworkRaceSetup::sendProgressed(int32_t finished) {
  rs::SlotStage message;
  message.id = kProgressed, message.stage = static_cast<uint32_t>(finished);
  m_messaging->sendToAll(kProgressed, NetFieldSchema::toBytes(&message, rs::schemaOf(kProgressed)), kChannel, true);
}

// Entrants, event and stage are skipped on the host, which holds the originals. Progress is taken
// by everyone, and any other id is a request that only the host answers.
void NetworkRaceSetup::receive(const NetworkMessage& message) {
  switch (message.id) {
  case kEntrants:
    if (!isHost()) onEntrants(message.payload);
    return;
  case kEvent:
    if (!isHost()) onEvent(message.payload);
    return;
  case kStage:
    if (!isHost()) onStage(message.payload);
    return;
  case kProgressed: {
    rs::SlotStage progressed;
    // fromBytes returns 0 on success; a payload it cannot read is not announced.
    if (NetFieldSchema::fromBytes(message.payload, &progressed, rs::schemaOf(kProgressed), "race set-up progress") == 0)
      post(kProgressedEvent, static_cast<int32_t>(progressed.stage));
    return;
  }
  default:
    if (isHost()) onHostMessage(message);
    return;
  }
}

void NetworkRaceSetup::onEntrants(const std::vector<uint8_t>& payload) {
  static thread_local rs::Entrants message;
  // The object is kept between calls, so the count of the previous message must be cleared before
  // reading.
  message.list.count = 0;
  // Returns before anything is touched: an unreadable message leaves the current entrants in
  // place.
  if (NetFieldSchema::fromBytes(payload, &message, rs::schemaOf(kEntrants), "race set-up entrants") != 0) return;
  const uint32_t drivers = m_catalogue->driverCount();
  m_entrantCount = 0;
  for (uint32_t i = 0; i < message.list.count && i < kMaxEntrants; ++i) {
    const rs::WireEntrant& w = message.storage[i];
    const NetworkSessionPeer* peer = m_peers->findPeerById(w.networkId);
    // An entrant whose peer this device does not know is left out, so the list can be shorter than
    // the host's. The counts are tested because later loops read that many flags.
    if (peer == nullptr || w.trackFlagCount > NetworkRaceSetupEntrant::kMaxTrackFlags ||
        w.raceModeFlagCount > NetworkRaceSetupEntrant::kMaxRaceModeFlags)
      continue;
    // With an empty driver table the check is skipped, unlike in the host's handling of a driver
    // request.
    if (drivers != 0 && w.driver >= drivers) {
      KtLog::warning("Network", "race set-up entrant with driver %u outside the driver table left out", w.driver);
      continue;
    }
    // The count goes up only after the tests have passed, so skipped entrants leave no gaps.
    NetworkRaceSetupEntrant& e = m_entrants[m_entrantCount++];
    // The place may hold an entrant from the previous list; resetting it first clears whatever is
    // not assigned below.
    e = NetworkRaceSetupEntrant();
    e.peer = *peer;
    e.slot = w.slot, e.ai = w.ai != 0, e.ready[0] = w.ready[0] != 0, e.ready[1] = w.ready[1] != 0, e.veto = w.veto != 0;
    e.driver = w.driver, e.difficultyVote = w.vote, e.gridSlot = w.gridSlot;
    std::copy(w.perks, w.perks + 3, e.perks);
    for (uint32_t k = 0; k < NetworkRaceSetupEntrant::kMaxTrackFlags; ++k) e.trackFlags[k] = w.trackFlags[k] != 0;
    for (uint32_t k = 0; k < NetworkRaceSetupEntrant::kMaxRaceModeFlags; ++k) e.raceModeFlags[k] = w.raceModeFlags[k] != 0;
    e.trackFlagCount = w.trackFlagCount, e.raceModeFlagCount = w.raceModeFlagCount;
  }
  // Posted even when no entrant was kept, so that the published field is emptied too.
  post(kEntrantsChangedEvent);
}

void NetworkRaceSetup::onEvent(const std::vector<uint8_t>& payload) {
  rs::Event message;
  if (NetFieldSchema::fromBytes(payload, &message, rs::schemaOf(kEvent), "race set-up event") != 0) return;
  m_event.track = message.track == static_cast<uint32_t>(kWireNoTrack) ? -1 : static_cast<int32_t>(message.track);
  m_event.raceMode = message.raceMode == static_cast<uint32_t>(kWireNoRaceMode) ? -1 : static_cast<int32_t>(message.raceMode);
  m_event.difficulty = static_cast<int32_t>(message.difficulty);
  m_event.value = message.value;
  post(kEventChangedEvent);
}

void NetworkRaceSetup::onStage(const std::vector<uint8_t>& payload) {
  rs::Stage message;
  if (NetFieldSchema::fromBytes(payload, &message, rs::schemaOf(kStage), "race set-up stage") != 0) return;
  // The layout lets 3 through. Higher values than 2 are refused because m_stage is used as an
  // index by code that excludes only the no-stage value.
  if (message.stage > 2) return;
  m_stage = static_cast<int32_t>(message.stage);
  m_deadline = message.deadline;
}

void NetworkRaceSetup::onHostMessage(const NetworkMessage& message) {
  const NetField* schema = rs::schemaOf(message.id);
  if (schema == nullptr) return;
  switch (message.id) {
  case kReady:
  case kNotReady: {
    rs::SlotStage m;
    if (NetFieldSchema::fromBytes(message.payload, &m, schema, "race set-up ready") != 0) return;
    // The sender's slot comes from the message itself; an empty slot ends the request.
    NetworkRaceSetupEntrant* e = firstWithSlot(m.slot);
    const bool ready = message.id == kReady;
    // A ready that was on its way when the stage changed must not count for the next one.
    if (e == nullptr || static_cast<int32_t>(m.stage) != m_stage || m_stage == kNetworkRaceSetupNone) return;
    // A repeated request changes nothing, so it causes no broadcast.
    if (e->ready[m.stage] == ready) return;
    e->ready[m.stage] = ready;
    broadcastEntrants();
    post(kEntrantsChangedEvent);
    return;
  }
  case kDriver: {
    rs::Driver m;
    if (NetFieldSchema::fromBytes(message.payload, &m, schema, "race set-up driver") != 0) return;
    NetworkRaceSetupEntrant* e = firstWithSlot(m.slot);
    if (e == nullptr || m_stage != kNetworkRaceSetupEventsAndEntrants) return;
    const uint32_t drivers = m_catalogue->driverCount();
    // An empty driver table refuses every driver here. The limit of 64 is what the entrants layout
    // can carry.
    if (m.driver >= drivers || m.driver > 64) {
      KtLog::warning("Network", "race set-up: driver %u outside the driver table refused", m.driver);
      return;
    }
    e->driver = m.driver;
    // AI drivers are drawn again and the grid assigned before the broadcast, so that the peers get
    // one consistent field and not an intermediate one.
    redrawAIDrivers();
    assignGridSlots();
    broadcastEntrants();
    post(kEntrantsChangedEvent);
    return;
  }
  case kPerks: {
    rs::Perks m;
    if (NetFieldSchema::fromBytes(message.payload, &m, schema, "race set-up perks") != 0) return;
    NetworkRaceSetupEntrant* e = firstWithSlot(m.slot);
    // Unchanged perks end here, which spares a new grid and a broadcast.
    if (e == nullptr || m_stage != kNetworkRaceSetupEventsAndEntrants || std::equal(m.perks, m.perks + 3, e->perks)) return;
    std::copy(m.perks, m.perks + 3, e->perks);
    assignGridSlots();
    broadcastEntrants();
    post(kEntrantsChangedEvent);
    return;
  }
  case kVote: {
    rs::Vote m;
    if (NetFieldSchema::fromBytes(message.payload, &m, schema, "race set-up vote") != 0) return;
    NetworkRaceSetupEntrant* e = firstWithSlot(m.slot);
    if (e != nullptr && m_stage == kNetworkRaceSetupEventsAndEntrants) onVote(*e, m.vote);
    return;
  }
  case kTrackFlags:
  // Unlike the choices above, flags are accepted in any stage.
  case kRaceModeFlags: onFlags(message.id, message.payload); return;
  case kVeto:
  case kUnveto: {
    rs::SlotStage m;
    if (NetFieldSchema::fromBytes(message.payload, &m, schema, "race set-up veto") != 0) return;
    NetworkRaceSetupEntrant* e = firstWithSlot(m.slot);
    if (e == nullptr || m_stage != kNetworkRaceSetupEventsAndEntrants) return;
    if (message.id == kVeto) {
      onVeto(*e);
    } else if (e->veto) {
      e->veto = false;
      broadcastEntrants();
      post(kEntrantsChangedEvent);
    }
    return;
  }
  default: return;
  }
}

void NetworkRaceSetup::onVote(NetworkRaceSetupEntrant& entrant, uint32_t vote) {
  entrant.difficultyVote = vote;
  uint32_t counts[3] = {};
  // Counts the votes of the whole field afresh, so a changed vote leaves its old choice. Values of
  // 3 and above belong to no difficulty.
  for (uint32_t i = 0; i < m_entrantCount; ++i)
    if (m_entrants[i].difficultyVote < 3) ++counts[m_entrants[i].difficultyVote];
  // The most votes win, the lower difficulty on ties; no votes keep the event's.
  int32_t winner = -1;
  // With counts 1, 2, 2 difficulty 1 takes over from 0, and 2 does not replace it because 2 is not
  // more than 2.
  for (int32_t d = 0; d < 3; ++d)
    if (counts[d] != 0 && (winner < 0 || counts[d] > counts[winner])) winner = d;
  if (winner >= 0) m_event.difficulty = winner;
  broadcastEntrants();
  sendEvent();
  post(kEntrantsChangedEvent);
}

void NetworkRaceSetup::onVeto(NetworkRaceSetupEntrant& entrant) {
  // Without this a repeated veto would broadcast again.
  if (entrant.veto) return;
  entrant.veto = true;
  // Sent before the vetoes are counted, so that the peers see this veto even if it is the deciding
  // one and all are cleared right after.
  broadcastEntrants();
  post(kEntrantsChangedEvent);
  // A single human without a veto ends it here: with three players, two vetoes change nothing. AI
  // entrants are not asked.
  for (uint32_t i = 0; i < m_entrantCount; ++i)
    if (!m_entrants[i].ai && !m_entrants[i].veto) return;
  // A unanimous veto starts the choice over. Ready flags go too, as they were given for the event
  // now rejected.
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    m_entrants[i].veto = false;
    if (m_stage < 2) m_entrants[i].ready[m_stage] = false;
  }
  // Comes before the sends, so that they carry what it changed.
  takeNewTrackAndMode();
  broadcastEntrants();
  sendEvent();
  post(kEntrantsChangedEvent);
  post(kEventChangedEvent);
}

void NetworkRaceSetup::onFlags(uint32_t id, const std::vector<uint8_t>& payload) {
  rs::Flags m;
  if (NetFieldSchema::fromBytes(payload, &m, rs::schemaOf(id), "race set-up flags") != 0) return;
  NetworkRaceSetupEntrant* e = firstWithSlot(m.slot);
  const bool tracks = id == kTrackFlags;
  // The two kinds of flags share this method; the id decides which array, count and limit it works
  // on.
  const uint32_t capacity = tracks ? NetworkRaceSetupEntrant::kMaxTrackFlags : NetworkRaceSetupEntrant::kMaxRaceModeFlags;
  if (e == nullptr || m.count > capacity) return;
  bool* held = tracks ? e->trackFlags : e->raceModeFlags;
  uint32_t& heldCount = tracks ? e->trackFlagCount : e->raceModeFlagCount;
  if (sameFlags(held, heldCount, m.flags, m.count)) return;
  // Runs over the whole array, so that flags left from a longer earlier list are cleared.
  for (uint32_t i = 0; i < capacity; ++i) held[i] = i < m.count && m.flags[i] != 0;
  // heldCount is a reference, so this writes the entrant's own count.
  heldCount = m.count;
  broadcastEntrants();
  sendEvent();
  post(kEntrantsChangedEvent);
  post(kEventChangedEvent);
}

// These free functions let callers make a choice without holding the set-up; without an instance
// they do nothing.
void networkRaceSetupSelectDriver(uint32_t driver) {
  if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) setup->selectDriver(driver);
}
void networkRaceSetupSelectPerks(const uint32_t perks[3]) {
  if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) setup->selectPerks(perks);
}
void networkRaceSetupSetTrackFlags(const uint8_t* flags, uint32_t count) {
  if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) setup->setTrackFlags(flags, count);
}
void networkRaceSetupSetRaceModeFlags(const uint8_t* flags, uint32_t count) {
  if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) setup->setRaceModeFlags(flags, count);
}

void NetworkRaceSetup::printDebugPage() const {
  // Nothing is formatted unless a printer has been set.
  if (m_printer == nullptr) return;
  // Indexed by the stage number, so the order must follow the stage values.
  static const char* const kStages[] = {"Setup stage: Events + Entrants", "Setup stage: Assists", "Setup stage: None"};
  char line[256], who[64], address[48];
  m_printer(m_printerContext, "Network Race Setup");
  std::snprintf(line, sizeof(line), "Ready: %2d/%2d            Time Remaining: %d sec", static_cast<int>(countReady()),
                static_cast<int>(countHumans()), static_cast<int>(getSecondsRemaining()));
  m_printer(m_printerContext, line);
  m_printer(m_printerContext, "Drivers:");
  for (uint32_t i = 0; i < m_entrantCount; ++i) {
    const NetworkRaceSetupEntrant& e = m_entrants[i];
    NetworkPeerAddress::toText(e.peer.address, address, sizeof(address));
    std::snprintf(who, sizeof(who), "%2d (%s)", static_cast<int>(e.slot), address);
    // The third stage value has no ready flag, so it shows as not ready instead of reading past
    // the array.
    const bool ready = m_stage < 2 && e.ready[m_stage];
    std::snprintf(line, sizeof(line), "%36s:    %s    %s   %s    %d", who, e.ai ? "AI    " : "Player",
                  ready ? "Ready    " : "Not ready", e.veto ? "Veto" : "    ", static_cast<int>(e.difficultyVote));
    m_printer(m_printerContext, line);
    // The row can be missing, in which case the driver's name is printed empty.
    const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(e.driver));
    std::snprintf(line, sizeof(line), "                                         Driver: (%10s)    Perks: (%d %d %d)     Grid Pos: %2d",
                  driver != nullptr ? driver->getName() : "", static_cast<int>(e.perks[0]), static_cast<int>(e.perks[1]),
                  static_cast<int>(e.perks[2]), static_cast<int>(e.gridSlot));
    m_printer(m_printerContext, line);
  }
  std::snprintf(line, sizeof(line), "Track: %d", static_cast<int>(m_event.track));
  m_printer(m_printerContext, line);
  std::snprintf(line, sizeof(line), "Race Mode: %d", static_cast<int>(m_event.raceMode));
  m_printer(m_printerContext, line);
  std::snprintf(line, sizeof(line), "Difficulty: %d", static_cast<int>(m_event.difficulty));
  m_printer(m_printerContext, line);
  std::snprintf(line, sizeof(line), "Veto: %2d/%2d", static_cast<int>(countVetoes()), static_cast<int>(countHumans()));
  m_printer(m_printerContext, line);
  m_printer(m_printerContext, kStages[std::clamp(m_stage, 0, 2)]);
  // 0xffffffff means no progress has been seen, and shows as 0 seconds. Otherwise the unsigned
  // difference stays right across a wrap of the clock.
  const uint32_t since = m_lastProgressMs == 0xffffffffu ? 0 : (KtClock::milliseconds() - m_lastProgressMs) / 1000;
  std::snprintf(line, sizeof(line), "Last Progress: %d sec", static_cast<int>(since));
  m_printer(m_printerContext, line);
}
