// The visibility jobs of the new models and their set-up per view.
#include "render/kt_rn_visibility_job.h"

#include "base/jobs/kt_job.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job_command_list.h"
#include "render/kt_draw_item.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_render_commands.h"

#include <cmath>
#include <cstring>

namespace {

// Kept only when the sphere lies strictly inside every plane's negative half-space border.
bool sphereInside(const KtFrustum& f, const KtBoundingSphere& s) {
  // The signed distance of the centre has to exceed minus the radius, so a sphere that straddles a
  // plane is kept. With radius 2, a centre 1.5 behind a plane passes and one exactly 2 behind
  // fails. The negated comparison also rejects NaN.
  for (const KtVector4& p : f.planes)
    if (!(p.x * s.sphere.x + p.y * s.sphere.y + p.z * s.sphere.z + p.w > -s.sphere.w)) return false;
  return true;
}

// True when the two 128-bit masks have at least one bit in common.
bool shares(const uint32_t* a, const uint32_t* b) {
  return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}

// PVS bit b, false past the array.
bool pvsBit(const KtRnViewBlock& v, uint64_t b) {
  if (v.pvsBits == nullptr || b >= uint64_t(v.pvsSize) * 8) return false;
  // Bits count from the lowest of each byte: bit 13 is bit 5 of byte 1.
  return (static_cast<const uint8_t*>(v.pvsBits)[b >> 3] >> (b & 7u) & 1u) != 0;
}

// Leaves w out, because in a sphere it holds the radius.
float distanceSquared(const KtVector4& a, const KtVector4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

// The LOD a model at squared distance d2 draws with; -1 when it has none to draw.
int32_t pickLod(const KtRnVisibilityParameters& p, const KtRnVisibilityItem& item, bool hasRow, float d2) {
  // limit is one past the last LOD allowed. The smallest of three bounds wins: the item's level
  // limit, used only when the view has a LOD row, the LOD count of the model, and the inclusive
  // end of lodRange.
  uint32_t limit = hasRow ? item.levelLimit : 0xffffffffu;
  if (item.header.lodCount < limit) limit = item.header.lodCount;
  if (uint32_t(item.lodRange[1]) + 1 < limit) limit = uint32_t(item.lodRange[1]) + 1;
  if (limit == 0) return -1;
  uint32_t lod = item.lodRange[0];
  // Steps to the next LOD while the model lies beyond the scaled reach of this one. With reaches
  // of 10, 30 and 90, scales of 1 and d2 = 400, LOD 0 fails (100 < 400) and LOD 1 is taken (900).
  while (lod < limit) {
    const float far = p.lodDistanceScale * p.tier.lodScale * item.header.lods[lod].farthest;
    if (!(far * far < d2)) break;
    ++lod;
  }
  if (lod >= limit) lod = limit - 1;  // also a first LOD past the model's last
  return int32_t(lod);
}

// The whole-model tests; d2 is the squared distance from the camera to the model.
bool modelPasses(const KtRnVisibilityParameters& p, const KtRnVisibilityItem& item, uint32_t sceneUnion,
                 const int16_t* row, float& d2) {
  const KtRnViewBlock& v = p.view;
  // A first word of 1 means that one PVS bit stands for the whole model. Values of 2 and more have
  // a bit for each entry, which process tests later.
  if (v.pvs != 0 && item.pvsEntry[0] == 1 && !pvsBit(v, item.pvsEntry[1])) return false;
  const KtBoundingSphere& s = item.spheres[0];
  if (!sphereInside(v.frustum, s)) return false;
  if (!shares(item.groupMask, v.groupMask)) return false;
  if ((item.header.layerMask & v.layerMask) == 0) return false;
  // Drops a model that none of the scenes takes; which scene takes which entry is decided in
  // process.
  if ((item.masks[0] & sceneUnion) == 0) return false;
  // A model in a LOD group passes only while its level is the one selected for this view. A
  // negative group or level means the test does not apply.
  if (row != nullptr && item.lodGroup >= 0 && item.lodLevel >= 0 && row[item.lodGroup] != item.lodLevel) return false;
  // Has to come before the access to the last LOD below, whose index would wrap around for a count
  // of 0.
  if (item.header.lodCount == 0) return false;
  d2 = distanceSquared(v.viewpoint, s.sphere);
  const float far = item.header.lods[item.header.lodCount - 1].farthest;
  if (d2 > far * far) return false;
  // Radius over distance serves as the apparent size: radius 1 at distance 200 gives 0.005 and
  // fails a minimum of 0.01. Because the comparison is negated, a camera exactly at the centre
  // passes, though the division is by zero.
  return !(s.sphere.w / std::sqrt(d2) < p.minimumSizeRatio);
}

} // namespace

bool KtRnVisibilityJob::sphereInside(const KtFrustum& frustum, const KtBoundingSphere& sphere) {
  // The leading :: selects the function of this source file; without it the member would call
  // itself.
  return ::sphereInside(frustum, sphere);
}

// s is the distance from the camera to the surface of the entry's sphere, and is negative when the
// camera is inside it. Views without the main layer get level 0.
uint32_t KtRnVisibilityJob::detailLevel(const KtRnVisibilityParameters& p, float s) {
  if ((p.view.layerMask & p.bits.mainLayer) == 0) return 0;
  const float k = p.detailDistanceScale;
  const float* d = p.tier.detailDistance;
  uint32_t bucket = 0;
  // The limits are tested from the farthest inward, so the first hit gives the highest bucket;
  // this expects them in ascending order. With k = 1, limits 10, 20, 40, 80 and s = 25, the bucket
  // is 2. A base of 1 then gives detail 3, unless detailMax is lower.
  if (s > k * d[3]) bucket = 4;
  else if (s > k * d[2]) bucket = 3;
  else if (s > k * d[1]) bucket = 2;
  else if (s > k * d[0]) bucket = 1;
  else if (p.splitCount > 2) bucket = 1;
  const uint32_t detail = p.tier.detailBase + bucket;
  return detail < p.tier.detailMax ? detail : p.tier.detailMax;
}

// Builds the command block of one draw for one scene and returns its size. out needs room for
// KtRnSceneStage::kMaxBlock bytes. The instance parameters and the state go in first, then a
// program and stream pair for each matching technique entry.
uint32_t KtRnVisibilityJob::buildDrawCommands(uint8_t* out, const KtRnModelDraw& draw, const KtRnSceneRecord& scene,
                                              const void* parameters, uint32_t parameterSize, uint32_t techniqueMask,
                                              uint32_t detail, const KtRnNewModelManager::Bits& bits) {
  KtRnRenderCommandWriter w{out, 0, KtRnSceneStage::kMaxBlock};
  (void)w.put(KtRnRenderOp::kSetInstanceParameters, parameters, parameterSize);  // the first records always fit
  // The item's mask is used only if the draw has all of its bits; otherwise the default technique
  // stands in.
  uint32_t t = techniqueMask != 0 && (draw.techniqueBits & techniqueMask) == techniqueMask ? techniqueMask
                                                                                            : bits.defaultTechnique;
  // Detail techniques replace only the default technique, and only in the main scene, so an
  // explicit technique of the item is left alone.
  if (detail > 0 && (scene.sceneMask & bits.mainScene) != 0 && t == bits.defaultTechnique) {
    const uint32_t last = detail - 1 < 3 ? detail - 1 : 3;
    for (uint32_t i = 0; i <= last; ++i) {
      const uint32_t lodBit = bits.lodTechniques[i];
      // Stops at the first gap, so the result is the last of an unbroken run. At detail 3, a draw
      // that has the first and third technique but not the second ends with the first. If even the
      // first is absent, t stays the default.
      if (lodBit == 0 || (draw.techniqueBits & lodBit) == 0) break;
      t = lodBit;
    }
  }
  (void)w.put(KtRnRenderOp::kSetState, 4);
  for (uint32_t i = 0; i < draw.techniqueCount; ++i) {
    const KtRnTechniqueEntry& te = draw.techniques[i];
    if ((te.layerMask & scene.layerMask) == 0 || te.techniqueBit != t) continue;
    // Remembers the end of the last whole pair, so that a program whose stream no longer fits can
    // be taken back.
    const uint32_t mark = w.used;
    if (!w.put(KtRnRenderOp::kCallOnce, te.program, te.programSize) ||
        !w.put(KtRnRenderOp::kCall, draw.stream, draw.streamSize)) {
      w.used = mark;  // the block holds whole pairs only
      break;
    }
  }
  return w.end();
}

namespace {

// Copies a block into the scene's command buffer; {null, 0} when it does not fit.
void placeBlock(KtRnDrawItem& item, const KtRnSceneRecord& scene, const uint8_t* block, uint32_t size) {
  KtRnSceneSCB* scb = scene.scb;
  // The atomic add reserves a range that belongs to this thread alone. Relaxed order is enough to
  // keep the ranges apart, but it does not publish the bytes copied into them.
  const uint32_t old = scb != nullptr ? scb->offset.fetch_add(size, std::memory_order_relaxed) : 0;
  // old is compared with the capacity before the subtraction, which would otherwise wrap around. A
  // refused reservation is given back, and the item stays without commands.
  if (scb == nullptr || scb->block == nullptr || old > scb->capacity || size > scb->capacity - old) {
    if (scb != nullptr) scb->offset.fetch_sub(size, std::memory_order_relaxed);
    item.commands = nullptr;
    item.size = 0;
    return;
  }
  std::memcpy(scb->block + old, block, size);
  item.commands = scb->block + old;
  item.size = size;
}

// Reserves the stage's items in the list (those past its capacity are dropped) and their
// blocks in the command buffer, all at once when they fit, else one by one.
void flush(KtRnSceneStage& stage, const KtRnSceneRecord& scene, KtRnDrawItemList& list) {
  const uint32_t n = stage.count;
  // The stage is emptied whatever happens below, so items that do not fit are not tried again.
  stage.count = 0;
  stage.bytes = 0;
  if (n == 0) return;
  const uint32_t at = list.countAddress->fetch_add(n, std::memory_order_relaxed);
  // The part of the reservation that lies within the list. With capacity 100, at = 95 and n = 8, 5
  // items are kept and 3 places are returned.
  const uint32_t kept = at >= list.capacity ? 0 : (list.capacity - at < n ? list.capacity - at : n);
  if (kept < n) list.countAddress->fetch_sub(n - kept, std::memory_order_relaxed);  // full: dropped
  uint32_t bytes = 0;
  // The blocks lie in the stage in item order and the dropped items are the last ones, so the kept
  // blocks are exactly the first bytes of stage.data.
  for (uint32_t i = 0; i < kept; ++i) bytes += stage.sizes[i];
  KtRnSceneSCB* scb = scene.scb;
  const uint32_t old = scb != nullptr && kept != 0 ? scb->offset.fetch_add(bytes, std::memory_order_relaxed) : 0;
  const bool together = scb != nullptr && kept != 0 && scb->block != nullptr && old <= scb->capacity &&
                        bytes <= scb->capacity - old;
  // The joint reservation has to be undone before the single ones. After that the smaller blocks
  // may still fit, and an item whose block does not is listed with null commands and size 0.
  if (!together && scb != nullptr && kept != 0) scb->offset.fetch_sub(bytes, std::memory_order_relaxed);
  if (together) std::memcpy(scb->block + old, stage.data, bytes);
  uint32_t offset = 0;
  for (uint32_t i = 0; i < kept; ++i) {
    KtRnDrawItem& item = stage.items[i];
    const uint8_t* block = stage.data + offset;
    if (together) {
      item.commands = scb->block + old + offset;
      item.size = stage.sizes[i];
    } else {
      placeBlock(item, scene, block, stage.sizes[i]);
    }
    offset += stage.sizes[i];
    list.items[at + i] = item;
  }
}

} // namespace

void KtRnVisibilityJob::placeBlock(KtRnDrawItem& item, const KtRnSceneRecord& scene, const uint8_t* block,
                                   uint32_t size) {
  ::placeBlock(item, scene, block, size);
}

void KtRnVisibilityJob::writeDrawCommands(KtRnDrawItem& item, const KtRnModelDraw& draw, const KtRnSceneRecord& scene,
                                          const void* parameters, uint32_t parameterSize, uint32_t techniqueMask,
                                          uint32_t detail, const KtRnNewModelManager::Bits& bits) {
  // The buffer may end with this call because placeBlock copies it into the scene's buffer.
  alignas(16) uint8_t local[KtRnSceneStage::kMaxBlock];
  const uint32_t size = buildDrawCommands(local, draw, scene, parameters, parameterSize, techniqueMask, detail, bits);
  placeBlock(item, scene, local, size);
}

// Tests each item as a whole, then each entry of its chosen LOD, and stages a draw item for each
// scene that takes a draw. stages needs one element per scene and may hold anything on entry,
// since the counts are reset here.
void KtRnVisibilityJob::process(const KtRnVisibilityParameters& p, const KtRnVisibilityItem* items, uint32_t itemCount,
                                KtRnSceneStage* stages) {
  const KtRnSceneRecord* scenes = p.scenes;
  const uint32_t sceneCount = p.sceneCount;
  const int16_t* row = p.row;
  KtRnDrawItemList* const* lists = p.lists;
  uint32_t sceneUnion = 0;
  for (uint32_t s = 0; s < sceneCount; ++s) {
    sceneUnion |= scenes[s].sceneMask;
    stages[s].count = 0;
    stages[s].bytes = 0;
  }
  const KtRnViewBlock& v = p.view;
  uint32_t visible = 0;
  for (uint32_t n = 0; n < itemCount; ++n) {
    const KtRnVisibilityItem& item = items[n];
    float d2 = 0.0f;
    if (!modelPasses(p, item, sceneUnion, row, d2)) continue;
    const int32_t lod = pickLod(p, item, row != nullptr, d2);
    if (lod < 0 || item.header.lods[lod].entryCount == 0) continue;
    // Counts models that passed their own tests, even if all their entries are culled afterwards.
    ++visible;
    const KtRnModelLod& l = item.header.lods[lod];
    const float d = std::sqrt(d2);
    for (uint32_t j = 0; j < l.entryCount; ++j) {
      const KtRnModelEntry& e = l.first[j];
      // Spheres and masks are indexed by the place in the model, with element 0 for the model
      // itself, hence index + 1. PVS bits are counted by the place j within the LOD instead.
      const uint32_t index = uint32_t(&e - item.model->entries);  // the entry's place in the model
      if (v.pvs != 0 && item.pvsEntry[0] >= 2 && !pvsBit(v, uint64_t(item.pvsEntry[1]) + j)) continue;
      const KtBoundingSphere& s = item.spheres[index + 1];
      if (!sphereInside(v.frustum, s)) continue;
      const float r = s.sphere.w;
      const float e2 = distanceSquared(v.viewpoint, s.sphere);
      // The radius is added to the limit, so an entry stays until its nearest point is past the
      // far distance. With a far distance of 100 and radius 5, it is dropped beyond 105.
      if (e2 > (p.farDistance + r) * (p.farDistance + r)) continue;
      // Compares the square of radius over distance, which saves a root; the threshold is
      // therefore a squared ratio too. Models within nearLimit skip the test.
      if (d > p.nearLimit && r * r / e2 < p.entrySizeThreshold) continue;
      const uint32_t detail = detailLevel(p, std::sqrt(e2) - r);
      const uint8_t* parameters = item.parameters + e.parameterOffset();
      for (uint32_t k = 0; k < e.drawCount(); ++k) {
        const KtRnModelDraw& draw = e.draws[k];
        for (uint32_t sc = 0; sc < sceneCount; ++sc) {
          const KtRnSceneRecord& scene = scenes[sc];
          KtRnDrawItemList* list = lists[sc];
          if (list == nullptr || !shares(item.groupMask, scene.groupMask) || (item.masks[index + 1] & scene.sceneMask) == 0)
            continue;
          bool drawn = false;
          // A draw without a technique on the scene's layers would yield a block with no calls, so
          // it is left out before it takes a place in the stage.
          for (uint32_t t = 0; t < draw.techniqueCount && !drawn; ++t) drawn = (draw.techniques[t].layerMask & scene.layerMask) != 0;
          if (!drawn) continue;
          KtRnSceneStage& stage = stages[sc];
          // buildDrawCommands writes straight into the stage and may need up to kMaxBlock bytes,
          // so that much has to be free beforehand, whatever the real size turns out to be.
          if (stage.count == KtRnSceneStage::kItems || stage.bytes + KtRnSceneStage::kMaxBlock > KtRnSceneStage::kBytes)
            flush(stage, scene, *list);
          KtRnDrawItem& out = stage.items[stage.count];
          uint32_t size = 0;
          if (p.drawCommands) {
            KtDrawSortDesc key;
            key.mode = scene.sortMode;
            key.inverted = (draw.flagLayerMask & scene.layerMask) != 0 ? 1 : 0;
            // The squared distance orders draws in the same way as the distance.
            key.depth = e2;
            key.group = draw.materialKey;
            KtDrawItem::setSortKey(out, key);
            size = buildDrawCommands(stage.data + stage.bytes, draw, scene, parameters, e.parameterBytes(),
                                     item.techniques[0], detail, p.bits);
          } else {
            // Stage slots are used again after a flush, so the item is cleared of what it held
            // before. It still takes a place in the list, with a block of size 0.
            out = KtRnDrawItem{};
          }
          stage.sizes[stage.count++] = size;
          stage.bytes += size;
        }
      }
    }
  }
  // Writes out what is left in the stages; without this pass, partly filled ones would be lost.
  for (uint32_t sc = 0; sc < sceneCount; ++sc)
    if (lists[sc] != nullptr) flush(stages[sc], scenes[sc], *lists[sc]);
  // One addition per call keeps traffic low on a counter that several jobs of a view may share.
  if (p.visibleModels != nullptr) p.visibleModels->fetch_add(visible, std::memory_order_relaxed);
}

// Buffer 0 holds the parameters and buffer 1 the items, in the order submitVisibility sets them.
// The workspace serves as the stage array, so its size has to come from stageBytes for the same
// scene count.
void KtRnVisibilityJob::run(KtJob* job, void* workspace) {
  KtJobBuffer parameters, items;
  if (job->getBuffer(0, &parameters) != 0 || job->getBuffer(1, &items) != 0) return;
  process(*reinterpret_cast<const KtRnVisibilityParameters*>(parameters.address),
          reinterpret_cast<const KtRnVisibilityItem*>(items.address), items.size() / uint32_t(sizeof(KtRnVisibilityItem)),
          static_cast<KtRnSceneStage*>(workspace));
}

// Does the work on the calling thread, with stages from the allocator in place of a job's
// workspace. With no scenes the union of scene masks is 0, and process rejects every model before
// it touches a stage.
void KtRnNewModelManager::processHere(const KtRnVisibilityParameters& p, const KtRnVisibilityItem* items,
                                      uint32_t count) {
  const uint32_t bytes = KtRnVisibilityJob::stageBytes(p.sceneCount);
  auto* stages = static_cast<KtRnSceneStage*>(bytes != 0 ? m_allocator->allocateAligned(bytes, 16) : nullptr);
  if (stages == nullptr && bytes != 0) {
    (void)KT_FAIL(KtErr::kNoMemory, "new models: no stages for %u scenes; the view draws no models", p.sceneCount);
    return;
  }
  KtRnVisibilityJob::process(p, items, count, stages);
  ktPoolFree(m_allocator, stages);
}

void KtRnNewModelManager::submitVisibility(const KtRnVisibilityRequest& request) {
  const KtRnViewBlock* view = request.view;
  if (view == nullptr) return;
  // The number is taken before the remaining checks, so a view that ends up drawing nothing still
  // uses one up.
  const uint32_t viewIndex = m_nextView++;
  if (request.sceneRecords == nullptr || request.lists == nullptr) return;
  const KtVector<KtRnVisibilityItem>* list = nullptr;
  if ((view->layerMask & m_bits.feLayers) != 0) list = &m_items;
  if ((view->layerMask & m_bits.shadowLayer) != 0) list = &m_shadowCasters;  // shadow wins
  if (list == nullptr || list->count() == 0) return;
  const int16_t* row = nullptr;
  if (m_lodGroups != nullptr && m_lodGroups->row(view->viewpointIndex) != nullptr) {
    const KtVector4& c = view->viewpoint;
    // The selection has to come before the row is used, because modelPasses compares the levels in
    // it. A view without a row keeps null and skips the LOD-group test.
    m_lodGroups->selectForView(view->viewpointIndex, {c.x, c.y, c.z, 0.0f});
    row = m_lodGroups->row(view->viewpointIndex);
  }
  const uint32_t sceneCount = request.sceneRecordCount;
  const uint32_t count = list->count();
  // Rounded up, so the last job takes the remainder: at 64 items a job, 130 items would make three
  // jobs of 64, 64 and 2.
  const uint32_t jobCount = (count + kItemsPerJob - 1) / kItemsPerJob;
  KtRnVisibilityParameters local;
  KtRnVisibilityParameters* p = &local;
  KtRnDrawItemList** lists = nullptr;
  KtJob* jobs = nullptr;
  if (request.jobs != nullptr && m_jobSource != nullptr) {
    // the request's arrays live on the frame's stack: the jobs get copies
    p = static_cast<KtRnVisibilityParameters*>(m_jobSource->allocateJobMemory(sizeof(KtRnVisibilityParameters)));
    lists = static_cast<KtRnDrawItemList**>(m_jobSource->allocateJobMemory(sceneCount * uint32_t(sizeof(void*)) + 16));
    jobs = p != nullptr && lists != nullptr ? m_jobSource->allocateJobDescriptors(jobCount) : nullptr;
    // Going back to the local parameters is enough to choose the direct path, since jobs is null
    // as well.
    if (jobs == nullptr) p = &local;  // no memory or records: the view is done here
  }
  // Job memory comes as raw bytes, so the object has to be constructed there before its fields are
  // set.
  new (p) KtRnVisibilityParameters();
  p->scenes = request.sceneRecords;
  p->sceneCount = sceneCount;
  p->row = row;
  p->lists = request.lists;
  p->view = *view;
  p->bits = m_bits;
  p->tier = m_tier;
  p->minimumSizeRatio = m_minimumSizeRatio;
  p->farDistance = m_farDistance;
  p->splitCount = m_pipeline != nullptr ? m_pipeline->splitCount : 1;
  p->entrySizeThreshold = m_tier.entrySizeThreshold * m_entrySizeScale;
  p->nearLimit = 0.0f;
  p->lodDistanceScale = m_lodDistanceScale;
  p->detailDistanceScale = m_detailDistanceScale;
  // Views past the counted ones get null, and process then skips the count.
  p->visibleModels = viewIndex < kCountedViews ? &m_visibleModels[viewIndex] : nullptr;
  p->drawCommands = request.drawCommands;
  // Jobs are also given up when the stages of this many scenes exceed a job's workspace. p->lists
  // still points to the request's array here, which is valid because the work ends before this
  // call returns.
  if (jobs == nullptr || KtRnVisibilityJob::stageBytes(sceneCount) > KtJob::kMaxWorkspace) {
    processHere(*p, &(*list)[0], count);
    return;
  }
  std::memcpy(lists, request.lists, sceneCount * sizeof(void*));
  p->lists = lists;
  for (uint32_t j = 0; j < jobCount; ++j) {
    const uint32_t first = j * kItemsPerJob;
    const uint32_t n = count - first < kItemsPerJob ? count - first : kItemsPerJob;
    KtJobBuffer buffers[KtJob::kBufferCount] = {};
    buffers[0] = KtJobBuffer::make(1, p, uint32_t(sizeof(*p)));
    // Made from the list's own elements, not from a copy taken here, so each job sees its own
    // slice through the pointer to its first item.
    buffers[1] = KtJobBuffer::make(3, &(*list)[first], n * uint32_t(sizeof(KtRnVisibilityItem)));
    if (jobs[j].setBuffers(buffers) != 0 || jobs[j].setWorkspaceSize(KtRnVisibilityJob::stageBytes(sceneCount)) != 0) {
      // Only the slice of the job that failed is done here; the others still go to the command
      // list.
      processHere(*p, &(*list)[first], n);  // reported there; done here instead
      continue;
    }
    (void)jobs[j].setEntry(&KtRnVisibilityJob::run);  // always 0
    request.jobs->addJob(&jobs[j]);
  }
}
