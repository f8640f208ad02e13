// "RendererModule": owns the renderer of a running application: its pools, asset types,
// section queues, render-side component factories, debug options and console commands, and
// the scene life cycle driven by the scene-settings ("REND") asset.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"
#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"
#include "storage/asset/kt_dst_asset_factory.h"
#include "world/kt_property_store.h"

#include <cstdint>

struct KtMatrix4;

class KtApplicationModule;
class KtConfigStore;
class KtCoreRendererModule;
class KtDnetConnection;
class KtDSTAssetTypeRegistry;
class KtDSTBundleSectionQueue;
class KtDSTSectionAllocator;
class KtGameObjectDefinitions;
class KtHierarchicalModelAssetFactory;
class KtGfx;
class KtPfxLiveEditManager;
class KtPfxLiveEditor;
class KtPropertyThreadQueue;
class KtRenderCommandRecorder;
class KtRnParticlePlugin;
class KtRenderer;
class KtRendererAssetFactory;
class KtRendererFenceModule;
class KtVideoModule;
class KtRendererModule;
class KtRnCommandChannel;
class KtGIAssetFactory;
class KtPfxParticleContext;
class KtRnParticleLiveEditSource;
class KtRnResourceRegistry;
class KtRnResourceSet;
class KtRendererScriptHost;
class KtRendererSceneScript;
class KtSignal;
class KtStorageManager;
class KtStorageSystem;
class KtRendererReadouts;
class KtRnVramBudgets;
class KtRendererVramCounter;
class KtWorldObjectModule;

// The "REND" asset factory: one scene-settings asset is current at a time.
class KtSceneSettingsAssetFactory : public KtDSTAssetFactory {
public:
  KtSceneSettingsAssetFactory(KtRendererModule& module, KtIAllocPool* pool) : KtDSTAssetFactory(pool, pool), m_module(module) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* sectionSlot) override;
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid* guid) override;

private:
  KtRendererModule& m_module;
};

class KtRendererModule : public KtModule, public KtPropertyObject {
  KT_DECLARE_TYPE()

public:
  // What initialise takes from the application, or a test hands in.
  struct Setup {
    KtIAllocPool* pool = nullptr;  // VYR_RENDERER
    KtIAllocPool* scbPool = nullptr;      // VYR_SCB; the renderer's pool when null
    KtIAllocPool* stagingPool = nullptr;  // resource staging; none: nothing can be staged
    KtGfx* device = nullptr;              // none: no device objects are made
    KtConfigStore* config = nullptr;
    KtStorageSystem* storage = nullptr;     // section queues, files; null: none
    KtDSTAssetTypeRegistry* registry = nullptr;  // the storage system's unless set
    KtGameObjectDefinitions* definitions = nullptr;
    KtPropertyStore* properties = nullptr;
    KtSignal* fence = nullptr;
    KtDnetConnection* connection = nullptr;  // the host link of the particle live editor; none here
    uint32_t backBufferWidth = 1024;
    uint32_t backBufferHeight = 768;
    bool recordCommands = false;  // the null render side drops what proxies post
  };

  KtRendererModule();
  ~KtRendererModule() override;

  // The required modules give 22 (the resolved ones stay); optional ones are kept when present.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;
  [[nodiscard]] KtErrorCode initialiseWith(const Setup& setup);
  // Publishes "debugRender" and "lodVisualiser" on "render-thread".
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t flags) override;

  void setSceneList(const char* name);
  uint64_t getSceneSettingsGuid() const { return m_sceneGuid; }
  // Width, height and two more values: stored until the scene is set up, then applied.
  void onScreenChange(uint32_t width, uint32_t height, uint32_t a, uint32_t b);
  // The application's screen event (an external display came or went): the display sizes are
  // read from the device and the change is applied at the next update once the pipeline is built.
  void onScreenChangeEvent(int32_t externalDisplay);
  void onSceneSettingsCreated(KtDSTDataBufferAsset* asset, uint64_t guid);
  void onSceneSettingsUnplugged();
  void onSceneSettingsDestroyed(KtDSTAsset* asset);

  // Overlay hook on the render thread: the core renderer's flush, then a playing video's frame.
  void drawOverlays(void* drawContext);
  // Drawers called in every pass of a main layer with the device and the pass's view-projection
  // (effects drawn straight through the device). 28 when all kMaxPassDrawers are taken.
  using PassDrawer = KtDelegate<void(KtGfx*, const KtMatrix4&)>;
  static constexpr uint32_t kMaxPassDrawers = 4;
  [[nodiscard]] KtErrorCode addPassDrawer(const PassDrawer& drawer);
  void removePassDrawer(const PassDrawer& drawer);
  void drawInPass(KtGfx* device, const KtMatrix4& viewProjection);

  KtRenderer* getRenderer() const { return m_renderer; }
  // The particle live editor and its host-link manager; the editor stays inactive until a
  // particle context is handed to it.
  KtPfxLiveEditor* getPfxLiveEditor() const { return m_pfxEditor; }
  KtPfxLiveEditManager* getPfxLiveEditManager() const { return m_pfxLiveEdit; }
  KtRnCommandChannel* getChannel() const;
  // The render side of the proxies whose render objects are still to come.
  KtRenderCommandRecorder* getRecorder() const { return m_recorder; }
  KtRnParticlePlugin* getParticles() const { return m_particles; }
  KtRnResourceRegistry* getResourceRegistry() const { return m_registry; }
  KtGIAssetFactory* getGIAssetFactory() const { return m_giFactory; }
  KtRendererAssetFactory* getResourceAssetFactory() const { return m_resourceFactory; }
  KtRnResourceSet* getResourceSet() const { return m_resources; }
  KtRnVramBudgets* getVramBudgets() const { return m_budgets; }
  KtRendererReadouts* getReadouts() const { return m_readouts; }
  // The renderer's pools and the registry's figures, to the log.
  void logStatistics() const;
  KtPropertyThreadQueue* getRenderThreadQueue() const { return m_renderQueue; }
  bool isSceneSetUp() const { return m_sceneSetUp; }
  bool isSceneLoaded() const { return m_loaded; }
  bool isSceneUnplugged() const { return m_unplugged; }
  bool isDebugDrawing() const { return m_debugDrawing; }
  uint8_t getPublishedDebugRender() const { return m_debugRender; }
  KtRendererScriptHost* getScriptHost() const { return m_scripts; }
  KtRendererSceneScript* getSceneScript() const { return m_sceneScript; }
  float getAspectRatio() const { return m_aspect; }

  // Console commands (also reached from tests).
  int commandSceneList(const KtConsoleArgs& args, const char* text);
  int commandDebugRender(const KtConsoleArgs& args, const char* text);
  int commandForceShaderLod(const KtConsoleArgs& args, const char* text);
  int commandForceLodRange(const KtConsoleArgs& args, const char* text);
  int commandDumpVram(const KtConsoleArgs& args, const char* text);
  int commandDebugShadow(const KtConsoleArgs& args, const char* text);
  int commandDebugView(const KtConsoleArgs& args, const char* text);
  int commandListRenderTargets(const KtConsoleArgs& args, const char* text);
  int commandViewRenderTarget(const KtConsoleArgs& args, const char* text);
  int commandClearRenderTargetViews(const KtConsoleArgs& args, const char* text);
  int commandRenderTargetViewMode(const KtConsoleArgs& args, const char* text);
  // The three above with plain values, as the commands read them.
  void forceShaderLod(int32_t lod);
  void forceLodRange(int32_t lod, float range);
  void setDebugOption(const char* text);

private:
  KtErrorCode createRenderer();
  void destroyRenderer();
  KtErrorCode registerAssetTypes();
  void unregisterAssetTypes();
  KtErrorCode registerComponentFactories(uint32_t maxModels);
  void unregisterComponentFactories();
  void createDebugOptions();
  void registerCommands();
  void reevaluateDebugDrawing();
  // The LOD visualiser's value is read by the renderer directly; its write needs no work.
  void onLodVisualiser() {}
  KtErrorCode startPfxLiveEdit();
  void stopPfxLiveEdit();
  void setUpScene();
  void tearDownScene();
  // The names, then the pipeline declared by renderer_scripts/scene_setup.lua (once), the layers
  // and the start; nothing when started already. A script that fails leaves it unfinalised.
  void startPipeline();
  // Declares the pipeline's records through the scene script; the script's code.
  KtErrorCode declarePipeline();
  // The renderer's own resources (post-process shaders and descriptions) from
  // "renderer_scripts/post_process.pack"; a package without it runs without post-processing.
  void loadRendererResources(KtStorageManager& storage);
  void loadParticlePack(KtStorageManager& storage);
  // The stand-in pipeline's scene settings, from the data in place of a settings asset.
  void readStandInSceneSettings(KtStorageManager& storage);
  // The frame's scene and view counts, to the log whenever they change.
  void logFrame();
  // The cell of "camera0" in the current visibility set, while there is one.
  void logVisibility();
  void applyScreenChange();
  void debugPass();
  // The class pool statistics page's texts: each column's heading, the pools' lines in the second.
  void fillObjectColumns();

  KtApplicationModule* m_application = nullptr;
  KtRendererFenceModule* m_fenceModule = nullptr;
  KtCoreRendererModule* m_core = nullptr;
  class KtPropertiesModule* m_properties = nullptr;
  KtWorldObjectModule* m_worldObjects = nullptr;
  KtModule* m_input = nullptr;
  KtVideoModule* m_video = nullptr;
  KtModule* m_ui = nullptr;

  Setup m_setup;
  KtRenderCommandRecorder* m_recorder = nullptr;
  KtRnParticlePlugin* m_particles = nullptr;  // null while the recorder takes the particle effects
  KtRnResourceRegistry* m_registry = nullptr;
  KtRnResourceSet* m_resources = nullptr;
  KtRenderer* m_renderer = nullptr;
  KtRendererScriptHost* m_scripts = nullptr;
  KtRendererSceneScript* m_sceneScript = nullptr;
  KtPfxLiveEditor* m_pfxEditor = nullptr;
  KtPfxLiveEditManager* m_pfxLiveEdit = nullptr;
  // The editor's context (its preview plays there) and its way to the plug-in's running effects.
  KtPfxParticleContext* m_pfxContext = nullptr;
  KtRnParticleLiveEditSource* m_pfxSource = nullptr;
  KtRnVramBudgets* m_budgets = nullptr;
  KtRendererReadouts* m_readouts = nullptr;
  KtPropertyThreadQueue* m_renderQueue = nullptr;
  KtDSTSectionAllocator* m_vramAllocator = nullptr;
  KtDSTSectionAllocator* m_rnsyAllocator = nullptr;
  KtDSTBundleSectionQueue* m_vramQueue = nullptr;
  KtRendererVramCounter* m_vramCounter = nullptr;  // observes m_vramQueue
  KtDSTBundleSectionQueue* m_rnsyQueue = nullptr;
  KtRendererAssetFactory* m_resourceFactory = nullptr;
  KtGIAssetFactory* m_giFactory = nullptr;
  KtHierarchicalModelAssetFactory* m_gmdhFactory = nullptr;
  KtSceneSettingsAssetFactory* m_sceneFactory = nullptr;
  bool m_registeredFactories = false;

  KtDSTDataBufferAsset* m_sceneAsset = nullptr;
  uint64_t m_sceneGuid = 0;
  bool m_loaded = false;
  bool m_unplugged = false;
  bool m_sceneSetUp = false;
  char m_pendingSceneList[32] = {};
  // The class pool statistics page's three texts, rebuilt while "toggleObjects" is on.
  char m_objectColumns[3][8192] = {};
  bool m_sceneListPending = false;
  bool m_screenChangePending = false;
  uint32_t m_screenChange[4] = {};
  float m_aspect = 1.0f;

  bool m_debugDrawing = false;
  bool m_consoleDebugRender = false;
  uint8_t m_debugRender = 0;
  uint8_t m_lodVisualiser = 0;
  bool m_pfxDebugInfo = false;
  bool m_pfxWireframe = false;
  bool m_pipelineDeclared = false;
  // Scenes, callback scenes, views, then each view's models and draw items, as last logged.
  static constexpr uint32_t kLoggedViews = 32;  // the frame statistics' views
  uint32_t m_loggedCounts[3 + 2 * kLoggedViews] = {~0u, ~0u, ~0u};
  class OverlayHook;
  OverlayHook* m_overlay = nullptr;
  PassDrawer m_passDrawers[kMaxPassDrawers];
};
