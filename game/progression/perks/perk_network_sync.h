// What the other devices of a race must know of the perks: the changes of an entrant's readable
// flags, counted flags and value slots, a rate-limited stream of its readable values, effect
// starts and instants aimed at an entrant simulated elsewhere, and the effect its HUD shows. It
// owns the perk messages' handlers; without a session every message is delivered here only.
#pragma once

#include "network/net_message_send_policy.h"

#include <cstdint>

class Entrant;
class NetworkMessaging;
class PerkEffect;
class PerkInstant;

class PerkNetworkSync {
public:
  static constexpr int32_t kTicketKind = 11;  // the send-rate limiter's "perk_readable_values"
  static constexpr const char* kTicketName = "perk_readable_values";
  static constexpr uint32_t kRows = 12;
  static constexpr uint32_t kValues = 5;

  // Takes the perk messages' ids on the messaging's router (the process's when null) and
  // becomes the process's sync while none is.
  explicit PerkNetworkSync(NetworkMessaging* messaging = nullptr);
  ~PerkNetworkSync();
  PerkNetworkSync(const PerkNetworkSync&) = delete;
  PerkNetworkSync& operator=(const PerkNetworkSync&) = delete;
  static PerkNetworkSync* get();
  // Whether the handlers were taken (another owner may hold them).
  bool hasHandlers() const { return m_registered; }

  // Mirrors at 0, every ticket unregistered: at each race initialise and restart.
  void reset();
  // Each change travels from the device that simulates the entrant. An entrant that the
  // messages cannot name (not listed, or an id past 12) changes here directly.
  void sendFlag(Entrant& entrant, uint32_t bit, bool value);
  void sendCountedFlag(const Entrant& entrant, uint32_t index, bool raised);
  // The value kept at once, mirrored, and the entrant's ticket asking for a send.
  void storeReadableValue(Entrant& entrant, uint32_t index, float value);
  void sendValue(Entrant& entrant, uint32_t slot, float value);
  void sendEffectStart(Entrant& target, const PerkEffect& effect, const Entrant& owner, int32_t value);
  void sendIcon(Entrant& entrant, const PerkEffect* effect, float age, bool paused);
  void sendInstant(Entrant& target, const Entrant& source, const PerkInstant& instant);
  // Message 93 of every entrant simulated here whose ticket may send; only in a session (a
  // single device has its exact values already).
  void sendReadableValues(float dt);

  float valueMirror[kRows][kValues] = {};
  NetRateLimitTicket valueTickets[kRows];
  uint32_t readableValueSends = 0;

private:
  NetworkMessaging& messaging() const;
  NetworkMessaging* m_messaging;
  bool m_registered = false;
};
