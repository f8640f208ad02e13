// The game's top engine module: finds the engine modules the game needs, builds the data
// stores and the game systems in one fixed order and drives them through initialisation,
// one-time activation, the frame, memory warnings and shutdown. It owns the game clock.
#pragma once

#include "base/app/kt_application_module.h"
#include "base/containers/kt_vector.h"
#include "base/messaging/kt_object_handle.h"
#include "base/module/kt_module.h"
#include "game_clock.h"
#include "game_data_store.h"
#include "game_module_systems.h"
#include "game_stand_in_systems.h"
#include "game_values_listener.h"
#include "kt_engine_module_stand_ins.h"
#include "message_system.h"

#include <atomic>
#include <cstdint>

class KtDSTAssetTypeRegistry;
class KtIAllocPool;
class KtMessage;
class KtMemoryMapManager;
class KtXmlAssetFactory;
class GameProfilerSystem;
class GameDataStoreGVDB;
class GameDataStoreAnalytics;
class LocalNotificationsDataStore;
class GameDataStoreAppRater;
class GameDataStorePerksDatabase;
class GameDataStoreDatabases;
class GameDataStoreQuorvelNews;
class GameDataStoreLocalPublishers;

// The engine modules GameModule resolves, in lookup order: X(instance name, class, required).
#define GAME_MODULE_ENGINE_MODULES(X)                                                                       \
  X("Application", KtApplicationModule, 1)                                                                  \
  X("ScriptSystem", KtScriptSystemModule, 1)                                                                \
  X("InputSystem", KtInputSystemModule, 1)                                                                  \
  X("GameObjectBuilder", KtGameObjectBuilderModule, 1)                                                      \
  X("WorldObjects", KtWorldObjectModule, 1)                                                                 \
  X("ViewportManager", KtViewportManagerModule, 1)                                                          \
  X("DebugOSD", KtDebugOSDModule, 0)                                                                        \
  X("Properties", KtPropertiesModule, 0)                                                                    \
  X("CoreRenderer", KtCoreRendererModule, 1)                                                                \
  X("RendererModule", KtRendererModule, 1)                                                                  \
  X("EventSystem", KtEventModule, 1)                                                                        \
  X("PhysicsSystem", KtPhysicsSystemModule, 1)                                                              \
  X("Morpheme", KtAnimMorphemeModule, 1)                                                                    \
  X("AudioModule", KtAudioModule, 1)                                                                        \
  X("StateMachine", KtFlowModule, 1)                                                                        \
  X("Presence", KtPresenceModule, 1)                                                                        \
  X("Anim", KtAnimModule, 1)                                                                                \
  X("UIModule", KtUIModule, 1)                                                                              \
  X("VideoModule", KtVideoModule, 1)                                                                        \
  X("WorldObjectControl", KtWorldObjectControlModule, 1)                                                    \
  X("WorldControl", KtWorldControlModule, 1)                                                                \
  X("AttachSystem", KtAttachmentSystemModule, 1)                                                            \
  X("LocaleModule", KtLocaleModule, 1)

namespace network {
class NetworkSystem;
}
namespace game {
class RichPresenceSystem;
class VisualScriptingSystem;
} // namespace game

class GameModule : public KtModule, public GameValuesListener {
  KT_DECLARE_TYPE()

public:
  // The file-group batch of the assets shared by every race.
  static constexpr int32_t kSharedRaceBatch = 3;
  static constexpr uint32_t kSystemCount = 71;
  // The work size of the readers of "KXML" assets.
  static constexpr uint32_t kXmlReaderWorkSize = 2048;

  // Becomes the process's game module.
  GameModule();
  ~GameModule() override;

  static GameModule* getInstance();
  // Activation waits for the game values: each frame GameModule asks the process's game-value
  // database whether they are ready, and onGameValuesLoaded asks too. Without a database at
  // initialise (no data store builds one yet) GameModule asks for its own activation, unless
  // told to wait (tests playing the database's part).
  static void setWaitForGameValues(bool wait);

  // 22 at the first required module that is missing or of another class; optional ones
  // ("DebugOSD", "Properties") are left null.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Builds containers, stores and systems and initialises them; the first failure of its own
  // steps (later steps still run), 0 when none. Store and system results are logged only.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  // Reaches the profiler system and no other.
  [[nodiscard]] KtErrorCode synchronise() override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Appends a system made on getHeap() after the table's (it is owned from then on and shut
  // down first); 12 when the list cannot grow, the system then staying the caller's.
  [[nodiscard]] KtErrorCode addSystem(GameSubsystem* system, const char* name);

  // Any thread: the next update activates every store and system once.
  void onGameValuesLoaded() override;
  // Main thread: the next update tells every system.
  void onMemoryWarning();
  // Posts "RACE_FLOW_UNINITIALISE" when a race flow is initialised (raising the race-exit flag
  // for the post); nothing otherwise.
  void uninitialiseRaceFlow();
  // The handler of "exitNow" on "WorldMessages": unloads the shared race batch, then ends a
  // running race flow.
  int32_t onExitNow(KtMessage* message);

  GameClock& getClock() { return m_clock; }
  KtIAllocPool* getHeap() const { return m_heap; }
  MessageSystem* getMessageSystem() const;
  GameDataStoreRegistry& getDataStores() { return m_dataStores; }
  uint32_t getSystemCount() const { return m_systems != nullptr ? m_systems->count() : 0; }
  GameSubsystem* getSystem(uint32_t index) const { return (*m_systems)[index].system; }
  const char* getSystemName(uint32_t index) const { return (*m_systems)[index].name; }
  bool isRaceFlowInitialised() const { return m_raceFlowInitialised != 0; }

#define GAME_MODULE_MODULE_GETTER(Name, Class, Required)                                                    \
  Class* get##Class() const { return static_cast<Class*>(m_modules[k##Class]); }
  GAME_MODULE_ENGINE_MODULES(GAME_MODULE_MODULE_GETTER)
#undef GAME_MODULE_MODULE_GETTER

#define GAME_MODULE_SYSTEM_GETTER(Type, Name)                                                               \
  Type* get##Name() const { return m_##Name; }
  GAME_MODULE_SYSTEMS(GAME_MODULE_SYSTEM_GETTER)
#undef GAME_MODULE_SYSTEM_GETTER

  GameDataStoreGVDB* getGameDataStoreGVDB() const { return m_storeGvdb; }
  GameDataStoreAnalytics* getGameDataStoreAnalytics() const { return m_storeAnalytics; }
  GameDataStoreAppRater* getGameDataStoreAppRater() const { return m_storeAppRater; }
  GameDataStoreDatabases* getGameDataStoreDatabases() const { return m_storeDatabases; }
  GameDataStoreLocalPublishers* getGameDataStoreLocalPublishers() const { return m_storeLocalPublishers; }
  GameDataStoreQuorvelNews* getGameDataStoreQuorvelNews() const { return m_storeNews; }
  LocalNotificationsDataStore* getLocalNotificationsDataStore() const { return m_storeLocalNotifications; }
  // The factory of "KXML" assets, from initialise to shutdown.
  KtXmlAssetFactory* getXmlAssetFactory() const { return m_xmlAssetFactory; }

private:
  enum ModuleIndex : uint32_t {
#define GAME_MODULE_INDEX(Name, Class, Required) k##Class,
    GAME_MODULE_ENGINE_MODULES(GAME_MODULE_INDEX)
#undef GAME_MODULE_INDEX
        kModuleCount
  };
  struct SystemEntry {
    GameSubsystem* system;
    const char* name;
  };

  [[nodiscard]] KtErrorCode registerXmlAssets();
  void unregisterXmlAssets();
  [[nodiscard]] KtErrorCode createStores(KtMemoryMapManager* maps);
  [[nodiscard]] KtErrorCode createSystems();
  template <class T>
  [[nodiscard]] KtErrorCode createSystem(T*& slot, const char* name);
  [[nodiscard]] KtErrorCode addExitHandler();
  // "StateApp", "StateBoot", "StateSetup", "StateRace", "StateLoading", in this order.
  [[nodiscard]] KtErrorCode registerStates();
  [[nodiscard]] KtErrorCode subscribeRaceFlow();
  void initialiseStoresAndSystems();
  void registerMemoryWarningListener();
  void activateAll();
  void updateSystems();
  bool isListed(const GameSubsystem* system) const;
  void destroySystems();
  void destroyStores();
  void onRaceFlowInitialise(MessageRecord* record);
  void onRaceFlowUninitialise(MessageRecord* record);
  static void memoryWarningTrampoline();

  KtIAllocPool* m_heap = nullptr;
  std::atomic<uint8_t> m_memoryWarningPending{0};
  GameClock m_clock;
  std::atomic<uint8_t> m_activatePending{0};
  KtObjectHandle m_worldMessages;
  bool m_exitHandlerAdded = false;
  uint8_t m_raceFlowInitialised = 0;
  MessageDelegate m_raceFlowInitialiseDelegate;
  MessageDelegate m_raceFlowUninitialiseDelegate;
  KtModule* m_modules[kModuleCount] = {};
  KtXmlAssetFactory* m_xmlAssetFactory = nullptr;  // on m_heap
  KtDSTAssetTypeRegistry* m_assetTypes = nullptr;  // where the factory is registered, if anywhere
  GameDataStoreRegistry m_dataStores;
  GameDataStoreGVDB* m_storeGvdb = nullptr;
  GameDataStoreAnalytics* m_storeAnalytics = nullptr;
  LocalNotificationsDataStore* m_storeLocalNotifications = nullptr;
  GameDataStoreAppRater* m_storeAppRater = nullptr;
  GameDataStorePerksDatabase* m_storePerks = nullptr;
  GameDataStoreDatabases* m_storeDatabases = nullptr;
  GameDataStoreQuorvelNews* m_storeNews = nullptr;
  GameDataStoreLocalPublishers* m_storeLocalPublishers = nullptr;
  KtVector<SystemEntry>* m_systems = nullptr;  // on m_heap, from initialise to shutdown

#define GAME_MODULE_SYSTEM_SLOT(Type, Name) Type* m_##Name = nullptr;
  GAME_MODULE_SYSTEMS(GAME_MODULE_SYSTEM_SLOT)
#undef GAME_MODULE_SYSTEM_SLOT
};
