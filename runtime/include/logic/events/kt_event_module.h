// "EventModule" (instance "EventSystem"): owns the node registry, the "EVGT" asset type and the
// live graphs, the "Event" and "Trigger" component types with the pairing of world-object nodes,
// the active triggers and the delay nodes. Each frame: triggers, then every graph's propagation,
// then the delays on game time.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/debug/kt_debug_console.h"
#include "world/events/kt_event_component.h"
#include "logic/events/kt_trigger_component.h"
#include "world/loading/kt_event_module_base.h"

class KtApplicationModule;
class KtConfigStore;
class KtDSTAssetTypeRegistry;
class KtDebugOSDModule;
class KtDelayNode;
class KtEventGraphAssetFactory;
class KtEventGraphManager;
class KtEventLinkRegistry;
class KtEventNodeRegistry;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtWorldObjectModule;

class KtEventModule : public KtEventModuleBase {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kDefaultCaptureBufferSize = 0x100000;
  // What initialise finds through the application and the modules; tests fill it themselves.
  struct Setup {
    KtIAllocPool* events = nullptr;    // "VYR_EVENTS", required
    KtIAllocPool* debugger = nullptr;  // "VYR_EVENTS_DEBUGGER", may be absent
    KtIAllocPool* triggers = nullptr;  // "VYR_TRIGGERS", required
    KtGameObjectDefinitions* definitions = nullptr;
    KtWorldObjectModule* worldObjects = nullptr;
    KtDSTAssetTypeRegistry* assetTypes = nullptr;
    KtConfigStore* config = nullptr;
    KtDebugOSDModule* debugText = nullptr;  // the statistics page; may be absent
    bool hostConnected = false;
  };

  ~KtEventModule() override;
  // "Application", "GameObjectBuilder" and "WorldObjects", in that order (22 at the first missing);
  // "DebugOSD", when there is one, takes the statistics lines.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  // Takes "EVGT" back (2 when it was not registered) and frees what initialise made.
  KtErrorCode shutdown() override;

  // The failure of "EVGT"'s registration, else the last failure recorded.
  [[nodiscard]] KtErrorCode initialiseWith(const Setup& setup);
  // Other modules register their node classes here, after this module's initialise.
  KtEventNodeRegistry* getNodeRegistry() const override { return m_nodeRegistry; }
  KtEventGraphManager* getGraphManager() const { return m_graphManager; }
  KtEventLinkRegistry* getLinkRegistry() const { return m_linkRegistry; }
  KtEventGraphAssetFactory* getGraphAssetFactory() const { return m_graphAssetFactory; }
  // Every graph rebuilt: variables reset, start nodes fired again, running delays dropped.
  [[nodiscard]] KtErrorCode restartGraphs();
  // (trigger, 1) appends (12 when the list cannot grow); (trigger, 0) removes one entry (2 when none).
  KtErrorCode triggerListChanged(KtTriggerComponent* trigger, uint32_t added);
  uint32_t getTriggerCount() const { return m_triggers != nullptr ? m_triggers->count() : 0; }
  uint32_t getDelayNodeCount() const { return m_delayNodes != nullptr ? m_delayNodes->count() : 0; }
  bool isShowingStatistics() const { return m_showStatistics; }
  uint32_t getPeakSignals() const { return m_peakSignals; }
  float getAverageSignals() const { return m_averageSignals; }
  uint32_t getCaptureBufferSize() const { return m_captureBufferSize; }

  // The console commands "showtriggerz" and "debugeventgraph".
  int showTriggerZones(const KtConsoleArgs& args, const char* line);
  int debugEventGraph(const KtConsoleArgs& args, const char* line);

private:
  void release();

  KtVector<KtTriggerComponent*>* m_triggers = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_gameObjectBuilder = nullptr;
  KtWorldObjectModule* m_worldObjects = nullptr;
  KtDebugOSDModule* m_debugText = nullptr;
  KtEventGraphAssetFactory* m_graphAssetFactory = nullptr;
  KtEventNodeRegistry* m_nodeRegistry = nullptr;
  KtEventGraphManager* m_graphManager = nullptr;
  KtEventLinkRegistry* m_linkRegistry = nullptr;
  KtIAllocPool* m_eventsPool = nullptr;
  KtIAllocPool* m_debuggerPool = nullptr;
  KtIAllocPool* m_triggersPool = nullptr;
  KtVector<KtDelayNode*>* m_delayNodes = nullptr;
  uint32_t m_peakSignals = 0;
  bool m_showStatistics = false;
  float m_averageSignals = 0.0f;
  uint32_t m_captureBufferSize = 0;
  KtDSTAssetTypeRegistry* m_assetTypes = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtEventComponentFactory m_eventFactory;
  KtTriggerComponentFactory m_triggerFactory;
};
