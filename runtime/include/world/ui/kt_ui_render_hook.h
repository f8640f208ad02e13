// The UI renderer's render side: a render plug-in and frame participant that turns the UI
// renderer's last published frame into sorted, clipped draw items of every scene showing a UI
// layer, uploads its glyph quads once per publication, sets up "uiOrthoCamera" after each one,
// and resolves geometry items and font materials against the renderer's resources.
#pragma once

#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility.h"
#include "ui/kt_ui_geometry_cache.h"
#include "ui/kt_ui_renderer.h"

#include <cstdint>

class KtDSTAssetManager;
class KtGfx;
class KtGfxVertexBuffer;
class KtRenderNameTables;
class KtRenderPipeline;
class KtRnMeshGroupResource;
class KtRnResourceRegistry;
struct KtRnModelDraw;
struct KtRnModelMeshGroup;

class KtUIRenderHook final : public KtRnPlugin,
                             public KtRnFrameParticipant,
                             public KtIUIGeometryResolver,
                             public KtIUIFontMaterialSource {
public:
  static constexpr uint32_t kBlockBytes = 1024;
  static constexpr uint32_t kVertexBytes = 0x84000;  // 2048 quads of six 44-byte vertices
  enum Layer : uint32_t { k3D, k3DExt, k3DRefl, kOsd, kOsdExt, kLayerCount };

  // Items drawn by the last submissions, for logs and tests.
  struct Counts {
    uint32_t textItems = 0, meshItems = 0, clipped = 0, uploads = 0;
  };

  // assets may be null: a geometry item's asset id then names the model resource itself.
  KtUIRenderHook(KtUIRenderer* ui, KtIAllocPool* allocator, KtRnResourceRegistry* registry, KtGfx* device,
                 KtDSTAssetManager* assets = nullptr);
  ~KtUIRenderHook() override;
  KtUIRenderHook(const KtUIRenderHook&) = delete;
  KtUIRenderHook& operator=(const KtUIRenderHook&) = delete;

  // Plug-in: the UI's techniques and layers, the pipeline's "uiOrthoCamera", the glyph buffer.
  void registerNames(KtRenderNameTables& names) override;
  void registerSceneNames(KtRenderNameTables& names, KtRenderPipeline& pipeline) override;
  [[nodiscard]] KtErrorCode start() override;
  [[nodiscard]] KtErrorCode stop() override;
  // Names and pipeline without a renderer (tests).
  void setPipeline(KtRenderPipeline* pipeline) { m_pipeline = pipeline; }

  // Participant: the published records into each scene that shows a UI layer.
  void setViewCount(uint32_t, uint32_t) override {}
  void submitVisibility(const KtRnVisibilityRequest& request) override;
  void endFrame() override {}

  // Tier 0 draws text with "ui_reduced", meshes with it where their material has it.
  void setPerformanceTier(uint32_t tier) { m_tier = tier; }
  // The target size clip regions scale to when a scene gives none.
  void setTargetSize(uint32_t width, uint32_t height) {
    m_targetWidth = width;
    m_targetHeight = height;
  }
  // The layers a record of that pass byte and display mask draws in.
  uint32_t layerMaskOf(uint8_t passLayer, uint8_t displays) const;
  // The sort key's layer of a pass byte. The byte keeps the layer's distance from the front
  // (127 - layer) and items draw in ascending key order, so the key takes the layer itself:
  // a higher layer draws later, over the lower ones.
  static uint8_t sortLayerOf(uint8_t passLayer) { return uint8_t(127 - (passLayer >> 1)); }
  uint32_t getLayerMask() const { return m_layerMask; }
  const Counts& counts() const { return m_counts; }

  // Geometry: the model of the item's asset; its first mesh group is drawn.
  bool resolve(KtUIGeometryItem& item) override;
  void release(KtUIGeometryItem& item) override;
  // The graphics texture of a loaded 2D texture resource of that id.
  const void* findTexture(uint64_t asset) override;
  // Font materials: the mesh group of resourceId and its first material.
  bool layoutOf(uint64_t resourceId, uint32_t& blockSize, int32_t (&offsets)[15]) override;

private:
  struct Scene;
  void uploadQuads(const KtUIRenderer::Frame& frame);
  void setUpCamera();
  void drawText(const Scene& scene, const KtUIRenderer::Frame& frame, const KtUITextRange& range);
  void drawMesh(const Scene& scene, const KtUIDrawRecord& record);
  bool appendItem(const Scene& scene, const KtUIDrawRecord& record, float depth, const uint8_t* block, uint32_t size);
  uint32_t beginBlock(const Scene& scene, const KtUIDrawRecord& record, uint8_t* block) const;
  uint32_t endBlock(const Scene& scene, const KtUIDrawRecord& record, uint8_t* block, uint32_t used) const;
  const KtRnModelMeshGroup* findMeshGroup(uint64_t asset);
  KtRnMeshGroupResource* findFontGroup(uint64_t resourceId) const;

  KtUIRenderer* m_ui;
  KtIAllocPool* m_allocator;
  KtRnResourceRegistry* m_registry;
  KtGfx* m_device;
  KtDSTAssetManager* m_assets;
  KtRenderPipeline* m_pipeline = nullptr;
  KtGfxVertexBuffer* m_vertices = nullptr;
  uint32_t m_uploaded = 0;  // the publication whose quads the buffer holds
  uint32_t m_layerIds[kLayerCount] = {};
  uint32_t m_layerBits[kLayerCount] = {};
  uint32_t m_layerMask = 0;
  uint32_t m_defaultBit = 0, m_reducedBit = 0;
  uint32_t m_tier = 1;
  uint32_t m_targetWidth = 1280, m_targetHeight = 720;
  Counts m_counts;
};
