// The lobby: every player fills a hold-to-ready gauge; the session host marks a player ready once
// the gauge has stayed at 0.9 or more for longer than 1500 ms, shows every row to every peer, and
// when every one of more than one player is ready tells all with one message, after which the
// lobby resets itself and posts "NetworkLobbyProgressed". Messages 123-125 travel on channel 5.
#pragma once

#include "framework/message_system.h"
#include "network/net_field_schema.h"
#include "network/network_session_peers.h"

#include <cstdint>
#include <vector>

class NetworkSession;
class NetworkMessaging;
struct NetworkMessage;

struct NetworkLobbyEntry {
  NetworkSessionPeer peer;  // a copy of the player's session entry
  float readiness = 0.0f;   // the gauge as last known here, 0-1
  bool ready = false;       // set by the session host's rule
};

class NetworkLobby {
public:
  static constexpr uint32_t kReadiness = 123;
  static constexpr uint32_t kState = 124;
  static constexpr uint32_t kAllReady = 125;
  static constexpr uint32_t kCategory = 24;
  static constexpr uint32_t kChannel = 5;
  static constexpr uint32_t kMaxEntries = 4;
  static constexpr uint32_t kUnset = 0xffffffffu;
  static constexpr float kReadyLevel = 0.9f;
  static constexpr float kSendStep = 0.1f;
  static constexpr uint32_t kReadyHoldMs = 1500;
  static constexpr uint32_t kSendPauseMs = 200;
  static constexpr const char* kChangedEvent = "NetworkLobbyChanged";
  static constexpr const char* kProgressedEvent = "NetworkLobbyProgressed";
  using ClockFn = uint32_t (*)(void* context);
  using DebugLineFn = void (*)(void* context, const char* line);

  // One row of 124, and the messages as records with their schemas.
  struct WireRow {
    uint32_t networkId = 0;
    uint8_t ready = 0;
    float readiness = 0.0f;
  };
  struct ReadinessMessage {
    uint32_t id = kReadiness;
    uint32_t networkId = 0;
    float readiness = 0.0f;
  };
  struct StateMessage {
    uint32_t id = kState;
    NetFieldList rows{0, kMaxEntries, nullptr};
    WireRow storage[kMaxEntries];
    StateMessage() { rows.entries = storage; }
    StateMessage(const StateMessage&) = delete;
    StateMessage& operator=(const StateMessage&) = delete;
  };
  struct AllReadyMessage {
    uint32_t id = kAllReady;
  };
  // The schema of 123, 124 or 125; null for another id.
  static const NetField* schemaOf(uint32_t id);

  // Registers 123-125 with the messaging's router and listens for "NetworkSessionChanged"; both
  // stay the caller's. The first lobby made is the one get answers.
  NetworkLobby(NetworkSession* session, NetworkMessaging* messaging);
  virtual ~NetworkLobby();
  NetworkLobby(const NetworkLobby&) = delete;
  NetworkLobby& operator=(const NetworkLobby&) = delete;
  static NetworkLobby* get();

  // The session host clears every row and shows them; every device forgets what it sent.
  virtual void start();
  virtual void stop();
  // The local gauge, every frame: sent to the session host on moves of a tenth or more, at most
  // once every 200 ms (the latest value waits for the pause to pass).
  virtual void setLocalReadiness(float value);
  virtual void update();
  virtual uint32_t getEntryCount() const { return m_count; }
  virtual void setDebugPageVisible(bool visible) { m_debugPage = visible; }
  // Callers keep i below getEntryCount.
  virtual const NetworkLobbyEntry& getEntry(uint32_t i) const { return m_entries[i]; }

  bool isActive() const { return m_active; }
  // The monotonic clock in milliseconds unless replaced (tests).
  void setClock(ClockFn clock, void* context) { m_clock = clock, m_clockContext = context; }
  void setDebugPrinter(DebugLineFn printer, void* context) { m_printer = printer, m_printerContext = context; }
  // Events posted (also without a bus), for tests.
  uint32_t changes() const { return m_changes; }
  uint32_t progressions() const { return m_progressions; }

  // One received lobby message from the session peer id sender (network id + 1), as the router
  // hands it over (tests, fuzzing).
  void receive(uint32_t id, const std::vector<uint8_t>& payload, uint32_t sender);
  // The session's list changed.
  void onSessionChanged();

private:
  uint32_t now() const;
  bool isSessionHost() const;
  bool isFromSessionHost(uint32_t sender) const;
  void post(const char* event);
  void broadcastState();
  // The session host's handler of 123 while active; unknown ids are ignored.
  void applyReadiness(uint32_t networkId, float value);
  void onState(const std::vector<uint8_t>& payload, uint32_t sender);
  void onAllReady(uint32_t sender);
  void onRouted(const NetworkMessage& message);
  void onBusSessionChanged(MessageRecord* record);
  void printDebugPage() const;

  NetworkSession* m_session;
  NetworkMessaging* m_messaging;
  MessageDelegate m_sessionChanged;
  ClockFn m_clock = nullptr;
  void* m_clockContext = nullptr;
  DebugLineFn m_printer = nullptr;
  void* m_printerContext = nullptr;
  bool m_active = false;
  uint32_t m_count = 0;
  NetworkLobbyEntry m_entries[kMaxEntries];
  uint32_t m_readySince[kMaxEntries] = {kUnset, kUnset, kUnset, kUnset};
  uint32_t m_lastReadinessSent = kUnset;
  float m_pendingReadiness = 0.0f;
  bool m_pending = false;
  bool m_debugPage = false;
  uint32_t m_changes = 0, m_progressions = 0;
};

// The lobby's rows in order, for the lobby page.
struct NetworkLobbyIterator {
  const NetworkLobby* lobby = nullptr;
  uint32_t index = 0;

  static NetworkLobbyIterator begin(const NetworkLobby* lobby) { return {lobby, 0}; }
  bool atEnd() const { return lobby == nullptr || index >= lobby->getEntryCount(); }
  const NetworkLobbyEntry& current() const { return lobby->getEntry(index); }
  void next() { ++index; }
};
