// The UI framework's central object as its host modules see it.
#include "ui/kt_ui_system.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_anim_sequence.h"
#include "ui/kt_ui_camera_element.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_camera_nodes.h"
#include "ui/kt_ui_control.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_effect_nodes.h"
#include "ui/kt_ui_grid.h"
#include "ui/kt_ui_label.h"
#include "ui/kt_ui_list.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_mask_element.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_scene.h"
#include "ui/kt_ui_scroller_element.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_text_element.h"
#include "ui/kt_ui_x_scroll_bar_node.h"
#include "ui/kt_ui_signal_router.h"

#include <cstdio>
#include <cstring>

// Owns the parts of the UI framework and brings them up and down in a fixed order. initialise
// makes the signal router, the factory registries and the data registries, then fills the
// factories from two tables of engine types; shutdown returns the packages first and frees the
// router after the registries, because dying nodes still use it. In between, createNode and
// createElement look up a factory by its code and let it make the object. Animation databases are
// kept in a list under handles, while cameras, lights and event handlers are passed on to the
// members that handle them.
bool KtUISystem::allowFading = true;

namespace {
// Taking an array of five characters admits only literals of four letters and their terminator;
// another length does not compile.
constexpr uint32_t fourCC(const char (&text)[5]) { return ktUITypeCode(text); }

// Each instance has the same signature whatever T is, which lets the type table hold it as a plain
// function pointer. The result is null when the pool has no room.
template <class T>
KtUINodeFactory* makePool(KtIUIServices* provider, uint32_t code, uint32_t capacity) {
  return ktPoolNew<KtComponentPool<T>>(provider->getUIPool(), provider, code, capacity);
}

// As makePool, but the pool derives its interface from the element factory class, so that it fits
// the element registry.
template <class T>
KtUIElementFactory* makeElementPool(KtIUIServices* provider, uint32_t id, uint32_t capacity) {
  return ktPoolNew<KtComponentPool<T, KtUIElementFactory>>(provider->getUIPool(), provider, id, capacity);
}
} // namespace

// Registration order; capacities of the pools their factories reserve. Classes join as they land.
const KtUISystem::EngineType KtUISystem::kEngineNodeTypes[27] = {
    {fourCC("UISC"), 55, makePool<KtUIScreen>},   {fourCC("UIBT"), 50, makePool<KtUIButton>},  {fourCC("UIDL"), 1000, makePool<KtUIDynamicLabel>},
    {fourCC("USDL"), 1, makePool<KtUIScrollingDynamicLabel>},    {fourCC("UIDO"), 22, makePool<KtUIDynamicOverride>},  {fourCC("UISE"), 5, makePool<KtUIScene>},
    {fourCC("UIST"), 1, makePool<KtUIStage>},    {fourCC("UIKL"), 115, makePool<KtUIKeyListener>}, {fourCC("UILB"), 200, makePool<KtUILabel>},
    {fourCC("UIEN"), 0, makePool<KtUIEntry>},    {fourCC("UINT"), 0, makePool<KtUINotification>},   {fourCC("UITG"), 19, makePool<KtUIToggle>},
    {fourCC("UIGP"), 1600, makePool<KtUIGroup>}, {fourCC("UILT"), 10, makePool<KtUIList>},  {fourCC("UILR"), 150, makePool<KtUIListRow>},
    {fourCC("UIGD"), 2, makePool<KtUIGrid>},    {fourCC("UIGN"), 150, makePool<KtUIGridNode>}, {fourCC("UISL"), 6, makePool<KtUISlider>},
    {fourCC("UICM"), 32, makePool<KtUICameraNode>},   {fourCC("UICT"), 30, makePool<KtUICameraTargetNode>},  {fourCC("UICC"), 0, makePool<KtUICameraControlNode>},
    {fourCC("UISN"), 100, makePool<KtUISoundNode>},  {fourCC("UIXA"), 1800, makePool<KtUIXAnimNode>}, {fourCC("UISB"), 1800, makePool<KtUIXScrollBarNode>},
    {fourCC("UISW"), 0, makePool<KtUISwitch>},    {fourCC("UICN"), 0, makePool<KtUICentre>},   {fourCC("UIFD"), 10, makePool<KtUIFade>}};

// The ids element packages carry in their "typeID" fields. Only the text, xref, boundless,
// point, scroller, centre and mask elements are unregistered one by one at shutdown.
const KtUISystem::EngineElementType KtUISystem::kEngineElementTypes[12] = {
    {KtUIGenericElement::kTypeKey, 6270, false, makeElementPool<KtUIGenericElement>},
    {KtUISceneElement::kTypeKey, 4, false, makeElementPool<KtUISceneElement>},
    {KtUICameraElement::kTypeKey, 35, false, makeElementPool<KtUICameraElement>},
    {KtUITextElement::kTypeKey, 1000, true, makeElementPool<KtUITextElement>},
    {KtUIXrefElement::kTypeKey, 0, true, makeElementPool<KtUIXrefElement>},
    {KtUIScalerElement::kTypeKey, 5, false, makeElementPool<KtUIScalerElement>},
    {KtUIStackerElement::kTypeKey, 25, false, makeElementPool<KtUIStackerElement>},
    {KtUIBoundlessElement::kTypeKey, 0, true, makeElementPool<KtUIBoundlessElement>},
    {KtUIPointElement::kTypeKey, 20, true, makeElementPool<KtUIPointElement>},
    {KtUIScrollerElement::kTypeKey, 20, true, makeElementPool<KtUIScrollerElement>},    {KtUICentreElement::kTypeKey, 20, true, makeElementPool<KtUICentreElement>},   {KtUIMaskElement::kTypeKey, 20, true, makeElementPool<KtUIMaskElement>}};

// Members only get their pool or services here. Room for the lists is reserved in initialise,
// which can report a failure where a constructor could not.
KtUISystem::KtUISystem(KtIUIServices* services, KtIAllocPool* uiPool, KtIAllocPool* rendererPool)
    : m_services(services), m_pool(uiPool), m_rendererPool(rendererPool), m_packageNames(uiPool),
      m_screenRequests(uiPool), m_elementLoaders(uiPool), m_loadedElements(uiPool), m_screens(uiPool),
      m_screenIds(uiPool), m_stages(uiPool), m_stageIds(uiPool), m_screenListeners(uiPool), m_overrides(uiPool),
      m_animDatabases(uiPool), m_events(services), m_cameras(services), m_cameraDirector(services), m_animations(uiPool), m_geometryCache(uiPool, nullptr) {}

// An explicit shutdown may have come before: the pointers and flags it tests are cleared by then.
// m_services is still used, so the services must outlive this object.
KtUISystem::~KtUISystem() { shutdown(); }

// Stops at the first failing step and returns its code. What was made until then stays in the
// members, where shutdown finds and frees it.
KtErrorCode KtUISystem::initialise(KtModule* coreRenderer, KtModule* application) {
  m_coreRenderer = coreRenderer;
  // A null module, or one of another kind, becomes null through the cast, and the UI then runs
  // without an application.
  KtUIResolution::setApplication(dynamic_cast<KtApplicationModule*>(application));
  constexpr uint32_t kMax = KtVector<int>::kUnbounded;
  // The first number is room asked for at the start, not a ceiling, as kMax sets no bound. After
  // one failure the remaining calls are skipped and the single check below reports it.
  KtErrorCode code = m_screens.setCapacity(100, kMax);
  if (code == 0) code = m_stages.setCapacity(5, kMax);
  if (code == 0) code = m_packageNames.setCapacity(4, kMax);
  if (code == 0) code = m_screenRequests.setCapacity(4, kMax);
  if (code == 0) code = m_elementLoaders.setCapacity(4, kMax);
  if (code == 0) code = m_loadedElements.setCapacity(8, kMax);
  if (code == 0) code = m_screenListeners.setCapacity(4, kMax);
  if (code == 0) code = m_animDatabases.setCapacity(4, kMax);
  KT_FAIL_IF(code != 0, KtErr::kNoMemory, "UI: no room for the UI system's lists");
  // Made ahead of the registries and destroyed after them, so the router is there for the whole
  // life of the nodes their factories make.
  if (KtErrorCode made = makeRouter()) return made;
  if (KtErrorCode made = makeRegistries()) return made;
  if (KtErrorCode made = makeDataRegistries()) return made;
  // Needs the registries made just above, as each factory is handed to one of them.
  if (KtErrorCode registered = registerEngineNodeTypes()) return registered;
  if (KtErrorCode registered = registerEngineElementTypes()) return registered;
  auto* app = dynamic_cast<KtApplicationModule*>(application);
  // With no application module there is no store, and m_budget keeps the value it had.
  KtConfigStore* config = app != nullptr ? app->getConfigStore() : nullptr;
  if (config != nullptr) (void)config->getFloat(kBudgetKey, m_budget, kDefaultBudget);  // never fails
  // Without an application (tests) nobody sends lifecycle events: nothing to listen to.
  m_listening = KtApplication::registerLifecycleListener(
                    KtApplication::LifecycleListener::fromMember(this, &KtUISystem::onLifecycleEvent)) == 0;
  // Set last, so it is true only when all the steps that can fail have succeeded.
  m_initialised = true;
  return 0;
}

KtErrorCode KtUISystem::makeRegistries() {
  KtIAllocPool* pool = m_services->getUIPool();
  // If the second registry fails, this one stays in its member for shutdown to delete.
  m_nodeFactories = ktPoolNew<KtUINodeFactoryRegistry>(pool, m_services);
  KT_FAIL_IF(m_nodeFactories == nullptr, KtErr::kNoMemory, "UI: no room for the node-factory registry");
  m_elementFactories = ktPoolNew<KtUIElementFactoryRegistry>(pool, m_services);
  KT_FAIL_IF(m_elementFactories == nullptr, KtErr::kNoMemory, "UI: no room for the element-factory registry");
  return 0;
}

KtErrorCode KtUISystem::makeDataRegistries() {
  // The marshals must be installed first, since the data registry is constructed with them.
  if (KtErrorCode code = KtUIMarshalRegistry::install(m_marshals, m_services)) return code;
  m_data = ktPoolNew<KtUIDataRegistry>(m_services->getUIPool(), m_services, m_services->getPropertyAccess(), m_marshals);
  KT_FAIL_IF(m_data == nullptr, KtErr::kNoMemory, "UI: no room for the data registry");
  return 0;
}

// Bindings before marshals: a binding gives its marshal back to its kind.
void KtUISystem::destroyDataRegistries() {
  if (m_data != nullptr) ktPoolDelete(m_services->getUIPool(), m_data);
  m_data = nullptr;
  (void)KtUIMarshalRegistry::uninstall(m_marshals);
}

KtErrorCode KtUISystem::makeRouter() {
  // A router that exists is kept, so the signals and links it holds are not lost to a second call.
  if (m_router != nullptr) return 0;
  KtIAllocPool* pool = m_services->getUIPool();
  m_router = ktPoolNew<KtUISignalRouter>(pool, m_services);
  KT_FAIL_IF(m_router == nullptr, KtErr::kNoMemory, "UI: no room for the signal router (%u bytes)",
             uint32_t(sizeof(KtUISignalRouter)));
  // Its wiring pools fall back to the UI pool, but without its queue no signal could be sent.
  KT_FAIL_IF(!m_router->isReady(), KtErr::kNoMemory, "UI: no room for the signal router's queue");
  return 0;
}

// Also serves an initialise that stopped halfway: parts that may be missing are tested before use.
// The order below matters, as later steps free what earlier ones still need.
void KtUISystem::shutdown() {
  // Handlers go first, so nothing that happens further down can reach them through m_events.
  m_events.clear();
  releasePackages();  // nodes and elements go back to factories that are about to go
  logPoolStatistics();  // while the engine's own pools are still registered
  if (m_nodeFactories != nullptr) (void)unregisterEngineNodeTypes();  // a missing type stops it: clear ends the rest
  if (m_elementFactories != nullptr) (void)unregisterEngineElementTypes();
  destroyRegistries();
  destroyDataRegistries();
  // The router frees the sets still listed without telling the director.
  m_cameraDirector.clear();
  // After the registries: the nodes they destroy unregister from the router.
  if (m_router != nullptr) ktPoolDelete(m_services->getUIPool(), m_router);
  m_router = nullptr;
  // The flag is set only by a successful registration, so a listener that was never accepted is
  // not taken off.
  if (m_listening)
    (void)KtApplication::unregisterLifecycleListener(  // the application may be gone already
        KtApplication::LifecycleListener::fromMember(this, &KtUISystem::onLifecycleEvent));
  m_listening = false;
  setRendering(false);
  // The sequences belong to this list and are deleted here; the package noted beside them is not
  // freed.
  for (uint32_t i = 0; i < m_animDatabases.count(); ++i) ktPoolDelete(m_pool, m_animDatabases[i].sequences);
  m_animDatabases.clear();
  // KtUIResolution holds the application for everyone. After one full shutdown m_initialised is
  // false, so a second pass from the destructor leaves alone an application set since.
  if (KtUIResolution::getApplication() != nullptr && m_initialised) KtUIResolution::setApplication(nullptr);
  m_initialised = false;
}

// Nulling the pointers makes createNode, createElement and findNodeFactory return null from here
// on instead of reaching a dead registry.
void KtUISystem::destroyRegistries() {
  KtIAllocPool* pool = m_services->getUIPool();
  if (m_nodeFactories != nullptr) ktPoolDelete(pool, m_nodeFactories);  // its clear destroys the game's too
  m_nodeFactories = nullptr;
  if (m_elementFactories != nullptr) ktPoolDelete(pool, m_elementFactories);
  m_elementFactories = nullptr;
}

KtErrorCode KtUISystem::registerEngineNodeTypes() {
  for (const EngineType& type : kEngineNodeTypes) {
    // A row without a maker is skipped here and again when unregistering, so it is never looked
    // for as a missing type.
    if (type.make == nullptr) continue;
    KtUINodeFactory* factory = type.make(m_services, type.code, type.capacity);
    // The code's bytes are its letters with no terminator after them, so the format has to stop at
    // four.
    KT_FAIL_IF(factory == nullptr, KtErr::kNoMemory, "UI: no room for the factory of %.4s",
               reinterpret_cast<const char*>(&type.code));
    // A refused factory is not in the registry, whose clear would therefore miss it, so it is
    // destroyed at once. Those registered before it stay and go with the registry.
    if (KtErrorCode code = m_nodeFactories->registerFactory(factory)) {
      m_nodeFactories->destroy(factory);
      return code;
    }
  }
  return 0;
}

KtErrorCode KtUISystem::registerEngineElementTypes() {
  for (const EngineElementType& type : kEngineElementTypes) {
    if (type.make == nullptr) continue;
    KtUIElementFactory* factory = type.make(m_services, type.id, type.capacity);
    KT_FAIL_IF(factory == nullptr, KtErr::kNoMemory, "UI: no room for the factory of element 0x%08x", type.id);
    // The same rule as for node types: the registry owns a factory only after accepting it.
    if (KtErrorCode code = m_elementFactories->registerFactory(factory)) {
      m_elementFactories->destroy(factory);
      return code;
    }
  }
  return 0;
}

namespace {
// Unregistering and destroying are separate steps. The factory is destroyed only once the registry
// has let go of it; on an error it stays where it is and the caller gets the code.
template <class Registry>
KtErrorCode unregisterOne(Registry& registry, uint32_t code) {
  auto* factory = registry.findFactory(code);
  if (KtErrorCode result = registry.unregisterFactory(factory)) return result;
  registry.destroy(factory);
  return 0;
}
} // namespace

// The first error ends the loop; factories of the later rows are still registered then and are
// destroyed with the registry.
KtErrorCode KtUISystem::unregisterEngineNodeTypes() {
  for (const EngineType& type : kEngineNodeTypes)
    if (type.make != nullptr)
      if (KtErrorCode code = unregisterOne(*m_nodeFactories, type.code)) return code;
  return 0;
}

// Seven of the twelve rows carry the flag. The generic, scene, camera, scaler and stacker
// factories stay registered until destroyRegistries deletes their registry.
KtErrorCode KtUISystem::unregisterEngineElementTypes() {
  // Text, xref, boundless, point, scroller, centre, mask: the table's order of those.
  for (const EngineElementType& type : kEngineElementTypes)
    if (type.make != nullptr && type.unregisteredAtShutdown)
      if (KtErrorCode code = unregisterOne(*m_elementFactories, type.id)) return code;
  return 0;
}

// Returns null without a registry, or when the label type is not registered either, so callers
// must check the result.
KtUINode* KtUISystem::createNode(uint32_t code) {
  if (m_nodeFactories == nullptr) return nullptr;
  KtUINodeFactory* factory = m_nodeFactories->findFactory(code);
  // A package naming a type this program lacks gets a label in its place.
  if (factory == nullptr) factory = m_nodeFactories->findFactory(fourCC("UILB"));
  return factory != nullptr ? factory->create() : nullptr;
}

KtUIElementBase* KtUISystem::createElement(uint32_t id) {
  KtUIElementFactory* factory = m_elementFactories != nullptr ? m_elementFactories->findFactory(id) : nullptr;
  return factory != nullptr ? factory->create() : nullptr;
}

// Codes other than these two leave the flag as it was.
void KtUISystem::onLifecycleEvent(int32_t code) {
  if (code == kWillResignActive) m_applicationInactive = true;
  if (code == kBecameActive) m_applicationInactive = false;
}

// Reads under the same lock that setRendering writes under. The mutex is recursive, so a thread
// already holding it can ask without blocking itself.
bool KtUISystem::isRendering() const {
  std::lock_guard<std::recursive_mutex> lock(m_renderLock);
  return m_rendering;
}

void KtUISystem::setRendering(bool on) {
  std::lock_guard<std::recursive_mutex> lock(m_renderLock);
  m_rendering = on;
}

void KtUISystem::setCamera(const char* name, const float viewport[4], float fovY, float aspect, float nearZ,
                           float farZ, const KtVector4& position, const KtQuaternion& orientation) {
  // A camera already known is only updated and leaves the count alone. Comparing the counts logs a
  // name once, when it is added, instead of on each call.
  const uint32_t before = m_cameras.count();
  (void)m_cameras.setCamera(name, viewport, fovY, aspect, nearZ, farZ, position, orientation);
  if (m_cameras.count() != before)
    KtLog::outputArgs("UI", "UI: camera %.32s fed (fovY %.3f, aspect %.3f, near %g, far %g)\n", name, double(fovY),
                      double(aspect), double(nearZ), double(farZ));
}

namespace {
void logFactoryLine(KtUINodeFactory& factory) {
  const uint32_t code = factory.getTypeCode();
  // A factory may have no block pool; its used and total blocks are then printed as 0, while the
  // live count still comes from the factory.
  const KtFixedBlockPool* pool = factory.getBlockPool();
  KtLog::outputArgs("UI", "UI pool %.4s: %u bytes an object, %u/%u blocks used, %d live\n",
                    reinterpret_cast<const char*>(&code), factory.getObjectSize(), pool ? pool->usedSlots() : 0u,
                    pool ? pool->slotCapacity() : 0u, int(factory.getLiveCount()));
}
} // namespace

// Must run while the factories are registered, which is why shutdown calls it before taking them
// out.
void KtUISystem::logPoolStatistics() {
  if (m_nodeFactories == nullptr) return;
  // A pool given no blocks and holding nothing says nothing: counted, and listed with the frame traces.
  uint32_t idle = 0;
  // A factory with no blocks and no live objects only raises the idle count; one live object is
  // enough to get it a line. With frame traces on, every factory is listed and idle stays 0.
  m_nodeFactories->forEach([&idle](KtUINodeFactory* f) {
    const KtFixedBlockPool* pool = f->getBlockPool();
    if (!KtLog::frameTraces() && (pool == nullptr || pool->slotCapacity() == 0) && f->getLiveCount() == 0) ++idle;
    else logFactoryLine(*f);
  });
  if (idle != 0) KtLog::outputArgs("UI", "UI pools: %u more without blocks or objects\n", idle);
}

namespace {
// Codes after one another on one line; a line too long for the buffer ends where it was cut.
struct TypeLine {
  char text[512] = {};
  uint32_t used = 0;
  uint32_t count = 0;
  // The count rises even when the text has no room left, so the number logged stays right where
  // the list is cut.
  void add(bool asLetters, uint32_t code) {
    ++count;
    // Without this test the remaining size, an unsigned subtraction, would wrap to a huge value
    // once used has passed the buffer.
    if (used >= sizeof(text)) return;
    const int n = asLetters ? std::snprintf(text + used, sizeof(text) - used, " %.4s", reinterpret_cast<const char*>(&code))
                            : std::snprintf(text + used, sizeof(text) - used, " 0x%08x", code);
    // snprintf returns the length it wanted, not what fitted. An element id takes 11 characters:
    // 46 of them make 506, and the 47th is cut but brings used to 517, so later ones are left out.
    used += n > 0 ? uint32_t(n) : 0;
  }
};
} // namespace

// Node codes are readable as letters, element ids are printed as hex numbers. A missing registry
// is logged as zero types and "none".
void KtUISystem::logRegisteredTypes() {
  TypeLine nodes;
  if (m_nodeFactories != nullptr) m_nodeFactories->forEach([&](KtUINodeFactory* f) { nodes.add(true, f->getTypeCode()); });
  KtLog::outputArgs("UI", "UI: %u node types:%s\n", nodes.count, nodes.count != 0 ? nodes.text : " none");
  TypeLine elements;
  if (m_elementFactories != nullptr)
    m_elementFactories->forEach([&](KtUIElementFactory* f) { elements.add(false, f->getTypeCode()); });
  KtLog::outputArgs("UI", "UI: %u element types:%s\n", elements.count, elements.count != 0 ? elements.text : " none");
}

// Reads a package into a new sequence list and files it under a handle. On failure the list is
// deleted and outHandle is left as it was.
KtErrorCode KtUISystem::loadAnimationPackage(KtValuePackage* package, uint32_t* outHandle) {
  auto* sequences = ktPoolNew<KtUIAnimSequenceList>(m_pool);
  KT_FAIL_IF(sequences == nullptr, KtErr::kNoMemory, "UI: no room for an animation database");
  // The null test comes first, so a missing package ends in the same error as one that does not
  // read, without being dereferenced.
  if (package == nullptr || sequences->load(m_pool, *package) != 0) {
    ktPoolDelete(m_pool, sequences);
    return KT_FAIL(KtErr::kIoError, "UI: an animation database did not read");
  }
  // The entry takes the current number and the counter moves on only after the append, so a failed
  // load uses up no handle: with 3 next, the entry gets 3 and the following one 4.
  const AnimDatabase entry{m_nextHandle, package, sequences};
  if (m_animDatabases.append(entry) != 0) {
    ktPoolDelete(m_pool, sequences);
    return KT_FAIL(KtErr::kNoMemory, "UI: no room for an animation database");
  }
  ++m_nextHandle;
  // Taken from the entry, because m_nextHandle is already one further.
  if (outHandle != nullptr) *outHandle = entry.handle;
  return 0;
}

// An unknown handle does nothing. Pointers got from findAnimationPackage for this database end
// with it.
void KtUISystem::unloadAnimationPackage(uint32_t handle) {
  for (uint32_t i = 0; i < m_animDatabases.count(); ++i)
    if (m_animDatabases[i].handle == handle) {
      // Deleted before the removal, since the entry holds the only pointer kept here. Returning
      // right after avoids going on with an index into a list that has changed.
      ktPoolDelete(m_pool, m_animDatabases[i].sequences);
      m_animDatabases.remove(i);
      return;
    }
}

KtUICameraContext* KtUISystem::createCamera(KtUIElementBase* element, bool orthographic) {
  (void)element;  // the context keeps nothing of it: the element owns the context
  // The renderer's pool is preferred and the UI pool stands in for it. destroyCamera makes the
  // same choice, and the two must stay alike or a context would go back to the wrong pool.
  return KtUIRenderer::createCameraContext(m_rendererPool != nullptr ? m_rendererPool : m_pool, orthographic);
}

void KtUISystem::destroyCamera(KtUICameraContext* camera) {
  KtUIRenderer::destroyCameraContext(m_rendererPool != nullptr ? m_rendererPool : m_pool, camera);
}

// Searches by the id stored in the sequences, not by the handle from loading. If two databases
// share an id, the first in the list is returned; it stays owned here.
const KtUIAnimSequenceList* KtUISystem::findAnimationPackage(uint32_t animId) const {
  for (uint32_t i = 0; i < m_animDatabases.count(); ++i)
    if (m_animDatabases[i].sequences->getAnimId() == animId) return m_animDatabases[i].sequences;
  return nullptr;
}

// A handler stays until it is removed or until shutdown clears them all, so its target must last
// as long.
KtErrorCode KtUISystem::addEventHandler(const char* event, const EventHandler& handler) {
  return m_events.add(event, handler);
}

KtErrorCode KtUISystem::removeEventHandler(const char* event, const EventHandler& handler) {
  return m_events.remove(event, handler);
}

// Returns null for an unknown type, where createNode would fall back to the label factory; this
// makes it fit for asking whether a type exists.
KtUINodeFactory* KtUISystem::findNodeFactory(uint32_t nodeType) {
  return m_nodeFactories != nullptr ? m_nodeFactories->findFactory(nodeType) : nullptr;
}

void KtUISystem::setLightRig(uint32_t cameraId, uint8_t overlay, const KtVector4& position, const KtVector4& rotation,
                             const KtVector4& ambient) {
  // Without a sink the values are dropped, not kept: a sink set later has to be fed again.
  if (m_geometrySink != nullptr) m_geometrySink->setAmbientLight(cameraId, overlay, position, rotation, ambient);
}

void KtUISystem::setLight(uint32_t cameraId, uint8_t overlay, uint32_t index, uint32_t mask, const KtVector4& direction,
                          const KtVector4& position, const KtVector4& colour, const KtVector4& attenuation,
                          const KtVector4& cone) {
  // The sink is given position before direction, the reverse of the order taken here. Both are
  // KtVector4, so the compiler would not notice them being exchanged.
  if (m_geometrySink != nullptr)
    m_geometrySink->setLight(cameraId, overlay, index, mask, position, direction, colour, attenuation, cone);
}
