// The perk messages: schemas, senders and the receivers of category 16.
#include "progression/perks/perk_net_messages.h"

#include "base/core/kt_log.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_nodes.h"
#include "progression/perks/perk_nodes_database.h"

#include <cstddef>

namespace {
using M = PerkNetMessage;
// Carries perk changes and perk operations between the devices of a race. A sender fills a
// PerkNetMessage through messageFor, and send turns it into bytes with the schema of its id. On
// arrival onMessage reads the bytes with the same schema, finds the entrant, checks ownership and
// index, and only then touches the entrant's perkMachine. Changes go to all peers and are accepted
// from the entrant's owner; effect starts and instants go to the owning peer and run there. The
// handlers have to be registered on the router before a message can reach onMessage.
constexpr uint32_t kMaxEntrant = 12;
NetField idField() { return netFieldUInt(offsetof(M, header.id), 255); }
NetField entrantField() { return netFieldUInt(offsetof(M, entrant), kMaxEntrant); }
// The index limits here are wire ranges, not block sizes: 77 stays inside the 96 readable flags,
// while the 32 of the remote flags and the 97 of the property slots are one past their last index,
// which is why onMessage compares with blockSize again.
const NetField kFlagSchema[] = {idField(), entrantField(), netFieldUInt(offsetof(M, index), 77), netFieldBool(offsetof(M, flag)), netFieldEnd()};
const NetField kRemoteFlagSchema[] = {idField(), entrantField(), netFieldUInt(offsetof(M, index), 32), netFieldBool(offsetof(M, flag)),
                                      netFieldEnd()};
// The five ranges belong to the readable values by position, so their order must follow the
// indices of the readable block. Sender and receiver share this table, and a change to one range
// alters how both read the bytes.
const NetField kValuesSchema[] = {idField(),
                                  entrantField(),
                                  netFieldQuantised(offsetof(M, values[0]), 0.0f, 100.0f, 12.0f),
                                  netFieldQuantised(offsetof(M, values[1]), 0.0f, 1000000000.0f, 1000.0f),
                                  netFieldQuantised(offsetof(M, values[2]), 0.0f, 100.0f, 20.0f),
                                  netFieldQuantised(offsetof(M, values[3]), 0.0f, 13.0f, 1.0f),
                                  netFieldQuantised(offsetof(M, values[4]), 0.0f, 3.0f, 1.0f),
                                  netFieldEnd()};
const NetField kPropertySchema[] = {idField(), entrantField(), netFieldUInt(offsetof(M, index), 97), netFieldFloat(offsetof(M, value)), netFieldEnd()};
const NetField kApplyFromSchema[] = {idField(), entrantField(), netFieldUInt(offsetof(M, perk), 65535), netFieldUInt(offsetof(M, other), kMaxEntrant),
                                     netFieldUInt(offsetof(M, amount), 8), netFieldEnd()};
// The perk limit is kNoPerk, one above the 65535 of the other schemas, so that "no effect" has a
// number of its own that no node id on the wire can take.
const NetField kTimedSchema[] = {idField(), entrantField(), netFieldUInt(offsetof(M, perk), PerkNetMessage::kNoPerk),
                                 netFieldQuantised(offsetof(M, value), 0.0f, 3600.0f, 0.3f), netFieldBool(offsetof(M, flag)), netFieldEnd()};
const NetField kTargetSchema[] = {idField(), entrantField(), netFieldUInt(offsetof(M, other), kMaxEntrant), netFieldUInt(offsetof(M, perk), 65535),
                                  netFieldEnd()};

NetworkMessaging& messagingOr(NetworkMessaging* messaging) { return messaging != nullptr ? *messaging : NetworkMessaging::get(); }

Entrant* entrantById(uint32_t id) {
  // A linear walk that ends at the iterator's null entrant; with a duplicate id the first one
  // listed is found.
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
    if (entrant->id == id) return entrant;
  return nullptr;
}

// The session peer that simulates the entrant (this device's own peer for its entrants).
uint32_t ownerPeer(const Entrant& entrant, const NetworkSessionView& session) {
  // A peerId of 0 marks an entrant of this device, so it is replaced by the local peer before it
  // is compared with a message's sender.
  return entrant.peerId != 0 ? entrant.peerId : session.localPeer;
}

bool ownedHere(const Entrant& entrant, const NetworkSessionView& session) {
  return entrant.peerId == 0 || entrant.peerId == session.localPeer;
}

void send(NetworkMessaging& messaging, PerkNetMessage& message, bool toAll, const Entrant& entrant, uint32_t channel, bool local) {
  // No schema lists deliverLocally, so it does not travel in the bytes; the same choice is handed
  // to messaging as the local argument.
  message.header.deliverLocally = local ? 1 : 0;
  const std::vector<uint8_t> bytes = NetFieldSchema::toBytes(&message, PerkNetMessage::schema(message.header.id));
  if (toAll) messaging.sendToAll(message.header.id, bytes, channel, local);
  else messaging.sendToPeer(entrant.peerId, message.header.id, bytes, channel, local);
}

PerkNetMessage messageFor(uint32_t id, const Entrant& entrant) {
  PerkNetMessage message(id);
  message.entrant = entrant.id;
  return message;
}

// The index's block: the first flag block has 96 flags, the second 32, the value slots 97.
uint32_t blockSize(uint32_t id) {
  switch (id) {
  case PerkNetMessages::kFlag: return PerkPropertiesReadableFlags::kCount;
  case PerkNetMessages::kRemoteFlag: return PerkPropertiesWritableFlags::kCount;
  default: return PerkPropertiesWritableValues::kCount;
  }
}

// The node of a running id when it is of the class the message needs; false (logged) otherwise.
bool findNodeOf(uint32_t id, const KtObjectTypeInfo& type, uint32_t messageId, const PerkBase*& node) {
  // Without a database the node is simply unknown. The class check matters because onMessage casts
  // the result with static_cast: the id of a repeater sent as an effect would otherwise be used as
  // a PerkEffect. On false the node is null.
  PerkNodesDatabase* database = PerkNodesDatabase::get();
  node = database != nullptr ? database->findNode(id) : nullptr;
  if (node != nullptr && KtObjectTypeInfo::isA(node->getType(), &type) != 0) return true;
  KtLog::outputArgs("GAME", "PerkNetMessages: message %u names node %u, %s; dropped\n", messageId, id,
                    node == nullptr ? "not known here" : "of another class");
  node = nullptr;
  return false;
}
} // namespace

const NetField* PerkNetMessage::schema(uint32_t id) {
  switch (id) {
  case PerkNetMessages::kFlag: return kFlagSchema;
  case PerkNetMessages::kRemoteFlag: return kRemoteFlagSchema;
  case PerkNetMessages::kReadableValues: return kValuesSchema;
  case PerkNetMessages::kPropertyValue: return kPropertySchema;
  case PerkNetMessages::kApplyFrom: return kApplyFromSchema;
  case PerkNetMessages::kTimed: return kTimedSchema;
  case PerkNetMessages::kTarget: return kTargetSchema;
  default: return nullptr;
  }
}

KtErrorCode PerkNetMessages::registerHandlers(NetworkMessageRouter& router) {
  const NetworkMessageRouter::Handler handler = NetworkMessageRouter::Handler::fromFunction(&PerkNetMessages::onMessage);
  // All ids or none: if the third id, 93, cannot be bound, 91 and 92 are given back before the
  // code is returned, so a failed call leaves nothing of its own on the router.
  for (uint32_t i = 0; i < sizeof(kIds) / sizeof(kIds[0]); ++i) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, kIds[i], handler)) {
      for (uint32_t j = 0; j < i; ++j) NetMessageCategoryRegistry::unbind(router, kIds[j]);
      return code;
    }
  }
  return 0;
}

void PerkNetMessages::unregisterHandlers(NetworkMessageRouter& router) {
  for (uint32_t id : kIds) NetMessageCategoryRegistry::unbind(router, id);
}

void PerkNetMessages::onMessage(const NetworkMessage& message) {
  PerkNetMessage read(message.id);
  const NetField* schema = PerkNetMessage::schema(message.id);
  // An id without a schema and a payload that does not fit its schema both end here, before any
  // field of read is used.
  if (schema == nullptr || NetFieldSchema::fromBytes(message.payload, &read, schema, "PerkNetMessages") != 0) return;
  Entrant* entrant = entrantById(read.entrant);
  if (entrant == nullptr) {
    KtLog::outputArgs("GAME", "PerkNetMessages: message %u names entrant %u, not in the race; dropped\n", message.id, read.entrant);
    return;
  }
  const NetworkMessaging& messaging = NetworkMessaging::get();
  const NetworkSessionView session = messaging.session();
  // The two groups are checked in opposite ways. Messages 91 to 94 and 96 report state, so the
  // sender must be the entrant's owner; 95 and 97 ask for work, so the receiving device must be
  // the owner, whoever sent them. Outside an active session neither check applies.
  const bool change = message.id != kApplyFrom && message.id != kTarget;
  // A change of the entrant's blocks is its owner's to make; an operation runs where it lives.
  if (session.active && change && message.sender != ownerPeer(*entrant, session)) {
    KtLog::outputArgs("GAME", "PerkNetMessages: message %u for entrant %u from peer %u, not its owner; dropped\n", message.id,
                      read.entrant, message.sender);
    return;
  }
  if (session.active && !change && !ownedHere(*entrant, session)) {
    KtLog::outputArgs("GAME", "PerkNetMessages: message %u for entrant %u reached a device that does not own it; dropped\n",
                      message.id, read.entrant);
    return;
  }
  // The schemas let an index reach one past the smaller blocks.
  if ((message.id == kFlag || message.id == kRemoteFlag || message.id == kPropertyValue) && read.index >= blockSize(message.id)) {
    KtLog::outputArgs("GAME", "PerkNetMessages: message %u names index %u of a block of %u; dropped\n", message.id, read.index,
                      blockSize(message.id));
    return;
  }
  PerkProcessMachine& machine = entrant->perkMachine;
  switch (message.id) {
  // Readable flags are delivered on the owner too. PerkNetworkSync::sendFlag does not change the
  // flag itself when it sends, so the local delivery of the message is what changes it there.
  case kFlag: machine.flags.readable.deliver(read.index, read.flag != 0); break;
  case kRemoteFlag:
    // Counted flags are skipped on the owner, whose own properties have already raised or lowered
    // them; delivering them again would overwrite that result.
    if (!ownedHere(*entrant, session)) machine.flags.writable.deliver(read.index, read.flag != 0);
    break;
  case kReadableValues:
    // the simulating device keeps its exact values: the quantised copy is for the others
    if (!ownedHere(*entrant, session)) machine.values.readable.deliver(read.values);
    break;
  // The slot is used without a null test, which depends on the index having been compared with
  // blockSize above.
  case kPropertyValue: machine.values.writable.getSlot(read.index)->deliver(read.value); break;
  case kTimed: {
    const PerkBase* node = nullptr;
    // kNoPerk skips the lookup and leaves node null, which reaches setIcon as "no effect". Any
    // other id must name a known PerkEffect, or the icon stays as it was.
    if (read.perk != PerkNetMessage::kNoPerk && !findNodeOf(read.perk, PerkEffect::s_typeInfo, message.id, node)) return;
    machine.setIcon(static_cast<const PerkEffect*>(node), read.value, read.flag != 0);
    break;
  }
  default: {
    // Only 95 and 97 get this far. For an effect start the other entrant is the effect's owner,
    // for an instant its source, and the expected node class changes with it.
    const bool start = message.id == kApplyFrom;
    const PerkBase* node = nullptr;
    if (!findNodeOf(read.perk, start ? PerkEffect::s_typeInfo : PerkInstant::s_typeInfo, message.id, node)) return;
    Entrant* other = entrantById(read.other);
    if (other == nullptr) {
      KtLog::outputArgs("GAME", "PerkNetMessages: message %u names entrant %u as its %s, not in the race; dropped\n", message.id,
                        read.other, start ? "owner" : "source");
      return;
    }
    // The schema limits amount to 0 to 8, so the conversion to a signed value cannot overflow.
    if (start) machine.startEffect(static_cast<const PerkEffect*>(node), other, static_cast<int32_t>(read.amount));
    else machine.executeInstant(static_cast<const PerkInstant*>(node), other);
    break;
  }
  }
}

void PerkNetMessages::sendFlag(const Entrant& entrant, uint32_t index, bool on, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kFlag, entrant);
  message.index = index, message.flag = on ? 1 : 0;
  send(messagingOr(messaging), message, true, entrant, kReliableChannel, true);
}

void PerkNetMessages::sendRemoteFlag(const Entrant& entrant, uint32_t index, bool on, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kRemoteFlag, entrant);
  message.index = index, message.flag = on ? 1 : 0;
  // Not delivered locally, since the sending device has already counted the change.
  send(messagingOr(messaging), message, true, entrant, kReliableChannel, false);
}

void PerkNetMessages::sendReadableValues(const Entrant& entrant, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kReadableValues, entrant);
  // The message holds five values and its schema writes five, so the readable block's kCount must
  // not exceed that number.
  for (uint32_t i = 0; i < PerkPropertiesReadableValues::kCount; ++i) message.values[i] = entrant.perkMachine.values.readable.getValue(i);
  send(messagingOr(messaging), message, true, entrant, kValuesChannel, true);
}

void PerkNetMessages::sendPropertyValue(const Entrant& entrant, uint32_t slot, float value, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kPropertyValue, entrant);
  message.index = slot, message.value = value;
  send(messagingOr(messaging), message, true, entrant, kReliableChannel, true);
}

void PerkNetMessages::sendApplyFrom(const Entrant& entrant, uint32_t perk, const Entrant& other, uint32_t amount, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kApplyFrom, entrant);
  message.perk = perk, message.other = other.id, message.amount = amount;
  // Goes to the entrant's peer alone, because the effect must start once, on the device that
  // simulates the target; the outcome spreads from there through the change messages.
  send(messagingOr(messaging), message, false, entrant, kReliableChannel, true);
}

void PerkNetMessages::sendTimed(const Entrant& entrant, uint32_t perk, float time, bool flag, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kTimed, entrant);
  message.perk = perk, message.value = time, message.flag = flag ? 1 : 0;
  send(messagingOr(messaging), message, true, entrant, kReliableChannel, true);
}

void PerkNetMessages::sendTarget(const Entrant& entrant, const Entrant& other, uint32_t perk, NetworkMessaging* messaging) {
  PerkNetMessage message = messageFor(kTarget, entrant);
  message.other = other.id, message.perk = perk;
  send(messagingOr(messaging), message, false, entrant, kReliableChannel, true);
}
