// The network system: builds the stack once, starts and stops networking, and drives the
// transport, the wire and the session once a frame.
#include "network/network_stack_system.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "framework/game_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/network/network_messaging.h"
#include "framework/network/net_message_send_policy.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/race_start_barrier.h"
#include "ui/framework/ui_race_scores.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>

// Joins the layers of one network stack by address at construction and leaves them closed until
// startNetworking opens them. Each frame update works upwards from the transport through the wire
// to the session, then followSession turns the session's role and lock into clock, search and
// advertising settings. Hosts found by matchmaking come back over the message bus to onMatchFound,
// which hands their addresses to the session. initialise makes the object the live system that the
// static role queries read, and stopNetworking takes the layers down from the game's link to the
// transport.
KtObjectTypeInfo network::NetworkStackSystem::s_typeInfo;
// Statics of one file are initialised in the order they are defined, so s_typeInfo has to stay
// above this registration.
static KtObjectTypeInfo* const kt_typeReg_NetworkStackSystem = KtObjectTypeInfo::registerType(
    &network::NetworkStackSystem::s_typeInfo, "NetSysMod", "network::NetworkStackSystem", &network::NetworkSystem::s_typeInfo);

namespace {
network::NetworkStackSystem* g_liveSystem = nullptr;
// Both boot values are read by make, so startAtBoot has to run before the system is made.
bool g_startAtBoot = false;
char g_bootInterface[sizeof(NetworkDeviceUDP::Settings::interfaceName)] = {};

// The live system's role for the sends' netGameRole, -1 while it does not network.
int32_t liveSessionRole() {
  // Not the same answer as getGameRole: a stopped system gives -1 here and 2 there, while a system
  // that networks without an active messaging session gives 2 in both.
  const network::NetworkStackSystem* system = g_liveSystem;
  return system != nullptr && system->isNetworking() ? system->gameRole() : -1;
}
} // namespace

namespace network {

// Members are built in the order of the class, not of this list: each layer may only take the
// address of those declared before it. m_config is declared near the end, so matchmaking gets the
// config parameter and not the member.
NetworkStackSystem::NetworkStackSystem(NetworkMessaging* messaging, const NetworkDeviceUDP::Settings& settings,
                                       const NetworkLANDiscoverySocket::Settings& discovery, KtConfigStore* config)
    : m_messaging(messaging != nullptr ? *messaging : NetworkMessaging::get()), m_device(settings),
      m_transport(&m_device, nullptr), m_wire(&m_transport, &m_messaging.router()),
      m_session(&m_transport, &m_wire, &m_messaging.router()), m_link(&m_session, &m_wire),
      m_clock(&m_wire, &m_messaging.router()), m_lobby(&m_session, &m_messaging), m_matchmaking(discovery, config),
      m_setupPeers(&m_session), m_raceSetup(&m_setupPeers, &m_messaging), m_config(config) {
  runWhenPaused = 1;
  subscribeEvents();
  if (MessageSystem* bus = MessageSystem::get()) {
    m_matchFound.callback = MessageDelegate::Callback::fromMember(this, &NetworkStackSystem::onMatchFound);
    // A failed subscription only warns: networking can still start, but found hosts do not reach
    // the session through onMatchFound.
    if (bus->subscribe(NetworkMatchmaking::kMatchFoundEvent, &m_matchFound) != 0)
      KtLog::warning("Network", "the network system does not hear of matches");
  }
}

// The thread ends first, since it works on members about to be destroyed. After a shutdown the
// stop below returns early, and a transport still draining is closed by its own destructor.
NetworkStackSystem::~NetworkStackSystem() {
  (void)stopThread(0xffffffffu);
  stopNetworking(false);
  // Another system may have been initialised since, and its registration must stay; the rate link
  // below is checked for the same reason.
  if (g_liveSystem == this) g_liveSystem = nullptr;
  if (NetRateLimitManager::getLink() == &m_rateLink) NetRateLimitManager::setLink(nullptr);
}

NetworkStackSystem* NetworkStackSystem::get() { return g_liveSystem; }

// kPoolCount must grow with this list: a count without a name leaves a null entry that checkPools
// would look up.
const char* const NetworkStackSystem::kPoolNames[kPoolCount] = {
    "NETWORK_TRANSPORT_MISC",         "NETWORK_TRANSPORT_BUFFER_SEND", "NETWORK_TRANSPORT_BUFFER_RECV",
    "NETWORK_TRANSPORT_HISTORY_SEND", "NETWORK_TRANSPORT_MESSAGE_DATA", "NETWORK_TRANSPORT_DEBUG",
    "NETWORK_MISC"};

// The first missing pool decides the code: with both a listed pool and VYR_NETWORK absent, the
// result is kMissingObject, not kFailed.
KtErrorCode NetworkStackSystem::checkPools(PoolLookupFn lookup, void* context) {
  for (const char* name : kPoolNames)
    KT_FAIL_IF(lookup(context, "APPLICATION", name) == nullptr, KtErr::kMissingObject,
               "NetworkSystem: no pool %s in memory map APPLICATION", name);
  KT_FAIL_IF(lookup(context, "APPLICATION", "VYR_NETWORK") == nullptr || lookup(context, "APPLICATION", "VYR_NETWORK_GAME") == nullptr,
             KtErr::kFailed, "NetworkSystem: no pool VYR_NETWORK or VYR_NETWORK_GAME in memory map APPLICATION");
  return 0;
}

GameSubsystem* NetworkStackSystem::make(KtIAllocPool* heap) {
  KtApplication* application = KtApplication::get();
  NetworkDeviceUDP::Settings settings =
      NetworkDeviceUDP::settingsFrom(application != nullptr ? application->configStore() : nullptr);
  // An empty boot name leaves the configured interface in place.
  if (g_startAtBoot && g_bootInterface[0] != 0)
    (void)KtString::copyBounded(settings.interfaceName, g_bootInterface, sizeof(settings.interfaceName));
  KtConfigStore* config = application != nullptr ? application->configStore() : nullptr;
  NetworkLANDiscoverySocket::Settings discovery = NetworkLANDiscoverySocket::settingsFrom(config);
  // On the loopback interface nothing is broadcast: queries go to this machine's discovery port.
  if (std::strcmp(settings.interfaceName, "lo") == 0 && discovery.targetCount == 1 && discovery.targets[0].ipv4 == 0xffffffffu)
    discovery.targets[0].ipv4 = htonl(INADDR_LOOPBACK);
  NetworkStackSystem* system = ktPoolNew<NetworkStackSystem>(heap, nullptr, settings, discovery, config);
  // A system built directly by its constructor keeps m_startAtBoot false, whatever the boot flag
  // says.
  if (system != nullptr) system->m_startAtBoot = g_startAtBoot;
  return system;
}

void NetworkStackSystem::startAtBoot(const char* interfaceName) {
  // A null or empty name still asks for networking at boot, on the configured interface.
  g_startAtBoot = true;
  (void)KtString::copyBounded(g_bootInterface, interfaceName != nullptr ? interfaceName : "", sizeof(g_bootInterface));
}

namespace {
// The context must be the KtMemoryMapManager that initialise passes to checkPools.
KtIAllocPool* findApplicationPool(void* maps, const char* map, const char* pool) {
  return static_cast<KtMemoryMapManager*>(maps)->findPool(map, pool);
}
} // namespace

KtErrorCode NetworkStackSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  // The pools are checked before anything global points at this object, so this failure leaves
  // nothing to undo. Without a memory map manager the check is skipped.
  if (KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr)
    if (KtErrorCode code = checkPools(&findApplicationPool, maps)) return code;
  g_liveSystem = this;
  setNetSessionRole(&liveSessionRole);
  // The link uses this pointer without a null check, so it is set before the limiter can see the
  // link.
  m_rateLink.transport = &m_transport;
  NetRateLimitManager::setLink(&m_rateLink);
  // A peer that vanishes mid-send must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  registerCommands();
  enabled = 1;
  // The game's real time is this clock from now on; GameModule steps it every frame.
  NetworkSynchronizedClock::install(&m_clock);
  if (KtErrorCode code = startThread()) return code;
  if (m_startAtBoot && !startNetworking(kModeLan)) {
    // the run was asked to race on the network: alone it would answer for a race nobody asked for
    char what[128];
    (void)KtString::format(what, sizeof(what), "the LAN session on \"%s\" cannot begin: the transport does not open",
                           g_bootInterface);
    KtApplication::failRun(KtErr::kIoError, what);
    return KT_FAIL(KtErr::kIoError, "NetworkSystem: networking asked for from the start cannot begin");
  }
  // The developer quick-start, asked for by configuration (the boot page's switch).
  uint32_t players = 0;
  // getUnsigned gives 0 on success. A missing key or a value of 0 starts nothing, and a boot start
  // takes precedence over the quick-start.
  if (!m_startAtBoot && m_config != nullptr && m_config->getUnsigned(kSkipFrontEndPlayersKey, players, 0) == 0 && players != 0)
    beginSkipFrontEnd();
  return GameSubsystem::initialise();
}

void NetworkStackSystem::activate() { m_raceSetup.loadSettings(); }

KtErrorCode NetworkStackSystem::update(float dt) {
  if (m_networking) {
    // Without the network thread (tests stepping time by hand) the frame runs the transport.
    if (!m_threadRunning) m_transport.update();
    m_transport.checkPeers();
    m_wire.receive();
    m_session.update();
    // Comes after the session's update so that the clock and matchmaking act on this frame's role,
    // lock and host.
    followSession();
    m_matchmaking.update();
    m_lobby.update();
    m_raceSetup.update();
    quickStartStep();
    if (m_session.role() != m_loggedRole) {
      // Indexed by the role's value, so the texts must keep the order of NetworkSessionRole.
      static const char* const kRoles[] = {"searches for a host", "joined a host", "hosts the session"};
      m_loggedRole = m_session.role();
      KtLog::outputArgs("NETWORK", "NetworkSystem: this device %s (%u peers)\n", kRoles[m_loggedRole], m_session.getPeerCount());
    }
  }
  return GameSubsystem::update(dt);
}

KtErrorCode NetworkStackSystem::shutdown() {
  // A graceful close only marks the transport as closing and leaves the draining to later
  // transport updates. The frame runs none once m_networking is false, so this comes while the
  // thread is still up, the reverse of the destructor's order.
  stopNetworking(true);
  // Shutdown waits for the thread without limit: it never blocks longer than one cycle.
  (void)stopThread(0xffffffffu);
  if (g_liveSystem == this) g_liveSystem = nullptr;
  if (NetRateLimitManager::getLink() == &m_rateLink) NetRateLimitManager::setLink(nullptr);
  return 0;
}

bool NetworkStackSystem::startNetworking(uint8_t mode) {
  // On a restart the transport may still be draining; its open then drops the remaining peers and
  // closes the device before opening it again.
  if (m_networking) stopNetworking(true);
  m_inMultiplayerGame = m_connectionLostPending = false;
  m_recordedPeerCount = 0;
  m_mode = mode;
  if (mode != kModeLan) {
    KtLog::outputArgs("NETWORK", "NetworkSystem: mode %u has no device here\n", static_cast<unsigned>(mode));
    showConnectionIssues();
    return false;
  }
  if (!m_transport.open(NetworkTransport::kModeUdp)) {
    KtLog::outputArgs("NETWORK", "NetworkSystem: the transport does not open (lng_network_connection_issues2)\n");
    showConnectionIssues();
    return false;
  }
  publishLocalInfo();
  // Opened with no addresses; onMatchFound makes the same call again with the hosts that are
  // found.
  m_session.open(nullptr, 0);
  // Taken now so that update logs only changes from the opening role.
  m_loggedRole = m_session.role();
  NetworkMatchmaking::install(&m_matchmaking, nullptr);
  NetworkMatchmaking::setMode(mode);
  m_matchmaking.start();
  m_messaging.setLink(&m_link);
  // Set once the layers are open: while it is false, update runs none of them and onMatchFound
  // ignores matches.
  m_networking = true;
  // The sample race's boot-time session has no front end to show.
  if (!m_skipFrontEnd && !m_startAtBoot) pushFrontEndPage(kLobbyPage);
  m_lobby.start();
  return true;
}

void NetworkStackSystem::stopNetworking(bool graceful) {
  m_inMultiplayerGame = m_connectionLostPending = false;
  m_recordedPeerCount = 0;
  m_mode = kModeLan;
  // The resets above also serve a start that failed: startNetworking(1) leaves m_mode at 1, and a
  // stop puts it back to 0 although nothing was networking.
  if (!m_networking) return;
  resetStartBarrier();
  // The game's sends leave the session before it closes.
  m_messaging.setLink(nullptr);
  m_lobby.stop();
  m_raceSetup.stop();
  m_matchmaking.stopSearching();
  m_matchmaking.stopAdvertising();
  m_matchmaking.stop();
  NetworkPeerAddress::clear(m_advertisedHost);
  m_clock.runIndependently();
  // Must precede the transport's close: the session's farewell goes out through the transport,
  // which refuses every send once it is closing or closed.
  m_session.close(graceful);
  m_transport.close(graceful);
  m_wire.reset();
  m_networking = false;
  // the scores of the session's race are no one's now
  if (UiRaceScores* scores = UiRaceScores::get()) scores->resetScores();
}

void NetworkStackSystem::resetStartBarrier() {
  NetRaceCoordinator* coordinator = NetRaceCoordinator::get();
  if (RaceStartBarrier* barrier = coordinator != nullptr ? coordinator->getBarrier() : nullptr) barrier->reset();
}

int32_t NetworkStackSystem::getGameRole() { return g_liveSystem != nullptr ? g_liveSystem->gameRole() : 2; }

// For example, a system that networks gives 0 when the local peer is the game host and 1 when it
// is not, but 2 as long as messaging has no active session.
int32_t NetworkStackSystem::gameRole() const {
  if (!m_networking || !m_messaging.isSessionActive()) return 2;
  return m_session.isLocalPeerGameHost() ? 0 : 1;
}

void NetworkStackSystem::setClock(ClockFn clock, void* context) {
  // A null clock puts the transport back on its own monotonic milliseconds.
  m_transport.setClock(clock, context);
  m_session.setClock(clock, context);
  m_lobby.setClock(clock, context);
  m_matchmaking.setClock(clock, context);
}

void NetworkStackSystem::followSession() {
  const bool locked = m_session.isLocked();
  // A new host during a game carries on the game's time, and its followers with it: the race's
  // states and finish times were all taken on this clock. A device between hosts (its host left)
  // keeps counting meanwhile. Otherwise the clock starts afresh.
  const bool game = m_clock.isGameUnderWay();
  // The flag says whether to keep the time. With no game under way, a client in an unlocked
  // session passes false and in a locked one true; a host in a locked session passes true, a
  // disconnected device false. With a game under way all of them pass true.
  if (m_session.role() == kNetworkSessionClient) m_clock.followHost(m_session.hostAddress(), locked || game);
  else m_clock.runIndependently(game || (locked && m_session.role() != kNetworkSessionDisconnected));
  // Runs every frame, so the start and stop calls here must bear being repeated.
  if (locked) m_matchmaking.stopSearching();
  else m_matchmaking.startSearching();
  const bool hasHost = m_session.role() != kNetworkSessionDisconnected;
  if (locked || !hasHost) {
    m_matchmaking.stopAdvertising();
    NetworkPeerAddress::clear(m_advertisedHost);
    return;
  }
  const NetworkPeerAddress host = m_session.hostAddress();
  // Skips setting the same match each frame. When the host changes, the addresses differ and the
  // new one is advertised.
  if (m_matchmaking.isAdvertising() && NetworkPeerAddress::equals(host, m_advertisedHost)) return;
  // Every peer of an unlocked session answers with its host.
  NetworkMatchList list;
  (void)list.add(host);
  m_matchmaking.setMatch(list);
  m_advertisedHost = host;
}

void NetworkStackSystem::onMatchFound(MessageRecord* record) {
  // The size is checked before the cast because the record is read as a whole NetworkMatchEvent. A
  // match can also be delivered after a stop, and must not open the session again.
  if (!m_networking || record == nullptr || record->size < sizeof(NetworkMatchEvent)) return;
  const NetworkMatchEvent* event = reinterpret_cast<const NetworkMatchEvent*>(record);
  // The bus is shared, so a match found by another system's matchmaking is ignored.
  if (event->origin != &m_matchmaking) return;
  m_session.open(event->list.entries, event->list.count);
}

} // namespace network
