// The renderer module: set-up and shutdown, asset types, the per-frame pass and the scene life cycle.
#include "world/render/kt_renderer_module.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_system.h"
#include "render/kt_render_pipeline.h"
#include "platform/host/kt_device.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_resource_pack.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"
#include "base/jobs/kt_worker_map.h"
#include "render/kt_rn_vram_budgets.h"
#include "render/particles/kt_rn_particle_pack_format.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_particle_live_edit_source.h"
#include "render/particles/kt_rn_particle_plugin.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/bundle/kt_dst_section_allocator.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_properties_module.h"
#include "world/kt_property_thread_queue.h"
#include "world/devtools/kt_pfx_live_edit_manager.h"
#include "world/devtools/kt_pfx_live_editor.h"
#include "world/kt_world_object_module.h"
#include "world/loading/kt_input_module_base.h"
#include "world/render/kt_core_renderer_module.h"
#include "world/render/kt_gi_asset.h"
#include "world/render/kt_hierarchical_model_asset.h"
#include "world/render/kt_renderer_asset_factory.h"
#include "render/resources/kt_rn_pvs_resource.h"
#include "render/shadows/kt_rn_shadow_system.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_component_factories.h"
#include "world/render/standin/kt_render_proxies.h"
#include "world/render/kt_renderer_fence_module.h"
#include "world/render/kt_render_file_reader.h"
#include "world/render/kt_renderer_readouts.h"
#include "world/render/kt_renderer_scene_script.h"
#include "world/render/kt_renderer_script_host.h"
#include "world/render/kt_renderer_vram_counter.h"
#include "world/render/kt_scene_settings_reader.h"
#include "world/render/standin/kt_render_command_recorder.h"
#include "world/video/kt_video_module.h"

#include <cstring>

// Builds the renderer and everything around it from a Setup record, then drives it once per update
// and takes it down in reverse dependency order. Other modules, asset callbacks and screen events
// mostly leave flags behind, and updateStep acts on them at fixed points between pumping the
// section queues and drawing the frame. resolveModules has to run before initialise, which gathers
// pools, stores and the device and hands them to initialiseWith. A scene settings asset drives the
// scene: its creation leads to setUpScene, its unplugging to tearDownScene. The pipeline itself is
// declared by a script, which is run again when the display changes.
KT_DEFINE_TYPE(KtRendererModule, "RendererModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtRendererModule);

namespace {
// The queue is added to the property store under this name and publishProperties binds its
// callbacks to the same name; the two must agree.
constexpr const char* kRenderThread = "render-thread";
constexpr uint32_t kRenderQueueSize = 4096;
// Shared by the "vram" and "rnsy" queues, which each get this size of 128 KiB.
constexpr uint32_t kSectionQueueBytes = 0x20000;
constexpr const char* kStandInSceneSettings = "renderer_scripts/scene_settings.rend";
// Each of the two section queues gets this budget for itself.
constexpr float kSectionBudgetMs = 15.0f;

// Takes exactly four characters and the terminator, so a literal of another length does not
// compile. The bytes are copied in order: "GIAS" becomes 0x53414947 on a little-endian machine.
KtAssetTypeCode typeCode(const char (&text)[5]) {
  KtAssetTypeCode code = 0;
  std::memcpy(&code, text, 4);
  return code;
}

// Modules whose classes live above the engine are known by their type's short name.
KtModule* findByTypeName(KtModuleSystem* system, const char* name, const char* typeName) {
  // The name only finds a candidate; its type records decide whether it is accepted.
  KtModule* module = system->findModule(name);
  if (module == nullptr) return nullptr;
  // A game's module may derive from the named class: any record of its chain counts.
  for (const KtObjectTypeInfo* type = module->getType(); type != nullptr && type->parent != nullptr;
       type = type->parent)
    if (std::strncmp(type->shortName, typeName, 16) == 0) return module;
  // A module with the right name but an unrelated type counts as absent. The walk ends before the
  // root record, the one without a parent, so the root's name never matches.
  return nullptr;
}
} // namespace

// The overlay the renderer draws over its frame: the core renderer's debug text and quads.
class KtRendererModule::OverlayHook final : public KtRendererOverlayHook {
public:
  // Created only when there is a device, and handed to the renderer through its parameters.
  explicit OverlayHook(KtRendererModule& module) : m_module(module) {}
  // m_core is optional in resolveModules, so the state follows whether it was found: 1 with a core
  // renderer, 0 without.
  int32_t getState() override { return m_module.m_core != nullptr ? 1 : 0; }
  void prepare() override {}
  // Runs inside the renderer's pass, where the view's matrix is known; the module passes it on to
  // the read-outs and the pass drawers.
  void drawInPass(KtGfx* device, const KtMatrix4& viewProjection) override { m_module.drawInPass(device, viewProjection); }
  void drawOverlay(KtGfx* device) override { m_module.drawOverlays(device); }

private:
  // A plain reference: the module deletes the hook in destroyRenderer, after the renderer that
  // calls it.
  KtRendererModule& m_module;
};

KtRendererModule::KtRendererModule() = default;

// destructor: nobody is left to hear the code
KtRendererModule::~KtRendererModule() { (void)shutdown(); }

// Looks up every module even after one is missing, so all pointers are set in one go. The first
// missing required module decides the code: without "InputSystem" and "Properties", the result is
// the input module's error.
KtErrorCode KtRendererModule::resolveModules(KtModuleSystem* system) {
  KtErrorCode code = 0;
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  if (m_application == nullptr) code = KT_FAIL(KtErr::kInvalid, "RendererModule: no \"Application\" module");
  m_input = ktFindModule<KtInputModuleBase>(system, "InputSystem");
  if (m_input == nullptr && code == 0) code = KT_FAIL(KtErr::kInvalid, "RendererModule: no \"InputSystem\" module");
  m_fenceModule = ktFindModule<KtRendererFenceModule>(system, "RendererFence");
  if (m_fenceModule == nullptr && code == 0)
    code = KT_FAIL(KtErr::kInvalid, "RendererModule: no \"RendererFence\" module");
  m_properties = ktFindModule<KtPropertiesModule>(system, "Properties");
  if (m_properties == nullptr && code == 0) code = KT_FAIL(KtErr::kInvalid, "RendererModule: no \"Properties\" module");
  m_worldObjects = ktFindModule<KtWorldObjectModule>(system, "WorldObjects");
  if (m_worldObjects == nullptr && code == 0)
    code = KT_FAIL(KtErr::kInvalid, "RendererModule: no \"WorldObjects\" module");
  // From here on the modules are optional: a null is accepted and tested where the pointer is
  // used.
  m_core = ktFindModule<KtCoreRendererModule>(system, "CoreRenderer");
  m_video = ktFindModule<KtVideoModule>(system, "VideoModule");
  m_ui = findByTypeName(system, "UIModule", "UIModule");
  return code;
}

// Relies on resolveModules having found the application, whose pointer is used here without a
// test.
KtErrorCode KtRendererModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  Setup setup;
  // This is the one pool that must exist, as the module's own objects come from it. It also proves
  // that maps is not null for the two lookups that follow.
  setup.pool = maps != nullptr ? maps->findPool("RENDER", "VYR_RENDERER") : nullptr;
  KT_FAIL_IF(setup.pool == nullptr, KtErr::kMissingObject, "RendererModule: no pool VYR_RENDERER in map RENDER");
  // Not checked here: without this pool, createRenderer gives the registry the main pool in its
  // place.
  setup.scbPool = maps->findPool("RENDER", "VYR_SCB");
  setup.stagingPool = maps->findPool("RENDER", "VYR_RESOURCE_STAGING");
  setup.config = m_application->getConfigStore();
  setup.storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  KtGameObjectBuilderModule* builder = m_worldObjects != nullptr ? m_worldObjects->getBuilder() : nullptr;
  setup.definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  setup.properties = m_properties != nullptr ? m_properties->getPropertyStore() : nullptr;
  // Becomes the renderer's frame-end signal in createRenderer, if there is a device.
  setup.fence = m_fenceModule != nullptr ? &m_fenceModule->getSignal() : nullptr;
  setup.connection = m_application->getDnetConnection();
  // the application's graphics system is the gfx area's; a stub stands in for it in tests
  if (auto* gfx = dynamic_cast<KtGfxSystem*>(m_application->getGfxDevice())) setup.device = gfx->getDevice();
  // The screen's size where a device draws on one; headless keeps the defaults.
  if (KtGfxBackBuffer* back = setup.device != nullptr ? setup.device->getBackBuffer(0) : nullptr;
      back != nullptr && back->getWidth() > 0 && back->getHeight() > 0) {
    // Both sizes were tested to be above zero, so the casts to unsigned lose nothing.
    setup.backBufferWidth = uint32_t(back->getWidth());
    setup.backBufferHeight = uint32_t(back->getHeight());
  }
  // The screen listener is added only after this succeeds, so no event reaches a module that
  // failed to build.
  if (KtErrorCode code = initialiseWith(setup)) return code;
  if (KtApplication* app = KtApplication::get()) {
    // without the listener the pipeline keeps the sizes it was built with
    (void)app->addScreenChangeListener(
        KtApplication::ScreenListener::fromMember(this, &KtRendererModule::onScreenChangeEvent));
  }
  return 0;
}

// The steps build on each other: the renderer comes before the live editor and the asset types,
// which use its registry and plug-in, and the script objects come before the pipeline start at the
// end, which runs a script. Any error code ends the sequence at that step.
KtErrorCode KtRendererModule::initialiseWith(const Setup& setup) {
  m_setup = setup;
  // A registry given in the setup wins; otherwise the storage system's is used. With neither,
  // registerAssetTypes does nothing.
  if (m_setup.registry == nullptr && setup.storage != nullptr) m_setup.registry = setup.storage->getAssetTypeRegistry();
  KtIAllocPool* pool = setup.pool;
  KtConfigStore* config = setup.config;
  bool dumpCsv = false;
  if (config != nullptr) (void)config->getBool("Debug.dumpMemoryCSV", dumpCsv, false);  // missing keeps false
  m_readouts = ktPoolNew<KtRendererReadouts>(pool);
  m_budgets = ktPoolNew<KtRnVramBudgets>(pool);
  KT_FAIL_IF(m_budgets == nullptr || m_readouts == nullptr, KtErr::kNoMemory,
             "RendererModule: no room for the VRAM budgets and read-outs");
  m_readouts->initialise(pool, setup.scbPool, setup.backBufferWidth, setup.backBufferHeight);
  m_budgets->setAllocator(pool, 256);
  // The read-outs and the VRAM counter work on the same budgets object, so what the counter
  // records there is what the read-outs have to show.
  m_readouts->setBudgets(m_budgets);
  if (setup.storage != nullptr && setup.storage->getStorageManager() != nullptr) {
    // A budget file that can't be loaded is only logged; set-up goes on.
    if (KtErrorCode code = ktRnLoadVramBudgets(*m_budgets, *setup.storage->getStorageManager(), "vram_budgets.xml"))
      KtLog::outputArgs("ENGINE", "RendererModule: vram_budgets.xml not loaded (code %d)\n", code);
    else
      KtLog::outputArgs("ENGINE", "RendererModule: %u VRAM budgets\n", m_budgets->getGroupCount());
  }
  // 1920 by 1080 gives about 1.78. A height of zero gives 1 instead of a division by zero.
  m_aspect = setup.backBufferHeight != 0 ? static_cast<float>(setup.backBufferWidth) / setup.backBufferHeight : 1.0f;
  if (KtErrorCode code = createRenderer()) return code;
  // Has to follow createRenderer, which decides whether there is a particle plug-in to edit.
  if (KtErrorCode code = startPfxLiveEdit()) return code;
  m_scripts = ktPoolNew<KtRendererScriptHost>(pool, pool,
                                              setup.storage != nullptr ? setup.storage->getStorageManager() : nullptr);
  m_sceneScript = ktPoolNew<KtRendererSceneScript>(pool);
  KT_FAIL_IF(m_scripts == nullptr || m_sceneScript == nullptr, KtErr::kNoMemory,
             "RendererModule: no room for the script host");
  // Without a storage system there are no queues, allocators or counter, and their pointers stay
  // null; updateStep and shutdown test for that.
  if (setup.storage != nullptr) {
    // the device kinds take their bytes from the registry's staging memory, when it has some
    if (m_registry != nullptr && m_registry->hasStaging())
      m_vramAllocator = ktPoolNew<KtRnStagingSectionAllocator>(pool, m_registry);
    else
      m_vramAllocator = ktPoolNew<KtDSTGeneralSectionAllocator>(pool, pool);
    // The "rnsy" sections take ordinary pool memory in either case.
    m_rnsyAllocator = ktPoolNew<KtDSTGeneralSectionAllocator>(pool, pool);
    KT_FAIL_IF(m_vramAllocator == nullptr || m_rnsyAllocator == nullptr, KtErr::kNoMemory,
               "RendererModule: no room for the section allocators");
    m_vramQueue = setup.storage->createSectionQueue(pool, "vram", m_vramAllocator, kSectionQueueBytes, kSectionBudgetMs);
    m_rnsyQueue = setup.storage->createSectionQueue(pool, "rnsy", m_rnsyAllocator, kSectionQueueBytes, kSectionBudgetMs);
    KT_FAIL_IF(m_vramQueue == nullptr || m_rnsyQueue == nullptr, KtErr::kNoMemory,
               "RendererModule: no room for the section queues");
    m_vramCounter = ktPoolNew<KtRendererVramCounter>(pool, pool, *m_budgets);
    KT_FAIL_IF(m_vramCounter == nullptr, KtErr::kNoMemory, "RendererModule: no room for the VRAM counter");
    // The queue keeps calling the counter from now on, so the counter may be deleted only after
    // the queue.
    m_vramQueue->setObserver(m_vramCounter);
    KtLog::outputArgs("ENGINE", "RendererModule: section queues \"vram\" and \"rnsy\" made\n");
  }
  // Comes after createRenderer because the resource factory lists the registry's kinds and fails
  // if there are none.
  if (KtErrorCode code = registerAssetTypes()) return code;
  if (config != nullptr) {
    // missing keys keep their defaults
    (void)config->getBool("DebugDraw.enabled", m_debugDrawing, false);
    (void)config->getBool("Renderer.PFX.debugInfo", m_pfxDebugInfo, false);
    (void)config->getBool("Renderer.PFX.debugWireframe", m_pfxWireframe, false);
  }
  registerCommands();
  createDebugOptions();
  if (setup.properties != nullptr) {
    // The store knows only the threads it was given: the render side's queue is added here so
    // the debug booleans can be published on it.
    auto* queue = ktPoolNew<KtPropertyThreadQueue>(pool, pool, kRenderQueueSize);
    if (queue != nullptr && queue->isValid() && setup.properties->addThread(queue, kRenderThread) == 0) {
      // From here the store owns the queue. The pointer is kept so that updateStep can swap and
      // flush it.
      m_renderQueue = queue;
    } else if (queue != nullptr && !queue->isValid()) {
      // An invalid queue was never offered to the store, as the test above stops before addThread,
      // so it is still ours to delete.
      ktPoolDelete(pool, queue);
    }
    // the debug booleans are published when first asked for; without them the renderer works on
    if (KtErrorCode code = setup.properties->registerObject(this, "Render"))
      KtLog::outputArgs("ENGINE", "RendererModule: \"Render\" not registered (code %d)\n", code);
  }
  uint32_t maxModels = 1024;
  if (config != nullptr) (void)config->getUnsigned("Renderer.maxModels", maxModels, 1024);  // missing keeps 1024
  // Needs the command channel, which exists only once the renderer does.
  if (KtErrorCode code = registerComponentFactories(maxModels)) return code;
  // with a device the stand-in pipeline draws from the first frame, with the data's settings
  if (m_setup.device != nullptr && m_setup.storage != nullptr && m_setup.storage->getStorageManager() != nullptr)
    readStandInSceneSettings(*m_setup.storage->getStorageManager());
  // Last, since it runs the set-up script and may load packs. Without a device the pipeline waits
  // for the first setUpScene.
  if (m_setup.device != nullptr) startPipeline();
  return 0;
}

KtErrorCode KtRendererModule::startPfxLiveEdit() {
  KtIAllocPool* pool = m_setup.pool;
  KtConfigStore* config = m_setup.config;
  // Edits of loaded packs' effects reach the plug-in's templates through the source; without a
  // plug-in (a recording render side) the editor has no context and stays inactive.
  if (m_particles != nullptr) {
    // The source edits the plug-in's templates, so it is made only when there is a plug-in. The
    // context takes the plug-in's own limits, so it has room for as many effects and emitters.
    m_pfxSource = ktPoolNew<KtRnParticleLiveEditSource>(pool, *m_particles, m_registry, pool);
    m_pfxContext = ktPoolNew<KtPfxParticleContext>(pool, pool, m_particles->limits().maxEffects,
                                                   m_particles->limits().maxEmitters);
    KT_FAIL_IF(m_pfxSource == nullptr || m_pfxContext == nullptr, KtErr::kNoMemory,
               "RendererModule: no room for the particle live editor's context");
    m_pfxContext->setSource(m_pfxSource);
  }
  // Editor and manager are made in either case; without a plug-in the editor gets a null source
  // and begin is skipped.
  m_pfxEditor = ktPoolNew<KtPfxLiveEditor>(pool, pool, m_pfxSource, config);
  m_pfxLiveEdit = ktPoolNew<KtPfxLiveEditManager>(pool, config);
  KT_FAIL_IF(m_pfxEditor == nullptr || m_pfxLiveEdit == nullptr, KtErr::kNoMemory,
             "RendererModule: no room for the particle live editor");
  if (m_pfxContext != nullptr)
    if (KtErrorCode code = m_pfxEditor->begin(m_pfxContext)) return code;
  // Defaults for the live-edit connection: 16 message types, 256 KiB for sending and 128 KiB for
  // receiving.
  uint32_t maxMsgTypes = 16;
  uint32_t sendBufferSize = 0x40000;
  uint32_t recvBufferSize = 0x20000;
  if (config != nullptr) {
    // missing keys keep their defaults
    (void)config->getUnsigned("Renderer.PFX.LiveEdit.maxMsgTypes", maxMsgTypes, 16);
    (void)config->getUnsigned("Renderer.PFX.LiveEdit.sendBufferSize", sendBufferSize, 0x40000);  // missing is fine
    (void)config->getUnsigned("Renderer.PFX.LiveEdit.recvBufferSize", recvBufferSize, 0x20000);  // missing is fine
  }
  // The manager is started last, when the editor it is handed has begun on its context.
  return m_pfxLiveEdit->initialise(pool, m_setup.connection, maxMsgTypes, sendBufferSize, recvBufferSize, m_pfxEditor);
}

// Undoes startPfxLiveEdit from the outside in: the manager uses the editor, the editor the
// context, and the context the source. It must run while the particle plug-in still exists,
// because the source refers to it.
void KtRendererModule::stopPfxLiveEdit() {
  if (m_pfxLiveEdit != nullptr) m_pfxLiveEdit->shutdown();
  if (m_pfxEditor != nullptr) m_pfxEditor->end();
  ktPoolDelete(m_setup.pool, m_pfxLiveEdit);
  ktPoolDelete(m_setup.pool, m_pfxEditor);
  // after the editor, which lets go of the mirrors and the preview's instance
  ktPoolDelete(m_setup.pool, m_pfxContext);
  ktPoolDelete(m_setup.pool, m_pfxSource);
  m_pfxLiveEdit = nullptr;
  m_pfxEditor = nullptr;
  m_pfxContext = nullptr;
  m_pfxSource = nullptr;
}

// Each factory is stored in its member before it is registered, so unregisterAssetTypes can clear
// up after a failure half-way.
KtErrorCode KtRendererModule::registerAssetTypes() {
  KtDSTAssetTypeRegistry* registry = m_setup.registry;
  // Having no type registry is not an error: the renderer then works without loadable assets.
  if (registry == nullptr) return 0;
  KtIAllocPool* pool = m_setup.pool;
  uint32_t blocks = KtRendererAssetFactory::kDefaultBlockCount;
  if (m_setup.config != nullptr)
    (void)m_setup.config->getUnsigned("Renderer.Resource.maxAssetBuffer", blocks, KtRendererAssetFactory::kDefaultBlockCount);
  // The factory keeps the resource registry's pointer, so it has to go before destroyRenderer
  // deletes the registry.
  m_resourceFactory = ktPoolNew<KtRendererAssetFactory>(pool, pool, pool, m_registry, blocks);
  KT_FAIL_IF(m_resourceFactory == nullptr, KtErr::kNoMemory, "RendererModule: no room for the asset factory");
  if (KtErrorCode code = m_resourceFactory->registerTypes(*registry)) return code;
  m_giFactory = ktPoolNew<KtGIAssetFactory>(pool, pool, pool, m_setup.device, m_registry);
  KT_FAIL_IF(m_giFactory == nullptr, KtErr::kNoMemory, "RendererModule: no room for the GIAS factory");
  if (KtErrorCode code = registry->registerAssetType(m_giFactory, typeCode("GIAS"))) return code;
  m_gmdhFactory = ktPoolNew<KtHierarchicalModelAssetFactory>(pool, pool);
  KT_FAIL_IF(m_gmdhFactory == nullptr, KtErr::kNoMemory, "RendererModule: no room for the GMDH factory");
  if (KtErrorCode code = registry->registerAssetType(m_gmdhFactory, typeCode("GMDH"))) return code;
  // This factory also gets the module itself, because scene settings are reported to it rather
  // than turned into a resource.
  m_sceneFactory = ktPoolNew<KtSceneSettingsAssetFactory>(pool, *this, pool);
  KT_FAIL_IF(m_sceneFactory == nullptr, KtErr::kNoMemory, "RendererModule: no room for the REND factory");
  return registry->registerAssetType(m_sceneFactory, typeCode("REND"));
}

// All four factories are unregistered before the first is deleted, so the type registry never
// refers to a destroyed factory in between. Null entries are those a failed set-up never reached.
void KtRendererModule::unregisterAssetTypes() {
  KtDSTAssetTypeRegistry* registry = m_setup.registry;
  KtIAllocPool* pool = m_setup.pool;
  KtDSTAssetFactory* factories[4] = {m_resourceFactory, m_giFactory, m_gmdhFactory, m_sceneFactory};
  for (KtDSTAssetFactory* factory : factories) {
    if (factory == nullptr) continue;
    if (registry != nullptr) (void)registry->unregisterAssetType(factory);  // not registered is fine
  }
  if (m_resourceFactory != nullptr) ktPoolDelete(pool, m_resourceFactory);
  if (m_giFactory != nullptr) ktPoolDelete(pool, m_giFactory);
  if (m_gmdhFactory != nullptr) ktPoolDelete(pool, m_gmdhFactory);
  if (m_sceneFactory != nullptr) ktPoolDelete(pool, m_sceneFactory);
  // Cleared so that a second call finds nothing to do.
  m_resourceFactory = nullptr;
  m_giFactory = nullptr;
  m_gmdhFactory = nullptr;
  m_sceneFactory = nullptr;
}

KtErrorCode KtRendererModule::registerComponentFactories(uint32_t maxModels) {
  if (m_setup.definitions == nullptr) {
    KtLog::outputArgs("ENGINE", "RendererModule: no game-object definitions; no render components\n");
    return 0;
  }
  // Set before the call, so that a registration that fails half-way is still undone by
  // unregisterComponentFactories.
  m_registeredFactories = true;
  if (KtErrorCode code = KtRenderComponentFactories::registerAll(*m_setup.definitions, m_setup.pool, maxModels,
                                                                 *getChannel()))
    return code;
  // model components draw the model resources their identifiers name
  if (KtModelComponentFactory* models = KtModelComponent::getFactory()) models->resources = m_registry;
  // Both model factories are given the same registry, and only after registerAll, before which
  // getFactory may have nothing to return.
  if (KtMultiModelComponentFactory* models = KtMultiModelComponent::getFactory()) models->resources = m_registry;
  return 0;
}

void KtRendererModule::unregisterComponentFactories() {
  // The flag also guards the definitions pointer, as it is set only after that pointer was found
  // not null.
  if (!m_registeredFactories) return;
  KtRenderComponentFactories::unregisterAll(m_setup.definitions);
  m_registeredFactories = false;
}

KtErrorCode KtRendererModule::publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) {
  // The callbacks are registered first because publishing a value needs the number its callback
  // got. Both are bound to the render-side queue, which updateStep swaps and flushes.
  const uint32_t debugRender = store.registerCallback(
      path, "debugRender", KtDelegate<void()>::fromMember(this, &KtRendererModule::reevaluateDebugDrawing),
      kRenderThread);
  const uint32_t lodVisualiser =
      store.registerCallback(path, "lodVisualiserRender",
                             KtDelegate<void()>::fromMember(this, &KtRendererModule::onLodVisualiser), kRenderThread);
  KtErrorCode code =
      store.publishValueWithCallback(path, "debugRender", &m_debugRender, 1, debugRender, kRenderThread);
  const KtErrorCode second =
      store.publishValueWithCallback(path, "lodVisualiser", &m_lodVisualiser, 1, lodVisualiser, kRenderThread);
  // The second value is published even if the first fails; the first error is the one returned.
  return code != 0 ? code : second;
}

// The order is deliberate: finished sections and property changes come in first, then scene and
// display changes, then the registry's update, and the frame is drawn last from the resulting
// state.
KtErrorCode KtRendererModule::updateStep(const KtFrameTime& time) {
  if (m_renderer == nullptr) return 0;
  if (m_pfxLiveEdit != nullptr) m_pfxLiveEdit->update();
  // These updates can finish assets, whose factories then set the flags that are tested further
  // down in the same step.
  if (m_rnsyQueue != nullptr) m_rnsyQueue->update();
  if (m_vramQueue != nullptr) m_vramQueue->update();
  if (m_renderQueue != nullptr) {
    // Swap first, then flush, so that what was queued since the last update is handled in this
    // one.
    m_renderQueue->swap();
    m_renderQueue->flush();
  }
  // Before drawing, since it copies the debug switches into the renderer for this frame.
  debugPass();
  // Loaded alone sets a scene up, unplugged alone tears one down, and equal flags start neither.
  if (m_unplugged != m_loaded) {
    if (m_loaded)
      setUpScene();
    else if (m_unplugged)
      tearDownScene();
  }
  // A set-up just above may have started the pipeline and already applied the change, which clears
  // the flag; the pipeline script then doesn't run twice.
  if (m_screenChangePending && m_renderer->isStarted()) applyScreenChange();
  if (m_sceneListPending) {
    // Done here and not in setSceneList, so the choice changes between frames and after any
    // set-up.
    m_renderer->selectSceneList(m_pendingSceneList);
    m_sceneListPending = false;
  }
  // Runs with or without a device: resource work goes on even where nothing is drawn.
  m_registry->update();
  if (m_setup.device != nullptr) {
    // Set before renderFrame so that the particles move by the same game time as the frame that
    // shows them.
    if (m_particles != nullptr) m_particles->setFrameTime(float(time.gameDelta));
    m_renderer->renderFrame(time.realDelta, time.gameDelta);
    logFrame();
    logVisibility();
  }
  return 0;
}

void KtRendererModule::logVisibility() {
  if (!KtLog::frameTraces()) return;  // a line every frame: only when asked for
  // Without a current visibility resource there are no cells to report.
  if (m_registry == nullptr || KtRnPVSResource::findCurrent(*m_registry) == nullptr) return;
  const KtRenderPipelineCamera* camera = m_renderer->getPipeline()->findCamera("camera0");
  if (camera == nullptr) return;
  // The fourth column of the camera's world matrix is its position.
  const KtVector4& at = camera->world.col[3];
  if (const KtRnPVSCell* cell = m_renderer->findVisibilityCell(at))
    KtLog::outputArgs("RENDER", "pvs: camera0 at (%.1f, %.1f, %.1f) in cell %u\n", at.x, at.y, at.z, cell->index);
  else
    KtLog::outputArgs("RENDER", "pvs: camera0 at (%.1f, %.1f, %.1f) in no cell\n", at.x, at.y, at.z);
}

void KtRendererModule::logFrame() {
  // The first frame tells what the pipeline draws; later counts move with the camera every frame,
  // a trace only when asked for.
  if (!KtLog::frameTraces() && m_renderer->frameCount() > 1) return;
  const KtRendererFrameStatistics& frame = m_renderer->frameStatistics();
  // The array is sized by one constant and the loops are bounded by the other, so a mismatch would
  // write past its end.
  static_assert(kLoggedViews == KtRendererFrameStatistics::kMaxScenes);
  // Three totals, then a pair for each view: view 0 fills entries 3 and 4, view 1 entries 5 and 6.
  // Entries of unused views stay zero, so the comparison below never sees stray values.
  uint32_t counts[3 + 2 * kLoggedViews] = {frame.sceneCount, frame.callbackScenes, frame.viewCount};
  for (uint32_t v = 0; v < frame.viewCount && v < KtRendererFrameStatistics::kMaxScenes; ++v) {
    counts[3 + 2 * v] = frame.views[v].models;
    counts[4 + 2 * v] = frame.views[v].items;
  }
  // A frame with the same counts as the last one logged prints nothing, which keeps a still camera
  // quiet even with traces on.
  if (std::memcmp(counts, m_loggedCounts, sizeof(counts)) == 0) return;
  std::memcpy(m_loggedCounts, counts, sizeof(counts));
  KtLog::outputArgs("RENDER", "frame %u: %u scenes drawn, %u callback scenes, %u views, %u viewpoints, %u draw items\n",
                    m_renderer->frameCount(), frame.sceneCount, frame.callbackScenes, frame.viewCount,
                    frame.viewpointCount, frame.items);
  // The total may be larger than the number of records kept, so both limits are tested.
  for (uint32_t i = 0; i < frame.sceneCount && i < KtRendererFrameStatistics::kMaxScenes; ++i) {
    const KtRendererFrameStatistics::Scene& scene = frame.scenes[i];
    KtLog::outputArgs("RENDER", "  scene %s: camera %s at (%.2f, %.2f, %.2f), %u lights, %s sun\n", scene.name,
                      scene.camera, scene.eye[0], scene.eye[1], scene.eye[2], scene.lights,
                      scene.sun ? "its own" : "the default");
  }
  for (uint32_t v = 0; v < frame.viewCount && v < KtRendererFrameStatistics::kMaxScenes; ++v)
    KtLog::outputArgs("RENDER", "  view %u: %u visible models, %u draw items\n", v, frame.views[v].models,
                      frame.views[v].items);
}

// May be called for every scene: it returns at once if the renderer already runs, so a second
// scene only brings new settings.
void KtRendererModule::startPipeline() {
  if (m_renderer->isStarted()) return;
  KtStorageManager* storage = m_setup.storage != nullptr ? m_setup.storage->getStorageManager() : nullptr;
  // the names first: the pipeline's techniques take their layer bits when they are made
  m_renderer->registerNames();
  if (!m_pipelineDeclared && storage != nullptr) {
    // Keeps the script from declaring the same pipeline twice. tearDownScene clears it when it
    // gives the targets up, and the next call then declares them again.
    m_pipelineDeclared = true;
    loadRendererResources(*storage);  // before the pipeline makes its post-process instances
    if (KtErrorCode code = declarePipeline()) {
      // a half-declared pipeline is not drawn: it stays unfinalised until the next set-up
      KtLog::warning("ENGINE", "RendererModule: scene_setup.lua failed (code %d); the pipeline is not finalised\n",
                        code);
      return;
    }
  }
  m_renderer->declarePipelineLayers();
  // A failed start is logged and not returned; the callers go on, and whoever depends on it asks
  // isStarted.
  if (KtErrorCode code = m_renderer->start()) KtLog::outputArgs("ENGINE", "RendererModule: renderer not started (code %d)\n", code);
  // A display change that came before the first build is replayed now that its targets exist.
  if (m_renderer->isStarted() && m_screenChangePending) applyScreenChange();
}

void KtRendererModule::readStandInSceneSettings(KtStorageManager& storage) {
  char* data = nullptr;
  uint32_t size = 0;
  // On success the text is a block from the setup's pool, which has to go back to that same pool.
  if (ktRenderReadWholeFile(storage, kStandInSceneSettings, m_setup.pool, data, size) != 0) {
    KtLog::outputArgs("RENDER", "RendererModule: no %s; the scene has no settings\n", kStandInSceneSettings);
    return;
  }
  KtSceneSettings settings;
  const KtErrorCode code = KtSceneSettingsReader::read(data, size, "ios", settings);
  // The text is freed before the settings are applied, so nothing in the record may point into it.
  ktPoolFree(m_setup.pool, data);
  // a refused table leaves the record cleared, as a settings asset's would
  m_renderer->applySceneSettings(settings);
  KtLog::outputArgs("RENDER", "RendererModule: %s read (code %d): %u spot and %u cascade shadows\n",
                    kStandInSceneSettings, code, settings.count8, settings.count28);
}

// The sample particle pack under the id the effects name it by, after the particle materials it
// names: a pack resolves its materials when it loads, so they come first.
void KtRendererModule::loadParticlePack(KtStorageManager& storage) {
  char* data = nullptr;
  uint32_t size = 0;
  // The plug-in registers the factory for particle packs, so without it there is no point in
  // reading the files.
  if (m_particles == nullptr) return;
  // Materials that are missing or fail to load don't stop the function: the particle pack is still
  // tried, and its own result is logged.
  if (ktRenderReadWholeFile(storage, "materials/particle_materials.pack", m_setup.pool, data, size) == 0) {
    uint32_t made = 0;
    const KtErrorCode code = ktRnLoadResourcePack(*m_registry, reinterpret_cast<const uint8_t*>(data), size,
                                                  kRnParticleMaterialFirstId, &made);
    ktPoolFree(m_setup.pool, data);
    KtLog::outputArgs("RENDER", "RendererModule: %u particle material resources made (code %d)\n", made, code);
  } else {
    KtLog::warning("RENDER", "RendererModule: no particle materials (materials/particle_materials.pack); "
                             "the particle pack that names them is refused\n");
  }
  if (ktRenderReadWholeFile(storage, "particles/default.ppk", m_setup.pool, data, size) != 0) return;
  // The registry tells the kind of a resource from this blob, which asset sections carry in their
  // info part; a file read directly has none, so it is built here.
  const uint32_t blob[2] = {ktRnResourceKindKey(kRnParticlePackCode), 0};
  // The id is a hash of a fixed name, so it is the same on every run. Changing the text would
  // break effects that refer to the pack by it.
  const uint64_t id = KtHash::md5Id64("vaid://vyr_package/particles/default.ppk");
  // No asset buffer is linked, because this resource does not come from the asset loader.
  const KtErrorCode code = m_registry->createResource(data, size, {reinterpret_cast<const uint8_t*>(blob), sizeof(blob)},
                                                      id, nullptr, false);
  // Freed as soon as the call returns, whether or not the pack was accepted.
  ktPoolFree(m_setup.pool, data);
  if (code != 0) KtLog::warning("RENDER", "RendererModule: particle pack particles/default.ppk refused (code %d)\n", code);
  else KtLog::outputArgs("RENDER", "RendererModule: particle pack particles/default.ppk loaded (code 0)\n");
}

void KtRendererModule::loadRendererResources(KtStorageManager& storage) {
  if (m_registry == nullptr) return;
  // Loaded before the post-process pack, so a missing post-process file does not cost the
  // particles.
  loadParticlePack(storage);
  char* data = nullptr;
  uint32_t size = 0;
  if (ktRenderReadWholeFile(storage, "renderer_scripts/post_process.pack", m_setup.pool, data, size) != 0) {
    KtLog::warning("RENDER", "RendererModule: no post-process resources (renderer_scripts/post_process.pack); scenes are drawn without them\n");
    return;
  }
  uint32_t made = 0;
  // ids of their own range: the package's assets never take these
  const KtErrorCode code = ktRnLoadResourcePack(*m_registry, reinterpret_cast<const uint8_t*>(data), size,
                                                0x5050000000000000ull, &made);
  ktPoolFree(m_setup.pool, data);
  KtLog::outputArgs("RENDER", "RendererModule: %u post-process resources made (code %d)\n", made, code);
}

// Everything the script can ask for has to be in place before it runs: display targets, script
// types and the shadow setup. An error on the way is returned, and startPipeline then leaves the
// renderer unstarted.
KtErrorCode KtRendererModule::declarePipeline() {
  KtRenderPipeline* pipeline = m_renderer->getPipeline();
  KtScriptContext* context = m_scripts->getContext();
  KT_FAIL_IF(context == nullptr, KtErr::kMissingObject, "RendererModule: no script state for the pipeline");
  pipeline->createDisplayTargets();
  m_sceneScript->setPipeline(pipeline);
  m_sceneScript->setParameterSystem(m_renderer->getParameterScopeManager());
  // A first declaration makes its objects; applyScreenChange sets this to true to update the ones
  // that exist.
  m_sceneScript->setReloading(false);
  if (KtErrorCode code = m_sceneScript->registerScriptTypes(*context, m_setup.device)) return code;
  // the scripts declare the targets, sets and scenes of the maps the renderer's settings describe
  KtRnShadowScriptDescription shadows;
  const KtRnShadowSystem* system = m_renderer->getShadowSystem();
  if (system != nullptr) shadows.describe(system->descriptors());
  // Without a shadow system a null is published, so the call is made either way.
  if (KtErrorCode code = m_sceneScript->publishShadowSetup(*context, system != nullptr ? &shadows : nullptr))
    return code;
  if (KtErrorCode code = m_scripts->runScript("scene_setup.lua")) return code;
  KtLog::outputArgs("RENDER", "pipeline: %u scenes, %u cameras, %u targets, %u sets\n", pipeline->sceneCount(),
                    pipeline->cameraCount(), pipeline->renderTargetCount(), pipeline->setCount());
  pipeline->logRecords();
  return 0;
}

void KtRendererModule::debugPass() {
  KtRnDebugOptions& options = m_renderer->getDebugOptions();
  // The switch works the other way round: turning "togglepvs" on turns visibility culling off.
  m_renderer->usePvs = !options.isOn("togglepvs");
  m_renderer->invertPvs = options.isOn("pvsInvert");
  const bool blank = options.isOn("blankOnNoPvs");
  // Compared with the renderer's present value so that the message is printed once per change and
  // not every frame.
  if (blank != m_renderer->blankOnMissingPvs) {
    m_renderer->blankOnMissingPvs = blank;
    KtDebugConsole::instance().print("Blank screen on missing PVS %s (command: blankOnNoPvs)\n", blank ? "ON" : "OFF");
  }
  // Either the debug option or the configuration key is enough; the option can't switch off what
  // the configuration turned on.
  m_renderer->particleWireframe = options.isOn("pfxWireframe") || m_pfxWireframe;
  const char* const columns[3] = {m_objectColumns[0], m_objectColumns[1], m_objectColumns[2]};
  const bool objects = options.isOn("toggleObjects");
  // Gathered only while the view is open. When it is closed, the read-outs get null instead of the
  // columns.
  if (objects) fillObjectColumns();
  if (m_readouts != nullptr)
    m_readouts->update(options.isOn("toggleVram"), options.isOn("togglePFX") || m_pfxDebugInfo,
                       options.isOn("togglePVSInfo"), m_particles, objects ? columns : nullptr);
}

void KtRendererModule::fillObjectColumns() {
  static const char kHeading[] = "Class Name              Size  Count Max     Total\n"
                                 "-------------------------------------------------\n";
  const uint32_t capacity = sizeof(m_objectColumns[0]);
  // The copy also wipes the previous frame's text. Without it the statistics appended below would
  // pile up until the column was full.
  for (char* column : m_objectColumns) KtString::copyBounded(column, kHeading, capacity);
  // the resource pools and the new models in the second column; the third keeps its heading
  char* pools = m_objectColumns[1];
  if (m_resources != nullptr) m_resources->appendStatistics(pools, capacity);
  if (m_renderer != nullptr && m_renderer->getModelManager() != nullptr)
    m_renderer->getModelManager()->appendStatistics(pools, capacity);
}

void KtRendererModule::setUpScene() {
  // Stays at its defaults when there is no asset, so the renderer is always given a complete
  // record.
  KtSceneSettings settings;
  if (m_sceneAsset != nullptr) {
    const KtDSTDataBuffer* data = m_sceneAsset->getBuffer();
    // a missing platform leaves the record cleared; the scene is still set up
    (void)KtSceneSettingsReader::read(data->data, data->size, "ios", settings);
  }
  // Applied before the start, because the set-up script is given the shadow descriptors of the
  // renderer's settings.
  m_renderer->applySceneSettings(settings);
  startPipeline();
  // Ends the pending state that the asset factory gave the asset when it made it.
  if (m_sceneAsset != nullptr) (void)m_sceneAsset->setPending(0);
  // Cleared last, so updateStep runs this once for each load.
  m_loaded = false;
  m_sceneSetUp = true;
}

void KtRendererModule::tearDownScene() {
  // stop fails only when the renderer never started
  if (m_renderer->isStarted()) (void)m_renderer->stop();
  m_renderer->clearNameTables();
  // While resources still wait for destruction the targets are kept and the pipeline stays
  // declared; the next set-up then starts it without running the script again.
  if (!m_registry->hasPendingDestroys()) {
    m_renderer->releasePipelineTargets();
    m_pipelineDeclared = false;  // the next set-up makes the targets again
  }
  if (m_sceneAsset != nullptr) (void)m_sceneAsset->release();  // the queue destroys it at 0
  m_sceneAsset = nullptr;
  // Marks the unplugging as handled, so that updateStep does not tear down again.
  m_unplugged = false;
  m_sceneSetUp = false;
}

// Unlike the event handler below, this applies the change at once if the renderer runs, so it has
// to be called where render state may be changed.
void KtRendererModule::onScreenChange(uint32_t width, uint32_t height, uint32_t a, uint32_t b) {
  m_screenChange[0] = width;
  m_screenChange[1] = height;
  m_screenChange[2] = a;
  m_screenChange[3] = b;
  m_screenChangePending = true;
  // a change before the pipeline's first build is replayed after it
  if (m_renderer != nullptr && m_renderer->isStarted()) applyScreenChange();
}

void KtRendererModule::onScreenChangeEvent(int32_t externalDisplay) {
  // The size is read from the back buffer, as the event carries none; without a device or back
  // buffer it becomes 0 by 0.
  KtGfxBackBuffer* back = m_setup.device != nullptr ? m_setup.device->getBackBuffer(0) : nullptr;
  m_screenChange[0] = back != nullptr ? uint32_t(back->getWidth()) : 0;
  m_screenChange[1] = back != nullptr ? uint32_t(back->getHeight()) : 0;
  // Any non-zero value counts as an external display and is stored as 1.
  m_screenChange[2] = externalDisplay != 0 ? 1 : 0;
  m_screenChange[3] = 0;
  // the render side is not touched from the event: the next update applies it
  m_screenChangePending = true;
}

void KtRendererModule::applyScreenChange() {
  // Cleared first, so a change reported while this one is being applied is not lost.
  m_screenChangePending = false;
  KtRenderPipeline* pipeline = m_renderer->getPipeline();
  KtScriptContext* context = m_scripts->getContext();
  // The display targets come first, because the sizes published below are read from them.
  pipeline->createDisplayTargets();
  // A display without a target is published as 0 by 0, which lets the script see that it is
  // absent. Without a script state the loop is skipped.
  for (uint32_t display = 0; display < 2 && context != nullptr; ++display) {
    const char* name = display == 0 ? "backbuffer" : "backbuffer2";
    const KtRenderTarget* target = pipeline->findRenderTarget(name);
    if (KtErrorCode code = m_sceneScript->publishDisplaySize(*context, display, target != nullptr ? target->width : 0,
                                                             target != nullptr ? target->height : 0))
      KtLog::outputArgs("ENGINE", "RendererModule: %s size not published (code %d)\n", name, code);
  }
  // the rerun updates targets, regions, groups, sets and viewports in place; the rest is kept
  m_sceneScript->setReloading(true);
  if (KtErrorCode code = m_scripts->runScript("scene_setup.lua"))
    KtLog::warning("ENGINE", "RendererModule: scene_setup.lua failed on the display change (code %d)\n", code);
  // Put back even if the script failed, so that a later declaration does not run as a reload.
  m_sceneScript->setReloading(false);
  // The renderer is resized after the rerun, once the pipeline's own targets have their new sizes.
  m_renderer->resize(m_screenChange[0], m_screenChange[1], m_screenChange[2]);
  const KtRenderTarget* second = pipeline->findRenderTarget("backbuffer2");
  KtLog::outputArgs("RENDER", "pipeline rerun for a display change: %u scenes, %u targets, backbuffer2 %ux%u\n",
                    pipeline->sceneCount(), pipeline->renderTargetCount(), second != nullptr ? second->width : 0,
                    second != nullptr ? second->height : 0);
}

void KtRendererModule::onSceneSettingsCreated(KtDSTDataBufferAsset* asset, uint64_t guid) {
  // Only recorded here; the scene is set up by the next updateStep, outside the asset loader's
  // call. The factory has already taken the reference that tearDownScene gives back.
  m_sceneAsset = asset;
  m_sceneGuid = guid;
  m_loaded = true;
}

void KtRendererModule::onSceneSettingsUnplugged() {
  // The asset pointer is kept on purpose: tearDownScene still has to release it.
  m_unplugged = true;
  m_sceneGuid = 0;
}

void KtRendererModule::onSceneSettingsDestroyed(KtDSTAsset* asset) {
  // A newer scene may have taken the place of the destroyed asset, so only a matching pointer is
  // cleared.
  if (asset == m_sceneAsset) m_sceneAsset = nullptr;
}

// The name is copied, so the caller's string need not outlive the call. Of several calls before an
// update, the last one wins.
void KtRendererModule::setSceneList(const char* name) {
  KtString::copyBounded(m_pendingSceneList, name, sizeof(m_pendingSceneList));
  m_sceneListPending = true;
}

void KtRendererModule::drawOverlays(void*) {
  // The read-outs only queue their text and quads on the core renderer; its flush then draws them.
  // Swapping the two would leave the read-outs out of this flush.
  if (m_readouts != nullptr && m_core != nullptr) m_readouts->queue(m_core->getBlitter(), m_core->getDebugFont());
  if (m_core != nullptr) m_core->flush();
  // a video frame that does not draw was reported by the module; the frame goes on
  if (m_video != nullptr && m_video->isPlaying()) (void)m_video->renderDirect();
}

// Takes the first empty slot. A drawer added twice fills two slots and is called twice per pass.
// With all slots taken the error is kNoRoom and nothing changes.
KtErrorCode KtRendererModule::addPassDrawer(const PassDrawer& drawer) {
  for (PassDrawer& slot : m_passDrawers)
    if (slot.isEmpty()) {
      slot = drawer;
      return 0;
    }
  return KT_FAIL(KtErr::kNoRoom, "RendererModule: no room for another pass drawer");
}

// Clears every slot that holds the drawer, so one call also undoes a double registration. Other
// drawers keep their slots, and with them their order.
void KtRendererModule::removePassDrawer(const PassDrawer& drawer) {
  for (PassDrawer& slot : m_passDrawers)
    if (slot == drawer) slot = PassDrawer{};
}

void KtRendererModule::drawInPass(KtGfx* device, const KtMatrix4& viewProjection) {
  if (device == nullptr) return;
  // Handed over first, so the read-outs have the matrix even when no drawer is registered.
  if (m_readouts != nullptr) m_readouts->setViewProjection(viewProjection);
  for (const PassDrawer& drawer : m_passDrawers)
    if (!drawer.isEmpty()) drawer(device, viewProjection);
}

void KtRendererModule::reevaluateDebugDrawing() {
  // Two switches feed one flag: with the console switch on and the property at 0, drawing stays
  // on. Both must be off to end it.
  m_debugDrawing = m_consoleDebugRender || m_debugRender != 0;
  if (m_debugDrawing) {
    KtDebugConsole::instance().print("Debug draw turned ON\n");
    return;
  }
  // Turning debug drawing off also ends the renderer's shadow debugging; turning it on does not
  // bring that back.
  if (m_renderer != nullptr) m_renderer->debugShadowing = false;
  KtDebugConsole::instance().print("Debug draw turned OFF\n");
}

// Goes from users to what they use. The renderer stops before its resources are released,
// resources go before the factories whose pools hold their buffers, and queues go before their
// allocators and observer.
KtErrorCode KtRendererModule::shutdown() {
  // Makes the call from the destructor do nothing after an explicit shutdown, or when no renderer
  // was ever made.
  if (m_renderer == nullptr && m_registry == nullptr) return 0;
  KtIAllocPool* pool = m_setup.pool;
  // the proxies' destroys still queued reach their render objects first: a drawn model gives
  // back its user on its model resource, which can then go before what it uses
  if (m_renderer != nullptr) m_renderer->synchronise();
  // stopped first: its passes hold shader resources the registry is about to release
  if (m_renderer != nullptr && m_renderer->isStarted()) (void)m_renderer->stop();
  // resources still loaded go now: their pools (the renderer's) and their asset buffers (the
  // asset factory's) are destroyed below
  if (m_registry != nullptr) m_registry->releaseAll();
  // Only after releaseAll: the registry still held asset buffers that live in the resource
  // factory's pool.
  unregisterAssetTypes();
  // The storage pointer needs no test, as queues exist only if there was a storage system to make
  // them.
  if (m_rnsyQueue != nullptr) m_setup.storage->destroySectionQueue(pool, m_rnsyQueue);
  if (m_vramQueue != nullptr) m_setup.storage->destroySectionQueue(pool, m_vramQueue);
  if (m_vramCounter != nullptr) ktPoolDelete(pool, m_vramCounter);  // after the queue it observes
  m_vramCounter = nullptr;
  m_rnsyQueue = m_vramQueue = nullptr;
  // The queues are gone by now, so no section can still ask these allocators for memory or return
  // any.
  if (m_rnsyAllocator != nullptr) ktPoolDelete(pool, m_rnsyAllocator);
  if (m_vramAllocator != nullptr) ktPoolDelete(pool, m_vramAllocator);
  m_rnsyAllocator = m_vramAllocator = nullptr;
  // The published values are members of this module, so the store must let go of them before the
  // module does.
  if (m_setup.properties != nullptr) (void)m_setup.properties->unregisterObject("Render");  // absent is fine
  unregisterComponentFactories();
  if (m_scripts != nullptr) ktPoolDelete(pool, m_scripts);
  if (m_sceneScript != nullptr) ktPoolDelete(pool, m_sceneScript);
  m_sceneScript = nullptr;
  // Before destroyRenderer, because the live-edit source works on the particle plug-in that is
  // deleted there.
  stopPfxLiveEdit();
  destroyRenderer();
  if (m_budgets != nullptr) ktPoolDelete(pool, m_budgets);
  if (m_readouts != nullptr) {
    m_readouts->release();
    ktPoolDelete(pool, m_readouts);
  }
  m_scripts = nullptr;
  m_budgets = nullptr;
  m_readouts = nullptr;
  m_renderQueue = nullptr;  // the property store owns it
  return 0;
}

KtRnCommandChannel* KtRendererModule::getChannel() const {
  // Null before createRenderer and after shutdown, so callers outside that span have to test it.
  return m_renderer != nullptr ? m_renderer->channel() : nullptr;
}

// Builds in the order of use: registry, resource kinds, renderer, command recorder, particle
// plug-in. On an error it returns with the earlier objects still in their members, where
// destroyRenderer finds them.
KtErrorCode KtRendererModule::createRenderer() {
  KtIAllocPool* pool = m_setup.pool;
  KtConfigStore* config = m_setup.config;
  // the nine resource limits in the order the module reads them
  KtRnResourceLimits limits;
  // A table of key and target field, so that one loop reads them all; a new limit needs only a new
  // row.
  const struct {
    const char* key;
    uint32_t* field;
  } keys[] = {{"Renderer.Resource.maxTexture1D", &limits.maxTexture1D},
              {"Renderer.Resource.maxTexture2D", &limits.maxTexture2D},
              {"Renderer.Resource.maxTexture3D", &limits.maxTexture3D},
              {"Renderer.Resource.maxTextureCube", &limits.maxTextureCube},
              {"Renderer.Resource.maxIndexBuffer", &limits.maxIndexBuffer},
              {"Renderer.Resource.maxVertexBuffer", &limits.maxVertexBuffer},
              {"Renderer.Resource.maxSystemIndexBuffer", &limits.maxSystemIndexBuffer},
              {"Renderer.Resource.maxSystemVertexBuffer", &limits.maxSystemVertexBuffer},
              {"Renderer.Resource.maxShader", &limits.maxShader}};
  for (const auto& key : keys)
    if (config != nullptr) (void)config->getUnsigned(key.key, *key.field, 16);  // missing keeps 16
  // The registry always gets a usable pool here, while the renderer's parameters below carry the
  // setup's pointer as it is, null included.
  KtIAllocPool* scb = m_setup.scbPool != nullptr ? m_setup.scbPool : pool;
  m_registry = ktPoolNew<KtRnResourceRegistry>(pool, pool, scb, m_setup.stagingPool, m_setup.device);
  KT_FAIL_IF(m_registry == nullptr, KtErr::kNoMemory, "RendererModule: no room for the resource registry");
  m_resources = ktPoolNew<KtRnResourceSet>(pool, pool, limits);
  KT_FAIL_IF(m_resources == nullptr, KtErr::kNoMemory, "RendererModule: no room for the resource set");
  // The kinds must be known before anything is created; the asset factory later derives its type
  // codes from them.
  if (KtErrorCode code = m_resources->registerAll(*m_registry)) return code;
  KtRendererParams params;
  params.allocator = pool;
  params.device = m_setup.device;
  params.config = config;
  params.registry = m_registry;
  params.scbPool = m_setup.scbPool;
  params.deviceTier = uint32_t(KtDevice::getInfo()->tier);
  if (m_setup.device != nullptr) {
    // Without a device there is no frame to draw over, so both the overlay and the frame-end
    // signal stay unset.
    m_overlay = ktPoolNew<OverlayHook>(pool, *this);
    params.overlay = m_overlay;
    // the fence module sets it before this module's step: the drain loop ends with the frame
    params.frameEnd = m_setup.fence;
  }
  m_renderer = ktPoolNew<KtRenderer>(pool, params);
  KT_FAIL_IF(m_renderer == nullptr, KtErr::kNoMemory, "RendererModule: no room for the renderer");
  // The object may exist although allocations inside its constructor failed, so this is a second
  // test besides the null one.
  KT_FAIL_IF(!m_renderer->isComplete(), KtErr::kNoMemory, "RendererModule: the renderer lacks members");
  if (m_setup.device != nullptr && m_setup.device->discardsDrawing()) {
    // nothing shows what the scenes would draw: only the commands keep running
    m_renderer->setDrawsScenes(false);
    KtLog::outputArgs("ENGINE", "RendererModule: the device discards drawing; scenes are not drawn\n");
  }
  m_recorder = ktPoolNew<KtRenderCommandRecorder>(pool, pool, m_setup.recordCommands);
  KT_FAIL_IF(m_recorder == nullptr, KtErr::kNoMemory, "RendererModule: no room for the proxies' render side");
  // a recording render side keeps the particle commands; otherwise the plug-in runs them
  if (!m_setup.recordCommands) {
    // The plug-in is given the renderer's services and name tables, so it may not outlive the
    // renderer.
    m_particles = ktPoolNew<KtRnParticlePlugin>(pool, *m_renderer->services(), m_registry, m_setup.device,
                                                &m_renderer->nameTables(), config, pool,
                                                &KtRenderParticleEffect::s_typeInfo);
    KT_FAIL_IF(m_particles == nullptr, KtErr::kNoMemory, "RendererModule: no room for the particle plug-in");
    // Registered before any pack is loaded, since loadParticlePack creates its resource through
    // this factory.
    if (KtErrorCode code = m_particles->registerPackFactory(*m_registry)) return code;
    // the worker map's "particles" chain; without one the plug-in runs its jobs inline
    KtWorkerMap* workers = m_application != nullptr ? m_application->getWorkerMap() : nullptr;
    if (KtIJobChain* chain = workers != nullptr ? workers->findJobChain("particles") : nullptr)
      if (KtErrorCode code = m_particles->setJobChain(chain)) return code;
  }
  // The second argument is true when there is no plug-in: the recorder then keeps the particle
  // commands itself.
  if (KtErrorCode code = m_recorder->attach(*m_renderer, m_particles == nullptr)) return code;
  logStatistics();
  return 0;
}

void KtRendererModule::destroyRenderer() {
  KtIAllocPool* pool = m_setup.pool;
  // the proxies' destroys still queued reach their render objects before the render side goes
  if (m_renderer != nullptr) m_renderer->synchronise();
  // The recorder is attached to the renderer, so it goes while the renderer still exists; the
  // plug-in follows for the same reason.
  if (m_recorder != nullptr) ktPoolDelete(pool, m_recorder);
  if (m_particles != nullptr) {
    (void)m_particles->unregisterPackFactory(*m_registry);
    // Deleted only after its pack factory has left the registry, which would otherwise keep a
    // pointer to it.
    ktPoolDelete(pool, m_particles);
  }
  if (m_renderer != nullptr) ktPoolDelete(pool, m_renderer);
  // The renderer was the one calling the hook, so it can go now.
  if (m_overlay != nullptr) ktPoolDelete(pool, m_overlay);
  m_overlay = nullptr;
  // The kinds are taken out while both sides exist: the set owns their pools, the registry only
  // lists them. The registry is then deleted before the set.
  if (m_resources != nullptr && m_registry != nullptr) m_resources->unregisterAll(*m_registry);
  if (m_registry != nullptr) ktPoolDelete(pool, m_registry);
  if (m_resources != nullptr) ktPoolDelete(pool, m_resources);
  // The pointers are cleared together at the end; shutdown reads m_renderer and m_registry to see
  // that nothing is left to do.
  m_recorder = nullptr;
  m_particles = nullptr;
  m_renderer = nullptr;
  m_registry = nullptr;
  m_resources = nullptr;
}

void KtRendererModule::logStatistics() const {
  if (m_renderer != nullptr) m_renderer->logStatistics();
  if (m_resources == nullptr) return;
  // Zeroed because appendStatistics adds to the text it finds, so the buffer must start as an
  // empty string.
  char text[1024] = {};
  m_resources->appendStatistics(text, sizeof(text));
  KtLog::outputArgs("RENDER", "resource pools:\n%s", text);
}

KtDSTAsset* KtSceneSettingsAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                     const KtAssetGuid* guid, uint32_t*) {
  // A null data buffer still yields an asset, over this empty one, so the module gets its callback
  // and the scene is set up.
  const KtDSTDataBuffer empty;
  auto* asset = ktPoolNew<KtDSTDataBufferAsset>(getObjectAllocator(), data != nullptr ? *data : empty);
  if (asset == nullptr) return nullptr;
  (void)asset->setPending(1);
  // This is the module's reference, given back in tearDownScene. It keeps the count above zero
  // while the scene uses the buffer.
  asset->addRef();
  // Called last, when the asset is complete. A null guid is reported as 0.
  m_module.onSceneSettingsCreated(asset, guid != nullptr ? guid->toU64() : 0);
  return asset;
}

// Only raises a flag in the module; the asset itself stays until destroyAsset.
void KtSceneSettingsAssetFactory::unplugAsset(KtDSTAsset*, const KtAssetGuid*) { m_module.onSceneSettingsUnplugged(); }

void KtSceneSettingsAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) {
  // The module is told before the memory goes, so that it never keeps a pointer to a deleted
  // asset.
  m_module.onSceneSettingsDestroyed(asset);
  if (asset != nullptr) ktPoolDelete(getObjectAllocator(), static_cast<KtDSTDataBufferAsset*>(asset));
}

