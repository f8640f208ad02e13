// The file cache module, the two file-load monitors and the file-load notifier.
#include "world/files/kt_file_cache_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/core/kt_string.h"
#include "world/files/kt_file_cache_monitor_module.h"
#include "world/files/kt_file_load_notifier.h"

KT_DEFINE_TYPE(KtFileCacheModule, "FileCacheModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtFileCacheMonitorModule, "FileMonitor", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtFileLoadMonitorModule, "FileLoadMonitor", &KtModule::s_typeInfo);

KtFileLoadNotifier& KtFileLoadNotifier::get() {
  static KtFileLoadNotifier notifier;
  return notifier;
}

KtFileCacheModule::~KtFileCacheModule() { releaseCaches(); }

KtErrorCode KtFileCacheModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "FileCacheModule: no \"Application\" module");
  return 0;
}

KtErrorCode KtFileCacheModule::initialise() {
  (void)KtFileLoadNotifier::get();  // made before any load could be heard of
  if (m_application == nullptr) return 0;
  m_config = m_application->getConfigStore();
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  m_pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_FILE_CACHE") : nullptr;
  return 0;
}

void KtFileCacheModule::releaseCaches() {
  for (Cache*& cache : m_caches) {
    if (cache != nullptr && m_pool != nullptr) ktPoolDelete(m_pool, cache);
    cache = nullptr;
  }
}

KtErrorCode KtFileCacheModule::shutdown() {
  KtFileLoadNotifier::get().clearListeners();
  releaseCaches();
  return 0;
}

// Paused until the first load is heard of.
KtFileCacheMonitorModule::KtFileCacheMonitorModule() { (void)m_timer.setPaused(true); }

KtErrorCode KtFileCacheMonitorModule::initialise() {
  KtFileLoadNotifier::get().addListener(
      KtFileLoadNotifier::Listener::fromMember(this, &KtFileCacheMonitorModule::onFileLoaded));
  return 0;
}

KtErrorCode KtFileCacheMonitorModule::updateStep(const KtFrameTime&) { return 0; }

void KtFileCacheMonitorModule::onFileLoaded(const char* path, const KtAssetGuid* guid, uint32_t value) {
  KtString::copyBounded(m_lastPath, path != nullptr ? path : "", sizeof(m_lastPath));
  m_lastGuid = guid != nullptr ? *guid : KtAssetGuid{};
  m_lastValue = value;
  (void)m_timer.reset();
  (void)m_timer.setPaused(false);
}

KtErrorCode KtFileLoadMonitorModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "FileLoadMonitor: no \"Application\" module");
  return 0;
}

KtErrorCode KtFileLoadMonitorModule::updateStep(const KtFrameTime&) { return 0; }
