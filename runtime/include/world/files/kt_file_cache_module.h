// The module "FileCacheModule": the place of the file caches. Both caches are absent in this
// configuration; the module takes its pool and the configuration and lets them go at shutdown.
#pragma once

#include "base/module/kt_module.h"

class KtApplicationModule;
class KtConfigStore;
class KtIAllocPool;

class KtFileCacheModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  // The caches' owner would destroy them through this interface.
  class Cache {
  public:
    virtual ~Cache() = default;
  };

  KtFileCacheModule() = default;
  ~KtFileCacheModule() override;
  // 22 when "Application" is missing or of another class.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode shutdown() override;

  KtIAllocPool* getPool() const { return m_pool; }
  KtConfigStore* getConfigStore() const { return m_config; }

private:
  void releaseCaches();

  KtIAllocPool* m_pool = nullptr;  // "VYR_FILE_CACHE" of "APPLICATION"
  Cache* m_caches[2] = {nullptr, nullptr};
  KtApplicationModule* m_application = nullptr;
  KtConfigStore* m_config = nullptr;
};
