// The module "Application": how every other module reaches what start-up built (memory maps,
// configuration, arguments, worker map, graphics) and the storage system it runs.
#pragma once

#include "base/app/kt_engine_areas.h"
#include "base/module/kt_module.h"

class KtArgumentStore;
class KtConfigStore;
class KtIGfxSystem;
class KtIAllocPool;
class KtMemoryMapManager;
class KtWorkerMap;
class KtApplicationModule;

class KtApplicationModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtApplicationModule() = default;
  ~KtApplicationModule() override;

  // Creates and initialises the storage system in "VYR_APPLICATION" (14 without that pool)
  // through the installed storage area; without one the module runs no storage.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  KtMemoryMapManager* getMemoryMapManager() const { return m_memoryMapManager; }
  void setMemoryMapManager(KtMemoryMapManager* manager) { m_memoryMapManager = manager; }
  KtConfigStore* getConfigStore() const { return m_configStore; }
  void setConfigStore(KtConfigStore* store) { m_configStore = store; }
  void setArguments(KtArgumentStore* arguments) { m_arguments = arguments; }
  KtIStorageSystem* getStorageSystem() const { return m_storageSystem; }
  KtDnetConnection* getDnetConnection() const { return m_developerHostConnection; }
  void setDnetConnection(KtDnetConnection* connection) { m_developerHostConnection = connection; }
  KtWorkerMap* getWorkerMap() const { return m_workerMap; }
  void setWorkerMap(KtWorkerMap* map) { m_workerMap = map; }
  KtIGfxSystem* getGfxDevice() const { return m_gfxSystem; }
  void setGfxDevice(KtIGfxSystem* system) { m_gfxSystem = system; }

private:
  KtIAllocPool* findApplicationPool() const;
  void destroyStorage(KtIAllocPool* pool);

  KtMemoryMapManager* m_memoryMapManager = nullptr;
  KtConfigStore* m_configStore = nullptr;
  KtArgumentStore* m_arguments = nullptr;
  KtIStorageSystem* m_storageSystem = nullptr;
  KtDnetConnection* m_developerHostConnection = nullptr;  // no host transport: always null
  KtWorkerMap* m_workerMap = nullptr;
  KtIGfxSystem* m_gfxSystem = nullptr;
};
