// The hierarchical models' drawing: per view, each hierarchy's root chain is walked; a node is
// drawn itself, replaced by its children, or skipped by its distance class at the previous
// camera position, and a blend-capable model shows a change of class or LOD one frame late.
#include "render/kt_rn_model_manager.h"

#include "base/jobs/kt_job.h"
#include "base/jobs/kt_job_command_list.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_light.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_mesh_group_manager.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_render_commands.h"
#include "render/kt_rn_visibility.h"
#include "render/kt_rn_visibility_job.h"
#include "render/skinning/kt_rn_skeleton_handler.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Room for the fixed records, the technique pairs and a whole palette of constants.
constexpr uint32_t kBlock = 512 + KtRnPaletteMode::kMaxConstantBones * 48;

// Uses x, y and z alone, so the radius that a sphere carries in w does not enter the result.
float distance(const KtVector4& a, const KtVector4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

// Returns the first LOD whose range reaches d, which relies on the ranges rising with the index.
// With ranges 10, 30 and 80, a distance of 10 gives LOD 0, 25 gives LOD 1, and 200 falls out of
// the loop to LOD 2. With no LODs the last line would wrap to a huge index, so drawModel returns
// before it gets here.
uint32_t lodFor(const KtRnModelLodTable& t, float d) {
  for (uint32_t i = 0; i < t.lodCount; ++i)
    if (t.lods[i].range >= d) return i;
  return t.lodCount - 1u;
}

// 54: one 16-byte value for a parameter slot, at the next 16-byte boundary.
void putParameterValue(KtRnRenderCommandWriter& w, int32_t slot, const void* value) {
  (void)w.put(KtRnRenderOp::kSetParameterValue, 16);
  // With used at 40, the slot takes bytes 40 to 43, used becomes (44 + 15) & ~15 = 48, and the
  // value ends at 64. The rounding works on the offset, so w.base must itself be 16-byte aligned,
  // as drawModel's block is. The caller must have left room for the whole record.
  std::memcpy(w.base + w.used, &slot, 4);
  w.used = (w.used + 4 + 15) & ~15u;
  std::memcpy(w.base + w.used, value, 16);
  w.used += 16;
}

// The skinned draw's palette: the whole palette as the constants of mode 2, or the palette
// record as the "s_skinPalette" value of mode 1.
void putPalette(KtRnRenderCommandWriter& w, const KtRnMeshGroupDrawRecord& d) {
  const KtRnPaletteBinding* binding = d.palette;
  if (binding == nullptr) return;
  const KtRnPaletteBuffer* palette = binding->current;
  // A bone is 48 bytes, three rows of four floats. The cut to kMaxConstantBones matches the size
  // of kBlock, so a larger palette still fits the block.
  if (d.skinningMode == KtRnPaletteMode::kConstants && palette != nullptr && palette->rows != nullptr) {
    const uint32_t bones = palette->capacity < KtRnPaletteMode::kMaxConstantBones ? palette->capacity
                                                                                   : KtRnPaletteMode::kMaxConstantBones;
    (void)w.putInline(KtRnRenderOp::kVertexConstantBlockInline, palette->constants, palette->rows, bones * 48);
  } else if (d.skinningMode == KtRnPaletteMode::kDeviceBuffer && d.paletteSlot >= 0) {
    // The 16 bytes copied here are the start of the binding record, not palette rows.
    putParameterValue(w, d.paletteSlot, binding);
  }
}

// One draw's command block; its size.
uint32_t buildBlock(uint8_t* out, const KtRnMeshGroupDrawRecord& d, const KtRnSceneRecord& scene, float factor,
                    const KtRnModelManager::View& v) {
  KtRnRenderCommandWriter w{out, 0, kBlock};
  // the forward lights of the object, in the main scene only
  if (d.lightSlot >= 0 && v.lightSlots != nullptr && (scene.sceneMask & v.mainScene) != 0) {
    const KtRnLightSlotAllocator::Stream light = v.lightSlots->stream(d.lightSlot);
    if (light.address != nullptr) (void)w.put(KtRnRenderOp::kCall, light.address, light.size);
  }
  (void)w.put(KtRnRenderOp::kSetInstanceParameters, d.parameters, d.parameterSize);  // the first records fit
  if (d.lodBlendSlot >= 0) {
    const float four[4] = {factor, factor, factor, factor};
    putParameterValue(w, d.lodBlendSlot, four);
  }
  putPalette(w, d);
  (void)w.put(KtRnRenderOp::kSetState, 4);
  // The comparison is exact: a factor of precisely 1 selects the default technique, and another
  // value selects the blend technique.
  const uint32_t technique = factor == 1.0f ? v.defaultTechnique : v.blendLod;
  for (uint32_t i = 0; i < d.techniqueCount; ++i) {
    const KtRnTechniqueEntry& te = d.techniques[i];
    if ((te.layerMask & scene.layerMask) == 0 || te.techniqueBit != technique) continue;
    // A program call is of no use without the draw call after it. If the second put finds no room,
    // used goes back to this mark and the block ends after the last complete pair.
    const uint32_t mark = w.used;
    if (!w.put(KtRnRenderOp::kCallOnce, te.program, te.programSize) ||
        !w.put(KtRnRenderOp::kCall, d.draw->stream, d.draw->streamSize)) {
      w.used = mark;  // whole pairs only
      break;
    }
  }
  return w.end();
}

// Picks one LOD and appends one draw item per visible mesh group, mesh and scene. Jobs of
// different hierarchies append to the same lists, so the atomic counter is what keeps them apart.
void drawModel(const KtRnModelManager::View& v, const KtRnModelLodTable& t, float dNow, float dPrev, float factor) {
  if (t.lodCount == 0) return;
  const uint32_t lodNow = lodFor(t, dNow);
  const uint32_t lodPrev = lodFor(t, dPrev);
  // With ranges 10 and 30 and a camera that moved from 9 to 12 away, a blend-capable table still
  // draws LOD 0 in this frame, while another table goes straight to LOD 1.
  const KtRnModelLodEntry& lod = t.lods[t.blendCapable() && lodPrev != lodNow ? lodPrev : lodNow];
  const KtRnViewBlock& view = *v.view;
  const KtMatrix4& m = view.view;
  for (uint32_t s = 0; s < lod.slotCount(); ++s) {
    const KtRnMeshGroupItem* item = t.slots[lod.firstSlot + s];
    if (item == nullptr || !KtRnVisibilityJob::sphereInside(view.frustum, item->sphere)) continue;
    const KtVector4& c = item->sphere.sphere;
    // The sphere's centre in view space: the columns of the matrix are weighted by x, y and z, and
    // col[3] is added as the translation, so w counts as 1.
    const float x = m.col[0].x * c.x + m.col[1].x * c.y + m.col[2].x * c.z + m.col[3].x;
    const float y = m.col[0].y * c.x + m.col[1].y * c.y + m.col[2].y * c.z + m.col[3].y;
    const float z = m.col[0].z * c.x + m.col[1].z * c.y + m.col[2].z * c.z + m.col[3].z;
    // The square orders draws just as the distance would and saves the root. The sort key's depth
    // is therefore in squared units.
    const float depth = x * x + y * y + z * z;
    for (uint32_t k = 0; k < item->meshCount; ++k) {
      const KtRnMeshGroupDrawRecord& d = item->records[k];
      if ((d.layerMask & view.layerMask) == 0) continue;
      for (uint32_t sc = 0; sc < v.sceneCount; ++sc) {
        KtRnDrawItemList* list = v.lists[sc];
        const KtRnSceneRecord& scene = v.scenes[sc];
        if (list == nullptr || list->items == nullptr) continue;
        // An index below capacity goes to one caller, so two jobs cannot write the same item. The
        // counter may stand above capacity until the matching fetch_sub has run. Relaxed order is
        // enough for the claim but does not publish the item's contents, so a reader needs other
        // synchronisation with the jobs.
        const uint32_t at = list->countAddress->fetch_add(1, std::memory_order_relaxed);
        if (at >= list->capacity) {
          list->countAddress->fetch_sub(1, std::memory_order_relaxed);  // full: the draw is dropped
          continue;
        }
        KtRnDrawItem out{};
        KtDrawSortDesc key;
        key.mode = scene.sortMode;
        // Both conditions are needed: the scene has layer bit 0 and the mesh's material word
        // carries the layer flag.
        key.inverted = (scene.layerMask & 1u) != 0 && (d.materialWord & KtRnMeshGroupDrawRecord::kFlagLayer) != 0 ? 1 : 0;
        key.depth = depth;
        key.group = uint16_t(d.materialWord);
        key.layer = uint8_t(item->sortByte);
        KtDrawItem::setSortKey(out, key);
        alignas(16) uint8_t block[kBlock];
        KtRnVisibilityJob::placeBlock(out, scene, block, buildBlock(block, d, scene, factor, v));
        list->items[at] = out;
      }
    }
  }
}

// 2 beyond far, 1 within near, else 0.
uint32_t distanceClass(const KtRnModelNode& n, float d) { return d > n.farRange ? 2u : d <= n.nearRange ? 1u : 0u; }

// Decides for one node and recurses where its children replace it. The class at the previous
// camera position chooses what is drawn; the current one serves to notice a change.
void visit(const KtRnModelManager::View& v, const KtRnModelNode& node) {
  // A culled node takes its whole subtree with it, so a parent's sphere has to cover its children
  // or they vanish at the screen's edge.
  if (!KtRnVisibilityJob::sphereInside(v.view->frustum, node.sphere)) return;  // with all its children
  const float dNow = distance(v.camera, node.sphere.sphere);
  const float dPrev = distance(v.previousCamera, node.sphere.sphere);
  // With near 20 and far 100, a previous distance of 20 gives class 1 and the children are drawn,
  // 20.5 and 100 give class 0 and the node itself is drawn, and 101 gives class 2 and nothing is
  // drawn.
  const uint32_t classPrev = distanceClass(node, dPrev);
  const bool changed = distanceClass(node, dNow) != classPrev;
  if (classPrev == 0) drawModel(v, *node.lods, dNow, dPrev, 1.0f);
  if (classPrev != 1) return;
  // The normal descent, where the children get their own class tests. It is left out when a
  // blend-capable node was near at the previous position and no longer is: its direct children are
  // then drawn once more and grandchildren are not visited.
  if (!changed || !node.lods->blendCapable()) {
    for (const KtRnModelNode* c = node.firstChild; c != nullptr; c = c->nextSibling) visit(v, *c);
    return;
  }
  // the children stand in at once, without their own class tests
  for (const KtRnModelNode* c = node.firstChild; c != nullptr; c = c->nextSibling)
    if (KtRnVisibilityJob::sphereInside(v.view->frustum, c->sphere))
      drawModel(v, *c->lods, distance(v.camera, c->sphere.sphere), distance(v.previousCamera, c->sphere.sphere), 1.0f);
}

// One hierarchy's job parameters.
struct alignas(16) JobParameters {
  // A copy of the caller's view whose lists and view pointers queueJobs redirects to job memory.
  KtRnModelManager::View view;
  const KtRnModelNode* roots;
};

} // namespace

// Entry point of a queued job. It reads buffer 0, the JobParameters that queueJobs filled in, and
// walks one hierarchy with them.
void KtRnModelManager::runJob(KtJob* job, void*) {
  KtJobBuffer parameters;
  if (job->getBuffer(0, &parameters) != 0) return;
  const auto& p = *reinterpret_cast<const JobParameters*>(parameters.address);
  run(p.view, p.roots);
}

// Creates one job per hierarchy. Everything is allocated before the first job is added, so a false
// result means nothing was queued and submitVisibility can walk all hierarchies itself without
// drawing one twice.
bool KtRnModelManager::queueJobs(const KtRnVisibilityRequest& request, const View& view) {
  const uint32_t count = m_hierarchies.count();
  if (count == 0) return true;
  // the request's arrays live on the frame's stack: the jobs get copies
  auto* lists = static_cast<KtRnDrawItemList**>(m_jobSource->allocateJobMemory(view.sceneCount * uint32_t(sizeof(void*)) + 16));
  auto* p = static_cast<JobParameters*>(m_jobSource->allocateJobMemory(count * uint32_t(sizeof(JobParameters))));
  auto* block = static_cast<KtRnViewBlock*>(m_jobSource->allocateJobMemory(uint32_t(sizeof(KtRnViewBlock))));
  KtJob* jobs = lists != nullptr && p != nullptr && block != nullptr ? m_jobSource->allocateJobDescriptors(count) : nullptr;
  if (jobs == nullptr) return false;
  std::memcpy(lists, view.lists, view.sceneCount * sizeof(void*));
  new (block) KtRnViewBlock(*view.view);
  for (uint32_t i = 0; i < count; ++i) {
    const KtRnModelHierarchy& h = *m_hierarchies[i];
    p[i] = {view, h.roots};
    // Replaces the pointer into the caller's frame, which would dangle once submitVisibility has
    // returned and the job runs later.
    p[i].view.lists = lists;
    p[i].view.view = block;
    KtJobBuffer buffers[KtJob::kBufferCount] = {};
    buffers[0] = KtJobBuffer::make(1, &p[i], uint32_t(sizeof(JobParameters)));
    buffers[1] = KtJobBuffer::make(1, h.nodes, h.nodeCount * uint32_t(sizeof(KtRnModelNode)));
    if (jobs[i].setBuffers(buffers) != 0) {
      // This walk happens at once on the calling thread, so the original view is still valid for
      // it.
      run(view, h.roots);  // reported there; walked here instead
      continue;
    }
    (void)jobs[i].setEntry(&KtRnModelManager::runJob);  // always 0
    request.jobs->addJob(&jobs[i]);
  }
  return true;
}

// Siblings of a root are further roots of the same hierarchy: unrelated models can share one node
// array.
void KtRnModelManager::run(const View& view, const KtRnModelNode* roots) {
  for (const KtRnModelNode* n = roots; n != nullptr; n = n->nextSibling) visit(view, *n);
}

// Records the camera for this viewpoint, pairs it with the previous one and starts the walks, as
// jobs where possible. It relies on setViewCount having sized the camera arrays.
void KtRnModelManager::submitVisibility(const KtRnVisibilityRequest& request) {
  const KtRnViewBlock* view = request.view;
  if (view == nullptr || request.lists == nullptr || request.sceneRecords == nullptr) return;
  const uint32_t row = view->viewpointIndex;
  // Kept for later: setViewCount turns this position into the previous one.
  if (row < m_cameras.count()) m_cameras[row] = view->viewpoint;
  View v{view, request.lists, request.sceneRecords, request.sceneRecordCount, view->viewpoint, view->viewpoint,
         m_blendLod, m_defaultTechnique, m_mainScene, m_lightSlots};
  // Without a stored row, previous and current position are equal, so no class or LOD change is
  // seen and the model is drawn by where the camera is now.
  if (row < m_previousCameras.count()) v.previousCamera = m_previousCameras[row];
  if (request.jobs != nullptr && m_jobSource != nullptr && queueJobs(request, v)) return;
  for (const KtRnModelHierarchy* h : m_hierarchies) run(v, h->roots);  // no job chain or no job memory
}
