// The renderer's shadow system: turns the shadow settings into maps bound to the pipeline's
// targets, sets and "shadowCamera" scenes, fits the maps' cameras each frame, and gathers per
// receiving scene the matrices and constants its shaders read.
#pragma once

#include "base/core/kt_error.h"
#include "render/kt_i_rn_interface.h"
#include "render/shadows/kt_rn_shadow_ops.h"
#include "render/shadows/kt_rn_shadow_pre_filter.h"
#include "render/shadows/kt_rn_shadow_scheduler.h"
#include "render/shadows/kt_shadow_settings.h"

#include <cstdint>

class KtIAllocPool;
class KtRenderPipeline;
class KtRnShadowSystem;
struct KtRenderPipelineScene;
struct KtRnSceneCommandBuffer;

// Known to the type registry only: no update-side shadow object is made, since shadows follow
// the renderer's settings and the pipeline.
class KtRenderShadow : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  KtRenderShadow() = delete;
};

// One enabled settings entry, bound to its targets.
class KtRnShadowMap {
public:
  KtRnShadowMap(KtRnShadowSystem* system, const KtShadowDescriptor& descriptor);
  ~KtRnShadowMap();
  KtRnShadowMap(const KtRnShadowMap&) = delete;
  KtRnShadowMap& operator=(const KtRnShadowMap&) = delete;

  // Copies the frame's matrix into a cascade's fit.
  void prepare(const KtMatrix4& frame);
  // For the scene that renders the map: fit its camera and fill the receiver's collector.
  void execute(KtRenderPipelineScene& scene);
  // Command 12 with the map's render state: 8 bytes; 28 when the stream is full.
  [[nodiscard]] KtErrorCode writeCommands(KtRnSceneCommandBuffer& buffer) const;

  KtRnShadowSystem* system;
  uint32_t kind;  // the settings' kind: cascade or spot
  KtRenderTarget* target = nullptr;
  KtRenderTarget* sampled = nullptr;
  KtRenderTargetSet* set = nullptr;
  KtRenderTargetSet* sampledSet = nullptr;
  float dimensions[4] = {};  // width, height, 1/width, 1/height
  KtRnShadowOp* fit = nullptr;
  KtRnShadowOp* data = nullptr;
  void* renderState = nullptr;
  void* sampler = nullptr;
  KtRnShadowPreFilterPass* preFilter = nullptr;
  float depthRange = 0.01f;
};

// One per camera of the scenes that receive shadows.
class KtRnShadowReceiverScene {
public:
  // A spot map's place in the receiver's block.
  struct SpotSlot {
    uint32_t bindingKind = 0;
    const KtRenderTarget* texture = nullptr;
    KtVector4 pointOfInterest;
    KtVector4 dimensions;
    KtVector4 depth;
    KtMatrix4 viewProjection;
  };
  KtRnShadowReceiverScene(KtRnShadowScheduler* scheduler, float aspect, KtRenderTarget* setupDepth)
      : scheduler(scheduler), aspect(aspect), setupDepth(setupDepth) {}
  // The spot block from the collector, then the scheduler for the new frame.
  void beginFrame(const KtRenderPipelineScene& scene);
  // Block 51 (320 bytes) and block 50 (128 bytes) from the collector, each record followed by
  // its bytes at the next 16-byte boundary; 28 when the stream is full.
  [[nodiscard]] KtErrorCode writeConstants(KtRnSceneCommandBuffer& buffer) const;

  SpotSlot spots[4];
  KtRnShadowConstantCollector collector;
  KtRnShadowScheduler* scheduler;
  float aspect;
  void* blocks[2] = {};  // the device's constant blocks 51 and 50, when it made them
  KtRenderTarget* setupDepth;  // the depth a set-up scene before it draws, which the mask reads
  const KtRenderTarget* sceneDepth = nullptr;  // its own scene's depth: the mask's without a set-up scene
  uint32_t slotsThisFrame = 0;                 // the collector's slots the maps filled this frame
  bool begun = false;  // its camera's first scene of the frame began it; later ones keep its slots
  int32_t lightIndex = -1;
};

class KtRnShadowSystem {
public:
  static constexpr uint32_t kMaxMaps = 4;
  static constexpr uint32_t kMaxReceivers = 8;

  // services may be null: then no pre-filter pass or mask is made.
  KtRnShadowSystem(KtIAllocPool* allocator, KtRnShadowServices* services, KtRnShadowLightSource* lights);
  ~KtRnShadowSystem();
  KtRnShadowSystem(const KtRnShadowSystem&) = delete;
  KtRnShadowSystem& operator=(const KtRnShadowSystem&) = delete;

  // Spots first, then cascades, then none: anything else is 22 and changes nothing.
  [[nodiscard]] KtErrorCode setSettings(const KtShadowSettings& settings);
  // Releases the previous binding, then binds the maps, the mask, receivers and schedulers.
  [[nodiscard]] KtErrorCode bindPipeline(KtRenderPipeline& pipeline);
  void releaseBinding();
  // Every receiver's collector and scheduler start the frame.
  void beginFrame();
  void setLight(const KtRenderPipelineCamera* camera, int32_t lightIndex);
  // Before a scene runs: its map fits, or its receiver begins the frame.
  void prepareScene(KtRenderPipelineScene& scene);
  // After the maps are drawn and before a receiver samples them: each pre-filtered map's copy
  // and two blurs; the number run.
  uint32_t runPreFilters();
  // After the receiving camera's scene has drawn its depth: the screen-space mask from that
  // depth and the receiver's cascades; false when there is no mask or no such receiver.
  bool drawMask(const KtRenderPipelineCamera* camera);
  // A scene's additions to its set-up stream: a map's command, a receiver's constant blocks.
  [[nodiscard]] KtErrorCode writeScene(const KtRenderPipelineScene& scene, KtRnSceneCommandBuffer& buffer) const;

  const KtShadowSettings& settings() const { return m_settings; }
  const KtShadowDescriptorSet& descriptors() const { return m_descriptors; }
  KtRnShadowPreFilter& preFilter() { return m_preFilter; }
  KtRnShadowMaskPass* maskPass() const { return m_mask; }
  KtRnShadowMap* map(uint32_t i) const { return i < kMaxMaps ? m_maps[i] : nullptr; }
  // The map a "shadowCamera" camera renders, or null.
  KtRnShadowMap* mapOf(const KtRenderPipelineCamera* camera) const;
  KtRnShadowReceiverScene* receiverOf(const KtRenderPipelineCamera* camera) const;
  uint32_t receiverCount() const { return m_receiverCount; }
  KtRnFrameInfo& frameInfo() { return m_frame; }
  KtMatrix4& frameMatrix() { return m_frameMatrix; }
  KtRnShadowServices* services() const { return m_services; }
  KtIAllocPool* allocator() const { return m_allocator; }
  void setLayerMasks(uint32_t receivers, uint32_t setup) {
    m_receiverMask = receivers;
    m_setupMask = setup;
  }

private:
  struct CameraEntry {
    const KtRenderPipelineCamera* camera;
    KtRnShadowMap* map;
    KtRnShadowReceiverScene* receiver;
  };
  [[nodiscard]] KtErrorCode describe(uint32_t i, const KtShadowMapSettings& entry, uint32_t (&running)[3]);
  bool bindMap(KtRenderPipeline& pipeline, uint32_t k);
  void bindScenes(KtRenderPipeline& pipeline);
  void addReceiver(KtRenderPipelineScene& scene, KtRenderTarget* setupDepth);

  KtIAllocPool* m_allocator;
  KtRnShadowServices* m_services;
  KtRnShadowLightSource* m_lights;
  KtShadowSettings m_settings;
  KtShadowDescriptorSet m_descriptors;
  KtRnShadowPreFilter m_preFilter;
  KtRnShadowMaskPass* m_mask = nullptr;
  KtRnShadowMap* m_maps[kMaxMaps] = {};
  uint32_t m_spotCount = 0;
  CameraEntry m_cameras[kMaxMaps + kMaxReceivers] = {};
  uint32_t m_cameraCount = 0;
  KtRnShadowReceiverScene* m_receivers[kMaxReceivers] = {};
  KtRnShadowScheduler* m_schedulers[kMaxReceivers] = {};
  uint32_t m_receiverCount = 0;
  KtRnVisibleLight* m_scratch = nullptr;
  uint32_t m_receiverMask = 0;
  uint32_t m_setupMask = 0;
  KtRnFrameInfo m_frame;
  KtMatrix4 m_frameMatrix;
};
