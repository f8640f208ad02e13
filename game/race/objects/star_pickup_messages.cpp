// The gameplay objects' messages: schemas, senders and the receivers of category 5.
#include "race/objects/star_pickup_messages.h"

#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/race_currencies.h"
#include "race/objects/star_pickups.h"

#include <cstddef>

namespace {
using StarMessage = StarPickupNetMessage;
NetField starIdField() { return netFieldUInt(offsetof(StarMessage, header.id), 255); }
const NetField kTouchSchema[] = {starIdField(), netFieldUInt(offsetof(StarMessage, kart), 12), netFieldUInt(offsetof(StarMessage, star), 65535), netFieldEnd()};
// The kart bound is 13 here and 12 in the other two schemas, because a star can come alive with no
// kart to name, and 12 then stands for none.
const NetField kAvailableSchema[] = {starIdField(), netFieldUInt(offsetof(StarMessage, star), 65535), netFieldUInt(offsetof(StarMessage, kart), 13), netFieldEnd()};
const NetField kCollectedSchema[] = {starIdField(), netFieldUInt(offsetof(StarMessage, star), 65535), netFieldUInt(offsetof(StarMessage, kart), 12), netFieldEnd()};

// The id's schema decides what is written and in which order: kTouch puts kart before star, the
// other two star first. The id must be 35, 36 or 37, as no other has a schema.
std::vector<uint8_t> payloadOf(uint32_t id, uint32_t star, uint32_t kart) {
  StarPickupNetMessage message(id);
  message.star = star;
  message.kart = kart;
  return NetFieldSchema::toBytes(&message, StarPickupNetMessage::schema(id));
}

Entrant* entrantOf(Kart* kart) { return kart != nullptr ? kart->getEntrant() : nullptr; }
} // namespace

const NetField* StarPickupNetMessage::schema(uint32_t id) {
  switch (id) {
  case StarPickupMessages::kTouch: return kTouchSchema;
  case StarPickupMessages::kAvailable: return kAvailableSchema;
  case StarPickupMessages::kCollected: return kCollectedSchema;
  default: return nullptr;
  }
}

// One handler serves all seven ids. If binding fails at i = 3 (id 38), the loop unbinds 35, 36 and
// 37 before the error is returned.
KtErrorCode StarPickupMessages::registerHandlers(NetworkMessageRouter& router) {
  const NetworkMessageRouter::Handler handler = NetworkMessageRouter::Handler::fromFunction(&StarPickupMessages::onMessage);
  for (uint32_t i = 0; i < sizeof(kIds) / sizeof(kIds[0]); ++i) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, kIds[i], handler)) {
      for (uint32_t j = 0; j < i; ++j) NetMessageCategoryRegistry::unbind(router, kIds[j]);
      return code;
    }
  }
  return 0;
}

void StarPickupMessages::unregisterHandlers(NetworkMessageRouter& router) {
  for (uint32_t id : kIds) NetMessageCategoryRegistry::unbind(router, id);
}

void StarPickupMessages::onMessage(const NetworkMessage& message) {
  // Has to come before the schema lookup: the currencies' ids have no schema here and would be
  // dropped.
  if (message.id >= RaceCurrencies::kValue) return RaceCurrencies::onMessage(message);
  StarPickupNetMessage read(message.id);
  const NetField* schema = StarPickupNetMessage::schema(message.id);
  if (schema == nullptr || NetFieldSchema::fromBytes(message.payload, &read, schema, "StarPickupMessages") != 0) return;
  StarPickupManager* manager = StarPickupManager::get();
  StarPickupNetwork* network = manager != nullptr ? manager->findNetwork(read.star) : nullptr;
  if (network == nullptr) return;  // no such star here
  // Index 12 skips the lookup and leaves kart null; the cases below differ in whether they accept
  // that.
  Kart* kart = read.kart < 12 ? KartNetMessages::getKartByNetIndex(read.kart) : nullptr;
  switch (message.id) {
  case kTouch: {
    NetworkMessaging& messaging = NetworkMessaging::get();
    // Without a session this peer decides for itself; within one, the game host alone applies a
    // touch.
    const bool authority = !messaging.isSessionActive() || messaging.isGameHost();
    if (kart != nullptr && authority) network->applyTouch(kart);
    break;
  }
  case kAvailable: network->applyAvailable(entrantOf(kart)); break;
  // Only kCollected gets here, as ids without a schema have returned above. Unlike kAvailable,
  // which passes a null entrant on, it needs an entrant.
  default:
    if (Entrant* entrant = entrantOf(kart)) network->applyCollected(entrant);
    break;
  }
}

// Takes kart before star, the reverse of the other senders and of payloadOf; all are uint32_t, so
// swapped arguments would still compile.
void StarPickupMessages::sendTouch(uint32_t kart, uint32_t star) {
  NetworkMessaging::get().sendToHost(kTouch, payloadOf(kTouch, star, kart), 1, true);
}

void StarPickupMessages::sendAvailable(uint32_t star, uint32_t kart) {
  NetworkMessaging::get().sendToAll(kAvailable, payloadOf(kAvailable, star, kart), 2, true);
}

void StarPickupMessages::sendCollected(uint32_t star, uint32_t kart) {
  NetworkMessaging::get().sendToAll(kCollected, payloadOf(kCollected, star, kart), 2, true);
}
