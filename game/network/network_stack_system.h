// The network system with its stack: the UDP device, the transport, the message wire over the
// router of the game's messaging, the session and the link that puts the game's sends on the
// session, the synchronised clock, the lobby and LAN matchmaking. Networking starts on request: until then (and after a stop) the game's messaging has
// no link and a single-player race delivers everything locally as before.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "network/network_device_udp.h"
#include "network/network_lobby.h"
#include "network/network_matchmaking_lan.h"
#include "network/network_message_wire.h"
#include "network/network_race_setup.h"
#include "network/network_session.h"
#include "network/network_session_clock.h"
#include "network/network_session_link.h"
#include "network/network_transport.h"

#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class NetworkMessaging;
class KtIAllocPool;

namespace network {

class NetworkStackSystem : public NetworkSystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint8_t kModeLan = 0;
  static constexpr uint8_t kModeGameKit = 1;
  static constexpr uint32_t kThreadCycleMs = 16;
  static constexpr int32_t kNoDebugPage = 9;
  static constexpr uint32_t kMaxRecordedPeers = 4;
  static constexpr uint32_t kAutoStepMs = 1000;
  static constexpr const char* kSkipFrontEndPlayersKey = "UI.skipFENumNetworkedPlayers";
  // The pools the network modules draw from, in "APPLICATION".
  static constexpr uint32_t kPoolCount = 7;
  static const char* const kPoolNames[kPoolCount];
  using ClockFn = NetworkSession::ClockFn;
  using PoolLookupFn = KtIAllocPool* (*)(void* context, const char* map, const char* pool);

  // The stack over messaging (the process's when null), on the device's settings.
  explicit NetworkStackSystem(NetworkMessaging* messaging = nullptr,
                              const NetworkDeviceUDP::Settings& settings = NetworkDeviceUDP::defaultSettings(),
                              const NetworkLANDiscoverySocket::Settings& discovery = {}, KtConfigStore* config = nullptr);
  ~NetworkStackSystem() override;
  // GameModule's maker for "network::NetworkSystem": the device's settings from the application's
  // configuration, or from startAtBoot.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The program asks for networking from the start, on the named interface (sample races).
  static void startAtBoot(const char* interfaceName);

  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Opens the transport and the session with no neighbours and puts the game's sends on the
  // session. False (logged) when the transport cannot open or the mode has no device here.
  bool startNetworking(uint8_t mode) override;
  // Back to no link; the session tells its peers and the transport drains first when graceful.
  void stopNetworking(bool graceful) override;
  bool isNetworking() const { return m_networking; }
  // 0 game host, 1 client, 2 not networked: the role of the process's network system's session.
  static int32_t getGameRole();
  // This system's role (getGameRole asks the live one).
  int32_t gameRole() const;
  // The live network system (the last initialised), null when none.
  static NetworkStackSystem* get();

  // 88 without "VYR_NETWORK" or "VYR_NETWORK_GAME", 14 (logged) when one of the network pools is
  // missing, else 0.
  [[nodiscard]] static KtErrorCode checkPools(PoolLookupFn lookup, void* context);

  // The developer quick-start: networking in LAN mode, and every local player readied at each
  // step once the session holds the configured number of peers.
  void beginSkipFrontEnd();
  bool isSkippingFrontEnd() const { return m_skipFrontEnd; }
  bool isInMultiplayerGame() const { return m_inMultiplayerGame; }
  bool isConnectionLostPending() const { return m_connectionLostPending; }
  // The lost-connection reaction, when a race was running (the application states call it).
  void reportConnectionLost();
  // The local player's session entry from the players and their profiles.
  void publishLocalInfo();
  uint32_t getRecordedPeerCount() const { return m_recordedPeerCount; }

  // The network thread: the transport's reads, resends and writes every 16 ms. Tests that step
  // time by hand leave it off and the frame runs the transport instead.
  [[nodiscard]] KtErrorCode startThread();
  // Asks the thread to stop and waits at most timeoutMs; 60 when it did not stop in time.
  [[nodiscard]] KtErrorCode stopThread(uint32_t timeoutMs);
  bool isThreadRunning() const { return m_threadRunning; }
  uint32_t threadCycles() const { return m_threadCycles.load(); }
  // Set after every cycle of the thread (tests wait on it).
  KtSignal& threadCycleSignal() { return m_cycleSignal; }

  // The console commands, by name with their argument text ("net_trans_send_rate", "0.5").
  [[nodiscard]] KtErrorCode runCommand(const char* name, const char* arguments);
  float getFixedSendRate() const { return m_fixedSendRate; }
  // Debug page navigation: -1 back, +1 on; 9 is no page.
  void stepDebugPage(int32_t direction);
  int32_t getDebugPage() const { return m_debugPage; }

  // Tests move time by hand: the transport's, the session's, the lobby's and the matchmaking's
  // clock.
  void setClock(ClockFn clock, void* context);
  NetworkSession& session() { return m_session; }
  NetworkSessionClock& clock() { return m_clock; }
  NetworkLobby& lobby() { return m_lobby; }
  NetworkMatchmakingLAN& matchmaking() { return m_matchmaking; }
  NetworkRaceSetup& raceSetup() { return m_raceSetup; }
  NetworkTransport& transport() { return m_transport; }
  NetworkMessageWire& wire() { return m_wire; }

private:
  // Searching while the session is not locked, advertising its host while it has one; the clock
  // follows the host while this device is a client.
  void followSession();
  void onMatchFound(MessageRecord* record);
  static constexpr int32_t kLoadingPage = 3, kMainMenuPage = 7, kEventSelectPage = 10, kBuyModifiersPage = 12, kLobbyPage = 13;
  // The race coordinator's start barrier back to idle, when there is one.
  static void resetStartBarrier();
  void subscribeEvents();
  void showConnectionIssues();
  void pushFrontEndPage(int32_t page);
  void registerCommands();
  void onLobbyProgressed(MessageRecord* record);
  void onRaceSetupProgressed(MessageRecord* record);
  void onSessionChangedEvent(MessageRecord* record);
  void onPeerDisconnect(MessageRecord* record);
  void onEntrantsChanged(MessageRecord* record);
  void onLocalInfoChanged(MessageRecord* record);
  // A peer-session peer lost while the lobby shows: back to the main menu, stopped at once.
  void onSessionDevicePeerLost(MessageRecord* record);
  // Back to the main menu and stopped when the front end shows, else only flagged.
  void connectionLost();
  void quickStartStep();
  void logLaunch() const;
  static int32_t threadEntry(KtSignal* stop, int32_t argument);
  void threadLoop(KtSignal* stop);

  NetworkMessaging& m_messaging;
  NetworkDeviceUDP m_device;
  NetworkTransport m_transport;
  // The send-rate limiter's view of the transport, installed while this system lives.
  struct RateLink final : NetRateLimitLink {
    NetworkTransport* transport = nullptr;
    float getSendRate() override { return transport->getSendRate(); }
    void requestFlush() override { transport->requestFlush(); }
  } m_rateLink;
  NetworkMessageWire m_wire;
  NetworkSession m_session;
  NetworkSessionMessagingLink m_link;
  NetworkSessionClock m_clock;
  NetworkLobby m_lobby;
  NetworkMatchmakingLAN m_matchmaking;
  MessageDelegate m_matchFound;
  NetworkPeerAddress m_advertisedHost;
  NetworkRaceSetupSessionPeers m_setupPeers;
  NetworkRaceSetup m_raceSetup;
  MessageDelegate m_lobbyProgressed, m_raceSetupProgressed, m_sessionChanged, m_peerDisconnect, m_entrantsChanged;
  MessageDelegate m_localInfoChanged, m_sessionDevicePeerLost;
  std::atomic<bool> m_networking{false};  // read by the network thread
  bool m_startAtBoot = false;
  bool m_inMultiplayerGame = false;
  bool m_connectionLostPending = false;
  uint8_t m_mode = kModeLan;
  uint32_t m_recordedPeerCount = 0;
  uint32_t m_recordedPeerIds[kMaxRecordedPeers] = {};
  NetworkPeerAddress m_recordedPeerAddresses[kMaxRecordedPeers];
  bool m_skipFrontEnd = false;
  uint32_t m_skipFrontEndPlayers = 2;
  uint32_t m_lastAutoStep = 0xffffffffu;
  static constexpr uint32_t kExitAfterLaunchMs = 3000;
  uint32_t m_exitAt = 0;  // a quick-start run that ends after its launch: when (0: never)
  int32_t m_debugPage = kNoDebugPage;
  float m_fixedSendRate = 0.0f;
  KtConfigStore* m_config = nullptr;
  KtThread m_thread{"Network Thread", 0};
  std::atomic<bool> m_stopThread{false};
  bool m_threadRunning = false;
  std::atomic<uint32_t> m_threadCycles{0};
  KtSignal m_cycleSignal{true, false};
  NetworkSessionRole m_loggedRole = kNetworkSessionDisconnected;
};

} // namespace network
