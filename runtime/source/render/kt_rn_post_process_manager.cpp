// The post-process manager's registries, shared objects and instances; the passes run in
// kt_rn_post_process_run.cpp.
#include "render/kt_rn_post_process_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_resource_registry.h"

#include <cstring>

namespace {

// The record is raw pool memory with no constructor run, so T has to be a plain struct with a name
// array. Zeroing it first means that fields the caller has not filled yet read as null or 0, which
// the clean-up paths test for. Returns null when the allocation fails; the caller frees the record
// with ktPoolFree.
template <class T>
T* newRecord(KtIAllocPool* allocator, const char* name) {
  auto* record = static_cast<T*>(allocator->allocateAligned(sizeof(T), alignof(T)));
  if (record == nullptr) return nullptr;
  std::memset(record, 0, sizeof(T));
  (void)KtString::copyBounded(record->name, name, sizeof(record->name));
  return record;
}

// The grid sizes of each performance tier.
void gridSize(int32_t tier, uint32_t* columns, uint32_t* rows) {
  *columns = tier <= 0 ? 20 : tier == 1 ? 40 : 80;
  *rows = *columns / 2;
}

} // namespace

// Both the device and the resource registry may be null: the steps that need them are skipped.
// buildGrids reads m_device, m_allocator and m_tier, so it has to run in the body, after the
// initialisers.
KtRnPostProcessManager::KtRnPostProcessManager(KtIAllocPool* allocator, KtGfx* device, KtRnResourceRegistry* resources,
                                               int32_t tier)
    : m_allocator(allocator), m_device(device), m_resources(resources), m_factory(this), m_infos(allocator),
      m_targets(allocator), m_named(allocator), m_bound(allocator), m_instances(allocator), m_samplers(allocator),
      m_descriptions(allocator), m_tier(tier) {
  // both grow on demand (by half their size) and allocate nothing until then
  (void)m_targets.setCapacity(0, KtVector<KtRnPostProcessTarget*>::kUnbounded);
  (void)m_descriptions.setCapacity(0, KtVector<KtRnPostProcessDescriptionResource*>::kUnbounded);
  buildGrids();
  // The flag records that the registry took the factory. The destructor unregisters on this flag
  // alone, so it neither touches a null registry nor withdraws a factory that was refused.
  if (m_resources != nullptr) m_factoryRegistered = m_resources->registerKind(&m_factory) == 0;
  // The back buffer is a member, not an entry of m_named, which is why findNamedTarget compares
  // this name itself and why the record is never handed to ktPoolFree.
  std::strcpy(m_backBuffer.name, "backbuffer");
  (void)makeSetups(&m_backBuffer);
  KtGfxSamplerDesc point;
  point.filter = 1;
  point.addressU = point.addressV = point.addressW = 3;
  // Copied after the address modes are set, so the two samplers differ in their filter only.
  KtGfxSamplerDesc linear = point;
  linear.filter = 6;
  if (m_device != nullptr) {
    (void)registerSampler("filter_point", point);
    (void)registerSampler("filter_linear", linear);
  }
}

// The order matters: instances go first because giving back their targets needs the device and the
// pipeline's adapter, then the bound shaders, and only later the vertex layout those shaders were
// made with.
KtRnPostProcessManager::~KtRnPostProcessManager() {
  // instances the pipeline left are given back here, so no pooled target outlives the manager
  while (m_instances.count() != 0) (void)destroyInstance(m_instances.begin()->value);
  // descriptions the registry still holds give back their bound shaders now
  for (KtRnPostProcessDescriptionResource* description : m_descriptions) description->detach(m_device);
  m_descriptions.clear();
  (void)unregisterSampler("filter_linear");
  (void)unregisterSampler("filter_point");
  destroySetups(&m_backBuffer);
  if (m_layout != nullptr && m_device != nullptr) (void)m_device->destroyVertexLayout(m_layout);
  if (m_factoryRegistered) (void)m_resources->unregisterKind(&m_factory);
  for (KtRnPostProcessGrid& grid : m_grids) grid.destroy(m_device);
  if (m_pipeline != nullptr && m_pipeline->postProcessManager() == this) m_pipeline = nullptr;
}

// The calls form a ring: once kMaxCalls entries are written, the next one overwrites the oldest.
// m_callCount keeps rising and is not wrapped, so it gives the total number of calls as well as
// the next slot.
void KtRnPostProcessManager::record(Op op, const char* name) {
  Call& call = m_calls[m_callCount % kMaxCalls];
  call.op = op;
  (void)KtString::copyBounded(call.name, name, sizeof(call.name));
  ++m_callCount;
}

// Grid 0 is a single full-screen cell, grid 1 has the tier's size and grid 2 half of it in each
// direction; tier 1, for example, gives 40x20 and 20x10. runPass picks among the three by the pass
// flags and gridDetailLevel. Without a device the grids stay empty.
void KtRnPostProcessManager::buildGrids() {
  uint32_t columns, rows;
  gridSize(m_tier, &columns, &rows);
  if (m_device == nullptr) return;
  (void)m_grids[0].build(m_device, m_allocator, 0, 0);  // a grid without buffers draws nothing
  (void)m_grids[1].build(m_device, m_allocator, columns, rows);
  (void)m_grids[2].build(m_device, m_allocator, columns / 2, rows / 2);
}

// Makes (columns + 1) x (rows + 1) cells, so a 0x0 grid is still one cell: 4 vertices, 6 indices
// and 2 triangles covering the screen. The handles are overwritten without being released, so a
// grid that is already built must go through destroy first, as rebuildForDisplay does.
KtErrorCode KtRnPostProcessGrid::build(KtGfx* device, KtIAllocPool* allocator, uint32_t columns, uint32_t rows) {
  const uint32_t cells = (columns + 1) * (rows + 1), stride = columns + 2;
  const uint32_t vertexCount = (rows + 2) * stride;
  // Indices are 16 bits wide, so the highest vertex number is 65535 and 0x10000 vertices still
  // fit. The largest tier stays far below that: 80x40 needs 82 * 42 = 3444 vertices.
  KT_FAIL_IF(device == nullptr || vertexCount > 0x10000u, KtErr::kFailed, "post-process: no %ux%u grid", columns, rows);
  auto* indices = static_cast<uint16_t*>(allocator->allocateAligned(cells * 6 * sizeof(uint16_t), 2));
  auto* points = static_cast<float*>(allocator->allocateAligned(vertexCount * 2 * sizeof(float), 4));
  if (indices != nullptr && points != nullptr) {
    uint16_t* out = indices;
    for (uint32_t i = 0; i <= rows; ++i)
      for (uint32_t j = 0; j <= columns; ++j) {
        // The cell's lower-numbered corner. A row holds stride = columns + 2 vertices, one more
        // than its cells, so v + stride is the same corner one row on and v + stride + 1 the
        // opposite one. With columns 0 the six indices are 0, 1, 3, 0, 3, 2.
        const uint32_t v = i * stride + j;
        for (uint32_t k : {v, v + 1, v + stride + 1, v, v + stride + 1, v + stride}) *out++ = uint16_t(k);
      }
    for (uint32_t i = 0; i < rows + 2; ++i)
      for (uint32_t j = 0; j < stride; ++j) {
        // Maps the first vertex to -1 and the last, j = columns + 1, to exactly 1, so the grid
        // spans clip space whatever its cell count. Tier 0's 20 columns give 21 steps of 2/21
        // each.
        points[(i * stride + j) * 2] = 2.0f * float(j) / float(columns + 1) - 1.0f;
        points[(i * stride + j) * 2 + 1] = 2.0f * float(i) / float(rows + 1) - 1.0f;
      }
    KtGfxIndexBufferDesc indexDesc;
    indexDesc.byteSize = cells * 6 * sizeof(uint16_t);
    indexDesc.indexFormat = 1;
    KtGfxInitialData data;
    data.data = indices;
    // The local array hides the member of the same name, so the buffer handle needs the explicit
    // this->.
    this->indices = device->createIndexBuffer(&indexDesc, &data);
    KtGfxVertexBufferDesc vertexDesc;
    vertexDesc.byteSize = vertexCount * 8;
    data.data = points;
    vertices = device->createVertexBuffer(&vertexDesc, &data);
  }
  // The arrays only feed the buffer creation. They are freed here on success and failure alike,
  // which is why a failed allocation falls through instead of returning early.
  if (indices != nullptr) ktPoolFree(allocator, indices);
  if (points != nullptr) ktPoolFree(allocator, points);
  // Catches a failed allocation as well as a failed buffer. destroy releases whichever of the two
  // buffers was made, so a grid has either both or none.
  if (vertices == nullptr || this->indices == nullptr) {
    destroy(device);
    return KT_FAIL(KtErr::kFailed, "post-process: the %ux%u grid has no buffers", columns, rows);
  }
  triangles = cells * 2;
  return 0;
}

// Clearing the handles and the triangle count makes a second call harmless and leaves the grid
// ready for build.
void KtRnPostProcessGrid::destroy(KtGfx* device) {
  if (device != nullptr && vertices != nullptr) (void)device->destroyVertexBuffer(vertices);
  if (device != nullptr && indices != nullptr) (void)device->destroyIndexBuffer(indices);
  vertices = nullptr;
  indices = nullptr;
  triangles = 0;
}

// Kind 0 wraps the device's current back buffer; other kinds wrap the target they were registered
// with, and a null target gets no set-up. A set-up that could not be made stays null and still
// returns 0, because run skips a pass whose set-up is null.
KtErrorCode KtRnPostProcessManager::makeSetups(KtRnPostProcessNamedTarget* named) {
  if (m_device == nullptr) return 0;
  if (named->kind == 0) {
    KtGfxBackBufferSetupDesc desc;
    desc.backBuffer = m_device->getBackBuffer(0);
    if (desc.backBuffer == nullptr) return 0;  // headless: back-buffer passes draw nothing
    named->setup = m_device->createBackBufferSetup(&desc);
    named->backBufferSetup = m_device->createBackBufferSetup(&desc);
  } else if (named->target != nullptr) {
    KtGfxRenderTargetSetupDesc desc;
    desc.colour[0] = named->target;
    named->setup = m_device->createRenderTargetSetup(&desc);
  }
  return 0;
}

void KtRnPostProcessManager::destroySetups(KtRnPostProcessNamedTarget* named) {
  if (m_device != nullptr) {
    (void)m_device->destroyRenderTargetSetup(named->setup);  // accepts null
    (void)m_device->destroyRenderTargetSetup(named->backBufferSetup);
  }
  named->setup = named->backBufferSetup = nullptr;
}

// A null name or one already in use yields null, and so does the back buffer's name, since
// findNamedTarget answers for it too. The target object stays the caller's: unregistering destroys
// the set-ups and the record, not the target.
KtRnPostProcessNamedTarget* KtRnPostProcessManager::registerNamedTarget(const char* name, uint32_t kind,
                                                                        KtGfxObject* target) {
  if (name == nullptr || findNamedTarget(name) != nullptr) {
    (void)KT_FAIL(KtErr::kInvalid, "post-process: target '%s' registered twice", name != nullptr ? name : "");
    return nullptr;
  }
  auto* named = newRecord<KtRnPostProcessNamedTarget>(m_allocator, name);
  if (named == nullptr || m_named.insert(named->name, named) != 0) {
    if (named != nullptr) ktPoolFree(m_allocator, named);
    (void)KT_FAIL(KtErr::kNoMemory, "post-process: no memory for target '%s'", name);
    return nullptr;
  }
  // makeSetups branches on the kind and reads the target, so both have to be stored before it is
  // called.
  named->kind = kind;
  named->target = target;
  (void)makeSetups(named);
  if (kind != 0) record(kRegisterTarget, name);
  return named;
}

// Looks in m_named directly instead of through findNamedTarget, so the back buffer cannot be
// unregistered. Passes made by fillFromDescription keep plain pointers to the record, so instances
// that use the target have to be destroyed before it.
KtErrorCode KtRnPostProcessManager::unregisterNamedTarget(const char* name) {
  KtRnPostProcessNamedTarget** found = name != nullptr ? m_named.find(name) : nullptr;
  KT_FAIL_IF(found == nullptr, KtErr::kInvalid, "post-process: no target '%s' to unregister", name ? name : "");
  KtRnPostProcessNamedTarget* named = *found;
  (void)m_named.erase(named->name);
  // Logged before the record is freed, because the caller may have passed the record's own name.
  record(kUnregisterTarget, name);
  destroySetups(named);
  ktPoolFree(m_allocator, named);
  return 0;
}

KtRnPostProcessNamedTarget* KtRnPostProcessManager::findNamedTarget(const char* name) {
  if (name != nullptr && std::strcmp(name, m_backBuffer.name) == 0) return &m_backBuffer;
  KtRnPostProcessNamedTarget** found = name != nullptr ? m_named.find(name) : nullptr;
  return found != nullptr ? *found : nullptr;
}

// A second registration reports an error but returns the existing info with its old sizes; the new
// values are dropped. acquireTarget copies what it needs from an info while an instance is being
// made, so an info can be unregistered later without touching existing instances.
KtRnPostProcessTargetInfo* KtRnPostProcessManager::registerTargetInfo(const char* name, uint32_t width, uint32_t height,
                                                                      uint32_t depth, uint32_t format) {
  if (KtRnPostProcessTargetInfo* known = findTargetInfo(name)) {
    (void)KT_FAIL(KtErr::kInvalid, "post-process: target info '%s' registered twice", name);
    return known;
  }
  auto* info = name != nullptr ? newRecord<KtRnPostProcessTargetInfo>(m_allocator, name) : nullptr;
  if (info == nullptr || m_infos.insert(info->name, info) != 0) {
    if (info != nullptr) ktPoolFree(m_allocator, info);
    (void)KT_FAIL(KtErr::kNoMemory, "post-process: no memory for target info '%s'", name ? name : "");
    return nullptr;
  }
  info->width = width;
  info->height = height;
  info->depth = depth;
  info->format = format;
  record(kRegisterInfo, name);
  return info;
}

KtErrorCode KtRnPostProcessManager::unregisterTargetInfo(const char* name) {
  KtRnPostProcessTargetInfo* info = findTargetInfo(name);
  KT_FAIL_IF(info == nullptr, KtErr::kInvalid, "post-process: no target info '%s' to unregister", name ? name : "");
  (void)m_infos.erase(info->name);
  record(kUnregisterInfo, name);
  ktPoolFree(m_allocator, info);
  return 0;
}

KtRnPostProcessTargetInfo* KtRnPostProcessManager::findTargetInfo(const char* name) {
  KtRnPostProcessTargetInfo** found = name != nullptr ? m_infos.find(name) : nullptr;
  return found != nullptr ? *found : nullptr;
}

KtRnPostProcessSampler* KtRnPostProcessManager::registerSampler(const char* name, const KtGfxSamplerDesc& desc) {
  if (name == nullptr || m_samplers.find(name) != nullptr || m_device == nullptr) {
    (void)KT_FAIL(KtErr::kInvalid, "post-process: sampler '%s' registered twice or without a device", name ? name : "");
    return nullptr;
  }
  auto* sampler = newRecord<KtRnPostProcessSampler>(m_allocator, name);
  if (sampler != nullptr) sampler->state = m_device->createSamplerState(&desc);
  // The tests run left to right, so the insert is tried only once the record and its state exist.
  // The two lines below then undo just the steps that succeeded.
  if (sampler == nullptr || sampler->state == nullptr || m_samplers.insert(sampler->name, sampler) != 0) {
    if (sampler != nullptr && sampler->state != nullptr) (void)m_device->destroySamplerState(sampler->state);
    if (sampler != nullptr) ktPoolFree(m_allocator, sampler);
    (void)KT_FAIL(KtErr::kInvalid, "post-process: sampler '%s' not made", name);
    return nullptr;
  }
  return sampler;
}

KtErrorCode KtRnPostProcessManager::unregisterSampler(const char* name) {
  KtRnPostProcessSampler* sampler = findSampler(name);
  KT_FAIL_IF(sampler == nullptr, KtErr::kInvalid, "post-process: no sampler '%s' to unregister", name ? name : "");
  (void)m_samplers.erase(sampler->name);
  if (m_device != nullptr) (void)m_device->destroySamplerState(sampler->state);
  ktPoolFree(m_allocator, sampler);
  return 0;
}

// An empty name counts as no sampler, the same as null, and gives null.
KtRnPostProcessSampler* KtRnPostProcessManager::findSampler(const char* name) {
  KtRnPostProcessSampler** found = name != nullptr && name[0] != 0 ? m_samplers.find(name) : nullptr;
  return found != nullptr ? *found : nullptr;
}

// Bound shaders are shared by vertex shader pointer: the first request creates one with a count of
// 1, later ones add to the count. Each non-null result needs one matching
// releaseBoundVertexShader.
KtRnPostProcessBoundShader* KtRnPostProcessManager::acquireBoundVertexShader(KtGfxVertexShader* shader) {
  if (shader == nullptr || m_device == nullptr) return nullptr;
  if (KtRnPostProcessBoundShader** known = m_bound.find(shader)) {
    ++(*known)->uses;
    return *known;
  }
  // The layout is made from the first shader that arrives and then reused for the later ones, so
  // those must take the same input: a single two-float position, which is what the grid vertices
  // hold.
  if (m_layout == nullptr) {
    const KtGfxVertexElement element{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1};
    m_layout = m_device->createVertexLayout(&element, 1, shader);
  }
  KtGfxBoundVertexShader* bound = m_layout != nullptr ? m_device->createBoundVertexShader(shader, m_layout) : nullptr;
  if (bound == nullptr) return nullptr;
  auto* record = static_cast<KtRnPostProcessBoundShader*>(m_allocator->allocateAligned(sizeof(KtRnPostProcessBoundShader), 8));
  if (record == nullptr || m_bound.insert(shader, record) != 0) {
    if (record != nullptr) ktPoolFree(m_allocator, record);
    (void)m_device->destroyBoundVertexShader(bound);
    (void)KT_FAIL(KtErr::kNoMemory, "post-process: no memory for a bound vertex shader");
    return nullptr;
  }
  *record = {bound, shader, 1};
  return record;
}

// The map entry goes before the record is freed, so a later request for the same shader makes a
// new one instead of finding a dead record.
void KtRnPostProcessManager::releaseBoundVertexShader(KtRnPostProcessBoundShader* record) {
  if (record == nullptr || --record->uses != 0) return;
  (void)m_bound.erase(record->key);
  if (m_device != nullptr) (void)m_device->destroyBoundVertexShader(record->bound);
  ktPoolFree(m_allocator, record);
}

// The edges are fractions of the back buffer, not pixels: runPass multiplies them by its size, so
// a left edge of 0.25 on a 1280 wide screen becomes 320.
void KtRnPostProcessManager::setScissorRect(float left, float top, float right, float bottom) {
  m_scissor[0] = left;
  m_scissor[1] = top;
  m_scissor[2] = right;
  m_scissor[3] = bottom;
}

KtErrorCode KtRnPostProcessManager::rebuildForDisplay() {
  for (KtRnPostProcessGrid& grid : m_grids) grid.destroy(m_device);
  buildGrids();
  // only the back buffer is of kind 0; its set-ups follow the device's current back buffer
  destroySetups(&m_backBuffer);
  (void)makeSetups(&m_backBuffer);
  return 0;
}

// Instances copy the declared names when they are made, so passes added later do not reach
// existing ones. Adding the same pass twice succeeds and changes nothing.
KtErrorCode KtRnPostProcessManager::addDescriptionPass(const char* description, const char* passName) {
  // Refusing lengths equal to the array size keeps room for the terminator, which the strcpy calls
  // below depend on.
  KT_FAIL_IF(description == nullptr || description[0] == 0 || std::strlen(description) >= sizeof(Declared::name) ||
                 passName == nullptr || passName[0] == 0 || std::strlen(passName) >= sizeof(Declared::passes[0]),
             KtErr::kInvalid, "post-process: bad description or pass name");
  Declared* d = nullptr;
  for (uint32_t i = 0; i < m_declaredCount && d == nullptr; ++i)
    if (std::strcmp(m_declared[i].name, description) == 0) d = &m_declared[i];
  if (d == nullptr) {
    KT_FAIL_IF(m_declaredCount == kMaxDeclared, KtErr::kNoMemory, "post-process: description table full");
    d = &m_declared[m_declaredCount++];
    std::strcpy(d->name, description);
    d->passCount = 0;
  }
  for (uint32_t p = 0; p < d->passCount; ++p)
    if (std::strcmp(d->passes[p], passName) == 0) return 0;
  KT_FAIL_IF(d->passCount == 16, KtErr::kNoMemory, "post-process: description '%s' holds 16 passes already",
             description);
  std::strcpy(d->passes[d->passCount++], passName);
  return 0;
}

// The list holds plain pointers so that the destructor can detach descriptions that are still
// alive. One that goes away earlier must be taken out with forgetDescription.
KtErrorCode KtRnPostProcessManager::rememberDescription(KtRnPostProcessDescriptionResource* description) {
  KT_FAIL_IF(m_descriptions.append(description) != 0, KtErr::kNoMemory, "post-process: no room for another description");
  return 0;
}

void KtRnPostProcessManager::forgetDescription(KtRnPostProcessDescriptionResource* description) {
  for (uint32_t i = 0; i < m_descriptions.count(); ++i)
    if (m_descriptions[i] == description) {
      m_descriptions.remove(i);
      return;
    }
}

// Returns the pass's index in the instance's passes array, or kNoPass for a null or unknown name;
// callers must test for that before indexing.
uint16_t KtRnPostProcessInstance::findPass(const char* passName) {
  uint16_t* index = passName != nullptr ? passNames.find(passName) : nullptr;
  return index != nullptr ? *index : kNoPass;
}
