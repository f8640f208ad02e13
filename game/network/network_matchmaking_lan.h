// LAN discovery: a searching device sends a query every 500 ms to the discovery addresses (the
// broadcast address by default), a device that advertises answers with its list of addresses,
// and the searcher posts the list it hears. Queries and replies are one datagram each, packed
// least significant bit first after a fixed tag and the developer-id hash.
#pragma once

#include "base/time/kt_random.h"
#include "network/network_matchmaking.h"
#include "platform/host/kt_platform.h"
#include "platform/host/kt_udp_socket.h"

#include <cstddef>
#include <cstdint>

class KtConfigStore;
class NetworkBitReader;

namespace LANMatchSearchPacket {
constexpr char kTag[] = "BrackenmoorMorrowlatch-Kova-LANMatchSearch";
constexpr uint32_t kTagBytes = sizeof(kTag) - 1;  // 42, no terminator
constexpr uint32_t kQueryBytes = 49;              // 385 bits
constexpr uint32_t kMaxBytes = 1024;              // the receive buffer
constexpr uint32_t kEntryBits = 48;
enum Kind : uint8_t { kQuery = 0, kReply = 1 };

// A query into out; its length in bytes, 0 when it does not fit.
uint32_t writeQuery(uint8_t* out, uint32_t capacity, uint32_t developerIdHash, uint16_t nonce);
// A reply echoing nonce with the list's count and IPv4 entries; 0 when it does not fit.
uint32_t writeReply(uint8_t* out, uint32_t capacity, uint32_t developerIdHash, uint16_t nonce, const NetworkMatchList& list);
// The tag (byte for byte), the hash and the kind; false for anything else.
bool readHeader(NetworkBitReader& reader, uint32_t& developerIdHash, Kind& kind);
bool readNonce(NetworkBitReader& reader, uint16_t& nonce);
// A reply's count and entries into a cleared list, every entry IPv4. A count above 12 is cut to
// the 12 the list holds; false for a reply shorter than the entries it keeps.
bool readEntries(NetworkBitReader& reader, NetworkMatchList& list);
} // namespace LANMatchSearchPacket

// The discovery socket's state: what it advertises, the device's own addresses, the nonce.
struct NetworkLANDiscoverySocket {
  static constexpr uint32_t kMaxOwnAddresses = 32;
  static constexpr uint32_t kMaxTargets = 8;

  struct Target {
    uint32_t ipv4 = 0;  // network order in memory
    uint16_t port = 0;
  };
  // The discovery port, and where queries go.
  struct Settings {
    uint16_t port = 3000;
    uint32_t targetCount = 1;
    Target targets[kMaxTargets] = {{0xffffffffu, 3000}};
  };
  // "Network.DiscoveryPort" (3000) and "Network.DiscoveryTargets", a list of "a.b.c.d[:port]"
  // apart by commas or spaces (the broadcast address on the discovery port); a missing store
  // gives the defaults, a bad entry is logged and left out.
  static Settings settingsFrom(KtConfigStore* config);

  // The host's interface addresses (tests give their own): as KtPlatform::listInterfaceAddresses.
  using InterfaceListFn = size_t (*)(KtPlatform::InterfaceAddress* out, size_t capacity, size_t* total);

  bool advertising = false;
  NetworkMatchList advertised;
  uint32_t ownAddresses[kMaxOwnAddresses] = {};
  uint32_t ownAddressCount = 0;
  uint16_t nonce = 0;
  uint32_t developerIdHash = 0;
  KtUdpSocket socket;
  KtRandom random;
};

class NetworkMatchmakingLAN : public NetworkMatchmaking {
public:
  static constexpr const char* kFoundEvent = "NetworkMatchmakingSearchLANFoundMatch";
  static constexpr uint32_t kQueryIntervalMs = 500;
  static constexpr uint32_t kUnset = 0xffffffffu;
  static constexpr uint32_t kReopenMs = 5000;

  // config gives the developer id (null: 0); listens for its own replies on the bus.
  explicit NetworkMatchmakingLAN(const NetworkLANDiscoverySocket::Settings& settings = {}, KtConfigStore* config = nullptr);
  ~NetworkMatchmakingLAN() override;

  void start() override { openSocket(); }
  void stop() override { closeSocket(); }
  void startSearching() override;
  void stopSearching() override { m_searching = false; }
  bool isSearching() const override { return m_searching; }
  void startAdvertising() override;
  void stopAdvertising() override { m_socket.advertising = false; }
  bool isAdvertising() const override { return m_socket.advertising; }
  void setMatch(const NetworkMatchList& list) override;
  void update() override;

  // The interface list the socket reads its own addresses from (tests).
  void setInterfaceList(NetworkLANDiscoverySocket::InterfaceListFn list) { m_interfaces = list; }
  const NetworkLANDiscoverySocket& socket() const { return m_socket; }
  bool isOpen() const { return m_socket.socket.isOpen(); }
  // Replies heard for this device's nonce, and datagrams skipped as not ours or malformed.
  uint32_t repliesHeard() const { return m_repliesHeard; }
  uint32_t skipped() const { return m_skipped; }

  // One received datagram as the socket would hand it over (tests, fuzzing).
  void receiveDatagram(const uint8_t* data, uint32_t length, uint32_t ipv4, uint16_t port);

private:
  bool openSocket();
  void closeSocket();
  void receivePackets();
  void sendQuery();
  void answerQuery(NetworkBitReader& reader, uint32_t ipv4, uint16_t port);
  void readReply(NetworkBitReader& reader);
  void onFoundMatch(MessageRecord* record);
  void foundMatch(const NetworkMatchList& list);
  bool isOwnAddress(uint32_t ipv4, uint16_t port) const;
  uint32_t nonceSeed() const;
  void drawNonce();

  NetworkLANDiscoverySocket::Settings m_settings;
  NetworkLANDiscoverySocket m_socket;
  NetworkLANDiscoverySocket::InterfaceListFn m_interfaces;
  KtConfigStore* m_config;
  MessageDelegate m_found;
  NetworkMatchList m_match;
  uint32_t m_lastQuery = kUnset;
  uint32_t m_openFailedAt = kUnset;
  bool m_searching = false;
  uint32_t m_repliesHeard = 0, m_skipped = 0;
};
