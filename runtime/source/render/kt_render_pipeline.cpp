// The pipeline stand-in: name tables, and cameras, targets, target sets, layers, conditions and
// scenes declared one by one, with the device objects they need.
#include "render/kt_render_pipeline.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "render/kt_rn_resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

template <class T>
T* findNamed(T* table, uint32_t count, const char* name) {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}

float clampTo(float value, const float bounds[2]) { return std::min(std::max(value, bounds[0]), bounds[1]); }

} // namespace

void KtRnPipelineCamera::setPerspective(float fovDegrees, float nearDistance, float farDistance, float aspect,
                                        uint8_t flagByte) {
  fov = clampTo(fovDegrees, fovBounds);
  nearClip = clampTo(nearDistance, nearBounds);
  farClip = clampTo(farDistance, farBounds);
  pixelAspect = aspect;
  flag = flagByte;
}

void KtRnPipelineCamera::setOrthographic(float l, float r, float b, float t, float nearDistance, float farDistance) {
  left = l;
  right = r;
  bottom = b;
  top = t;
  nearClip = nearDistance;
  farClip = farDistance;
  fov = 0.0f;
}

void KtRnPipelineCamera::update() {
  projection = KtMatrix4{};
  const float depth = farClip - nearClip;
  if (fov == 0.0f) {
    projection.col[0].x = 2.0f / (right - left);
    projection.col[1].y = 2.0f / (top - bottom);
    projection.col[2].z = -2.0f / depth;
    projection.col[3] = {-(right + left) / (right - left), -(top + bottom) / (top - bottom),
                         -(farClip + nearClip) / depth, 1.0f};
  } else {
    const float scale = 1.0f / std::tan(fov * 3.14159265f / 360.0f);
    projection.col[0].x = scale;
    projection.col[1].y = scale * pixelAspect;
    projection.col[2].z = -(farClip + nearClip) / depth;
    projection.col[2].w = -1.0f;
    projection.col[3] = {0.0f, 0.0f, -2.0f * farClip * nearClip / depth, 0.0f};
  }
  KtMatrix4::invert(view, transform);
}

KtRnTextureResource* KtRenderPipelineTarget::getTextureAdaptor(KtIAllocPool* allocator) {
  if (adaptor != nullptr || object == nullptr || allocator == nullptr) return adaptor;
  switch (kind) {
  case k2D:
    adaptor = ktPoolNew<KtRnTextureRenderTarget2DResource>(allocator, allocator, object);
    break;
  case kCube:
    adaptor = ktPoolNew<KtRnTextureRenderTargetCubeResource>(allocator, allocator, object);
    break;
  case kDepth:
    adaptor = ktPoolNew<KtRnTextureRenderTargetDepthResource>(allocator, allocator, object);
    break;
  default:
    break;
  }
  return adaptor;
}

KtRenderPipeline::KtRenderPipeline(const KtRenderPipelineDesc& desc)
    : m_allocator(desc.allocator), m_device(desc.device), m_sceneBufferSize(desc.sceneBufferSize) {
  m_sceneNameCount = fill(m_sceneNames, desc.sceneNames, desc.sceneCount);
  m_flagCount = fill(m_flags, desc.flagNames, desc.flagCount);
}

KtRenderPipeline::~KtRenderPipeline() {
  releaseTargets();
  for (uint32_t i = 0; i < m_sceneCount; ++i) {
    if (m_scenes[i]->setup.base != nullptr) ktPoolFree(m_allocator, m_scenes[i]->setup.base);
    ktPoolDelete(m_allocator, m_scenes[i]);
  }
}

uint32_t KtRenderPipeline::fill(char (*table)[KtRenderNameTables::kNameLength], const char* const* names,
                                uint32_t count) {
  uint32_t filled = 0;
  for (uint32_t i = 0; i < count && names != nullptr; ++i) {
    const char* name = names[i] != nullptr ? names[i] : "";
    if (filled == kTableSize || std::strlen(name) >= KtRenderNameTables::kNameLength) {
      KtLog::outputArgs("ENGINE", "render pipeline: name '%s' left out\n", name);
      continue;
    }
    // an empty name keeps its index but never matches
    std::strcpy(table[filled++], name);
  }
  return filled;
}

bool KtRenderPipeline::nameFits(const char* name, const char* what) {
  if (name != nullptr && name[0] != 0 && std::strlen(name) < 32) return true;
  KtLog::outputArgs("ENGINE", "render pipeline: %s name '%.40s' is empty or too long\n", what,
                    name != nullptr ? name : "");
  return false;
}

KtErrorCode KtRenderPipeline::addSceneName(const char* name) {
  if (sceneMask(name) != 0) return 0;
  KT_FAIL_IF(m_sceneNameCount == kTableSize || !nameFits(name, "scene-table"), KtErr::kNoRoom,
             "render pipeline: scene table has no room for '%s'", name);
  std::strcpy(m_sceneNames[m_sceneNameCount++], name);
  return 0;
}

KtErrorCode KtRenderPipeline::addGroupName(const char* name) {
  if (groupIndex(name) >= 0) return 0;
  KT_FAIL_IF(m_groupNameCount == kMaxGroupNames || !nameFits(name, "group-table"), KtErr::kNoRoom,
             "render pipeline: group table has no room for '%s'", name);
  std::strcpy(m_groupNames[m_groupNameCount++], name);
  return 0;
}

int32_t KtRenderPipeline::groupIndex(const char* name) const {
  for (uint32_t i = 0; i < m_groupNameCount; ++i)
    if (std::strcmp(m_groupNames[i], name) == 0) return int32_t(i);
  return -1;
}

KtErrorCode KtRenderPipeline::start() {
  m_started = true;
  return 0;
}

KtErrorCode KtRenderPipeline::stop() {
  m_started = false;
  return 0;
}

int32_t KtRenderPipeline::findScene(const char* name) const {
  for (uint32_t i = 0; i < m_sceneCount; ++i)
    if (std::strcmp(m_scenes[i]->name, name) == 0) return int32_t(i);
  return -1;
}

KtRnPipelineCamera* KtRenderPipeline::addCamera(const char* name) {
  if (!nameFits(name, "camera") || findCamera(name) != nullptr || m_cameraCount == kMaxCameras) {
    KtLog::outputArgs("ENGINE", "render pipeline: camera '%s' not added\n", name != nullptr ? name : "");
    return nullptr;
  }
  KtRnPipelineCamera* camera = &m_cameras[m_cameraCount++];
  std::strcpy(camera->name, name);
  return camera;
}

KtRenderPipelineTarget* KtRenderPipeline::addTarget(const char* name, KtRenderPipelineTarget::Kind kind,
                                                    int32_t width, int32_t height) {
  if (!nameFits(name, "target") || findTarget(name) != nullptr || m_targetCount == kMaxTargets ||
      m_device == nullptr || width <= 0 || height <= 0) {
    KtLog::outputArgs("ENGINE", "render pipeline: target '%s' (%dx%d) not made\n", name != nullptr ? name : "", width,
                      height);
    return nullptr;
  }
  KtGfxObject* object = nullptr;
  if (kind == KtRenderPipelineTarget::k2D) {
    KtGfxRenderTarget2DDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.levelCount = 1;
    desc.format = kGfxFormatBGRA8;
    object = m_device->createRenderTarget2D(&desc);
  } else if (kind == KtRenderPipelineTarget::kDepth) {
    KtGfxRenderTargetDepthDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.format = kGfxFormatDepth24Stencil8;
    object = m_device->createRenderTargetDepth(&desc);
  }
  if (object == nullptr) {
    KtLog::outputArgs("ENGINE", "render pipeline: the device made no target '%s'\n", name);
    return nullptr;
  }
  KtRenderPipelineTarget* target = &m_targets[m_targetCount++];
  *target = KtRenderPipelineTarget{};
  std::strcpy(target->name, name);
  target->kind = kind;
  target->object = object;
  target->width = width;
  target->height = height;
  return target;
}

KtRenderTargetSet* KtRenderPipeline::addTargetSet(const char* name, KtRenderPipelineTarget* const colour[4],
                                                  KtRenderPipelineTarget* depth, bool backBuffer) {
  if (!nameFits(name, "target-set") || findTargetSet(name) != nullptr || m_targetSetCount == kMaxTargetSets ||
      m_device == nullptr) {
    KtLog::outputArgs("ENGINE", "render pipeline: target set '%s' not made\n", name != nullptr ? name : "");
    return nullptr;
  }
  KtRenderTargetSet set;
  std::strcpy(set.name, name);
  set.backBuffer = backBuffer;
  if (backBuffer) {
    KtGfxBackBufferSetupDesc desc;
    desc.backBuffer = m_device->getBackBuffer(0);
    set.setup = desc.backBuffer != nullptr ? m_device->createBackBufferSetup(&desc) : nullptr;
    set.width = desc.backBuffer != nullptr ? desc.backBuffer->getWidth() : 0;
    set.height = desc.backBuffer != nullptr ? desc.backBuffer->getHeight() : 0;
  } else {
    KtGfxRenderTargetSetupDesc desc;
    for (int i = 0; i < 4; ++i) {
      set.colour[i] = colour != nullptr ? colour[i] : nullptr;
      desc.colour[i] = set.colour[i] != nullptr ? set.colour[i]->object : nullptr;
    }
    set.depth = depth;
    desc.depth = depth != nullptr ? depth->object : nullptr;
    const KtRenderPipelineTarget* sized = set.colour[0] != nullptr ? set.colour[0] : depth;
    set.width = sized != nullptr ? sized->width : 0;
    set.height = sized != nullptr ? sized->height : 0;
    set.setup = m_device->createRenderTargetSetup(&desc);
  }
  if (set.setup == nullptr) {
    KtLog::outputArgs("ENGINE", "render pipeline: the device made no set-up for target set '%s'\n", name);
    return nullptr;
  }
  m_targetSets[m_targetSetCount] = set;
  return &m_targetSets[m_targetSetCount++];
}

KtRenderPipelineLayer* KtRenderPipeline::declareLayer(const char* name) {
  if (KtRenderPipelineLayer* known = findLayer(name)) return known;
  if (!nameFits(name, "layer") || m_layerCount == kMaxLayers) return nullptr;
  KtRenderPipelineLayer* layer = &m_layers[m_layerCount++];
  std::strcpy(layer->name, name);
  return layer;
}

KtRenderPipelineFlag* KtRenderPipeline::addCondition(const char* name, uint8_t value) {
  KtRenderPipelineFlag* flag = findCondition(name);
  if (flag == nullptr) {
    if (!nameFits(name, "condition") || m_conditionCount == kMaxFlags) return nullptr;
    flag = &m_conditions[m_conditionCount++];
    std::strcpy(flag->name, name);
  }
  flag->value = value;
  return flag;
}

KtRenderPipelineScene* KtRenderPipeline::addScene(const char* name) {
  if (!nameFits(name, "scene") || findScene(name) >= 0 || m_sceneCount == kMaxScenes || m_allocator == nullptr) {
    KtLog::outputArgs("ENGINE", "render pipeline: scene '%s' not added\n", name != nullptr ? name : "");
    return nullptr;
  }
  auto* scene = ktPoolNew<KtRenderPipelineScene>(m_allocator);
  auto* buffer = scene != nullptr ? static_cast<uint8_t*>(m_allocator->allocateAligned(m_sceneBufferSize, 16)) : nullptr;
  if (buffer == nullptr) {
    if (scene != nullptr) ktPoolDelete(m_allocator, scene);
    (void)KT_FAIL(KtErr::kNoMemory, "render pipeline: no memory for scene '%s'", name);
    return nullptr;
  }
  std::strcpy(scene->name, name);
  scene->setup = {buffer, 0, m_sceneBufferSize};
  scene->scb.offsetAddress = &scene->scb.offset;
  m_scenes[m_sceneCount++] = scene;
  return scene;
}

KtRenderPostProcessChain* KtRenderPipeline::addPostProcessChain(const char* name) {
  if (KtRenderPostProcessChain* known = findPostProcessChain(name)) return known;
  if (!nameFits(name, "post-process") || m_chainCount == kMaxChains) return nullptr;
  KtRenderPostProcessChain* chain = &m_chains[m_chainCount++];
  std::strcpy(chain->name, name);
  return chain;
}

KtRnPipelineCamera* KtRenderPipeline::findCamera(const char* name) { return findNamed(m_cameras, m_cameraCount, name); }
KtRenderPipelineTarget* KtRenderPipeline::findTarget(const char* name) {
  return findNamed(m_targets, m_targetCount, name);
}
KtRenderTargetSet* KtRenderPipeline::findTargetSet(const char* name) {
  return findNamed(m_targetSets, m_targetSetCount, name);
}
KtRenderPipelineLayer* KtRenderPipeline::findLayer(const char* name) { return findNamed(m_layers, m_layerCount, name); }
KtRenderPipelineFlag* KtRenderPipeline::findCondition(const char* name) {
  return findNamed(m_conditions, m_conditionCount, name);
}
KtRenderPostProcessChain* KtRenderPipeline::findPostProcessChain(const char* name) {
  return findNamed(m_chains, m_chainCount, name);
}

void KtRenderPipeline::refreshLayerMasks(const KtRenderNameTables& tables) {
  for (uint32_t i = 0; i < m_layerCount; ++i) m_layers[i].mask = tables.layerMask(m_layers[i].name);
}

void KtRenderPipeline::updateViewport(KtRenderPipelineScene& scene) {
  const KtRnPipelineViewport& v = scene.viewport;
  const int32_t w = scene.targetSet != nullptr ? scene.targetSet->width : 0;
  const int32_t h = scene.targetSet != nullptr ? scene.targetSet->height : 0;
  if (v.width > 0) {
    scene.rect[0] = v.x;
    scene.rect[1] = v.y;
    scene.rect[2] = v.width;
    scene.rect[3] = v.height;
  } else {
    const auto part = [](float f, int32_t size) {
      return std::min(size, std::max(0, int32_t(std::lround(std::min(std::max(f, 0.0f), 1.0f) * float(size)))));
    };
    scene.rect[0] = part(v.fraction[0], w);
    scene.rect[1] = part(v.fraction[1], h);
    scene.rect[2] = std::min(part(v.fraction[2], w), w - scene.rect[0]);
    scene.rect[3] = std::min(part(v.fraction[3], h), h - scene.rect[1]);
  }
  scene.aspect = scene.rect[3] > 0 ? float(scene.rect[2]) / float(scene.rect[3]) : 1.0f;
}

void KtRenderPipeline::resolve(KtRenderPipelineScene& scene) {
  KtRenderTargetSet* set = scene.targetSet;
  KtRenderPipelineTarget* source = set != nullptr ? set->colour[0] : nullptr;
  KtRenderPipelineTarget* target = scene.resolveTarget;
  if (m_device == nullptr || source == nullptr || target == nullptr || source->kind != KtRenderPipelineTarget::kMSAA ||
      target->kind != KtRenderPipelineTarget::k2D)
    return;
  (void)m_device->resolveToRenderTarget2D(static_cast<KtGfxMSAARenderTarget*>(source->object),
                                          static_cast<KtGfxRenderTarget2D*>(target->object), 0);  // logged by the device
}

void KtRenderPipeline::releaseTargets() {
  for (uint32_t i = 0; i < m_sceneCount; ++i) {
    m_scenes[i]->targetSet = nullptr;
    m_scenes[i]->resolveTarget = nullptr;
  }
  for (uint32_t i = 0; i < m_targetSetCount; ++i) {
    if (m_device != nullptr) (void)m_device->destroyRenderTargetSetup(m_targetSets[i].setup);  // tear-down
    m_targetSets[i] = KtRenderTargetSet{};
  }
  for (uint32_t i = 0; i < m_targetCount; ++i) {
    KtRenderPipelineTarget& target = m_targets[i];
    if (target.adaptor != nullptr) ktPoolDelete(m_allocator, target.adaptor);
    if (m_device != nullptr && target.kind == KtRenderPipelineTarget::k2D)
      (void)m_device->destroyRenderTarget2D(static_cast<KtGfxRenderTarget2D*>(target.object));  // tear-down
    if (m_device != nullptr && target.kind == KtRenderPipelineTarget::kDepth)
      (void)m_device->destroyRenderTargetDepth(static_cast<KtGfxRenderTargetDepth*>(target.object));  // tear-down
    target = KtRenderPipelineTarget{};
  }
  m_targetSetCount = 0;
  m_targetCount = 0;
}
