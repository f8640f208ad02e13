// The application object: reads the data package's system files, builds configuration, memory
// maps, modules, worker map and queues in nineteen start-up steps, then ticks the frame.
#pragma once

#include "base/app/kt_argument_store.h"
#include "base/app/kt_engine_areas.h"
#include "base/app/kt_frame_time.h"
#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/sync/kt_signal.h"

#include <atomic>
#include <cstdint>

class KtApplicationModule;
class KtConfigStore;
class KtIGfxSystem;
struct KtGfxLaunchOptions;
class KtMemoryBufferStream;
class KtMemoryMapManager;
class KtMessage;
class KtMessageBroadcaster;
class KtMessageTarget;
class KtModuleSystem;
class KtRenderTask;
class KtThread;
class KtTimeManager;
class KtUpdateTask;
class KtWorkerMap;

class KtApplication : public KtMemorySystem {
public:
  using LifecycleListener = KtDelegate<void(int32_t)>;
  using UrlListener = KtDelegate<void(const char*)>;
  using ScreenListener = KtDelegate<void(int32_t)>;
  using PlainListener = KtDelegate<void()>;
  static constexpr uint32_t kMaxConfigFiles = 4;
  static constexpr uint32_t kNotificationCapacity = 256;
  // 0.0001 as a float, widened: the smallest step a frame takes.
  static constexpr double kDeltaFloor = static_cast<double>(0.0001f);

  KtApplication();
  // Tears down what start-up built (a normal run never does; tests and the program's exit do).
  ~KtApplication() override;

  // The device's performance tier, as the platform's device table answers it.
  using TierQuery = int32_t (*)();
  // The platform installs its query before start-up; without one the tier is 0.
  static void setTierQuery(TierQuery query);
  static int32_t performanceTier();
  // The command line's device and frame-dump choices, set before start-up.
  static void setGfxLaunchOptions(const KtGfxLaunchOptions& options);
  // The command line's fixed step, set before start-up: the time manager runs on its fixed step
  // whatever the configuration says (every frame the same game time, so runs repeat).
  static void setFixedStep(bool on);
  static bool fixedStep();
  // True while the last time manager made runs on the fixed step, by option or configuration:
  // the bundle loader then keeps step with the frames, so a load takes the same frames however
  // busy the machine is.
  static bool lockstepLoads();

  // The areas above the core that start-up and the tick drive (storage, developer tools, graphics). The
  // program's start installs them before the first start-up; the core never names their code.
  static void installAreas(const KtEngineAreas& areas);
  static const KtEngineAreas& areas();

  // The current application object (the newest constructed), or null.
  static KtApplication* get();

  // The start-up sequence; the failing step's code (reported), else 0.
  [[nodiscard]] KtErrorCode initialise(KtUpdateTask* updateTask, KtRenderTask* renderTask, int argc,
                                       const char* const* argv);
  // One frame; always 0. render 0 skips the render task but counts its frame.
  int32_t tick(int32_t render);
  // "data_ios/" then "data/" before the path; 5 when neither loads, 12 without memory.
  [[nodiscard]] KtErrorCode loadDataFile(const char* path, KtMemoryBufferStream*& out);
  void sendFences();

  // Listener registration; 12 when the list cannot grow. The static forms answer 13 without
  // an application object.
  [[nodiscard]] KtErrorCode addLifecycleListener(const LifecycleListener& listener);
  [[nodiscard]] KtErrorCode addOpenUrlListener(const UrlListener& listener);
  [[nodiscard]] KtErrorCode addScreenChangeListener(const ScreenListener& listener);
  [[nodiscard]] KtErrorCode addMemoryWarningListener(const PlainListener& listener);
  [[nodiscard]] static KtErrorCode registerLifecycleListener(const LifecycleListener& listener);
  // Removes a listener that goes before the application does (2 when it is not listed, 13 without one).
  [[nodiscard]] static KtErrorCode unregisterLifecycleListener(const LifecycleListener& listener);

  // What the shell's entry points do.
  void lifecycleEvent(int32_t code);
  void defaultsChanged();
  void openUrl(const char* url);
  void screenChanged(int32_t externalDisplay);
  void memoryWarning();
  static void setLaunchNotification(const char* text);
  static void setRemoteNotification(const char* text);
  static const char* launchNotification();
  static const char* remoteNotification();

  // Handlers of "application_object".
  int32_t onFence(KtMessage* message);
  int32_t onExitNow(KtMessage* message);
  int32_t onExitAllowed(KtMessage* message);
  int32_t onPause(KtMessage* message);
  int32_t onWindowSizeChange(KtMessage* message);
  int32_t onBrightnessChange(KtMessage* message);
  // Set (from any thread) once the world has been told "exitNow": the platform shell ends its
  // run through the normal shutdown. Start-up clears it.
  void requestExit() { m_exitRequested.store(true); }
  bool exitRequested() const { return m_exitRequested.load(); }
  // Modules that asked, through "ExitAllowed" 0, that the program not exit yet.
  int32_t getExitRefusals() const { return m_exitRefusals.load(); }
  // Console command bodies: "pause" posts pause (1 for any non-zero argument), "exit" exitNow.
  static void commandPause(int32_t on);
  static void commandExit();
  // A run that cannot do what it was asked (a requested race that cannot start) ends through the
  // normal shutdown with code and what (naming the thing and its file) as the program's answer.
  // The first failure holds; later ones only log. Start-up clears it.
  static void failRun(KtErrorCode code, const char* what);
  // The run's failure: its code (0 when none) and text.
  static KtErrorCode runFailure(const char** what);

  // The "Application" module when the module system holds one of that type, else null.
  KtApplicationModule* findApplicationModule() const;
  // The configuration store the modules see: the "Application" module's, else null.
  KtConfigStore* moduleConfigStore() const;

  uint8_t isPaused() const { return m_paused; }
  uint8_t isInactive() const { return m_inactive; }
  const KtFrameTime& frameTime() const { return m_frameTime; }
  KtConfigStore* configStore() const { return m_configStore; }
  KtMemoryMapManager* memoryMapManager() const { return m_memoryMapManager; }
  KtModuleSystem* moduleSystem() const { return m_moduleSystem; }
  KtWorkerMap* workerMap() const { return m_workerMap; }
  KtMemoryTracker* memoryTracker() const { return m_memoryTracker; }
  KtIGfxSystem* gfxSystem() const { return m_gfxSystem; }
  KtThread* updateThread() const { return m_updateThread; }
  KtTimeManager* timeManager() const { return m_timeManager; }
  KtMessageTarget* messageTarget() const { return m_messageTarget; }
  KtMessageBroadcaster* broadcaster() const { return m_broadcaster; }
  KtIAllocPool* applicationPool() const { return m_applicationPool; }
  const KtArgumentStore& arguments() const { return m_argumentStore; }
  KtMemoryBufferStream* workerMapFile() const { return m_workerMapFile; }
  KtMemoryBufferStream* bootScriptFile() const { return m_bootScriptFile; }
  // Whether the module map's parse was reported as failed (88) during the last start-up.
  bool moduleMapFailed() const { return m_moduleMapFailed; }

  // Where the last start-up stopped: the step, the data file it was reading (empty when the
  // step reads none) and the step's code. step is 0 while nothing has failed.
  struct StartupFailure {
    int32_t step = 0;
    const char* stepName = "";
    KtFixedString<128> file;
    KtErrorCode code = 0;
  };
  const StartupFailure& startupFailure() const { return m_failure; }

  static std::atomic<uint32_t> s_frameCount;
  static std::atomic<uint32_t> s_renderFrameCount;
  static std::atomic<uint32_t> s_updateFrameCount;

private:
  using Stream = KtMemoryBufferStream;

  static void setLockstepLoads(bool on);

  // The start-up steps that have more than a line.
  void createListenerLists();
  [[nodiscard]] KtErrorCode loadSystemFiles();
  [[nodiscard]] KtErrorCode buildConfigStore();
  [[nodiscard]] KtErrorCode createModuleSystem();
  [[nodiscard]] KtErrorCode parseModuleMap();
  [[nodiscard]] KtErrorCode setUpMemoryMaps();
  [[nodiscard]] KtErrorCode createMemoryTracker(KtConfigStore* store);
  [[nodiscard]] KtErrorCode loadMemoryMaps();
  [[nodiscard]] KtErrorCode buildWorkerMap();
  [[nodiscard]] KtErrorCode setUpGfxDevice();
  static const KtGfxLaunchOptions& gfxLaunchOptions();
  [[nodiscard]] KtErrorCode setUpMessageQueue();
  [[nodiscard]] KtErrorCode startModules();
  [[nodiscard]] KtErrorCode createTimeManager();
  // Before the modules start, so that they can register their commands while they initialise.
  [[nodiscard]] KtErrorCode setUpConsole();
  [[nodiscard]] KtErrorCode registerConsoleCommands();
  // Gives the debug console back when this application set it up (its pool goes with the maps).
  void shutdownConsole();
  [[nodiscard]] KtErrorCode initialiseTasks();

  void releaseStream(Stream*& stream);
  static void clearRunFailure();
  // Start-up bookkeeping: the step now running, and the stop of start-up with its code.
  void enterStep(int32_t number, const char* what);
  [[nodiscard]] KtErrorCode failStep(KtErrorCode code);
  template <class T>
  void destroyFrom(KtIAllocPool* pool, T*& object);
  void onOwnLifecycle(int32_t code);
  void runFrame(int32_t render);
  void firstTick();
  void postExitNow();
  static int32_t runUpdateThread(KtSignal* stopSignal, int32_t argument);
  static int32_t loadUpdateMapOnThread(KtSignal* stopSignal, int32_t argument);

  KtMemoryTracker* m_memoryTracker = nullptr;  // made by the developer tools' area, when installed
  KtArgumentStore m_argumentStore;
  KtIAllocPool* m_rendererPool = nullptr;
  KtIGfxSystem* m_gfxSystem = nullptr;
  KtFixedString<32> m_name{"The Application"};
  KtUpdateTask* m_updateTask = nullptr;
  KtRenderTask* m_renderTask = nullptr;
  KtThread* m_updateThread = nullptr;
  // The update task runs on the main thread though the tier would give it a thread of its own
  // ("Threads.updateThread" 0); its frames keep the records the threaded frames give.
  uint8_t m_updateInline = 0;
  KtSignal m_goSignal;
  KtSignal m_doneSignal;
  uint8_t m_inactive = 0;
  LifecycleListener m_ownLifecycleListener;
  KtTimeManager* m_timeManager = nullptr;
  uint8_t m_paused = 0;
  KtMessageTarget* m_messageTarget = nullptr;
  KtMessageBroadcaster* m_broadcaster = nullptr;
  KtModuleSystem* m_moduleSystem = nullptr;
  KtIAllocPool* m_applicationPool = nullptr;
  KtDnetConnection* m_developerHostConnection = nullptr;  // no host transport: always null
  Stream* m_applicationMapFile = nullptr;
  Stream* m_updateMapFile = nullptr;
  Stream* m_renderMapFile = nullptr;
  Stream* m_moduleMapFile = nullptr;
  KtVector<Stream*>* m_configFiles = nullptr;
  Stream* m_workerMapFile = nullptr;
  Stream* m_bootScriptFile = nullptr;
  KtConfigStore* m_configStore = nullptr;
  KtMemoryMapManager* m_memoryMapManager = nullptr;
  KtWorkerMap* m_workerMap = nullptr;
  KtVector<PlainListener>* m_defaultsChangedListeners = nullptr;
  KtVector<LifecycleListener>* m_lifecycleListeners = nullptr;
  KtVector<UrlListener>* m_openUrlListeners = nullptr;
  KtVector<ScreenListener>* m_screenChangeListeners = nullptr;
  KtVector<PlainListener>* m_memoryWarningListeners = nullptr;
  uint8_t m_screenChangePending = 0;
  uint8_t m_externalDisplay = 0;

  // The tick's state across frames (main thread only).
  KtFrameTime m_frameTime;
  double m_currentDelta = 0;
  double m_previousDelta = 0;
  uint8_t m_previousPaused = 0;
  uint8_t m_started = 0;
  bool m_moduleMapFailed = false;
  int32_t m_step = 0;
  const char* m_stepName = "";
  KtFixedString<128> m_stepFile;  // the data file the running step reads, for the failure record
  StartupFailure m_failure;
  std::atomic<bool> m_exitRequested{false};
  std::atomic<int32_t> m_exitRefusals{0};
  bool m_ownsDirectory = false;  // the object directory lives in this application's pools
  bool m_ownsConsole = false;    // the debug console was set up over this application's pool
};

// The application's entry points as the platform shell calls them (main thread). They act on
// the engine's own application object and its two task objects, made on first use.
KtApplication& ktEngineApplication();
// Stops the update thread and frees what start-up built (the process's exit; a normal frame
// loop never shuts the engine down). The next use makes fresh objects.
void ktApplicationShutdown();
// Saved by the engine's main for ktApplicationInitialise.
void ktApplicationSetArguments(int argc, const char* const* argv);
[[nodiscard]] KtErrorCode ktApplicationInitialise();
int32_t ktApplicationTick(int32_t render);
void ktApplicationLifecycleEvent(int32_t code);
void ktApplicationDefaultsChanged();
void ktApplicationOpenUrl(const char* url);
void ktApplicationScreenChanged(int32_t externalDisplay);
void ktApplicationMemoryWarning();
void ktApplicationSetLaunchNotification(const char* text);
void ktApplicationSetRemoteNotification(const char* text);
