// The UI module and its render-side fence.
#include "world/ui/kt_ui_module.h"

#include "world/ui/kt_ui_property_bridge.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_find_module.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_services.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_text_style_manager.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/debug/kt_debug_osd_module.h"
#include "world/kt_properties_module.h"
#include "world/loading/kt_input_module_base.h"
#include "world/loading/kt_world_control_module.h"
#include "world/locale/kt_language_table.h"
#include "world/locale/kt_locale_module.h"
#include "world/render/kt_core_renderer_module.h"
#include "world/render/kt_renderer_module.h"
#include "world/ui/kt_ui_assets.h"
#include "world/ui/kt_ui_property_bridge.h"
#include "world/ui/kt_ui_render_hook.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Brings the UI system up and down as an engine module and drives it each frame. resolveModules
// finds the partner modules, initialise gathers pools and services from them, and initialiseWith
// builds the parts in order of dependency. In a frame, updateStep polls asset groups, passes on
// the viewport cameras and updates the UI; the fence module has it render, and synchronise
// publishes the frame to the render side. Requests for asset groups move from the pending list to
// the loaded one, or are freed when they fail. shutdown releases what was built and relies on the
// pools still being set.
KT_DEFINE_TYPE(KtUIModule, "UIModule", &KtModule::s_typeInfo);
KT_DEFINE_TYPE(KtUIRendererFenceModule, "UIRendererFence", &KtModule::s_typeInfo);

namespace {

// The order must match FactoryIndex, because one index picks the factory, its code here and its
// registered flag.
const uint32_t kCodes[] = {ktFourCC("UIDF"), ktFourCC("UIFD"), ktFourCC("UILD"),
                           ktFourCC("UIFM"), ktFourCC("UITS"), ktFourCC("UIXA")};
} // namespace

// destructor: nobody is left to hear the code
KtUIModule::~KtUIModule() { (void)shutdown(); }

KtInputSystem* KtUIModule::getInputSystem() { return m_inputModule != nullptr ? m_inputModule->getInputSystem() : nullptr; }

// "DebugOSD", "InputSystem" and "RendererModule" may be absent and then stay null. The other
// modules are required, and the first one missing ends the call with an error before
// m_moduleSystem is set.
KtErrorCode KtUIModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "UIModule: no \"Application\" module");
  m_debugOsd = ktFindModule<KtDebugOSDModule>(system, "DebugOSD");
  m_inputModule = ktFindModule<KtInputModuleBase>(system, "InputSystem");
  auto* properties = ktFindModule<KtPropertiesModule>(system, "Properties");
  KT_FAIL_IF(properties == nullptr, KtErr::kInvalid, "UIModule: no \"Properties\" module");
  // initialise casts this field back to KtPropertiesModule, so nothing of another type may be
  // stored in it.
  m_propertiesModule = properties;
  m_partners.worldControl = ktFindModule<KtWorldControlModule>(system, "WorldControl");
  KT_FAIL_IF(m_partners.worldControl == nullptr, KtErr::kInvalid, "UIModule: no \"WorldControl\" module");
  m_partners.coreRenderer = ktFindModule<KtCoreRendererModule>(system, "CoreRenderer");
  KT_FAIL_IF(m_partners.coreRenderer == nullptr, KtErr::kInvalid, "UIModule: no \"CoreRenderer\" module");
  m_partners.locale = ktFindModule<KtLocaleModule>(system, "LocaleModule");
  KT_FAIL_IF(m_partners.locale == nullptr, KtErr::kInvalid, "UIModule: no \"LocaleModule\" module");
  m_rendererModule = ktFindModule<KtRendererModule>(system, "RendererModule");  // optional: no UI drawn without
  m_partners.viewports = ktFindModule<KtViewportManagerModule>(system, "ViewportManager");
  KT_FAIL_IF(m_partners.viewports == nullptr, KtErr::kInvalid, "UIModule: no \"ViewportManager\" module");
  m_moduleSystem = system;
  return 0;
}

KtErrorCode KtUIModule::findPools(KtMemoryMapManager& maps, Pools& out) {
  out.ui = maps.findPool("UPDATE", "VYR_UI");
  out.string = maps.findPool("UPDATE", "VYR_UI_STRING");
  out.renderList = maps.findPool("UPDATE", "VYR_UI_RENDERLIST");
  // Render lists share the UI pool when they have none of their own. The renderer pool may stay
  // null, as the code that builds the UI renderer and its hook falls back to the UI pool; the UI
  // and string pools have no substitute.
  if (out.renderList == nullptr) out.renderList = out.ui;
  out.renderer = maps.findPool("RENDER", "VYR_RENDERER");
  KT_FAIL_IF(out.ui == nullptr || out.string == nullptr, KtErr::kNoMemory,
             "UIModule: no pool VYR_UI or VYR_UI_STRING in memory map UPDATE");
  return 0;
}

KtErrorCode KtUIModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KT_FAIL_IF(maps == nullptr, KtErr::kNoMemory, "UIModule: no memory maps");
  Pools pools;
  if (KtErrorCode code = findPools(*maps, pools)) return code;
  // The partners found by resolveModules are completed in a copy, which initialiseWith stores once
  // it has accepted the pools.
  Partners partners = m_partners;
  partners.application = m_application;
  partners.config = m_application->getConfigStore();
  partners.properties = static_cast<KtPropertiesModule*>(m_propertiesModule)->getPropertyStore();
  // The cast gives null when there is no storage system or it is of another type. The registry and
  // asset manager are then null too, and registerFactories builds its factories without
  // registering them.
  partners.storage = dynamic_cast<KtStorageSystem*>(m_application->getStorageSystem());
  partners.registry = partners.storage != nullptr ? partners.storage->getAssetTypeRegistry() : nullptr;
  partners.assets = partners.storage != nullptr ? partners.storage->getAssetManager() : nullptr;
  partners.renderer = m_rendererModule != nullptr ? m_rendererModule->getRenderer() : nullptr;
  if (KtErrorCode code = initialiseWith(pools, partners)) return code;
  KtLog::outputArgs("ENGINE", "UIModule: initialised (six UI asset types registered, fading %s)\n",
                    KtUISystem::allowFading ? "allowed" : "off");
  return 0;
}

// On an error this returns at once and leaves what was already built in the members, where
// shutdown finds and releases it.
KtErrorCode KtUIModule::initialiseWith(const Pools& pools, const Partners& partners) {
  KT_FAIL_IF(pools.ui == nullptr || pools.string == nullptr, KtErr::kNoMemory, "UIModule: no UI pools");
  // From here on shutdown has work to do, since it returns early while the UI pool is null.
  m_pools = pools;
  if (m_pools.renderList == nullptr) m_pools.renderList = m_pools.ui;
  m_partners = partners;
  // Set ahead of the UI system and the factories, so that shared strings made by them come from
  // the string pool.
  KtSharedString::setAllocator(m_pools.string);
  m_worldMessages = ktPoolNew<KtObjectHandle>(m_pools.ui);
  KT_FAIL_IF(m_worldMessages == nullptr, KtErr::kNoMemory, "UIModule: no room for a handle");
  KtObjectDirectory::findByName(*m_worldMessages, "WorldMessages");
  KtMessageTarget* target = KtMessageTarget::fromHandle(m_worldMessages);
  // A missing target or a refused handler is logged but does not stop the start. The flag then
  // stays false, and shutdown does not try to remove a handler that was never added.
  if (target == nullptr || !target->isAccepting()) {
    (void)KT_FAIL(KtErr::kFailed, "UIModule: \"WorldMessages\" does not accept handlers");
  } else if (KtErrorCode code = target->addHandler("exitNow", this, &KtUIModule::onExitNow)) {
    (void)KT_FAIL(code, "UIModule: the \"exitNow\" handler was not added");
  } else {
    m_exitHandlerAdded = true;
  }
  m_pending = ktPoolNew<GroupList>(m_pools.ui, m_pools.ui);
  m_failed = ktPoolNew<GroupList>(m_pools.ui, m_pools.ui);
  m_loaded = ktPoolNew<GroupList>(m_pools.ui, m_pools.ui);
  KT_FAIL_IF(m_pending == nullptr || m_failed == nullptr || m_loaded == nullptr, KtErr::kNoMemory,
             "UIModule: no room for the group lists");
  for (GroupList* list : {m_pending, m_failed, m_loaded}) (void)list->setCapacity(0, GroupList::kUnbounded);
  KT_FAIL_IF(m_partners.properties == nullptr, KtErr::kMissingObject, "UIModule: no property store");
  // Before the UI system: its data registry registers "UI" through the bridge.
  m_propertyBridge = ktPoolNew<KtUIPropertyBridge>(m_pools.ui, m_pools.ui, m_partners.properties);
  KT_FAIL_IF(m_propertyBridge == nullptr, KtErr::kNoMemory, "UIModule: no room for the property bridge");
  // The UI system is constructed by hand in a block aligned to 16 bytes, so destroyUISystem has to
  // call the destructor itself and then free the block.
  void* block = m_pools.ui->allocateAligned(sizeof(KtUISystem), 16);
  KT_FAIL_IF(block == nullptr, KtErr::kNoMemory, "UIModule: no room for the UI system");
  m_uiSystem = new (block) KtUISystem(this, m_pools.ui, m_pools.renderer);
  if (KtErrorCode code = m_uiSystem->initialise(m_partners.coreRenderer, m_partners.application))
    return KT_FAIL(code, "UIModule: the UI system did not initialise");
  // The factories come before the UI renderer, because registerFactories also makes the text-style
  // manager to which createUIRenderer gives its font sink.
  if (KtErrorCode code = registerFactories()) return code;
  createUIRenderer();
  m_uiSystem->logRegisteredTypes();
  KtUIResolution::detect();
  const KtUIResolutionRecord& r = KtUIResolution::record();
  KtLog::outputArgs("UI", "UI: display class %d (flags 0x%02x, second display %u, slot 1 class %d)\n", r.classOfSlot0,
                    r.flags, r.secondDisplay, r.classOfSlot1);
  // Fading is allowed when there is no config store, and true is also the default handed to the
  // store.
  bool allow = true;
  if (m_partners.config != nullptr) (void)m_partners.config->getBool(kAllowFadingKey, allow, true);  // never fails
  KtUISystem::allowFading = allow;
  return 0;
}

KtErrorCode KtUIModule::registerFactories() {
  KtIAllocPool* pool = m_pools.ui;
  // The package and layout factories are made while m_textStyles is still null, which is fine
  // because their branches of createAsset do not read it. The font and text-style factories do
  // need the manager and are made after it.
  auto make = [&](FactoryIndex index, KtUIAssetFactory::Kind kind) -> KtErrorCode {
    m_factories[index] = ktPoolNew<KtUIAssetFactory>(pool, kind, pool, pool, this, m_textStyles);
    KT_FAIL_IF(m_factories[index] == nullptr, KtErr::kNoMemory, "UIModule: no room for an asset factory");
    return 0;
  };
  auto enrol = [&](FactoryIndex index) -> KtErrorCode {
    // With no registry the factory is kept but not marked as registered. That flag is also what
    // keeps unregisterFactories from using the null registry.
    if (m_partners.registry == nullptr) return 0;
    if (KtErrorCode code = m_partners.registry->registerAssetType(m_factories[index], kCodes[index]))
      return KT_FAIL(code, "UIModule: \"%.4s\" not registered", reinterpret_cast<const char*>(&kCodes[index]));
    m_registered[index] = true;
    return 0;
  };
  if (KtErrorCode code = make(kUIDF, KtUIAssetFactory::kPackage)) return code;
  if (KtErrorCode code = make(kUILD, KtUIAssetFactory::kLayout)) return code;
  if (KtErrorCode code = enrol(kUIDF)) return code;
  m_textStyles = ktPoolNew<KtUITextStyleManager>(pool, this, pool, m_partners.locale);
  KT_FAIL_IF(m_textStyles == nullptr, KtErr::kNoMemory, "UIModule: no room for the text-style manager");
  if (KtErrorCode code = make(kUIFD, KtUIAssetFactory::kFontDatabase)) return code;
  if (KtErrorCode code = make(kUIFM, KtUIAssetFactory::kFontMetadata)) return code;
  for (FactoryIndex index : {kUIFD, kUILD, kUIFM})
    if (KtErrorCode code = enrol(index)) return code;
  if (KtErrorCode code = make(kUITS, KtUIAssetFactory::kTextStyle)) return code;
  if (KtErrorCode code = enrol(kUITS)) return code;
  if (KtErrorCode code = make(kUIXA, KtUIAssetFactory::kAnimDatabase)) return code;
  return enrol(kUIXA);
}

void KtUIModule::unregisterFactories() {
  // The layouts' factory goes last: destroying layouts needs the UI system's node factories.
  for (FactoryIndex index : {kUIDF, kUIFD, kUIFM, kUITS, kUIXA}) {
    // A factory is freed only after the registry has let go of it. A refusal ends the whole call
    // with this factory and the later ones untouched, so the registry is not left pointing at
    // freed memory.
    if (m_registered[index] && m_partners.registry->unregisterAssetType(m_factories[index]) != 0) {
      (void)KT_FAIL(KtErr::kFailed, "UIModule: \"%.4s\" not unregistered", reinterpret_cast<const char*>(&kCodes[index]));
      return;
    }
    m_registered[index] = false;
    if (m_factories[index] != nullptr) ktPoolDelete(m_pools.ui, m_factories[index]);
    m_factories[index] = nullptr;
  }
  // The manager goes after the font and text-style factories, since destroyAsset calls it to
  // remove fonts.
  if (m_textStyles != nullptr) ktPoolDelete(m_pools.ui, m_textStyles);
  m_textStyles = nullptr;
  if (m_registered[kUILD] && m_partners.registry->unregisterAssetType(m_factories[kUILD]) != 0) {
    (void)KT_FAIL(KtErr::kFailed, "UIModule: \"UILD\" not unregistered");
    return;
  }
  m_registered[kUILD] = false;
  if (m_factories[kUILD] != nullptr) ktPoolDelete(m_pools.ui, m_factories[kUILD]);
  m_factories[kUILD] = nullptr;
}

KtErrorCode KtUIModule::updateStep(const KtFrameTime& time) {
  step(time.realDelta);
  return 0;
}

// Groups are polled and cameras set before the update, so the UI system already sees what a group
// callback changed and works with the current view.
void KtUIModule::step(double realDelta) {
  pollGroups();
  updateCameras();
  if (m_uiSystem != nullptr) m_uiSystem->update(realDelta, false);
}

void KtUIModule::pollGroups() {
  if (m_pending == nullptr) return;
  // The index moves on only past a request that is still pending. After a removal the same index
  // is looked at again, because another entry may now be there.
  for (uint32_t i = 0; i < m_pending->count();) {
    KtUIGroupRequest* entry = (*m_pending)[i];
    const KtErrorCode status = entry->requests.getStatus();
    if (status == KtErr::kPending) {
      ++i;
      continue;
    }
    // The entry leaves the pending list before its callback runs, so a callback that loads or
    // unloads groups does not meet it there. It is not in the loaded list yet either, so this
    // entry does not make isGroupLoaded true until the callback has returned.
    m_pending->remove(i);
    if (!entry->done.isEmpty()) entry->done(status, entry->name.c_str());
    // A finished entry that the loaded list accepts lives on there. A failed load, or one the list
    // has no room for, goes on to be destroyed, and its callback has already been told the status.
    if (status == 0 && m_loaded->append(entry) == 0) continue;
    if (status == 0) KtLog::outputArgs("UI", "UIModule: no room to keep group %s, forgotten\n", entry->name.c_str());
    destroyEntry(entry);
  }
}

void KtUIModule::updateCameras() {
  KtViewportManagerModule* viewports = m_partners.viewports;
  if (viewports == nullptr || m_uiSystem == nullptr) return;
  for (uint32_t i = 0; i < viewports->getViewportCount(); ++i) {
    const KtViewport& v = *viewports->getViewport(i);
    const float w = v.lens.apertureWidth;
    const float h = v.lens.apertureHeight;
    // The horizontal angle in radians, from half the aperture width over the focal length less its
    // offset. A width of 2 with a difference of 1 gives 2 * atan(1), about 1.571, which is a right
    // angle.
    const float fieldOfView = 2.0f * std::atan(0.5f * w / (v.lens.focalLength - v.lens.focalOffset));
    // The camera field may fill all its bytes without a terminator, so it is copied into a zeroed
    // buffer one byte longer.
    char name[sizeof(v.camera) + 1] = {};
    std::memcpy(name, v.camera, sizeof(v.camera));
    m_uiSystem->setCamera(name, v.rect, fieldOfView, w / h, v.lens.nearClip, v.lens.farClip, v.position, v.rotation);
  }
}

KtErrorCode KtUIModule::synchronise() {
  if (m_uiSystem != nullptr) m_uiSystem->synchronise();
  // Without a UI renderer there is no frame to publish, and that counts as success.
  if (m_uiRenderer == nullptr) return 0;
  // The renderer may come after the UI: its render side is attached at the first sync it exists.
  if (m_renderHook == nullptr && m_partners.renderer == nullptr && m_rendererModule != nullptr)
    m_partners.renderer = m_rendererModule->getRenderer();
  if (m_renderHook == nullptr && m_partners.renderer != nullptr) attachRenderHook();
  // The frame the UI drew goes to the render side; font commands take effect here.
  return m_uiRenderer->publishFrame();
}

// Failure here is not passed to the caller: the module runs on without drawing, and the null
// m_uiRenderer tells synchronise to publish nothing.
void KtUIModule::createUIRenderer() {
  KtIAllocPool* pool = m_pools.renderer != nullptr ? m_pools.renderer : m_pools.ui;
  m_uiRenderer = ktPoolNew<KtUIRenderer>(pool, pool);
  // The object can exist and still report an error in its status. It is then deleted and handled
  // like a failed allocation.
  if (m_uiRenderer != nullptr && m_uiRenderer->getStatus() != 0) {
    ktPoolDelete(pool, m_uiRenderer);
    m_uiRenderer = nullptr;
  }
  if (m_uiRenderer == nullptr) {
    KtLog::outputArgs("UI", "UIModule: no room for the UI renderer's frames; the UI is not drawn\n");
    return;
  }
  m_uiSystem->setGeometrySink(m_uiRenderer);
  if (m_textStyles != nullptr) m_textStyles->setRenderFontSink(m_uiRenderer);
  if (m_partners.renderer != nullptr) attachRenderHook();
}

// Needs both the renderer and the UI renderer to exist; its two callers check this first. The hook
// is kept in m_renderHook, which stops synchronise from attaching a second one.
void KtUIModule::attachRenderHook() {
  KtRenderer* renderer = m_partners.renderer;
  KtIAllocPool* pool = m_pools.renderer != nullptr ? m_pools.renderer : m_pools.ui;
  m_renderHook = ktPoolNew<KtUIRenderHook>(pool, m_uiRenderer, pool, renderer->registry(), renderer->getDevice(),
                                           m_partners.assets);
  if (m_renderHook == nullptr) {
    KtLog::outputArgs("UI", "UIModule: no room for the UI's render side; the UI is not drawn\n");
    // Clearing the renderer makes the next synchronise ask the renderer module for it again, and
    // so try once more to attach the hook.
    m_partners.renderer = nullptr;
    return;
  }
  // a device that discards drawing shows no UI either: the trees are laid out, not drawn
  if (m_uiSystem != nullptr) m_uiSystem->setDrawsGeometry(renderer->drawsScenes());
  // The renderer's names and pipeline may already be built: taken here, and again on rebuilds.
  m_renderHook->registerNames(renderer->nameTables());
  m_renderHook->setPipeline(renderer->getPipeline());
  // A pipeline built before the UI's layers were named draws them from here on.
  if (KtRenderPipeline* pipeline = renderer->getPipeline()) pipeline->refreshTechniqueMasks();
  // A failed start is only logged, and the hook still joins the renderer's frames below.
  if (m_renderHook->start() != 0) KtLog::outputArgs("UI", "UIModule: UI text is not drawn without its buffer\n");
  m_renderHook->setPerformanceTier(uint32_t(KtApplication::performanceTier()));
  KtRnServices* services = renderer->services();
  // The tests stop at the first failure, so the hook is added as a frame participant only once it
  // has been accepted as a plugin.
  if (services == nullptr || services->addPlugin(m_renderHook) != 0 || services->addFrameParticipant(m_renderHook) != 0)
    KtLog::outputArgs("UI", "UIModule: the UI takes no part in the renderer's frames\n");
  m_uiSystem->getGeometryCache()->setResolver(m_renderHook);
  m_uiRenderer->setFontMaterialSource(m_renderHook);
  KtLog::outputArgs("UI", "UIModule: the UI renderer draws into the renderer's UI layers (mask 0x%08x)\n",
                    m_renderHook->getLayerMask());
}

void KtUIModule::destroyUIRenderer() {
  // The pool must be chosen by the same test as in createUIRenderer and attachRenderHook, because
  // each object goes back to the pool it came from. For the same reason m_pools may not be cleared
  // before this runs.
  KtIAllocPool* pool = m_pools.renderer != nullptr ? m_pools.renderer : m_pools.ui;
  if (m_renderHook != nullptr) {
    // The hook is taken out of the renderer's services before it is deleted, so they do not keep a
    // pointer to it.
    if (KtRnServices* services = m_partners.renderer != nullptr ? m_partners.renderer->services() : nullptr) {
      (void)services->removePlugin(m_renderHook);  // 2 when it never got in
      (void)services->removeFrameParticipant(m_renderHook);
    }
    ktPoolDelete(pool, m_renderHook);
  }
  m_renderHook = nullptr;
  // Deleted after the hook, which was built with a pointer to it.
  if (m_uiRenderer != nullptr) ktPoolDelete(pool, m_uiRenderer);
  m_uiRenderer = nullptr;
}

int32_t KtUIModule::onExitNow(KtMessage*) {
  // The message can arrive with no UI system present, for instance after deactivate, which
  // destroys the system but leaves the handler in place.
  if (m_uiSystem != nullptr) m_uiSystem->onExit();
  return 0;
}

// The entry owns the request list that the load reports into, so it has to stay in a list until
// pollGroups sees a final status. A refused group is kept in m_failed and its code is returned
// here; its callback is not called.
KtErrorCode KtUIModule::loadAssetGroup(const char* name, const KtUIGroupCallback& done) {
  KT_FAIL_IF(m_pending == nullptr, KtErr::kMissingObject, "UIModule: not initialised");
  auto* entry = ktPoolNew<KtUIGroupRequest>(m_pools.ui, m_pools.ui);
  KT_FAIL_IF(entry == nullptr, KtErr::kNoMemory, "UIModule: no room for group %s", name);
  entry->name = name;  // cut to 31
  entry->done = done;
  // World control is given the stored name, the same text that the callback and deactivate pass on
  // later.
  const KtErrorCode code = m_partners.worldControl != nullptr
                               ? m_partners.worldControl->loadAssetGroup(entry->name.c_str(), &entry->requests)
                               : KtError::setLast(KtErr::kMissingObject);
  GroupList* list = code != 0 ? m_failed : m_pending;
  if (list->append(entry) != 0) {
    destroyEntry(entry);
    return KT_FAIL(KtErr::kNoMemory, "UIModule: no room to follow group %s", name);
  }
  if (code != 0) return KT_FAIL(code, "UIModule: group %s was refused", name);
  return 0;
}

// Looks through the pending groups before the loaded ones and drops the first match only, so a
// group loaded twice needs two calls. Dropping a pending entry means its callback will not run.
// Groups in m_failed are not searched.
KtErrorCode KtUIModule::unloadAssetGroup(const char* name, KtAsyncRequestList* requests) {
  for (GroupList* list : {m_pending, m_loaded}) {
    if (list == nullptr) continue;
    for (uint32_t i = 0; i < list->count(); ++i) {
      KtUIGroupRequest* entry = (*list)[i];
      if (std::strcmp(entry->name.c_str(), name) != 0) continue;
      list->remove(i);
      // The name is used again after the entry is destroyed, so the caller must not pass the
      // entry's own text.
      destroyEntry(entry);
      return m_partners.worldControl != nullptr ? m_partners.worldControl->unloadAssetGroup(name, requests) : 0;
    }
  }
  return KT_FAIL(KtErr::kFailed, "UIModule: no group %s to unload", name);
}

bool KtUIModule::isGroupLoaded(const char* name) const {
  if (m_loaded == nullptr) return false;
  for (const KtUIGroupRequest* entry : *m_loaded)
    if (std::strcmp(entry->name.c_str(), name) == 0) return true;
  return false;
}

KtErrorCode KtUIModule::registerComponentPool(KtUINodeFactory* factory) {
  KT_FAIL_IF(m_uiSystem == nullptr || m_uiSystem->getNodeFactories() == nullptr, KtErr::kMissingObject,
             "UIModule: no UI system");
  return m_uiSystem->getNodeFactories()->registerFactory(factory);
}

void KtUIModule::startRendering() {
  if (m_uiSystem != nullptr && m_uiSystem->canPrepareRender()) (void)m_uiSystem->prepareRender();
}

KtLanguageTableSet* KtUIModule::getStringTable() {
  return m_partners.locale != nullptr ? m_partners.locale->getTables() : nullptr;
}

// Gives null when there are no tables or no id, so a caller has to be ready for that.
const char* KtUIModule::localise(const char* id) {
  KtLanguageTableSet* tables = getStringTable();
  return tables != nullptr && id != nullptr ? tables->lookupShown(id) : nullptr;
}

KtCaseFoldingTable* KtUIModule::getCaseFolding() {
  return m_partners.locale != nullptr ? m_partners.locale->getCaseFolding() : nullptr;
}

void KtUIModule::debugPrint(float x, float y, const char* format, ...) {
  if (m_debugOsd == nullptr) return;  // no display to print on
  va_list args;
  va_start(args, format);
  m_debugOsd->printAtArgs(x, y, format, args);
  va_end(args);
}

void KtUIModule::destroyEntry(KtUIGroupRequest* entry) { ktPoolDelete(m_pools.ui, entry); }

KtIUIPropertyStore* KtUIModule::getPropertyAccess() { return m_propertyBridge; }

// Both deactivate and shutdown come through here. The pointers are cleared at the end, so a second
// call finds nothing to do.
void KtUIModule::destroyUISystem() {
  if (m_uiSystem != nullptr) {
    m_uiSystem->shutdown();
    m_uiSystem->~KtUISystem();
    ktPoolFree(m_pools.ui, m_uiSystem);
  }
  m_uiSystem = nullptr;
  // After the UI system: its data registry unregisters "UI" through the bridge.
  if (m_propertyBridge != nullptr) ktPoolDelete(m_pools.ui, m_propertyBridge);
  m_propertyBridge = nullptr;
}

// Unloads the followed groups from all three lists, refused ones included, and carries on past
// errors. The last code that is not 0 is returned: codes 0, 5, 0 give 5. The emptied lists and the
// factories stay for shutdown.
KtErrorCode KtUIModule::deactivate() {
  destroyUISystem();
  KtErrorCode result = 0;
  for (GroupList* list : {m_pending, m_loaded, m_failed}) {
    if (list == nullptr) continue;
    for (KtUIGroupRequest* entry : *list) {
      if (m_partners.worldControl != nullptr)
        if (KtErrorCode code = m_partners.worldControl->unloadAssetGroup(entry->name.c_str(), nullptr)) result = code;
      destroyEntry(entry);
    }
    // The entries are already destroyed, so the list is emptied to keep shutdown from freeing them
    // a second time.
    list->clear();
  }
  return result;
}

KtErrorCode KtUIModule::shutdown() {
  // The pools are cleared at the end of this method, so a repeated call, such as the destructor's
  // after an explicit shutdown, returns at once.
  if (m_pools.ui == nullptr) return 0;
  // The factories go while the UI system is still alive, because destroyAsset calls into it to
  // unload screens, layouts and animations.
  unregisterFactories();
  destroyUISystem();
  // Last: the fonts and the geometry items went with the factories and the UI system.
  destroyUIRenderer();
  // The entries are only freed here; unlike deactivate, this does not ask world control to unload
  // their groups.
  for (GroupList* list : {m_pending, m_loaded, m_failed}) {
    if (list == nullptr) continue;
    for (KtUIGroupRequest* entry : *list) destroyEntry(entry);
    ktPoolDelete(m_pools.ui, list);
  }
  m_pending = m_loaded = m_failed = nullptr;
  if (m_exitHandlerAdded) {
    if (KtMessageTarget* target = KtMessageTarget::fromHandle(m_worldMessages))
      target->removeHandler("exitNow", KtMessageHandler::fromMember(this, &KtUIModule::onExitNow));
    else
      (void)KT_FAIL(KtErr::kFailed, "UIModule: \"WorldMessages\" no longer accepts");
    m_exitHandlerAdded = false;
  }
  // The handle is needed until now, because the message target above is looked up through it.
  if (m_worldMessages != nullptr) ktPoolDelete(m_pools.ui, m_worldMessages);
  m_worldMessages = nullptr;
  // Reset only while it is still this module's pool, so an allocator set by someone else in the
  // meantime is left alone.
  if (KtSharedString::getAllocator() == m_pools.string) KtSharedString::setAllocator(nullptr);
  m_pools = Pools{};
  return 0;
}

KtErrorCode KtUIRendererFenceModule::resolveModules(KtModuleSystem* system) {
  m_uiModule = ktFindModule<KtUIModule>(system, "UIModule");
  KT_FAIL_IF(m_uiModule == nullptr, KtErr::kInvalid, "UIRendererFence: no \"UIModule\" module");
  return 0;
}

KtErrorCode KtUIRendererFenceModule::update(const KtFrameTime& time) {
  // The UI system is asked for on each update and not stored, since deactivate destroys it while
  // this module may still hold the UI module. With no system there is nothing to render, and the
  // update still succeeds.
  KtUISystem* ui = m_uiModule != nullptr ? m_uiModule->getUISystem() : nullptr;
  if (ui != nullptr) ui->render(time.realDelta);
  return 0;
}
