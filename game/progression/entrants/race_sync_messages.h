// The race events the entrants' rules relay between peers: a kart a horn scared (81), the points
// a client's entrant earned (87, applied by the host) and a player's away state (89, to the host).
// Offline the same calls apply everything here.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class Entrant;
class Kart;
class NetworkMessageRouter;
struct NetworkMessage;

// A kart a horn scared (category 11 id 81), to every peer and this device.
struct KartScareMessage {
  NetMessageHeader header{11, 81, 1, 0};
  uint32_t kartIndex = 12;
  static const NetField kSchema[];
};

// Race-mode points a client's entrant earned (category 14 id 87), to the host, which adds them.
struct EntrantPointsMessage {
  NetMessageHeader header{14, 87, 0, 0};
  uint32_t kartIndex = 12;
  int32_t points = 0;
  static const NetField kSchema[];
};

// A local player's away state (category 13 id 89), to the host.
struct PlayerAwayMessage {
  NetMessageHeader header{13, 89, 0, 0};
  uint32_t kartIndex = 12;
  uint8_t away = 0;
  static const NetField kSchema[];
};

class RaceSyncMessages {
public:
  static constexpr uint32_t kScare = 81, kPoints = 87, kAway = 89;

  // Receivers for 87 and 89 on router; a taken id's code, with neither registered. The
  // scare's receiver is the ScaredyCat modifier's, while an entrant has it.
  [[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
  void unregisterHandlers(NetworkMessageRouter& router);

  // The scare of a kart, on every device once: the device that simulates the honking kart sends it.
  static void sendScare(const Kart* kart);
  // A client's points for its kart's entrant, to the host (EntrantScore::addPoints on a client
  // sends them; nothing without a session).
  static void sendPoints(const Kart* kart, int32_t points);
  // The player of the kart's entrant is away (or back): stored with the entrant here and, in a
  // network game, for a local player also sent to the host.
  static void setPlayerAway(const Kart* kart, bool away);
  // The away state kept with an entrant: its idle state and its race-mode score's flag.
  static void storeAway(Entrant& entrant, bool away);

  void onPoints(const NetworkMessage& message);
  void onAway(const NetworkMessage& message);
};
