/*
 * Runs the event system as an engine module: it builds the trigger and delay lists, the link
 * registry, the node classes and the graph manager in memory pools, then steps them each update.
 * resolveModules finds the other modules, initialise gathers what they offer into a Setup, and
 * initialiseWith builds from it. One step updates the triggers, lets the graphs propagate, ticks
 * the delay nodes and then closes the signal count, a static of KtEventSignalContext that all
 * contexts share. shutdown withdraws the factories from the outside registries before release
 * frees the objects those factories point at.
 */
#include "logic/events/kt_event_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "events/kt_event_graph.h"
#include "logic/events/kt_event_graph_asset.h"
#include "world/events/kt_event_link_registry.h"
#include "logic/events/kt_event_logic_nodes.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/debug/kt_debug_osd_module.h"
#include "world/kt_world_object_module.h"

KT_DEFINE_TYPE(KtEventModule, "EventModule", &KtEventModuleBase::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtEventModule);

namespace {
// initialiseWith registers the graph asset factory under this code and shutdown unregisters by the
// code alone, so both must keep using the one constant.
constexpr KtAssetTypeCode kGraphType = ktFourCC("EVGT");

// Lists without a maximum, allocated from pool with their storage.
template <class T>
KtVector<T>* makeList(KtIAllocPool* pool) {
  auto* list = ktPoolNew<KtVector<T>>(pool, pool);
  // Capacity 0 reserves nothing yet, while kUnbounded lets append grow the list later. A failed
  // allocation comes back as null for the caller to record.
  if (list != nullptr) (void)list->setCapacity(0, KtVector<T>::kUnbounded);
  return list;
}

template <class T>
void freeObject(KtIAllocPool* pool, T*& object) {
  // The pointer is taken by reference and cleared after the delete, so release may run twice: once
  // from an explicit shutdown and again from the destructor.
  if (object != nullptr) ktPoolDelete(pool, object);
  object = nullptr;
}

// Console commands answer through this: the console gets the line when it is up, the log
// otherwise.
void say(const char* line) {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised())
    console.print("%s\n", line);
  else
    KtLog::outputArgs("EVENTS", "%s\n", line);
}
} // namespace

// destructor: nobody is left to hear the code
KtEventModule::~KtEventModule() { (void)shutdown(); }

// The lookups form a chain, each tried only when the one before succeeded. m_worldObjects is
// therefore non-null only if all three required modules were found, and one test covers them.
KtErrorCode KtEventModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  m_gameObjectBuilder = m_application != nullptr ? ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder") : nullptr;
  m_worldObjects = m_gameObjectBuilder != nullptr ? ktFindModule<KtWorldObjectModule>(system, "WorldObjects") : nullptr;
  KT_FAIL_IF(m_worldObjects == nullptr, KtErr::kInvalid,
             "EventSystem: needs \"Application\", \"GameObjectBuilder\" and \"WorldObjects\"");
  // Null is a valid result here, and updateStep tests the pointer before printing.
  m_debugText = ktFindModule<KtDebugOSDModule>(system, "DebugOSD");  // optional
  return 0;
}

// Each source may be absent and then leaves its Setup field null or false. Nothing is rejected
// here: initialiseWith decides that only the events and triggers pools are indispensable.
KtErrorCode KtEventModule::initialise() {
  Setup setup;
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  if (maps != nullptr) {
    setup.events = maps->findPool("UPDATE", "VYR_EVENTS");
    setup.debugger = maps->findPool("UPDATE", "VYR_EVENTS_DEBUGGER");
    setup.triggers = maps->findPool("UPDATE", "VYR_TRIGGERS");
  }
  setup.definitions = m_gameObjectBuilder != nullptr ? m_gameObjectBuilder->getDefinitions() : nullptr;
  setup.worldObjects = m_worldObjects;
  auto* storage = m_application != nullptr ? static_cast<KtStorageSystem*>(m_application->getStorageSystem()) : nullptr;
  setup.assetTypes = storage != nullptr ? storage->getAssetTypeRegistry() : nullptr;
  setup.config = m_application != nullptr ? m_application->getConfigStore() : nullptr;
  setup.hostConnected = m_application != nullptr && m_application->getDnetConnection() != nullptr;
  setup.debugText = m_debugText;
  return initialiseWith(setup);
}

// Once the two pools are there, a failure does not stop the build. The code goes into recorded, a
// later one replacing an earlier one, and the parts that do not depend on the failed one are still
// made. A nonzero return can thus leave a partly built module, which the null tests in updateStep
// and release allow for.
KtErrorCode KtEventModule::initialiseWith(const Setup& setup) {
  KT_FAIL_IF(setup.events == nullptr || setup.triggers == nullptr, KtErr::kMissingObject,
             "EventSystem: needs the pools VYR_EVENTS and VYR_TRIGGERS of the UPDATE map");
  m_eventsPool = setup.events;
  m_debuggerPool = setup.debugger;
  m_triggersPool = setup.triggers;
  m_worldObjects = setup.worldObjects;
  m_definitions = setup.definitions;
  m_debugText = setup.debugText;
  KtErrorCode recorded = 0;
  // Turns a null allocation into a recorded kNoMemory and tells the caller whether the object can
  // be used in the next step.
  auto made = [&](const void* object) {
    if (object == nullptr) recorded = KtError::setLast(KtErr::kNoMemory);
    return object != nullptr;
  };
  m_triggers = makeList<KtTriggerComponent*>(m_triggersPool);
  // The list has to exist before the factory is registered, because components made by that
  // factory report to triggerListChanged, which appends to it.
  if (made(m_triggers) && m_definitions != nullptr) {
    m_triggerFactory.objects = m_worldObjects;
    m_triggerFactory.listChanged = KtTriggerComponent::ListChanged::fromMember(this, &KtEventModule::triggerListChanged);
    if (KtErrorCode code = m_definitions->registerComponentFactory(&m_triggerFactory, m_triggersPool)) recorded = code;
  }
  m_delayNodes = makeList<KtDelayNode*>(m_eventsPool);
  (void)made(m_delayNodes);
  // The limit starts from the present static value, which is also the fallback handed to the
  // config store. Without a store, writing it back changes nothing.
  uint32_t limit = KtEventSignalContext::s_maxIterations;
  if (setup.config != nullptr)
    (void)setup.config->getUnsigned("EventSystem.maxEventIterations", limit, KtEventSignalContext::s_maxIterations);
  KtEventSignalContext::s_maxIterations = limit;
  // The link registry and the delay list are made ahead of the node classes, because registerAll
  // stores both pointers in its factories.
  m_linkRegistry = ktPoolNew<KtEventLinkRegistry>(m_eventsPool, m_eventsPool);
  if (made(m_linkRegistry) && m_definitions != nullptr) {
    m_eventFactory.registry = m_linkRegistry;
    if (KtErrorCode code = m_definitions->registerComponentFactory(&m_eventFactory, m_eventsPool)) recorded = code;
  }
  m_nodeRegistry = ktPoolNew<KtEventNodeRegistry>(m_eventsPool, m_eventsPool);
  KtErrorCode typeCode = 0;
  if (made(m_nodeRegistry)) {
    if (KtErrorCode code = KtEventLogicNodes::registerAll(*m_nodeRegistry, m_eventsPool, m_linkRegistry,
                                                          m_worldObjects, m_delayNodes))
      recorded = code;
    // The manager comes before the asset factory, which takes its pointer. If the manager cannot
    // be made, the factory is not attempted either.
    m_graphManager = ktPoolNew<KtEventGraphManager>(m_eventsPool, m_eventsPool);
    if (made(m_graphManager))
      m_graphAssetFactory = ktPoolNew<KtEventGraphAssetFactory>(m_eventsPool, m_eventsPool, m_nodeRegistry, m_graphManager);
    if (made(m_graphAssetFactory) && setup.assetTypes != nullptr) {
      typeCode = setup.assetTypes->registerAssetType(m_graphAssetFactory, kGraphType);
      // Set only after a successful registration, so a non-null m_assetTypes tells shutdown that
      // there is a type code to withdraw.
      if (typeCode == 0) m_assetTypes = setup.assetTypes;
    }
  }
  // Nothing reads it yet: an event debugger's capture buffer would.
  if (m_debuggerPool != nullptr && setup.hostConnected && setup.config != nullptr)
    (void)setup.config->getUnsigned("EventSystem.captureBufferSize", m_captureBufferSize, kDefaultCaptureBufferSize);
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised()) {
    // debugging aids: the module works without them
    (void)console.registerCommand("showtriggerz", "Show/hide the TriggerZones when debug rendering mode is activated.",
                                  "", KtConsoleHandler::fromMember(this, &KtEventModule::showTriggerZones),
                                  KtConsoleCompletion{});
    (void)console.registerCommand("debugeventgraph", "Show/hide the event system debugging information display.", "",
                                  KtConsoleHandler::fromMember(this, &KtEventModule::debugEventGraph),
                                  KtConsoleCompletion{});
  }
  // A failed asset type registration outranks whatever else was recorded.
  return typeCode != 0 ? typeCode : recorded;
}

KtErrorCode KtEventModule::updateStep(const KtFrameTime& time) {
  // A failing trigger does not keep the others from updating. The last failing code is kept and
  // returned only if propagation itself succeeded.
  KtErrorCode triggers = 0;
  // Triggers may leave the list while they update: walk by index against the live count.
  for (uint32_t i = 0; m_triggers != nullptr && i < m_triggers->count(); ++i)
    if (KtErrorCode code = (*m_triggers)[i]->update()) triggers = code;
  const KtErrorCode propagated = m_graphManager != nullptr ? m_graphManager->propagateAll() : 0;
  const float dt = static_cast<float>(time.gameDelta);  // 0 while the game is paused
  for (uint32_t i = 0; m_delayNodes != nullptr && i < m_delayNodes->count(); ++i) (*m_delayNodes)[i]->tick(dt);
  // The peak is followed even while the display is off, whereas the average moves only while it is
  // shown.
  const uint32_t signals = KtEventSignalContext::s_deliveredSignals;
  if (signals > m_peakSignals) m_peakSignals = signals;
  if (m_showStatistics && m_debugText != nullptr) {
    // A moving average whose weights add up to 1. With a steady 100 signals per frame it goes from
    // 0 to 1.15, then to about 2.29, and needs some 60 frames to get half way to 100.
    m_averageSignals = m_averageSignals * 0.9885f + float(signals) * 0.0115f;
    m_debugText->print("   Signals processed this frame:      %u", signals);
    m_debugText->print("   Average signals per frame:         %f", static_cast<double>(m_averageSignals));
    m_debugText->print("   Peak signals processed in a frame: %u", m_peakSignals);
    m_debugText->print("Event system:");
  }
  // Each propagate call of each context adds to this counter, so it is cleared once per step,
  // after the statistics have read it.
  KtEventSignalContext::s_deliveredSignals = 0;
  return propagated != 0 ? propagated : triggers;
}

KtErrorCode KtEventModule::restartGraphs() { return m_graphManager != nullptr ? m_graphManager->restartAll() : 0; }

// Bound to the trigger factory in initialiseWith. A component's activate calls it with added 1 and
// its deactivate with 0; removing a trigger that is not listed yields kNotFound.
KtErrorCode KtEventModule::triggerListChanged(KtTriggerComponent* trigger, uint32_t added) {
  KT_FAIL_IF(m_triggers == nullptr, KtErr::kNotFound, "EventSystem: no trigger list");
  if (added != 0) return m_triggers->append(trigger);
  return ktRemoveFirst(*m_triggers, trigger) ? 0 : KtError::setLast(KtErr::kNotFound);
}

int KtEventModule::showTriggerZones(const KtConsoleArgs&, const char*) {
  // The flag is static, so one command switches the drawing for all triggers at once.
  KtTriggerComponent::s_showZones = !KtTriggerComponent::s_showZones;
  say(KtTriggerComponent::s_showZones ? "Trigger zone debug rendering turned ON" : "Trigger zone debug rendering turned OFF");
  return 0;
}

int KtEventModule::debugEventGraph(const KtConsoleArgs&, const char*) {
  m_showStatistics = !m_showStatistics;
  // Peak and average restart on every toggle, off as well as on, so a newly opened display begins
  // its average at 0.
  m_peakSignals = 0;
  m_averageSignals = 0.0f;
  return 0;
}

void KtEventModule::release() {
  // Graphs still alive go with their manager while their node classes are there to take their
  // nodes back; then the classes leave.
  freeObject(m_eventsPool, m_graphAssetFactory);
  freeObject(m_eventsPool, m_graphManager);
  if (m_nodeRegistry != nullptr) KtEventLogicNodes::unregisterAll(*m_nodeRegistry);
  freeObject(m_eventsPool, m_linkRegistry);
  // The node registry must outlast unregisterAll, which takes the node classes out of it.
  freeObject(m_eventsPool, m_nodeRegistry);
  freeObject(m_triggersPool, m_triggers);
  freeObject(m_eventsPool, m_delayNodes);
}

// The asset type registry and the definitions hold pointers to factories that belong to this
// module, so they let go first and release follows. Both pointers are cleared on the way, which
// makes a second call skip straight to a release that finds nothing.
KtErrorCode KtEventModule::shutdown() {
  KtErrorCode code = 0;
  if (m_assetTypes != nullptr) {
    // A failure here is returned but does not hold up the rest of the teardown.
    code = m_assetTypes->unregisterTypeCode(kGraphType);
    m_assetTypes = nullptr;
  }
  if (m_definitions != nullptr) {
    (void)m_definitions->unregisterComponentFactory(&m_eventFactory);  // not registered is fine
    (void)m_definitions->unregisterComponentFactory(&m_triggerFactory);
    m_definitions = nullptr;
  }
  release();
  return code;
}
