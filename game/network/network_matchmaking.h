// Matchmaking finds the address of a session to join before the session takes over: one interface
// with a LAN variant (discovery queries and replies on the local network) and a peer-session
// variant (the peers the peer-session device is connected to). Either posts the addresses found
// as "NetworkMatchmakingMatchFound".
#pragma once

#include "framework/message_system.h"
#include "network/network_peer_address.h"

#include <cstdint>

class NetworkIOSGKSessionImplementation;

// A count and up to 12 addresses: the payload of the matchmaking events.
struct NetworkMatchList {
  static constexpr uint32_t kMaxEntries = 12;
  uint32_t count = 0;
  NetworkPeerAddress entries[kMaxEntries];

  void clear() { *this = NetworkMatchList{}; }
  // Appends when there is room; false when full.
  bool add(const NetworkPeerAddress& address);
};

// The matchmaking events' record. The poster rides along, since stacks of one process share the
// bus and each takes only its own matchmaking's finds.
struct NetworkMatchEvent {
  MessageRecord header;
  NetworkMatchList list;
  const void* origin = nullptr;
};

// The last match found, for the debug page.
struct NetworkMatchmakingLastMatch {
  static constexpr uint32_t kUnset = 0xffffffffu;
  bool debugPage = false;
  uint32_t foundAt = kUnset;  // ms
  NetworkMatchList list;
};

class NetworkMatchmaking {
public:
  static constexpr const char* kMatchFoundEvent = "NetworkMatchmakingMatchFound";
  static constexpr uint8_t kModeLan = 0;
  static constexpr uint8_t kModeGameKit = 1;
  using ClockFn = uint32_t (*)(void* context);
  using DebugLineFn = void (*)(void* context, const char* line);

  NetworkMatchmaking() = default;
  virtual ~NetworkMatchmaking();
  NetworkMatchmaking(const NetworkMatchmaking&) = delete;
  NetworkMatchmaking& operator=(const NetworkMatchmaking&) = delete;

  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void startSearching() = 0;
  virtual void stopSearching() = 0;
  virtual bool isSearching() const = 0;
  virtual void startAdvertising() = 0;
  virtual void stopAdvertising() = 0;
  virtual bool isAdvertising() const = 0;
  // The addresses to advertise.
  virtual void setMatch(const NetworkMatchList& list) = 0;
  virtual void update() = 0;
  virtual void setDebugPageVisible(bool visible) { m_lastMatch.debugPage = visible; }

  // The variant of the current mode (the network system installs both).
  static NetworkMatchmaking* get();
  static void install(NetworkMatchmaking* lan, NetworkMatchmaking* gameKit);
  static void setMode(uint8_t mode);

  const NetworkMatchmakingLastMatch& lastMatch() const { return m_lastMatch; }
  // Matches posted, also without a bus (tests).
  uint32_t matchesFound() const { return m_matchesFound; }
  // The monotonic clock in milliseconds unless replaced (tests).
  void setClock(ClockFn clock, void* context) { m_clock = clock, m_clockContext = context; }
  void setDebugPrinter(DebugLineFn printer, void* context) { m_printer = printer, m_printerContext = context; }

protected:
  uint32_t now() const;
  // Posts "NetworkMatchmakingMatchFound" and remembers it as the last match.
  void postMatchFound(const NetworkMatchList& list);
  // "Searching", "Advertising" and the last match.
  void printDebugPage() const;

  NetworkMatchmakingLastMatch m_lastMatch;
  uint32_t m_matchesFound = 0;
  DebugLineFn m_printer = nullptr;
  void* m_printerContext = nullptr;

private:
  ClockFn m_clock = nullptr;
  void* m_clockContext = nullptr;
};

// The peer-session variant: while searching, every frame, the connected peers as a match.
class NetworkMatchmakingGameKit : public NetworkMatchmaking {
public:
  // The device stays the caller's; null: never connected.
  explicit NetworkMatchmakingGameKit(NetworkIOSGKSessionImplementation* device) : m_device(device) {}

  void start() override {}
  void stop() override {}
  void startSearching() override { m_searching = true; }
  void stopSearching() override { m_searching = false; }
  bool isSearching() const override { return m_searching; }
  void startAdvertising() override;
  void stopAdvertising() override;
  bool isAdvertising() const override;
  // Nothing here reads the list: the device's own picker does the advertising.
  void setMatch(const NetworkMatchList&) override {}
  void update() override;

private:
  NetworkIOSGKSessionImplementation* m_device;
  bool m_searching = false;
};
