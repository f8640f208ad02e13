// The new-model manager: object creation and destruction, visibility items, the frame's model
// commands as jobs, prewarming and statistics.
#include "render/kt_rn_new_model_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job.h"
#include "base/jobs/kt_job_command_list.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_render_new_model.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_render_commands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

namespace {

// Scene bits of PLAYER_1 .. PLAYER_4, shared by every model (one manager exists).
std::atomic<uint32_t> g_playerBits[4] = {1u, 2u, 4u, 8u};

// Index i stands for player i + 1. The constructor and start() fill g_playerBits with the same
// index, so a reorder here would shift what playerBit() returns.
constexpr const char* kPlayerScenes[4] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};

// Rounds up to a multiple of 16 and leaves a multiple alone: 16 stays 16, 17 becomes 32.
uint32_t align16(uint32_t n) { return (n + 15u) & ~15u; }

// Where each area of an instance block starts.
struct BlockLayout {
  // Byte offsets from the start of the block, with size as the total to allocate. sh stays 0 for a
  // model without probe slots, which is also the offset of the spheres, so buildObject goes by its
  // own probes flag and not by this value.
  uint32_t spheres, groupMask, techniques, masks, parameters, skin, sh, lodRange, size;
};

// Packs the areas one after another, with a spare element behind the entries in the sphere and
// mask areas. For 3 entries and 40 parameter bytes the offsets are groupMask 64, techniques 80,
// masks 96, parameters 112 and skin 160, since the 40 bytes are rounded up to 48.
BlockLayout layoutFor(const KtRnModelResource& model, bool probes) {
  const uint32_t n = model.entryCount;
  BlockLayout l{};
  l.spheres = 0;
  l.groupMask = (n + 1) * 16;
  l.techniques = l.groupMask + 16;
  l.masks = l.techniques + 16;
  l.parameters = l.masks + align16((n + 1) * 4);
  l.skin = l.parameters + align16(model.parameterBlockSize);
  uint32_t end = l.skin + uint32_t(sizeof(KtRnSkinState));
  if (probes) {
    l.sh = align16(end);
    end = l.sh + 48;
  }
  // The two LOD bytes need no alignment, so they follow directly on the skin state or on the 48
  // coefficient bytes, without rounding.
  l.lodRange = end;
  l.size = end + 2;
  return l;
}

// One entry with a probe slot is enough for the whole object to get a coefficient area.
bool hasProbeSlot(const KtRnModelResource& model) {
  for (uint32_t i = 0; i < model.entryCount; ++i)
    if (model.entries[i].probeSlot() != KtRnModelEntry::kNoSlot) return true;
  return false;
}

} // namespace

KtRnNewModelManager::TierSettings KtRnNewModelManager::tierSettings(uint32_t tier) {
  static const TierSettings kTiers[4] = {
      {0.3f, 0.000025f, {15.0f, 270.0f, 400.0f, 2000.0f}, 4, 4},
      {0.5f, 0.00000625f, {75.0f, 1350.0f, 2000.0f, 10000.0f}, 2, 3},
      {1.0f, 0.000001f, {15.0f, 270.0f, 400.0f, 2000.0f}, 0, 3},
      {1.0f, 0.000001f, {15.0f, 270.0f, 400.0f, 2000.0f}, 0, 1},
  };
  // A tier of 4 or more uses the last row, so the index stays inside the table.
  return kTiers[tier < 4 ? tier : 3];
}

// Players count from 1: n = 1 reads element 0. Any n outside 1 to 4 yields 0, which adds nothing
// to a mask.
uint32_t KtRnNewModelManager::playerBit(uint32_t n) {
  return n >= 1 && n <= 4 ? g_playerBits[n - 1].load(std::memory_order_relaxed) : 0u;
}

uint32_t KtRnNewModelManager::allPlayersMask() { return playerBit(1) | playerBit(2) | playerBit(3) | playerBit(4); }

KtRnNewModelManager::KtRnNewModelManager(const KtRnNewModelManagerParams& params)
    : m_services(params.services),
      m_allocator(params.allocator != nullptr ? params.allocator : params.services->getAllocator()),
      m_lights(params.lights), m_items(m_allocator), m_shadowCasters(m_allocator), m_deferred(m_allocator),
      m_pool(m_allocator, uint32_t(sizeof(KtRnNewModel)), params.maxModels, "KtRnNewModel"), m_prewarm(m_allocator),
      m_tier(tierSettings(params.deviceTier)), m_names(params.names), m_pipeline(params.pipeline),
      m_jobSource(params.jobSource) {
  // no buffers yet: these cannot fail
  (void)m_items.setCapacity(0, KtVector<KtRnVisibilityItem>::kUnbounded);
  (void)m_shadowCasters.setCapacity(0, KtVector<KtRnVisibilityItem>::kUnbounded);
  (void)m_prewarm.setCapacity(0, KtVector<int32_t>::kUnbounded);
  // The full capacity is reserved here and is also the maximum, so the storage does not move
  // later. scheduleCommands depends on that, because its job buffers point straight at these
  // records.
  if (m_deferred.setCapacity(kDeferredCapacity, kDeferredCapacity) != 0)
    KtLog::outputArgs("RENDER", "new models: no room for deferred commands; every command runs at once\n");
  if (params.defaultLightmapIntensity != nullptr) std::memcpy(m_lightmapIntensity, params.defaultLightmapIntensity, 16);
  // A failure does not stop construction; m_registered keeps the code of the last step that
  // failed.
  if (KtErrorCode code = m_services->addPlugin(this)) m_registered = code;
  if (KtErrorCode code = m_services->registerFactory(&KtRenderNewModel::s_typeInfo, this)) m_registered = code;
  if (KtErrorCode code = m_services->addFrameParticipant(this)) m_registered = code;
  m_lodGroups = ktPoolNew<KtRnLodGroupManager>(m_allocator, m_allocator, params.maximumLodGroups,
                                              params.maximumLodGroupLevels, params.maximumLodLevels);
  // A manager that could not set itself up is dropped at once, so the other methods need just a
  // null test. With a null pointer, create() gives its objects group -1.
  if (m_lodGroups != nullptr && !m_lodGroups->isValid()) {
    ktPoolDelete(m_allocator, m_lodGroups);
    m_lodGroups = nullptr;
  }
  // Replaces the initial bits 1, 2, 4 and 8 with the pipeline's masks, or with 0 if there is no
  // pipeline. Objects built while the bits are 0 start with empty masks.
  for (uint32_t i = 0; i < 4; ++i)
    g_playerBits[i].store(m_pipeline != nullptr ? m_pipeline->sceneMask(kPlayerScenes[i]) : 0u, std::memory_order_relaxed);
}

// Takes the registrations back in the reverse of the constructor's order, before the LOD groups
// go.
KtRnNewModelManager::~KtRnNewModelManager() {
  (void)m_services->removeFrameParticipant(this);
  m_services->unregisterFactory(this);
  (void)m_services->removePlugin(this);
  if (m_lodGroups != nullptr) ktPoolDelete(m_allocator, m_lodGroups);
}

void KtRnNewModelManager::setDeviceTier(uint32_t tier) { m_tier = tierSettings(tier); }

void KtRnNewModelManager::registerNames(KtRenderNameTables& names) {
  (void)names.registerTechnique("blendLOD");  // a full table is reported there
  // the casters' layers: the depth maps' and the linear maps' scenes draw them, materials with a
  // technique in one cast into those maps
  (void)names.registerLayer("shadow");
  (void)names.registerLayer("shadowLin");
}

// Turns layer, technique and scene names into bits once, so that later code can test masks and not
// strings. The set starts zeroed: without name tables shadowLayer is 0, and the test in create()
// then puts no model on the shadow list.
KtErrorCode KtRnNewModelManager::start() {
  Bits b{};
  if (m_names != nullptr) {
    b.mainLayer = m_names->getLayerMask("main");
    b.shadowLayer = m_names->getLayerMask("shadow") | m_names->getLayerMask("shadowLin");
    for (const char* name : {"main", "FEmain", "FEKartDriver", "FEKartDriverRefl", "ui_3dRefl"})
      b.feLayers |= m_names->getLayerMask(name);
    b.blendLod = m_names->getTechniqueMask("blendLOD");
    b.defaultTechnique = m_names->getTechniqueMask("default");
    const char* lods[4] = {"defaultLOD1", "defaultLOD2", "defaultLOD3", "defaultLOD4"};
    for (int i = 0; i < 4; ++i) b.lodTechniques[i] = m_names->getTechniqueMask(lods[i]);
  }
  if (m_pipeline != nullptr) {
    b.mainScene = m_pipeline->sceneMask("MAIN_SCENE");
    // the scripts may have named the player scenes after construction
    for (uint32_t i = 0; i < 4; ++i) g_playerBits[i].store(m_pipeline->sceneMask(kPlayerScenes[i]), std::memory_order_relaxed);
  }
  m_bits = b;
  return 0;
}

KtErrorCode KtRnNewModelManager::stop() {
  if (m_lodGroups != nullptr) m_lodGroups->reset();
  return 0;
}

uint32_t KtRnNewModelManager::techniqueBit(const char* name) const {
  return m_names != nullptr && name != nullptr ? m_names->getTechniqueMask(name) : 0u;
}

int32_t KtRnNewModelManager::groupIndex(const char* name) const {
  return m_pipeline != nullptr && name != nullptr ? m_pipeline->groupIndex(name) : -1;
}

void KtRnNewModelManager::setLodDistance(float value, uint32_t level, const char* name) {
  if (m_lodGroups != nullptr) (void)m_lodGroups->setLodDistance(value, level, name);  // reported there
}

// Resets the per-frame counters first, whatever the viewpoint count is. The LOD rows are touched
// just when the count is neither 0 nor the present one.
void KtRnNewModelManager::setViewCount(uint32_t, uint32_t viewpointCount) {
  m_nextView = 0;  // the frame's requests count their views from here
  for (std::atomic<uint32_t>& count : m_visibleModels) count.store(0, std::memory_order_relaxed);
  if (m_lodGroups == nullptr || viewpointCount == 0 || viewpointCount == m_lodGroups->rowCount()) return;
  (void)m_lodGroups->setViewpointCount(viewpointCount);  // without rows every group passes
}

// Allocates the instance block and points the object's fields into it. On false it has given back
// the block, the palettes and the GI user; the caller still has to destroy the object and free its
// pool slot.
bool KtRnNewModelManager::buildObject(KtRnNewModel& o, const KtRnNewModelCreate& create) {
  KtRnModelResource& model = *create.model;
  const bool probes = hasProbeSlot(model);
  const BlockLayout l = layoutFor(model, probes);
  auto* block = static_cast<uint8_t*>(m_allocator->allocateAligned(l.size, 16));
  if (block == nullptr) return false;
  // destroy() walks both palette pointers even for a model without bones, so they have to start
  // out null.
  std::memset(block, 0, l.size);
  o.m_manager = this;
  o.m_model = &model;
  o.m_block = block;
  o.m_spheres = reinterpret_cast<KtBoundingSphere*>(block + l.spheres);
  o.m_groupMask = reinterpret_cast<uint32_t*>(block + l.groupMask);
  o.m_techniques = reinterpret_cast<uint32_t*>(block + l.techniques);
  o.m_masks = reinterpret_cast<uint32_t*>(block + l.masks);
  o.m_parameters = block + l.parameters;
  o.m_skin = reinterpret_cast<KtRnSkinState*>(block + l.skin);
  o.m_shCoefficients = probes ? reinterpret_cast<float*>(block + l.sh) : nullptr;
  o.m_lodRange = block + l.lodRange;
  std::memset(o.m_groupMask, 0xff, 16);
  o.m_techniques[0] = m_bits.defaultTechnique;
  o.m_techniques[1] = m_bits.blendLod;
  const uint32_t players = allPlayersMask();
  // The bound is inclusive because the mask area has entryCount + 1 words; the spare last word
  // gets the players too.
  for (uint32_t i = 0; i <= model.entryCount; ++i) o.m_masks[i] = players;
  for (uint32_t i = 0; i < model.entryCount; ++i) {
    const KtRnModelEntry& e = model.entries[i];
    const KtRnModelMeshGroup* group = model.meshGroup(e.lod(), e.meshGroup());
    if (group == nullptr) continue;
    // Skips an entry that starts at or past the end of the parameter block; otherwise the
    // remaining size passed below would be zero or wrap around.
    if (e.parameterOffset() >= model.parameterBlockSize) continue;
    group->writeGIParameters(o.m_parameters + e.parameterOffset(), model.parameterBlockSize - e.parameterOffset(),
                             m_lightmapIntensity, create.gi, create.giEntry);
  }
  // The GI data gains a user when the model has probe slots or an entry was given. In the other
  // case m_gi is not set here, and destroy() tests it before it removes a user.
  if (create.gi != nullptr && (probes || create.giEntry != nullptr)) {
    o.m_gi = create.gi;
    o.m_gi->addUser();
  }
  if (model.skin.boneCount != 0) {
    for (float*& palette : o.m_skin->palette) {
      palette = static_cast<float*>(m_allocator->allocateAligned(KtRnSkinState::kPaletteBytes, 16));
      if (palette != nullptr) std::memset(palette, 0, KtRnSkinState::kPaletteBytes);
    }
    // A skinned object needs both palettes. If one is missing, all that was taken so far is
    // released here, since destroy() does not run for an object that was not built.
    if (o.m_skin->palette[0] == nullptr || o.m_skin->palette[1] == nullptr) {
      for (float* palette : o.m_skin->palette) ktPoolFree(m_allocator, palette);
      if (o.m_gi != nullptr) o.m_gi->removeUser();
      ktPoolFree(m_allocator, block);
      return false;
    }
    o.m_skin->skinned = 1;
  }
  // Starts with the full range of levels, first and last inclusive: 3 levels give 0 to 2. A model
  // with no levels gets 0 to 0, not a wrapped 255.
  o.m_lodRange[0] = 0;
  o.m_lodRange[1] = uint8_t(model.header.lodCount != 0 ? model.header.lodCount - 1 : 0);
  return true;
}

// The header, LOD group and level are copied into the item, while spheres, masks, parameters and
// LOD range are pointers into the instance block. An item must therefore leave the lists before
// its block is freed.
KtRnVisibilityItem KtRnNewModelManager::makeItem(const KtRnNewModel& o, const KtRnNewModelCreate& create) const {
  KtRnVisibilityItem item{};
  item.header = o.m_model->header;
  item.spheres = o.m_spheres;
  item.parameters = o.m_parameters;
  item.masks = o.m_masks;
  item.id = o.m_itemId;
  item.groupMask = o.m_groupMask;
  item.techniques = o.m_techniques;
  item.model = o.m_model;
  std::memcpy(item.pvsEntry, create.pvsEntry, sizeof(item.pvsEntry));
  item.lodRange = o.m_lodRange;
  item.lodGroup = o.m_lodGroup;
  item.lodLevel = int8_t(o.m_lodLevel);
  item.levelLimit = m_lodGroups != nullptr ? m_lodGroups->levelLimit() : uint8_t(255);
  return item;
}

// Works on a copy of the description, so the group name can be terminated without writing to the
// caller's memory. The steps are pool slot, instance block, LOD group, then the lists; a failure
// in the first two returns null, a failure in the lists still returns an object.
KtRnRenderObject* KtRnNewModelManager::create(const void* description) {
  KtRnNewModelCreate c;
  std::memcpy(&c, description, sizeof(c));
  if (c.model == nullptr) {
    // nothing to lay the block out from: the proxy stays without an object and its commands drop
    KtLog::outputArgs("RENDER", "new model: create without a model resource skipped\n");
    return nullptr;
  }
  c.lodGroupName[sizeof(c.lodGroupName) - 1] = 0;
  void* slot = m_pool.allocateAligned(sizeof(KtRnNewModel), 16);
  if (slot == nullptr) return nullptr;
  auto* o = new (slot) KtRnNewModel();
  if (!buildObject(*o, c)) {
    (void)KT_FAIL(KtErr::kNoMemory, "new model: no memory for the instance block");
    o->~KtRnNewModel();
    (void)m_pool.deallocate(o);
    return nullptr;
  }
  int32_t group = -1;
  if (m_lodGroups != nullptr && m_lodGroups->acquire(c.lodGroupName, &group) != 0) group = -1;  // full: no group test
  o->m_lodGroup = int16_t(group);
  // The level passes through a signed byte first, so 255 arrives as -1.
  o->m_lodLevel = int16_t(int8_t(c.lodGroupLevel));
  // Ids rise with creation. They tie an object to its entries in the three lists and also give the
  // order in which scheduleCommands groups the commands.
  o->m_itemId = m_nextItemId++;
  const KtRnVisibilityItem item = makeItem(*o, c);
  if (m_items.append(item) != 0) {
    // the object lives unseen; what the item would have held is given back now
    KtLog::outputArgs("RENDER", "new model: visibility list cannot grow (12); model %d not drawn\n", item.id);
    if (group >= 0) m_lodGroups->release(group);
    o->m_lodGroup = -1;
    return o;
  }
  // The model gains its user after the item is in the list. destroy() removes a user just when it
  // finds that item, so an object that failed to append stays balanced.
  c.model->addUser();
  if ((item.header.layerMask & m_bits.shadowLayer) != 0 && m_shadowCasters.append(item) != 0)
    KtLog::outputArgs("RENDER", "new model: shadow list cannot grow (12); model %d casts none\n", item.id);
  if (m_prewarm.append(item.id) != 0)
    KtLog::outputArgs("RENDER", "new model: prewarm list cannot grow (12); model %d not prewarmed\n", item.id);
  m_prewarmWaiting.store(m_prewarm.count(), std::memory_order_release);
  return o;
}

// Moves the last item into the gap, so removal is cheap but the list order changes. An id that is
// not in the list is ignored, which covers models that cast no shadow.
void KtRnNewModelManager::removeItem(KtVector<KtRnVisibilityItem>& list, int32_t id) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i].id != id) continue;
    list[i] = list[list.count() - 1];
    list.remove(list.count() - 1);
    return;
  }
}

// Undoes create(): the list entries go first, since they point into the block, then the palettes,
// the GI user, the block and at last the pool slot.
void KtRnNewModelManager::destroy(KtRnRenderObject* object) {
  auto* o = static_cast<KtRnNewModel*>(object);
  for (uint32_t i = 0; i < m_items.count(); ++i) {
    if (m_items[i].id != o->m_itemId) continue;
    // Goes by the group in the item; an object without an item gave its group back in create().
    if (m_items[i].lodGroup >= 0 && m_lodGroups != nullptr) m_lodGroups->release(m_items[i].lodGroup);
    o->m_model->removeUser();
    removeItem(m_items, o->m_itemId);
    break;
  }
  removeItem(m_shadowCasters, o->m_itemId);
  // Stepping back after a removal makes the loop look at the element that moved into place. At
  // index 0 the unsigned i wraps and the loop's increment brings it back to 0.
  for (uint32_t i = 0; i < m_prewarm.count(); ++i)
    if (m_prewarm[i] == o->m_itemId) m_prewarm.remove(i--);
  m_prewarmWaiting.store(m_prewarm.count(), std::memory_order_release);
  for (float* palette : o->m_skin->palette) ktPoolFree(m_allocator, palette);
  if (o->m_gi != nullptr) o->m_gi->removeUser();
  ktPoolFree(m_allocator, o->m_block);
  o->~KtRnNewModel();
  (void)m_pool.deallocate(o);
}

// Queues a command for the frame's jobs. When it cannot be queued it is run and finished on the
// spot, because afterSubmit() finishes just the records in the list.
void KtRnNewModelManager::defer(KtRnNewModel& object, const KtRnCommandHeader* header, const void* payload) {
  KtRnDeferredCommand record = object.record(header->kind, header->entrySize, payload);
  if (m_deferred.count() < kDeferLimit && m_deferred.append(record) == 0) return;
  object.run(record);  // the list is full: this one runs here, on the render thread
  object.finish(record);
}

// Job entry: buffer 0 holds one run of records, which are executed in their sorted order. The
// count comes from the buffer's byte size.
void KtRnNewModelManager::commandJob(KtJob* job, void*) {
  KtJobBuffer buffer;
  if (job->getBuffer(0, &buffer) != 0) return;
  auto* records = reinterpret_cast<KtRnDeferredCommand*>(buffer.address);
  const uint32_t count = buffer.size() / uint32_t(sizeof(KtRnDeferredCommand));
  for (uint32_t i = 0; i < count; ++i) records[i].object->run(records[i]);
}

void KtRnNewModelManager::scheduleFrameJobs() {
  scheduleCommands(m_jobSource != nullptr ? m_jobSource->currentBatch() : nullptr);
}

// Sorts the frame's commands by object, cuts them into at most kCommandJobs runs of similar byte
// size and adds one job per run. Without a command list, a job source or descriptors it runs
// everything here.
void KtRnNewModelManager::scheduleCommands(KtJobCommandList* jobs) {
  m_lastCommandJobs = 0;
  const uint32_t n = m_deferred.count();
  if (n == 0) return;
  KtRnDeferredCommand* records = &m_deferred[0];
  // one object's commands side by side, in their order, so that one job runs them all
  std::stable_sort(records, records + n, [](const KtRnDeferredCommand& a, const KtRnDeferredCommand& b) {
    // Items have distinct ids, so this groups by object; the stable sort keeps each object's own
    // commands in the order they were recorded.
    return a.object->itemId() < b.object->itemId();
  });
  KtJob* descriptors = nullptr;
  uint32_t first[kCommandJobs];
  uint32_t* length = m_runLengths;
  uint32_t runs = 0;
  uint64_t total = 0;
  for (uint32_t i = 0; i < n; ++i) total += records[i].size;
  const int64_t average = int64_t(total / kCommandJobs);
  // Runs end between objects, where stopping lands nearer the average than taking the next
  // object's commands too; the last run takes whatever remains.
  int64_t sum = 0;
  uint32_t start = 0;
  uint32_t i = 0;
  while (i < n) {
    const KtRnNewModel* object = records[i].object;
    for (; i < n && records[i].object == object; ++i) sum += records[i].size;
    int64_t next = 0;
    for (uint32_t k = i; k < n && records[k].object == records[i].object; ++k) next += records[k].size;
    // Distances from the average for ending here and for going on. With an average of 100 and a
    // sum of 80, a next object of 30 bytes gives 20 against 10 and is taken; one of 50 bytes gives
    // 20 against 30 and starts a new run.
    const int64_t stop = sum > average ? sum - average : average - sum;
    const int64_t take = sum + next > average ? sum + next - average : average - sum - next;
    if (i < n && (runs + 1 == kCommandJobs || take < stop)) continue;
    first[runs] = start;
    length[runs++] = i - start;
    start = i;
    sum = 0;
  }
  if (jobs != nullptr && m_jobSource != nullptr) descriptors = m_jobSource->allocateJobDescriptors(runs);
  if (descriptors == nullptr) {
    for (uint32_t i = 0; i < n; ++i) records[i].object->run(records[i]);  // no chain: in order, here
    m_lastCommandJobs = runs;
    return;
  }
  for (uint32_t r = 0; r < runs; ++r) {
    KtJobBuffer buffers[KtJob::kBufferCount] = {};
    buffers[0] = KtJobBuffer::make(3, records + first[r], length[r] * uint32_t(sizeof(KtRnDeferredCommand)));
    // A run whose buffers cannot be set is executed here, so its commands are not lost; the other
    // runs still go out as jobs.
    if (descriptors[r].setBuffers(buffers) != 0) {
      for (uint32_t i = first[r]; i < first[r] + length[r]; ++i) records[i].object->run(records[i]);
      continue;
    }
    (void)descriptors[r].setEntry(&commandJob);  // always 0
    jobs->addJob(&descriptors[r]);
  }
  m_lastCommandJobs = runs;
}

// Must not run before the frame's jobs are done: their buffers point into m_deferred, and finish()
// needs records that have been run.
void KtRnNewModelManager::afterSubmit() {
  for (KtRnDeferredCommand& record : m_deferred) record.object->finish(record);
  m_deferred.clear();
}

// Milliseconds from the installed clock if there is one, else from the steady clock.
uint64_t KtRnNewModelManager::now() const {
  if (m_clock != nullptr) return m_clock(m_clockUser);
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Writes the parameters and draw streams of all levels into one command buffer. When a command no
// longer fits, the stream is ended there and the rest of the model is left out.
uint32_t KtRnNewModelManager::buildPrewarm(const KtRnVisibilityItem& item, uint8_t* buffer, uint32_t capacity) const {
  KtRnRenderCommandWriter w{buffer, 0, capacity};
  const KtRnModelHeader& h = item.header;
  for (uint32_t l = 0; l < h.lodCount; ++l) {
    for (uint32_t j = 0; j < h.lods[l].entryCount; ++j) {
      const KtRnModelEntry& e = h.lods[l].first[j];
      if (!w.put(KtRnRenderOp::kSetInstanceParameters, item.parameters + e.parameterOffset(), e.parameterBytes()) ||
          !w.put(KtRnRenderOp::kSetState, 4))
        return w.end();
      for (uint32_t d = 0; d < e.drawCount(); ++d) {
        const KtRnModelDraw& draw = e.draws[d];
        for (uint32_t t = 0; t < draw.techniqueCount; ++t) {
          const KtRnTechniqueEntry& te = draw.techniques[t];
          if (!w.put(KtRnRenderOp::kCallOnce, te.program, te.programSize) ||
              !w.put(KtRnRenderOp::kCall, draw.stream, draw.streamSize))
            return w.end();
        }
      }
    }
  }
  return w.end();
}

// Without a buffer the waiting list stays untouched, so a later call tries again.
void KtRnNewModelManager::prewarm() {
  if (m_prewarm.count() == 0) return;
  auto* buffer = static_cast<uint8_t*>(m_allocator->allocateAligned(kPrewarmBufferSize, 16));
  if (buffer == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "new models: no prewarm buffer this frame");
    return;
  }
  const uint64_t started = now();
  while (m_prewarm.count() != 0) {
    // Takes ids from the end, so the newest models come first and removal moves nothing.
    const int32_t id = m_prewarm[m_prewarm.count() - 1];
    m_prewarm.remove(m_prewarm.count() - 1);
    m_prewarmWaiting.store(m_prewarm.count(), std::memory_order_release);
    for (const KtRnVisibilityItem& item : m_items) {
      if (item.id != id) continue;
      const uint32_t size = buildPrewarm(item, buffer, kPrewarmBufferSize);
      if (m_prewarmSink != nullptr) m_prewarmSink->execute(buffer, size);
      break;
    }
    // The time is checked after a model has been handled, so each call gets through at least one,
    // even if that one alone exceeds the budget.
    if (now() - started > kPrewarmBudgetMs) break;  // the rest goes on next frame
  }
  ktPoolFree(m_allocator, buffer);
}

void KtRnNewModelManager::appendStatistics(char* sink, uint32_t sinkCapacity) { m_pool.appendStatistics(sink, sinkCapacity); }
