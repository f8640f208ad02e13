// The karts' race messages (category 3): progress to the host, the host's standings to every
// peer, and who lapped or overtook whom. Offline the same calls apply the figures locally.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_quaternion.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class Kart;
class NetworkMessageRouter;
struct KtMatrix4;
struct NetworkMessage;

struct KartProgressMessage {
  NetMessageHeader header{3, 12, 0, 0};
  float raceTime = 0.0f;
  uint32_t kartIndex = 12;
  int32_t lap = 0;
  uint8_t lapPending = 0;
  float lapDistance = 0.0f;
  int32_t volumeId = 0;
  static const NetField kSchema[];
};

struct RaceStandingsEntry {
  int32_t lap = 0;
  uint8_t lapPending = 0;
  float lapDistance = 0.0f;
  uint32_t position = 0;
  int32_t volumeId = 0;
  static const NetField kSchema[];
};

struct RaceStandingsMessage {
  static constexpr uint16_t kMaxEntries = 12;
  RaceStandingsMessage() { entries.capacity = kMaxEntries, entries.entries = storage; }
  RaceStandingsMessage(const RaceStandingsMessage&) = delete;
  RaceStandingsMessage& operator=(const RaceStandingsMessage&) = delete;

  NetMessageHeader header{3, 13, 0, 0};
  float raceTime = 0.0f;
  NetFieldList entries;  // in kart-index order
  RaceStandingsEntry storage[kMaxEntries];
  static const NetField kSchema[];
};

// Ids 14 (lapped) and 15 (overtaken) share the layout, each with its own table.
struct KartPairNetMessage {
  explicit KartPairNetMessage(uint32_t id) { header.id = id; }
  NetMessageHeader header{3, 0, 1, 0};
  uint32_t kartIndex = 12;
  uint32_t otherKartIndex = 12;
  static const NetField kLappedSchema[];
  static const NetField kOvertakeSchema[];
};

// A kart's damage state (0 wrecked, 2 driveable) from the device that simulates the kart to
// every peer, which mirror it on their replica.
struct KartDamageStateMessage {
  NetMessageHeader header{2, 6, 0, 0};
  uint32_t kartIndex = 12;
  uint32_t state = 2;
  static const NetField kSchema[];
};

// A kart whose tank ran dry (category 2 id 5), from the device that simulates it to every peer
// and to itself: each device posts the kart's out-of-fuel event and sounds.
struct KartOutOfFuelMessage {
  NetMessageHeader header{2, 5, 1, 0};
  uint32_t kartIndex = 12;
  static const NetField kSchema[];
};

// A boost a kart applied (category 2 id 7), from the device that simulates it to every peer.
struct KartBoostMessage {
  NetMessageHeader header{2, 7, 0, 0};
  uint32_t kartIndex = 12;
  uint32_t boost = 0;
  static const NetField kSchema[];
};

// A kart's launch result at the race start (category 2 id 8, 0-2 react, 3 nothing), to every
// peer and this device.
struct KartLaunchMessage {
  NetMessageHeader header{2, 8, 1, 0};
  uint32_t kartIndex = 12;
  uint32_t result = 0;
  static const NetField kSchema[];
};

// Two karts, a flag and a value (category 10 id 59); nothing sends it, a receiver only looks the
// karts up.
struct KartPairFlagMessage {
  NetMessageHeader header{10, 59, 0, 0};
  uint32_t kartIndex = 12;
  uint32_t otherKartIndex = 12;
  uint8_t flag = 0;
  uint32_t value = 0;
  static const NetField kSchema[];
};

// A kart's ghosting (category 20 id 10) and spline-jump flags (id 11), from the device that
// simulates the kart to every peer.
struct KartGhostMessage {
  NetMessageHeader header{20, 10, 0, 0};
  uint32_t kartIndex = 12;
  uint32_t flag = 0;
  static const NetField kSchema[];
};

struct KartSplineJumpMessage {
  NetMessageHeader header{20, 11, 0, 0};
  uint32_t kartIndex = 12;
  uint32_t active = 0;
  uint32_t onSpline = 0;
  static const NetField kSchema[];
};

// A kart's pose in its state messages: the sender's race time, position and orientation.
struct KartPoseRecord {
  float time = 0.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  KtQuaternion orientation;
  uint8_t flag = 0;
  static const NetField kSchema[];
};

// What a kart's driver does, sent with its state.
struct KartControlRecord {
  uint8_t horn = 0;
  uint8_t drive1 = 0;
  uint8_t drive2 = 0;
  uint8_t reversing = 0;
  uint32_t effectState = 0;
  static const NetField kSchema[];
};

// A kart's state (category 2 id 1; id 3 carries the pose alone), from the device that simulates
// it to every peer, whose replica follows it through its smoothing.
struct KartStateMessage {
  explicit KartStateMessage(uint32_t id = 1) { header.id = id; }
  NetMessageHeader header{2, 1, 0, 0};
  uint32_t kartIndex = 12;
  KartPoseRecord pose;
  KartControlRecord control;
  uint32_t resetCounter = 0;
  static const NetField kSchema[];
  static const NetField kPoseSchema[];  // id 3
};

// A kart put back on the track (category 20 id 9), to every peer and this device: every copy of
// the kart is reset by the same handler.
struct KartResetMessage {
  NetMessageHeader header{20, 9, 1, 0};
  uint32_t kartIndex = 12;
  float position[3] = {};
  KtQuaternion orientation;
  static const NetField kSchema[];
};

class KartNetMessages {
public:
  static constexpr uint32_t kProgress = 12, kStandings = 13, kLapped = 14, kOvertake = 15;
  static constexpr uint32_t kDamageState = 6, kOutOfFuel = 5;
  static constexpr uint32_t kGhost = 10, kSplineJump = 11;
  static constexpr uint32_t kState = 1, kPose = 3, kReset = 9;
  static constexpr uint32_t kBoost = 7, kLaunch = 8, kPairFlag = 59;
  static constexpr uint32_t kNoKart = 12;
  static constexpr int32_t kKartTicketKind = 0;  // the send-rate limiter's "kart"

  // Receivers for ids 5, 6 and 12 to 15 on router; a taken id's code (the ids registered before it stay).
  [[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
  void unregisterHandlers(NetworkMessageRouter& router);
  // Each frame: on the game host of a running race, the standings go out when asked for.
  void update();
  void requestStandingsSend() { m_standingsTicket.requestSend(); }

  // A client sends its kart's figures to the host; the host (or a lone device) applies them.
  static void sendProgress(Kart* kart, int32_t lap, uint8_t lapPending, float lapDistance, int32_t volumeId);
  // One entry per kart of the kart system, to every peer.
  static void sendStandings();
  // To every peer and this device, which posts "OPPONENTLAPPED" / "OVERTAKEOPPONENT".
  static void sendOpponentLapped(Kart* kart, Kart* other);
  static void sendOvertake(Kart* kart, Kart* other);
  // In a network session, a kart's new damage state to every peer (not to this device).
  static void sendDamageState(const Kart* kart, int32_t state);
  // A kart out of fuel to every peer and this device (offline to this device only).
  static void sendOutOfFuel(const Kart* kart);
  // In a network session, to every peer (not to this device).
  static void sendKartGhost(const Kart* kart, bool ghost);
  static void sendKartSplineJump(const Kart* kart, bool active, bool onSpline);
  // In a network session, a kart simulated here to every peer (not to this device); its horn
  // goes with it once.
  static void sendKartState(Kart* kart);
  // Each frame in a session: every kart simulated here whose send ticket may send.
  static void sendKartStates();
  // A kart reset to transform on every peer and on this device.
  static void sendKartTeleport(const Kart* kart, const KtMatrix4& transform);
  // In a network session, a boost a kart simulated here applied, to every peer (not this device).
  static void sendKartBoost(const Kart* kart, uint32_t boost);
  // A launch result to every peer and this device, whose handling model reacts to it.
  static void sendKartLaunch(const Kart* kart, uint32_t result);

  // The network index of a kart (12: none) and the kart of an index (null: none).
  static uint32_t getKartNetIndex(const Kart* kart);
  static Kart* getKartByNetIndex(uint32_t index);

  // The receivers, as the router calls them.
  void onProgress(const NetworkMessage& message);
  void onStandings(const NetworkMessage& message);
  void onLapped(const NetworkMessage& message);
  void onOvertake(const NetworkMessage& message);
  void onDamageState(const NetworkMessage& message);
  void onOutOfFuel(const NetworkMessage& message);
  void onGhost(const NetworkMessage& message);
  void onSplineJump(const NetworkMessage& message);
  void onState(const NetworkMessage& message);
  void onReset(const NetworkMessage& message);
  void onBoost(const NetworkMessage& message);
  void onLaunch(const NetworkMessage& message);
  void onPairFlag(const NetworkMessage& message);

private:
  NetRateLimitTicket m_standingsTicket{10};  // "kart_progress_race_update"
};
