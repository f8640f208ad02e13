// The peer-session device: joins nearby devices of the same session id, sends unreliable
// datagrams to one peer and queues what each peer sends until the transport collects it.
#pragma once

#include "base/sync/kt_mutex.h"

#include <cstddef>
#include <cstdint>

class KtConfigStore;
class KtPeerSession;

namespace network {
// The hash of the unsigned "Network.DeveloperID" (0 without a store or the key), byte by byte.
uint32_t getDeveloperIdHash(KtConfigStore* config);
} // namespace network

class NetworkIOSGKSessionImplementation {
public:
  static constexpr uint32_t kMaxPeers = 16;
  static constexpr uint32_t kIdBytes = 32;
  static constexpr uint32_t kQueueBytes = 8192;
  // 4 bytes: the first is 1 when the picker was cancelled, 0 when connected peers were lost.
  static constexpr const char* kPeerDisconnectEvent = "NetworkIOSGKSessionPeerDisconnect";

  enum PeerState : int32_t { kDisconnected = 0, kConnecting = 1, kConnected = 2 };

  struct PeerData {
    char peerId[kIdBytes] = {};
    bool available = false;
    int32_t state = kDisconnected;
    uint8_t receiveBuffer[kQueueBytes];  // 4-byte native length, then the bytes, per datagram
    uint32_t receiveFill = 0;
    uint32_t datagramsReceived = 0;
  };

  // Takes the session (null: never connects); bundleId forms the session id with the hash.
  NetworkIOSGKSessionImplementation(KtPeerSession* session, const char* bundleId, KtConfigStore* config);
  virtual ~NetworkIOSGKSessionImplementation();
  NetworkIOSGKSessionImplementation(const NetworkIOSGKSessionImplementation&) = delete;
  NetworkIOSGKSessionImplementation& operator=(const NetworkIOSGKSessionImplementation&) = delete;

  // The device addresses are named through: the first one made, until it is destroyed; null
  // while there is none (the UDP device's games).
  static NetworkIOSGKSessionImplementation* get();

  virtual void start();
  virtual void stop();
  virtual bool isStarted();
  virtual void refuseConnections();
  virtual void acceptConnections();
  virtual bool isRefusingConnections();
  // Network thread: shows the picker when wanted, then marks the slots from the connected peers.
  virtual void pumpPeers();
  // Game thread: removes disconnected slots and posts the disconnect events.
  virtual void update();
  virtual void send(const char* peerId, const void* data, uint32_t length);
  // The first slot whose head datagram fits size: copied, size set, peerId filled.
  virtual bool receive(char* peerId, void* buffer, uint32_t& size);
  virtual uint32_t getConnectedPeerCount();
  virtual void getLocalPeerId(char* out);
  virtual void getDisplayName(const char* peerId, char* out, size_t size);
  virtual void setDebugPageVisible(bool visible);
  virtual void getConnectedPeerId(uint32_t n, char* out);

  // Where the debug page's lines go (the debug text printer); drawn by update while visible.
  using DebugLineFn = void (*)(void* context, const char* line);
  void setDebugPrinter(DebugLineFn printer, void* context);

  // The session's data delivery (main thread).
  void onDataReceived(const uint8_t* data, uint32_t length, const char* peerId);
  // The picker: joins the session or, cancelled, leaves none.
  void showPeerPicker();
  void getSessionId(char* out, size_t size);
  uint32_t getPeerCount();

private:
  KtMutex m_mutex;
  KtPeerSession* m_session;
  KtConfigStore* m_config;
  char m_bundleId[64] = {};
  bool m_sessionOpen = false;
  bool m_started = false;
  bool m_connectionsRefused = false;
  bool m_pickerWanted = false;
  bool m_pickerCancelled = false;
  uint32_t m_developerIdHash = 0;
  PeerData* m_peers;
  uint32_t m_peerCount = 0;
  bool m_debugVisible = false;
  DebugLineFn m_debugPrinter = nullptr;
  void* m_debugContext = nullptr;

  void printDebugPage();
};
