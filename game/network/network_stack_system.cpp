// The network system: builds the stack once, starts and stops networking, and drives the
// transport, the wire and the session once a frame.
#include "network/network_stack_system.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/network/network_messaging.h"
#include "network/net_message_send_policy.h"

#include <arpa/inet.h>
#include <cstring>

KtObjectTypeInfo network::NetworkStackSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_NetworkStackSystem = KtObjectTypeInfo::registerType(
    &network::NetworkStackSystem::s_typeInfo, "NetSysMod", "network::NetworkStackSystem", &network::NetworkSystem::s_typeInfo);

namespace {
bool g_startAtBoot = false;
char g_bootInterface[sizeof(NetworkDeviceUDP::Settings::interfaceName)] = {};
} // namespace

namespace network {

NetworkStackSystem::NetworkStackSystem(NetworkMessaging* messaging, const NetworkDeviceUDP::Settings& settings,
                                       const NetworkLANDiscoverySocket::Settings& discovery, KtConfigStore* config)
    : m_messaging(messaging != nullptr ? *messaging : NetworkMessaging::get()), m_device(settings),
      m_transport(&m_device, nullptr), m_wire(&m_transport, &m_messaging.router()),
      m_session(&m_transport, &m_wire, &m_messaging.router()), m_link(&m_session, &m_wire),
      m_clock(&m_wire, &m_messaging.router()), m_lobby(&m_session, &m_messaging), m_matchmaking(discovery, config) {
  if (MessageSystem* bus = MessageSystem::get()) {
    m_matchFound.callback = MessageDelegate::Callback::fromMember(this, &NetworkStackSystem::onMatchFound);
    if (bus->subscribe(NetworkMatchmaking::kMatchFoundEvent, &m_matchFound) != 0)
      KtLog::warning("Network", "the network system does not hear of matches");
  }
}

NetworkStackSystem::~NetworkStackSystem() { stopNetworking(false); }

GameSubsystem* NetworkStackSystem::make(KtIAllocPool* heap) {
  KtApplication* application = KtApplication::get();
  NetworkDeviceUDP::Settings settings =
      NetworkDeviceUDP::settingsFrom(application != nullptr ? application->configStore() : nullptr);
  if (g_startAtBoot && g_bootInterface[0] != 0)
    (void)KtString::copyBounded(settings.interfaceName, g_bootInterface, sizeof(settings.interfaceName));
  KtConfigStore* config = application != nullptr ? application->configStore() : nullptr;
  NetworkLANDiscoverySocket::Settings discovery = NetworkLANDiscoverySocket::settingsFrom(config);
  // On the loopback interface nothing is broadcast: queries go to this machine's discovery port.
  if (std::strcmp(settings.interfaceName, "lo") == 0 && discovery.targetCount == 1 && discovery.targets[0].ipv4 == 0xffffffffu)
    discovery.targets[0].ipv4 = htonl(INADDR_LOOPBACK);
  NetworkStackSystem* system = ktPoolNew<NetworkStackSystem>(heap, nullptr, settings, discovery, config);
  if (system != nullptr) system->m_startAtBoot = g_startAtBoot;
  return system;
}

void NetworkStackSystem::startAtBoot(const char* interfaceName) {
  g_startAtBoot = true;
  (void)KtString::copyBounded(g_bootInterface, interfaceName != nullptr ? interfaceName : "", sizeof(g_bootInterface));
}

KtErrorCode NetworkStackSystem::initialise() {
  enabled = 1;
  // The game's real time is this clock from now on; GameModule steps it every frame.
  NetworkSynchronizedClock::install(&m_clock);
  if (m_startAtBoot && !startNetworking(kModeLan))
    return KT_FAIL(KtErr::kIoError, "NetworkSystem: networking asked for from the start cannot begin");
  return GameSubsystem::initialise();
}

KtErrorCode NetworkStackSystem::update(float dt) {
  if (m_networking) {
    // No thread of its own here: the transport reads, resends and writes in the game's frame.
    m_transport.update();
    m_transport.checkPeers();
    m_wire.receive();
    m_session.update();
    followSession();
    m_matchmaking.update();
    m_lobby.update();
    if (m_session.role() != m_loggedRole) {
      static const char* const kRoles[] = {"searches for a host", "joined a host", "hosts the session"};
      m_loggedRole = m_session.role();
      KtLog::outputArgs("NETWORK", "NetworkSystem: this device %s (%u peers)\n", kRoles[m_loggedRole], m_session.getPeerCount());
    }
  }
  return GameSubsystem::update(dt);
}

KtErrorCode NetworkStackSystem::shutdown() {
  stopNetworking(true);
  return 0;
}

bool NetworkStackSystem::startNetworking(uint8_t mode) {
  if (m_networking) stopNetworking(true);
  if (mode != kModeLan) {
    KtLog::outputArgs("NETWORK", "NetworkSystem: mode %u has no device here\n", static_cast<unsigned>(mode));
    return false;
  }
  if (!m_transport.open(NetworkTransport::kModeUdp)) {
    KtLog::outputArgs("NETWORK", "NetworkSystem: the transport does not open (lng_network_connection_issues2)\n");
    return false;
  }
  m_session.open(nullptr, 0);
  m_loggedRole = m_session.role();
  NetworkMatchmaking::install(&m_matchmaking, nullptr);
  NetworkMatchmaking::setMode(mode);
  m_matchmaking.start();
  m_lobby.start();
  m_messaging.setLink(&m_link);
  m_networking = true;
  return true;
}

void NetworkStackSystem::stopNetworking(bool graceful) {
  if (!m_networking) return;
  m_messaging.setLink(nullptr);
  m_lobby.stop();
  m_matchmaking.stopSearching();
  m_matchmaking.stopAdvertising();
  m_matchmaking.stop();
  NetworkPeerAddress::clear(m_advertisedHost);
  m_clock.runIndependently();
  m_session.close(graceful);
  m_transport.close(graceful);
  m_wire.reset();
  m_networking = false;
}

int32_t NetworkStackSystem::getGameRole() { return netGameRole(); }

void NetworkStackSystem::setClock(ClockFn clock, void* context) {
  m_transport.setClock(clock, context);
  m_session.setClock(clock, context);
  m_lobby.setClock(clock, context);
  m_matchmaking.setClock(clock, context);
}

void NetworkStackSystem::followSession() {
  if (m_session.role() == kNetworkSessionClient) m_clock.followHost(m_session.hostAddress());
  else m_clock.runIndependently();
  const bool locked = m_session.isLocked();
  if (locked) m_matchmaking.stopSearching();
  else m_matchmaking.startSearching();
  const bool hasHost = m_session.role() != kNetworkSessionDisconnected;
  if (locked || !hasHost) {
    m_matchmaking.stopAdvertising();
    NetworkPeerAddress::clear(m_advertisedHost);
    return;
  }
  const NetworkPeerAddress host = m_session.hostAddress();
  if (m_matchmaking.isAdvertising() && NetworkPeerAddress::equals(host, m_advertisedHost)) return;
  // Every peer of an unlocked session answers with its host.
  NetworkMatchList list;
  (void)list.add(host);
  m_matchmaking.setMatch(list);
  m_advertisedHost = host;
}

void NetworkStackSystem::onMatchFound(MessageRecord* record) {
  if (!m_networking || record == nullptr || record->size < sizeof(NetworkMatchEvent)) return;
  const NetworkMatchEvent* event = reinterpret_cast<const NetworkMatchEvent*>(record);
  if (event->origin != &m_matchmaking) return;
  m_session.open(event->list.entries, event->list.count);
}

} // namespace network
