// The shadow maps' camera fits, data operations and the receivers' constant collector.
#include "render/shadows/kt_rn_shadow_ops.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_pipeline.h"
#include "render/shadows/kt_rn_shadow_scheduler.h"
#include "render/shadows/kt_rn_shadow_system.h"

#include <cmath>
#include <cstring>

namespace {

KtVector4 normalised(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0.0f)) return {0.0f, -1.0f, 0.0f, 0.0f};
  return {x / length, y / length, z / length, 0.0f};
}

KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A rigid world matrix looking along dir (the camera's -z) from position.
KtMatrix4 lookAlong(const KtVector4& dir, const KtVector4& position) {
  const KtVector4 z{-dir.x, -dir.y, -dir.z, 0.0f};
  // straight up or down, world y cannot serve as the up hint
  const KtVector4 hint = std::fabs(z.y) > 0.99f ? KtVector4{0.0f, 0.0f, 1.0f, 0.0f} : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  const KtVector4 c = cross(hint, z);
  const KtVector4 x = normalised(c.x, c.y, c.z);
  const KtVector4 y = cross(z, x);
  KtMatrix4 world;
  world.col[0] = x;
  world.col[1] = y;
  world.col[2] = z;
  world.col[3] = {position.x, position.y, position.z, 1.0f};
  return world;
}

// Clip space to texture space: x and y halved and offset by a half (y by yScale).
KtMatrix4 clipToTexture(float yScale) {
  KtMatrix4 t;
  t.col[0].x = 0.5f;
  t.col[1].y = yScale;
  t.col[3].x = 0.5f;
  t.col[3].y = 0.5f;
  return t;
}

} // namespace

KtVector4 KtRnShadowFitOrthoOp::cascadeRow(const KtMatrix4& frame, const char* cameraName) {
  const char digit = std::strlen(cameraName) > 12 ? cameraName[12] : 0;
  if (digit < '0' || digit > '3') return {0.0f, 0.0f, 0.0f, 0.0f};
  return frame.col[digit - '0'];
}

void KtRnShadowFitOrthoOp::execute(const KtRnShadowFitInput& input) {
  if (input.scheduler != nullptr) input.scheduler->frameTime();
  if (input.scheduler == nullptr || !input.scheduler->frame().cascadesOn()) return;
  if (input.camera == nullptr || input.receiver == nullptr || input.target == nullptr) return;
  const float* d = input.scheduler->frame().direction;
  const KtVector4 light = normalised(-d[0], -d[1], -d[2]);
  // the cascade's centre in the receiving camera's axes
  const KtVector4 row = cascadeRow(frame, input.camera->name.c_str());
  const KtMatrix4& eye = input.receiver->world;
  KtVector4 centre = eye.col[3];
  for (int axis = 0; axis < 3; ++axis) {
    const float w = axis == 0 ? row.x : axis == 1 ? row.y : row.z;
    centre.x += w * eye.col[axis].x;
    centre.y += w * eye.col[axis].y;
    centre.z += w * eye.col[axis].z;
  }
  // whole texels along the shadow camera's side axes: the map does not shimmer as the camera moves
  KtMatrix4 world = lookAlong(light, centre);
  const float texel[2] = {size / float(input.target->width ? input.target->width : 1),
                          size / float(input.target->height ? input.target->height : 1)};
  for (int axis = 0; axis < 2; ++axis) {
    const KtVector4& side = world.col[axis];
    const float along = dot(centre, side);
    const float snapped = std::floor(along / texel[axis]) * texel[axis];
    centre.x += (snapped - along) * side.x;
    centre.y += (snapped - along) * side.y;
    centre.z += (snapped - along) * side.z;
  }
  world.col[3] = {centre.x, centre.y, centre.z, 1.0f};
  KtRenderPipeline::setOrthographic(input.camera, -size * 0.5f, size * 0.5f, size * 0.5f, -size * 0.5f, -4.0f * size,
                                    4.0f * size);
  KtRenderPipeline::setCameraWorldMatrix(input.camera, world);
  KtRenderPipeline::updateCameraMatrices(input.camera);
  KtMatrix4 projection;
  KtRenderPipeline::getCameraProjection(projection, input.camera, input.aspect);
  KtMatrix4::multiply(viewProjection, projection, input.camera->view);
  pointOfInterest = {centre.x, centre.y, centre.z, 1.0f};
  KtMatrix4::multiply(clipToDepth, clipToTexture(0.5f), viewProjection);
}

void KtRnShadowFitPerspectiveOp::execute(const KtRnShadowFitInput& input) {
  if (input.scheduler == nullptr || input.camera == nullptr) return;
  const KtRnVisibleLight* light = input.scheduler->nextActive();
  if (light == nullptr) return;
  const KtVector4 dir = normalised(light->direction[0], light->direction[1], light->direction[2]);
  KtRenderPipeline::setCameraWorldMatrix(
      input.camera, lookAlong(dir, {light->position[0], light->position[1], light->position[2], 1.0f}));
  const float fov = 2.0f * light->halfCone * 180.0f / 3.14159265f;
  if (KtRenderPipeline::setPerspective(input.camera, fov, 0.1f * light->range, light->range, 1.0f, 0) != 0) return;
  KtRenderPipeline::updateCameraMatrices(input.camera);
  KtMatrix4 projection, clip;
  KtRenderPipeline::getCameraProjection(projection, input.camera, input.aspect);
  KtMatrix4::multiply(clip, projection, input.camera->view);
  KtMatrix4::multiply(viewProjection, clipToTexture(-0.5f), clip);
}

KtRnShadowDataOp* KtRnShadowDataOp::create(KtIAllocPool* allocator, uint32_t mapKind) {
  if (mapKind == 0) return ktPoolNew<KtRnShadowDataOp1>(allocator);
  if (mapKind == 1) return ktPoolNew<KtRnShadowDataOp2>(allocator);
  return ktPoolNew<KtRnShadowDataOp3>(allocator);
}

void KtRnShadowConstantCollector::visitOrtho(KtRnShadowFitOrthoOp& op) {
  if (slotCount >= kSlots) return;
  vertex.pointOfInterest[slotCount] = op.pointOfInterest;
  vertex.viewProjection[slotCount] = op.viewProjection;
  pixel.depth[slotCount].z = op.depthValue;
  clipToDepth[slotCount] = op.clipToDepth;
  kinds[slotCount] = kOrtho;
}

void KtRnShadowConstantCollector::visitPerspective(KtRnShadowFitPerspectiveOp& op) {
  if (slotCount >= kSlots) return;
  vertex.viewProjection[slotCount] = op.viewProjection;
  pixel.depth[slotCount].z = op.depthValue;
  kinds[slotCount] = kPerspective;
}

void KtRnShadowConstantCollector::visitMap(KtRnShadowMap& map) {
  if (slotCount >= kSlots) return;
  textures[slotCount] = map.sampled;
  samplers[slotCount] = map.sampler;
  const float w = map.sampled != nullptr ? float(map.sampled->width) : 0.0f;
  const float h = map.sampled != nullptr ? float(map.sampled->height) : 0.0f;
  pixel.dimensions[slotCount] = {h, w, h > 0.0f ? 1.0f / h : 0.0f, w > 0.0f ? 1.0f / w : 0.0f};
  pixel.depth[slotCount].w = map.depthRange;
}
