// "PhysicsSystem": the engine module that owns the physics world and binds it to the engine
// (configuration, component factories, debug renderer, the track collision, "physics" in the
// scripts, "pdr"), and the seven stage modules that split each world step into phases.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"
#include "physics/collision/kt_track_collision_grid.h"
#include "physics/kt_physics_ray_query.h"
#include "physics/kt_physics_world.h"

#include <cstdint>

class KtApplicationModule;
class KtConfigStore;
class KtDSTAssetFactory;
class KtDSTAssetTypeRegistry;
class KtGameComponentFactory;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtPhysicsDebugRenderer;
class KtPhysicsFixedObject;
class KtPhysicsMaterialLibrary;
class KtPhysicsPropertyStore;
class KtWorkerSet;
class KtValue;
class KtViewportManagerModule;
class KtWorldObjectControlModule;
struct KtConsoleCommand;
struct lua_State;

// An object that wants one update after the frame's physics; queued at most once a frame.
class KtIPhysicsUpdatable {
public:
  virtual ~KtIPhysicsUpdatable() = default;
  virtual void update(float dt) = 0;
};

// How components reach the module's update queue.
class KtIPhysicsUpdateQueue {
public:
  virtual ~KtIPhysicsUpdateQueue() = default;
  [[nodiscard]] virtual KtErrorCode requestUpdate(KtIPhysicsUpdatable* object) = 0;
};

// What initialise takes from the engine; tests fill it themselves.
struct KtPhysicsSystemSetup {
  KtIAllocPool* pool = nullptr;         // "VYR_PHYSICS" of "UPDATE"
  KtConfigStore* config = nullptr;      // null: every default
  KtGameObjectDefinitions* definitions = nullptr;
  KtWorkerSet* workers = nullptr;       // "physics" of the worker map; null runs inline
  KtDSTAssetTypeRegistry* registry = nullptr;  // null: no asset types
};

class KtPhysicsSystemModule : public KtModule, public KtIPhysicsUpdateQueue {
  KT_DECLARE_TYPE()

public:
  using StepCallback = KtDelegate<void(float)>;

  KtPhysicsSystemModule() = default;
  ~KtPhysicsSystemModule() override;

  // "Application", "GameObjectBuilder", "WorldObjectControl" and "ScriptSystem"; 22 (logged)
  // at the first one missing or of another class.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool "VYR_PHYSICS" or component definitions, 12 when an allocation fails.
  [[nodiscard]] KtErrorCode initialise() override;
  // Runs and empties the update queue, then draws when debug rendering is on.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The whole set-up from setup; on any failure everything made so far is taken down again.
  [[nodiscard]] KtErrorCode initialiseWith(const KtPhysicsSystemSetup& setup);
  // The defaults, the configuration's "PhysicsWorld." keys, then the fixed values.
  static void fillWorldDesc(KtPhysicsWorldDesc& desc, KtConfigStore* config, KtWorkerSet* workers,
                            KtIAllocPool* pool);

  // Queued at most once; a repeated request moves the object to the end. 12 when full.
  [[nodiscard]] KtErrorCode requestUpdate(KtIPhysicsUpdatable* object) override;
  // 88 for a delegate already listed, 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode addPreStepCallback(const StepCallback& callback);
  [[nodiscard]] KtErrorCode addMidStepCallback(const StepCallback& callback);
  [[nodiscard]] KtErrorCode addPostStepCallback(const StepCallback& callback);
  // 2 when absent; the order of the rest is kept.
  [[nodiscard]] KtErrorCode removePreStepCallback(const StepCallback& callback);
  [[nodiscard]] KtErrorCode removeMidStepCallback(const StepCallback& callback);
  [[nodiscard]] KtErrorCode removePostStepCallback(const StepCallback& callback);
  void runPreStepCallbacks(float dt);
  void runMidStepCallbacks(float dt);
  void runPostStepCallbacks(float dt);

  // Builds the track's static collision from a package block that stays alive as long as the
  // collision; a previous one is destroyed first. 22 for a package refused by its checks (no
  // collision then), 14 when a piece cannot be made (the pieces made so far stay).
  [[nodiscard]] KtErrorCode buildTrackCollision(const uint8_t* data, uint32_t size);
  // Destroys the pieces' fixed object and clears the grid.
  KtErrorCode destroyTrackCollision();

  // Sets the global "physics" of the state: a userdata holding this module with the registry
  // metatable "PhysicsModule" (looked up, not created); a Lua error when it cannot be made.
  void registerScriptGlobal(lua_State* state);
  // The "pdr" command: flips debug rendering and prints the new state.
  int toggleDebugRendering();

  KtPhysicsWorld* getWorld() const { return m_world; }
  KtPhysicsDebugRenderer* getDebugRenderer() const { return m_debugRenderer; }
  KtPhysicsMaterialLibrary* getMaterialLibrary() const { return m_materialLibrary; }
  KtPhysicsPropertyStore* getPropertyStore() const { return m_propertyStore; }
  const KtPhysicsRayQuery& getRayQuery() const { return m_rayQuery; }
  KtTrackCollisionGrid& getTrackGrid() { return m_trackGrid; }
  KtIAllocPool* getAllocator() const { return m_pool; }
  bool isDebugRendering() const { return m_debugRender != 0; }
  uint32_t getUpdateQueueCount() const { return m_updateQueue != nullptr ? m_updateQueue->count() : 0; }
  uint32_t getPostStepCallbackCount() const { return m_postStep != nullptr ? m_postStep->count() : 0; }
  uint32_t getPreStepCallbackCount() const { return m_preStep != nullptr ? m_preStep->count() : 0; }

private:
  [[nodiscard]] KtErrorCode registerComponents(KtGameObjectDefinitions* definitions);
  [[nodiscard]] KtErrorCode makeLists();
  // "SURF", "PPRP", "TRN~", "RGDX", "PYRB" in that order; a registration error unchanged.
  [[nodiscard]] KtErrorCode registerAssetTypes(KtDSTAssetTypeRegistry* registry);
  void release();
  int pdrHandler(const KtVector<KtValue*>& args, const char* text);

  KtPhysicsWorld* m_world = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtWorldObjectControlModule* m_worldObjectControl = nullptr;
  KtModule* m_scriptSystem = nullptr;
  KtViewportManagerModule* m_viewports = nullptr;
  KtConfigStore* m_config = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtPhysicsDebugRenderer* m_debugRenderer = nullptr;
  KtPhysicsMaterialLibrary* m_materialLibrary = nullptr;
  KtPhysicsPropertyStore* m_propertyStore = nullptr;
  KtGameComponentFactory* m_staticFactory = nullptr;
  KtGameComponentFactory* m_staticBodyFactory = nullptr;
  KtGameComponentFactory* m_rigidBodyFactory = nullptr;
  KtGameComponentFactory* m_simpleFactory = nullptr;
  KtGameComponentFactory* m_ragDollFactory = nullptr;
  KtGameComponentFactory* m_modelFactory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtDSTAssetFactory* m_assetFactories[5] = {};
  KtPhysicsRayQuery m_rayQuery;
  uint8_t m_debugRender = 0;
  KtVector<StepCallback>* m_preStep = nullptr;
  KtVector<StepCallback>* m_midStep = nullptr;
  KtVector<StepCallback>* m_postStep = nullptr;
  KtVector<KtIPhysicsUpdatable*>* m_updateQueue = nullptr;
  KtPhysicsFixedObject* m_trackFixedObject = nullptr;
  KtTrackCollisionGrid m_trackGrid;
};

// The base of the seven stages: finds the module, takes its world, refuses sub-steps.
class KtPhysicsUpdateStage : public KtModule {
  KT_DECLARE_TYPE()

public:
  // 22 (logged) without a "PhysicsSystem" of the physics module's class.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 when the module has no world.
  [[nodiscard]] KtErrorCode initialise() override;
  // The map must run each stage once a frame: a sub-step answers 88.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;

  // Set-up without a module system.
  void bind(KtPhysicsSystemModule* module) { m_module = module; }

protected:
  KtPhysicsSystemModule* m_module = nullptr;
  KtPhysicsWorld* m_world = nullptr;
};

#define KT_PHYSICS_UPDATE_STAGE(Class)                                                                     \
  class Class : public KtPhysicsUpdateStage {                                                              \
    KT_DECLARE_TYPE()                                                                                      \
                                                                                                           \
  public:                                                                                                  \
    [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;                                    \
  }

// Clears the step marks, runs the pre-step callbacks, steps the world (begins the last step).
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage1);
// One phase, then the mid-step callbacks.
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage2);
// One phase each.
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage3);
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage4);
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage5);
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage6);
// Finishes the step with its contact dispatch, then post-step callbacks and body hooks, with
// or without a step.
KT_PHYSICS_UPDATE_STAGE(KtPhysicsUpdateStage7);
#undef KT_PHYSICS_UPDATE_STAGE
