// The pipeline's records and their life: creation by name, the scene lists, cameras, viewports,
// post-processes, and the finalise / release / clear sequence.
#include "render/kt_render_pipeline.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_resource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Holds the pipeline's named records in hash tables, allocated from one pool, and links them by
// raw pointers. Scenes differ: they are keyed by their own address and chained into scene lists.
// finalise turns the declared records into device objects and post-process instances, and
// releaseGraphics undoes that while keeping the records, so finalise can follow again. clear frees
// the records themselves without destroying device objects, so after a finalise releaseGraphics
// has to come first.
const char* const kMaterialTypes[] = {"MaterialStandard", "BackToFront", "BackToFrontFast", "FrontToBack"};
// The constructor enters these in order into a table that is still empty, and the position is the
// bit: MAIN_SCENE gives 1 and G_BUFFER gives 2.
const char* const kSceneFlags[] = {"MAIN_SCENE", "G_BUFFER"};

// The one rule of the fixed name tables: an equal name is the answer; else the first empty
// entry takes it. -1 when there is none (or the name is empty, which would match a free entry).
int32_t enterName(KtRenderPipelineName* table, uint32_t count, const char* name) {
  if (name == nullptr || name[0] == 0) return -1;
  int32_t free = -1;
  for (uint32_t i = 0; i < count; ++i) {
    // A hole is only remembered, since the name may still sit further on and would otherwise be
    // entered twice. In a table of A, empty, B, entering B gives 2 and entering C gives 1.
    if (table[i].isEmpty()) {
      if (free < 0) free = int32_t(i);
    } else if (std::strncmp(table[i].c_str(), name, 31) == 0) {
      return int32_t(i);
    }
  }
  // With no hole the result is still -1, and the table is unchanged.
  if (free >= 0) table[free] = name;
  return free;
}

// The entry of name (compared on its first 31 characters), -1 when absent or empty.
int32_t indexOfName(const KtRenderPipelineName* table, uint32_t count, const char* name) {
  if (name == nullptr || name[0] == 0) return -1;
  for (uint32_t i = 0; i < count; ++i)
    if (!table[i].isEmpty() && std::strncmp(table[i].c_str(), name, 31) == 0) return int32_t(i);
  return -1;
}

// The position becomes the bit, so the entry at 3 gives 8. A 32-bit mask has no room for positions
// from 32 up, which is why callers must bound count. An unknown name gives 0, which adds nothing
// when it is or-ed into a mask.
uint32_t bitOfName(const KtRenderPipelineName* table, uint32_t count, const char* name) {
  const int32_t at = indexOfName(table, count, name);
  return at < 0 ? 0u : 1u << at;
}

float clampRange(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }

// A constructor has no result to return, so a table without buckets is reported through the last
// error while construction carries on.
template <class R>
void setUp(KtHashMap<const char*, R*>& table) {
  // the constructor of the map made its buckets; a failure left it without (12 reported)
  if (table.tableEntries() == 0) (void)KtError::setLast(KtErr::kNoMemory);
}

} // namespace

// Without a separate pool for command buffers, the records pool serves both. Memory goes back to
// the pool it came from, so both pools must outlive the pipeline.
KtRenderPipeline::KtRenderPipeline(KtIAllocPool* records, KtIAllocPool* commandBuffers, KtGfx* device,
                                   uint32_t rendererWord, uint32_t defaultBufferSize, KtRenderNameTables* names,
                                   KtRnPostProcessManager* postProcess)
    : m_records(records), m_commandBuffers(commandBuffers != nullptr ? commandBuffers : records), m_device(device),
      m_rendererWord(rendererWord), m_defaultBufferSize(defaultBufferSize), m_names(names),
      m_postProcess(postProcess), m_regions(records), m_groups(records), m_targets(records), m_sets(records),
      m_samplerContexts(records), m_cameras(records), m_viewports(records), m_postProcesses(records),
      m_callbacks(records), m_techniques(records), m_conditions(records), m_scenes(records), m_sceneLists(records) {
  // Construction goes on without an adapter; finalise and releaseGraphics test for null before
  // they call it.
  m_adapter = ktPoolNew<KtRenderTargetDeviceAdapter>(records, device);
  if (m_adapter == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "render pipeline: no memory for its device adapter");
  for (const char* name : kMaterialTypes) (void)enterName(m_materialTypes, 32, name);
  for (const char* name : kSceneFlags) (void)enterName(m_sceneFlags, kFlagNames, name);
  setUp(m_regions);
  setUp(m_groups);
  setUp(m_targets);
  setUp(m_sets);
  setUp(m_samplerContexts);
  setUp(m_cameras);
  setUp(m_viewports);
  setUp(m_postProcesses);
  setUp(m_callbacks);
  setUp(m_techniques);
  setUp(m_conditions);
  setUp(m_sceneLists);
  // m_scenes is keyed by address and not by name, so it does not fit setUp and is tested here.
  if (m_scenes.tableEntries() == 0) (void)KtError::setLast(KtErr::kNoMemory);
  if (m_postProcess != nullptr) m_postProcess->setPipeline(this);
}

// The post-process service may have been given another pipeline meanwhile, so its link is cut only
// while it still points here.
KtRenderPipeline::~KtRenderPipeline() {
  clear();
  if (m_postProcess != nullptr && m_postProcess->pipeline() == this) m_postProcess->setPipeline(nullptr);
  ktPoolDelete(m_records, m_adapter);
}

// The common path for records with unique names. A name in use is refused rather than returned, so
// a caller that wants to reuse a record has to call the matching find first.
template <class R>
R* KtRenderPipeline::create(Table<R>& table, const char* name, const char* what) {
  if (name == nullptr || name[0] == 0) {
    (void)KT_FAIL(KtErr::kInvalid, "render pipeline: %s without a name", what);
    return nullptr;
  }
  if (find(table, name) != nullptr) {
    (void)KtError::setLast(KtErr::kInvalid);
    KtLog::outputArgs("ENGINE", "render pipeline: %s '%.31s' exists already\n", what, name);
    return nullptr;
  }
  R* record = ktPoolNew<R>(m_records);
  if (record == nullptr) return nullptr;
  // A name that does not fit is logged but accepted, and the record lives on under the shortened
  // name.
  if (!record->name.assign(name))
    KtLog::outputArgs("ENGINE", "render pipeline: %s name '%.40s' cut to '%s'\n", what, name, record->name.c_str());
  // The key is the text inside the record, not the caller's string, which may go away after the
  // call. The record's name must therefore not change while the table holds it.
  if (KtErrorCode code = table.insert(record->name.c_str(), record)) {
    // a record no table holds would never be freed: it is given back instead
    (void)KtError::setLast(code);
    KtLog::outputArgs("ENGINE", "render pipeline: %s '%s' not entered (code %d)\n", what, record->name.c_str(), code);
    ktPoolDelete(m_records, record);
    return nullptr;
  }
  return record;
}

KtRenderPipelineCamera* KtRenderPipeline::createCamera(const char* name) { return create(m_cameras, name, "camera"); }
KtRenderPipelineViewport* KtRenderPipeline::createViewport(const char* name) {
  return create(m_viewports, name, "viewport");
}
KtRenderPipelineCallback* KtRenderPipeline::createCallback(const char* name) {
  return create(m_callbacks, name, "callback");
}
KtRenderPipelineCondition* KtRenderPipeline::createCondition(const char* name) {
  return create(m_conditions, name, "condition");
}
KtRenderPipelineSceneList* KtRenderPipeline::createSceneList(const char* name) {
  return create(m_sceneLists, name, "scene list");
}
KtRenderPipelineSamplerContext* KtRenderPipeline::createGlobalSamplerContext(const char* name) {
  return create(m_samplerContexts, name, "sampler context");
}
KtRenderTarget* KtRenderPipeline::createRenderTarget(const char* name) {
  return create(m_targets, name, "render target");
}
KtRenderTargetLayoutGroup* KtRenderPipeline::createLayoutGroup(const char* name) {
  return create(m_groups, name, "layout group");
}
KtRenderTargetSet* KtRenderPipeline::createRenderTargetSet(const char* name) {
  return create(m_sets, name, "render-target set");
}

KtRenderTargetLayoutRegion* KtRenderPipeline::createLayoutRegion(const char* name) {
  KtRenderTargetLayoutRegion* region = create(m_regions, name, "layout region");
  if (region != nullptr) region->pipeline = this;
  return region;
}

// The mask is looked up by the stored name, which may be shorter than the argument. Without name
// tables it keeps its default.
KtRenderPipelineTechnique* KtRenderPipeline::createTechnique(const char* name) {
  KtRenderPipelineTechnique* technique = create(m_techniques, name, "technique");
  if (technique != nullptr && m_names != nullptr) technique->mask = m_names->getLayerMask(technique->name.c_str());
  return technique;
}

// Techniques hold a copy of their mask taken at creation. When the layer names change afterwards,
// the copies are stale until this runs.
void KtRenderPipeline::refreshTechniqueMasks() {
  if (m_names == nullptr) return;
  for (auto& pair : m_techniques) pair.value->mask = m_names->getLayerMask(pair.value->name.c_str());
}

KtRenderPipelinePostProcess* KtRenderPipeline::createPostProcess(const char* name) {
  KtRenderPipelinePostProcess* postProcess = create(m_postProcesses, name, "post-process");
  // The mapping array is later allocated and freed through this pointer, so it must be set before
  // a description is given.
  if (postProcess != nullptr) postProcess->allocator = m_records;
  return postProcess;
}

// Scenes do not go through create, so two of them may share a name. A new scene belongs to the
// table but to no list until insertSceneAfter links it.
KtRenderPipelineScene* KtRenderPipeline::createScene(const char* name) {
  auto* scene = ktPoolNew<KtRenderPipelineScene>(m_records);
  if (scene == nullptr) return nullptr;
  scene->name = name;
  scene->setup.base = static_cast<uint8_t*>(m_commandBuffers->allocateAligned(m_defaultBufferSize, 16));
  scene->setup.capacity = scene->setup.base != nullptr ? m_defaultBufferSize : 0;
  // These two addresses point into the scene itself, so a scene record must not be copied or
  // moved.
  scene->setupOffsetAddress = &scene->setupOffset;
  scene->scb.offsetAddress = &scene->scb.offset;
  // The scene is entered only once it has its buffer. One code then covers both failures, and
  // freeScene copes with a scene that has no buffer.
  KtErrorCode code = scene->setup.base == nullptr ? KtErr::kNoMemory : m_scenes.insert(scene, scene);
  if (code != 0) {
    (void)KtError::setLast(code);
    KtLog::outputArgs("ENGINE", "render pipeline: scene '%s' not made (code %d)\n", scene->name.c_str(), code);
    freeScene(scene);
    return nullptr;
  }
  return scene;
}

// Entering a known name again gives its old index, so callers can register on every use. The
// result is -1 when the table is full or the name is empty.
int32_t KtRenderPipeline::registerSceneName(const char* name) { return enterName(m_sceneNames, kSceneNames, name); }

// Indexes handed out earlier lose their meaning here, and so do the scene masks built from them:
// the next names entered take the same positions again.
void KtRenderPipeline::clearSceneNames() {
  for (KtRenderPipelineName& entry : m_sceneNames) entry = "";
}

// The search stops at 32 entries because the answer is a single 32-bit word. A name held at a
// later position gives 0.
uint32_t KtRenderPipeline::sceneMask(const char* name) const { return bitOfName(m_sceneNames, 32, name); }

// An empty or null name is refused with the same code as a full table. Adding a known name again
// succeeds and uses no further entry.
KtErrorCode KtRenderPipeline::addGroupName(const char* name) {
  KT_FAIL_IF(enterName(m_groupNames, kGroupNames, name) < 0, KtErr::kNoRoom,
             "render pipeline: group table has no room for '%s'", name != nullptr ? name : "");
  return 0;
}

int32_t KtRenderPipeline::groupIndex(const char* name) const { return indexOfName(m_groupNames, kGroupNames, name); }

uint32_t KtRenderPipeline::sceneFlagBit(const char* name) const { return bitOfName(m_sceneFlags, kFlagNames, name); }
uint32_t KtRenderPipeline::materialTypeBit(const char* name) const { return bitOfName(m_materialTypes, 32, name); }

// An empty list gives null, which insertSceneAfter takes as "put it first". The two together
// append to a list whether or not it has scenes.
KtRenderPipelineScene* KtRenderPipeline::lastScene(const KtRenderPipelineSceneList* list) {
  KtRenderPipelineScene* scene = firstScene(list);
  while (scene != nullptr && scene->next != nullptr) scene = scene->next;
  return scene;
}

// With A then B in the list, inserting C after A gives A, C, B; a null after puts C in front of A.
// The scene has one next pointer, which is overwritten here, so it must not be in a list already.
void KtRenderPipeline::insertSceneAfter(KtRenderPipelineSceneList* list, KtRenderPipelineScene* scene,
                                        KtRenderPipelineScene* after) {
  if (after == nullptr) {
    scene->next = list->first;
    list->first = scene;
  } else {
    scene->next = after->next;
    after->next = scene;
  }
}

// Records named by the description are kept as plain pointers and must outlive the scene's use of
// them. The technique pointers are copied out of the caller's array, which may be temporary.
void KtRenderPipeline::setSceneDescription(KtRenderPipelineScene* scene, const KtRenderSceneDescription& d) {
  scene->condition = d.condition;
  scene->callback = d.callback;
  scene->camera = d.camera;
  // Without a point of interest of its own, the scene uses its camera for that too.
  scene->poi = d.poi != nullptr ? d.poi : d.camera;
  scene->viewport = d.viewport;
  scene->targetSet = d.targetSet;
  scene->resolveTarget = d.resolveTarget;
  // Techniques beyond kMaxTechniques are dropped without a message.
  scene->layerCount = std::min(d.techniqueCount, KtRenderPipelineScene::kMaxTechniques);
  for (uint32_t i = 0; i < scene->layerCount; ++i) scene->layers[i] = d.techniques[i];
  scene->scbSize = d.scbSize;
  // The names cross here: the description's flagMask becomes the scene's sceneMask, and its
  // sceneMask becomes groupMask.
  scene->sceneMask = d.flagMask;
  std::memcpy(scene->groupMask, d.sceneMask, sizeof(scene->groupMask));
  scene->samplerContext = d.samplerContext;
  scene->scopeSet = d.scopeSet;
  scene->sortMode = d.sortType;
  scene->userData = d.userData;
  // The switches are positional: 0 to 3 clear the colour targets, 4 clears depth, 5 clears
  // stencil, 6 is rebind and 7 is end.
  for (int i = 0; i < 4; ++i) scene->clearColour[i] = d.switches[i];
  scene->clearDepth = d.switches[4];
  scene->clearStencil = d.switches[5];
  scene->rebind = d.switches[6];
  scene->end = d.switches[7];
  // The rectangle depends on the target set and the viewport, so it is computed after both are
  // stored.
  updateScenePixelViewport(scene);
}

// The rectangle is a stored result: after a change to the viewport or the set's size this has to
// run again. A scene without a target set keeps its old rectangle and aspect.
void KtRenderPipeline::updateScenePixelViewport(KtRenderPipelineScene* scene) {
  const KtRenderTargetSet* set = scene->targetSet;
  if (set == nullptr) return;
  const KtRenderPipelineViewport whole;
  const KtRenderPipelineViewport& v = scene->viewport != nullptr ? *scene->viewport : whole;
  // A nonzero pixel width selects the pixel rectangle, which is taken as it stands. Otherwise the
  // fractions apply.
  if (v.pixelWidth != 0) {
    scene->rect[0] = int32_t(v.x);
    scene->rect[1] = int32_t(v.y);
    scene->rect[2] = int32_t(v.pixelWidth);
    scene->rect[3] = int32_t(v.pixelHeight);
  } else {
    const float w = float(set->width);
    const float h = float(set->height);
    // Fractions scale by the set's size and lose their decimals: a left of 0.25 on a width of 854
    // is 213.5 and becomes 213. Each number is clamped on its own to the range from 0 to the set's
    // size.
    scene->rect[0] = int32_t(clampRange(w * v.left, 0.0f, w));
    scene->rect[1] = int32_t(clampRange(h * v.top, 0.0f, h));
    scene->rect[2] = int32_t(clampRange(w * v.width, 0.0f, w));
    scene->rect[3] = int32_t(clampRange(h * v.height, 0.0f, h));
  }
  // a zero height keeps the last aspect rather than dividing by it
  if (scene->rect[3] != 0) scene->aspect = float(scene->rect[2]) / float(scene->rect[3]);
}

// Copies the scene's first colour target into its resolve target. It does nothing unless both have
// device objects and the source is multisampled. The null tests must stay ahead of isA, which
// needs the object's type. A destination that is neither a 2D target nor a back buffer is left
// alone.
void KtRenderPipeline::resolveScene(KtRenderPipelineScene* scene) {
  const KtRenderTargetSet* set = scene->targetSet;
  KtRenderTarget* first = set != nullptr ? set->colour[0] : nullptr;
  KtRenderTarget* target = scene->resolveTarget;
  if (m_device == nullptr || first == nullptr || target == nullptr || first->object == nullptr ||
      target->object == nullptr || !KtObjectTypeInfo::isA(first->object->getType(), &KtGfxMSAARenderTarget::s_typeInfo))
    return;
  auto* source = static_cast<KtGfxMSAARenderTarget*>(first->object);
  // a refused resolve is logged by the device; the frame goes on
  if (KtObjectTypeInfo::isA(target->object->getType(), &KtGfxRenderTarget2D::s_typeInfo))
    (void)m_device->resolveToRenderTarget2D(source, static_cast<KtGfxRenderTarget2D*>(target->object), 0);
  else if (KtObjectTypeInfo::isA(target->object->getType(), &KtGfxBackBuffer::s_typeInfo))
    (void)m_device->resolveToBackBuffer(source, static_cast<KtGfxBackBuffer*>(target->object));
}

// The camera's current far value is not touched; the new range counts from the next
// setPerspective.
void KtRenderPipeline::setFarRange(KtRenderPipelineCamera* camera, float min, float max) {
  camera->farMin = min;
  camera->farMax = max;
}

// The test is written as "not greater than zero" so that a NaN is refused as well. A refused call
// leaves the camera as it was. An accepted one changes only the fields, and updateCameraMatrices
// derives the projection from them.
KtErrorCode KtRenderPipeline::setPerspective(KtRenderPipelineCamera* camera, float fov, float near, float far,
                                             float pixelAspect, uint8_t flag) {
  // fov 0 is the orthographic marker: a perspective call never sets it
  KT_FAIL_IF(!(fov > 0.0f), KtErr::kInvalid, "pipeline camera '%s': perspective fov %g refused", camera->name.c_str(),
             double(fov));
  camera->fov = clampRange(fov, camera->fovMin, camera->fovMax);
  camera->near = clampRange(near, camera->nearMin, camera->nearMax);
  camera->far = clampRange(far, camera->farMin, camera->farMax);
  camera->pixelAspect = pixelAspect;
  camera->flag = flag;
  return 0;
}

// The near and far values are stored without the clamping that setPerspective does. The zero fov
// is what makes updateCameraMatrices take the orthographic branch.
void KtRenderPipeline::setOrthographic(KtRenderPipelineCamera* camera, float left, float top, float right,
                                       float bottom, float near, float far) {
  camera->left = left;
  camera->top = top;
  camera->right = right;
  camera->bottom = bottom;
  camera->near = near;
  camera->far = far;
  camera->fov = 0.0f;
}

void KtRenderPipeline::updateCameraMatrices(KtRenderPipelineCamera* camera) {
  KtMatrix4& p = camera->projection;
  p = KtMatrix4{};
  // Negative for a far plane beyond the near one. The view looks down negative z and depth runs
  // from 0 to 1. With near 1 and far 101 this is -100, and the orthographic branch maps z = -1 to
  // 0 and z = -101 to 1. Equal planes, or a box without width or height, would divide by zero.
  const float depth = camera->near - camera->far;
  if (camera->fov == 0.0f) {
    const float width = camera->right - camera->left;
    const float height = camera->top - camera->bottom;
    p.col[0].x = 2.0f / width;
    p.col[1].y = 2.0f / height;
    p.col[2].z = 1.0f / depth;
    // an off-centre box moves the view: a symmetric one gives 0 here
    p.col[3] = {-(camera->right + camera->left) / width, -(camera->top + camera->bottom) / height,
                camera->near / depth, 1.0f};
  } else {
    // The tangent of 90 degrees minus half the angle is the cotangent of that half. fov is in
    // degrees, so 90 gives 1.
    const float c = std::tan(1.5707964f - camera->fov * 0.017453292f * 0.5f);
    // Only the pixel aspect enters here. The shape of the picture is applied later by
    // getCameraProjection.
    p.col[0].x = c * camera->pixelAspect;
    p.col[1].y = c;
    p.col[2].z = camera->far / depth;
    p.col[2].w = -1.0f;
    p.col[3] = {0.0f, 0.0f, camera->near * camera->far / depth, 0.0f};
  }
  // the world matrix is rigid: the inverse is the transposed rotation and the rotated-back translation
  const KtMatrix4& w = camera->world;
  KtMatrix4& v = camera->view;
  v = KtMatrix4{};
  v.col[0] = {w.col[0].x, w.col[1].x, w.col[2].x, 0.0f};
  v.col[1] = {w.col[0].y, w.col[1].y, w.col[2].y, 0.0f};
  v.col[2] = {w.col[0].z, w.col[1].z, w.col[2].z, 0.0f};
  const KtVector4& t = w.col[3];
  // Each component is the negated dot product of a world axis and the position. An unrotated
  // camera at (0, 0, 5) gets the translation (0, 0, -5).
  v.col[3] = {-(w.col[0].x * t.x + w.col[0].y * t.y + w.col[0].z * t.z),
              -(w.col[1].x * t.x + w.col[1].y * t.y + w.col[1].z * t.z),
              -(w.col[2].x * t.x + w.col[2].y * t.y + w.col[2].z * t.z), 1.0f};
}

// Dividing a copy leaves the camera unchanged, so scenes with rectangles of different shapes can
// share it. An x scale of 1 at aspect 2 becomes 0.5. The aspect must not be zero, and the matrices
// must have been updated before.
void KtRenderPipeline::getCameraProjection(KtMatrix4& out, const KtRenderPipelineCamera* camera, float aspect) {
  out = camera->projection;
  out.col[0].x /= aspect;
}

// Edges of 0.25 and 0.75 give a width of 0.5.
void KtRenderPipeline::setViewportEdges(KtRenderPipelineViewport* viewport, float left, float top, float right,
                                        float bottom) {
  setViewportRect(viewport, left, top, right - left, bottom - top);
}

void KtRenderPipeline::setViewportRect(KtRenderPipelineViewport* viewport, float left, float top, float width,
                                       float height) {
  viewport->left = left;
  viewport->top = top;
  viewport->width = width;
  viewport->height = height;
  // A zero pixel width puts the viewport back on fractions, so pixel values have to be set after
  // this call, not before.
  viewport->pixelWidth = 0;
}

// The old mapping is freed before the new one is copied, so pairs must not point into it. When
// memory runs out the post-process has the new description and no mapping.
KtErrorCode KtRenderPipeline::setPostProcessDescription(KtRenderPipelinePostProcess* postProcess,
                                                        const char* description,
                                                        const KtRenderPostProcessMapping* pairs, uint32_t count) {
  postProcess->description = description;
  if (postProcess->mapping != nullptr) ktPoolFree(postProcess->allocator, postProcess->mapping);
  postProcess->mapping = nullptr;
  postProcess->mappingCount = 0;
  if (count == 0) return 0;
  auto* copy = static_cast<KtRenderPostProcessMapping*>(
      postProcess->allocator->allocateAligned(count * sizeof(KtRenderPostProcessMapping), 1));
  KT_FAIL_IF(copy == nullptr, KtErr::kNoMemory, "post-process '%s': no memory for %u pairs",
             postProcess->name.c_str(), count);
  std::memcpy(copy, pairs, count * sizeof(KtRenderPostProcessMapping));
  // Pointer and count are set together after the copy succeeded, so a count above zero always
  // comes with an array.
  postProcess->mapping = copy;
  postProcess->mappingCount = count;
  return 0;
}

// Makes a normal instance and a bypass one, both with the same mapping: "bloom" also gets
// "bloom.bypass". An existing instance of either kind refuses the call until releaseGraphics has
// reset both. A result of 0 does not prove that instances exist, since a missing manager also
// gives 0.
KtErrorCode KtRenderPipeline::buildPostProcess(KtRenderPipelinePostProcess* p, KtRnPostProcessManager* manager) {
  if (p->instance != nullptr || p->bypass != nullptr) return KtErr::kAccessDenied;
  if (manager == nullptr) return 0;
  p->instance = manager->createInstance(p->name.c_str(), p->description.c_str(), p->mapping, p->mappingCount);
  KtFixedString<32> name;
  KtFixedString<64> description;
  (void)name.format("%s.bypass", p->name.c_str());
  (void)description.format("%s.bypass", p->description.c_str());
  p->bypass = manager->createInstance(name.c_str(), description.c_str(), p->mapping, p->mappingCount);
  return 0;
}

// The order follows the dependencies: regions are reserved before the targets placed in them,
// targets get their objects before the sets that refer to them, and named targets are registered
// before the post-process instances are made. Individual failures do not change the result; the
// logged counts show what was made.
KtErrorCode KtRenderPipeline::finalise() {
  for (auto& pair : m_regions) {
    KtRenderTargetLayoutRegion* region = pair.value;
    // The third word is the length of a row in bytes: 1280 pixels of 4 bytes give 5120.
    const uint32_t description[4] = {region->width, region->height, region->width * region->pixelSize, 0};
    if (m_adapter != nullptr) (void)m_adapter->reserveRegion(description, region->name.c_str());  // 0 on this device
  }
  for (auto& pair : m_targets) createRenderTargetGraphics(pair.value, m_adapter);
  for (auto& pair : m_sets) createSetGraphics(pair.value, m_device);
  for (auto& pair : m_targets) {
    KtRenderTarget* target = pair.value;
    if (m_postProcess == nullptr || target->object == nullptr ||
        !KtObjectTypeInfo::isA(target->object->getType(), &KtGfxRenderTarget2D::s_typeInfo))
      continue;
    // a name registered already keeps its record (reported)
    (void)m_postProcess->registerNamedTarget(target->name.c_str(), 5, target->object);
    (void)m_postProcess->registerTargetInfo(target->name.c_str(), target->width, target->height, 1, target->format);
  }
  uint32_t targets = 0, sets = 0, instances = 0;
  for (auto& pair : m_postProcesses) {
    (void)buildPostProcess(pair.value, m_postProcess);  // 13: built before
    // Counted from the pointers, not from the call's result, so instances made earlier are
    // included.
    instances += uint32_t(pair.value->instance != nullptr) + uint32_t(pair.value->bypass != nullptr);
  }
  for (auto& pair : m_targets) targets += pair.value->object != nullptr ? 1u : 0u;
  for (auto& pair : m_sets) sets += pair.value->setup != nullptr ? 1u : 0u;
  KtLog::outputArgs("RENDER", "pipeline finalised: %u targets and %u sets made, %u post-process instances\n", targets,
                    sets, instances);
  return 0;
}

// Takes things down from user to used: post-process instances, registered names, set-ups, target
// objects, and last the regions. Pointers are reset on the way, so the records are ready for
// another finalise.
void KtRenderPipeline::releaseGraphics() {
  for (auto& pair : m_postProcesses) {
    KtRenderPipelinePostProcess* p = pair.value;
    if (m_postProcess != nullptr) {
      (void)m_postProcess->destroyInstance(p->instance);  // 0 for null or a live instance
      (void)m_postProcess->destroyInstance(p->bypass);
    }
    p->instance = p->bypass = nullptr;
  }
  // A separate pass with the same test as in finalise. It has to run before the pass that resets
  // target->object, or no target would pass the test and the names would stay registered.
  for (auto& pair : m_targets) {
    KtRenderTarget* target = pair.value;
    if (m_postProcess == nullptr || target->object == nullptr ||
        !KtObjectTypeInfo::isA(target->object->getType(), &KtGfxRenderTarget2D::s_typeInfo))
      continue;
    (void)m_postProcess->unregisterNamedTarget(target->name.c_str());  // registered at finalise
    (void)m_postProcess->unregisterTargetInfo(target->name.c_str());
  }
  for (auto& pair : m_sets) {
    if (m_device != nullptr) (void)m_device->destroyRenderTargetSetup(pair.value->setup);  // accepts null
    pair.value->setup = nullptr;
  }
  for (auto& pair : m_targets) {
    KtRenderTarget* target = pair.value;
    // the sampling adaptor points at the object going away
    if (target->resource != nullptr) ktPoolDelete(m_records, target->resource);
    target->resource = nullptr;
    // The sampling adaptor is already gone at this point, for display targets too; only the object
    // is spared.
    if (target->kind == KtRenderTarget::kDisplay) continue;  // the device's own display object stays
    if (m_adapter != nullptr && target->object != nullptr) m_adapter->destroy(target->kind, target->object);
    // A nonzero slot marks a target that holds its own place in the region. Zeroing it below keeps
    // a second call from releasing that place again.
    if (target->regionSlot != 0 && target->group != nullptr && target->group->region != nullptr && m_adapter != nullptr)
      (void)m_adapter->releaseRegion(target->group->region->name.c_str());
    target->regionSlot = 0;
    target->object = nullptr;
  }
  // This answers the one reservation finalise makes for each region, apart from those given back
  // by the targets above.
  for (auto& pair : m_regions)
    if (m_adapter != nullptr) (void)m_adapter->releaseRegion(pair.value->name.c_str());
}

// The buffer came from the command-buffer pool and the record from the records pool, so they go
// back separately. The buffer goes first, while its address can still be read.
void KtRenderPipeline::freeScene(KtRenderPipelineScene* scene) {
  if (scene->setup.base != nullptr) ktPoolFree(m_commandBuffers, scene->setup.base);
  ktPoolDelete(m_records, scene);
}

// Only memory is given back here. A device object still attached to the target is not destroyed.
void KtRenderPipeline::freeTarget(KtRenderTarget* target) {
  if (target->resource != nullptr) ktPoolDelete(m_records, target->resource);
  ktPoolDelete(m_records, target);
}

void KtRenderPipeline::freePostProcess(KtRenderPipelinePostProcess* postProcess) {
  if (postProcess->mapping != nullptr) ktPoolFree(postProcess->allocator, postProcess->mapping);
  ktPoolDelete(m_records, postProcess);
}

template <class R>
void KtRenderPipeline::freeAll(Table<R>& table) {
  // The keys are text inside the records, so from this loop until the table is cleared no lookup
  // may be made.
  for (auto& pair : table) ktPoolDelete(m_records, pair.value);
  table.clear();
}

// Records that own further memory have their own free functions; the others go through freeAll.
// Pointers to records held elsewhere are dangling afterwards. The flag and material-type names
// stay, as the constructor enters them once.
void KtRenderPipeline::clear() {
  for (auto& pair : m_targets) freeTarget(pair.value);
  m_targets.clear();
  for (auto& pair : m_scenes) freeScene(pair.value);
  m_scenes.clear();
  for (auto& pair : m_postProcesses) freePostProcess(pair.value);
  m_postProcesses.clear();
  freeAll(m_regions);
  freeAll(m_groups);
  freeAll(m_sets);
  freeAll(m_samplerContexts);
  freeAll(m_cameras);
  freeAll(m_viewports);
  freeAll(m_callbacks);
  freeAll(m_techniques);
  freeAll(m_conditions);
  freeAll(m_sceneLists);
  clearSceneNames();
}

// The names share one bounded line, so a long list is cut short while the count in front still
// gives the full number. The const_cast is for iterating; nothing is changed.
template <class R>
void KtRenderPipeline::logNames(const Table<R>& table, const char* what) const {
  char line[256] = {};
  uint32_t shown = 0;
  for (auto& pair : const_cast<Table<R>&>(table)) {
    if (shown++ != 0) (void)KtString::appendBounded(line, " ", sizeof(line));
    (void)KtString::appendBounded(line, pair.value->name.c_str(), sizeof(line));
  }
  KtLog::outputArgs("RENDER", "pipeline %s (%u): %s\n", what, table.count(), line);
}

void KtRenderPipeline::logRecords() const {
  logNames(m_cameras, "cameras");
  logNames(m_viewports, "viewports");
  logNames(m_sceneLists, "scene lists");
  for (auto& pair : const_cast<Table<KtRenderPipelineSceneList>&>(m_sceneLists)) {
    char line[256] = {};
    // This follows the next pointers, so the scenes appear in list order rather than in table
    // order.
    for (const KtRenderPipelineScene* scene = pair.value->first; scene != nullptr; scene = scene->next) {
      if (scene != pair.value->first) (void)KtString::appendBounded(line, " ", sizeof(line));
      (void)KtString::appendBounded(line, scene->name.c_str(), sizeof(line));
    }
    KtLog::outputArgs("RENDER", "pipeline scene list %s: %s\n", pair.value->name.c_str(), line);
  }
  logNames(m_conditions, "conditions");
  logNames(m_callbacks, "callbacks");
  logNames(m_techniques, "techniques");
  logNames(m_samplerContexts, "sampler contexts");
  logNames(m_postProcesses, "post-processes");
  logNames(m_regions, "layout regions");
  logNames(m_groups, "layout groups");
  logNames(m_targets, "render targets");
  logNames(m_sets, "render-target sets");
}
