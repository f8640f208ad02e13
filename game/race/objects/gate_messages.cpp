// The gates' messages: schemas, senders and the receivers of categories 6 and 7.
#include "race/objects/gate_messages.h"

#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "race/objects/purchase_gates.h"
#include "race/objects/shortcut_gates.h"

#include <cstddef>

namespace {
using G = GateNetMessage;
// Each of these helpers pairs a field's offset in GateNetMessage with the largest value it may
// carry, so the schemas below share one set of limits.
NetField gateIdField() { return netFieldUInt(offsetof(G, header.id), 255); }
NetField gateField() { return netFieldUInt(offsetof(G, gate), 65535); }
// The maximum has to let 12 through: it is what kartIndexOf() gives for an entrant without a kart
// and what a fresh GateNetMessage holds.
NetField gateKartField(uint32_t max) { return netFieldUInt(offsetof(G, kart), max); }
NetField gateLapField() { return netFieldUInt(offsetof(G, lap), 400); }
// The order of the fields differs between schemas: here kart and lap come before the gate, while a
// sale puts the gate first. Sender and receiver both look the schema up by id, so a change to one
// of these tables has to reach all peers together.
const NetField kEnterSchema[] = {gateIdField(), gateKartField(12), gateLapField(), gateField(), netFieldEnd()};
const NetField kOpenSchema[] = {gateIdField(), gateField(), netFieldUInt(offsetof(G, kind), 5), gateKartField(13), netFieldEnd()};
const NetField kSoldSchema[] = {gateIdField(), gateField(), gateKartField(12), gateLapField(), netFieldEnd()};
const NetField kRefusedSchema[] = {gateIdField(), gateField(), gateKartField(12), netFieldEnd()};
// Neither gate nor kart is carried, so a receiver sees the constructor's 0 and 12 in those
// members.
const NetField kLapSchema[] = {gateIdField(), gateLapField(), netFieldEnd()};

std::vector<uint8_t> gatePayload(const GateNetMessage& message) { return NetFieldSchema::toBytes(&message, GateNetMessage::schema(message.header.id)); }

GateNetMessage gateMessage(uint32_t id, uint32_t gate, uint32_t kart, uint32_t lap, uint32_t kind = 0) {
  GateNetMessage message(id);
  message.gate = gate, message.kart = kart, message.lap = lap, message.kind = kind;
  return message;
}

void sendGateToAll(const GateNetMessage& message) { NetworkMessaging::get().sendToAll(message.header.id, gatePayload(message), 2, true); }

Entrant* gateEntrantOfKart(Kart* kart) { return kart != nullptr ? kart->getEntrant() : nullptr; }

void onPurchaseMessage(const GateNetMessage& read, Kart* kart) {
  PurchaseGateManager* manager = PurchaseGateManager::get();
  if (manager == nullptr) return;
  // A lap concerns the manager rather than one gate and its message carries no gate number, so it
  // has to be handled before the lookup, which would search for gate 0.
  if (read.header.id == GateMessages::kPurchaseLap) return manager->startTallyLap(read.lap);
  PurchaseGateNetwork* network = manager->findNetwork(read.gate);
  if (network == nullptr) return;  // no such gate here
  switch (read.header.id) {
  case GateMessages::kPurchaseEnter:
    // An entry is a request for the authority to settle; on another peer it has no effect.
    if (kart != nullptr && GateSupport::isAuthority()) network->applyEnter(kart, read.lap);
    break;
  // An opening may have no entrant behind it, so a kart that does not resolve is passed on as a
  // null entrant instead of dropping the message.
  case GateMessages::kPurchaseOpen: network->applyOpen(read.kind, gateEntrantOfKart(kart)); break;
  case GateMessages::kPurchaseSold:
    if (kart != nullptr) network->applySold(gateEntrantOfKart(kart), read.lap);
    break;
  // Handles kPurchaseRefused, the one purchase id without a case of its own.
  default:
    if (kart != nullptr) network->applyRefused(gateEntrantOfKart(kart));
    break;
  }
}

void onShortcutMessage(const GateNetMessage& read, Kart* kart) {
  ShortcutGateManager* manager = ShortcutGateManager::get();
  if (manager == nullptr) return;
  if (read.header.id == GateMessages::kShortcutLap) return manager->startTallyLap(read.lap);
  ShortcutGateNetwork* network = manager->findNetwork(read.gate);
  // The sale and the refusal both need a buyer, so an unresolved kart drops them just as an
  // unknown gate does.
  if (network == nullptr || kart == nullptr) return;
  if (read.header.id == GateMessages::kShortcutSold) network->applySold(gateEntrantOfKart(kart), read.lap);
  else network->applyRefused(gateEntrantOfKart(kart));
}
} // namespace

const NetField* GateNetMessage::schema(uint32_t id) {
  switch (id) {
  case GateMessages::kPurchaseEnter: return kEnterSchema;
  case GateMessages::kPurchaseOpen: return kOpenSchema;
  case GateMessages::kPurchaseSold:
  case GateMessages::kShortcutSold: return kSoldSchema;
  case GateMessages::kPurchaseRefused:
  case GateMessages::kShortcutRefused: return kRefusedSchema;
  case GateMessages::kPurchaseLap:
  case GateMessages::kShortcutLap: return kLapSchema;
  default: return nullptr;
  }
}

KtErrorCode GateMessages::registerHandlers(NetworkMessageRouter& router) {
  const NetworkMessageRouter::Handler handler = NetworkMessageRouter::Handler::fromFunction(&GateMessages::onMessage);
  for (uint32_t id = kFirst; id <= kLast; ++id) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, id, handler)) {
      // Registration is all or nothing: if binding 45 fails, 42 to 44 are unbound again and 45 is
      // left to whoever holds it.
      for (uint32_t j = kFirst; j < id; ++j) NetMessageCategoryRegistry::unbind(router, j);
      return code;
    }
  }
  return 0;
}

void GateMessages::unregisterHandlers(NetworkMessageRouter& router) {
  for (uint32_t id = kFirst; id <= kLast; ++id) NetMessageCategoryRegistry::unbind(router, id);
}

void GateMessages::onMessage(const NetworkMessage& message) {
  // Building the message from the id first sets its category and defaults, so members that the
  // schema does not list still have defined values.
  GateNetMessage read(message.id);
  const NetField* schema = GateNetMessage::schema(message.id);
  if (schema == nullptr || NetFieldSchema::fromBytes(message.payload, &read, schema, "GateMessages") != 0) return;
  // A kart value of 12 or more never reaches the lookup; it gives a null kart, which the receivers
  // below handle by message.
  Kart* kart = read.kart < 12 ? KartNetMessages::getKartByNetIndex(read.kart) : nullptr;
  if (message.id <= kPurchaseLap) onPurchaseMessage(read, kart);
  else onShortcutMessage(read, kart);
}

void GateMessages::sendPurchaseEnter(uint32_t kart, uint32_t lap, uint32_t gate) {
  const GateNetMessage message = gateMessage(kPurchaseEnter, gate, kart, lap);
  // Unlike the other senders this one goes to the host alone and has a deadline, because a late
  // entry report is worthless.
  NetworkMessaging::get().sendToHost(kPurchaseEnter, gatePayload(message), 1, true, kEnterDeadlineMs);
}

void GateMessages::sendPurchaseOpen(uint32_t gate, uint32_t kind, uint32_t kart) { sendGateToAll(gateMessage(kPurchaseOpen, gate, kart, 0, kind)); }
void GateMessages::sendPurchaseSold(uint32_t gate, uint32_t kart, uint32_t lap) { sendGateToAll(gateMessage(kPurchaseSold, gate, kart, lap)); }
void GateMessages::sendPurchaseRefused(uint32_t gate, uint32_t kart) { sendGateToAll(gateMessage(kPurchaseRefused, gate, kart, 0)); }
// The 0 and 12 only fill the gate and kart members, which the lap schema does not send.
void GateMessages::sendPurchaseLap(uint32_t lap) { sendGateToAll(gateMessage(kPurchaseLap, 0, 12, lap)); }
void GateMessages::sendShortcutSold(uint32_t gate, uint32_t kart, uint32_t lap) { sendGateToAll(gateMessage(kShortcutSold, gate, kart, lap)); }
void GateMessages::sendShortcutRefused(uint32_t gate, uint32_t kart) { sendGateToAll(gateMessage(kShortcutRefused, gate, kart, 0)); }
void GateMessages::sendShortcutLap(uint32_t lap) { sendGateToAll(gateMessage(kShortcutLap, 0, 12, lap)); }
