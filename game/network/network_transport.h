// The transport: messages of up to 850 bytes to at most twelve peers over an unreliable datagram
// device, acknowledged in ranges, resent after a round-trip time-out, delivered in arrival order
// (channel 1) or send order (channels 2-9), paced to one packet per 33 ms unless acks are due.
#pragma once

#include "base/sync/kt_mutex.h"
#include "network/network_peer_address.h"
#include "network/network_transport_message.h"

#include <cstdint>
#include <vector>

class NetworkDevice;
struct NetworkTransportPeer;
struct NetworkTransportSentPacket;
class NetworkPacketReader;

class NetworkTransport {
public:
  static constexpr uint32_t kMaxPeers = 12;
  static constexpr uint32_t kMaxMessageBytes = 850;
  static constexpr uint32_t kChannels = 10;
  static constexpr uint32_t kDatagramBytes = 1024;
  static constexpr uint32_t kSilenceMs = 15000;
  // The event posted once per removed peer, its NetworkPeerAddress after the record header.
  static constexpr const char* kPeerDisconnectEvent = "NetworkTransportPeerDisconnect";

  enum Mode : uint8_t { kModeUdp = 0, kModeSession = 1 };
  using ClockFn = uint32_t (*)(void* context);

  // The devices stay the caller's; either may be null (that mode then fails to open).
  NetworkTransport(NetworkDevice* udpDevice, NetworkDevice* sessionDevice);
  virtual ~NetworkTransport();
  NetworkTransport(const NetworkTransport&) = delete;
  NetworkTransport& operator=(const NetworkTransport&) = delete;

  virtual bool open(uint8_t mode);
  // Graceful: packets are still read and written until every queue has drained.
  virtual void close(bool graceful);
  virtual bool isOpen();
  virtual bool isClosing();
  // deadlineMs: 0 for none; a reliable message is not resent once past it.
  virtual void send(const void* data, uint32_t length, const NetworkPeerAddress& address, uint32_t channel,
                    uint32_t deadlineMs);
  virtual bool receive(void* buffer, uint32_t& length, uint32_t bufferSize, NetworkPeerAddress& sender,
                       uint32_t& channel);
  virtual void requestFlush();
  // The network thread's pass: read, resend, write, pace.
  virtual void update();
  // Removes silent and dropped peers and posts one disconnect event for each (game thread).
  virtual void checkPeers();
  virtual void updateStatistics();
  virtual void getLocalAddress(NetworkPeerAddress& out);
  virtual void armFlowControl();
  virtual void disarmFlowControl();
  virtual void setFixedSendRate(float rate);
  // The smallest rate in effect over the peers; 0.01 when outside [0.01, 1] or without peers.
  virtual float getSendRate();
  virtual void setDebugMainPage(bool on);
  virtual void setDebugFlowControlPage(bool on);

  // Where the debug pages' lines go (the debug text printer); none: the pages are not drawn.
  using DebugLineFn = void (*)(void* context, const char* line);
  void setDebugPrinter(DebugLineFn printer, void* context);

  // The clock update reads (milliseconds); the monotonic clock unless replaced (tests, benches).
  void setClock(ClockFn clock, void* context);
  // One datagram fed to the parser as if the device had delivered it (fuzzing, tests).
  void readDatagram(const NetworkPeerAddress& from, const void* data, uint32_t bytes);

  // Read-only views for the debug pages and tests.
  uint32_t peerCount();
  const NetworkTransportPeer* findPeer(const NetworkPeerAddress& address);
  // Milliseconds since the address's last packet; 0xffffffff for a peer never heard.
  uint32_t silenceOf(const NetworkPeerAddress& address);
  uint32_t messagesInUse();
  float averageUpdateMicros() const { return m_averageUpdateMicros; }

private:
  NetworkDevice* device() const { return m_devices[m_mode]; }
  uint32_t readClock() const;
  NetworkTransportPeer* lookupPeer(const NetworkPeerAddress& address);
  NetworkTransportPeer* findOrCreatePeer(const NetworkPeerAddress& address);
  void removePeer(NetworkTransportPeer* peer);
  void dropAllPeers();
  bool readPackets();
  // Peers whose program has ended, as the device learns it, are dropped without waiting out the silence.
  void dropUnreachablePeers();
  void applyAcks(NetworkTransportPeer& peer, NetworkPacketReader& reader);
  // False when the rest of the packet is to be ignored; acknowledge false when the packet must
  // come again (a reliable message of it was not taken).
  bool readMessages(NetworkTransportPeer& peer, NetworkPacketReader& reader, bool& acknowledge);
  void retransmit();
  void writePackets(bool flush);
  // Whether the peer gets a packet now; counts the skips.
  bool packetDue(NetworkTransportPeer& peer, bool flush, bool& ackRequestDue);
  // Writes and sends one packet; false when it could not be sent.
  bool writePacket(NetworkTransportPeer& peer, bool ackRequestDue);
  void fillMessages(NetworkTransportPeer& peer, NetworkTransportSentPacket& record, class NetworkPacketWriter& writer,
                    uint32_t& written);
  bool drained() const;
  void printMainPage();
  void printFlowControlPage();

  KtMutex m_mutex;
  bool m_open = false;
  bool m_closing = false;
  bool m_flush = false;
  uint8_t m_mode = kModeUdp;
  uint32_t m_now = 0;
  NetworkTransportMessagePool m_messages;
  NetworkTransportPeer* m_peerRecords = nullptr;
  std::vector<NetworkTransportPeer*> m_active;
  std::vector<NetworkTransportPeer*> m_free;
  NetworkDevice* m_devices[2] = {};
  ClockFn m_clock = nullptr;
  void* m_clockContext = nullptr;
  bool m_debugMain = false, m_debugFlowControl = false;
  DebugLineFn m_debugPrinter = nullptr;
  void* m_debugContext = nullptr;
  uint64_t m_updateNs = 0, m_queueNs = 0;
  uint32_t m_updateCount = 0;
  uint64_t m_statisticsStart = 0;
  float m_averageUpdateMicros = 0.0f, m_averageQueueMicros = 0.0f;
};
