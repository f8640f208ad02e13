// The module system: builds the modules named by the module map, connects them, steps them
// every frame on their threads' update lists, switches them by contexts and shuts them down.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_string_ref.h"
#include "base/module/kt_module_context_set.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtIAllocPool;
class KtIXmlTreeNode;
class KtModule;
class KtModuleFactory;
class KtModuleSystemIndependentThread;
class KtModuleSystemManualThread;
class KtModuleUpdateList;
class KtThread;
struct KtFrameTime;

class KtModuleSystem {
public:
  enum State : int32_t { kEmpty = 0, kStarted = 1, kResolved = 2, kInitialising = 3, kRunning = 4, kShutDown = 5 };

  // One "module" element of the map.
  struct ModulePlan {
    KtFixedString<64> name;
    KtModuleFactory* factory = nullptr;
    KtModuleContextSet contexts;
    double maxTimeStep = 0;
    uint32_t maxUpdateCount = 0;
    uint32_t updateOrder = 0;
    uint32_t syncOrder = 0;
    KtModule* module = nullptr;
    uint8_t enabled = 1;
    uint64_t creatorThread = 0;
  };

  // Empty tables, active contexts "ALWAYS", no executor.
  explicit KtModuleSystem(KtIAllocPool* pool);
  // Shuts down, then frees every table.
  virtual ~KtModuleSystem();
  KtModuleSystem(const KtModuleSystem&) = delete;
  KtModuleSystem& operator=(const KtModuleSystem&) = delete;

  // Becomes the active set and is handed to every list, which switches on its own thread at
  // its next update; the synchronisation list switches at once. Only between start and shutdown.
  [[nodiscard]] virtual KtErrorCode setActiveContexts(const KtModuleContextSet& set);
  virtual const KtModuleContextSet& getActiveContexts() const { return m_active; }
  // "ALWAYS" or a declared name; 2 (out unchanged) otherwise.
  [[nodiscard]] virtual KtErrorCode findContext(const char* name, KtModuleContextSet& out);
  // Names joined by "|" (empty tokens skipped, no trimming); null or "" gives the empty set.
  // The first unknown name reports 2 and ends the parse, out keeping what came before it.
  [[nodiscard]] virtual KtErrorCode parseContextMask(const char* text, KtModuleContextSet& out);
  // By instance name, the first 63 characters compared exactly; null when unknown.
  virtual KtModule* findModule(const char* name);

  // Reads the loaded "system/modules.xml" (its root element); goes on after every error and
  // answers the last code reported while parsing, 0 when none.
  [[nodiscard]] KtErrorCode parse(const KtIXmlTreeNode* root);
  // Creates the lists, the modules (those of the "updateThread" list on executor when given,
  // an idle KtThread that must outlive shutdown) and the module threads, starts the threads
  // and pre-initialises the modules.
  [[nodiscard]] KtErrorCode start(KtThread* executor);
  [[nodiscard]] KtErrorCode resolveAllModules();
  // Stops at the first module whose initialise fails (14, or the update thread's own code).
  [[nodiscard]] KtErrorCode initialiseAllModules();
  // Once per tick on the main thread; the last non-zero result, 1 for an entry without module.
  [[nodiscard]] KtErrorCode synchroniseModules();
  KtModuleUpdateList* getSingleThreadedList() const { return m_lists[kSingleThreaded]; }
  KtModuleUpdateList* getUpdateThreadList() const { return m_lists[kUpdateThread]; }
  KtModuleUpdateList* getMainThreadList() const { return m_lists[kMainThread]; }
  // Hands the frame to every manual thread; a thread still busy is skipped (88 reported).
  [[nodiscard]] KtErrorCode triggerManualThreads(const KtFrameTime& time);
  [[nodiscard]] KtErrorCode waitManualThreads();
  // Deactivates, shuts down and destroys the modules in reverse map order, stopping the
  // module threads in between. Idempotent.
  [[nodiscard]] KtErrorCode shutdown();

  State getState() const { return m_state; }
  // The module whose resolve or initialise failed last (empty while none has).
  const char* getFailedModule() const { return m_failedModule.c_str(); }
  uint32_t getManualThreadCount() const { return m_manualThreads.count(); }
  uint32_t getIndependentThreadCount() const { return m_independentThreads.count(); }
  KtModuleSystemManualThread* getManualThread(uint32_t index) const { return m_manualThreads[index]; }
  KtModuleUpdateList* getModuleThreadList(uint32_t index) const { return m_threadLists[index]; }
  uint32_t getModuleThreadListCount() const { return m_threadLists.count(); }
  KtPooledList<ModulePlan>& getModulePlans() { return m_plans; }

private:
  enum ListIndex : uint32_t { kUpdateThread = 0, kMainThread = 1, kSingleThreaded = 2, kListCount = 3 };
  struct Context {
    char* name;
    int32_t id;
  };
  struct ThreadPlan;
  struct SyncEntry {
    int32_t order;
    KtFixedString<64> name;
    KtModuleContextSet contexts;
    KtModule* module;
  };
  using PlanList = KtVector<ModulePlan*>;

  // Parsing (kt_module_system_parse.cpp).
  void parseContexts(const KtIXmlTreeNode* contexts);
  void parseModules(const KtIXmlTreeNode* modules);
  void parseModule(const KtIXmlTreeNode* element);
  void parseThreads(const KtIXmlTreeNode* threads);
  void parseModuleThread(const KtIXmlTreeNode* element, bool independent);
  // Reads the run of `tag` children starting at the first one into list, setting the orders.
  void parseRun(const KtIXmlTreeNode* parent, const char* tag, PlanList& list, bool sync);
  ModulePlan* findPlan(const char* name);
  void freeThreadPlans();

  // Life (kt_module_system.cpp).
  void createModules(PlanList& plans, KtModuleUpdateList* list);
  [[nodiscard]] KtErrorCode createListsAndSyncList();
  void createModuleThreads(bool independent);
  // Runs call(plan) on the executor when the module was created there, else here.
  [[nodiscard]] KtErrorCode callOnCreator(ModulePlan& plan, KtErrorCode (*call)(KtModuleSystem*, ModulePlan&));
  [[nodiscard]] KtErrorCode runOnExecutor(KtErrorCode (*call)(KtModuleSystem*, void*), void* argument);
  void stopModuleThreads();
  void destroyLists();

  KtIAllocPool* m_pool;
  KtPooledList<Context> m_contexts;
  KtModuleUpdateList* m_lists[kListCount] = {};
  KtPooledList<SyncEntry> m_syncList;
  KtModuleContextSet m_syncCurrent{KtModuleContextSet::kAlways};
  KtMutex m_syncLock;
  KtVector<KtModuleUpdateList*> m_threadLists;
  KtVector<KtModuleSystemManualThread*> m_manualThreads;
  KtVector<KtModuleSystemIndependentThread*> m_independentThreads;
  PlanList m_listPlans[kListCount];
  PlanList m_syncPlans;
  // Sorted by name (byte order), one vector per kind: manual, independent.
  KtVector<ThreadPlan*> m_threadPlans[2];
  KtPooledList<ModulePlan> m_plans;
  KtModuleContextSet m_active{KtModuleContextSet::kAlways};
  State m_state = kEmpty;
  KtFixedString<64> m_failedModule;
  KtThread* m_executor = nullptr;
};
