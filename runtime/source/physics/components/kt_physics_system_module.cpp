// The physics module: world set-up from configuration, the callback lists and update queue,
// the track collision, the script global and "pdr".
#include "physics/components/kt_physics_system_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_debug_console.h"
#include "base/jobs/kt_worker_map.h"
#include "base/module/kt_find_module.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/debug/kt_physics_debug_renderer.h"
#include "physics/components/kt_physics_model_component.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_rag_doll_component.h"
#include "physics/components/kt_rigid_body_component.h"
#include "physics/components/kt_simple_physics_component.h"
#include "physics/components/kt_static_body_component.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_material_library.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/asset/kt_xml_asset_factory.h"
#include "storage/manager/kt_storage_system.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/loading/kt_world_object_control_module.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Sets up the physics world and everything hung on it, then tears it down again. Control runs from
// resolveModules to initialise, which gathers a set-up record for initialiseWith; that makes the
// world, debug renderer, component factories, asset factories and callback lists in that order,
// because later ones take pointers to earlier ones. Any failure goes through release, which also
// serves shutdown and the destructor. Between those, other code adds step callbacks and queues
// objects, and update drains the queue once per frame. The pool pointer is shared by all these
// steps and marks whether there is anything to release.
KT_DEFINE_TYPE(KtPhysicsSystemModule, "PhysicsModule", &KtModule::s_typeInfo);

namespace {
using StepList = KtVector<KtPhysicsSystemModule::StepCallback>;

// A callback equal to one already listed is refused with kFailed and the list stays as it was, so
// one callback cannot run twice per step.
KtErrorCode addTo(StepList* list, const KtPhysicsSystemModule::StepCallback& callback) {
  KT_FAIL_IF(list == nullptr, KtErr::kNotAllowed, "PhysicsSystem: callback before initialise");
  for (const auto& c : *list)
    if (c == callback) return KtError::setLast(KtErr::kFailed);
  return list->append(callback);
}

// Removes the first match, which is enough because addTo keeps the entries distinct. A list that
// does not exist gives kNotFound, the same answer as an absent callback.
KtErrorCode removeFrom(StepList* list, const KtPhysicsSystemModule::StepCallback& callback) {
  if (list != nullptr)
    for (uint32_t i = 0; i < list->count(); ++i)
      if ((*list)[i] == callback) {
        list->remove(i);
        return 0;
      }
  return KtError::setLast(KtErr::kNotFound);
}

// The count is read again on each pass, so a callback appended by a running one is reached in the
// same call.
void run(StepList* list, float dt) {
  if (list == nullptr) return;
  for (uint32_t i = 0; i < list->count(); ++i) (*list)[i](dt);
}

// The pointer is taken by reference and nulled, so a second release finds nothing to delete and
// later calls see that the list is gone.
template <class T>
void freeList(KtIAllocPool* pool, KtVector<T>*& list) {
  if (list != nullptr) ktPoolDelete(pool, list);
  list = nullptr;
}

// The value serves as the default going in and the result coming out. The read lands in a
// temporary first, so a failed lookup leaves the descriptor's built-in default untouched.
void configInt(KtConfigStore* config, const char* key, int32_t& value) {
  int32_t read = value;
  if (config != nullptr && config->getInt(key, read, value) == 0) value = read;
}

float configFloat(KtConfigStore* config, const char* key, float fallback) {
  float read = fallback;
  if (config != nullptr && config->getFloat(key, read, fallback) == 0) return read;
  return fallback;
}

// The overload chosen by the literal decides which member is written: word(15) stores an integer
// and word(1.0f) a float. Adding or dropping a decimal point in the tables below therefore changes
// what is stored, not just how it is spelled.
KtPhysicsWord word(float f) {
  KtPhysicsWord w;
  w.f = f;
  return w;
}

KtPhysicsWord word(int32_t i) {
  KtPhysicsWord w;
  w.i = i;
  return w;
}
} // namespace

KtPhysicsSystemModule::~KtPhysicsSystemModule() { release(); }

// Application, GameObjectBuilder, WorldObjectControl and ScriptSystem are required, and the first
// one absent ends the search with kInvalid. The pointers found here are what initialise works
// from.
KtErrorCode KtPhysicsSystemModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "PhysicsSystem: no \"Application\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "PhysicsSystem: no \"GameObjectBuilder\" module");
  m_worldObjectControl = ktFindModule<KtWorldObjectControlModule>(system, "WorldObjectControl");
  KT_FAIL_IF(m_worldObjectControl == nullptr, KtErr::kInvalid, "PhysicsSystem: no \"WorldObjectControl\" module");
  // the script area is not linked into every program: its class is known by its record's name
  m_scriptSystem = system->findModule("ScriptSystem");
  const KtObjectTypeInfo* scriptType = KtObjectTypeInfo::findByShortName("ScriptSystem");
  // A module with the right name but the wrong type is dropped, as is one whose type record cannot
  // be found. Both then fail in the check below, like an absent module.
  if (m_scriptSystem != nullptr && (scriptType == nullptr || !KtObjectTypeInfo::isA(m_scriptSystem->getType(), scriptType)))
    m_scriptSystem = nullptr;
  KT_FAIL_IF(m_scriptSystem == nullptr, KtErr::kInvalid, "PhysicsSystem: no \"ScriptSystem\" module");
  // A null result is kept without an error; initialiseWith and release test the pointer before
  // using it.
  m_viewports = ktFindModule<KtViewportManagerModule>(system, "ViewportManager");  // optional
  return 0;
}

// Each lookup tolerates a null owner and passes null on, so the decision is left to
// initialiseWith: it refuses a null pool or null definitions, and goes on without configuration,
// workers or registry.
KtErrorCode KtPhysicsSystemModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtPhysicsSystemSetup setup;
  setup.pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_PHYSICS") : nullptr;
  setup.config = m_application != nullptr ? m_application->getConfigStore() : nullptr;
  setup.definitions = m_builder != nullptr ? m_builder->getDefinitions() : nullptr;
  KtWorkerMap* workers = m_application != nullptr ? m_application->getWorkerMap() : nullptr;
  setup.workers = workers != nullptr ? workers->findWorkerSet("physics") : nullptr;
  auto* storage = m_application != nullptr ? static_cast<KtStorageSystem*>(m_application->getStorageSystem()) : nullptr;
  setup.registry = storage != nullptr ? storage->getAssetTypeRegistry() : nullptr;
  return initialiseWith(setup);
}

// Starts from a fresh descriptor, lays the configured limits over its defaults, then writes the
// fixed values. Nothing is allocated here, and a null configuration simply leaves the defaults.
void KtPhysicsSystemModule::fillWorldDesc(KtPhysicsWorldDesc& desc, KtConfigStore* config, KtWorkerSet* workers,
                                          KtIAllocPool* pool) {
  desc = KtPhysicsWorldDesc();
  // Gravity is one signed number on the Y axis, so a configured value needs its minus sign to pull
  // downwards.
  desc.gravity = KtVector4{0.0f, configFloat(config, "PhysicsWorld.gravity", -9.81f), 0.0f, 0.0f};
  configInt(config, "PhysicsWorld.maxFixedObjects", desc.maxFixedObjects);
  configInt(config, "PhysicsWorld.maxRigidBodies", desc.maxRigidBodies);
  configInt(config, "PhysicsWorld.maxLargeGeoms", desc.maxLargeGeoms);
  configInt(config, "PhysicsWorld.maxConstraints", desc.maxConstraints);
  configInt(config, "PhysicsWorld.maxSmallGeoms", desc.maxSmallGeoms);
  configInt(config, "PhysicsWorld.maxBroadPhaseCollisions", desc.maxBroadPhaseCollisions);
  configInt(config, "PhysicsWorld.maxContacts", desc.maxContacts);
  configInt(config, "PhysicsWorld.numTriangleCollisionCaches", desc.numTriangleCollisionCaches);
  configInt(config, "PhysicsWorld.maxBodiesInIsland", desc.maxBodiesInIsland);
  configInt(config, "PhysicsWorld.maxConstraintsInIsland", desc.maxConstraintsInIsland);
  // the fixed values, over the built-in defaults
  desc.maxStepRate = 500.0f;
  desc.minStepRate = 15.0f;
  desc.maxSubSteps = 1;
  desc.userSlotCount = 0;
  // Must come after the configured limits are read, since it scales with one of them: a limit of
  // 200 constraints per island gives 1200.
  desc.solverCount3 = 6 * desc.maxConstraintsInIsland;
  // The entries mix floats and integers and are matched to the world's settings by position alone,
  // so their order and literal types must both be kept.
  const KtPhysicsWord solver[12] = {word(0.00001f), word(0.2f), word(0.001f), word(15),   word(1.3f), word(0),
                                    word(1.0f),     word(0.05f), word(0.02f), word(1.0f), word(5),    word(0)};
  for (int i = 0; i < 12; ++i) desc.solverSettings[i] = solver[i];
  desc.maxContactPoints = 1000;
  desc.maxNewContacts = 1000;
  const int32_t context[4] = {40, 200, 500, 10};
  for (int i = 0; i < 4; ++i) desc.contextSettings[i] = context[i];
  // The bounds span 10000 units on each axis, which at a cell size of 100 gives 100 by 100 cells
  // centred on the origin.
  desc.gridMinX = -5000.0f;
  desc.gridMinZ = -5000.0f;
  desc.gridMaxX = 5000.0f;
  desc.gridMaxZ = 5000.0f;
  desc.gridCellSizeX = 100.0f;
  desc.gridCellSizeZ = 100.0f;
  const int32_t simulation[8] = {50, 100, 10, 10, 5, 10, 0, 0};
  for (int i = 0; i < 8; ++i) desc.simulationSettings[i] = word(simulation[i]);
  desc.simulationCounts[0] = 1000;
  desc.simulationCounts[1] = 10000;
  desc.smallGeomBlockSize = 100000;
  desc.collisionWorkerSet = workers;
  desc.simulationWorkerSets[0] = workers;
  desc.simulationWorkerSets[1] = workers;
  desc.heap = pool;
  desc.objectHeap = pool;
}

// The two checks come before any member is set, so a refused set-up leaves nothing to undo. After
// that the code variable carries the first failure past the remaining steps to a single clean-up.
KtErrorCode KtPhysicsSystemModule::initialiseWith(const KtPhysicsSystemSetup& setup) {
  KT_FAIL_IF(setup.pool == nullptr, KtErr::kMissingObject, "PhysicsSystem: no pool \"VYR_PHYSICS\" in \"UPDATE\"");
  KT_FAIL_IF(setup.definitions == nullptr, KtErr::kMissingObject, "PhysicsSystem: no component definitions");
  // Has to be set before anything is made: release returns at once while the pool is null, and
  // would leave a half-built world behind.
  m_pool = setup.pool;
  m_config = setup.config;
  m_definitions = setup.definitions;
  KtPhysicsWorldDesc desc;
  fillWorldDesc(desc, m_config, setup.workers, m_pool);
  m_world = ktPoolNew<KtPhysicsWorld>(m_pool, desc);
  // A world that was allocated but failed its init stays in the member, so the release below still
  // deletes it.
  KtErrorCode code = m_world == nullptr ? KtError::setLast(KtErr::kNoMemory) : m_world->init(desc);
  if (code == 0) {
    m_debugRenderer = ktPoolNew<KtPhysicsDebugRenderer>(m_pool);
    if (m_debugRenderer == nullptr) code = KtError::setLast(KtErr::kNoMemory);
  }
  if (code == 0) {
    uint32_t mask = 1;
    if (m_config != nullptr) (void)m_config->getUnsigned("PhysicsDebugRenderer.groupMask", mask, 1);  // default kept
    m_debugRenderer->init(m_world, configFloat(m_config, "PhysicsDebugRenderer.drawDistance", 50.0f),
                          configFloat(m_config, "PhysicsDebugRenderer.quadTreeDrawDistance", 30.0f), mask);
    code = m_world->setGroupsCollide(0, 0, 0);
    m_rayQuery.setWorld(m_world);
    // The world is handed the address of a member of this module. The destructor deletes the world
    // in its body, before the grid member itself is destroyed.
    m_world->setTrackGrid(&m_trackGrid);
  }
  // Components go before asset types because the asset factories are constructed with the material
  // library and property store made here.
  if (code == 0) code = registerComponents(m_definitions);
  if (code == 0) code = registerAssetTypes(setup.registry);
  if (code == 0) code = makeLists();
  if (code != 0) {
    release();
    return KT_FAIL(code, "PhysicsSystem: set-up failed (%d)", code);
  }
  // Done only once every step has succeeded, so the viewport manager is not given a renderer that
  // the failure path then deletes.
  if (m_viewports != nullptr) m_viewports->setPhysicsDebugRenderer(m_debugRenderer);
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised())
    // a debugging aid: the module works without it
    (void)console.registerCommand("pdr", "Toggle physics debug rendering", "",
                                  KtConsoleHandler::fromMember(this, &KtPhysicsSystemModule::pdrHandler),
                                  KtConsoleCompletion{});
  return 0;
}

int KtPhysicsSystemModule::pdrHandler(const KtConsoleArgs&, const char*) { return toggleDebugRendering(); }

// Makes the material library, the property store and six component factories, then registers the
// factories. Each object goes straight into a member, so an early return needs no clean-up here:
// release deletes whatever exists.
KtErrorCode KtPhysicsSystemModule::registerComponents(KtGameObjectDefinitions* definitions) {
  m_materialLibrary = ktPoolNew<KtPhysicsMaterialLibrary>(m_pool, m_pool, m_world, 10);
  KT_FAIL_IF(m_materialLibrary == nullptr, KtErr::kNoMemory, "PhysicsSystem: no room for the material library");
  if (KtErrorCode code = m_materialLibrary->getInitResult()) return code;
  m_propertyStore = ktPoolNew<KtPhysicsPropertyStore>(m_pool, m_pool);
  KT_FAIL_IF(m_propertyStore == nullptr, KtErr::kNoMemory, "PhysicsSystem: no room for the property store");
  auto* staticFactory = ktPoolNew<KtStaticPhysicsComponentFactory>(m_pool, m_world);
  // The view lives inside the debug renderer, so the renderer has to be made first and must
  // outlast this factory; release deletes them in that order.
  if (staticFactory != nullptr && m_debugRenderer != nullptr) staticFactory->debugView = &m_debugRenderer->getView();
  m_staticFactory = staticFactory;
  m_staticBodyFactory = ktPoolNew<KtStaticBodyComponentFactory>(m_pool, m_world);
  m_rigidBodyFactory = ktPoolNew<KtRigidBodyComponentFactory>(m_pool, m_world);
  m_simpleFactory = ktPoolNew<KtSimplePhysicsComponentFactory>(m_pool, m_world);
  m_ragDollFactory = ktPoolNew<KtRagDollComponentFactory>(m_pool, m_pool, m_world);
  m_modelFactory = ktPoolNew<KtPhysicsModelComponentFactory>(m_pool, m_pool, m_world, this);
  for (KtGameComponentFactory* f : {m_staticFactory, m_staticBodyFactory, m_rigidBodyFactory, m_simpleFactory,
                                    m_ragDollFactory, m_modelFactory}) {
    // One check covers all six allocations. If the fourth is null, the first three are already
    // registered, and release takes them off the definitions again.
    KT_FAIL_IF(f == nullptr, KtErr::kNoMemory, "PhysicsSystem: no room for the component factories");
    if (KtErrorCode code = definitions->registerComponentFactory(f, m_pool)) return code;
  }
  return 0;
}

// Factory and code are paired by index, so the two lists must be reordered together. All five
// factories are made before the first is registered, which keeps an allocation failure from
// leaving the registry half filled.
KtErrorCode KtPhysicsSystemModule::registerAssetTypes(KtDSTAssetTypeRegistry* registry) {
  // The first two share a class and differ in their target: one is given the material library and
  // the other the property store, with null for the one it does not use.
  m_assetFactories[0] = ktPoolNew<KtPhysicsXmlDataFactory>(m_pool, m_pool, m_materialLibrary, nullptr);
  m_assetFactories[1] = ktPoolNew<KtPhysicsXmlDataFactory>(m_pool, m_pool, nullptr, m_propertyStore);
  m_assetFactories[2] = ktPoolNew<KtPhysicsTerrainAssetFactory>(m_pool, m_pool, this);
  m_assetFactories[3] = ktPoolNew<KtXmlAssetFactory>(m_pool, m_pool, m_pool, 65536u);
  m_assetFactories[4] = ktPoolNew<KtPhysicsRigidBodyAssetFactory>(m_pool, m_pool, m_propertyStore);
  for (KtDSTAssetFactory* f : m_assetFactories)
    KT_FAIL_IF(f == nullptr, KtErr::kNoMemory, "PhysicsSystem: no room for the asset factories");
  // Having no registry counts as success. The factories still exist, and m_registry stays null so
  // that release deletes them without unregistering.
  if (registry == nullptr) return 0;
  const KtAssetTypeCode codes[5] = {ktFourCC("SURF"), ktFourCC("PPRP"), ktFourCC("TRN~"), ktFourCC("RGDX"),
                                     ktFourCC("PYRB")};
  for (int i = 0; i < 5; ++i) {
    // The undo has to happen here because m_registry is not set yet and release would skip it. If
    // index 2 fails, indices 0 and 1 are unregistered.
    if (KtErrorCode failed = registry->registerAssetType(m_assetFactories[i], codes[i])) {
      // the ones registered before are taken back
      for (int k = 0; k < i; ++k) (void)registry->unregisterAssetType(m_assetFactories[k]);
      return failed;
    }
  }
  m_registry = registry;
  return 0;
}

// All four are allocated before the one test, so some may exist when it fails; release frees those
// and passes over the null ones.
KtErrorCode KtPhysicsSystemModule::makeLists() {
  m_preStep = ktPoolNew<StepList>(m_pool, m_pool);
  m_midStep = ktPoolNew<StepList>(m_pool, m_pool);
  m_postStep = ktPoolNew<StepList>(m_pool, m_pool);
  m_updateQueue = ktPoolNew<KtVector<KtIPhysicsUpdatable*>>(m_pool, m_pool);
  if (m_preStep == nullptr || m_midStep == nullptr || m_postStep == nullptr || m_updateQueue == nullptr)
    return KtError::setLast(KtErr::kNoMemory);
  // no maximum: each grows by half until the pool refuses
  for (StepList* list : {m_preStep, m_midStep, m_postStep}) (void)list->setCapacity(0, StepList::kUnbounded);
  (void)m_updateQueue->setCapacity(0, KtVector<KtIPhysicsUpdatable*>::kUnbounded);
  return 0;
}

// Takes things down roughly in reverse, users before what they use. Each pointer is nulled once
// its object is gone, so the call can be repeated, as happens when the destructor follows
// shutdown, and it copes with a set-up that stopped halfway.
void KtPhysicsSystemModule::release() {
  if (m_pool == nullptr) return;
  // The viewport manager must let go of the renderer before it is deleted further down.
  if (m_viewports != nullptr) m_viewports->setPhysicsDebugRenderer(nullptr);
  // the viewport manager may be gone by the time the module is deleted
  m_viewports = nullptr;
  freeList(m_pool, m_updateQueue);
  freeList(m_pool, m_preStep);
  freeList(m_pool, m_midStep);
  freeList(m_pool, m_postStep);
  for (KtDSTAssetFactory*& f : m_assetFactories) {
    if (f != nullptr && m_registry != nullptr) (void)m_registry->unregisterAssetType(f);  // not registered: nothing
    if (f != nullptr) ktPoolDelete(m_pool, f);
    f = nullptr;
  }
  m_registry = nullptr;
  // Needs the world alive, since the world is what destroys the fixed object, so it cannot move
  // below the world's deletion.
  if (m_world != nullptr) (void)destroyTrackCollision();
  for (KtGameComponentFactory** f : {&m_staticFactory, &m_staticBodyFactory, &m_rigidBodyFactory, &m_simpleFactory,
                                     &m_ragDollFactory, &m_modelFactory}) {
    if (*f == nullptr) continue;
    // the definitions may outlive the module: take the factory off their list first
    if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(*f);  // absent: nothing
    ktPoolDelete(m_pool, *f);
    *f = nullptr;
  }
  if (m_propertyStore != nullptr) ktPoolDelete(m_pool, m_propertyStore);
  m_propertyStore = nullptr;
  if (m_materialLibrary != nullptr) ktPoolDelete(m_pool, m_materialLibrary);
  m_materialLibrary = nullptr;
  if (m_debugRenderer != nullptr) ktPoolDelete(m_pool, m_debugRenderer);
  m_debugRenderer = nullptr;
  // The world goes last of the pool objects, because the factories, the material library and the
  // debug renderer were all given a pointer to it.
  if (m_world != nullptr) ktPoolDelete(m_pool, m_world);
  m_world = nullptr;
  m_rayQuery.setWorld(nullptr);
  m_debugRender = 0;
}

KtErrorCode KtPhysicsSystemModule::shutdown() {
  release();
  return 0;
}

// Queued objects get the real frame time, not a paused or scaled one.
KtErrorCode KtPhysicsSystemModule::update(const KtFrameTime& time) {
  const float dt = static_cast<float>(time.realDelta);
  if (m_updateQueue != nullptr) {
    for (uint32_t i = 0; i < m_updateQueue->count(); ++i) (*m_updateQueue)[i]->update(dt);
    // A request lasts for one frame: an object that wants another update has to ask again through
    // requestUpdate.
    m_updateQueue->clear();
  }
  if (m_debugRender != 0 && m_debugRenderer != nullptr) m_debugRenderer->draw();
  return 0;
}

// An object already waiting is moved to the end instead of being added twice, so repeated requests
// give one update, placed after those queued earlier.
KtErrorCode KtPhysicsSystemModule::requestUpdate(KtIPhysicsUpdatable* object) {
  KT_FAIL_IF(m_updateQueue == nullptr, KtErr::kNotAllowed, "PhysicsSystem: update requested before initialise");
  for (uint32_t i = 0; i < m_updateQueue->count(); ++i)
    if ((*m_updateQueue)[i] == object) {
      m_updateQueue->remove(i);
      break;
    }
  return m_updateQueue->append(object);
}

KtErrorCode KtPhysicsSystemModule::addPreStepCallback(const StepCallback& c) { return addTo(m_preStep, c); }
KtErrorCode KtPhysicsSystemModule::addMidStepCallback(const StepCallback& c) { return addTo(m_midStep, c); }
KtErrorCode KtPhysicsSystemModule::addPostStepCallback(const StepCallback& c) { return addTo(m_postStep, c); }
KtErrorCode KtPhysicsSystemModule::removePreStepCallback(const StepCallback& c) { return removeFrom(m_preStep, c); }
KtErrorCode KtPhysicsSystemModule::removeMidStepCallback(const StepCallback& c) { return removeFrom(m_midStep, c); }
KtErrorCode KtPhysicsSystemModule::removePostStepCallback(const StepCallback& c) { return removeFrom(m_postStep, c); }
void KtPhysicsSystemModule::runPreStepCallbacks(float dt) { run(m_preStep, dt); }
void KtPhysicsSystemModule::runMidStepCallbacks(float dt) { run(m_midStep, dt); }
void KtPhysicsSystemModule::runPostStepCallbacks(float dt) { run(m_postStep, dt); }

// The flag gates the draw call in update and is also passed to the renderer, so both change
// together. The message goes to the console if it is running and otherwise to the log.
int KtPhysicsSystemModule::toggleDebugRendering() {
  m_debugRender = m_debugRender != 0 ? 0 : 1;
  if (m_debugRenderer != nullptr) m_debugRenderer->setEnabled(m_debugRender != 0);
  KtDebugConsole& console = KtDebugConsole::instance();
  const char* line = m_debugRender != 0 ? "Physics debug rendering turned ON\n" : "Physics debug rendering turned OFF\n";
  if (console.isInitialised())
    console.print("%s", line);
  else
    KtLog::outputArgs("CONSOLE", "%s", line);
  return 0;
}

// The userdata holds just a pointer to the module, so Lua's memory for it is separate from the
// module's own, and the module must outlive the script's use of the global.
void KtPhysicsSystemModule::registerScriptGlobal(lua_State* state) {
  void* block = lua_newuserdata(state, sizeof(KtPhysicsSystemModule*));
  if (block == nullptr) luaL_error(state, "Failed to create (ptr) %s", "PhysicsModule");
  *static_cast<KtPhysicsSystemModule**>(block) = this;
  // The metatable must have been registered under this name beforehand; otherwise nil is pushed
  // and the global ends up without methods. The stack is left as it was found: lua_setmetatable
  // pops the table and lua_setglobal pops the userdata.
  luaL_getmetatable(state, "PhysicsModule");
  lua_setmetatable(state, -2);
  lua_setglobal(state, "physics");
}
