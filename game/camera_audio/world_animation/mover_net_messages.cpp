// The movers' messages: schemas, sends and receipt (with the host-only rule).
#include "camera_audio/world_animation/mover_net_messages.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/kart_view.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"

#include <cstddef>

// Carries mover commands and kart contacts between peers. The send functions fill a record and
// broadcast it; onMessage decodes and checks a received one and passes it to apply, which calls
// the manager's mover functions. The message id picks the schema on both ends, so sender and
// receiver agree on which fields travel. A contact seen by a client goes to the host alone, and
// the host broadcasts it once its own collision call returns 1. Messages reach onMessage only
// after registerHandlers has bound the ids.
const NetField MoverNetMessage::kTimedSchema[] = {
    netFieldUInt(offsetof(MoverNetMessage, header.id), 255),
    netFieldRaw32(offsetof(MoverNetMessage, moverHash)),
    netFieldFloat(offsetof(MoverNetMessage, startTime)),
    netFieldEnd(),
};
const NetField MoverNetMessage::kPlainSchema[] = {
    netFieldUInt(offsetof(MoverNetMessage, header.id), 255),
    netFieldRaw32(offsetof(MoverNetMessage, moverHash)),
    netFieldEnd(),
};
const NetField MoverNetMessage::kContactSchema[] = {
    netFieldUInt(offsetof(MoverNetMessage, header.id), 255),
    netFieldRaw32(offsetof(MoverNetMessage, moverHash)),
    netFieldUInt(offsetof(MoverNetMessage, kartIndex), 12),
    netFieldEnd(),
};

const NetField* MoverNetMessage::schemaOf(uint32_t id) {
  using namespace MoverMessageIds;
  if (id == kStart || id == kContinue) return kTimedSchema;
  if (id == kDisable || id == kStop || id == kPause) return kPlainSchema;
  // onMessage relies on the null to turn away an id without a schema.
  return id == kCollision ? kContactSchema : nullptr;
}

namespace {
const NetMessageSendPolicy kReliableHost{0, NetMessageSendPolicy::kHost};

// A null name hashes like an empty one, so the hash never reads through a null pointer.
uint32_t hashOf(const char* name) { return KtHash::djb2(name != nullptr ? name : ""); }
} // namespace

KtErrorCode MoverManagerSystem::registerHandlers(NetworkMessageRouter& router) {
  const auto handler = NetworkMessageRouter::Handler::fromMember(this, &MoverManagerSystem::onMessage);
  for (uint32_t id = MoverMessageIds::kStart; id <= MoverMessageIds::kCollision; ++id) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, id, handler)) {
      // Binding is all or nothing: a failure at id 101 unbinds 98, 99 and 100, so the router keeps
      // no handler for an object whose registration failed.
      for (uint32_t done = MoverMessageIds::kStart; done < id; ++done) NetMessageCategoryRegistry::unbind(router, done);
      return KT_FAIL(code, "MoverManager: cannot register message %u", id);
    }
  }
  m_router = &router;
  return 0;
}

void MoverManagerSystem::unregisterHandlers(NetworkMessageRouter& router) {
  for (uint32_t id = MoverMessageIds::kStart; id <= MoverMessageIds::kCollision; ++id) NetMessageCategoryRegistry::unbind(router, id);
  if (m_router == &router) m_router = nullptr;
}

void MoverManagerSystem::send(const MoverNetMessage& message) {
  // The named records add no fields to MoverNetMessage, so the schema's offsets fit whichever one
  // is passed in.
  const NetField* schema = MoverNetMessage::schemaOf(message.header.id);
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll, NetFieldSchema::toBytes(&message, schema));
}

void MoverManagerSystem::sendStart(const char* name, float t) {
  MoverStartMessage message;
  message.moverHash = hashOf(name);
  message.startTime = t;
  send(message);
}

void MoverManagerSystem::sendContinue(const char* name, float t) {
  MoverContinueMessage message;
  message.moverHash = hashOf(name);
  message.startTime = t;
  send(message);
}

void MoverManagerSystem::sendDisable(const char* name) {
  MoverDisableMessage message;
  message.moverHash = hashOf(name);
  send(message);
}

void MoverManagerSystem::sendStop(const char* name) {
  MoverStopMessage message;
  message.moverHash = hashOf(name);
  send(message);
}

void MoverManagerSystem::sendPause(const char* name) {
  MoverPauseMessage message;
  message.moverHash = hashOf(name);
  send(message);
}

void MoverManagerSystem::reportContact(const char* name, Kart* kart) {
  MoverCollisionMessage message;
  message.moverHash = hashOf(name);
  message.kartIndex = KartView::netIndex(kart);
  const int32_t role = netGameRole();
  // A client does not collide the mover itself; it reports the contact and waits for the host's
  // broadcast to come back through apply.
  if (role == 1) {
    (void)NetMessageSendPolicy::send(message.header, kReliableHost, NetFieldSchema::toBytes(&message, MoverNetMessage::kContactSchema));
    return;
  }
  // The host and an offline game collide at once. The lookup by index is the one apply uses, with
  // the caller's kart as fallback. Offline the role is not 0, so nothing is sent.
  Kart* found = KartView::byNetIndex(message.kartIndex);
  if (collideMover(message.moverHash, found != nullptr ? found : kart) == 1 && role == 0) send(message);
}

void MoverManagerSystem::onMessage(const NetworkMessage& received) {
  const NetField* schema = MoverNetMessage::schemaOf(received.id);
  if (schema == nullptr) return;
  MoverNetMessage message(received.id);
  if (NetFieldSchema::fromBytes(received.payload, &message, schema, "MoverMessage") != 0) return;
  // The schema was chosen by the outer id, so a different inner id would make apply act on fields
  // that were never decoded. A payload saying 98 inside a message 99 would start a mover at the
  // default time 0.
  if (message.header.id != received.id) {
    KtLog::warning("GAME", "MoverMessage: id %u arrived as %u; dropped\n", message.header.id, received.id);
    return;
  }
  apply(message, received);
}

void MoverManagerSystem::apply(const MoverNetMessage& message, const NetworkMessage& received) {
  using namespace MoverMessageIds;
  const NetworkSessionView session = NetworkMessaging::get().session();
  // Without an active session a message counts as the host's. In a session, another peer's message
  // passes the next test only if it is a collision and this device is the host.
  const bool fromHost = !session.active || received.sender == session.hostPeer;
  const bool hostHere = netGameRole() == 0;
  // Only the host drives movers and decides hits; a client's word goes to the host alone.
  if (!fromHost && !(message.header.id == kCollision && hostHere)) {
    KtLog::warning("GAME", "MoverMessage %u from peer %u, not the host; dropped\n", message.header.id, received.sender);
    return;
  }
  if (message.header.id == kStart || message.header.id == kContinue) {
    // Written as a negated range so that NaN, which fails both comparisons, is dropped too; 0 and
    // 1.0e6 themselves pass.
    if (!(message.startTime >= 0.0f && message.startTime <= 1.0e6f)) {
      KtLog::warning("GAME", "MoverMessage %u: start time %g out of range; dropped\n", message.header.id, message.startTime);
      return;
    }
  }
  switch (message.header.id) {
  case kStart: startMover(message.moverHash, message.startTime); break;
  case kDisable: disableMover(message.moverHash); break;
  case kStop: stopMover(message.moverHash); break;
  case kPause: pauseMover(message.moverHash); break;
  case kContinue: continueMover(message.moverHash, message.startTime); break;
  // Only kCollision gets here, since onMessage has already dropped ids without a schema. An index
  // that finds no kart ends the call; on the host a result of 1 passes the contact on to the
  // peers.
  default: {
    Kart* kart = KartView::byNetIndex(message.kartIndex);
    if (kart == nullptr) return;
    if (collideMover(message.moverHash, kart) == 1 && hostHere) send(message);
    break;
  }
  }
}
