// The shadow system: settings into descriptors, descriptors into bound maps, and the frame's
// fits and receivers.
#include "render/shadows/kt_rn_shadow_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_scene_command_buffer.h"

#include <cstdio>
#include <cstring>

// Turns shadow settings into named map descriptors, binds those to a pipeline's targets and
// scenes, and drives the maps and receivers each frame. Call setSettings first, then bindPipeline,
// which drops the old binding and looks up targets by names built from the descriptors. Binding
// also fills a camera table, through which the per-frame calls find the map or receiver of a
// scene. In a frame, beginFrame comes first, then prepareScene for the scenes, then the
// pre-filters and the mask, which read what the earlier steps produced.
KT_DEFINE_TYPE(KtRenderShadow, "RIShadow", &KtIRnInterface::s_typeInfo);

namespace {

// Indexed by map kind: none, cascade, spot. The stem and a running number form the map name, from
// which target, set and sampler names are built.
const char* const kKindStems[3] = {"", "shadowCascade", "shadowSpot"};
const char* const kMapKindNames[3] = {"shadow", "shadowLinLinSqr", "shadowLin"};

struct Format {
  uint32_t code;
  const char* name;
};

// Map kind by precision 0, 1, 2; any other precision gives D24.
Format formatOf(uint32_t mapKind, uint32_t precision) {
  if (precision > 2) return {KtShadowFormat::kD24, "D24"};
  // The linear kinds have one format each, whichever of the precisions 0 to 2 is asked for.
  if (mapKind == KtShadowMapSettings::kLinearSquared) return {KtShadowFormat::kR32G32B32A32Float, "R32G32B32A32_FLOAT"};
  if (mapKind == KtShadowMapSettings::kLinear) return {KtShadowFormat::kR8G8B8A8, "R8G8B8A8"};
  if (precision == 0) return {KtShadowFormat::kD16Compare, "EX_D16_COMPARE"};
  return {KtShadowFormat::kD24Compare, "EX_D24_COMPARE"};
}

// Spots first, then cascades, then none.
bool inOrder(const KtShadowSettings& settings) {
  // Both flags only ever go from false to true. Spot, cascade, none passes; cascade, spot fails at
  // the second entry, and so does anything that follows a none.
  bool sawNone = false, sawOther = false;
  for (const KtShadowMapSettings& map : settings.maps) {
    if (sawNone && map.kind != KtShadowMapSettings::kNone) return false;
    if (sawOther && map.kind == KtShadowMapSettings::kSpot) return false;
    if (map.kind == KtShadowMapSettings::kNone) sawNone = true;
    if (map.kind != KtShadowMapSettings::kSpot) sawOther = true;
    // Kinds beyond the known ones are refused here, which keeps describe's index into the stems
    // and the running counters in range.
    if (map.kind > KtShadowMapSettings::kSpot) return false;
  }
  return true;
}

bool startsWith(const char* text, const char* stem) { return std::strncmp(text, stem, std::strlen(stem)) == 0; }

} // namespace

KtRnShadowSystem::KtRnShadowSystem(KtIAllocPool* allocator, KtRnShadowServices* services,
                                   KtRnShadowLightSource* lights)
    : m_allocator(allocator), m_services(services), m_lights(lights), m_preFilter(allocator, services) {}

// The schedulers hold a pointer to the scratch array, so the binding goes first.
KtRnShadowSystem::~KtRnShadowSystem() {
  releaseBinding();
  if (m_scratch != nullptr) ktPoolFree(m_allocator, m_scratch);
}

// Fills one descriptor. The running counters number each kind separately: spot, spot, cascade
// become shadowSpot0, shadowSpot1 and shadowCascade0. A none entry stays at its defaults and is
// not enabled, which is what ends the loop in bindPipeline.
KtErrorCode KtRnShadowSystem::describe(uint32_t i, const KtShadowMapSettings& entry, uint32_t (&running)[3]) {
  KtShadowDescriptor& d = m_descriptors.maps[i];
  d = KtShadowDescriptor{};
  if (entry.kind == KtShadowMapSettings::kNone) return 0;
  char name[32];
  std::snprintf(name, sizeof(name), "%s%i", kKindStems[entry.kind], int(running[entry.kind]++));
  d.mapName = name;
  char sampler[40];  // cut to 31 by the name's capacity
  std::snprintf(sampler, sizeof(sampler), "%s%s", "s_", name);
  d.samplerName = sampler;
  d.kind = entry.kind;
  d.width = entry.width;
  d.height = entry.height;
  const uint32_t mapKind = entry.mapKind <= KtShadowMapSettings::kLinear ? entry.mapKind : 0;
  d.mapKindName = kMapKindNames[mapKind];
  const Format format = formatOf(mapKind, entry.precision);
  d.format = format.code;
  d.formatName = format.name;
  d.isDepth = mapKind == KtShadowMapSettings::kDepth ? 1 : 0;
  d.enabled = 1;
  // depth maps are compared, never blurred
  const uint32_t mode = d.isDepth != 0 ? 0 : entry.preFilter;
  if (mode != 1) return 0;
  // On failure the names have not been switched yet, so the map stays enabled and is sampled
  // unfiltered under its plain sampler name.
  if (KtErrorCode code = m_preFilter.registerMap(d, d.format, d.width, d.height, mode)) return code;
  // The sampler name moves from the plain to the pre-filtered entry. With the plain name empty,
  // bindMap counts only the filtered one as present.
  d.preFilSamplerName = sampler;
  d.samplerName = "";
  m_descriptors.anyPreFiltered = 1;
  return 0;
}

// Checks the order before it touches any state, so a refused call leaves the earlier settings in
// force. A pre-filter that cannot be registered is logged and does not fail the call. Nothing is
// rebound here; that takes a bindPipeline call.
KtErrorCode KtRnShadowSystem::setSettings(const KtShadowSettings& settings) {
  KT_FAIL_IF(!inOrder(settings), KtErr::kInvalid, "shadows: settings must list spots, then cascades, then none");
  m_settings = settings;
  // Spot maps are forced to plain depth without a blur in the stored copy, and both describe and
  // bindMap read that copy.
  for (KtShadowMapSettings& map : m_settings.maps)
    if (map.kind == KtShadowMapSettings::kSpot) {
      map.mapKind = KtShadowMapSettings::kDepth;
      map.preFilter = 0;
    }
  // Old registrations must go before describe adds new ones, or the intermediates copied below
  // would include those of the previous settings.
  m_preFilter.clear();
  m_descriptors = KtShadowDescriptorSet{};
  m_descriptors.packed = m_settings.packed;
  uint32_t running[3] = {};
  for (uint32_t i = 0; i < kMaxMaps; ++i)
    if (KtErrorCode code = describe(i, m_settings.maps[i], running))
      KtLog::outputArgs("RENDER", "shadows: %s not pre-filtered (code %d)\n", m_descriptors.maps[i].mapName.c_str(),
                        code);
  m_descriptors.cascadeCount = running[KtShadowMapSettings::kCascade];
  // The mask is tied to cascades: without one the setting is ignored and the mask names stay
  // empty.
  if (m_descriptors.cascadeCount != 0) m_descriptors.maskEnabled = m_settings.mask;
  if (m_descriptors.maskEnabled != 0) {
    m_descriptors.maskName = "shadowMask";
    m_descriptors.maskSamplerName = "s_shadowMask";
  }
  m_descriptors.intermediateCount =
      m_preFilter.copyIntermediates(m_descriptors.intermediates, KtShadowDescriptorSet::kMaxIntermediates);
  return 0;
}

// Takes the binding down but keeps the descriptors and the scratch array, so the same settings can
// be bound again. The mask and the passes go before the maps, and each receiver goes before the
// scheduler it was built on.
void KtRnShadowSystem::releaseBinding() {
  if (m_mask != nullptr) ktPoolDelete(m_allocator, m_mask);
  m_mask = nullptr;
  // the intermediates stay registered from the settings: the next binding's passes need them
  m_preFilter.releasePasses();
  for (KtRnShadowMap*& map : m_maps) {
    ktPoolDelete(m_allocator, map);
    map = nullptr;
  }
  for (uint32_t i = 0; i < m_receiverCount; ++i) {
    for (void* block : m_receivers[i]->blocks)
      if (block != nullptr) m_services->destroyObject(KtRnShadowServices::kConstantBlock, block);
    ktPoolDelete(m_allocator, m_receivers[i]);
    ktPoolDelete(m_allocator, m_schedulers[i]);
    m_receivers[i] = nullptr;
    m_schedulers[i] = nullptr;
  }
  m_receiverCount = 0;
  m_cameraCount = 0;
  m_spotCount = 0;
}

// Maps are bound before scenes, because bindScenes pairs cameras with m_maps and gives each
// scheduler the final m_spotCount. A failing quad or mask does not stop the binding: the scenes
// are still bound and the error code is returned at the end.
KtErrorCode KtRnShadowSystem::bindPipeline(KtRenderPipeline& pipeline) {
  releaseBinding();
  // Stopping at the first disabled entry loses nothing, since inOrder lets only none entries
  // follow a none.
  for (uint32_t k = 0; k < kMaxMaps && m_descriptors.maps[k].enabled != 0; ++k)
    if (!bindMap(pipeline, k)) break;  // a missing target or set leaves the later maps unbound
  KtErrorCode code = 0;
  if (m_services != nullptr && m_maps[0] != nullptr) code = m_preFilter.createQuad();
  if (m_descriptors.maskEnabled != 0 && m_descriptors.cascadeCount != 0) {
    m_mask = ktPoolNew<KtRnShadowMaskPass>(m_allocator, m_services);
    const KtErrorCode made = m_mask != nullptr ? m_mask->setup(pipeline, m_descriptors)
                                               : KT_FAIL(KtErr::kNoMemory, "shadows: no memory for the mask pass");
    if (made != 0) {
      ktPoolDelete(m_allocator, m_mask);
      m_mask = nullptr;
      code = made;
    }
  }
  bindScenes(pipeline);
  return code;
}

// Returns false only when binding must stop. A map that nobody samples returns true and leaves its
// place in m_maps null, so the later maps keep their indices.
bool KtRnShadowSystem::bindMap(KtRenderPipeline& pipeline, uint32_t k) {
  const KtShadowDescriptor& d = m_descriptors.maps[k];
  // Without services there is nothing to ask, so each non-empty name counts as present.
  const auto has = [this](const KtShadowName& name) {
    return name.c_str()[0] != 0 && (m_services == nullptr || m_services->hasParameter(name.c_str()));
  };
  const bool sampler = has(d.samplerName), preFiltered = has(d.preFilSamplerName);
  const bool mask = has(m_descriptors.maskSamplerName);
  // a map nobody samples is not drawn
  if (d.kind == KtShadowMapSettings::kCascade ? !(sampler || preFiltered || mask) : !(sampler || preFiltered))
    return true;
  const char* name = d.mapName.c_str();
  const bool filtered = d.preFilterFlags != 0;
  char text[64];
  // Gives names such as shadowSpot0_depth or shadowCascade0_col; the sets below follow as
  // shadowCascade0_rtSet and, when filtered, shadowCascade0_preFil_rtSet.
  std::snprintf(text, sizeof(text), "%s%s", name, d.isDepth != 0 ? "_depth" : "_col");
  KtRenderTarget* target = pipeline.findRenderTarget(text);
  std::snprintf(text, sizeof(text), "%s%s", name, "_rtSet");
  KtRenderTargetSet* set = pipeline.findRenderTargetSet(text);
  KtRenderTarget* filteredTarget = nullptr;
  KtRenderTargetSet* filteredSet = nullptr;
  if (filtered) {
    std::snprintf(text, sizeof(text), "%s%s", name, "_preFil");
    filteredTarget = pipeline.findRenderTarget(text);
    std::snprintf(text, sizeof(text), "%s%s%s", name, "_preFil", "_rtSet");
    filteredSet = pipeline.findRenderTargetSet(text);
  }
  if (target == nullptr || set == nullptr || (filtered && (filteredTarget == nullptr || filteredSet == nullptr))) {
    KtLog::outputArgs("RENDER", "shadows: %s has no target or set; it and the maps after it are not bound\n", name);
    return false;
  }
  KtRnShadowMap* map = ktPoolNew<KtRnShadowMap>(m_allocator, this, d);
  if (map == nullptr) return false;
  map->target = target;
  map->set = set;
  // Readers get the blurred copy when there is one, while drawing still goes to target and set.
  map->sampled = filtered ? filteredTarget : target;
  map->sampledSet = filtered ? filteredSet : set;
  const float w = float(map->sampled->width), h = float(map->sampled->height);
  // Width, height and their reciprocals: 1024 by 512 gives 1024, 512, about 0.00098 and about
  // 0.00195. A zero size gives a zero reciprocal instead of a division by zero.
  const float dims[4] = {w, h, w > 0.0f ? 1.0f / w : 0.0f, h > 0.0f ? 1.0f / h : 0.0f};
  std::memcpy(map->dimensions, dims, sizeof(dims));
  const KtShadowMapSettings& entry = m_settings.maps[k];
  if (d.kind == KtShadowMapSettings::kCascade) {
    uint32_t word9 = 0;
    // Copies the raw bits of the parameter into an integer; a cast would convert the value
    // instead.
    std::memcpy(&word9, &entry.parameters[1], sizeof(word9));
    map->fit = ktPoolNew<KtRnShadowFitOrthoOp>(m_allocator, entry.parameters[0], word9);
  } else {
    map->fit = ktPoolNew<KtRnShadowFitPerspectiveOp>(m_allocator);
    // Counts only spot maps that are really bound. This becomes the number of places in each
    // scheduler.
    ++m_spotCount;
  }
  map->data = KtRnShadowDataOp::create(m_allocator, entry.mapKind);
  if (m_services != nullptr) {
    static const uint32_t kDepthSampler[8] = {6, 3, 3, 3, 0, 1, 0, 5};
    static const uint32_t kLinearSampler[8] = {1, 3, 3, 3, 0, 1, 0, 1};
    map->sampler = m_services->createObject(KtRnShadowServices::kSampler, d.isDepth ? kDepthSampler : kLinearSampler, 8);
    const uint32_t state[5] = {2, 2, 256, 0, entry.renderState};
    map->renderState = m_services->createObject(KtRnShadowServices::kRenderState, state, 5);
    if (sampler) m_services->bindSampler(d.samplerName.c_str(), map->sampler);
    if (preFiltered) m_services->bindSampler(d.preFilSamplerName.c_str(), map->sampler);
  }
  if (filtered) map->preFilter = m_preFilter.getPass(pipeline, d);
  // Stored last, so that m_maps never shows a half-built map.
  m_maps[k] = map;
  return true;
}

// Creates the scheduler and receiver for a camera, at most once per camera. When memory or room
// runs out the scene simply gets no receiver, and the calls that look one up find null.
void KtRnShadowSystem::addReceiver(KtRenderPipelineScene& scene, KtRenderTarget* setupDepth) {
  if (receiverOf(scene.camera) != nullptr) return;
  if (m_receiverCount == kMaxReceivers || m_cameraCount == kMaxMaps + kMaxReceivers) {
    (void)KT_FAIL(KtErr::kNoMemory, "shadows: no room for the receiver of '%s'", scene.name.c_str());
    return;
  }
  // One scratch array serves all schedulers and is allocated on first need. Sharing works because
  // a selection copies the lights it keeps into its own records before the next one overwrites the
  // array.
  if (m_scratch == nullptr)
    m_scratch = static_cast<KtRnVisibleLight*>(
        m_allocator->allocateAligned(KtRnShadowLightSource::kMaxLights * sizeof(KtRnVisibleLight), 16));
  // If the allocation failed the capacity is 0 and the pointer null; the scheduler then sees no
  // visible lights.
  const uint32_t capacity = m_scratch != nullptr ? KtRnShadowLightSource::kMaxLights : 0;
  auto* scheduler = ktPoolNew<KtRnShadowRandomScheduler>(m_allocator, KtRnShadowSchedulerParameters::standard(m_spotCount),
                                                          scene.camera, m_lights, &m_frame, m_scratch, capacity);
  auto* receiver = scheduler != nullptr
                       ? ktPoolNew<KtRnShadowReceiverScene>(m_allocator, scheduler, scene.aspect, setupDepth)
                       : nullptr;
  if (receiver == nullptr) {
    ktPoolDelete(m_allocator, scheduler);
    (void)KT_FAIL(KtErr::kNoMemory, "shadows: no memory for the receiver of '%s'", scene.name.c_str());
    return;
  }
  scheduler->setAspect(scene.aspect);
  // Lays out the sample points; without this call there are none, each light scores 0 and no
  // candidate is ever taken.
  scheduler->update();
  if (scene.targetSet != nullptr) receiver->sceneDepth = KtRenderPipeline::getSetDepth(scene.targetSet);
  if (m_services != nullptr) {
    const uint32_t sizes[2][1] = {{320}, {128}};
    receiver->blocks[0] = m_services->createObject(KtRnShadowServices::kConstantBlock, sizes[0], 1);
    receiver->blocks[1] = m_services->createObject(KtRnShadowServices::kConstantBlock, sizes[1], 1);
  }
  m_schedulers[m_receiverCount] = scheduler;
  m_receivers[m_receiverCount++] = receiver;
  m_cameras[m_cameraCount++] = CameraEntry{scene.camera, nullptr, receiver};
}

// Walks the list in order, and the order counts: a receiver gets the depth of the last set-up
// scene before it, not of one that comes later. The receiver bits are tested first, so a scene
// with both kinds of bits is a receiver. Inactive scenes, scenes with a callback and scenes
// without a camera are skipped.
void KtRnShadowSystem::bindScenes(KtRenderPipeline& pipeline) {
  KtRenderTarget* setupDepth = nullptr;
  uint32_t nextMap = 0;
  for (KtRenderPipelineScene* scene = KtRenderPipeline::firstScene(pipeline.findSceneList("msaa")); scene != nullptr;
       scene = scene->next) {
    if (!scene->isActive() || scene->callback != nullptr || scene->camera == nullptr) continue;
    const uint32_t flags = scene->sceneMask;
    if ((flags & m_receiverMask) != 0) {
      addReceiver(*scene, setupDepth);
    } else if ((flags & m_setupMask) != 0) {
      if (scene->targetSet != nullptr) setupDepth = KtRenderPipeline::getSetDepth(scene->targetSet);
    } else if (startsWith(scene->camera->name.c_str(), "shadowCamera") && mapOf(scene->camera) == nullptr) {
      KtRnShadowMap* map = nextMap < kMaxMaps ? m_maps[nextMap] : nullptr;
      // Advances even when the map is null, which keeps cameras and map indices in step. If
      // m_maps[1] is not bound, the second shadow camera gets no entry and the third still gets
      // m_maps[2].
      ++nextMap;
      if (map == nullptr) continue;
      if (m_cameraCount == kMaxMaps + kMaxReceivers) {
        (void)KT_FAIL(KtErr::kNoMemory, "shadows: no room for camera '%s'", scene->camera->name.c_str());
        continue;
      }
      m_cameras[m_cameraCount++] = CameraEntry{scene->camera, map, nullptr};
    }
  }
}

// One camera can have a map entry and a receiver entry, so a match on the camera alone is not
// enough; the search goes on until it finds an entry with a map.
KtRnShadowMap* KtRnShadowSystem::mapOf(const KtRenderPipelineCamera* camera) const {
  for (uint32_t i = 0; i < m_cameraCount; ++i)
    if (m_cameras[i].camera == camera && m_cameras[i].map != nullptr) return m_cameras[i].map;
  return nullptr;
}

KtRnShadowReceiverScene* KtRnShadowSystem::receiverOf(const KtRenderPipelineCamera* camera) const {
  for (uint32_t i = 0; i < m_cameraCount; ++i)
    if (m_cameras[i].camera == camera && m_cameras[i].receiver != nullptr) return m_cameras[i].receiver;
  return nullptr;
}

// Must run before the frame's prepareScene calls, because it clears the begun marks. Marking the
// schedulers busy selects nothing yet; the selection waits for the first request for an active
// light.
void KtRnShadowSystem::beginFrame() {
  const bool on = m_frame.cascadesOn();
  for (uint32_t i = 0; i < m_receiverCount; ++i) {
    KtRnShadowConstantCollector& collector = m_receivers[i]->collector;
    collector.reset();
    // switched off, the receivers read no map: a depth range of 0 leaves them lit
    if (!on) {
      collector.vertex = KtRnShadowConstantCollector::VertexBlock{};
      collector.pixel = KtRnShadowConstantCollector::PixelBlock{};
    }
    m_schedulers[i]->setBusy();
    m_receivers[i]->begun = false;
  }
}

void KtRnShadowSystem::setLight(const KtRenderPipelineCamera* camera, int32_t lightIndex) {
  if (KtRnShadowReceiverScene* receiver = receiverOf(camera)) receiver->lightIndex = lightIndex;
}

// A camera with a map takes the first branch and never reaches its receiver. While cascades are
// off the maps are neither fitted nor drawn, spot maps included, but receivers still begin their
// frame.
void KtRnShadowSystem::prepareScene(KtRenderPipelineScene& scene) {
  if (KtRnShadowMap* map = mapOf(scene.camera)) {
    if (!m_frame.cascadesOn()) return;
    map->prepare(m_frameMatrix);
    map->execute(scene);
  } else if (KtRnShadowReceiverScene* receiver = receiverOf(scene.camera); receiver != nullptr && !receiver->begun) {
    // a set-up scene and its receiver share the camera: a second begin would find the slots spent
    receiver->beginFrame(scene);
    receiver->begun = true;
  }
}

// Blurs each drawn map into the set that readers sample, and returns how many passes ran. It has
// to follow the drawing of the maps, since their targets are its input.
uint32_t KtRnShadowSystem::runPreFilters() {
  if (m_services == nullptr || !m_frame.cascadesOn()) return 0;
  uint32_t run = 0;
  for (const KtRnShadowMap* map : m_maps) {
    // a map the device keeps no storage for was never drawn: nothing to blur
    if (map == nullptr || map->preFilter == nullptr || map->target == nullptr || map->target->object == nullptr) continue;
    map->preFilter->execute(*m_services, map->target, map->sampledSet, map->target->width, map->target->height);
    ++run;
  }
  return run;
}

// Returns false without drawing when there is no mask pass or the camera has no receiver. The
// inverse view-projection built here leads from screen position and depth back to world space, so
// it must use the same aspect as the receiver.
bool KtRnShadowSystem::drawMask(const KtRenderPipelineCamera* camera) {
  const KtRnShadowReceiverScene* receiver = receiverOf(camera);
  if (m_mask == nullptr || receiver == nullptr || camera == nullptr) return false;
  // switched off, the collector is empty and the mask comes out lit
  KtMatrix4 projection, viewProjection, screenProj;
  KtRenderPipeline::getCameraProjection(projection, camera, receiver->aspect);
  KtMatrix4::multiply(viewProjection, projection, camera->view);
  (void)KtMatrix4::invert(screenProj, viewProjection);  // a singular camera draws an unlit mask
  // The set-up scene's depth is preferred; the receiver scene's own depth is the fallback when no
  // set-up scene came before it.
  const KtRenderTarget* depth = receiver->setupDepth != nullptr ? receiver->setupDepth : receiver->sceneDepth;
  return m_mask->draw(receiver->collector, receiver->slotsThisFrame, depth, screenProj);
}

// Uses the same precedence as prepareScene: map first, then receiver. A scene with neither writes
// nothing and still counts as success.
KtErrorCode KtRnShadowSystem::writeScene(const KtRenderPipelineScene& scene, KtRnSceneCommandBuffer& buffer) const {
  if (const KtRnShadowMap* map = mapOf(scene.camera)) return map->writeCommands(buffer);
  if (const KtRnShadowReceiverScene* receiver = receiverOf(scene.camera)) return receiver->writeConstants(buffer);
  return 0;
}
