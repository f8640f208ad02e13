// One frame's scene rendering: the active and visibility scenes, their views, the requests the
// frame participants fill, the sort, and the drawing stage's passes. Lives for one frame.
#pragma once

#include "render/kt_render_command_player.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_visibility.h"

#include <cstdint>

class KtRenderer::Frame {
public:
  explicit Frame(KtRenderer& renderer);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  void run();

private:
  static constexpr uint32_t kMaxScenes = KtRendererFrameStatistics::kMaxScenes;

  struct View {
    KtMatrix4 projection;
    KtMatrix4 viewProjection;
    KtRenderPipelineCamera* camera;
    KtRenderPipelineCamera* poi;
    uint32_t viewpoint;
    float aspect;
    uint32_t index;
    uint32_t layerMask;
    uint32_t groupMask[4];
    uint32_t scenes[kMaxScenes];  // positions in the visibility list
    uint32_t sceneCount;
    int32_t mainIndex;
  };
  struct Visible {
    KtRenderPipelineScene* scene;
    uint32_t position;  // in the active list
    View* view;
    KtRnDrawItemList* list;
    uint8_t* scb;
  };

  // Steps of the scene rendering, in order.
  void mirrorReflectionCamera();
  bool collectScenes();
  void cutSceneBuffers();
  void buildViews();
  void updateViewMatrices();
  void writeSetup(Visible& visible);
  void setSceneParameters(const Visible& visible);
  void applyLodSettings();
  void makeDrawLists();
  void submitViews();
  void runJobs(bool sort);
  void draw();
  // False on a device that discards drawing: the lists are then neither sorted nor played.
  bool playsBatches() const;
  void endFrame();

  // A scene's shader-symbol textures as the player's table entries.
  struct SymbolTextures {
    static constexpr uint32_t kMax = 64;
    KtRenderTextureEntry entries[kMax];
    KtRenderTextureEntry* pointers[kMax];
    uint32_t count = 0;
  };
  void symbolTextures(const KtRenderPipelineScene& scene, SymbolTextures& out) const;

  // The drawing stage's passes.
  void beginPass(const Visible& visible);
  void finishPass(uint32_t newPosition, bool forced);
  static uint32_t clearFlags(const KtRenderPipelineScene& scene, const KtRenderTargetSet& set);

  KtRenderer& m_renderer;
  KtRenderPipeline& m_pipeline;
  KtRnParameterScopeManager& m_scopes;
  KtGfx* m_device;
  KtRendererFrameStatistics& m_statistics;

  KtRenderPipelineScene** m_active = nullptr;
  uint32_t m_activeCount = 0;
  Visible* m_visible = nullptr;
  uint32_t m_visibleCount = 0;
  View m_views[kMaxScenes];
  uint32_t m_viewCount = 0;
  uint32_t m_viewpointCount = 0;
  int32_t m_mainCount = 0;
  KtJobCommandList* m_jobs = nullptr;
  KtRnSceneRecord* m_records = nullptr;

  // Pass state.
  uint32_t m_layerMask = 0;
  bool m_firstPass = true;
  bool m_openPass = false;
  bool m_hasMainLayer = false;
  int32_t m_currentPosition = -1;
  KtRenderPipelineScene* m_currentScene = nullptr;
  KtMatrix4 m_passMatrix;
};
