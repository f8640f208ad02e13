// The render-side core: built once from the configuration's limits, it owns the command
// channel, the services directory, the display-list buffer and the pipeline, runs each batch of
// commands, and publishes the channel and services for the rest of the process.
#pragma once

#include "base/core/kt_error.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_render_quality_settings.h"
#include "render/kt_render_scene_settings.h"
#include "render/kt_renderer_settings.h"
#include "render/kt_rn_debug_options.h"
#include "render/kt_render_command_interpreter.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_type_services.h"
#include "render/shadows/kt_rn_shadow_lights.h"

#include <cstdint>

class KtConfigStore;
class KtGfx;
class KtGfxPSConstantBlock;
class KtGfxRenderTargetSetup;
class KtGfxSamplerState;
class KtGfxVSConstantBlock;
class KtGfxTexture2D;
class KtIAllocPool;
class KtIJobChain;
class KtRnCommandChannel;
class KtRnCommandProcessor;
class KtRnDisplayListBuffer;
class KtRnResourceRegistry;
class KtRnCameraPlugin;
class KtRnLightPlugin;
class KtRnMeshGroupManager;
class KtRnModelManager;
class KtRnNewModelManager;
class KtRnParameterScopeManager;
class KtRnPostProcessManager;
class KtRnRenderTargetDebug;
class KtRnServices;
class KtRnSkeletonHandler;
class KtRnShadowServices;
class KtRnShadowSystem;
struct KtShadowSettings;
class KtRnResourceFactorySet;
struct KtRnPVSCell;
class KtWaitable;
struct KtRenderPipelineScene;

// What the renderer module lends the renderer for its overlay (the debug draws and the UI).
class KtRendererOverlayHook {
public:
  virtual ~KtRendererOverlayHook() = default;
  // 1 when active.
  virtual int32_t getState() = 0;
  virtual void prepare() = 0;
  // Into a pass whose scene has a "main" or "FEKartDriver" layer, with its view-projection.
  virtual void drawInPass(KtGfx* device, const KtMatrix4& viewProjection) = 0;
  virtual void drawOverlay(KtGfx* device) = 0;
};

// The scene parameters' light: the sun of the light plug-in, with the ambient terms kept here.
struct KtRnDirectionalLight {
  float direction[3] = {0.0f, -1.0f, 0.0f};
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float ambient[3] = {0.0f, 0.0f, 0.0f};
  float ambientLevel = 0.0f;
};

// What the last frame did, for the module's displays, the log and tests.
struct KtRendererFrameStatistics {
  static constexpr uint32_t kMaxScenes = 32;
  static constexpr uint32_t kMaxEvents = 64;
  struct Scene {
    const char* name;
    uint32_t capacity;
    uint32_t used;
    const char* camera;
    float eye[3];  // the camera's position
    uint32_t lights;  // the lights reaching it, the sun not counted
    bool sun;  // a sun is set; else the default lights it
  };
  // What the models' visibility jobs gave one view.
  struct View {
    uint32_t models;  // models that passed the view's tests
    uint32_t items;  // draw items in the view's scenes' lists
  };
  // Device work of the drawing stage, in order.
  struct Event {
    enum Kind : uint8_t { kBind, kClear, kOverlay, kCallback, kEndSetup };
    uint8_t kind;
    uint8_t scene;  // position in the pipeline's scene list
    uint32_t flags;
  };
  uint32_t scbReserved = 0;
  uint32_t scbUsed = 0;
  Scene scenes[kMaxScenes] = {};
  uint32_t sceneCount = 0;  // visibility scenes
  uint32_t callbackScenes = 0;
  uint32_t viewCount = 0;
  uint32_t viewpointCount = 0;
  uint32_t items = 0;
  View views[kMaxScenes] = {};
  Event events[kMaxEvents] = {};
  uint32_t eventCount = 0;
  void addEvent(uint8_t kind, uint32_t scene, uint32_t flags) {
    if (eventCount < kMaxEvents) events[eventCount++] = {kind, uint8_t(scene), flags};
  }
};

struct KtRendererParams {
  KtIAllocPool* allocator = nullptr;      // every member comes from here
  KtGfx* device = nullptr;                // may be null: then no default lightmap
  KtConfigStore* config = nullptr;        // may be null: every setting keeps its default
  KtIJobChain* renderingChain = nullptr;  // the "rendering" job chain; may be null
  KtRnResourceRegistry* registry = nullptr;  // the renderer module's; may be null
  KtIAllocPool* scbPool = nullptr;          // the scenes' command buffers; allocator when null
  KtRendererOverlayHook* overlay = nullptr;  // may be null
  KtWaitable* frameEnd = nullptr;            // the update frame's end; null: no drain loop
  uint32_t deviceTier = 2;                   // 0 the weakest device: model culling and shader detail
};

class KtRenderer final : public KtRnShadowLightSource {
public:
  static constexpr uint32_t kMaxFactories = 0xffff;
  // Every PLAYER_n group bit, and nobody: the player masks models are shown with.
  static constexpr uint32_t kAllPlayersMask = 0x0000000Fu;
  static constexpr uint32_t kHiddenMask = 0u;

  // Never fails as a whole: a member that cannot be made stays null, is reported (12) and
  // logged, and start then refuses.
  explicit KtRenderer(const KtRendererParams& params);
  ~KtRenderer() override;
  KtRenderer(const KtRenderer&) = delete;
  KtRenderer& operator=(const KtRenderer&) = delete;

  // 14 when construction left a member out; otherwise finalises the pipeline (its graphics
  // objects) and starts the plug-ins. stop releases the pipeline's graphics objects.
  [[nodiscard]] KtErrorCode start();
  [[nodiscard]] KtErrorCode stop();
  bool isStarted() const { return m_started; }
  // All members were made.
  bool isComplete() const { return m_missing == 0; }

  // The frame entry: commands, deferred destruction, the pipeline's scenes while started, the
  // overlay, and the drain of a full queue until the update frame ends.
  void renderFrame(double timeA, double timeB);
  // Off where nothing reads the picture (a device that discards drawing): the frame's commands
  // still run, so models are made, moved and freed, but no scene is collected, culled or drawn.
  void setDrawsScenes(bool on) { m_drawsScenes = on; }
  bool drawsScenes() const { return m_drawsScenes; }
  // The render layers and shader techniques the renderer's scenes use, then the plug-ins'.
  void registerNames();
  // The plug-ins see the built pipeline.
  void declarePipelineLayers();
  void clearNameTables() { m_names.clear(); }
  // Releases the pipeline's graphics objects and frees its records.
  void releasePipelineTargets();
  KtRnPostProcessManager* getPostProcessManager() const { return m_postProcess; }
  KtRnRenderTargetDebug* getRenderTargetDebug() const { return m_rtDebug; }
  KtRenderNameTables& nameTables() { return m_names; }
  KtRnParameterScopeManager* getParameterScopeManager() const { return m_scopes; }
  KtRnCameraPlugin* getCameraPlugin() const { return m_cameras; }
  KtRnLightPlugin* getLightPlugin() const { return m_lights; }
  KtRnNewModelManager* getModelManager() const { return m_models; }
  KtRnMeshGroupManager* getMeshGroupManager() const { return m_meshGroups; }
  KtRnModelManager* getHierarchicalModelManager() const { return m_hierarchicalModels; }
  KtRnSkeletonHandler* getSkeletonHandler() const { return m_skeletons; }
  KtRnShadowSystem* getShadowSystem() const { return m_shadows; }
  // Bias defaults, then the shadow system's validation: 22 leaves the previous settings.
  [[nodiscard]] KtErrorCode setShadowSettings(const KtShadowSettings& settings);
  // The spot lights of the light plug-in inside the frustum, their flag words for the scheduler.
  uint32_t queryVisibleLights(KtRnVisibleLight* out, uint32_t max, const KtFrustum& frustum,
                              const KtMatrix4& viewProjection, uint32_t layerMask, uint32_t flags) override;
  // The seven pooled resource kinds, registered with the registry while the renderer lives.
  KtRnResourceFactorySet* getResourceFactories() const { return m_factories; }
  // The current visibility set's cell holding position; null without a set, with the set
  // switched off ("togglepvs") or outside its cells.
  const KtRnPVSCell* findVisibilityCell(const KtVector4& position) const;
  KtRenderCommandInterpreter& interpreter() { return m_interpreter; }
  const KtRendererFrameStatistics& frameStatistics() const { return m_statistics; }
  uint32_t frameCount() const { return m_frameCount; }
  double accumulator(int which) const { return which == 0 ? m_accumulators[0] : m_accumulators[1]; }
  void setAccumulators(double a, double b) {
    m_accumulators[0] = a;
    m_accumulators[1] = b;
  }
  // What the frame last handed the model manager: the LOD-group range and the culling threshold
  // already divided by 1280.
  float lodGroupRange() const { return m_lodGroupRange; }
  float modelCullingThreshold() const { return m_modelCullingThreshold; }
  KtRnDirectionalLight& directionalLight() { return m_light; }
  // The light the scenes are lit with this frame: the plug-in's sun (or its default) and the ambient terms.
  KtRnDirectionalLight sceneLight() const;
  // The post-process callback installed on the pipeline's "post_process" scene.
  void runPostProcess(KtGfx* device, KtRenderPipelineScene* scene);
  // The shadow callbacks the pipeline scripts place: "shadowPreFilter" after the maps are drawn,
  // "shadowMask" after the receiving scene (its camera's) has drawn its depth.
  void runShadowPreFilter(KtGfx* device, KtRenderPipelineScene* scene);
  void drawShadowMask(KtGfx* device, KtRenderPipelineScene* scene);

  // Swaps the queue and runs its commands, the plug-ins' batch hooks and the display-list
  // chain; then the destructions the batch asked for.
  void processCommands();
  // Runs the last update frame's commands while the update thread waits.
  void synchronise();
  uint32_t getSyncedFrames() const { return m_syncedFrames; }
  // Writes the pools', lists' and the registry's figures to the log ("RENDER").
  void logStatistics() const;

  // What the renderer module hands over from the scene set-up; read on the render side. The
  // shadow maps it asks for become the shadow settings before the pipeline is declared.
  void applySceneSettings(const KtSceneSettings& settings);
  const KtSceneSettings& sceneSettings() const { return m_sceneSettings; }
  // The pipeline's scene list to draw; "msaa" while none of that name exists.
  void selectSceneList(const char* name);
  const char* sceneList() const { return m_sceneList; }
  // Also brings the pipeline's display targets and their set-ups to the screens' sizes.
  void resize(uint32_t width, uint32_t height, uint32_t value);
  const uint32_t* viewSize() const { return m_viewSize; }
  KtRnDebugOptions& getDebugOptions() { return m_debugOptions; }
  KtRnResourceRegistry* registry() const { return m_registry; }
  KtGfx* getDevice() const { return m_device; }

  const KtRendererSettings& settings() const { return m_settings; }
  KtRenderQualitySettings& qualitySettings() { return m_quality; }
  const KtRendererLimits& limits() const { return m_limits; }
  KtRnCommandChannel* channel() const { return m_channel; }
  KtRnServices* services() const { return m_services; }
  KtRnDisplayListBuffer* displayList() const { return m_displayList; }
  KtRenderPipeline* getPipeline() const { return m_pipeline; }
  uint32_t mainSceneMask() const { return m_mainSceneMask; }
  // "MaterialStandard", "BackToFrontFast", "BackToFront", "FrontToBack".
  const uint32_t* sortMasks() const { return m_sortMasks; }
  // The default lightmap's texel: I, I, I, 255 with I the setting's low byte.
  void defaultLightmapTexel(uint8_t out[4]) const;
  KtGfxTexture2D* defaultLightmap() const { return m_lightmap; }

  // The debug switches the module sets from its options each frame.
  bool usePvs = true;
  bool invertPvs = false;
  bool blankOnMissingPvs = false;
  bool debugShadowing = false;
  bool particleWireframe = false;
  // The forced shader LOD (-1 off) and forced LOD ranges (0 keeps the model's).
  int32_t forcedShaderLod = -1;
  float forcedLodRange[4] = {};

  // Published at construction, cleared at destruction; null while no renderer exists.
  static KtRnCommandChannel* commandChannel();
  static KtRnServices* currentServices();

private:
  template <class T, class... Args>
  T* make(const char* what, Args&&... args);
  void buildLightmap();
  void buildSceneBlocks();
  void lookUpSceneParameters();
  void renderScenes();
  void makeShadows();
  void destroyShadows();
  // The cascades fit along the sun unless "toggleShadow" is on.
  void beginShadowFrame();
  // Points the pipeline's shadow callbacks at the shadow system.
  void bindShadowCallbacks();
  // The registry's listener: its records go to every plug-in in list order.
  void onRegistryUpdate(const KtVector<KtRnPendingDestroy>& records);
  class Frame;
  friend class Frame;

  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  KtIJobChain* m_chain;
  KtRendererSettings m_settings;
  KtRenderQualitySettings m_quality;
  KtRendererLimits m_limits;
  bool m_started = false;
  bool m_drawsScenes = true;
  uint32_t m_missing = 0;
  KtRnDisplayListBuffer* m_displayList = nullptr;
  KtRnPostProcessManager* m_postProcess = nullptr;
  KtRnRenderTargetDebug* m_rtDebug = nullptr;
  KtRenderPipeline* m_pipeline = nullptr;
  KtRnServices* m_services = nullptr;
  KtRnCommandChannel* m_channel = nullptr;
  KtRnCommandProcessor* m_processor = nullptr;
  uint32_t m_mainSceneMask = 0;
  uint32_t m_sortMasks[4] = {};
  KtGfxTexture2D* m_lightmap = nullptr;
  KtGfxSamplerState* m_lightmapSampler = nullptr;
  KtRnResourceRegistry* m_registry;
  KtRnResourceKindRegistry::ListenerNode* m_registryListener = nullptr;  // while started
  uint32_t m_syncedFrames = 0;
  KtSceneSettings m_sceneSettings;
  char m_sceneList[32] = {};
  uint32_t m_viewSize[3] = {};
  KtRnDebugOptions m_debugOptions;
  // shown every new material type by the resource factories
  KtRnParameterScopeService m_scopeService;
  KtRnLightService m_lightService;
  KtRnDebugOptionService m_debugOptionService;
  KtIAllocPool* m_scbPool;
  KtRendererOverlayHook* m_overlay;
  KtWaitable* m_frameEnd;
  KtRnParameterScopeManager* m_scopes = nullptr;
  KtRnCameraPlugin* m_cameras = nullptr;
  KtRnLightPlugin* m_lights = nullptr;
  KtRnNewModelManager* m_models = nullptr;
  KtRnMeshGroupManager* m_meshGroups = nullptr;
  KtRnModelManager* m_hierarchicalModels = nullptr;
  KtRnSkeletonHandler* m_skeletons = nullptr;
  KtRnShadowServices* m_shadowServices = nullptr;
  KtRnShadowSystem* m_shadows = nullptr;
  KtRnResourceFactorySet* m_factories = nullptr;
  float m_lightmapIntensity[4] = {};
  KtGfxVSConstantBlock* m_sceneVSBlock = nullptr;
  KtGfxPSConstantBlock* m_scenePSBlock = nullptr;
  KtGfxRenderTargetSetup* m_backBufferSetup = nullptr;
  KtIAllocPool* m_displayListPool = nullptr;  // draw-item lists, reset every frame
  void* m_displayListMemory = nullptr;
  KtRenderNameTables m_names;
  KtRenderCommandInterpreter m_interpreter;
  KtRendererFrameStatistics m_statistics;
  KtRnDirectionalLight m_light;
  uint32_t m_sceneParameters[17] = {};
  double m_accumulators[2] = {};
  uint32_t m_frameCount = 0;
  float m_lodGroupRange = 100.0f;
  float m_modelCullingThreshold = 0.0f;
};
