// The vehicle module, its asset types and the script class it gives.
#include "logic/vehicle/kt_physics_vehicle_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_worker_map.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_system_module.h"
#include "logic/vehicle/kt_car_physics_component.h"
#include "physics/components/kt_physics_system_module.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_world.h"
#include "physics/vehicle/kt_surface_mechanics.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/events/kt_event_component.h"
#include "world/loading/kt_world_object_control_module.h"

extern "C" {
#include <lauxlib.h>
}

// Ties car simulation into the engine: two asset kinds, a component factory, a script class, the
// collision filter and three physics step callbacks. resolveModules finds the other modules,
// initialise gathers what they offer into a KtPhysicsVehicleSetup, and initialiseWith does the
// registering, so they run in that order. After that the physics system drives m_cars through
// preStep, midStep and postStep. Shutdown, the destructor and failed registrations lead to
// release, which uses the members that are set to decide what to undo.
KT_DEFINE_TYPE(KtPhysicsVehicleModule, "VehicleModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsVehicleMechanicsAsset, "PhysVehicleMech", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtPhysicsVehicleDamageAsset, "PhysVehicleDmg", &KtDSTAsset::s_typeInfo);

namespace {
KtModuleFactoryOf<KtPhysicsVehicleModule> g_factory("KtPhysicsVehicleModule");

int setMechEditorCar(lua_State* state) {
  auto* module = static_cast<KtPhysicsVehicleModule*>(KtScriptBinding::checkObject(state, 1, "VehicleModule"));
  auto* car = static_cast<KtCarPhysicsComponent*>(KtScriptBinding::checkObject(state, 2, KtCarPhysicsComponent::kClassName));
  module->setEditorCar(car);
  return 0;
}

// Wrapper that lets initialiseWith run the registration under protectedCall, so a Lua error raised
// while the tables are built, such as lack of memory, comes back as a code.
int registerClasses(lua_State* state) {
  KtPhysicsVehicleModule::registerScriptClasses(state);
  return 0;
}
}  // namespace

// m_kind picks the format: mechanics data goes to KtHandlingParameterReader, anything else is read
// as an XML damage document. A failure returns null and leaves no asset behind; a success hands
// out an object from getObjectAllocator(), the pool destroyAsset returns it to.
KtDSTAsset* KtPhysicsVehicleAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                      const KtAssetGuid*, uint32_t*) {
  if (data == nullptr || data->data == nullptr) {
    (void)KT_FAIL(KtErr::kMissingObject, "vehicle asset without data");
    return nullptr;
  }
  if (m_kind == kMechanics) {
    auto* asset = ktPoolNew<KtPhysicsVehicleMechanicsAsset>(getObjectAllocator());
    if (asset == nullptr) {
      (void)KT_FAIL(KtErr::kNoMemory, "no room for a vehicle mechanics asset");
      return nullptr;
    }
    KtHandlingParameterReader reader(data->data, data->size);
    // The parameters are read straight into the new asset, so a failed read has to delete it
    // again.
    if (asset->parameters().read(reader) != 0) {
      ktPoolDelete(getObjectAllocator(), asset);
      return nullptr;  // the reader logged why
    }
    return asset;
  }
  KtIAllocPool* pool = getDataAllocator();
  KtMemoryReadStream stream(data->data, data->size);
  KtXmlReader reader(&stream, pool, 4096);
  KtXmlDocument document(pool, reader, 65536);
  const KtIXmlTreeNode* root = document.getRootElement();
  KtErrorCode code = document.getLoadResult();
  // A load may report success and still have no root element. Giving that case a code sends it
  // through the same exit and keeps a null root away from read() below.
  if (code == 0 && root == nullptr) code = KtErr::kMalformed;
  if (code != 0) {
    (void)KT_FAIL(code, "vehicle damage asset: the document does not read");
    return nullptr;
  }
  auto* asset = ktPoolNew<KtPhysicsVehicleDamageAsset>(getObjectAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no room for a vehicle damage asset");
    return nullptr;
  }
  asset->description().read(root);  // the document goes with this scope: the asset keeps what it read
  return asset;
}

void KtPhysicsVehicleAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), asset);
}

KtPhysicsVehicleModule::~KtPhysicsVehicleModule() { release(); }

KtErrorCode KtPhysicsVehicleModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "VehicleModule: no \"Application\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "VehicleModule: no \"GameObjectBuilder\" module");
  m_worldObjectControl = ktFindModule<KtWorldObjectControlModule>(system, "WorldObjectControl");
  KT_FAIL_IF(m_worldObjectControl == nullptr, KtErr::kInvalid, "VehicleModule: no \"WorldObjectControl\" module");
  m_scriptSystem = ktFindModule<KtScriptSystemModule>(system, "ScriptSystem");
  KT_FAIL_IF(m_scriptSystem == nullptr, KtErr::kInvalid, "VehicleModule: no \"ScriptSystem\" module");
  m_physics = ktFindModule<KtPhysicsSystemModule>(system, "PhysicsSystem");
  KT_FAIL_IF(m_physics == nullptr, KtErr::kInvalid, "VehicleModule: no \"PhysicsSystem\" module");
  return 0;
}

// Each lookup tolerates a missing link and leaves null in the setup; what is really required is
// decided in one place, initialiseWith.
KtErrorCode KtPhysicsVehicleModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtPhysicsVehicleSetup setup;
  setup.pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_PHYSICS") : nullptr;
  setup.physics = m_physics;
  setup.definitions = m_builder != nullptr ? m_builder->getDefinitions() : nullptr;
  KtWorkerMap* workers = m_application != nullptr ? m_application->getWorkerMap() : nullptr;
  setup.workers = workers != nullptr ? workers->findWorkerSet("handling") : nullptr;
  auto* storage = m_application != nullptr ? static_cast<KtStorageSystem*>(m_application->getStorageSystem()) : nullptr;
  setup.registry = storage != nullptr ? storage->getAssetTypeRegistry() : nullptr;
  auto* script = static_cast<KtScriptSystemModule*>(m_scriptSystem);
  setup.script = script != nullptr ? script->getScriptContext() : nullptr;
  return initialiseWith(setup);
}

// Pool, definitions, physics and its world are required. Registry and script may be null, which
// skips their registrations, and a null worker set is passed on to stepAll as it is.
KtErrorCode KtPhysicsVehicleModule::initialiseWith(const KtPhysicsVehicleSetup& setup) {
  KT_FAIL_IF(setup.pool == nullptr || setup.definitions == nullptr || setup.physics == nullptr ||
                 setup.physics->getWorld() == nullptr,
             KtErr::kMissingObject, "VehicleModule: no pool, component definitions or physics world");
  m_pool = setup.pool;
  m_physics = setup.physics;
  m_world = setup.physics->getWorld();
  m_definitions = setup.definitions;
  m_workers = setup.workers;
  m_script = setup.script;
  setCollisionFilter(*m_world);
  // the car needs its object's event component: until the event module registers one, the
  // world's stand-in is registered here
  if (m_definitions->findComponentFactory(KtEventComponent::s_typeInfo.shortName) == nullptr) {
    m_eventFactory = ktPoolNew<KtGameComponentFactoryOf<KtEventComponent>>(m_pool);
    KT_FAIL_IF(m_eventFactory == nullptr, KtErr::kNoMemory, "VehicleModule: no room for the event component factory");
    if (KtErrorCode code = m_definitions->registerComponentFactory(m_eventFactory, m_pool)) {
      release();
      return code;
    }
  }
  m_componentFactory = ktPoolNew<KtCarPhysicsComponentFactory>(m_pool, this);
  KT_FAIL_IF(m_componentFactory == nullptr, KtErr::kNoMemory, "VehicleModule: no room for the component factory");
  if (KtErrorCode code = m_definitions->registerComponentFactory(m_componentFactory, m_pool)) {
    release();
    return code;
  }
  // the car's surface block in every material entry
  if (KtPhysicsMaterialLibrary* library = m_physics->getMaterialLibrary()) {
    // A negative slot becomes a null extension, so the one test below covers both a refused
    // registration and a failed lookup.
    const int32_t slot = library->registerExtension(KtSurfaceMechanics::kBlockSize, KtSurfaceMechanics::read, 0);
    const KtPhysicsMaterialExtension* extension = slot >= 0 ? library->getExtension(slot) : nullptr;
    if (extension == nullptr) {
      release();
      return KT_FAIL(KtErr::kNoMemory, "VehicleModule: no room for the car surface block");
    }
    m_surfaceOffset = extension->offset;
  }
  m_assetFactories[0] = ktPoolNew<KtPhysicsVehicleAssetFactory>(m_pool, m_pool, KtPhysicsVehicleAssetFactory::kMechanics);
  m_assetFactories[1] = ktPoolNew<KtPhysicsVehicleAssetFactory>(m_pool, m_pool, KtPhysicsVehicleAssetFactory::kDamage);
  if (m_assetFactories[0] == nullptr || m_assetFactories[1] == nullptr) {
    release();
    return KT_FAIL(KtErr::kNoMemory, "VehicleModule: no room for the asset factories");
  }
  if (setup.registry != nullptr) {
    if (KtErrorCode code = setup.registry->registerAssetType(m_assetFactories[0], ktFourCC("CTF~"))) {
      release();
      return code;
    }
    // Set only once the first registration has succeeded. If that one fails, release sees a null
    // m_registry and just deletes the factories; if the second fails, release also unregisters the
    // first before deleting it.
    m_registry = setup.registry;
    if (KtErrorCode code = setup.registry->registerAssetType(m_assetFactories[1], ktFourCC("ND2~"))) {
      release();
      return code;
    }
  }
  if (m_script != nullptr && m_script->getState() != nullptr) {
    lua_State* state = m_script->getState();
    lua_pushcfunction(state, &registerClasses);
    if (m_script->protectedCall(0, 0) != 0) {
      release();
      return KT_FAIL(KtErr::kNoMemory, "VehicleModule: the script classes were not made");
    }
  }
  KtErrorCode code = m_physics->addPreStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::preStep));
  if (code == 0) code = m_physics->addMidStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::midStep));
  if (code == 0) code = m_physics->addPostStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::postStep));
  // Set before code is tested, so that release also removes the callbacks that got in before a
  // later one failed. It ignores the results, as some may never have been added.
  m_callbacks = 1;
  if (code != 0) {
    release();
    return KT_FAIL(code, "VehicleModule: the step callbacks were not added");
  }
  return 0;
}

// The class table lies under the pushed key and value, hence index -3. lua_rawset pops those two
// and lua_pop drops the table, before the car component adds its own methods.
void KtPhysicsVehicleModule::registerScriptClasses(lua_State* state) {
  KtScriptBinding::open(state, "VehicleModule");
  lua_pushstring(state, "setMechEditorCar");
  lua_pushcfunction(state, &setMechEditorCar);
  lua_rawset(state, -3);
  lua_pop(state, 1);
  KtCarPhysicsComponent::registerScriptMethods(state);
}

// Removes the callbacks here rather than in release because release discards the results, while
// this returns the first error. The other removals are still tried after a failure, and clearing
// m_callbacks keeps release from repeating them.
KtErrorCode KtPhysicsVehicleModule::shutdown() {
  KtErrorCode first = 0;
  if (m_callbacks != 0 && m_physics != nullptr) {
    const KtErrorCode codes[3] = {
        m_physics->removePreStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::preStep)),
        m_physics->removeMidStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::midStep)),
        m_physics->removePostStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::postStep))};
    for (KtErrorCode c : codes)
      if (first == 0) first = c;
    m_callbacks = 0;
  }
  release();
  return first;
}

// Works on a partly initialised module and can run again, since factory pointers are tested and
// then cleared. Callbacks go first, so no step arrives while the rest is taken down, and a factory
// is unregistered before it is deleted, or its registry would keep a dangling pointer.
void KtPhysicsVehicleModule::release() {
  if (m_callbacks != 0 && m_physics != nullptr) {
    (void)m_physics->removePreStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::preStep));
    (void)m_physics->removeMidStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::midStep));
    (void)m_physics->removePostStepCallback(KtPhysicsSystemModule::StepCallback::fromMember(this, &KtPhysicsVehicleModule::postStep));
    m_callbacks = 0;
  }
  for (KtPhysicsVehicleAssetFactory*& f : m_assetFactories) {
    if (f != nullptr && m_registry != nullptr) (void)m_registry->unregisterAssetType(f);
    if (f != nullptr) ktPoolDelete(m_pool, f);
    f = nullptr;
  }
  m_registry = nullptr;
  for (KtGameComponentFactory** f : {&m_componentFactory, &m_eventFactory}) {
    if (*f == nullptr) continue;
    if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(*f);
    ktPoolDelete(m_pool, *f);
    *f = nullptr;
  }
}

// Entry i becomes i + 1, so index 0 holds 1 and the last holds kGroupCount; out needs room for
// kGroupCount values.
void KtPhysicsVehicleModule::getCollisionGroupTable(int32_t* out) {
  for (uint32_t i = 0; i < kGroupCount; ++i) out[i] = static_cast<int32_t>(i + 1);
}

// The filter is built by edits that override earlier ones, so moving a line can change the rows
// copied after it. For example, rows 7 and 8 are copied from row 1 while (1, 1) still has its old
// value, but row 3 is copied after it was turned off.
void KtPhysicsVehicleModule::setCollisionFilter(KtPhysicsWorld& w) {
  // each copy reads the filter as the steps before left it
  auto set = [&w](uint32_t a, uint32_t b, bool on) { (void)w.setGroupsCollide(a, b, on ? 1 : 0); };
  auto copy = [&w, &set](uint32_t row, uint32_t from, uint32_t i) { set(row, i, w.groupsCollide(from, i) != 0); };
  set(0, 0, false);
  for (uint32_t i = 0; i < 64; ++i) {
    set(6, i, false);
    set(10, i, false);
    set(12, i, false);
  }
  // Stops at 62, so column 63 of the copied rows is not written here, unlike in the loops that run
  // to 64.
  for (uint32_t i = 0; i < 63; ++i) {
    copy(7, 1, i);
    copy(8, 1, i);
  }
  set(8, 0, false);
  set(6, 6, true);
  set(1, 1, false);
  // Row 6 is on only for itself by now, so row 4 gains just group 6 from it, and the {4, 6} entry
  // below turns that off again.
  for (uint32_t i = 0; i < 63; ++i) {
    copy(3, 1, i);
    copy(4, 6, i);
  }
  const uint32_t offPairs[][2] = {{3, 6}, {3, 1}, {3, 7}, {3, 8}, {3, 3}, {4, 6}, {4, 1}, {4, 7}, {4, 8}, {4, 4}, {3, 4}};
  for (const auto& p : offPairs) set(p[0], p[1], false);
  // Rows 9 and 11 are cleared before the pairs below turn on 4 and 6 for each; clearing them later
  // would undo those pairs.
  for (uint32_t i = 0; i < 63; ++i) {
    set(9, i, false);
    set(11, i, false);
  }
  const struct {
    uint32_t a, b;
    bool on;
  } pairs[] = {{9, 4, true}, {9, 6, true}, {11, 4, true}, {11, 6, true}, {2, 18, true},
               {0, 1, false}, {18, 1, false}, {0, 6, true}, {18, 6, true}, {5, 6, true}};
  for (const auto& p : pairs) set(p.a, p.b, p.on);
  // Overwrites row 5 from row 6, so changes to row 6 must come before this. At i = 6 it takes (6,
  // 6), turned on earlier, which agrees with the {5, 6} pair.
  for (uint32_t i = 0; i < 64; ++i) copy(5, 6, i);
  set(18, 12, true);
  // A ghosted kart (both boxes in group 7) passes through karts: row 7 was copied from the
  // world box's row before karts stopped meeting each other there, so it still met group 1
  // and itself. It keeps meeting the track and walls.
  set(7, 1, false);
  set(7, 7, false);
}

void KtPhysicsVehicleModule::preStep(float dt) { m_cars.stepAll(dt, m_workers); }

void KtPhysicsVehicleModule::midStep(float) { m_cars.syncFromBodies(); }

void KtPhysicsVehicleModule::postStep(float) { m_cars.notifyOwners(); }
