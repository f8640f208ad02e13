// The entrants' relayed race events: schemas, senders and receivers.
#include "progression/entrants/race_sync_messages.h"

#include "base/core/kt_log.h"
#include "framework/kart_view.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "progression/entrants/entrant_score.h"

#include <cstddef>

// Encodes race events as schema-described messages, sends them, and applies the two whose
// receivers live here. A sender puts the kart's net index into a message and hands the encoded
// bytes to the send policy; a receiver decodes with the same schema, finds the kart by that index
// and goes on to its entrant. Points and away states go to the host alone, a scare to all peers.
// Sender and receiver share one schema per message, so a changed field must change on both ends
// together.
const NetField KartScareMessage::kSchema[] = {
    netFieldUInt(offsetof(KartScareMessage, header.id), 255),
    netFieldUInt(offsetof(KartScareMessage, kartIndex), 12),
    netFieldEnd(),
};

// Points travel as a plain signed 32-bit value, so unlike the kart index they have no range in the
// schema.
const NetField EntrantPointsMessage::kSchema[] = {
    netFieldUInt(offsetof(EntrantPointsMessage, header.id), 255),
    netFieldUInt(offsetof(EntrantPointsMessage, kartIndex), 12),
    netFieldPlain(NetField::kI32, offsetof(EntrantPointsMessage, points)),
    netFieldEnd(),
};

const NetField PlayerAwayMessage::kSchema[] = {
    netFieldUInt(offsetof(PlayerAwayMessage, header.id), 255),
    netFieldUInt(offsetof(PlayerAwayMessage, kartIndex), 12),
    netFieldBool(offsetof(PlayerAwayMessage, away)),
    netFieldEnd(),
};

namespace {
const NetMessageSendPolicy kRaceSyncToHost{0, NetMessageSendPolicy::kHost};

// The kart a received message names; null (logged) for an index that names none.
Kart* raceSyncKart(uint32_t index, const char* what) {
  // The schemas admit 12, the messages' default index, so an index that decodes can still name no
  // kart.
  Kart* kart = KartView::byNetIndex(index);
  if (kart == nullptr) KtLog::warning("GAME", "%s: no kart of index %u\n", what, index);
  return kart;
}

// Passes a null kart through as a null entrant, so callers chain the lookups and test once at the
// end.
Entrant* entrantOf(const Kart* kart) { return kart != nullptr ? KartView::get()->entrantOf(*kart) : nullptr; }
} // namespace

KtErrorCode RaceSyncMessages::registerHandlers(NetworkMessageRouter& router) {
  using Handler = NetworkMessageRouter::Handler;
  // The rows here, the loop bound of 2 and the id list in unregisterHandlers must stay in step.
  const struct {
    uint32_t id;
    void (RaceSyncMessages::*receive)(const NetworkMessage&);
  } ids[] = {{kPoints, &RaceSyncMessages::onPoints}, {kAway, &RaceSyncMessages::onAway}};
  for (uint32_t i = 0; i < 2; ++i) {
    // A non-zero code is a failure. If kAway is taken, i is 1, so the inner loop unbinds kPoints
    // before the code goes back.
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, ids[i].id, Handler::fromMember(this, ids[i].receive))) {
      // leave a taken id to its holder, and none of ours behind
      for (uint32_t j = 0; j < i; ++j) NetMessageCategoryRegistry::unbind(router, ids[j].id);
      return code;
    }
  }
  return 0;
}

void RaceSyncMessages::unregisterHandlers(NetworkMessageRouter& router) {
  // Unbinds by id alone, without naming this object, so it belongs after a registerHandlers that
  // returned 0.
  for (uint32_t id : {kPoints, kAway}) NetMessageCategoryRegistry::unbind(router, id);
}

// Does not look at the network role, so the caller must make sure that one device alone calls it
// for a scare.
void RaceSyncMessages::sendScare(const Kart* kart) {
  if (kart == nullptr) return;
  KartScareMessage message;
  message.kartIndex = KartView::netIndex(kart);
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, KartScareMessage::kSchema));
}

void RaceSyncMessages::sendPoints(const Kart* kart, int32_t points) {
  // Role 2 is play without a session: there is no host to tell.
  if (kart == nullptr || netGameRole() == 2) return;
  EntrantPointsMessage message;
  message.kartIndex = KartView::netIndex(kart);
  message.points = points;
  (void)NetMessageSendPolicy::send(message.header, kRaceSyncToHost, NetFieldSchema::toBytes(&message, EntrantPointsMessage::kSchema));
}

void RaceSyncMessages::onPoints(const NetworkMessage& received) {
  EntrantPointsMessage message;
  // A payload that fails to decode is dropped before any of its fields is used.
  if (NetFieldSchema::fromBytes(received.payload, &message, EntrantPointsMessage::kSchema, "entrant points") != 0) return;
  Kart* kart = raceSyncKart(message.kartIndex, "Entrant points");
  // only an entrant whose race mode keeps a score takes them
  Entrant* entrant = entrantOf(kart);
  if (entrant != nullptr && entrant->raceScore != nullptr) entrant->raceScore->applyPoints(message.points);
}

// Writes both flags together so they agree; the local path and the received one both end here.
void RaceSyncMessages::storeAway(Entrant& entrant, bool away) {
  entrant.idle = away ? 1 : 0;
  if (entrant.raceScore != nullptr) entrant.raceScore->away = away ? 1 : 0;
}

void RaceSyncMessages::setPlayerAway(const Kart* kart, bool away) {
  Entrant* entrant = entrantOf(kart);
  if (entrant == nullptr) return;
  // Stored before the network tests below, so the state holds here even when nothing is sent.
  storeAway(*entrant, away);
  const Player* player = entrant->player;
  // Only the device whose own player changed state reports it; an entrant without a player has
  // nobody to report.
  if (player == nullptr || !player->isLocal() || netGameRole() == 2) return;
  PlayerAwayMessage message;
  message.kartIndex = KartView::netIndex(kart);
  message.away = away ? 1 : 0;
  (void)NetMessageSendPolicy::send(message.header, kRaceSyncToHost, NetFieldSchema::toBytes(&message, PlayerAwayMessage::kSchema));
}

void RaceSyncMessages::onAway(const NetworkMessage& received) {
  PlayerAwayMessage message;
  if (NetFieldSchema::fromBytes(received.payload, &message, PlayerAwayMessage::kSchema, "player away") != 0) return;
  Kart* kart = raceSyncKart(message.kartIndex, "Player away");
  // Calls storeAway and not setPlayerAway, so a received state is never sent on.
  if (Entrant* entrant = entrantOf(kart)) storeAway(*entrant, message.away != 0);
}
