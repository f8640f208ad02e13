// The module "Properties": owns the application's property store and the write queue of
// "update-thread", applies the queued writes each update and collects unused properties.
#pragma once

#include "base/core/kt_error.h"
#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"
#include "world/devtools/kt_live_edit_manager.h"

class KtApplicationModule;
class KtIAllocPool;
class KtPropertyStore;
class KtPropertyThreadQueue;

class KtPropertiesModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kDefaultQueueSize = 30720;

  KtPropertiesModule() = default;
  ~KtPropertiesModule() override;

  // "Application" is required (22 without it).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // The store in VYR_PROPERTIES of map UPDATE (14 without it), its queue, the console commands.
  KtErrorCode initialise() override;
  // Applies the writes queued before the last synchronise, then runs their callbacks.
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode synchronise() override;
  KtErrorCode shutdown() override;

  KtPropertyStore* getPropertyStore() const { return m_store; }
  KtLiveEditManager& getLiveEditManager() { return m_liveEdit; }

  // Sets up a module without the application: tests and tools hand in the pool themselves.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, uint32_t queueSize,
                                           const KtLiveEditSettings& liveEdit = KtLiveEditSettings());
  // The console commands; their texts go to the console.
  int commandSetProperty(const KtConsoleArgs& args, const char* text);
  int commandGetProperty(const KtConsoleArgs& args, const char* text);

private:
  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtPropertyStore* m_store = nullptr;
  KtPropertyThreadQueue* m_queue = nullptr;
  KtLiveEditManager m_liveEdit;
};
