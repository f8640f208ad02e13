// The module "WorldObjectControl": turns "CreateInstance" and "DestroyInstance" messages into
// world objects within a per-frame time budget, spawns objects from a template name, and owns
// the asset factories of "TPLT" and "INST".
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_string_ref.h"
#include "base/messaging/kt_object_handle.h"
#include "base/module/kt_module.h"
#include "world/kt_world_object_module.h"

class KtApplicationModule;
struct KtComponentInitContext;
class KtConfigStore;
class KtDSTAssetTypeRegistry;
class KtGameObjectInstancesAssetFactory;
class KtGameObjectTemplatesAssetFactory;
class KtIValueContainer;
class KtMessage;
class KtWorkerSet;

class KtWorldObjectControlModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr float kDefaultBudgetMs = 15.0f;
  static constexpr const char* kBudgetKey = "WorldObjects.createInstanceTimeBudget";
  // The handlers' clock: nanosecond ticks; tests put their own in place.
  using Clock = uint64_t (*)();
  static Clock s_clock;

  KtWorldObjectControlModule() = default;
  ~KtWorldObjectControlModule() override;

  // "Application" and "WorldObjects" are required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool VYR_WORLD_OBJECT_CONTROL, 12 without room; see initialiseWith.
  KtErrorCode initialise() override;
  // Resets the creation budget and collects unplugged instances assets.
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  // Without the application: the handlers on "WorldMessages", the budget from config (may be
  // null), the two factories registered on registry (may be null), jobs on workers (may be null).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtWorldObjectModule* worldObjects,
                                           KtConfigStore* config, KtDSTAssetTypeRegistry* registry,
                                           KtWorkerSet* workers);

  // A new object of the template under a fresh name and id; overrides (borrowed, may be null)
  // win over the template's defaults while it is made. The template name is cut to 31.
  [[nodiscard]] KtErrorCode spawnInstance(const char* templateName, KtWorldObjectHandle& out,
                                          KtIValueContainer* overrides);
  // Destroys the object and, when spawnInstance made it, its definition.
  [[nodiscard]] KtErrorCode destroyInstance(KtWorldObjectHandle handle);
  // Every object spawnInstance made goes with its definition, persistent or not; the last failure.
  KtErrorCode destroySpawned();
  // Whether the object with that id, active or waiting for the world to activate it, is still the
  // one the handle names: a world stop or load may have destroyed it (the handle is compared, never read).
  bool isLive(const KtWorldObjectId& id, KtWorldObjectHandle handle) const;
  // The same for a caller asking every frame: slot keeps where the object was found last.
  bool isLive(const KtWorldObjectId& id, KtWorldObjectHandle handle, uint32_t& slot) const;
  // An object for a definition the caller owns; nothing is recorded.
  [[nodiscard]] KtErrorCode createInstance(KtComponentInitContext& def, KtWorldObjectHandle& out);

  // Decides for each "CreateInstance" of a loaded list whether it is spawned (a game taking part
  // of a list, such as the first places of a grid); one left out is neither made nor followed.
  using CreationFilter = bool (*)(void* context, const KtComponentInitContext& def);
  // Null spawns every definition; the context is borrowed.
  void setCreationFilter(CreationFilter filter, void* context) {
    m_creationFilter = filter;
    m_creationContext = context;
  }

  float getBudgetMs() const { return m_budgetMs; }
  // On the fixed step (the module follows the application's time manager) the budget counts game
  // time, which stands still within a frame: every creation that has arrived is made that frame,
  // and spawned names number the spawns instead of reading the clock, whatever the machine's load.
  void setCountsGameTime(bool on) { m_countsGameTime = on; }
  uint32_t getSpawnedCount() const { return m_spawnMap != nullptr ? m_spawnMap->count() : 0; }
  // Objects created by messages since the last update (for the log).
  uint32_t getCreatedThisFrame() const { return m_createdThisFrame; }
  // The last object a message failed to create: its name and code (code 0: none failed), for
  // those waiting on an object that will never come to say why.
  struct CreateFailure {
    KtFixedString<64> name;
    KtErrorCode code = 0;
  };
  const CreateFailure& getLastCreateFailure() const { return m_lastFailure; }
  KtGameObjectInstancesAssetFactory* getInstancesFactory() const { return m_instancesFactory; }
  KtGameObjectTemplatesAssetFactory* getTemplatesFactory() const { return m_templatesFactory; }

private:
  int32_t onCreateInstance(KtMessage* message);
  int32_t onDestroyInstance(KtMessage* message);
  void resumeTimer();
  // Pauses the timer; 1 (stop the pass) once the frame's handler time is over the budget.
  int32_t pauseTimer();
  [[nodiscard]] KtErrorCode registerFactories(KtDSTAssetTypeRegistry* registry, KtWorkerSet* workers);

  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtWorldObjectModule* m_worldObjects = nullptr;
  KtGameObjectTemplatesAssetFactory* m_templatesFactory = nullptr;
  KtGameObjectInstancesAssetFactory* m_instancesFactory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtObjectHandle* m_worldMessages = nullptr;
  bool m_handlersAdded = false;
  CreationFilter m_creationFilter = nullptr;
  void* m_creationContext = nullptr;
  float m_budgetMs = kDefaultBudgetMs;
  bool m_countsGameTime = false;
  uint64_t m_elapsedTicks = 0;
  uint64_t m_resumedAt = 0;
  uint32_t m_createdThisFrame = 0;
  CreateFailure m_lastFailure;
  KtHashMap<KtWorldObjectHandle, KtComponentInitContext*>* m_spawnMap = nullptr;
};
