// The race flow's requests, orders, votes and the enter actions of its states.
#include "race/flow/race_flow_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_clock.h"
#include "framework/game_module.h"
#include "framework/entrants_system.h"
#include "framework/game_services.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "framework/network_synchronized_clock.h"
#include "framework/players_system.h"
#include "framework/race_flow_messages.h"
#include "platform/host/kt_touch_replay.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "framework/race_settings.h"
#include "kart/kart_physics.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "logic/events/kt_event_module.h"
#include "ui/framework/ui_overlays.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_results_sequencer.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"
#include "ui/utils/utils_random_seed.h"

KT_DEFINE_TYPE(RaceFlowSystem, "RaceFlowSystem", &GameSubsystem::s_typeInfo);

namespace {
RaceFlowSystem* g_raceFlow = nullptr;

// In double: a session's clock runs from the boot, and a race time taken as a difference of two
// floats near it would depend on how long the session had been running.
double now() { return NetworkSynchronizedClock::get().getSynchronizedSeconds(); }

// The current race's seed, as its settings carry it.
uint32_t raceSeed() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? static_cast<uint32_t>(store->getCurrent().seed) : 0u;
}

// now minus time when time was set and lies before now, else 0.
float since(double time) {
  const double t = now();
  return time >= 0.0 && t > time ? static_cast<float>(t - time) : 0.0f;
}

bool valueIsTrue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && GameValueBool::read(entry->value);
}
} // namespace

RaceFlowSystem::RaceFlowSystem() {
  g_raceFlow = this;
  resetTimes();
}

// A flow destroyed without its shutdown (a fixture's) still leaves the router and the bus.
RaceFlowSystem::~RaceFlowSystem() {
  (void)shutdown();
  if (g_raceFlow == this) g_raceFlow = nullptr;
}

GameSubsystem* RaceFlowSystem::make(KtIAllocPool* heap) { return ktPoolNew<RaceFlowSystem>(heap); }

RaceFlowSystem* RaceFlowSystem::get() { return g_raceFlow; }

void RaceFlowSystem::resetTimes() {
  for (double& time : stateEnterTime) time = -1.0;
}

KtErrorCode RaceFlowSystem::initialise() {
  m_state = eRaceIdle;
  resetTimes();
  if (owner != nullptr && raceManager == nullptr) raceManager = owner->getRaceManagerSystem();
  if (GameSubsystem* system = owner != nullptr ? owner->getMoverManagerSystem() : nullptr;
      system != nullptr && movers == nullptr && system->getType() == &MoverManagerSystem::s_typeInfo)
    movers = static_cast<MoverManagerSystem*>(system);
  if (owner != nullptr && events == nullptr) events = owner->getKtEventModule();
  registerConsoleCommands();
  if (network == nullptr) network = &NetworkMessaging::get();
  NetworkMessageRouter& router = network->router();
  using Handler = NetworkMessageRouter::Handler;
  if (KtErrorCode code = router.registerHandler(RaceFlowRequestMessage::kId, Handler::fromMember(this, &RaceFlowSystem::onRequest)))
    return KT_FAIL(code, "RaceFlowSystem: cannot register message 104");
  if (KtErrorCode code = router.registerHandler(RaceFlowStateMessage::kId, Handler::fromMember(this, &RaceFlowSystem::onOrder))) {
    router.unregisterHandler(RaceFlowRequestMessage::kId);
    return KT_FAIL(code, "RaceFlowSystem: cannot register message 105");
  }
  m_handlersRegistered = true;
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && uninitialiseDelegate.hash == 0)
    if (KtErrorCode code = bus->subscribe("RACE_FLOW_UNINITIALISE", &uninitialiseDelegate))
      return KT_FAIL(code, "RaceFlowSystem: cannot hear \"RACE_FLOW_UNINITIALISE\"");
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_sessionChanged.hash == 0)
    if (KtErrorCode code = bus->subscribe("NetworkSessionChanged", &m_sessionChanged))
      return KT_FAIL(code, "RaceFlowSystem: cannot hear \"NetworkSessionChanged\"");
  m_resendDue = false;
  enabled = 1;
  return 0;
}

void RaceFlowSystem::activate() { m_resetEventGraph = GameValueDatabase::findValue("race_debug.reset_event_graph"); }

KtErrorCode RaceFlowSystem::shutdown() {
  if (m_state != eRaceIdle) NetworkSynchronizedClock::get().setGameUnderWay(false);
  m_state = eRaceIdle;
  resetTimes();
  if (m_handlersRegistered) {
    NetworkMessageRouter& router = network->router();
    router.unregisterHandler(RaceFlowRequestMessage::kId);
    router.unregisterHandler(RaceFlowStateMessage::kId);
    m_handlersRegistered = false;
  }
  for (MessageDelegate* delegate : {&uninitialiseDelegate, &m_sessionChanged}) {
    if (delegate->hash == 0) continue;
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(delegate->hash, delegate);
    delegate->hash = 0;
  }
  return 0;
}

bool RaceFlowSystem::isAuthority() const {
  const NetworkMessaging& messaging = network != nullptr ? *network : NetworkMessaging::get();
  return !messaging.isSessionActive() || messaging.isGameHost();
}

void RaceFlowSystem::requestState(uint32_t state) {
  NetworkMessaging& messaging = network != nullptr ? *network : NetworkMessaging::get();
  RaceFlowRequestMessage message;
  message.header.deliverLocally = 1;
  message.fromState = m_state;
  message.requestedState = state;
  message.peerId = messaging.localPeerId();
  messaging.sendToHost(RaceFlowRequestMessage::kId, NetFieldSchema::toBytes(&message, message.schema()),
                                     RaceFlowMessages::kChannel, true);
}

void RaceFlowSystem::requestRunning() {
  if (isAuthority()) requestState(eRaceRunning);
}

void RaceFlowSystem::requestFinish() {
  if (!isAuthority()) return;
  UiAutomation::log("Race Finished");
  requestState(eRaceFinished);
}

void RaceFlowSystem::requestRestart() {
  stateEnterTime[eRaceEnter] = -1.0;
  stateEnterTime[eRaceLoaded] = -1.0;
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const bool challenge = store != nullptr && store->isMode(RaceModeTable::kChallengeSlot);
  requestState(UiTutorials::shouldShow(30) && !challenge ? eRaceEnter : eRaceLoaded);
}

void RaceFlowSystem::requestRestartAsHost() {
  const NetworkMessaging& messaging = network != nullptr ? *network : NetworkMessaging::get();
  if (messaging.isSessionActive() && !messaging.isGameHost()) return;
  requestRestart();
}

float RaceFlowSystem::getTimeInState() const { return since(stateEnterTime[m_state]); }

float RaceFlowSystem::getTimeSinceEnter() const {
  const double t = now();
  for (uint32_t state : {eRaceEnter, eRaceLoaded})
    if (stateEnterTime[state] >= 0.0 && t > stateEnterTime[state]) return static_cast<float>(t - stateEnterTime[state]);
  return 0.0f;
}

void RaceFlowSystem::onRequest(const NetworkMessage& message) {
  const NetworkMessaging& messaging = *network;
  const bool session = messaging.isSessionActive();
  if (session && !messaging.isGameHost()) return;
  RaceFlowRequestMessage request;
  if (RaceFlowMessages::decode(message, request) != 0) return;
  if (request.fromState != m_state) return;  // stale: the requester asks again next frame
  uint32_t state = request.requestedState;
  if (session && state == eRacePostRace) state = countVote(request.peerId, state);
  if (state != kRaceFlowNoState) order(state);
}

uint32_t RaceFlowSystem::countVote(uint32_t peerId, uint32_t state) {
  uint32_t slot = kMaxVotes;
  for (uint32_t i = 0; i < kMaxVotes && slot == kMaxVotes; ++i)
    if (postRaceVotes[i].state == kRaceFlowNoState || postRaceVotes[i].peerId == peerId) slot = i;
  if (slot == kMaxVotes) {
    KtLog::outputArgs("GAME", "RaceFlowSystem: a fifth voter (peer %u) is not counted\n", peerId);
    return kRaceFlowNoState;
  }
  postRaceVotes[slot] = {peerId, state};
  const uint32_t agreed = postRaceVotes[0].state;
  uint32_t count = 0;
  for (uint32_t i = 0; i < kMaxVotes && postRaceVotes[i].state != kRaceFlowNoState; ++i) count += postRaceVotes[i].state == agreed ? 1 : 0;
  return count == network->peerCount() ? agreed : kRaceFlowNoState;
}

void RaceFlowSystem::order(uint32_t state) {
  m_ordered = {state, now()};
  sendOrder(state, m_ordered.enterTime, true);
}

void RaceFlowSystem::sendOrder(uint32_t state, double enterTime, bool deliverLocally) {
  RaceFlowStateMessage message;
  message.header.deliverLocally = deliverLocally ? 1 : 0;
  message.newState = state;
  message.enterTime = static_cast<float>(enterTime);
  network->sendToAll(RaceFlowStateMessage::kId, NetFieldSchema::toBytes(&message, message.schema()), RaceFlowMessages::kChannel,
                     deliverLocally);
}

void RaceFlowSystem::onOrder(const NetworkMessage& message) {
  RaceFlowStateMessage order;
  if (RaceFlowMessages::decode(message, *network, order) != 0) return;
  // This device's own order keeps its time's full precision; the wire carries a float.
  const bool own = order.newState == m_ordered.state && order.enterTime == static_cast<float>(m_ordered.enterTime);
  // The host's orders again after a session change: one this device already followed, at the
  // same time, is not entered twice.
  const uint32_t s = order.newState;
  if (!own && m_state != eRaceIdle && s <= m_state && stateEnterTime[s] >= 0.0 &&
      static_cast<float>(stateEnterTime[s]) == order.enterTime)
    return;
  setState(order.newState, own ? m_ordered.enterTime : order.enterTime);
}

// Race-flow UI events go through the UI system, which reaches the UI packages' handlers as well;
// without one (fixtures) straight to the framework's listeners.
void RaceFlowSystem::fireUiEvent(const char* name) {
  if (UiSystem* ui = UiSystem::instance())
    ui->fireUiEvent(name, 0);
  else
    (void)UiEvents::send(name);
}

void RaceFlowSystem::post(const char* name) {
  MessageRecord record;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record, name, sizeof(record));
}

// With nobody to play, the automation runs the race and its pages from entry to idle. Only what
// was turned on here is turned off: the command line's race runs its automation itself.
void RaceFlowSystem::playItselfWhileUnattended(uint32_t state) {
  if (!UiAutomation::s_unattended) return;
  if (state != eRaceIdle && !UiAutomation::s_running) {
    UiAutomation::s_running = true;
    m_playsItself = true;
    KtLog::outputArgs("GAME", "RaceFlowSystem: nobody plays, the race plays itself\n");
  } else if (state == eRaceIdle && m_playsItself) {
    UiAutomation::s_running = false;
    m_playsItself = false;
    KtLog::outputArgs("GAME", "RaceFlowSystem: nobody plays, the race is over\n");
  }
}

void RaceFlowSystem::setState(uint32_t state, double enterTime) {
  if (state >= kRaceFlowStateCount) return;
  const uint32_t old = m_state;
  stateEnterTime[state] = enterTime;
  m_state = state;
  for (Vote& vote : postRaceVotes) vote.state = kRaceFlowNoState;  // the peer ids stay
  if (old == eRaceToNext && state == eRacePostRace) fireUiEvent("PostRaceFinished");
  KtLog::outputArgs("GAME", "RaceFlowSystem: state %u at %.3f s (from %u)\n", state, enterTime, old);
  // the session's clock carries the race's times over a change of host
  NetworkSynchronizedClock::get().setGameUnderWay(state != eRaceIdle);
  playItselfWhileUnattended(state);
  switch (state) {
  case eRaceEnter: enterRace(old != eRaceIdle); break;
  case eRaceLoaded:
    if (old != eRaceEnter) enterRace(old != eRaceIdle);
    break;
  case eRaceStarting: post("RACE_FLOW_BEGIN"); break;
  case eRaceRunning:
    // On the grid the computer drivers draw from the sequence once their lines are ready, which
    // the workers' timing decides: the race itself draws from the seed again.
    Utils::seedRandomWhole(raceSeed());
    post("RACE_FLOW_START");
    AnalyticsSystem::postTrigger(33);
    // a recorded player's touches waiting for this race go on from here
    if (KtTouchReplay* replay = KtTouchReplay::active(); replay != nullptr && replay->isWaitingForGreen()) {
      replay->greenLight();
      KtLog::outputArgs("GAME", "RaceFlowSystem: the touch replay goes on from the green light\n");
    }
    break;
  case eRaceFinished: {
    // back to the game page, which closes a pause page left open
    if (MenuPageHistory& pages = MenuPageHistory::instance(); pages.isInHistory(MenuPageHistory::kGame)) (void)pages.popPage(MenuPageHistory::kGame, 0, 1);
    UiFlow& flow = UiFlow::instance();
    flow.raceFinishing = 1;
    post("RACE_FLOW_FINISHED");
    flow.raceFinishing = 0;
    fireUiEvent("RaceFinished");
    break;
  }
  case eRaceToNext:
    fireUiEvent("RaceToNext");
    if (UiResultsSequencer* results = UiResultsSequencer::instance()) results->start();
    break;
  default: break;
  }
}

void RaceFlowSystem::restartRaceClocks(uint32_t seed) {
  if (GameClock* clock = GameClock::current()) clock->gameTime = 0.0f, clock->frameCount = 0;
  // A session's clock reads the host's time: restarting a peer's running time would set it apart
  // from the host's by however late that peer started, until its next answer from the host.
  if (!NetworkMessaging::get().session().active) NetworkSynchronizedClock::get().restart();
  Utils::seedRandomWhole(seed);
  KartPhysics::resetFrame();
  if (GameModule* game = GameModule::getInstance(); game != nullptr && game->getKtAnimMorphemeModule() != nullptr)
    game->getKtAnimMorphemeModule()->resetFrameParity();
}

void RaceFlowSystem::enterRace(bool restart) {
  // The load before may have taken any number of frames: the race counts from here. Offline the
  // session clock restarts at the entered state's age (the karts' timers read it in floats, whose
  // rounding grows with it).
  const double age = stateEnterTime[m_state] >= 0.0 && now() > stateEnterTime[m_state] ? now() - stateEnterTime[m_state] : 0.0;
  restartRaceClocks(raceSeed());
  if (!NetworkMessaging::get().session().active) {
    NetworkSynchronizedClock::get().setSeconds(age);
    stateEnterTime[m_state] = now() - age;
  }
  // The karts' input and which of them this device simulates, before anything hears the entry.
  if (NetRaceCoordinator* coordinator = NetRaceCoordinator::get()) coordinator->prepareKartsForRace();
  if (restart) {
    // The event graphs start over only when the debug value asks; the movers always do.
    if (m_resetEventGraph != nullptr && GameValueBool::read(m_resetEventGraph->value)) {
      KtLog::outputArgs("GAME", "RaceFlowSystem: event graphs reset\n");
      if (KtErrorCode code = events != nullptr ? events->restartGraphs() : 0)
        (void)KT_FAIL(code, "RaceFlowSystem: the event graphs cannot start over");
    }
    if (movers != nullptr) movers->restartAll();
    post("RACE_FLOW_RESTART");
  }
  if (MessageSystem* bus = MessageSystem::get()) {
    RaceFlowEnterMessage enter;
    enter.manager = raceManager;
    // a rolling start has the computer drivers drive from the start sequence on
    const auto* manager = dynamic_cast<RaceManager*>(raceManager);
    enter.startMode = manager != nullptr && manager->startType == 1 ? RaceFlowEnterMessage::kStartAtBegin
                                                                      : RaceFlowEnterMessage::kStartAtStart;
    bus->post(&enter.header, "RACE_FLOW_ENTER", sizeof(enter));
  }
  const RaceSettingsStore* store = RaceSettingsStore::get();
  if (EntrantsSystem* entrants = EntrantsSystem::get()) {
    if (store != nullptr && store->isMode(6)) {  // 6: the "Time Trial" slot
      entrants->setAllRaceStates2();
    } else {
      entrants->setAllEntrantsRaceState1();
    }
  }
  if (auto* manager = dynamic_cast<RaceManager*>(raceManager)) {
    const PlayersSystem* players = PlayersSystem::get();
    manager->firstEventTutorial.onRaceEnter(players != nullptr ? players->getLeadPlayer() : nullptr, restart);
  }
  UiOverlays::get().showOverlay(UiOverlays::kGrid);
}

// A device that came into the session, or came back to it, after the host had entered the race
// missed its orders (while it followed another host, the host's were not yet its host's): the
// host sends them again, and a device that has them drops the repeats.
void RaceFlowSystem::onSessionChanged(MessageRecord*) { m_resendDue = true; }

void RaceFlowSystem::resendRace() {
  const uint32_t entry = stateEnterTime[eRaceEnter] >= 0.0 ? eRaceEnter : eRaceLoaded;
  const double entered = stateEnterTime[entry];
  if (m_state == eRaceIdle || entered < 0.0) return;
  // the states this race went by; an older time is a past race's
  for (uint32_t state = entry; state <= m_state; ++state)
    if (stateEnterTime[state] >= entered) sendOrder(state, stateEnterTime[state], false);
}

void RaceFlowSystem::onUninitialise(MessageRecord*) {
  setState(eRaceIdle, now());
  resetTimes();
}

KtErrorCode RaceFlowSystem::update(float dt) {
  (void)dt;
  const bool authority = isAuthority();
  if (m_resendDue) {
    m_resendDue = false;
    if (authority && network != nullptr && network->isSessionActive()) resendRace();
  }
  switch (m_state) {
  case eRaceEnter:
    if (authority && !UiOverlays::get().isOverlayOnScreen(UiOverlays::kGrid)) requestState(eRaceLoaded);
    break;
  case eRaceLoaded:
    if (authority && !HudServices::instance().isIntroPending()) requestState(eRaceStarting);
    break;
  case eRaceRunning: updateRunning(); break;
  case eRaceFinished:
    if (authority) updateFinished();
    break;
  case eRaceToNext:
    // without the UI there are no results to wait for
    if (const UiResultsSequencer* results = UiResultsSequencer::instance(); results == nullptr || !results->isRunning())
      requestState(eRacePostRace);
    break;
  case eRacePostRace:
    if (authority) requestState(eRaceIdle);
    break;
  default: break;
  }
  return 0;
}

void RaceFlowSystem::updateRunning() {
  if (raceManager != nullptr) raceManager->raceTime = getTimeInState();
  if ((network != nullptr && network->isSessionActive()) || idlePauseEnabled == 0) return;
  MenuPageHistory& pages = MenuPageHistory::instance();
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant* entrant = it.get();
    if (entrant->player == nullptr || entrant->isRemote() || entrant->idle == 0) continue;
    if (pages.getCurrentPageIndex() == MenuPageHistory::kGame && !pages.isPageChangePending())
      pages.pushPage(MenuPageHistory::kPause);
  }
}

void RaceFlowSystem::updateFinished() {
  MenuPageHistory& pages = MenuPageHistory::instance();
  // The in-race pause page closes when the UI is in its race mode.
  if (UiFlow::instance().phase == UiFlow::kRace && pages.getCurrentPageIndex() == MenuPageHistory::kPause)
    (void)pages.popPage(MenuPageHistory::kGame, 0, 1);
  if (!valueIsTrue("osd.results.hasDelay")) {
    requestState(eRaceToNext);
    return;
  }
  const GameValueEntry* delay = GameValueDatabase::findValue("osd.results.totalDelay");
  if (getTimeInState() >= GameValueFloat::readNumber(delay != nullptr ? delay->value : nullptr)) requestState(eRaceToNext);
}
