// The script nodes' system: node classes, the node list, the race-flow hooks and the frame.
#include "ui/scripting/visual_scripting_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_stand_in_systems.h"
#include "framework/network/net_message_send_policy.h"
#include "framework/network/network_messaging.h"
#include "game_module.h"
#include "logic/events/kt_event_module.h"
#include "ui/scripting/script_flow_nodes.h"

namespace game {

// Keeps a list of bound script nodes and drives it from two sides: the frame's update, and seven
// race messages that dispatch turns into calls of the nodes' hooks. The constructor makes the
// system current, initialise builds the pooled State with the lists, and postInitialise then
// registers the node classes, which needs the pool from initialise. Nodes find the system through
// the global pointer when they bind and remember it until they unbind. The bus is subscribed to
// between onRaceInitialise and onRaceUninitialise, and shutdown undoes both the subscription and
// the State.
constinit KtObjectTypeInfo VisualScriptingSystem::s_typeInfo{"VScriptSys", "game::VisualScriptingSystem", &GameSubsystem::s_typeInfo};
// Runs during dynamic initialisation. The type info itself is constinit, so it is complete before
// this call whatever order the translation units start in.
static KtObjectTypeInfo* const kt_typeReg_VisualScriptingSystem =
    KtObjectTypeInfo::registerType(&VisualScriptingSystem::s_typeInfo, "VScriptSys", "game::VisualScriptingSystem", &GameSubsystem::s_typeInfo);

namespace {
VisualScriptingSystem* g_system = nullptr;
// Borrowed, not copied: the installed table must outlive every system that registers from it,
// because unregistering reads it again.
const VisualScriptingNodeClass* g_classes = nullptr;
uint32_t g_classCount = 0;

// The position is the event number and has to agree in three places: this table, the delegates in
// the constructor and the cases in dispatch. Entry 3, RACE_FLOW_RESTART, is subscribed with
// m_events[3], whose onRestart calls dispatch(3), which reaches onRaceRestart.
constexpr const char* kFlowEventNames[VisualScriptingSystem::kFlowEvents] = {
    "RACE_FLOW_ENTER",    "RACE_FLOW_BEGIN", "RACE_FLOW_START",
    "RACE_FLOW_RESTART",  "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT",
    "RACE_EVENT_ENTRANT_FINAL_LAP"};
constexpr uint16_t kFlowPriority = 0xFFFF;

// One factory per game node class, under the class's key (cut to 15 characters).
template <class N>
KtEventNodeFactoryOf<N>& factoryOf() {
  // One factory per class for the whole process, built on first use and shared by all systems in
  // it. The three keys used here have 12 or 13 characters, so none of them is cut.
  static KtEventNodeFactoryOf<N> f(N::kFactoryKey);
  return f;
}

// Returns the same pointers on each call, which lets unregisterNodeFactories hand the registry the
// very factories that were registered.
KtEventNodeFactory* const* ownFactories(uint32_t& count) {
  static KtEventNodeFactory* const kFactories[] = {
      &factoryOf<TriggerRouterNodeComponent>(), &factoryOf<NetSyncEventNode>(), &factoryOf<KeyEventNode>()};
  count = sizeof(kFactories) / sizeof(kFactories[0]);
  return kFactories;
}
} // namespace

using FlowCallback = MessageDelegate::Callback;

// The delegates are bound to this object and the bus is given their addresses, so the system must
// stay where it is while it is subscribed.
VisualScriptingSystem::VisualScriptingSystem()
    : m_events{MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onEnter), kFlowPriority),
               MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onBegin), kFlowPriority),
               MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onStart), kFlowPriority),
               MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onRestart), kFlowPriority),
               MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onFinished), kFlowPriority),
               MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onQuit), kFlowPriority),
               MessageDelegate(FlowCallback::fromMember(this, &VisualScriptingSystem::onFinalLap), kFlowPriority)} {
  g_system = this;
}

VisualScriptingSystem::~VisualScriptingSystem() {
  (void)shutdown();
  // Destroying an older system leaves a newer one current. When the current one goes, no other
  // takes its place until makeCurrent or a new system sets the pointer.
  if (g_system == this) g_system = nullptr;
}

GameSubsystem* VisualScriptingSystem::make(KtIAllocPool* heap) { return ktPoolNew<VisualScriptingSystem>(heap); }

VisualScriptingSystem* VisualScriptingSystem::get() { return g_system; }

void VisualScriptingSystem::makeCurrent() { g_system = this; }

void VisualScriptingSystem::installNodeClasses(const VisualScriptingNodeClass* classes, uint32_t count) {
  // Pointer and count are kept consistent: a null table with count 5 ends as null and 0, just like
  // a real table with count 0.
  g_classes = count != 0 ? classes : nullptr;
  g_classCount = g_classes != nullptr ? count : 0;
}

KtErrorCode VisualScriptingSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // A race manager that was set beforehand is kept; the owner's is a fallback.
  if (owner != nullptr && raceManager == nullptr) raceManager = owner->getRaceManagerSystem();
  return initialiseWith(maps != nullptr ? maps->findPool("UPDATE", "VISUALSCRIPTING") : nullptr);
}

KtErrorCode VisualScriptingSystem::initialiseWith(KtIAllocPool* pool) {
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "VisualScriptingSystem: no VISUALSCRIPTING pool in the UPDATE memory map");
  KT_FAIL_IF(m_state != nullptr, KtErr::kInvalid, "VisualScriptingSystem: initialised twice");
  // Stored before State is made, because shutdown gives State back to this pool.
  m_allocator = pool;
  m_state = ktPoolNew<State>(pool, pool);
  KT_FAIL_IF(m_state == nullptr, KtErr::kNoMemory, "VisualScriptingSystem: no room for its lists");
  (void)m_state->nodes.setCapacity(0, KtVector<VisualScriptingSystemNode*>::kUnbounded);
  // A failure here leaves m_state set. Another initialise is then refused as a second one until
  // shutdown, or the destructor through it, has freed the State.
  if (KtErrorCode code = m_state->moverSync.initialise()) return code;
  // Without the messages the nodes still run here; peers' agreement is what is lost.
  m_messaging = &NetworkMessaging::get();
  if (m_state->net.registerHandlers(m_messaging->router()) != 0)
    KtLog::warning("GAME", "VisualScriptingSystem: category 19 is not received\n");
  return 0;
}

KtErrorCode VisualScriptingSystem::postInitialise() {
  KtEventModule* events = owner != nullptr ? owner->getKtEventModule() : nullptr;
  KtEventNodeRegistry* nodes = events != nullptr ? events->getNodeRegistry() : nullptr;
  // Without an event module or a pool there is nothing to register with, and that counts as
  // success.
  if (nodes == nullptr || m_allocator == nullptr) return 0;
  // The factories stay with the registry: at exit the world's graphs go after the game systems and
  // destroy their nodes through them (into this pool, which outlives them).
  return registerNodeFactories(*nodes, owner != nullptr ? owner->getAudioGameSystem() : nullptr);
}

KtErrorCode VisualScriptingSystem::registerNodeFactories(KtEventNodeRegistry& registry, GameSubsystem* audio) {
  KT_FAIL_IF(m_allocator == nullptr, KtErr::kInvalid, "VisualScriptingSystem: node classes before initialise");
  m_registry = &registry;
  uint32_t count = 0;
  KtEventNodeFactory* const* own = ownFactories(count);
  KtErrorCode first = 0;
  // Logs each failure but remembers just the first code, so one class that cannot be registered
  // does not keep the later ones out.
  const auto note = [&first](KtErrorCode code, const char* name) {
    if (code == 0) return;
    KtLog::warning("GAME", "VisualScriptingSystem: node class %s not registered (%d)\n", name, static_cast<int32_t>(code));
    if (first == 0) first = code;
  };
  for (uint32_t i = 0; i < count; ++i) note(registry.registerFactory(own[i], m_allocator), own[i]->getName());
  // The table is remembered per system, so unregistering walks the classes registered here even if
  // installNodeClasses has replaced the global table since.
  m_classes = g_classes;
  m_classCount = g_classCount;
  for (uint32_t i = 0; i < m_classCount; ++i) note(m_classes[i].registerClass(registry, m_allocator, audio), m_classes[i].name);
  return first;
}

// shutdown does not call this. The registry must still exist when it runs; clearing m_registry
// makes a second call do nothing.
void VisualScriptingSystem::unregisterNodeFactories() {
  if (m_registry == nullptr) return;
  uint32_t count = 0;
  KtEventNodeFactory* const* own = ownFactories(count);
  for (uint32_t i = 0; i < count; ++i) m_registry->unregisterFactory(own[i]);
  for (uint32_t i = 0; i < m_classCount; ++i) m_classes[i].unregisterClass(*m_registry);
  m_classes = nullptr;
  m_classCount = 0;
  m_registry = nullptr;
}

KtErrorCode VisualScriptingSystem::update(float dt) {
  if (m_state == nullptr) return 0;
  for (uint32_t i = 0; i < m_state->nodes.count(); ++i) m_state->nodes[i]->update(dt);
  // Comes after the nodes, so a switch they queue during this pass is already in the queue when it
  // is looked at.
  m_state->moverSync.update();
  return 0;
}

KtErrorCode VisualScriptingSystem::shutdown() {
  // Must come while State still exists: it takes the delegates off the bus and lets the listed
  // nodes end their race.
  if (m_subscribed) onRaceUninitialise();
  if (m_state == nullptr) return 0;
  // Nodes of graphs that outlive the system forget it, so their unbind finds no list.
  for (uint32_t i = 0; i < m_state->nodes.count(); ++i) m_state->nodes[i]->detachFromSystem();
  // Destroying State also destroys the net handler, whose destructor unbinds its messages from the
  // router. State declares the handler after the mover sync it points to, so the handler goes
  // first.
  ktPoolDelete(m_allocator, m_state);
  m_state = nullptr;
  enabled = 0;
  return 0;
}

uint32_t VisualScriptingSystem::raceLaps() const {
  uint32_t laps = lapCount;
  if (raceManager != nullptr && raceManager->getRaceLaps(laps)) return laps;
  // Returns lapCount and not laps, so whatever a refused call wrote into laps does not matter.
  return lapCount;
}

int32_t VisualScriptingSystem::gameRole() const {
  if (m_messaging == nullptr) return netGameRole();
  // Asked before the host question, so being host counts only within an active session.
  if (!m_messaging->isSessionActive()) return 2;
  return m_messaging->isGameHost() ? 0 : 1;
}

void VisualScriptingSystem::onRaceInitialise() {
  // Guards against a second subscription when set-up runs twice; the nodes are still told each
  // time.
  if (!m_subscribed) {
    MessageSystem* bus = MessageSystem::get();
    for (uint32_t i = 0; i < kFlowEvents; ++i)
      if (bus == nullptr || bus->subscribe(kFlowEventNames[i], &m_events[i]) != 0)
        KtLog::warning("GAME", "VisualScriptingSystem: does not hear %s\n", kFlowEventNames[i]);
    // Set even if some subscriptions failed: the race goes on without those events, and tear-down
    // still goes through all seven.
    m_subscribed = true;
  }
  // nodeCount() is 0 without a State, so the loop does not touch a null m_state.
  for (uint32_t i = 0; i < nodeCount(); ++i) m_state->nodes[i]->onRaceInitialise();
}

void VisualScriptingSystem::onRaceUninitialise() {
  if (m_subscribed) {
    if (MessageSystem* bus = MessageSystem::get())
      for (uint32_t i = 0; i < kFlowEvents; ++i) bus->unsubscribe(MessageSystem::hashName(kFlowEventNames[i]), &m_events[i]);
    m_subscribed = false;
  }
  for (uint32_t i = 0; i < nodeCount(); ++i) m_state->nodes[i]->onRaceUninitialise();
}

void VisualScriptingSystem::dispatch(uint32_t event, MessageRecord* record) {
  // a hook may bind or unbind graphs: the count is read again after every call
  for (uint32_t i = 0; i < nodeCount(); ++i) {
    VisualScriptingSystemNode* node = m_state->nodes[i];
    switch (event) {
    case 0: node->onRaceEnter(record); break;
    case 1: node->onRaceBegin(record); break;
    case 2: node->onRaceStart(record); break;
    case 3: node->onRaceRestart(record); break;
    case 4: node->onRaceFinished(record); break;
    case 5: node->onRaceQuit(record); break;
    // Event 6, the final lap; the private callbacks pass 0 to 6 and nothing else.
    default: node->onEntrantFinalLap(record); break;
    }
  }
}

void VisualScriptingSystem::addNode(VisualScriptingSystemNode* node) {
  if (m_state == nullptr) return;
  if (m_state->nodes.append(node) != 0) (void)KtError::setLast(KtErr::kNoMemory);
  // Switches the frame's update on; removeNode switches it off once the list is empty.
  enabled = 1;
}

void VisualScriptingSystem::removeNode(VisualScriptingSystemNode* node) {
  if (m_state == nullptr) return;
  KtVector<VisualScriptingSystemNode*>& nodes = m_state->nodes;
  uint32_t i = 0;
  while (i < nodes.count() && nodes[i] != node) ++i;
  if (i < nodes.count()) nodes.remove(i);
  else (void)KtError::setLast(KtErr::kNotFound);
  // With two nodes listed, removing one stops here and the system stays enabled. Removing the
  // second goes on to reset the list's capacity and disable the system.
  if (nodes.count() != 0) return;
  (void)nodes.setCapacity(0, KtVector<VisualScriptingSystemNode*>::kUnbounded);
  enabled = 0;
}

// The node base's calls into the system.
KtErrorCode VisualScriptingSystemNode::registerWithSystem() {
  // Cleared before anything else, so a node bound again does not carry its old key. A class that
  // uses a key has to set it after this call.
  netKey = kNoKey;
  VisualScriptingSystem* hub = VisualScriptingSystem::get();
  // With no system the node binds all the same but is not listed; a node already registered is not
  // listed twice.
  if (hub == nullptr || m_system != nullptr) return 0;
  hub->addNode(this);
  // The node leaves through this pointer, so it is removed from the system it joined even if
  // makeCurrent has chosen another since.
  m_system = hub;
  return 0;
}

int32_t VisualScriptingSystemNode::gameRole() const { return m_system != nullptr ? m_system->gameRole() : netGameRole(); }

KtErrorCode VisualScriptingSystemNode::unregisterFromSystem() {
  // This touches the node list alone. A keyed node leaves the net handler's list through that
  // handler's own removeNode.
  if (m_system != nullptr) m_system->removeNode(this);
  m_system = nullptr;
  return 0;
}

} // namespace game
