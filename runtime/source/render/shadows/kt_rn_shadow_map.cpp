// A bound shadow map's frame work and a receiving scene's constants.
#include "render/shadows/kt_rn_shadow_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_scene_command_buffer.h"

#include <cstring>

KtRnShadowMap::KtRnShadowMap(KtRnShadowSystem* system, const KtShadowDescriptor& descriptor)
    : system(system), kind(descriptor.kind) {}

KtRnShadowMap::~KtRnShadowMap() {
  ktPoolDelete(system->allocator(), fit);
  ktPoolDelete(system->allocator(), data);
  KtRnShadowServices* services = system->services();
  if (services != nullptr) {
    if (sampler != nullptr) services->destroyObject(KtRnShadowServices::kSampler, sampler);
    if (renderState != nullptr) services->destroyObject(KtRnShadowServices::kRenderState, renderState);
  }
}

void KtRnShadowMap::prepare(const KtMatrix4& frame) {
  if (kind == KtShadowMapSettings::kCascade && fit != nullptr) static_cast<KtRnShadowFitOrthoOp*>(fit)->frame = frame;
}

void KtRnShadowMap::execute(KtRenderPipelineScene& scene) {
  KtRnShadowReceiverScene* receiver = system->receiverOf(scene.poi);
  if (receiver == nullptr || fit == nullptr || scene.camera == nullptr) return;
  KtRnShadowFitInput input;
  input.camera = scene.camera;
  input.aspect = scene.aspect;
  input.target = target;
  input.receiver = scene.poi;
  input.scheduler = receiver->scheduler;
  fit->execute(input);
  depthRange = scene.camera->far - scene.camera->near;
  KtRnShadowConstantCollector& collector = receiver->collector;
  fit->accept(collector);
  if (data != nullptr) data->accept(collector);
  collector.visitMap(*this);
  if (collector.slotCount < KtRnShadowConstantCollector::kSlots) ++collector.slotCount;
}

KtErrorCode KtRnShadowMap::writeCommands(KtRnSceneCommandBuffer& buffer) const {
  if (renderState == nullptr) return 0;  // the device made none: the scene's own state stands
  struct {
    uint16_t command;
    uint16_t padding;
    uint32_t state;
  } record{12, 0, uint32_t(uintptr_t(renderState))};  // the services hand out 32-bit state handles
  static_assert(sizeof(record) == 8);
  void* at = buffer.append(sizeof(record));
  KT_FAIL_IF(at == nullptr, KtErr::kNoRoom, "shadows: no room for a map's render state");
  std::memcpy(at, &record, sizeof(record));
  return 0;
}

void KtRnShadowReceiverScene::beginFrame(const KtRenderPipelineScene& scene) {
  aspect = scene.aspect;
  const KtRnShadowConstantCollector& c = collector;
  for (SpotSlot& slot : spots) slot = SpotSlot{};
  for (uint32_t i = 0; i < c.slotCount && i < 4; ++i) {
    if (c.kinds[i] != KtRnShadowConstantCollector::kPerspective) continue;
    SpotSlot& slot = spots[i];
    const KtRenderTarget* texture = c.textures[i];
    // 2D, depth and cube textures: binding kinds 5, 8 and 7
    const int32_t type = texture != nullptr ? texture->kind : -1;
    slot.bindingKind = type == KtRenderTarget::k2D ? 5 : type == KtRenderTarget::kDepthTexture ? 8
                                                       : type == KtRenderTarget::kCube      ? 7
                                                                                              : 0;
    if (slot.bindingKind == 0) {
      if (texture != nullptr) (void)KtError::setLast(KtErr::kNotAllowed);
      continue;  // zero vectors and an identity matrix
    }
    slot.texture = texture;
    slot.pointOfInterest = c.vertex.pointOfInterest[i];
    slot.dimensions = c.pixel.dimensions[i];
    slot.depth = c.pixel.depth[i];
    slot.viewProjection = c.vertex.viewProjection[i];
  }
  scheduler->setAspect(aspect);
  scheduler->setBusy();
  slotsThisFrame = c.slotCount;
  collector.reset();
}

KtErrorCode KtRnShadowReceiverScene::writeConstants(KtRnSceneCommandBuffer& buffer) const {
  const struct {
    uint16_t id;
    void* block;
    const void* bytes;
    uint32_t size;
  } blocksToWrite[2] = {{KtRnCommandOp::kVertexConstantBlock, blocks[0], &collector.vertex, 320},
                        {KtRnCommandOp::kPixelConstantBlock, blocks[1], &collector.pixel, 128}};
  for (const auto& b : blocksToWrite) {
    if (b.block == nullptr) continue;  // the device made no block: nothing to set
    void* record = buffer.append(sizeof(KtRnConstantBlockCommand));
    KT_FAIL_IF(record == nullptr, KtErr::kNoRoom, "shadows: no room for a receiver's constant block");
    const KtRnConstantBlockCommand values =
        KtRnConstantBlockCommand::make(b.id, static_cast<KtGfxConstantBlock*>(b.block), b.size);
    std::memcpy(record, &values, sizeof(values));
    void* bytes = buffer.append(b.size, 16);
    KT_FAIL_IF(bytes == nullptr, KtErr::kNoRoom, "shadows: no room for %u constant bytes", b.size);
    std::memcpy(bytes, b.bytes, b.size);
    buffer.alignTo(4);
  }
  return 0;
}
