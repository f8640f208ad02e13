// The module "Application": how every other module reaches what start-up built (memory maps,
// configuration, arguments, worker map, graphics) and the storage system it runs.
#pragma once

#include "base/module/kt_module.h"

class KtArgumentStore;
class KtConfigStore;
class KtIGfxSystem;
class KtIAllocPool;
class KtMemoryMapManager;
class KtWorkerMap;
class KtApplicationModule;

// The storage system as this module drives it; the storage library supplies the real one.
class KtIStorageSystem {
public:
  virtual ~KtIStorageSystem() = default;
  [[nodiscard]] virtual KtErrorCode initialise(KtApplicationModule& module) = 0;
  [[nodiscard]] virtual KtErrorCode update() = 0;
  [[nodiscard]] virtual KtErrorCode shutdown() = 0;
};

class KtApplicationModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // Constructs a storage system in the pool; null when the pool refuses.
  using StorageFactory = KtIStorageSystem* (*)(KtIAllocPool* pool);

  KtApplicationModule() = default;
  ~KtApplicationModule() override;

  // The storage library registers its maker at static initialisation (none: no storage).
  static void setStorageFactory(StorageFactory factory);

  // Creates and initialises the storage system in "VYR_APPLICATION" (14 without that pool).
  KtErrorCode initialise() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  KtMemoryMapManager* getMemoryMapManager() const { return m_memoryMapManager; }
  void setMemoryMapManager(KtMemoryMapManager* manager) { m_memoryMapManager = manager; }
  KtConfigStore* getConfigStore() const { return m_configStore; }
  void setConfigStore(KtConfigStore* store) { m_configStore = store; }
  void setArguments(KtArgumentStore* arguments) { m_arguments = arguments; }
  KtIStorageSystem* getStorageSystem() const { return m_storageSystem; }
  void* getDnetConnection() const { return m_developerHostConnection; }
  void setDnetConnection(void* connection) { m_developerHostConnection = connection; }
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
  void* m_developerHostConnection = nullptr;  // no host transport: always null
  KtWorkerMap* m_workerMap = nullptr;
  KtIGfxSystem* m_gfxSystem = nullptr;
};
