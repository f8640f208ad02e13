// The network system: builds the stack once, starts and stops networking, and drives the
// transport, the wire and the session once a frame.
#include "network/network_stack_system.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/network/network_messaging.h"
#include "network/net_message_send_policy.h"

KtObjectTypeInfo network::NetworkStackSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_NetworkStackSystem = KtObjectTypeInfo::registerType(
    &network::NetworkStackSystem::s_typeInfo, "NetSysMod", "network::NetworkStackSystem", &network::NetworkSystem::s_typeInfo);

namespace {
bool g_startAtBoot = false;
char g_bootInterface[sizeof(NetworkDeviceUDP::Settings::interfaceName)] = {};
} // namespace

namespace network {

NetworkStackSystem::NetworkStackSystem(NetworkMessaging* messaging, const NetworkDeviceUDP::Settings& settings)
    : m_messaging(messaging != nullptr ? *messaging : NetworkMessaging::get()), m_device(settings),
      m_transport(&m_device, nullptr), m_wire(&m_transport, &m_messaging.router()),
      m_session(&m_transport, &m_wire, &m_messaging.router()), m_link(&m_session, &m_wire) {}

NetworkStackSystem::~NetworkStackSystem() { stopNetworking(false); }

GameSubsystem* NetworkStackSystem::make(KtIAllocPool* heap) {
  KtApplication* application = KtApplication::get();
  NetworkDeviceUDP::Settings settings =
      NetworkDeviceUDP::settingsFrom(application != nullptr ? application->configStore() : nullptr);
  if (g_startAtBoot && g_bootInterface[0] != 0)
    (void)KtString::copyBounded(settings.interfaceName, g_bootInterface, sizeof(settings.interfaceName));
  NetworkStackSystem* system = ktPoolNew<NetworkStackSystem>(heap, nullptr, settings);
  if (system != nullptr) system->m_startAtBoot = g_startAtBoot;
  return system;
}

void NetworkStackSystem::startAtBoot(const char* interfaceName) {
  g_startAtBoot = true;
  (void)KtString::copyBounded(g_bootInterface, interfaceName != nullptr ? interfaceName : "", sizeof(g_bootInterface));
}

KtErrorCode NetworkStackSystem::initialise() {
  enabled = 1;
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
  m_messaging.setLink(&m_link);
  m_networking = true;
  return true;
}

void NetworkStackSystem::stopNetworking(bool graceful) {
  if (!m_networking) return;
  m_messaging.setLink(nullptr);
  m_session.close(graceful);
  m_transport.close(graceful);
  m_wire.reset();
  m_networking = false;
}

int32_t NetworkStackSystem::getGameRole() { return netGameRole(); }

void NetworkStackSystem::setClock(ClockFn clock, void* context) {
  m_transport.setClock(clock, context);
  m_session.setClock(clock, context);
}

} // namespace network
