// Category 19: the schemas, the sends and the received messages handed to the keyed nodes.
#include "ui/scripting/visual_scripting_net_handler.h"

#include "base/core/kt_log.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "ui/scripting/mover_animation_sync.h"
#include "ui/scripting/script_flow_nodes.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// Turns small message structs into bytes and back by a field table, so both ends agree as long as
// they walk the same fields in the same order. The senders are static and need no handler object:
// they fill a struct, encode it and pass it to the send policy. On the way in the router calls
// onMessage, which decodes, checks the values, and then finds a node by key or passes an entry to
// the mover sync. That lookup reads the list kept by addNode and removeNode, which holds bare
// pointers, so a keyed node must leave it before it is destroyed.
const NetField KartIDSyncMessage::kSchema[] = {
    netFieldUInt(offsetof(KartIDSyncMessage, header.id), 255),
    netFieldPlain(NetField::kU8, offsetof(KartIDSyncMessage, kartIndex)),
    netFieldRaw32(offsetof(KartIDSyncMessage, nodeKey)),
    netFieldEnd(),
};

const NetField VisualScriptReservedMessage::kSchema[] = {
    netFieldUInt(offsetof(VisualScriptReservedMessage, header.id), 255),
    netFieldBool(offsetof(VisualScriptReservedMessage, flag)),
    netFieldPlain(NetField::kRaw64, offsetof(VisualScriptReservedMessage, first)),
    netFieldPlain(NetField::kRaw64, offsetof(VisualScriptReservedMessage, second)),
    netFieldUInt(offsetof(VisualScriptReservedMessage, kind), 12),
    netFieldEnd(),
};

// The 16-byte object id travels as two raw 64-bit fields. Their order here has to stay the order
// of the halves in objectId, or the receiver rebuilds a different id.
const NetField MoverAnimationMessage::kSchema[] = {
    netFieldUInt(offsetof(MoverAnimationMessage, header.id), 255),
    netFieldFloat(offsetof(MoverAnimationMessage, dueTime)),
    netFieldRaw32(offsetof(MoverAnimationMessage, animationIndex)),
    netFieldPlain(NetField::kRaw64, offsetof(MoverAnimationMessage, objectId[0])),
    netFieldPlain(NetField::kRaw64, offsetof(MoverAnimationMessage, objectId[1])),
    netFieldEnd(),
};

const NetField NetSyncMessage::kSchema[] = {
    netFieldUInt(offsetof(NetSyncMessage, header.id), 255),
    netFieldRaw32(offsetof(NetSyncMessage, nodeKey)),
    netFieldEnd(),
};

namespace {
// Race times a due time may name: a NaN or a time past a day of racing is a peer's fault.
constexpr float kLatestDueTime = 86400.0f;
// Registering and unregistering walk this whole range, so the ids must stay contiguous: 106, 107,
// 108, 109. The reserved 107 is therefore bound too and ends in onMessage's default case.
constexpr uint32_t kFirstId = VisualScriptMessageIds::kKartId;
constexpr uint32_t kLastId = VisualScriptMessageIds::kNetSync;
} // namespace

VisualScriptingNetHandler::VisualScriptingNetHandler(KtIAllocPool* pool, game::MoverAnimationSync* sync)
    : m_keyed(pool), m_sync(sync) {
  (void)m_keyed.setCapacity(0, KtVector<game::VisualScriptingSystemNode*>::kUnbounded);
}

// The router's handler holds a pointer to this object, so it has to be unbound before the object
// goes.
VisualScriptingNetHandler::~VisualScriptingNetHandler() { unregisterHandlers(); }

// All or nothing. If binding 108 fails, 106 and 107 are unbound again and m_router stays null, so
// a later unregisterHandlers does nothing.
KtErrorCode VisualScriptingNetHandler::registerHandlers(NetworkMessageRouter& router) {
  const auto handler = NetworkMessageRouter::Handler::fromMember(this, &VisualScriptingNetHandler::onMessage);
  for (uint32_t id = kFirstId; id <= kLastId; ++id) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, id, handler)) {
      for (uint32_t done = kFirstId; done < id; ++done) NetMessageCategoryRegistry::unbind(router, done);
      return KT_FAIL(code, "VisualScriptingSystem: cannot register message %u", id);
    }
  }
  m_router = &router;
  return 0;
}

void VisualScriptingNetHandler::unregisterHandlers() {
  if (m_router == nullptr) return;
  // The unsigned countdown ends because the first id is above zero: after 106 the id becomes 105
  // and the test fails. A range starting at 0 would wrap round and never end.
  for (uint32_t id = kLastId; id >= kFirstId; --id) NetMessageCategoryRegistry::unbind(*m_router, id);
  m_router = nullptr;
}

// The key must be set before this call, since a node without one is not listed. Neither a key
// already in use nor a node already listed is refused.
KtErrorCode VisualScriptingNetHandler::addNode(game::VisualScriptingSystemNode* node) {
  if (node->netKey == game::VisualScriptingSystemNode::kNoKey) return 0;
  if (m_keyed.append(node) != 0) {
    // With the key cleared, a later removeNode takes the node for an unkeyed one and returns 0
    // instead of reporting it as not found.
    node->netKey = game::VisualScriptingSystemNode::kNoKey;
    return KT_FAIL(KtErr::kNoMemory, "VisualScriptingSystem: no room to key a node");
  }
  return 0;
}

// The node must still have its key here: if it were cleared first, this would return 0 at once and
// leave the pointer in the list.
KtErrorCode VisualScriptingNetHandler::removeNode(game::VisualScriptingSystemNode* node) {
  if (node->netKey == game::VisualScriptingSystemNode::kNoKey) return 0;
  for (uint32_t i = 0; i < m_keyed.count(); ++i)
    if (m_keyed[i] == node) {
      m_keyed.remove(i);
      if (m_keyed.count() == 0) (void)m_keyed.setCapacity(0, KtVector<game::VisualScriptingSystemNode*>::kUnbounded);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

// A linear search in which the first listed match wins. If a kart-id node and a trigger node both
// hold key 7, find(7, true) passes over the trigger node and returns the kart-id one.
game::VisualScriptingSystemNode* VisualScriptingNetHandler::find(uint32_t key, bool kartSync) const {
  for (uint32_t i = 0; i < m_keyed.count(); ++i) {
    game::VisualScriptingSystemNode* node = m_keyed[i];
    if (node->netKey != key) continue;
    // each message goes to its own class of node, whatever keys the other class uses
    if (kartSync == node->takesKartIndex()) return node;
  }
  return nullptr;
}

void VisualScriptingNetHandler::sendKartId(const NetMessageSendPolicy& policy, uint32_t key, uint8_t kartIndex) {
  KartIDSyncMessage message;
  message.kartIndex = kartIndex;
  message.nodeKey = key;
  (void)NetMessageSendPolicy::send(message.header, policy, NetFieldSchema::toBytes(&message, KartIDSyncMessage::kSchema));
}

void VisualScriptingNetHandler::sendMoverAnimation(const NetMessageSendPolicy& policy, const game::MoverAnimationEntry& entry) {
  MoverAnimationMessage message;
  message.dueTime = entry.dueTime;
  message.animationIndex = entry.animationIndex;
  // Copied as bytes, so the source id needs no 64-bit alignment; onMessage copies it back the same
  // way.
  std::memcpy(message.objectId, entry.worldObjectId.bytes, sizeof(message.objectId));
  (void)NetMessageSendPolicy::send(message.header, policy, NetFieldSchema::toBytes(&message, MoverAnimationMessage::kSchema));
}

void VisualScriptingNetHandler::sendNetSync(uint32_t key) {
  NetSyncMessage message;
  message.nodeKey = key;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, NetSyncMessage::kSchema));
}

void VisualScriptingNetHandler::onMessage(const NetworkMessage& received) {
  // The id the router received picks the case; the one decoded into message.header is not
  // consulted.
  switch (received.id) {
  case VisualScriptMessageIds::kKartId: {
    KartIDSyncMessage message;
    if (NetFieldSchema::fromBytes(received.payload, &message, KartIDSyncMessage::kSchema, "KartIDSyncMessage") != 0) return;
    // In a uint8_t this can be true for 255 alone, the struct's default for an index that was not
    // set. 0 to 254 go on to the node, with no comparison here to the number of karts in the race.
    if (message.kartIndex >= 255) {
      KtLog::warning("GAME", "KartIDSyncMessage: kart index %u from peer %u; dropped\n", message.kartIndex, received.sender);
      return;
    }
    if (game::VisualScriptingSystemNode* node = find(message.nodeKey, true)) node->onKartIndexMessage(message.kartIndex);
    else KtLog::outputArgs("GAME", "KartIDSyncMessage: no node holds key %08x\n", message.nodeKey);
    return;
  }
  case VisualScriptMessageIds::kMoverAnimation: {
    MoverAnimationMessage message;
    if (NetFieldSchema::fromBytes(received.payload, &message, MoverAnimationMessage::kSchema, "MoverAnimationMessage") != 0) return;
    // The isfinite test is needed for NaN, which compares false with both bounds and would
    // otherwise pass. 0 and 86400 themselves are accepted.
    if (!std::isfinite(message.dueTime) || message.dueTime < 0.0f || message.dueTime > kLatestDueTime) {
      KtLog::warning("GAME", "MoverAnimationMessage: due time %g from peer %u; dropped\n", static_cast<double>(message.dueTime),
                     received.sender);
      return;
    }
    game::MoverAnimationEntry entry{message.dueTime, message.animationIndex, {}};
    std::memcpy(entry.worldObjectId.bytes, message.objectId, sizeof(message.objectId));
    if (m_sync != nullptr) m_sync->onMessage(entry);
    return;
  }
  case VisualScriptMessageIds::kNetSync: {
    NetSyncMessage message;
    if (NetFieldSchema::fromBytes(received.payload, &message, NetSyncMessage::kSchema, "NetSyncMessage") != 0) return;
    // The cast relies on NetSyncEventNode being the one keyed class whose takesKartIndex() is
    // false. Another keyed class answering false would be cast to the wrong type here. A null
    // result stays null through the cast.
    if (auto* node = static_cast<game::NetSyncEventNode*>(find(message.nodeKey, false))) node->onNetSyncMessage();
    else KtLog::outputArgs("GAME", "NetSyncMessage: no node holds key %u\n", message.nodeKey);
    return;
  }
  default:
    return;  // 107 is reserved: nothing listens
  }
}
