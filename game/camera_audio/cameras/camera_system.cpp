// The camera system's tables and its frame step.
#include "camera_audio/cameras/camera_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_param_trigger_component.h"
#include "camera_audio/cameras/camera_trigger_component.h"
#include "logic/events/kt_event_module.h"
#include "world/camera/kt_camera_behaviours.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_module.h"
#include "framework/multiplayer_manager_system.h"
#include "progression/entrants/entrant.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <cstring>

// Ties the engine's cameras, the viewports and the camera components together and steps them once
// a frame. initialise makes the lists and postInitialise registers the factories and the viewport
// node; cameras and components then arrive through free functions and factories that reach the
// live system through one shared pointer. Each frame the active cameras move, their state is
// copied to the viewports, and the zones run last. The lists hold plain pointers and own none of
// their items, so an item has to be removed before it is destroyed.
KT_DEFINE_TYPE(CameraSystem, "CameraSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(CameraUIComponent, "CameraUI", &KtGameComponent::s_typeInfo);

namespace {
// The system constructed last, or null once that one is destroyed. Callbacks and factories that
// can outlive a system test it on each call instead of holding a pointer of their own.
CameraSystem* g_cameras = nullptr;
// Made on first use: a factory copies its type's name, which another file's start-up sets.
template <class Factory>
Factory& factoryOf() {
  // One object per factory type for the whole process, so registerFactories unregisters the same
  // address that an earlier call registered.
  static Factory factory;
  return factory;
}
CameraTriggerFactory& triggerFactory() { return factoryOf<CameraTriggerFactory>(); }
CameraParamTriggerFactory& paramFactory() { return factoryOf<CameraParamTriggerFactory>(); }

// Chase components list themselves with the process's camera system while they exist.
class CameraChaseFactory : public KtGameComponentFactory {
public:
  CameraChaseFactory() : KtGameComponentFactory(CameraChaseComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override {
    auto* component = ktPoolNew<CameraChaseComponent>(owner);
    // Without a camera system the component is still made, but it stays unlisted, so
    // getViewportCamera and findChaseComponentForTarget do not find it.
    if (component != nullptr && g_cameras != nullptr && g_cameras->addChaseComponent(component) != 0) {
      (void)KtGameComponentFactory::destroyComponent(component);
      return nullptr;  // the list is full: the object goes without its chase camera
    }
    return component;
  }
  KtErrorCode destroyComponent(KtGameComponent* component) override {
    // The component leaves the list before the base class destroys it; the other order would leave
    // a dangling pointer for the look-ups to follow.
    if (g_cameras != nullptr) (void)g_cameras->removeChaseComponent(static_cast<CameraChaseComponent*>(component));  // 2 when never listed
    return KtGameComponentFactory::destroyComponent(component);
  }
};
CameraChaseFactory& chaseFactory() { return factoryOf<CameraChaseFactory>(); }

// Templates may name the menus' camera component; the menus' scene camera is no world object,
// so the factory makes nothing and such an object goes without it.
class CameraUIFactory : public KtGameComponentFactory {
public:
  CameraUIFactory() : KtGameComponentFactory(CameraUIComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override { return nullptr; }
  KtErrorCode destroyComponent(KtGameComponent* component) override {
    if (g_cameras != nullptr) (void)g_cameras->removeUiComponent(static_cast<CameraUIComponent*>(component));  // 2 when never listed
    return KtGameComponentFactory::destroyComponent(component);
  }
};
CameraUIFactory& uiFactory() { return factoryOf<CameraUIFactory>(); }

// The engine's cameras outlive this system: they reach whichever system exists when they speak.
KtErrorCode onCameraAnnounced(KtICamera* camera, uint32_t created) {
  // Having no system is no error here, so engine cameras can come and go while none exists.
  if (g_cameras == nullptr) return 0;
  // Just the value 1 adds the camera; any other value removes it.
  return created == 1 ? g_cameras->addCamera(camera) : g_cameras->removeCamera(camera);
}

KtErrorCode onCameraEvent(KtICamera* camera, uint32_t active) {
  return g_cameras != nullptr ? g_cameras->setCameraActive(camera, active != 0) : 0;
}

KtErrorCode onViewportNode(const char* id, int32_t viewport) {
  // The sign has to be tested before the cast below: -1 would become 4294967295, and
  // setViewportCamera would append empty entries until the table refused more. Unlike the camera
  // listeners above, this one reports a missing system as an error.
  if (g_cameras == nullptr || id == nullptr || viewport < 0) return KtError::setLast(KtErr::kInvalid);
  uint8_t bytes[16];
  std::memcpy(bytes, id, sizeof(bytes));  // the node hands the object's 16-byte id
  return g_cameras->setViewportCameraById(bytes, static_cast<uint32_t>(viewport));
}
constexpr uint32_t kMaxEntries = 64;

// Gives the first match or -1. A null list counts as empty, so look-ups work before the lists are
// made and after shutdown.
template <class T>
int32_t indexOf(const KtVector<T>* list, const T& item) {
  for (uint32_t i = 0; list != nullptr && i < list->count(); ++i)
    if ((*list)[i] == item) return static_cast<int32_t>(i);
  return -1;
}

// The vector object comes from the first pool and its elements from the second, so freeList has to
// be given the same first pool. The caller gets a list with its capacity set, or null.
template <class T>
KtVector<T>* makeList(KtIAllocPool* modules, KtIAllocPool* storage) {
  KtVector<T>* list = ktPoolNew<KtVector<T>>(modules, storage);
  if (list != nullptr && list->setCapacity(0, kMaxEntries) != 0) ktPoolDelete(modules, list), list = nullptr;
  return list;
}

// The console's way in: the process's camera system, if any (the console outlives systems).
int onCameraMode(const KtConsoleArgs& args, const char*) {
  if (args.count() == 1 && g_cameras != nullptr) (void)g_cameras->setSharedCameraMode(KtConsoleSignature::intArg(args[0]));
  return 0;
}

int onCameraSet(const KtConsoleArgs& args, const char*) {
  if (args.count() == 1 && g_cameras != nullptr) g_cameras->selectSharedSettings(KtConsoleSignature::intArg(args[0]));
  return 0;
}

// Sets the caller's pointer to null, so a second call does nothing. shutdown depends on this, as
// the destructor runs it again after an explicit call. The listed items themselves are not
// destroyed.
template <class T>
void freeList(KtIAllocPool* modules, KtVector<T>*& list) {
  if (list == nullptr) return;
  list->clear();
  ktPoolDelete(modules, list);
  list = nullptr;
}
} // namespace

// The system can be reached from here on, before its lists exist. Until initialiseWith has made
// them, addChaseComponent fails and the chase factory therefore returns null.
CameraSystem::CameraSystem() { g_cameras = this; }

CameraSystem::~CameraSystem() {
  (void)shutdown();
  // A newer system may have taken the pointer over already, and then it has to stay.
  if (g_cameras == this) g_cameras = nullptr;
}

GameSubsystem* CameraSystem::make(KtIAllocPool* heap) { return ktPoolNew<CameraSystem>(heap); }

CameraSystem* CameraSystem::get() { return g_cameras; }

KtErrorCode CameraSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // Modules set before this call are kept; the owner fills in the ones that are still null.
  if (owner != nullptr && viewports == nullptr) viewports = owner->getKtViewportManagerModule();
  if (owner != nullptr && worldObjects == nullptr) worldObjects = owner->getKtWorldObjectModule();
  if (owner != nullptr && multiplayer == nullptr) multiplayer = owner->getMultiplayerManagerSystem();
  // The manager is handed a pointer to this system, which shutdown takes back.
  if (multiplayer != nullptr) multiplayer->setCameraBinder(this);
  // With no owner or no memory map the pools are null and initialiseWith fails with
  // kMissingObject. The third pool is the one that may be absent.
  if (KtErrorCode code = initialiseWith(maps != nullptr ? maps->findPool("UPDATE", "CAMERA") : nullptr,
                                       maps != nullptr ? maps->findPool("UPDATE", "SYSTEM_MODULES") : nullptr,
                                       maps != nullptr ? maps->findPool("UPDATE", "CAMERA_RESIDENT") : nullptr))
    return code;
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised()) {
    // Debugging aids: the cameras work without them.
    (void)console.registerFunctionCommand(
        "tbcammode", "Set the Tobrel camera mode (0=fixed angle, 1=orientation tracking, 2=per zone settings)",
        "%d<modeIndex>[0:2]", &onCameraMode);
    (void)console.registerFunctionCommand("tbcamset", "Selects which group of settings are used by the camera", "%d<setting>",
                                          &onCameraSet);
  }
  return 0;
}

KtErrorCode CameraSystem::setSharedCameraMode(int32_t mode) {
  // A refused mode leaves the present one in force.
  KT_FAIL_IF(mode < 0 || mode > 2, KtErr::kInvalid, "CameraSystem: camera mode %d is not 0 to 2", mode);
  m_sharedMode = mode;
  KtLog::outputArgs("GAME", "CameraSystem: shared camera mode %d\n", mode);
  return 0;
}

void CameraSystem::selectSharedSettings(int32_t group) {
  // The group number is passed on unchecked. The reload reaches the chase components listed at
  // this moment, and m_sharedGroup keeps the number.
  m_sharedGroup = group;
  const uint32_t count = m_chaseComponents != nullptr ? m_chaseComponents->count() : 0;
  for (uint32_t i = 0; i < count; ++i) (*m_chaseComponents)[i]->reloadSharedCameraSettings(GameValueDatabase::instance(), group);
  KtLog::outputArgs("GAME", "CameraSystem: shared camera settings group %d, %u chase cameras reloaded\n", group, count);
}

// Call it again only after shutdown, because the list pointers are overwritten without freeing
// what they held.
KtErrorCode CameraSystem::initialiseWith(KtIAllocPool* camera, KtIAllocPool* modules, KtIAllocPool* resident) {
  KT_FAIL_IF(camera == nullptr || modules == nullptr, KtErr::kMissingObject,
             "CameraSystem: the pools \"CAMERA\" and \"SYSTEM_MODULES\" of \"UPDATE\" are needed");
  m_cameraPool = camera;
  m_modulePool = modules;
  // Without a resident pool, the viewport and active lists take their storage from the camera pool
  // like the others.
  m_residentPool = resident != nullptr ? resident : camera;
  m_viewportCameras = makeList<KtICamera*>(modules, m_residentPool);
  // Each list is made only if the one before it succeeded, so the single test of the last list
  // below covers them all. After a failure, the lists already made stay until shutdown frees them.
  if (m_viewportCameras != nullptr) m_activeCameras = makeList<KtICamera*>(modules, m_residentPool);
  if (m_activeCameras != nullptr) m_knownCameras = makeList<KtICamera*>(modules, camera);
  if (m_knownCameras != nullptr) m_chaseComponents = makeList<CameraChaseComponent*>(modules, camera);
  if (m_chaseComponents != nullptr) m_uiComponents = makeList<CameraUIComponent*>(modules, camera);
  if (m_uiComponents != nullptr) m_paramTriggers = makeList<CameraParamTriggerComponent*>(modules, camera);
  if (m_paramTriggers != nullptr) m_cameraTriggers = makeList<CameraTriggerComponent*>(modules, camera);
  KT_FAIL_IF(m_cameraTriggers == nullptr, KtErr::kNoMemory, "CameraSystem: no memory for the camera lists");
  enabled = 1;
  return 0;
}

KtErrorCode CameraSystem::shutdown() {
  // Once only: the destructor's shutdown may come after the manager is gone.
  if (multiplayer != nullptr) multiplayer->setCameraBinder(nullptr);
  multiplayer = nullptr;
  // From here on a chase component destroyed late meets a null list: its removal answers
  // kNotFound, which the factory ignores.
  freeList(m_modulePool, m_viewportCameras);
  freeList(m_modulePool, m_activeCameras);
  freeList(m_modulePool, m_knownCameras);
  freeList(m_modulePool, m_chaseComponents);
  freeList(m_modulePool, m_uiComponents);
  // The world's zones are destroyed after the game systems, through the factories that stay
  // registered: they forget this system first.
  for (uint32_t i = 0; m_paramTriggers != nullptr && i < m_paramTriggers->count(); ++i) (*m_paramTriggers)[i]->forgetCameras();
  for (uint32_t i = 0; m_cameraTriggers != nullptr && i < m_cameraTriggers->count(); ++i) (*m_cameraTriggers)[i]->forgetCameras();
  // The factories are shared by the whole process, so each is cleared only while it still points
  // here; a newer system may have registered itself since.
  if (triggerFactory().cameras == this) triggerFactory().cameras = nullptr;
  if (paramFactory().cameras == this) paramFactory().cameras = nullptr;
  // These two lists go last because the forgetCameras loops above still read them.
  freeList(m_modulePool, m_paramTriggers);
  freeList(m_modulePool, m_cameraTriggers);
  return 0;
}

KtErrorCode CameraSystem::update(float dt) {
  (void)GameSubsystem::update(dt);
  // The order matters: cameras move before copyViewports so that the viewports show this frame's
  // state, not the last one's. Zones run after the copy, so a change they make to a camera reaches
  // the viewports with the next copy.
  for (uint32_t i = 0; m_activeCameras != nullptr && i < m_activeCameras->count(); ++i)
    (void)(*m_activeCameras)[i]->update(dt);
  copyViewports(false);
  for (uint32_t i = 0; m_paramTriggers != nullptr && i < m_paramTriggers->count(); ++i) (*m_paramTriggers)[i]->update();
  for (uint32_t i = 0; m_cameraTriggers != nullptr && i < m_cameraTriggers->count(); ++i) (*m_cameraTriggers)[i]->update();
  return 0;
}

// Needs a successful initialise before it, since both registrations fail without the camera pool.
// A missing builder or event module is no error; that registration is left out.
KtErrorCode CameraSystem::postInitialise() {
  if (KtErrorCode code = GameSubsystem::postInitialise()) return code;
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  if (builder != nullptr && builder->getDefinitions() != nullptr) {
    if (KtErrorCode code = registerFactories(*builder->getDefinitions())) return code;
  }
  KtEventModule* events = owner != nullptr ? owner->getKtEventModule() : nullptr;
  if (events != nullptr && events->getNodeRegistry() != nullptr) return registerNodes(*events->getNodeRegistry());
  return 0;
}

KtErrorCode CameraSystem::registerNodes(KtEventNodeRegistry& nodes) {
  KT_FAIL_IF(m_cameraPool == nullptr, KtErr::kMissingObject, "CameraSystem: the viewport node needs the camera pool");
  // The node is given a free function and not this object, so the node type may outlive the
  // system; a call without one then returns kInvalid.
  return KtViewportEventNode::registerNodeType(&nodes, m_cameraPool, KtViewportEventNode::Assign::fromFunction(&onViewportNode));
}

KtErrorCode CameraSystem::registerFactories(KtGameObjectDefinitions& definitions) {
  KT_FAIL_IF(m_cameraPool == nullptr, KtErr::kMissingObject, "CameraSystem: the factories need the camera pool");
  // The factories persist between systems and may still hold null or an earlier system, so they
  // are pointed here before they can make anything.
  triggerFactory().cameras = this;
  paramFactory().cameras = this;
  // never listed twice
  (void)definitions.unregisterComponentFactory(&chaseFactory());
  (void)definitions.unregisterComponentFactory(&uiFactory());
  (void)definitions.unregisterComponentFactory(&triggerFactory());
  (void)definitions.unregisterComponentFactory(&paramFactory());
  // The engine's camera factories are cleared too, so that a repeated call registers the whole
  // group afresh.
  KtCameraFactories::unregisterAll(definitions);
  KtCameraFactories::unregisterBehaviours(definitions);
  // The first failure ends the registration and leaves the earlier factories registered; the next
  // call unregisters them before it starts again.
  if (KtErrorCode code = definitions.registerComponentFactory(&chaseFactory(), m_cameraPool)) return code;
  if (KtErrorCode code = definitions.registerComponentFactory(&uiFactory(), m_cameraPool)) return code;
  if (KtErrorCode code = definitions.registerComponentFactory(&paramFactory(), m_cameraPool)) return code;
  if (KtErrorCode code = KtCameraFactories::registerCamera(definitions, m_cameraPool, KtCameraListener::fromFunction(&onCameraAnnounced)))
    return code;
  if (KtErrorCode code = KtCameraFactories::registerCameraEvent(definitions, m_cameraPool, KtCameraListener::fromFunction(&onCameraEvent)))
    return code;
  if (KtErrorCode code = definitions.registerComponentFactory(&triggerFactory(), m_cameraPool)) return code;
  return KtCameraFactories::registerAnimatedCamera(definitions, m_cameraPool);
}

KtErrorCode CameraSystem::resolveCameraById(const uint8_t id[16], KtICamera*& out) const {
  // Cleared before the first check, so each failing return leaves the caller with null.
  out = nullptr;
  KT_FAIL_IF(worldObjects == nullptr, KtErr::kMissingObject, "CameraSystem: no world objects to find a camera in");
  KtWorldObjectId key;
  // Copied instead of cast, because a plain byte array need not have the alignment of
  // KtWorldObjectId.
  std::memcpy(&key, id, sizeof(key));
  KtWorldObjectRecord* object = worldObjects->findById(key);
  KtGameComponent* found =
      object != nullptr && object->root != nullptr ? KtGameObjectInstance::findComponent(object->root, &KtCameraComponent::s_typeInfo) : nullptr;
  if (found == nullptr) return KtError::setLast(KtErr::kBadNumber);  // 87, as the world-object look-ups answer
  // Cast first to the type that findComponent was asked for, then converted to the interface,
  // which lets the language adjust the pointer if the interface sits elsewhere in the object.
  out = static_cast<KtCameraComponent*>(found);
  return 0;
}

const KtWorldObjectId* CameraSystem::findObject(const char* name) const {
  return worldObjects != nullptr ? worldObjects->findIdByName(name) : nullptr;
}

KtErrorCode CameraSystem::setViewportCameraById(const uint8_t id[16], uint32_t viewport) {
  KtICamera* camera = nullptr;
  if (KtErrorCode code = resolveCameraById(id, camera)) return code;
  return setViewportCamera(camera, viewport);
}

KtErrorCode CameraSystem::setCameraActiveById(const uint8_t id[16], bool active) {
  KtICamera* camera = nullptr;
  if (KtErrorCode code = resolveCameraById(id, camera)) return code;
  return setCameraActive(camera, active);
}

// A null list and a null item give the same error. Duplicates are not looked for: an item added
// twice is listed twice and takes two removals.
template <class T>
static KtErrorCode addTo(KtVector<T*>* list, T* item, const char* what) {
  KT_FAIL_IF(list == nullptr || item == nullptr, KtErr::kMissingObject, "CameraSystem: no %s list", what);
  KT_FAIL_IF(list->append(item) != 0, KtErr::kNoMemory, "CameraSystem: the %s list is full", what);
  return 0;
}

// Removes the first match only. An absent item or a null list answers kNotFound, which destructors
// and factories may ignore.
template <class T>
static KtErrorCode removeFrom(KtVector<T*>* list, T* item) {
  const int32_t at = indexOf<T*>(list, item);
  if (at < 0) return KtError::setLast(KtErr::kNotFound);
  list->remove(static_cast<uint32_t>(at));
  return 0;
}

KtErrorCode CameraSystem::addCameraTrigger(CameraTriggerComponent* c) { return addTo(m_cameraTriggers, c, "camera-trigger"); }
KtErrorCode CameraSystem::removeCameraTrigger(CameraTriggerComponent* c) { return removeFrom(m_cameraTriggers, c); }
KtErrorCode CameraSystem::removeUiComponent(CameraUIComponent* c) { return removeFrom(m_uiComponents, c); }
KtErrorCode CameraSystem::addParamTrigger(CameraParamTriggerComponent* c) { return addTo(m_paramTriggers, c, "parameter-trigger"); }
KtErrorCode CameraSystem::removeParamTrigger(CameraParamTriggerComponent* c) { return removeFrom(m_paramTriggers, c); }

// With refresh set, each camera commits before its state is read. update passes false because the
// active cameras have just been updated; pushViewportCameras passes true.
void CameraSystem::copyViewports(bool refresh) {
  if (viewports == nullptr || m_viewportCameras == nullptr) return;
  // The shorter of the two tables sets the range: three entries and two viewports copy two.
  const uint32_t n = m_viewportCameras->count() < viewports->getViewportCount() ? m_viewportCameras->count()
                                                                                 : viewports->getViewportCount();
  for (uint32_t i = 0; i < n; ++i) {
    KtICamera* camera = (*m_viewportCameras)[i];
    // An empty entry leaves the viewport's last position, rotation and lens as they were, and so
    // does a camera with no state for the display.
    if (camera == nullptr) continue;
    if (refresh) camera->commit();
    KtViewport& record = *viewports->getViewport(i);
    const KtCameraState* view = camera->getState(record.display);
    if (view == nullptr) continue;
    record.position = view->position;
    record.rotation = view->rotation;
    // the viewport keeps its own clip distances
    const float nearClip = record.lens.nearClip, farClip = record.lens.farClip;
    // The whole lens is copied and the two saved distances are put back after it, so this order
    // has to stay.
    record.lens = view->lens;
    record.lens.nearClip = nearClip;
    record.lens.farClip = farClip;
  }
}

void CameraSystem::pushViewportCameras() { copyViewports(true); }

// An index past the end gives null. The bounds test also stands in for a null test, so
// getViewportTableSize has to answer 0 while there is no table.
KtICamera* CameraSystem::getViewportEntry(uint32_t viewport) const {
  return viewport < getViewportTableSize() ? (*m_viewportCameras)[viewport] : nullptr;
}

Entrant* CameraSystem::findEntrantInViewport(uint32_t viewport) {
  return EntrantIterator::findInViewport(viewport);
}

// Goes from the viewport's camera to the component that owns it by comparing camera pointers.
// Testing camera in the loop condition keeps an empty viewport from matching a component whose own
// camera is still null. A camera without a chase component gives null.
CameraChaseComponent* CameraSystem::getViewportCamera(uint32_t viewport) const {
  KtICamera* camera = getViewportEntry(viewport);
  for (uint32_t i = 0; camera != nullptr && m_chaseComponents != nullptr && i < m_chaseComponents->count(); ++i)
    if ((*m_chaseComponents)[i]->camera == camera) return (*m_chaseComponents)[i];
  return nullptr;
}

// If two components follow the same target, the one listed first is returned.
CameraChaseComponent* CameraSystem::findChaseComponentForTarget(const uint8_t id[16]) const {
  for (uint32_t i = 0; m_chaseComponents != nullptr && i < m_chaseComponents->count(); ++i)
    if (std::memcmp((*m_chaseComponents)[i]->getTargetId(), id, 16) == 0) return (*m_chaseComponents)[i];
  return nullptr;
}

KtErrorCode CameraSystem::setViewportCamera(KtICamera* camera, uint32_t viewport) {
  KT_FAIL_IF(m_viewportCameras == nullptr, KtErr::kMissingObject, "CameraSystem: no viewport table");
  // Grows the table with empty entries up to the wanted index: viewport 2 in an empty table
  // appends three nulls, then fills the third. Entries appended before a failure stay. A null
  // camera is accepted and empties the viewport.
  while (m_viewportCameras->count() <= viewport)
    KT_FAIL_IF(m_viewportCameras->append(nullptr) != 0, KtErr::kNoMemory, "CameraSystem: the viewport table cannot grow to %u",
               viewport + 1);
  (*m_viewportCameras)[viewport] = camera;
  return 0;
}

bool CameraSystem::isCameraActive(const KtICamera* camera) const {
  // The const_cast only matches the list's element type; the camera is compared by address and not
  // changed.
  return indexOf<KtICamera*>(m_activeCameras, const_cast<KtICamera*>(camera)) >= 0;
}

// Asking for the state a camera already has is refused with kNotAllowed and changes nothing, which
// keeps a camera from being listed, and so updated, twice a frame.
KtErrorCode CameraSystem::setCameraActive(KtICamera* camera, bool active) {
  KT_FAIL_IF(m_activeCameras == nullptr, KtErr::kMissingObject, "CameraSystem: no active-camera list");
  const int32_t at = indexOf(m_activeCameras, camera);
  if (active) {
    if (at >= 0) return KtError::setLast(KtErr::kNotAllowed);
    KT_FAIL_IF(m_activeCameras->append(camera) != 0, KtErr::kNoMemory, "CameraSystem: the active-camera list is full");
    return 0;
  }
  if (at < 0) return KtError::setLast(KtErr::kNotAllowed);
  m_activeCameras->remove(static_cast<uint32_t>(at));
  if (m_activeCameras->isEmpty()) (void)m_activeCameras->setCapacity(0, kMaxEntries);  // the storage goes back
  return 0;
}

// A known camera is neither moved nor shown yet: the frame step updates it after setCameraActive
// and copies it to a viewport after setViewportCamera.
KtErrorCode CameraSystem::addCamera(KtICamera* camera) {
  if (camera == nullptr || m_knownCameras == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KT_FAIL_IF(m_knownCameras->append(camera) != 0, KtErr::kNoMemory, "CameraSystem: the camera list is full");
  return 0;
}

KtErrorCode CameraSystem::removeCamera(KtICamera* camera) {
  if (camera == nullptr) return KtError::setLast(KtErr::kMissingObject);
  // Entries are emptied, not removed, because the index is the viewport number and removal would
  // shift the later viewports. The loop runs to the end since one camera may fill several
  // viewports.
  for (uint32_t i = 0; i < getViewportTableSize(); ++i)
    if ((*m_viewportCameras)[i] == camera) (*m_viewportCameras)[i] = nullptr;
  // An inactive camera is no error here, unlike in setCameraActive. Both this and the viewport
  // step come before the known-list test, so even a camera that was never announced leaves no
  // pointer behind.
  if (const int32_t at = indexOf(m_activeCameras, camera); at >= 0) m_activeCameras->remove(static_cast<uint32_t>(at));
  const int32_t known = indexOf(m_knownCameras, camera);
  if (known < 0) return KtError::setLast(KtErr::kNotFound);
  m_knownCameras->remove(static_cast<uint32_t>(known));
  return 0;
}

// The chase factory destroys its new component when this fails, so a full list costs the object
// its chase camera and not the whole build.
KtErrorCode CameraSystem::addChaseComponent(CameraChaseComponent* component) {
  KT_FAIL_IF(m_chaseComponents == nullptr || component == nullptr, KtErr::kMissingObject, "CameraSystem: no chase list");
  KT_FAIL_IF(m_chaseComponents->append(component) != 0, KtErr::kNoMemory, "CameraSystem: the chase list is full");
  return 0;
}

// The factory calls this for each component it destroys, listed or not, so kNotFound is an
// ordinary answer.
KtErrorCode CameraSystem::removeChaseComponent(CameraChaseComponent* component) {
  const int32_t at = indexOf(m_chaseComponents, component);
  if (at < 0) return KtError::setLast(KtErr::kNotFound);
  m_chaseComponents->remove(static_cast<uint32_t>(at));
  return 0;
}

// Lets the system step a chase component like any other camera: the rig passes its own state for
// the component to work on.
KtErrorCode ChaseCameraRig::update(double dt) { return m_component.update(dt, m_state); }

// Stores itself in the component, which is the pointer getViewportCamera compares. The rig keeps a
// reference, so the component has to outlive its last update.
ChaseCameraRig::ChaseCameraRig(CameraChaseComponent& component) : m_component(component) { component.camera = this; }
