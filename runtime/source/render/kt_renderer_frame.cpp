// The frame entry and the scene rendering up to the drawing stage: scenes, views, set-up
// streams and scene parameters, the participants' visibility requests and the sort.
#include "kt_renderer_frame.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_i_job_chain.h"
#include "base/jobs/kt_job.h"
#include "base/sync/kt_signal.h"
#include "gfx/kt_gfx.h"
#include "render/kt_render_light.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_services.h"
#include "render/resources/kt_rn_pvs_resource.h"
#include "render/shadows/kt_rn_shadow_system.h"

#include <cstring>

namespace {

constexpr double kAccumulatorWrap = 1000.0;
constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Index into m_sceneParameters, in the order of kSceneParameters. The run from kZRange to
// kEnvAmbient also has to match the rows of the vector table in setSceneParameters.
enum SceneParameter : uint32_t {
  kProjection, kView, kViewInverse, kViewProjection, kViewProjectionInverse, kZRange, kEyePosition, kViewportDim,
  kFog0, kFog1, kFog2, kFog3, kLightDirection, kHdr, kLightColour, kEnvAmbient, kTime
};

double accumulate(double sum, double time) {
  sum += time;
  // Past the limit the sum restarts at zero and the excess is dropped: 999.9 + 0.2 gives 0, not
  // 0.1. Exactly 1000 is kept.
  return sum > kAccumulatorWrap ? 0.0 : sum;
}

void sortJob(KtJob* job, void*) {
  // Rebuilds the list pointer from the two 32-bit headers written in runJobs. An address of
  // 0x123456780 travels as 0x23456780 and 0x1.
  auto* list = reinterpret_cast<KtRnDrawItemList*>(uintptr_t(job->getHeader(0)) | uintptr_t(job->getHeader(1)) << 32);
  KtRnDrawItemSort::sortWithHeap(list->items, list->size());
}

} // namespace

// Runs one frame: leftover commands, overlay preparation, prewarming, the scenes, the overlay on
// top, and then command service until the frame-end signal. The scene part needs a started
// renderer that draws scenes, while the command parts run without either.
void KtRenderer::renderFrame(double timeA, double timeB) {
  KtRnDisplayListBuffer* list = m_displayList != nullptr && m_displayList->jobChain() != nullptr ? m_displayList : nullptr;
  // the synchronisation step swapped the queue; what it left unread runs here
  if (m_processor != nullptr) m_processor->processCommands(list);
  if (m_processor != nullptr) m_processor->destroyDeferred();
  // Decided once at the top, so that an overlay drawn at the end was also prepared in this frame,
  // even if its state changes in between.
  const bool overlay = m_drawsScenes && m_overlay != nullptr && m_overlay->getState() == 1;
  if (overlay) m_overlay->prepare();
  // new models draw once before they are first seen; the list empties over a few frames, and a
  // loading race waits for it to, so it runs whether or not the scenes are drawn
  if (m_started && m_models != nullptr && m_models->hasPrewarmWork()) m_models->prewarm();
  if (m_started && m_drawsScenes) {
    m_rtDebug->beginFrame();
    // The clocks advance before the scenes are drawn, because setSceneParameters writes them into
    // "g_time".
    m_accumulators[0] = accumulate(m_accumulators[0], timeA);
    m_accumulators[1] = accumulate(m_accumulators[1], timeB);
    renderScenes();
    for (KtRnPlugin* plugin : m_services->plugins()) plugin->userHook(m_device);
  }
  if (overlay && m_device != nullptr && m_backBufferSetup != nullptr) {
    (void)m_device->setRenderTargetSetup(m_backBufferSetup, 1);  // always 0
    // Before start() no scene has written the back buffer, so it is cleared to black here. Once
    // started, the overlay is drawn over the scenes and a clear would wipe them.
    if (!m_started) (void)m_device->clear(0xF, &kOpaqueBlack, 1.0f, 0);  // always 0
    m_overlay->drawOverlay(m_device);
  }
  if (m_frameEnd != nullptr && m_channel != nullptr && m_processor != nullptr) {
    KtRnCommandQueue& queue = m_channel->queue();
    // The order gives the meaning of index: 0 is the full queue and 1 is the frame end.
    KtWaitable* waits[2] = {&queue.fullSignal(), m_frameEnd};
    // While the renderer waits for the frame to end, a writer may fill its half of the queue and
    // block. Each full signal is answered by swapping, running the commands and releasing the
    // writer. Waiting on m_frameEnd alone could leave both sides waiting for each other.
    for (;;) {
      int index = -1;
      if (KtErrorCode code = KtWaitable::waitMultiple(waits, 2, KtWaitable::kForever, false, &index)) {
        KtLog::outputArgs("ENGINE", "renderer: frame-end wait failed (code %d)\n", code);
        // A failed wait gives up for this frame; repeating it could spin without end.
        break;
      }
      if (index != 0) break;
      // The swap comes before the release signal, so the woken writer finds the other half to
      // write into.
      queue.swap();
      m_processor->processCommands(list);
      m_processor->destroyDeferred();
      (void)queue.releasedSignal().set();  // only an inert signal fails; the writer's wait reports it
    }
  }
  ++m_frameCount;
}

void KtRenderer::renderScenes() {
  // Frees last frame's draw-item lists all at once. Pointers to them are invalid from here on, and
  // makeDrawLists fills the pool anew.
  if (m_displayListPool != nullptr) (void)m_displayListPool->reset();  // an alloc-only pool always resets
  // The frame's state lives on the stack, and its destructor returns the temporary arrays even
  // when run() leaves early.
  Frame frame(*this);
  frame.run();
}

void KtRenderer::runPostProcess(KtGfx* device, KtRenderPipelineScene* scene) {
  (void)device;
  // The scene's name selects the post-process. start() attached this callback only where that
  // lookup succeeded, but the pipeline is searched again at each call.
  const KtRenderPipelinePostProcess* postProcess = m_pipeline->findPostProcess(scene->name.c_str());
  if (postProcess == nullptr || m_postProcess == nullptr) return;
  KtRnDebugOptions::Option* toggle = m_debugOptions.find("togglePostprocessing");
  // The debug toggle takes effect only for a post-process that has a bypass instance; one without
  // it keeps running its normal instance.
  const bool bypass = toggle != nullptr && toggle->value != 0 && postProcess->bypass != nullptr;
  // constants and textures come from the scene's row of the global scope
  m_postProcess->run(bypass ? postProcess->bypass : postProcess->instance,
                     scene->scopeSet != nullptr ? scene->scopeSet->getIndex() : 0);
}

// Binds references through m_pipeline and m_scopes, so both must exist. renderFrame ensures this
// by creating a frame only after a successful start().
KtRenderer::Frame::Frame(KtRenderer& renderer)
    : m_renderer(renderer), m_pipeline(*renderer.m_pipeline), m_scopes(*renderer.m_scopes),
      m_device(renderer.m_device), m_statistics(renderer.m_statistics) {
  m_layerMask = renderer.m_names.getLayerMask("main") | renderer.m_names.getLayerMask("FEKartDriver");
}

KtRenderer::Frame::~Frame() {
  KtIAllocPool* allocator = m_renderer.m_allocator;
  // run() normally frees the records itself and clears the pointer, so this covers a frame that
  // ended sooner.
  if (m_records != nullptr) ktPoolFree(allocator, m_records);
  if (m_active != nullptr) ktPoolFree(allocator, m_active);
  if (m_visible != nullptr) ktPoolFree(allocator, m_visible);
}

// The steps depend on each other: scenes are collected, grouped into views, fitted for shadows,
// given matrices and set-ups, then culled, sorted and drawn. Early returns are possible only
// before the SCB blocks are taken, because endFrame is what frees those.
void KtRenderer::Frame::run() {
  m_statistics = KtRendererFrameStatistics{};
  m_renderer.m_interpreter.resetCounts();
  // Done before the views are built, so the reflection camera takes this frame's main camera.
  mirrorReflectionCamera();
  if (!collectScenes()) return;
  cutSceneBuffers();
  buildViews();
  KtRnDisplayListBuffer* displayList = m_renderer.m_displayList;
  // The batch is opened before the shadow frame and the visibility requests, which add to it. It
  // stays null without a job chain, and runJobs then has nothing to start.
  m_jobs = displayList != nullptr && displayList->jobChain() != nullptr ? displayList->beginBatch() : nullptr;
  m_renderer.beginShadowFrame();
  // maps fit their cameras and fill the receivers' collectors before the scenes' set-ups are
  // written; the views take the fitted cameras
  if (KtRnShadowSystem* shadows = m_renderer.m_shadows)
    for (uint32_t i = 0; i < m_visibleCount; ++i) shadows->prepareScene(*m_visible[i].scene);
  // Must follow the shadow preparation, which may move cameras, and precede writeSetup, which
  // reads the projection stored here.
  updateViewMatrices();
  for (uint32_t i = 0; i < m_visibleCount; ++i) writeSetup(m_visible[i]);
  applyLodSettings();
  makeDrawLists();
  // The participants learn the view and viewpoint counts before their first request arrives.
  for (KtRnFrameParticipant* participant : m_renderer.m_services->frameParticipants())
    participant->setViewCount(m_viewCount, m_viewpointCount);
  if (KtRnLightPlugin* lights = m_renderer.m_lights) {
    lights->setJobSource(displayList);
    if (KtErrorCode code = lights->prepareViews(m_viewCount))
      KtLog::outputArgs("ENGINE", "renderer: no light lists for %u views (code %d)\n", m_viewCount, code);
  }
  submitViews();
  // Runs the visibility jobs and waits for them. The item lists are complete only after this, so
  // sorting needs a second batch.
  runJobs(false);
  // The scene records were lent to the visibility requests and can go once those jobs have
  // finished. Clearing the pointer keeps the destructor from freeing them twice.
  if (m_records != nullptr) ktPoolFree(m_renderer.m_allocator, m_records);
  m_records = nullptr;
  runJobs(playsBatches());
  // Reads the SCB blocks and the set-up streams, which endFrame then frees and empties.
  draw();
  endFrame();
}

void KtRenderer::Frame::mirrorReflectionCamera() {
  const KtRenderPipelineCamera* camera = m_pipeline.findCamera("camera0");
  KtRenderPipelineCamera* reflection = m_pipeline.findCamera("cameraRefl");
  if (camera == nullptr || reflection == nullptr) return;
  // A copy, not a reference: the assignment below overwrites the whole camera, name included, and
  // later searches for "cameraRefl" would fail.
  const KtRenderPipelineName name(reflection->name);
  *reflection = *camera;
  reflection->name = name;
  // the mirror flips world y after the camera's transform
  KtMatrix4 mirror;
  mirror.col[1].y = -1.0f;
  KtMatrix4 transform;
  // The mirror stands on the left, so it acts on the world-space result: a camera at height 3 ends
  // up at -3. This also turns the determinant of the axes negative, which submitViews detects when
  // it sets up the frustum.
  KtMatrix4::multiply(transform, mirror, camera->world);
  KtRenderPipeline::setCameraWorldMatrix(reflection, transform);
}

// Walks the selected scene list and fills two arrays: m_active with the scenes to run in order,
// and m_visible with those that draw items. False means the frame is skipped.
bool KtRenderer::Frame::collectScenes() {
  KtIAllocPool* allocator = m_renderer.m_allocator;
  KtRenderPipelineSceneList* list = m_pipeline.findSceneList(m_renderer.m_sceneList);
  if (list == nullptr) list = m_pipeline.findSceneList("msaa");
  m_active = static_cast<KtRenderPipelineScene**>(allocator->allocateAligned(kMaxScenes * sizeof(void*), 16));
  m_visible = static_cast<Visible*>(allocator->allocateAligned(kMaxScenes * sizeof(Visible), 16));
  if (m_active == nullptr || m_visible == nullptr) {
    // nothing is drawn this frame; the next one tries again
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for the frame's scene lists; frame skipped");
    return false;
  }
  // Zeroing leaves view, list and scb null until the later steps fill them, and those steps test
  // for null.
  std::memset(m_visible, 0, kMaxScenes * sizeof(Visible));
  for (KtRenderPipelineScene* scene = KtRenderPipeline::firstScene(list); scene != nullptr; scene = scene->next) {
    if (!scene->isActive()) continue;
    // The limit counts callback scenes too. The walk ends here, so later scenes are dropped as
    // well, and the reported flag limits the message to once per scene.
    if (m_activeCount == kMaxScenes) {
      if (scene->reported == 0) KtLog::outputArgs("ENGINE", "renderer: scenes past %u not drawn\n", kMaxScenes);
      scene->reported = 1;
      break;
    }
    if (scene->callback == nullptr) {
      // the view and parameter steps read all three: a scene lacking one is not drawn
      if (scene->camera == nullptr || scene->poi == nullptr || scene->layerCount == 0 || scene->scopeSet == nullptr) {
        if (scene->reported == 0) {
          (void)KT_FAIL(KtErr::kMissingObject, "renderer: scene '%s' lacks a camera, poi, layer or scopes; not drawn",
                        scene->name.c_str());
          scene->reported = 1;
        }
        continue;
      }
      // The pixel rectangle is brought up to date now because writeSetup and setSceneParameters
      // read it later in the frame.
      KtRenderPipeline::updateScenePixelViewport(scene);
      // Stores the place this scene is about to take in m_active. With a drawn scene, a callback
      // scene and another drawn scene, the last one has visible index 1 but active index 2.
      m_visible[m_visibleCount++] = Visible{scene, m_activeCount, nullptr, nullptr, nullptr};
    } else {
      // Callback scenes get no view, SCB block or draw list; they appear in m_active alone.
      ++m_statistics.callbackScenes;
    }
    m_active[m_activeCount++] = scene;
  }
  m_statistics.sceneCount = m_visibleCount;
  return true;
}

// Gives each visible scene its command block for this frame. A scene size of 0 selects the default
// from the settings.
void KtRenderer::Frame::cutSceneBuffers() {
  const uint32_t byDefault = m_renderer.m_settings.defaultSCBDrawcallMemorySize;
  for (uint32_t i = 0; i < m_visibleCount; ++i) {
    KtRenderPipelineScene* scene = m_visible[i].scene;
    const uint32_t size = scene->scbSize != 0 ? scene->scbSize : byDefault;
    auto* block = static_cast<uint8_t*>(m_renderer.m_scbPool->allocateAligned(size, 16));
    if (block == nullptr) KtLog::outputArgs("ENGINE", "renderer: no SCB memory for scene '%s'\n", scene->name.c_str());
    m_visible[i].scb = block;
    scene->scb.block = block;
    // Capacity 0 marks a failed allocation. The scene stays in the frame with a null block.
    scene->scb.capacity = block != nullptr ? size : 0;
    scene->scb.used = 0;
    scene->scb.offset.store(0, std::memory_order_relaxed);
    m_statistics.scbReserved += byDefault;
  }
}

void KtRenderer::Frame::buildViews() {
  // Scenes can share a poi, so all are reset in a first pass. Resetting inside the main loop would
  // discard a number already given to an earlier scene.
  for (uint32_t i = 0; i < m_visibleCount; ++i) m_visible[i].scene->poi->viewpoint = -1;
  // Scenes with the same camera, poi and aspect share one view, so culling runs once for them. If
  // scenes A and B agree in all three and C differs only in its camera, the result is two views
  // but one viewpoint.
  for (uint32_t i = 0; i < m_visibleCount; ++i) {
    KtRenderPipelineScene* scene = m_visible[i].scene;
    if (scene->poi->viewpoint < 0) scene->poi->viewpoint = int32_t(m_viewpointCount++);
    View* view = nullptr;
    for (uint32_t v = 0; v < m_viewCount && view == nullptr; ++v) {
      View& candidate = m_views[v];
      if (candidate.camera == scene->camera && candidate.poi == scene->poi && candidate.aspect == scene->aspect)
        view = &candidate;
    }
    if (view == nullptr) {
      // A scene adds one view at most, so the view count cannot exceed the visible scenes, which
      // are capped at kMaxScenes.
      view = &m_views[m_viewCount];
      // The scene count and the masks are accumulated below and have to start from zero.
      std::memset(static_cast<void*>(view), 0, sizeof(View));
      view->camera = scene->camera;
      view->poi = scene->poi;
      view->aspect = scene->aspect;
      view->viewpoint = uint32_t(scene->poi->viewpoint);
      view->index = m_viewCount++;
      // Minus one stands for "no main scene", since 0 is the index of the first main view.
      view->mainIndex = -1;
    }
    view->scenes[view->sceneCount++] = i;
    // A view carries the union of its scenes' layers and groups, so an object wanted by just one
    // of them still passes the view's test. The scene records hold the separate masks.
    view->layerMask |= scene->firstLayerMask();
    for (int w = 0; w < 4; ++w) view->groupMask[w] |= scene->groupMask[w];
    // Main views are numbered in order of appearance. A second main scene in the same view keeps
    // the number already given.
    if ((scene->sceneMask & m_renderer.m_mainSceneMask) != 0 && view->mainIndex < 0) view->mainIndex = m_mainCount++;
    m_visible[i].view = view;
  }
  m_statistics.viewCount = m_viewCount;
  m_statistics.viewpointCount = m_viewpointCount;
}

void KtRenderer::Frame::updateViewMatrices() {
  for (uint32_t v = 0; v < m_viewCount; ++v) {
    View& view = m_views[v];
    KtRenderPipeline::updateCameraMatrices(view.camera);
    KtRenderPipeline::getCameraProjection(view.projection, view.camera, view.aspect);
    // Projection times view, so a point is taken to view space first. The result feeds the culling
    // frustum in submitViews.
    KtMatrix4::multiply(view.viewProjection, view.projection, view.camera->view);
  }
}

// Writes the scene's set-up stream in playing order: viewport, plug-in commands, constant blocks,
// shadow state, end mark. append returns null when the stream is full, and the command is then
// left out.
void KtRenderer::Frame::writeSetup(Visible& visible) {
  KtRenderPipelineScene* scene = visible.scene;
  KtRnSceneCommandBuffer& buffer = scene->setup;
  buffer.used = 0;
  const KtRnViewportCommand viewport{KtRnCommandOp::kViewport, 0, {scene->rect[0], scene->rect[1], scene->rect[2],
                                                                   scene->rect[3]}, {0.0f, 1.0f}};
  if (void* at = buffer.append(sizeof(viewport))) std::memcpy(at, &viewport, sizeof(viewport));
  // The values have to be in the scope set before writeConstantBlocks copies them into the stream
  // below. The plug-ins' turn comes in between, so their values are included too.
  setSceneParameters(visible);
  for (KtRnPlugin* plugin : m_renderer.m_services->plugins()) plugin->setSceneParameters(buffer, *scene);
  if (KtErrorCode code = m_scopes.writeConstantBlocks(buffer, scene->scopeSet->index))
    KtLog::outputArgs("ENGINE", "renderer: scene '%s' set-up stream full (code %d)\n", scene->name.c_str(), code);
  // a map's render state, or a receiver's shadow constants
  if (const KtRnShadowSystem* shadows = m_renderer.m_shadows)
    if (KtErrorCode code = shadows->writeScene(*scene, buffer))
      KtLog::outputArgs("ENGINE", "renderer: scene '%s' has no room for its shadows (code %d)\n", scene->name.c_str(), code);
  const uint16_t end[2] = {KtRnCommandOp::kEnd, 0};
  if (void* at = buffer.append(sizeof(end))) std::memcpy(at, end, sizeof(end));
  // Publishes the number of bytes written, end mark included.
  scene->setupOffset.store(buffer.used, std::memory_order_relaxed);
}

void KtRenderer::Frame::setSceneParameters(const Visible& visible) {
  const KtRenderPipelineScene& scene = *visible.scene;
  const View& view = *visible.view;
  const KtRenderPipelineCamera& camera = *scene.camera;
  const uint32_t* handles = m_renderer.m_sceneParameters;
  const uint32_t set = scene.scopeSet->index;
  const KtRnDirectionalLight light = m_renderer.sceneLight();
  KtMatrix4 projection = view.projection;
  // The flip is made on a local copy. The shaders see the mirrored projection and its inverse,
  // while the view's matrices, and so the frustum, keep the unflipped one.
  if (camera.flag != 0) projection.col[0].x = -projection.col[0].x;
  KtMatrix4 viewProjection;
  KtMatrix4::multiply(viewProjection, projection, camera.view);
  KtMatrix4 inverse;
  (void)KtMatrix4::invert(inverse, viewProjection);
  m_scopes.setMatrixForSet(handles[kProjection], projection, set);
  m_scopes.setMatrixForSet(handles[kView], camera.view, set);
  m_scopes.setMatrixForSet(handles[kViewInverse], camera.world, set);
  m_scopes.setMatrixForSet(handles[kViewProjection], viewProjection, set);
  m_scopes.setMatrixForSet(handles[kViewProjectionInverse], inverse, set);
  const KtVector4& eye = camera.world.col[3];
  const float width = float(scene.rect[2]);
  const float height = float(scene.rect[3]);
  // Row i belongs to the parameter kZRange + i. The guards keep an empty viewport from dividing by
  // zero; 1280 by 720 gives 1/1280 and 1/720. The first row has no such guard, so near and far
  // must not be zero.
  const float vectors[][4] = {
      {camera.near, camera.far, 1.0f / camera.near, 1.0f / camera.far},
      {eye.x, eye.y, eye.z, 0.0f},
      {width, height, width > 0.0f ? 1.0f / width : 0.0f, height > 0.0f ? 1.0f / height : 0.0f},
      {0.5f, 0.56f, 0.6f, 1.0f / 1200.0f},
      {0.06f, 0.07f, 0.1f, 1.0f / 300.0f},
      {1.4f * light.colour[0], 1.4f * light.colour[1], 1.4f * light.colour[2], 1.0f},
      {1.5f, 1.0f, 0.0f, 0.0f},
      {light.direction[0], light.direction[1], light.direction[2], 0.0f},
      {1.0f, 1.0f, 1.0f, 1.0f},
      {light.colour[0], light.colour[1], light.colour[2], light.intensity},
      {light.ambient[0], light.ambient[1], light.ambient[2], light.ambientLevel}};
  // Eleven rows cover the handles from kZRange (5) to kEnvAmbient (15). kTime comes next and is
  // written separately.
  for (uint32_t i = 0; i < sizeof(vectors) / sizeof(vectors[0]); ++i)
    m_scopes.setVectorForSet(handles[kZRange + i], vectors[i], set);
  const float a = float(m_renderer.m_accumulators[0]);
  const float b = float(m_renderer.m_accumulators[1]);
  // Each clock fills two components. The limit in accumulate keeps the values at or below 1000,
  // where a float still resolves steps of about 0.00006.
  const float time[4] = {a, a, b, b};
  // Unlike the calls above this names no scope set, because time is the same for all scenes.
  m_scopes.setVectorAll(handles[kTime], time);
}

void KtRenderer::Frame::applyLodSettings() {
  KtRnDebugOptions& options = m_renderer.m_debugOptions;
  KtRnDebugOptions::Option* range = options.find("lodGroupRange");
  KtRnDebugOptions::Option* threshold = options.find("cullingThreshold");
  const auto asFloat = [](const KtRnDebugOptions::Option* option) {
    float value = 0.0f;
    // The option stores a float's bits in its value field, so they are copied, not converted:
    // 0x42C80000 reads as 100.0. A plain cast would give over a billion.
    std::memcpy(&value, &option->value, sizeof(value));
    return value;
  };
  m_renderer.m_lodGroupRange = range != nullptr ? asFloat(range) : 100.0f;
  const float culling = threshold != nullptr ? asFloat(threshold) : m_renderer.m_settings.cullingThreshold;
  // The setting is divided by 1280 to give the ratio the models compare with: a threshold of 4
  // becomes 0.003125.
  m_renderer.m_modelCullingThreshold = culling / 1280.0f;
  if (KtRnNewModelManager* models = m_renderer.m_models) {
    models->setLodDistance(m_renderer.m_lodGroupRange, 0, nullptr);
    models->setMinimumSizeRatio(m_renderer.m_modelCullingThreshold);
  }
}

void KtRenderer::Frame::makeDrawLists() {
  KtIAllocPool* pool = m_renderer.m_displayListPool;
  const uint32_t capacity = m_renderer.m_settings.maximumVisibleItemsPerScene;
  for (uint32_t i = 0; i < m_visibleCount; ++i) {
    auto* list = pool != nullptr ? static_cast<KtRnDrawItemList*>(pool->allocateAligned(sizeof(KtRnDrawItemList), 16))
                                 : nullptr;
    // The size is checked in 64 bits because the allocation takes a 32-bit one. A large item limit
    // would otherwise wrap to a small block that the capacity field overstates.
    auto* items = list != nullptr && uint64_t(capacity) * sizeof(KtRnDrawItem) <= 0xFFFFFFF0ull
                      ? static_cast<KtRnDrawItem*>(pool->allocateAligned(uint32_t(capacity * sizeof(KtRnDrawItem)), 128))
                      : nullptr;
    if (items == nullptr) {
      // the scene is still cleared and set up; it simply draws no items this frame
      KtLog::outputArgs("ENGINE", "renderer: display-list pool full; scene '%s' gets no draw items\n",
                        m_visible[i].scene->name.c_str());
      m_visible[i].list = nullptr;
      continue;
    }
    list = new (list) KtRnDrawItemList();
    list->capacity = capacity;
    list->items = items;
    // The list points at its own counter, so it has to stay where it was constructed; a copy would
    // still count in the original.
    list->countAddress = &list->count;
    list->pool = pool;
    m_visible[i].list = list;
  }
}

// Describes each view once and offers it to all frame participants, which fill the scenes' draw
// lists directly or through jobs in m_jobs.
void KtRenderer::Frame::submitViews() {
  KtIAllocPool* allocator = m_renderer.m_allocator;
  // One array serves all views. Each scene belongs to exactly one view, so the views' scene counts
  // add up to m_visibleCount: with views of 2 and 3 scenes, the first uses records 0 and 1 and the
  // second 2 to 4.
  auto* records = m_records = static_cast<KtRnSceneRecord*>(
      m_visibleCount != 0 ? allocator->allocateAligned(m_visibleCount * sizeof(KtRnSceneRecord), 16) : nullptr);
  if (records == nullptr && m_visibleCount != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "renderer: no memory for %u scene records", m_visibleCount);
  uint32_t used = 0;
  for (uint32_t v = 0; v < m_viewCount; ++v) {
    View& view = m_views[v];
    KtRnViewBlock block;
    const KtMatrix4& t = view.camera->world;
    const KtVector4 x = t.col[0], y = t.col[1], z = t.col[2];
    // The determinant of the camera's axes, as the cross product of x and y dotted with z.
    // Unmirrored unit axes give 1; flipping world y, as for the reflection camera, gives -1, and
    // the frustum is then told so.
    const float handedness = (x.y * y.z - x.z * y.y) * z.x + (x.z * y.x - x.x * y.z) * z.y + (x.x * y.y - x.y * y.x) * z.z;
    block.frustum.setFromMatrix(view.viewProjection, handedness < 0.0f ? 1u : 0u);
    block.viewProjection = view.viewProjection;
    block.view = view.camera->view;
    const KtVector4& poi = view.poi->world.col[3];
    // The viewpoint is the poi's position, not the camera's. The PVS cell below is searched with
    // the camera's.
    block.viewpoint = {poi.x, poi.y, poi.z, 1.0f};
    std::memcpy(block.groupMask, view.groupMask, sizeof(block.groupMask));
    block.viewpointIndex = view.viewpoint;
    block.mainIndex = view.mainIndex;
    block.layerMask = view.layerMask;
    block.sceneCount = view.sceneCount;
    if (const KtRnPVSCell* cell = m_renderer.findVisibilityCell(t.col[3])) {
      block.pvs = 1;
      block.pvsBits = cell->bits->bits;
      block.pvsSize = cell->bits->byteSize;
    }
    // These arrays and the block are locals of this pass. A participant whose jobs run later has
    // to copy what it needs, whereas the scene records stay valid until the first runJobs returns.
    KtRnDrawItemList* lists[kMaxScenes];
    KtRenderPipelineScene* scenes[kMaxScenes];
    KtRnSceneRecord* sceneRecords = records != nullptr ? records + used : nullptr;
    for (uint32_t s = 0; s < view.sceneCount; ++s) {
      const Visible& visible = m_visible[view.scenes[s]];
      // May be null when the display-list pool was full.
      lists[s] = visible.list;
      scenes[s] = visible.scene;
      if (sceneRecords == nullptr) continue;
      KtRnSceneRecord& record = sceneRecords[s];
      record = KtRnSceneRecord{};
      record.scb = &visible.scene->scb;
      std::memcpy(record.groupMask, visible.scene->groupMask, sizeof(record.groupMask));
      record.layerMask = visible.scene->firstLayerMask();
      record.mainIndex = view.mainIndex;
      record.sortMode = visible.scene->sortMode;
      // the records compare scene-name bits (the player scenes' and "MAIN_SCENE"'s), not the flags
      record.sceneMask = visible.scene->groupMask[0];
    }
    if (sceneRecords != nullptr) used += view.sceneCount;
    else (void)KtError::setLast(KtErr::kInvalid);  // the view goes without scene records
    KtRnVisibilityRequest request;
    request.view = &block;
    request.lists = lists;
    request.sceneRecords = sceneRecords;
    // The record count drops to 0 when the records are missing, while sceneCount still gives the
    // true number of lists and scenes.
    request.sceneRecordCount = sceneRecords != nullptr ? view.sceneCount : 0;
    request.jobs = m_jobs;
    request.scenes = scenes;
    request.sceneCount = view.sceneCount;
    request.drawCommands = playsBatches();
    for (KtRnFrameParticipant* participant : m_renderer.m_services->frameParticipants())
      participant->submitVisibility(request);
  }
}

// Closes the open batch, starts the chain and waits for it. With sort set it first opens a new
// batch holding one sort job per list; otherwise it runs what the participants added.
void KtRenderer::Frame::runJobs(bool sort) {
  KtRnDisplayListBuffer* displayList = m_renderer.m_displayList;
  if (sort) {
    m_jobs = displayList != nullptr && displayList->jobChain() != nullptr ? displayList->beginBatch() : nullptr;
    for (uint32_t i = 0; i < m_visibleCount; ++i) {
      KtRnDrawItemList* list = m_visible[i].list;
      // A list of none or one is already in order.
      if (list == nullptr || list->size() < 2) continue;
      KtJob* job = m_jobs != nullptr ? displayList->allocateJobDescriptors(1) : nullptr;
      if (job == nullptr) {
        KtRnDrawItemSort::sortWithHeap(list->items, list->size());  // no chain or no record: sort here
        continue;
      }
      const auto address = reinterpret_cast<uintptr_t>(list);
      job->setHeader(uint32_t(address), uint32_t(uint64_t(address) >> 32));
      (void)job->setEntry(&sortJob);  // always 0
      m_jobs->addJob(job);
    }
  }
  // Reached without a chain, or when no sorting was asked for and the first batch is done. Inline
  // sorts have finished by now.
  if (m_jobs == nullptr) return;
  displayList->endBatch();
  KtIJobChain* chain = displayList->jobChain();
  if (KtErrorCode code = chain->kick()) {
    // A chain that did not start is not waited for, as that wait might never end.
    KtLog::outputArgs("ENGINE", "renderer: rendering chain did not start (code %d)\n", code);
  } else if (KtErrorCode waited = chain->waitComplete()) {
    KtLog::outputArgs("ENGINE", "renderer: rendering chain wait failed (code %d)\n", waited);
  }
  // Keeps a later call from ending the same batch again.
  m_jobs = nullptr;
}

// Gathers the statistics and then hands back what the frame borrowed. The order matters within
// each scene: used bytes and capacity are read before the block is freed and its fields are
// cleared.
void KtRenderer::Frame::endFrame() {
  KtRendererFrameStatistics& statistics = m_statistics;
  for (uint32_t i = 0; i < m_visibleCount; ++i) {
    KtRenderPipelineScene* scene = m_visible[i].scene;
    // Read after drawing, when the offset shows how much of the block was used.
    const uint32_t used = scene->scb.offset.load(std::memory_order_relaxed);
    statistics.scbUsed += used;
    const KtVector4& eye = scene->camera->world.col[3];
    const KtRnLightPlugin* lights = m_renderer.m_lights;
    statistics.scenes[i] = {scene->name.c_str(), scene->scb.capacity, used, scene->camera->name.c_str(), {eye.x, eye.y, eye.z},
                            lights != nullptr ? lights->listedCount() : 0u,
                            lights != nullptr && lights->directional() != nullptr};
    if (m_visible[i].list != nullptr) statistics.items += m_visible[i].list->size();
    // The distance from the start of m_views is the view's index. Scenes that share a view add
    // their items to the same entry.
    const uint32_t view = m_visible[i].view != nullptr ? uint32_t(m_visible[i].view - m_views) : kMaxScenes;
    if (m_visible[i].list != nullptr && view < kMaxScenes) statistics.views[view].items += m_visible[i].list->size();
    scene->setup.used = 0;
    scene->setupOffset.store(0, std::memory_order_relaxed);
    // Goes back to m_scbPool, where cutSceneBuffers took it, which can be a different pool from
    // m_allocator.
    if (m_visible[i].scb != nullptr) ktPoolFree(m_renderer.m_scbPool, m_visible[i].scb);
    scene->scb.block = nullptr;
    scene->scb.capacity = 0;
  }
  if (const KtRnNewModelManager* models = m_renderer.m_models)
    for (uint32_t v = 0; v < m_viewCount && v < kMaxScenes; ++v) statistics.views[v].models = models->visibleModels(v);
  // Comes last, after the visible-model counts of this frame have been read.
  for (KtRnFrameParticipant* participant : m_renderer.m_services->frameParticipants()) participant->endFrame();
  // the draw-item lists go with the display-list pool's reset at the next frame
}
