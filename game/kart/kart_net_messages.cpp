// Kart race messages: schemas, senders and receivers.
#include "kart/kart_net_messages.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/message_system.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "framework/race_flow_requests.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_system.h"
#include "track/track_space.h"
#include "world/camera/kt_camera_component.h"

#include <algorithm>
#include <cstddef>


// Each schema lists the fields in wire order with their ranges, ended by netFieldEnd. toBytes and
// fromBytes are given the same array, so adding, reordering or re-ranging a field changes the
// format and both ends have to agree on it. A quantised field has a lowest value, a highest value
// and a step: 0 to 8000 by 0.5 makes 16000 steps, so finer lap distances are lost. sendProgress
// clamps the distance to this range first.
const NetField KartProgressMessage::kSchema[] = {
    netFieldUInt(offsetof(KartProgressMessage, header.id), 255),
    netFieldQuantised(offsetof(KartProgressMessage, raceTime), 0.0f, 16560.0f, 0.001f),
    netFieldUInt(offsetof(KartProgressMessage, kartIndex), 12),
    netFieldInt(offsetof(KartProgressMessage, lap), -1, 400),
    netFieldBool(offsetof(KartProgressMessage, lapPending)),
    netFieldQuantised(offsetof(KartProgressMessage, lapDistance), 0.0f, 8000.0f, 0.5f),
    netFieldInt(offsetof(KartProgressMessage, volumeId), 0, 512),
    netFieldEnd(),
};

// No kart index is carried: an entry's place in the list is the index of its kart. The lap,
// distance and volume ranges match those of KartProgressMessage, as both messages report the same
// values of a race position.
const NetField RaceStandingsEntry::kSchema[] = {
    netFieldInt(offsetof(RaceStandingsEntry, lap), -1, 400),
    netFieldBool(offsetof(RaceStandingsEntry, lapPending)),
    netFieldQuantised(offsetof(RaceStandingsEntry, lapDistance), 0.0f, 8000.0f, 0.5f),
    netFieldUInt(offsetof(RaceStandingsEntry, position), 12),
    netFieldInt(offsetof(RaceStandingsEntry, volumeId), 0, 512),
    netFieldEnd(),
};

const NetField RaceStandingsMessage::kSchema[] = {
    netFieldUInt(offsetof(RaceStandingsMessage, header.id), 255),
    netFieldQuantised(offsetof(RaceStandingsMessage, raceTime), 0.0f, 16560.0f, 0.001f),
    netFieldList(offsetof(RaceStandingsMessage, entries), RaceStandingsEntry::kSchema, sizeof(RaceStandingsEntry)),
    netFieldEnd(),
};

const NetField KartPairNetMessage::kLappedSchema[] = {
    netFieldUInt(offsetof(KartPairNetMessage, header.id), 255),
    netFieldUInt(offsetof(KartPairNetMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartPairNetMessage, otherKartIndex), 12),
    netFieldEnd(),
};
// Field for field the same as kLappedSchema. The id handed to the constructor, not the layout,
// tells an overtake from a lapping.
const NetField KartPairNetMessage::kOvertakeSchema[] = {
    netFieldUInt(offsetof(KartPairNetMessage, header.id), 255),
    netFieldUInt(offsetof(KartPairNetMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartPairNetMessage, otherKartIndex), 12),
    netFieldEnd(),
};

const NetField KartGhostMessage::kSchema[] = {
    netFieldUInt(offsetof(KartGhostMessage, header.id), 255),
    netFieldUInt(offsetof(KartGhostMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartGhostMessage, flag), 1),
    netFieldEnd(),
};

const NetField KartSplineJumpMessage::kSchema[] = {
    netFieldUInt(offsetof(KartSplineJumpMessage, header.id), 255),
    netFieldUInt(offsetof(KartSplineJumpMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartSplineJumpMessage, active), 1),
    netFieldUInt(offsetof(KartSplineJumpMessage, onSpline), 1),
    netFieldEnd(),
};

// Height has a tenth of the horizontal range: 1000 units against 10000, both in steps of 0.01.
// sendKartState clamps x, y and z to these limits, so the two places have to change together.
const NetField KartPoseRecord::kSchema[] = {
    netFieldQuantised(offsetof(KartPoseRecord, time), 0.0f, 16560.0f, 0.001f),
    netFieldQuantised(offsetof(KartPoseRecord, x), -5000.0f, 5000.0f, 0.01f),
    netFieldQuantised(offsetof(KartPoseRecord, y), -500.0f, 500.0f, 0.01f),
    netFieldQuantised(offsetof(KartPoseRecord, z), -5000.0f, 5000.0f, 0.01f),
    netFieldQuaternion(offsetof(KartPoseRecord, orientation)),
    netFieldBool(offsetof(KartPoseRecord, flag)),
    netFieldEnd(),
};

const NetField KartControlRecord::kSchema[] = {
    netFieldBool(offsetof(KartControlRecord, horn)),
    netFieldBool(offsetof(KartControlRecord, drive1)),
    netFieldBool(offsetof(KartControlRecord, drive2)),
    netFieldBool(offsetof(KartControlRecord, reversing)),
    netFieldUInt(offsetof(KartControlRecord, effectState), 3),
    netFieldEnd(),
};

const NetField KartStateMessage::kSchema[] = {
    netFieldUInt(offsetof(KartStateMessage, header.id), 255),
    netFieldUInt(offsetof(KartStateMessage, kartIndex), 12),
    netFieldNested(offsetof(KartStateMessage, pose), KartPoseRecord::kSchema),
    netFieldNested(offsetof(KartStateMessage, control), KartControlRecord::kSchema),
    netFieldUInt(offsetof(KartStateMessage, resetCounter), 4),
    netFieldEnd(),
};

// The leading fields of kSchema over the same struct. After decoding with it, control and
// resetCounter hold only what the constructor gave them, so onState must not read them for this
// id.
const NetField KartStateMessage::kPoseSchema[] = {
    netFieldUInt(offsetof(KartStateMessage, header.id), 255),
    netFieldUInt(offsetof(KartStateMessage, kartIndex), 12),
    netFieldNested(offsetof(KartStateMessage, pose), KartPoseRecord::kSchema),
    netFieldEnd(),
};

// Unlike the pose, the position has no range here, so a teleport is not clamped to the limits of
// KartPoseRecord.
const NetField KartResetMessage::kSchema[] = {
    netFieldUInt(offsetof(KartResetMessage, header.id), 255),
    netFieldUInt(offsetof(KartResetMessage, kartIndex), 12),
    netFieldVector3(offsetof(KartResetMessage, position)),
    netFieldQuaternion(offsetof(KartResetMessage, orientation)),
    netFieldEnd(),
};

const NetField KartBoostMessage::kSchema[] = {
    netFieldUInt(offsetof(KartBoostMessage, header.id), 255),
    netFieldUInt(offsetof(KartBoostMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartBoostMessage, boost), 0xFFFFFFFFu),
    netFieldEnd(),
};

const NetField KartLaunchMessage::kSchema[] = {
    netFieldUInt(offsetof(KartLaunchMessage, header.id), 255),
    netFieldUInt(offsetof(KartLaunchMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartLaunchMessage, result), 3),
    netFieldEnd(),
};

const NetField KartPairFlagMessage::kSchema[] = {
    netFieldUInt(offsetof(KartPairFlagMessage, header.id), 255),
    netFieldUInt(offsetof(KartPairFlagMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartPairFlagMessage, otherKartIndex), 12),
    netFieldBool(offsetof(KartPairFlagMessage, flag)),
    netFieldUInt(offsetof(KartPairFlagMessage, value), 5),
    netFieldEnd(),
};

const NetField KartDamageStateMessage::kSchema[] = {
    netFieldUInt(offsetof(KartDamageStateMessage, header.id), 255),
    netFieldUInt(offsetof(KartDamageStateMessage, kartIndex), 12),
    netFieldUInt(offsetof(KartDamageStateMessage, state), 2),
    netFieldEnd(),
};

const NetField KartOutOfFuelMessage::kSchema[] = {
    netFieldUInt(offsetof(KartOutOfFuelMessage, header.id), 255),
    netFieldUInt(offsetof(KartOutOfFuelMessage, kartIndex), 12),
    netFieldEnd(),
};

namespace {
// The header has to stay the first member: the bus is given the address of the header and the size
// of the whole event, and a listener reaches the karts by casting the record back.
struct KartPairEvent {
  MessageRecord header;
  Kart* kart = nullptr;
  Kart* other = nullptr;
};

void postPair(const char* name, Kart* kart, Kart* other) {
  if (MessageSystem* bus = MessageSystem::get()) {
    KartPairEvent event;
    event.kart = kart;
    event.other = other;
    bus->post(&event.header, name, sizeof(event));
  }
}

// The volume id a kart's race position reports (0: none).
int32_t currentVolumeId(const Kart& kart) {
  // 0 is the agreed value for no volume; knownVolume accepts it without a lookup, and the schemas
  // start their volume range at it.
  const TrackSpaceVolume* volume = kart.getRacePosition().getCurrentVolume();
  return volume != nullptr ? static_cast<int32_t>(volume->id) : 0;
}

// Ids 14 and 15 on receipt: both karts here, the event posted on this device.
void receivePair(const NetworkMessage& received, uint32_t id, const NetField* schema, const char* event) {
  KartPairNetMessage message(id);
  if (NetFieldSchema::fromBytes(received.payload, &message, schema, event) != 0) return;
  Kart* kart = KartNetMessages::getKartByNetIndex(message.kartIndex);
  Kart* other = KartNetMessages::getKartByNetIndex(message.otherKartIndex);
  if (kart == nullptr || other == nullptr) {
    KtLog::warning("GAME", "%s: karts %u and %u not both here\n", event, message.kartIndex, message.otherKartIndex);
    return;
  }
  postPair(event, kart, other);
}

// A reported volume id must name a volume of the kart's main route (0 stands for none).
bool knownVolume(const Kart& kart, int32_t volumeId, const char* what) {
  const TrackSpace* space = kart.getRacePosition().trackSpace;
  // Without a loaded track there is no count to check against, so the report passes. With 40
  // volumes, ids 1 to 39 pass and 40 is refused; a negative id would turn into a huge unsigned
  // number and be refused as well.
  if (volumeId == 0 || space == nullptr || space->loaded == 0) return true;
  if (static_cast<uint32_t>(volumeId) < space->getVolumeCount(0, 0)) return true;
  KtLog::warning("GAME", "%s: kart %d reports volume %d of a main route of %u; ignored\n", what, kart.getIndex(), volumeId,
                 space->getVolumeCount(0, 0));
  return false;
}

void sendPair(uint32_t id, const NetField* schema, const char* event, Kart* kart, Kart* other) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  // Without a receiver on this device (no category handler yet) the event stays local.
  if (!messaging.router().hasHandler(id)) {
    postPair(event, kart, other);
    return;
  }
  // From here the event is not posted directly: receivePair posts it when the message is
  // delivered, so posting it here too could raise it twice on this device.
  KartPairNetMessage message(id);
  message.kartIndex = KartNetMessages::getKartNetIndex(kart);
  message.otherKartIndex = KartNetMessages::getKartNetIndex(other);
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, schema));
}
} // namespace

// Turns everything that is not a usable index into kNoKart: no kart, a negative index, or one at
// or above kNoKart. The sign is tested before the cast, since -1 would otherwise become
// 4294967295.
uint32_t KartNetMessages::getKartNetIndex(const Kart* kart) {
  return kart != nullptr && kart->getIndex() >= 0 && kart->getIndex() < static_cast<int32_t>(kNoKart)
             ? static_cast<uint32_t>(kart->getIndex())
             : kNoKart;
}

// The reverse of getKartNetIndex, for an index that came off the wire. With 8 karts, 0 to 7 give a
// kart; anything larger, or no kart system, gives null, which a receiver has to test before using
// the result.
Kart* KartNetMessages::getKartByNetIndex(uint32_t index) {
  KartSystem* system = KartSystem::get();
  if (system == nullptr || index >= static_cast<uint32_t>(system->getKartCount())) return nullptr;
  return system->getKart(static_cast<int32_t>(index));
}

KtErrorCode KartNetMessages::registerHandlers(NetworkMessageRouter& router) {
  using Handler = NetworkMessageRouter::Handler;
  // One row ties a message id to its receiver. kState and kPose share onState, which picks the
  // schema by the received id. A new id belongs in unregisterHandlers as well, or its handler
  // stays bound to this object after the rest are gone.
  const struct {
    uint32_t id;
    void (KartNetMessages::*receive)(const NetworkMessage&);
  } ids[] = {{kProgress, &KartNetMessages::onProgress},
             {kStandings, &KartNetMessages::onStandings},
             {kLapped, &KartNetMessages::onLapped},
             {kOvertake, &KartNetMessages::onOvertake},
             {kDamageState, &KartNetMessages::onDamageState},
             {kOutOfFuel, &KartNetMessages::onOutOfFuel},
             {kGhost, &KartNetMessages::onGhost},
             {kSplineJump, &KartNetMessages::onSplineJump},
             {kState, &KartNetMessages::onState},
             {kPose, &KartNetMessages::onState},
             {kReset, &KartNetMessages::onReset},
             {kBoost, &KartNetMessages::onBoost},
             {kLaunch, &KartNetMessages::onLaunch},
             {kPairFlag, &KartNetMessages::onPairFlag}};
  // Stops at the first id that fails to bind and returns its code; the ids bound before it stay
  // bound. The handlers hold this object's address, so it has to stay alive until
  // unregisterHandlers has run.
  for (const auto& entry : ids)
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, entry.id, Handler::fromMember(this, entry.receive))) return code;
  return 0;
}

void KartNetMessages::unregisterHandlers(NetworkMessageRouter& router) {
  for (uint32_t id : {kProgress, kStandings, kLapped, kOvertake, kDamageState, kOutOfFuel, kGhost, kSplineJump, kState, kPose, kReset,
                      kBoost, kLaunch, kPairFlag})
    NetMessageCategoryRegistry::unbind(router, id);
}

void KartNetMessages::update() {
  // Runs before the role test because every networked device, not just the host, sends the karts
  // it simulates. Roles as used here: 0 sends the standings, 1 reports progress to the host, 2 is
  // offline.
  sendKartStates();
  if (netGameRole() != 0 || !RaceFlowRequests::get().raceRunning) return;
  (void)m_standingsTicket.registerTicket();
  // a change of a kart's lap or position asks for the standings
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    if (it.current->getRacePosition().standingsRequested == 0) continue;
    // Cleared before the request, so each change is counted once. Three karts changing place in
    // one frame ask three times but lead to a single standings message at most, since the send
    // comes after the loop.
    it.current->getRacePosition().standingsRequested = 0;
    m_standingsTicket.requestSend();
  }
  if (m_standingsTicket.maySend == 0) return;
  sendStandings();
  m_standingsTicket.markSent();
}

// A client (role 1) only reports: its own race position is not touched here, and the standings
// bring values back through onStandings. The other roles have no one to ask, so they apply the
// progress at once and send nothing.
void KartNetMessages::sendProgress(Kart* kart, int32_t lap, uint8_t lapPending, float lapDistance, int32_t volumeId) {
  if (kart == nullptr) return;
  const float now = GameClock::getRaceTime();
  if (netGameRole() != 1) {
    kart->getRacePosition().applyProgress(now, lap, lapPending, lapDistance, volumeId);
    return;
  }
  KartProgressMessage message;
  message.raceTime = now;
  message.kartIndex = getKartNetIndex(kart);
  message.lap = lap;
  message.lapPending = lapPending;
  // Fits the distance to the schema's range: -3 goes out as 0 and 8200 as 8000. The local path
  // above passes it on unclamped.
  message.lapDistance = lapDistance < 0.0f ? 0.0f : (lapDistance > 8000.0f ? 8000.0f : lapDistance);
  message.volumeId = volumeId;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kUnreliableHost,
                                   NetFieldSchema::toBytes(&message, KartProgressMessage::kSchema));
}

void KartNetMessages::sendStandings() {
  KartSystem* system = KartSystem::get();
  if (system == nullptr) return;
  RaceStandingsMessage message;
  message.raceTime = GameClock::getRaceTime();
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Kart& kart = *it.current;
    // The index picks the slot in storage, so one outside it must be skipped before the write
    // below; the other karts are still sent.
    if (kart.getIndex() < 0 || kart.getIndex() >= RaceStandingsMessage::kMaxEntries) {
      KtLog::warning("GAME", "Standings: kart index %d does not fit the message; left out\n", kart.getIndex());
      continue;
    }
    RaceStandingsEntry& entry = message.storage[kart.getIndex()];
    entry.lap = kart.getRacePosition().lap;
    entry.lapPending = kart.getRacePosition().lapPending;
    entry.lapDistance = kart.getRacePosition().lapDistance;
    entry.position = static_cast<uint32_t>(kart.getRacePosition().position);
    entry.volumeId = currentVolumeId(kart);
    // The count is the highest index plus one, whatever the iteration order. Karts 0, 1 and 2 give
    // 3; receivers compare it with their own kart count, so indices have to run from 0 without
    // gaps for the message to be accepted.
    if (kart.getIndex() >= message.entries.count) message.entries.count = static_cast<uint16_t>(kart.getIndex() + 1);
  }
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kUnreliableAll,
                                   NetFieldSchema::toBytes(&message, RaceStandingsMessage::kSchema));
}

void KartNetMessages::sendOpponentLapped(Kart* kart, Kart* other) {
  sendPair(kLapped, KartPairNetMessage::kLappedSchema, "OPPONENTLAPPED", kart, other);
}

void KartNetMessages::sendOvertake(Kart* kart, Kart* other) {
  sendPair(kOvertake, KartPairNetMessage::kOvertakeSchema, "OVERTAKEOPPONENT", kart, other);
}

void KartNetMessages::onProgress(const NetworkMessage& received) {
  KartProgressMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartProgressMessage::kSchema, "kart progress") != 0) return;
  Kart* kart = getKartByNetIndex(message.kartIndex);
  if (kart == nullptr) {
    KtLog::warning("GAME", "Kart progress: no kart of index %u\n", message.kartIndex);
    return;
  }
  if (!knownVolume(*kart, message.volumeId, "Kart progress")) return;
  // Applied with the race time stamped by the sender, not the time of arrival, so a report that
  // was under way for 80 ms still carries the moment it was measured.
  kart->getRacePosition().applyProgress(message.raceTime, message.lap, message.lapPending, message.lapDistance,
                                   message.volumeId);
}

void KartNetMessages::onStandings(const NetworkMessage& received) {
  RaceStandingsMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, RaceStandingsMessage::kSchema, "race standings") != 0)
    return;
  KartSystem* system = KartSystem::get();
  // Entries are matched to karts by index alone, so a different number of karts would mean the two
  // devices do not hold the same field; a missing kart system is handled the same way.
  if (system == nullptr || message.entries.count != system->getKartCount()) {
    KtLog::warning("GAME", "Race standings: %u entries for %d karts; ignored\n", message.entries.count,
                   system != nullptr ? system->getKartCount() : 0);
    return;
  }
  // one unknown volume makes the whole message suspect: nothing of it applies
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Kart& kart = *it.current;
    if (kart.getIndex() >= 0 && kart.getIndex() < message.entries.count &&
        !knownVolume(kart, message.storage[kart.getIndex()].volumeId, "Race standings"))
      return;
  }
  // Reached only after all volumes have passed. Checking and applying in one loop would leave the
  // karts before the bad entry updated and the rest not.
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    if (kart.getIndex() < 0 || kart.getIndex() >= message.entries.count) continue;
    const RaceStandingsEntry& e = message.storage[kart.getIndex()];
    kart.getRacePosition().applyStandings(message.raceTime, static_cast<int32_t>(e.position), e.lap, e.lapPending,
                                     e.lapDistance, e.volumeId);
  }
}

void KartNetMessages::onLapped(const NetworkMessage& received) {
  receivePair(received, kLapped, KartPairNetMessage::kLappedSchema, "OPPONENTLAPPED");
}

void KartNetMessages::onOvertake(const NetworkMessage& received) {
  receivePair(received, kOvertake, KartPairNetMessage::kOvertakeSchema, "OVERTAKEOPPONENT");
}

void KartNetMessages::sendDamageState(const Kart* kart, int32_t state) {
  if (kart == nullptr || netGameRole() == 2) return;
  KartDamageStateMessage message;
  message.kartIndex = getKartNetIndex(kart);
  // Two outcomes go out: kWrecked as 0, any other state as 2. onDamageState hands the number to
  // setState as it is, so these values must mean the same there.
  message.state = state == KartDamage::kWrecked ? 0u : 2u;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartDamageStateMessage::kSchema));
}

void KartNetMessages::onDamageState(const NetworkMessage& received) {
  KartDamageStateMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartDamageStateMessage::kSchema, "kart damage state") != 0)
    return;
  Kart* kart = getKartByNetIndex(message.kartIndex);
  if (kart == nullptr || kart->isLocal()) {
    // only the device that simulates a kart decides its damage
    KtLog::warning("GAME", "Kart damage state: kart %u is %s; ignored\n", message.kartIndex,
                   kart == nullptr ? "not here" : "simulated here");
    return;
  }
  kart->getDamage().setState(static_cast<int32_t>(message.state));
}

void KartNetMessages::sendOutOfFuel(const Kart* kart) {
  // offline too: the local delivery is what posts the event and plays the dry tank's sounds
  if (kart == nullptr) return;
  KartOutOfFuelMessage message;
  message.kartIndex = getKartNetIndex(kart);
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartOutOfFuelMessage::kSchema));
}

void KartNetMessages::onOutOfFuel(const NetworkMessage& received) {
  KartOutOfFuelMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartOutOfFuelMessage::kSchema, "kart out of fuel") != 0) return;
  Kart* kart = getKartByNetIndex(message.kartIndex);
  if (kart == nullptr) {
    KtLog::warning("GAME", "Kart out of fuel: no kart of index %u\n", message.kartIndex);
    return;
  }
  // No isLocal test here, unlike the damage state: the device that simulates the kart relies on
  // this delivery too, for its own event and sounds.
  kart->getFuelModule().onOutOfFuel();
}

void KartNetMessages::sendKartGhost(const Kart* kart, bool ghost) {
  // Offline (role 2) nothing is sent. sendKartSplineJump and sendKartBoost keep the same rule, as
  // their receivers act only on karts simulated elsewhere.
  if (kart == nullptr || netGameRole() == 2) return;
  KartGhostMessage message;
  message.kartIndex = getKartNetIndex(kart);
  message.flag = ghost ? 1u : 0u;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartGhostMessage::kSchema));
}

void KartNetMessages::sendKartSplineJump(const Kart* kart, bool active, bool onSpline) {
  if (kart == nullptr || netGameRole() == 2) return;
  KartSplineJumpMessage message;
  message.kartIndex = getKartNetIndex(kart);
  message.active = active ? 1u : 0u;
  message.onSpline = onSpline ? 1u : 0u;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartSplineJumpMessage::kSchema));
}

// Only replicas take the peers' word; the device that simulates a kart decides for it.
static Kart* replicaOf(uint32_t index, const char* what) {
  // Tests for null first, then for a local kart, and folds both into null, so callers need a
  // single test. If a device gets its own broadcast back, its karts are left unchanged.
  Kart* kart = KartNetMessages::getKartByNetIndex(index);
  if (kart == nullptr || kart->isLocal()) {
    KtLog::warning("GAME", "Kart %s: kart %u is %s; ignored\n", what, index, kart == nullptr ? "not here" : "simulated here");
    return nullptr;
  }
  return kart;
}

void KartNetMessages::onGhost(const NetworkMessage& received) {
  KartGhostMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartGhostMessage::kSchema, "kart ghost") != 0) return;
  if (Kart* kart = replicaOf(message.kartIndex, "ghost")) kart->setNetGhost(message.flag != 0);
}

void KartNetMessages::onSplineJump(const NetworkMessage& received) {
  KartSplineJumpMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartSplineJumpMessage::kSchema, "kart spline jump") != 0) return;
  if (Kart* kart = replicaOf(message.kartIndex, "spline jump")) kart->setRemoteInputFlags(message.active != 0, message.onSpline != 0);
}

void KartNetMessages::sendKartStates() {
  // Offline nobody mirrors a kart.
  if (netGameRole() == 2) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart* kart = it.current;
    // Each device speaks only for the karts it simulates; sending a replica would echo a state
    // that came from another device.
    if (!kart->isLocal()) continue;
    // registering every frame costs nothing once registered
    NetRateLimitTicket& ticket = kart->getNetSendTicket();
    (void)ticket.registerTicket();
    // The ticket belongs to the kart, so each kart has its own pace and one held back does not
    // delay the others. sendKartState marks it as sent.
    if (ticket.maySend != 0) sendKartState(kart);
  }
}

void KartNetMessages::sendKartState(Kart* kart) {
  if (kart == nullptr || netGameRole() == 2) return;
  KartStateMessage message;
  message.kartIndex = getKartNetIndex(kart);
  // A kart not yet in the simulation sends where it stands.
  const KtMatrix4 transform = kart->getPhysics().body != nullptr ? kart->getPhysics().getTransform() : *kart->getWorldTransform();
  // Race time rather than arrival time goes with the pose, and onState passes it on to
  // addNetworkState, so the receiver knows when the pose held.
  message.pose.time = GameClock::getRaceTime();
  // The pose's ranges: a kart beyond them is sent at their edge.
  message.pose.x = std::clamp(transform.col[3].x, -5000.0f, 5000.0f);
  // A kart at height 620 is sent at 500, while 620 along x or z goes out unchanged.
  message.pose.y = std::clamp(transform.col[3].y, -500.0f, 500.0f);
  message.pose.z = std::clamp(transform.col[3].z, -5000.0f, 5000.0f);
  message.pose.orientation = KtCameraMath::quaternionOf(transform);
  message.control.horn = kart->isHornPending() ? 1 : 0;
  // Any pedal pressure counts as pressed: 0.1 and 1.0 both become 1, and 0 becomes 0.
  message.control.drive1 = kart->getHandling().throttleInput > 0.0f ? 1 : 0;
  message.control.drive2 = kart->getHandling().brakeInput > 0.0f ? 1 : 0;
  // Read from the motion, not the pedals: a kart rolling backwards with no pedal pressed still
  // reports 1.
  message.control.reversing = kart->getHandling().localVelocity.z < 0.0f ? 1 : 0;
  message.resetCounter = static_cast<uint32_t>(kart->getResetCounter());
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kUnreliableAll,
                                   NetFieldSchema::toBytes(&message, KartStateMessage::kSchema));
  // Cleared only once the state has gone out: a horn pressed between two sends waits for the next
  // state and is not repeated in the one after.
  kart->setHornPending(false);
  kart->getNetSendTicket().markSent();
}

// A teleport happens once, so it goes reliably, while the states around it go unreliably, each
// replaced by the next. The first three entries of the matrix's fourth column are the position.
void KartNetMessages::sendKartTeleport(const Kart* kart, const KtMatrix4& transform) {
  KartResetMessage message;
  message.kartIndex = getKartNetIndex(kart);
  message.position[0] = transform.col[3].x;
  message.position[1] = transform.col[3].y;
  message.position[2] = transform.col[3].z;
  message.orientation = KtCameraMath::quaternionOf(transform);
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartResetMessage::kSchema));
}

void KartNetMessages::onState(const NetworkMessage& received) {
  KartStateMessage message(received.id);
  // kState and kPose arrive here in the same struct; the schema must match the id, because
  // decoding the short form with the long schema would look for fields that were not sent.
  const NetField* schema = received.id == kState ? KartStateMessage::kSchema : KartStateMessage::kPoseSchema;
  if (NetFieldSchema::fromBytes(received.payload, &message, schema, "kart state") != 0) return;
  Kart* kart = replicaOf(message.kartIndex, "state");
  if (kart == nullptr) return;
  NetKinematicState state;
  state.time = message.pose.time;
  state.position = {message.pose.x, message.pose.y, message.pose.z, 0.0f};
  state.orientation = message.pose.orientation;
  state.flag = message.pose.flag != 0;
  // A bare pose carries no counter, so 0 goes in for it.
  state.resetCounter = received.id == kState ? message.resetCounter : 0;
  (void)kart->addNetworkState(state);
  // the pose alone (id 3) carries no pedals; a horn is heard as a local one is: the horn, the
  // driver's gesture, the perks and the modifiers
  if (received.id == kState)
    kart->applyNetworkInput(message.control.drive1 != 0, message.control.drive2 != 0, message.control.reversing != 0,
                            message.control.horn != 0);
}

void KartNetMessages::onReset(const NetworkMessage& received) {
  KartResetMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartResetMessage::kSchema, "kart reset") != 0) return;
  // Not filtered through replicaOf: a kart simulated on this device is moved as well. An index
  // with no kart here is dropped without a log line.
  Kart* kart = getKartByNetIndex(message.kartIndex);
  if (kart == nullptr) return;
  const KtVector4 position{message.position[0], message.position[1], message.position[2], 1.0f};
  kart->reset(KtCameraMath::matrixOf(message.orientation, position), false);
}

void KartNetMessages::sendKartBoost(const Kart* kart, uint32_t boost) {
  if (kart == nullptr || netGameRole() == 2) return;
  KartBoostMessage message;
  message.kartIndex = getKartNetIndex(kart);
  message.boost = boost;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartBoostMessage::kSchema));
}

void KartNetMessages::onBoost(const NetworkMessage& received) {
  KartBoostMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartBoostMessage::kSchema, "kart boost") != 0) return;
  if (Kart* kart = replicaOf(message.kartIndex, "boost")) kart->applyBoost(message.boost);
}

// No role test, so a launch is sent offline as well, like an empty tank; the outcome is applied in
// onLaunch, not here.
void KartNetMessages::sendKartLaunch(const Kart* kart, uint32_t result) {
  KartLaunchMessage message;
  message.kartIndex = getKartNetIndex(kart);
  message.result = result;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartLaunchMessage::kSchema));
}

void KartNetMessages::onLaunch(const NetworkMessage& received) {
  KartLaunchMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartLaunchMessage::kSchema, "kart launch") != 0) return;
  // Taken for karts simulated here too, because sendKartLaunch itself applies nothing. A result of
  // 3 fits the schema but has no effect.
  Kart* kart = getKartByNetIndex(message.kartIndex);
  // results past the three reactions do nothing
  if (kart != nullptr && message.result <= 2) kart->getHandling().applyStartOutcome(static_cast<int32_t>(message.result));
}

void KartNetMessages::onPairFlag(const NetworkMessage& received) {
  KartPairFlagMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, KartPairFlagMessage::kSchema, "kart pair flag") != 0) return;
  (void)getKartByNetIndex(message.kartIndex);
  (void)getKartByNetIndex(message.otherKartIndex);
}
