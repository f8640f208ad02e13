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
#include "network/network_session.h"
#include "network/network_session_clock.h"
#include "network/network_session_link.h"
#include "network/network_transport.h"

#include <cstdint>
#include <memory>

class NetworkMessaging;

namespace network {

class NetworkStackSystem : public NetworkSystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint8_t kModeLan = 0;
  static constexpr uint8_t kModeGameKit = 1;
  using ClockFn = NetworkSession::ClockFn;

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
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Opens the transport and the session with no neighbours and puts the game's sends on the
  // session. False (logged) when the transport cannot open or the mode has no device here.
  bool startNetworking(uint8_t mode);
  // Back to no link; the session tells its peers and the transport drains first when graceful.
  void stopNetworking(bool graceful);
  bool isNetworking() const { return m_networking; }
  // 0 game host, 1 client, 2 not networked.
  static int32_t getGameRole();

  // Tests move time by hand: the transport's, the session's, the lobby's and the matchmaking's
  // clock.
  void setClock(ClockFn clock, void* context);
  NetworkSession& session() { return m_session; }
  NetworkSessionClock& clock() { return m_clock; }
  NetworkLobby& lobby() { return m_lobby; }
  NetworkMatchmakingLAN& matchmaking() { return m_matchmaking; }
  NetworkTransport& transport() { return m_transport; }
  NetworkMessageWire& wire() { return m_wire; }

private:
  // Searching while the session is not locked, advertising its host while it has one; the clock
  // follows the host while this device is a client.
  void followSession();
  void onMatchFound(MessageRecord* record);

  NetworkMessaging& m_messaging;
  NetworkDeviceUDP m_device;
  NetworkTransport m_transport;
  NetworkMessageWire m_wire;
  NetworkSession m_session;
  NetworkSessionMessagingLink m_link;
  NetworkSessionClock m_clock;
  NetworkLobby m_lobby;
  NetworkMatchmakingLAN m_matchmaking;
  MessageDelegate m_matchFound;
  NetworkPeerAddress m_advertisedHost;
  bool m_networking = false;
  bool m_startAtBoot = false;
  NetworkSessionRole m_loggedRole = kNetworkSessionDisconnected;
};

} // namespace network
