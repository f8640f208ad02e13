// The mesh-group manager: item chunks, the render objects' blocks and records, parameter writes
// and the drawing of mesh groups without owner.
#include "render/kt_rn_mesh_group_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job.h"
#include "base/jobs/kt_job_command_list.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_light.h"
#include "render/kt_render_mesh_group.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_visibility.h"
#include "render/kt_rn_visibility_job.h"
#include "render/skinning/kt_render_skeleton.h"
#include "render/skinning/kt_rn_skeleton_handler.h"

#include <cstring>
#include <new>

// Turns mesh groups into draw items. create() and fill() give each group a parameter block, a draw
// record per mesh and an item in a shared chunk that points at the records; execute() later writes
// parameters and keeps the item's sphere in step with the instance matrix; release() undoes
// fill(). Items are chained by whether their group has an owner, and submitVisibility() walks only
// chain 0, in jobs or directly, with drawItems() culling and appending. Free items stay in the
// chunks zeroed, and their null records pointer makes drawItems() skip them.
void KtRnMeshGroup::execute(const KtRnCommandHeader* header, const void* payload) {
  if (header->kind != KtRnMeshGroupCommand::kSetParameters) return;  // setFlag is not acted on
  const uint32_t payloadSize = header->entrySize > sizeof(KtRnCommandHeader) ? header->entrySize - 16u : 0u;
  uint32_t words[2] = {0, 0};
  if (payloadSize < 16) {
    (void)KT_FAIL(KtErr::kInvalid, "mesh group: parameter write of %u bytes refused", payloadSize);
    return;
  }
  // The payload opens with 16 bytes, of which the first two words are the slot and the value
  // count; the values follow, 16 bytes each. A matrix is 4 values, so its payload needs 80 bytes.
  std::memcpy(words, payload, 8);
  const uint32_t first = words[0], count = words[1];
  // an unknown slot arrives as -1: every offset and count is checked against the block
  if (uint64_t(first) + count > m_parameterSize / 16u || uint64_t(count) * 16 > payloadSize - 16) {
    (void)KT_FAIL(KtErr::kOutOfRange, "mesh group: parameter write of %u values at slot %d refused", count,
                  int32_t(first));
    return;
  }
  const auto* values = static_cast<const uint8_t*>(payload) + 16;
  if (count != 0) std::memcpy(m_parameters + uint64_t(first) * 16, values, uint64_t(count) * 16);
  // The sphere follows only a write that starts exactly at the instance matrix and covers all four
  // of its values; any other write has done its work by now.
  if (m_instanceModelSlot < 0 || first != uint32_t(m_instanceModelSlot) || count < 4) return;
  KtMatrix4 world;
  std::memcpy(&world, values, sizeof(world));
  // Starts from the model's own sphere each time. Transforming the item's current sphere would
  // pile one matrix on top of the last.
  KtBoundingSphere s = m_resource->boundingSphere;
  s.transform(world);
  m_item->sphere = s;
}

KtRnMeshGroupManager::KtRnMeshGroupManager(const KtRnMeshGroupManagerParams& params)
    : m_services(params.services),
      m_allocator(params.allocator != nullptr ? params.allocator : params.services->getAllocator()),
      m_lightSlots(params.lightSlots), m_jobSource(params.jobSource), m_names(params.names) {
  if (params.defaultLightmapIntensity != nullptr) std::memcpy(m_lightmapIntensity, params.defaultLightmapIntensity, 16);
  // A failure does not stop the registrations after it; m_registered keeps the code of the last
  // one that failed.
  if (KtErrorCode code = m_services->addPlugin(this)) m_registered = code;
  if (KtErrorCode code = m_services->registerFactory(&KtRenderMeshGroup::s_typeInfo, this)) m_registered = code;
  if (KtErrorCode code = m_services->addFrameParticipant(this)) m_registered = code;
}

KtRnMeshGroupManager::~KtRnMeshGroupManager() {
  (void)m_services->removeFrameParticipant(this);
  m_services->unregisterFactory(this);
  (void)m_services->removePlugin(this);
  for (KtRnMeshItemChunk*& chain : m_chains)
    while (chain != nullptr) {
      KtRnMeshItemChunk* next = chain->next;
      ktPoolFree(m_allocator, chain);
      chain = next;
    }
}

KtErrorCode KtRnMeshGroupManager::start() {
  if (m_names != nullptr) {
    m_bits.blendLod = m_names->getTechniqueMask("blendLOD");
    m_bits.defaultTechnique = m_names->getTechniqueMask("default");
  }
  return 0;
}

// Uses the first chunk of the chain with a free item and adds a new chunk at the head when there
// is none. The chunk is passed back because giveBack() needs it to keep freeCount right. Null
// means the pool had no memory, and chunk is null then too.
KtRnMeshGroupItem* KtRnMeshGroupManager::takeItem(uint8_t owned, KtRnMeshItemChunk*& chunk) {
  for (chunk = m_chains[owned]; chunk != nullptr; chunk = chunk->next)
    if (chunk->freeCount != 0) break;
  if (chunk == nullptr) {
    const uint32_t bytes = 32 + kChunkItems * uint32_t(sizeof(KtRnMeshGroupItem));
    auto* block = static_cast<uint8_t*>(m_allocator->allocateAligned(bytes, 16));
    if (block == nullptr) return nullptr;
    // Zeroed memory is a valid set of free items: taken is 0, so the search below finds them, and
    // records is null, so they are not drawn.
    std::memset(block, 0, bytes);
    chunk = reinterpret_cast<KtRnMeshItemChunk*>(block);
    chunk->items = reinterpret_cast<KtRnMeshGroupItem*>(block + 32);
    chunk->capacity = kChunkItems;
    chunk->freeCount = kChunkItems;
    chunk->next = m_chains[owned];
    m_chains[owned] = chunk;
  }
  for (uint32_t i = 0; i < chunk->capacity; ++i)
    if (chunk->items[i].taken == 0) {
      --chunk->freeCount;
      chunk->items[i].taken = 1;
      return &chunk->items[i];
    }
  return nullptr;  // freeCount says otherwise: cannot happen
}

void KtRnMeshGroupManager::giveBack(KtRnMeshGroupItem* item, KtRnMeshItemChunk* chunk, uint8_t owned) {
  std::memset(static_cast<void*>(item), 0, sizeof(*item));
  // A chunk goes back to the pool with its last item, so neither the item nor the chunk may be
  // used after this call.
  if (++chunk->freeCount != chunk->capacity) return;
  for (KtRnMeshItemChunk** at = &m_chains[owned]; *at != nullptr; at = &(*at)->next)
    if (*at == chunk) {
      *at = chunk->next;
      ktPoolFree(m_allocator, chunk);
      return;
    }
}

// The palette binding of the skeleton behind a proxy; null without one or for another type.
const KtRnPaletteBinding* KtRnMeshGroupManager::skinOf(const KtRnProxyObject* proxy) {
  if (proxy == nullptr || proxy->type != &KtRenderSkeleton::s_typeInfo || proxy->renderObject == nullptr) return nullptr;
  return static_cast<const KtRnSkeleton*>(proxy->renderObject)->getPaletteBinding();
}

// Returns false as soon as an allocation fails and leaves the group half built; create() then
// hands it to release(). The item's fields are set at the very end, so its records pointer is null
// until the records are complete.
bool KtRnMeshGroupManager::fill(KtRnMeshGroup& g, const KtRnMeshGroupCreate& c) {
  const KtRnModelMeshGroup& r = *c.meshGroup;
  g.m_resource = &r;
  g.m_owned = c.owner != 0 ? 1 : 0;
  g.m_item = takeItem(g.m_owned, g.m_chunk);
  if (g.m_item == nullptr) return false;
  const uint32_t meshes = r.meshCount & 0xffu;
  // Counted in 16-byte values and masked to 12 bits: at most 4095 x 16 = 65520 bytes, which still
  // fits the 16-bit m_parameterSize.
  const uint32_t blockBytes = (r.parameterBlockSize & 0xfffu) * 16u;
  if (meshes != 0) {
    g.m_records = static_cast<KtRnMeshGroupDrawRecord*>(m_allocator->allocateAligned(meshes * sizeof(KtRnMeshGroupDrawRecord), 16));
    if (g.m_records == nullptr) return false;
  }
  // A mesh group without parameters still gets 16 bytes, so that null can only mean a failed
  // allocation. m_parameterSize stays 0 then, and execute() refuses to write any value.
  g.m_parameters = static_cast<uint8_t*>(m_allocator->allocateAligned(blockBytes != 0 ? blockBytes : 16, 128));
  if (g.m_parameters == nullptr) return false;
  std::memset(g.m_parameters, 0, blockBytes != 0 ? blockBytes : 16);
  g.m_parameterSize = uint16_t(blockBytes);
  const int32_t model = r.findParameter("g_instanceModel");
  if (model >= 0) {
    g.m_instanceModelSlot = int32_t(r.parameters[model].slot);
    g.m_instanceModelSize = r.parameters[model].size;
  }
  r.writeGIParameters(g.m_parameters, blockBytes, m_lightmapIntensity, c.gi, c.giEntry);
  if (c.gi != nullptr && c.giEntry != nullptr) {
    g.m_gi = c.gi;
    // Keeps the GI resource in use for as long as the group refers to it; release() gives the user
    // back.
    g.m_gi->addUser();
  }
  const int32_t blend = r.findParameter("g_lodBlendFactor");
  const int32_t paletteParameter = r.findParameter("s_skinPalette");
  const int32_t paletteSlot = paletteParameter >= 0 ? int32_t(r.parameters[paletteParameter].slot) : -1;
  const KtRnPaletteBinding* palette = skinOf(c.skeleton);
  // The binding fills one 16-byte value, which must lie wholly inside the block: slot 3 needs at
  // least 64 bytes.
  if (palette != nullptr && paletteSlot >= 0 && (uint32_t(paletteSlot) + 1) * 16 <= blockBytes)
    std::memcpy(g.m_parameters + uint32_t(paletteSlot) * 16, palette, 16);
  // a palette not yet made, or a shader without the palette's sampler, draws unskinned
  const uint32_t skinningMode = palette != nullptr && palette->current != nullptr && paletteSlot >= 0 ? palette->mode : 0;
  const int32_t lightSlot =
      r.forwardLitMask != 0 && m_lightSlots != nullptr ? m_lightSlots->acquire(uint32_t(reinterpret_cast<uintptr_t>(&g))) : -1;
  // One slot serves the whole group and is remembered so that release() can return it; -1 means
  // none was asked for.
  g.m_lightSlot = lightSlot;
  for (uint32_t i = 0; i < meshes; ++i) {
    const KtRnModelDraw& draw = r.meshes[i];
    KtRnMeshGroupDrawRecord& d = g.m_records[i];
    d = {};
    d.kind = 2;
    d.item = g.m_item;
    // Only meshes whose bit is set see the group's light slot: with a mask of 0x20, mesh 5 gets it
    // and mesh 4 gets -1.
    d.lightSlot = (r.forwardLitMask >> (i & 31u) & 1u) != 0 ? lightSlot : -1;
    d.draw = &draw;
    d.meshIndex = i;
    d.parameters = g.m_parameters;
    d.parameterSize = blockBytes;
    d.lodBlendSlot = blend >= 0 ? int32_t(r.parameters[blend].slot) : -1;
    d.palette = palette;
    d.skinningMode = skinningMode;
    d.paletteSlot = paletteSlot;
    d.techniques = draw.techniques;
    d.techniqueCount = draw.techniqueCount;
    // The union of all technique layers lets drawItems() drop a mesh for a scene with a single
    // test.
    for (uint32_t t = 0; t < draw.techniqueCount; ++t) d.layerMask |= draw.techniques[t].layerMask;
    d.materialWord = draw.materialKey | ((draw.flagLayerMask & 1u) != 0 ? KtRnMeshGroupDrawRecord::kFlagLayer : 0u) |
                     (m_bits.blendLod != 0 && (draw.techniqueBits & m_bits.blendLod) != 0 ? KtRnMeshGroupDrawRecord::kBlendLod : 0u);
  }
  KtRnMeshGroupItem& item = *g.m_item;
  item.sphere = r.boundingSphere;
  item.meshCount = meshes;
  item.sortByte = c.sortByte & 0xffu;
  item.records = g.m_records;
  return true;
}

void KtRnMeshGroupManager::release(KtRnMeshGroup& g) {
  if (g.m_lightSlot >= 0 && m_lightSlots != nullptr) m_lightSlots->release(g.m_lightSlot);
  ktPoolFree(m_allocator, g.m_records);
  ktPoolFree(m_allocator, g.m_parameters);
  if (g.m_gi != nullptr) g.m_gi->removeUser();
  if (g.m_item != nullptr) giveBack(g.m_item, g.m_chunk, g.m_owned);
}

KtRnRenderObject* KtRnMeshGroupManager::create(const void* description) {
  const auto& c = *static_cast<const KtRnMeshGroupCreate*>(description);
  if (c.meshGroup == nullptr) return nullptr;  // the id named no mesh group
  auto* g = ktPoolNew<KtRnMeshGroup>(m_allocator);
  if (g == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "mesh groups: no memory for a mesh group");
    return nullptr;
  }
  // release() can take a group that fill() left at any stage, so one path cleans up after every
  // failure.
  if (!fill(*g, c)) {
    (void)KT_FAIL(KtErr::kNoMemory, "mesh groups: no memory for a mesh group's item, records or block");
    release(*g);
    ktPoolDelete(m_allocator, g);
    return nullptr;
  }
  return g;
}

void KtRnMeshGroupManager::destroy(KtRnRenderObject* object) {
  auto* g = static_cast<KtRnMeshGroup*>(object);
  release(*g);
  ktPoolDelete(m_allocator, g);
}

void KtRnMeshGroupManager::drawItems(const View& v, const KtRnMeshGroupItem* items, uint32_t count) {
  const KtRnViewBlock& view = *v.view;
  const KtMatrix4& m = view.view;
  for (uint32_t i = 0; i < count; ++i) {
    const KtRnMeshGroupItem& item = items[i];
    if (item.records == nullptr || !KtRnVisibilityJob::sphereInside(view.frustum, item.sphere)) continue;
    const KtVector4& c = item.sphere.sphere;
    // The centre's z in view space, negated: at view z -10 the depth is 10. It is worked out once
    // per item, so all meshes of a group share the same depth in their sort keys.
    const float depth = -(m.col[0].z * c.x + m.col[1].z * c.y + m.col[2].z * c.z + m.col[3].z);
    for (uint32_t k = 0; k < item.meshCount; ++k) {
      const KtRnMeshGroupDrawRecord& d = item.records[k];
      for (uint32_t s = 0; s < v.sceneCount; ++s) {
        KtRnDrawItemList* list = v.lists[s];
        const KtRnSceneRecord& scene = v.scenes[s];
        if (list == nullptr || (d.layerMask & scene.layerMask) == 0) continue;
        KtRnDrawItem out{};
        KtDrawSortDesc key;
        key.depth = depth;
        key.group = uint16_t(d.materialWord);
        key.layer = uint8_t(item.sortByte);
        KtDrawItem::setSortKey(out, key);
        KtRnVisibilityJob::writeDrawCommands(out, *d.draw, scene, d.parameters, d.parameterSize, 0, 0, v.bits);
        (void)list->append(out);  // a full list drops the draw
      }
    }
  }
}

void KtRnMeshGroupManager::runJob(KtJob* job, void*) {
  KtJobBuffer view, items;
  // Buffer 0 is the view and buffer 1 one chunk's items, in the order queueJobs() sets them.
  if (job->getBuffer(0, &view) != 0 || job->getBuffer(1, &items) != 0) return;
  drawItems(*reinterpret_cast<const View*>(view.address), reinterpret_cast<const KtRnMeshGroupItem*>(items.address),
            items.size() / uint32_t(sizeof(KtRnMeshGroupItem)));
}

bool KtRnMeshGroupManager::queueJobs(const KtRnVisibilityRequest& request, const View& view) {
  uint32_t count = 0;
  // Counted first because the descriptors are allocated as one array, with one job per chunk.
  for (const KtRnMeshItemChunk* chunk = m_chains[0]; chunk != nullptr; chunk = chunk->next) ++count;
  if (count == 0) return true;
  // the request's arrays live on the frame's stack: the jobs get copies
  auto* lists = static_cast<KtRnDrawItemList**>(m_jobSource->allocateJobMemory(view.sceneCount * uint32_t(sizeof(void*)) + 16));
  auto* v = static_cast<View*>(m_jobSource->allocateJobMemory(uint32_t(sizeof(View))));
  auto* block = static_cast<KtRnViewBlock*>(m_jobSource->allocateJobMemory(uint32_t(sizeof(KtRnViewBlock))));
  KtJob* jobs = lists != nullptr && v != nullptr && block != nullptr ? m_jobSource->allocateJobDescriptors(count) : nullptr;
  // Nothing has been queued or drawn yet, so false lets submitVisibility() draw every chunk itself
  // without drawing any twice.
  if (jobs == nullptr) return false;
  std::memcpy(lists, view.lists, view.sceneCount * sizeof(void*));
  new (block) KtRnViewBlock(*view.view);
  *v = view;
  // These two must follow the struct copy above, which has just overwritten both pointers with the
  // caller's.
  v->lists = lists;
  v->view = block;
  uint32_t i = 0;
  for (const KtRnMeshItemChunk* chunk = m_chains[0]; chunk != nullptr; chunk = chunk->next, ++i) {
    KtJobBuffer buffers[KtJob::kBufferCount] = {};
    buffers[0] = KtJobBuffer::make(1, v, uint32_t(sizeof(View)));
    // The job reads the chunk in place. An item given back or a chunk freed before the job has run
    // would change the memory under it.
    buffers[1] = KtJobBuffer::make(1, chunk->items, chunk->capacity * uint32_t(sizeof(KtRnMeshGroupItem)));
    if (jobs[i].setBuffers(buffers) != 0) {
      drawItems(view, chunk->items, chunk->capacity);  // reported there; drawn here instead
      continue;
    }
    (void)jobs[i].setEntry(&KtRnMeshGroupManager::runJob);  // always 0
    request.jobs->addJob(&jobs[i]);
  }
  return true;
}

void KtRnMeshGroupManager::submitVisibility(const KtRnVisibilityRequest& request) {
  if (request.view == nullptr || request.lists == nullptr || request.sceneRecords == nullptr) return;
  const View view{request.view, request.lists, request.sceneRecords, request.sceneRecordCount, m_bits};
  // True also covers an empty chain and chunks that queueJobs() drew on the spot, so falling
  // through would append those draws again.
  if (request.jobs != nullptr && m_jobSource != nullptr && queueJobs(request, view)) return;
  for (const KtRnMeshItemChunk* chunk = m_chains[0]; chunk != nullptr; chunk = chunk->next)
    drawItems(view, chunk->items, chunk->capacity);  // no job chain or no job memory
}
