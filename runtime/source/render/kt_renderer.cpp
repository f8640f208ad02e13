// Renderer construction in dependency order, start/stop, and the command batch.
#include "render/kt_renderer.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_i_job_chain.h"
#include "gfx/kt_gfx.h"
#include "render/kt_render_camera.h"
#include "render/kt_render_light.h"
#include "render/kt_rn_mesh_group_manager.h"
#include "render/kt_rn_model_manager.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_services.h"
#include "render/resources/kt_rn_pvs_resource.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "render/shadows/kt_rn_shadow_system.h"
#include "render/skinning/kt_rn_skeleton_handler.h"

namespace {

// Both point at members of the live renderer: the constructor sets them and the destructor clears
// each one just before deleting its object. The two accessors below therefore answer null outside
// that span, and a second renderer would overwrite both.
KtRnCommandChannel* g_channel = nullptr;
KtRnServices* g_services = nullptr;

// The position matters: the constructor stores the material-type bit of entry i in m_sortMasks[i],
// so reordering the names reorders the masks.
const char* const kSortNames[4] = {"MaterialStandard", "BackToFrontFast", "BackToFront", "FrontToBack"};

// The scene constant blocks: {parameter, registers}.
const KtGfxConstantEntry kSceneVertexBlock[] = {
    {"g_sceneProjection", 4}, {"g_sceneView", 4}, {"g_sceneViewInverse", 4}, {"g_sceneViewProjection", 4},
    {"g_sceneViewProjectionInverse", 4}, {"g_sceneZRange", 1}, {"g_sceneEyePositionWS", 1},
    {"g_sceneViewportDim", 1}, {"g_sceneFogParams0", 1}, {"g_sceneFogParams1", 1}, {"g_sceneFogParams2", 1},
    {"g_sceneFogParams3", 1}, {"g_sceneLightDirection", 1}, {"g_sceneHDR", 1}, {"g_time", 1}};
// Unlike the vertex block, this one leaves out the four fog vectors and adds the light colour and
// ambient. Its 13 entries take 5 * 4 + 8 = 28 registers, against 5 * 4 + 10 = 30 for the 15 vertex
// entries. Both counts are repeated by hand in buildSceneBlocks.
const KtGfxConstantEntry kScenePixelBlock[] = {
    {"g_sceneProjection", 4}, {"g_sceneView", 4}, {"g_sceneViewInverse", 4}, {"g_sceneViewProjection", 4},
    {"g_sceneViewProjectionInverse", 4}, {"g_sceneZRange", 1}, {"g_sceneEyePositionWS", 1},
    {"g_sceneViewportDim", 1}, {"g_sceneLightDirection", 1}, {"g_sceneLightColour", 1}, {"g_sceneEnvAmbient", 1},
    {"g_sceneHDR", 1}, {"g_time", 1}};

// The order must match the SceneParameter enum of the frame code, since lookUpSceneParameters
// stores the handle of entry i at index i. For example, entry 13 is "g_sceneHDR" and kHdr is 13.
// The 17 names are the 15 of the vertex block plus the two found in the pixel block alone.
const char* const kSceneParameters[17] = {
    "g_sceneProjection", "g_sceneView", "g_sceneViewInverse", "g_sceneViewProjection",
    "g_sceneViewProjectionInverse", "g_sceneZRange", "g_sceneEyePositionWS", "g_sceneViewportDim",
    "g_sceneFogParams0", "g_sceneFogParams1", "g_sceneFogParams2", "g_sceneFogParams3", "g_sceneLightDirection",
    "g_sceneHDR", "g_sceneLightColour", "g_sceneEnvAmbient", "g_time"};

const char* const kLayers[] = {"main", "depth", "FEKartDriver", "FEmain", "FEKartDriverRefl", "ui_3dRefl"};
const char* const kTechniques[] = {"default", "defaultLOD1", "defaultLOD2", "defaultLOD3", "defaultLOD4"};

} // namespace

KtRnCommandChannel* KtRenderer::commandChannel() { return g_channel; }
KtRnServices* KtRenderer::currentServices() { return g_services; }

// Creates a member from the renderer's pool. A failed allocation is logged and counted in
// m_missing and the null is handed back, so construction carries on and start() later refuses to
// run.
template <class T, class... Args>
T* KtRenderer::make(const char* what, Args&&... args) {
  T* object = ktPoolNew<T>(m_allocator, std::forward<Args>(args)...);
  if (object == nullptr) {
    ++m_missing;
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for its %s", what);
  }
  return object;
}

// Builds the members so that each comes after those it is given. Nothing aborts on failure: later
// steps test the pointers they need, and each counted failure adds to m_missing. The allocator is
// used without a test, so params.allocator must not be null.
KtRenderer::KtRenderer(const KtRendererParams& params)
    : m_allocator(params.allocator), m_device(params.device), m_chain(params.renderingChain),
      m_registry(params.registry), m_scbPool(params.scbPool != nullptr ? params.scbPool : params.allocator),
      m_overlay(params.overlay), m_frameEnd(params.frameEnd) {
  // This has to come first, because the sizes and limits passed to the members below are read from
  // m_settings and m_limits.
  ktReadRendererSettings(params.config, m_settings, m_limits);
  m_displayList = make<KtRnDisplayListBuffer>("display-list buffer");
  // Without a rendering chain the buffer object still exists but is left uninitialised. The frame
  // code tests jobChain() before it opens a batch.
  if (m_displayList != nullptr && m_chain != nullptr &&
      m_displayList->initialise(m_allocator, m_chain, m_settings.jobDescriptorCount,
                                m_settings.mainJobChainCommandListCount, m_settings.jobWorkspaceBufferSize) != 0) {
    ++m_missing;  // logged by initialise
  }
  // The raw block and the pool object laid over it are separate allocations. The destructor has to
  // delete the pool first and free the block after it.
  m_displayListMemory = m_allocator->allocateAligned(m_limits.displayListPoolSize, 128);
  if (m_displayListMemory != nullptr) {
    m_displayListPool = make<KtMemoryAllocOnly>("display-list pool", m_displayListMemory, m_limits.displayListPoolSize,
                                                KtPoolParams("display list"));
  } else {
    ++m_missing;
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for its display-list pool");
  }
  if (m_device != nullptr) {
    KtGfxBackBufferSetupDesc back;
    back.backBuffer = m_device->getBackBuffer(0);
    // A missing back buffer or set-up is not counted in m_missing. The renderer can still start,
    // and renderFrame leaves out the overlay while m_backBufferSetup is null.
    m_backBufferSetup = back.backBuffer != nullptr ? m_device->createBackBufferSetup(&back) : nullptr;
  }
  m_postProcess = make<KtRnPostProcessManager>("post-process manager", m_allocator, m_device, m_registry,
                                               int32_t(params.deviceTier));
  // The manager can exist while its inner registries failed to allocate, so its own completeness
  // is tested apart from the null check in make.
  if (m_postProcess != nullptr && !m_postProcess->isComplete()) {
    ++m_missing;
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for the post-process registries");
  }
  m_rtDebug = make<KtRnRenderTargetDebug>("render-target debug", m_device, m_postProcess);
  m_pipeline = make<KtRenderPipeline>("pipeline", m_allocator, m_scbPool, m_device, 0u,
                                      m_settings.defaultSCBSceneMemorySize, &m_names, m_postProcess);
  if (m_pipeline != nullptr) {
    // The flag and sort bits are looked up once here; buildViews tests m_mainSceneMask to find the
    // main scenes.
    m_mainSceneMask = m_pipeline->sceneFlagBit("MAIN_SCENE");
    for (int i = 0; i < 4; ++i) m_sortMasks[i] = m_pipeline->materialTypeBit(kSortNames[i]);
  }
  m_factories = make<KtRnResourceFactorySet>("resource factories", m_limits.resources, m_allocator, &m_names);
  // without a registry the kinds have nowhere to register; a refusal is logged by the registry
  if (m_factories != nullptr && m_registry != nullptr && m_factories->registerAll(*m_registry) != 0) ++m_missing;
  m_scopes = make<KtRnParameterScopeManager>("parameter scopes", m_allocator);
  m_scopeService.setScopes(m_scopes);
  if (m_factories != nullptr) m_factories->setMaterialTypeServices(&m_scopeService, &m_lightService, &m_debugOptionService);
  if (m_postProcess != nullptr) m_postProcess->setParameterScope(m_scopes);
  m_services = make<KtRnServices>("services", m_allocator, kMaxFactories);
  // Published before the plug-ins are built, so currentServices() already answers during their
  // constructors.
  g_services = m_services;
  if (m_services != nullptr) {
    m_services->setResourceRegistry(m_registry);
    m_services->setNameTables(&m_names);
  }
  m_channel = make<KtRnCommandChannel>("command channel", m_allocator, m_limits.maxObjects, m_settings.messageQueueSize,
                                      m_registry);
  // The channel may be created while its queue got no memory. That counts as missing too, so
  // start() refuses.
  if (m_channel != nullptr && !m_channel->queue().isValid()) ++m_missing;  // logged by the queue
  g_channel = m_channel;
  // The processor works on the channel and the services together. If either is null its own
  // absence is not counted, as the failed one has already raised m_missing.
  if (m_channel != nullptr && m_services != nullptr) {
    m_processor = make<KtRnCommandProcessor>("command processor", m_channel, m_services);
  }
  if (m_scopes != nullptr && m_services != nullptr && m_scopes->registerWithRenderer(*m_services) != 0) ++m_missing;
  // Needs the scope manager made above, because the blocks are added to it once the device has
  // created them.
  buildSceneBlocks();
  buildLightmap();
  if (m_services != nullptr && m_pipeline != nullptr) {
    m_cameras = make<KtRnCameraPlugin>("camera plug-in", *m_services, m_allocator, m_pipeline);
    // A plug-in registers itself with the services while it is constructed and keeps the outcome.
    // A non-zero result counts as missing even though the object exists.
    if (m_cameras != nullptr && m_cameras->registered() != 0) ++m_missing;
  }
  if (m_services != nullptr) {
    // no forward-object slot and no per-view light list: lights reach scenes through the sun only
    m_lights = make<KtRnLightPlugin>("light plug-in", *m_services, m_allocator, 0u, 0u);
    if (m_lights != nullptr && m_lights->registered() != 0) ++m_missing;
    uint8_t texel[4];
    defaultLightmapTexel(texel);
    // Turns the default lightmap's bytes into factors from 0 to 1. A level of 128 gives 128 / 255,
    // about 0.502, for the first three and 1.0 for the fourth, which matches the texture built in
    // buildLightmap.
    for (int i = 0; i < 4; ++i) m_lightmapIntensity[i] = float(texel[i]) / 255.0f;
    KtRnNewModelManagerParams models;
    models.services = m_services;
    models.deviceTier = params.deviceTier;
    models.allocator = m_allocator;
    models.lights = m_lights;
    // The model and mesh-group managers receive the address of this member array, so it has to be
    // filled before either is constructed.
    models.defaultLightmapIntensity = m_lightmapIntensity;
    models.maximumLodGroups = m_settings.maximumLodGroups;
    models.maximumLodGroupLevels = m_settings.maximumLodGroupLevels;
    models.maximumLodLevels = m_settings.maximumLodLevels;
    models.maxModels = m_limits.maxModels;
    models.names = &m_names;
    models.pipeline = m_pipeline;
    models.jobSource = m_displayList;
    m_models = make<KtRnNewModelManager>("new-model manager", models);
    if (m_models != nullptr && m_models->registered() != 0) ++m_missing;
    KtRnMeshGroupManagerParams groups;
    groups.services = m_services;
    groups.allocator = m_allocator;
    // The slot allocator belongs to the light plug-in. The destructor therefore deletes the
    // mesh-group and model managers before m_lights.
    groups.lightSlots = m_lights != nullptr ? &m_lights->getSlotAllocator() : nullptr;
    groups.names = &m_names;
    groups.defaultLightmapIntensity = m_lightmapIntensity;
    groups.jobSource = m_displayList;
    m_meshGroups = make<KtRnMeshGroupManager>("mesh-group manager", groups);
    if (m_meshGroups != nullptr && m_meshGroups->registered() != 0) ++m_missing;
    KtRnModelManagerParams hierarchical;
    hierarchical.services = m_services;
    hierarchical.allocator = m_allocator;
    hierarchical.names = &m_names;
    hierarchical.pipeline = m_pipeline;
    hierarchical.jobSource = m_displayList;
    hierarchical.lightSlots = groups.lightSlots;
    m_hierarchicalModels = make<KtRnModelManager>("model manager", hierarchical);
    if (m_hierarchicalModels != nullptr && m_hierarchicalModels->registered() != 0) ++m_missing;
    m_skeletons = make<KtRnSkeletonHandler>("skeleton handler", *m_services, m_allocator, m_device);
    if (m_skeletons != nullptr && m_skeletons->registered() != 0) ++m_missing;
    // The factories were made long before the skeleton handler, so the handler is passed to them
    // afterwards.
    if (m_factories != nullptr) m_factories->setSkinningService(m_skeletons);
  }
  makeShadows();
}

// Creates the vertex and pixel constant blocks and adds them to the scope manager, through which
// writeSetup later writes them for each scene. Without a device or scopes nothing is built and
// nothing is counted here.
void KtRenderer::buildSceneBlocks() {
  if (m_device == nullptr || m_scopes == nullptr) return;
  // The literals 15 and 13 are the entry counts of the two tables and have to change with them.
  m_sceneVSBlock = m_device->createVSConstantBlock(kSceneVertexBlock, 15);
  m_scenePSBlock = m_device->createPSConstantBlock(kScenePixelBlock, 13);
  if (m_sceneVSBlock == nullptr || m_scenePSBlock == nullptr) {
    ++m_missing;
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no scene constant blocks");
    // One block may have been created when the other failed. It stays in its member and the
    // destructor destroys it, as the device accepts null for the other.
    return;
  }
  // The second block is not added when the first is refused, and the pair counts as one missing
  // member at most.
  if (m_scopes->addConstantBlock(m_sceneVSBlock) != 0 || m_scopes->addConstantBlock(m_scenePSBlock) != 0) ++m_missing;
}

// Gives the fixed layer and technique names their bits ahead of the plug-ins' names. The built-in
// names thus claim their places before plug-ins can fill the tables. Without services the plug-in
// pass is skipped.
void KtRenderer::registerNames() {
  // a full table leaves the name without a bit; every mask lookup then answers 0
  for (const char* name : kLayers) (void)m_names.registerLayer(name);
  for (const char* name : kTechniques) (void)m_names.registerTechnique(name);
  if (m_services == nullptr) return;
  for (KtRnPlugin* plugin : m_services->plugins()) plugin->registerNames(m_names);
}

void KtRenderer::declarePipelineLayers() {
  if (m_pipeline == nullptr || m_services == nullptr) return;
  for (KtRnPlugin* plugin : m_services->plugins()) plugin->registerSceneNames(m_names, *m_pipeline);
}

void KtRenderer::releasePipelineTargets() {
  if (m_pipeline == nullptr) return;
  m_pipeline->releaseGraphics();
  m_pipeline->clear();
}

// Has to run once the scopes exist. start() calls it after the build, and each frame's
// setSceneParameters then uses the handles without another name search.
void KtRenderer::lookUpSceneParameters() {
  for (uint32_t i = 0; i < 17; ++i) m_sceneParameters[i] = m_scopes->findParameter(kSceneParameters[i], 0);
}

void KtRenderer::defaultLightmapTexel(uint8_t out[4]) const {
  // Only the low byte of the setting counts: 255 stays 255, while 300 wraps to 44.
  const auto level = uint8_t(m_limits.defaultLightmapIntensity & 0xFFu);
  // The three colour bytes are equal, so the grey reads the same in BGRA and RGBA order. The
  // fourth byte is fixed at full.
  out[0] = out[1] = out[2] = level;
  out[3] = 255;
}

void KtRenderer::buildLightmap() {
  if (m_device == nullptr) return;
  // Four texels of four bytes each fill the 2 by 2 texture, and texel i starts at byte 4 * i.
  uint8_t texels[16];
  for (int i = 0; i < 4; ++i) defaultLightmapTexel(texels + 4 * i);
  KtGfxTexture2DDesc desc;
  desc.width = desc.height = 2;
  desc.levelCount = 1;
  desc.format = kGfxFormatBGRA8;
  KtGfxInitialData data;
  data.data = texels;
  m_lightmap = m_device->createTexture2D(&desc, &data);
  KtGfxSamplerDesc sampler;
  sampler.filter = 7;
  sampler.addressU = sampler.addressV = sampler.addressW = 3;
  m_lightmapSampler = m_device->createSamplerState(&sampler);
  // Texture and sampler count as one missing member. If just one was created, the destructor still
  // destroys it.
  if (m_lightmap == nullptr || m_lightmapSampler == nullptr) {
    ++m_missing;
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no default lightmap");
  }
}

// Tears down roughly against the order of construction, with users going before what they use.
// Each pointer is tested because a renderer with missing members is destroyed here as well.
KtRenderer::~KtRenderer() {
  if (m_started) (void)stop();  // stop only fails when not started
  // Commands still waiting in the queue are run now, while the plug-ins and the services they may
  // reach are alive. It also carries out the deferred destroys.
  if (m_processor != nullptr && m_channel != nullptr) processCommands();
  if (m_device != nullptr) {
    // tear-down: the device answers null objects and nothing is left to report to
    (void)m_device->destroySamplerState(m_lightmapSampler);
    (void)m_device->destroyTexture2D(m_lightmap);
  }
  // The processor was built on the channel and the services, so it goes before both of them.
  if (m_processor != nullptr) ktPoolDelete(m_allocator, m_processor);
  if (m_cameras != nullptr) ktPoolDelete(m_allocator, m_cameras);
  destroyShadows();
  if (m_skeletons != nullptr) ktPoolDelete(m_allocator, m_skeletons);
  if (m_hierarchicalModels != nullptr) ktPoolDelete(m_allocator, m_hierarchicalModels);
  if (m_meshGroups != nullptr) ktPoolDelete(m_allocator, m_meshGroups);
  if (m_models != nullptr) ktPoolDelete(m_allocator, m_models);
  if (m_lights != nullptr) ktPoolDelete(m_allocator, m_lights);
  if (m_scopes != nullptr) ktPoolDelete(m_allocator, m_scopes);
  // Cleared before the delete so that commandChannel() never hands out a dangling pointer. The
  // same order is kept for g_services.
  g_channel = nullptr;
  if (m_channel != nullptr) ktPoolDelete(m_allocator, m_channel);
  g_services = nullptr;
  if (m_services != nullptr) ktPoolDelete(m_allocator, m_services);
  // The pipeline goes after the camera plug-in and the two model managers, which were given its
  // pointer, and before the post-process manager it was given itself.
  if (m_pipeline != nullptr) ktPoolDelete(m_allocator, m_pipeline);
  if (m_rtDebug != nullptr) ktPoolDelete(m_allocator, m_rtDebug);
  if (m_postProcess != nullptr) ktPoolDelete(m_allocator, m_postProcess);
  if (m_device != nullptr) {
    // tear-down: the device answers null objects and nothing is left to report to
    (void)m_device->destroyRenderTargetSetup(m_backBufferSetup);
    (void)m_device->destroyVSConstantBlock(m_sceneVSBlock);
    (void)m_device->destroyPSConstantBlock(m_scenePSBlock);
  }
  if (m_displayList != nullptr) ktPoolDelete(m_allocator, m_displayList);
  // The pool object manages m_displayListMemory, so it is deleted while that block still exists.
  if (m_displayListPool != nullptr) ktPoolDelete(m_allocator, m_displayListPool);
  if (m_displayListMemory != nullptr) ktPoolFree(m_allocator, m_displayListMemory);
  // The registry was passed in and outlives this object. The factories must leave it before they
  // are deleted, or it would keep entries for dead ones.
  if (m_factories != nullptr && m_registry != nullptr) m_factories->unregisterAll(*m_registry);
  if (m_factories != nullptr) ktPoolDelete(m_allocator, m_factories);
}

// Brings the pipeline, plug-ins, scopes and parameter handles up in that order. With m_missing at
// 0, the pipeline, services, scopes and render-target debug are known to exist, which is why they
// are used below without null tests.
KtErrorCode KtRenderer::start() {
  KT_FAIL_IF(m_missing != 0, KtErr::kMissingObject, "renderer: %u members missing, not starting", m_missing);
  KT_FAIL_IF(m_started, KtErr::kAlreadyStarted, "renderer already started");
  // Everything below works on the finalised pipeline. An error here returns before a plug-in has
  // been started.
  if (KtErrorCode code = m_pipeline->finalise()) return code;
  if (m_shadows != nullptr) {
    // the main scenes receive; a "G_BUFFER" scene before one lays down the depth its mask reads
    m_shadows->setLayerMasks(m_mainSceneMask, m_pipeline->sceneFlagBit("G_BUFFER"));
    if (KtErrorCode code = m_shadows->bindPipeline(*m_pipeline))
      KtLog::outputArgs("ENGINE", "renderer: shadows bound in part (code %d)\n", code);
  }
  // The null test keeps the registration single when start() is called again after the scope build
  // returned an error with the listener already added.
  if (m_registry != nullptr && m_registryListener == nullptr)
    m_registryListener = m_registry->addListener(
        KtRnResourceKindRegistry::Listener::fromMember(this, &KtRenderer::onRegistryUpdate));
  for (KtRnPlugin* plugin : m_services->plugins()) {
    // A plug-in that fails to start is logged and the others go on, so start() can still succeed.
    if (KtErrorCode code = plugin->start()) {
      KtLog::outputArgs("ENGINE", "render plug-in failed to start (%d)\n", code);
    }
  }
  // a callback scene named after a post-process runs its instance
  for (auto& pair : m_pipeline->scenes()) {
    KtRenderPipelineScene* scene = pair.value;
    if (scene->callback != nullptr && m_pipeline->findPostProcess(scene->name.c_str()) != nullptr)
      scene->callback->delegate = KtRenderSceneCallback::fromMember(this, &KtRenderer::runPostProcess);
  }
  bindShadowCallbacks();
  // every scene draws with a set; one the script gave none draws with the first
  KtRnScopeSet* first = nullptr;
  for (auto& pair : m_pipeline->scenes()) {
    KtRenderPipelineScene* scene = pair.value;
    // The default set is fetched once, and only if some scene needs it. collectScenes refuses to
    // draw a scene without a callback whose scope set is null, so this step decides whether such
    // scenes appear.
    if (scene->scopeSet == nullptr && first == nullptr) first = m_scopes->getScopeSet(nullptr, 0);
    if (scene->scopeSet == nullptr) scene->scopeSet = first;
  }
  // The scopes are built on the first start only. After a stop() they stay built, but the
  // pipeline's graphics were released, so a restart just binds them to the new targets.
  if (!m_scopes->isBuilt()) {
    if (KtErrorCode code = m_scopes->build(m_pipeline)) {
      m_pipeline->releaseGraphics();  // not started: nothing else would release them
      return code;
    }
  } else {
    m_scopes->bindPipelineTargets(m_pipeline);
  }
  lookUpSceneParameters();
  // a debug aid: without its copy shader binds are still listed, views draw nothing
  if (KtErrorCode code = m_rtDebug->start()) KtLog::outputArgs("ENGINE", "render-target debug not started (%d)\n", code);
  // Set last: renderFrame and resize test it before they touch the plug-ins, so an early return
  // above leaves them idle.
  m_started = true;
  return 0;
}

// Undoes start() without destroying members, so the renderer can start again. Plug-in errors are
// logged and do not halt the sequence; once the started test is passed the result is 0.
KtErrorCode KtRenderer::stop() {
  KT_FAIL_IF(!m_started, KtErr::kNotAllowed, "renderer not started");
  m_started = false;
  for (KtRnPlugin* plugin : m_services->plugins()) {
    if (KtErrorCode code = plugin->stop()) {
      KtLog::outputArgs("ENGINE", "render plug-in failed to stop (%d)\n", code);
    }
  }
  m_rtDebug->stop();
  // the maps point into the pipeline's targets and the passes hold shaders of the registry
  if (m_shadows != nullptr) m_shadows->releaseBinding();
  m_pipeline->releaseGraphics();
  // A listener exists only if there was a registry to give one, so m_registry needs no test of its
  // own. Clearing the pointer lets the next start() register again.
  if (m_registryListener != nullptr) m_registry->removeListener(m_registryListener);
  m_registryListener = nullptr;
  return 0;
}

// The listener added in start(). It passes the registry's pending destroys on to the plug-ins in
// the order the services hold them.
void KtRenderer::onRegistryUpdate(const KtVector<KtRnPendingDestroy>& records) {
  for (KtRnPlugin* plugin : m_services->plugins()) plugin->onRegistryUpdate(records);
}

void KtRenderer::processCommands() {
  if (m_processor == nullptr) return;
  // After the swap the commands posted so far are the ones read, and new ones go to the other
  // half. Without it this call would read the half that was read before.
  m_channel->queue().swap();
  // A buffer without a job chain was never initialised, so the processor is given null in its
  // place.
  KtRnDisplayListBuffer* list = m_displayList != nullptr && m_displayList->jobChain() != nullptr ? m_displayList : nullptr;
  m_processor->processCommands(list);
  // Destroys wait until the whole batch has run, so a later command of the same batch can still
  // refer to the object.
  m_processor->destroyDeferred();
}

void KtRenderer::synchronise() {
  // once a frame, before its commands: palettes posted now land in the buffer its draws read
  if (m_skeletons != nullptr) m_skeletons->flipBuffers();
  // Runs the swap that renderFrame counts on: it processes what is left in the same half and does
  // not swap before drawing.
  processCommands();
  if (m_scopes != nullptr) m_scopes->resolvePending();
  ++m_syncedFrames;
}

// The name is copied, so the caller's string need not live on. A name that matches no list makes
// collectScenes fall back to "msaa".
void KtRenderer::selectSceneList(const char* name) { (void)KtString::copyBounded(m_sceneList, name, sizeof(m_sceneList)); }

void KtRenderer::resize(uint32_t width, uint32_t height, uint32_t value) {
  // The sizes are kept even without a pipeline.
  m_viewSize[0] = width;
  m_viewSize[1] = height;
  m_viewSize[2] = value;
  if (m_pipeline == nullptr) return;
  // the display targets take the screens' new sizes; storage is resized, display set-ups re-attached
  m_pipeline->createDisplayTargets();
  m_pipeline->resizeGraphics();
  // the screen meshes follow the tier, the back-buffer set-ups the new back buffer
  if (m_postProcess != nullptr) (void)m_postProcess->rebuildForDisplay();  // always 0
  if (m_started && m_services != nullptr)
    for (KtRnPlugin* plugin : m_services->plugins()) plugin->onRendererEvent(width);
}

// Starts from a copy of m_light and replaces its direction, colour and intensity with the light
// plug-in's sun. The ambient values still come from m_light, and without the plug-in all of it
// does.
KtRnDirectionalLight KtRenderer::sceneLight() const {
  KtRnDirectionalLight light = m_light;
  if (m_lights == nullptr) return light;
  const KtRnLightParameters& sun = m_lights->getDirectionalLight();
  for (int i = 0; i < 3; ++i) {
    light.direction[i] = sun.direction[i];
    // The shift binds tighter than the mask, so each pass takes one byte. A colour of 0x000080FF
    // gives red 1.0, green 128 / 255, about 0.502, and blue 0.
    light.colour[i] = float(sun.colour >> (8 * i) & 0xFFu) / 255.0f;  // red in the low byte
  }
  light.intensity = sun.intensity;
  return light;
}

// Each part is tested on its own, so this also works on a renderer that was built only in part.
void KtRenderer::logStatistics() const {
  if (m_channel != nullptr) {
    char line[128] = {};
    m_channel->proxyPool().appendStatistics(line, sizeof(line));
    KtLog::outputArgs("RENDER", "%s", line);
    KtLog::outputArgs("RENDER", "command queue: halves of %u bytes, %u pending\n", m_channel->queue().halfSize(),
                      m_channel->queue().pendingBytes());
  }
  if (m_models != nullptr) {
    char line[128] = {};
    m_models->appendStatistics(line, sizeof(line));
    KtLog::outputArgs("RENDER", "%s", line);
  }
  if (m_services != nullptr) {
    KtLog::outputArgs("RENDER", "services: %u plug-ins, %u factories, %u frame participants\n",
                      m_services->plugins().count(), m_services->factoryCount(),
                      m_services->frameParticipants().count());
  }
  if (m_displayList != nullptr) {
    KtLog::outputArgs("RENDER", "display list: %u jobs, %u commands, %u workspace bytes\n",
                      m_displayList->jobCapacity(), m_displayList->commandCapacity(), m_displayList->workspaceSize());
  }
  if (m_registry != nullptr) m_registry->logStatistics();
  if (m_factories != nullptr) {
    char text[7 * 128] = {};
    m_factories->printStatistics(text, sizeof(text));
    KtLog::outputArgs("RENDER", "resource factories:\n%s", text);
  }
}

// Null means no visibility data applies: the switch is off, or no registry, current set or cell
// was found. submitViews then leaves the view's PVS fields unset.
const KtRnPVSCell* KtRenderer::findVisibilityCell(const KtVector4& position) const {
  if (!usePvs || m_registry == nullptr) return nullptr;
  KtRnPVSResource* set = KtRnPVSResource::findCurrent(*m_registry);
  return set != nullptr ? set->findCell(position.x, position.y, position.z) : nullptr;
}
