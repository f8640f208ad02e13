// How a race message is sent, until the multiplayer stack lands: the policy records, a send that
// keeps the last messages it was given, and with a payload the send over the game's messaging
// (the loopback session or, without one, this device alone).
#pragma once

#include "framework/network/net_rate_limit_manager.h"

#include <cstdint>
#include <vector>

// The header of a race message; none of it travels (the payload starts with the id).
struct NetMessageHeader {
  uint32_t category = 0;
  uint32_t id = 0;
  uint8_t deliverLocally = 0;
  uint8_t spare = 0;
};

struct NetMessageSendPolicy {
  static constexpr uint32_t kHost = 0;
  static constexpr uint32_t kAllPeers = 2;
  static const NetMessageSendPolicy kReliableAll;
  static const NetMessageSendPolicy kUnreliableAll;
  static const NetMessageSendPolicy kUnreliableHost;

  uint8_t unreliable = 0;
  uint32_t target = kAllPeers;

  // Keeps the message's category, id and policy; 0.
  static int32_t send(const NetMessageHeader& message, const NetMessageSendPolicy& policy);
  // The same, then payload goes to the host or to all peers of the game's messaging, and to this
  // device too when the header asks for local delivery; any other target sends nothing.
  static int32_t send(const NetMessageHeader& message, const NetMessageSendPolicy& policy,
                      const std::vector<uint8_t>& payload);
};

// This device's role: 0 game host, 1 client, 2 no network session.
int32_t netGameRole();
// The network system's role while it networks, -1 while it does not. The network system installs
// it when it starts; without one the game's messaging answers.
using NetSessionRoleFn = int32_t (*)();
void setNetSessionRole(NetSessionRoleFn role);

// The sends seen, the last eight kept.
struct NetSendLog {
  struct Sent {
    NetMessageHeader message;
    NetMessageSendPolicy policy;
  };
  static constexpr uint32_t kKept = 8;
  static NetSendLog& get();
  const Sent* last() const { return count != 0 ? &sent[(count - 1) % kKept] : nullptr; }

  Sent sent[kKept] = {};
  uint32_t count = 0;
};
