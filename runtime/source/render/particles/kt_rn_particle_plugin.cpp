// The particle plug-in's budgets, pools, buffers, layer bits, screen splits and views.
#include "render/particles/kt_rn_particle_plugin.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job_executor.h"
#include "base/text/kt_hash.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_name_tables.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The order matters: readJobTable uses the position as the index into maxEmitters and
// minParticles, and the first four names alone get an emitter limit, so "Fill" has to stay last.
const char* const kStages[5] = {"Kill", "Sim", "New", "Vis", "Fill"};

// The caller puts the default into value first, because value goes to getUnsigned both as the
// result and as the fallback. Without a config store it is left as it was.
void readKey(KtConfigStore* config, const char* key, uint32_t& value) {
  if (config != nullptr) (void)config->getUnsigned(key, value, value);  // missing or bad: the default stays
}

// Key names are put together from kind and stage: "simple" with "Kill" gives
// Renderer.PFX.Job.simpleKillMaxEmitters and Renderer.PFX.Job.simpleKillMinParticles. Each entry
// gets its default before its key is read, so the table is complete even without a config store.
void readJobTable(KtConfigStore* config, const char* kind, KtRnParticleJobTable& table) {
  char key[96];
  for (uint32_t s = 0; s < 5; ++s) {
    if (s < 4) {
      table.maxEmitters[s] = 32;
      std::snprintf(key, sizeof(key), "Renderer.PFX.Job.%s%sMaxEmitters", kind, kStages[s]);
      readKey(config, key, table.maxEmitters[s]);
    }
    table.minParticles[s] = 64;
    std::snprintf(key, sizeof(key), "Renderer.PFX.Job.%s%sMinParticles", kind, kStages[s]);
    readKey(config, key, table.minParticles[s]);
  }
  table.maxVisibleEmitters = 512;
  std::snprintf(key, sizeof(key), "Renderer.PFX.%sMaxVisibleEmitters", kind);
  readKey(config, key, table.maxVisibleEmitters);
}

} // namespace

// The pool is one piece of memory cut into equal blocks, plus a list of byte offsets into it.
// Sizes it cannot handle return before anything is allocated, and a pool without memory hands out
// nothing.
KtRnParticleBlockPool::KtRnParticleBlockPool(KtIAllocPool* allocator, uint32_t blockSize, uint32_t blockCount)
    : m_allocator(allocator), m_blockSize(blockSize), m_blockCount(blockCount) {
  // The product is taken in 64 bits, since 65536 blocks of 65536 bytes would come out as 0 in 32.
  // The offsets are stored as 32-bit numbers, and the limit on blockCount keeps 4 * blockCount
  // below from wrapping.
  const uint64_t bytes = uint64_t(blockSize) * blockCount;
  if (blockCount == 0 || blockSize == 0 || bytes > 0xFFFFFFF0u || blockCount > 0x3FFFFFFFu) return;
  m_free = static_cast<uint32_t*>(allocator->allocateAligned(4 * blockCount, 16));
  m_memory = m_free != nullptr ? static_cast<uint8_t*>(allocator->allocateAligned(uint32_t(bytes), 16)) : nullptr;
  // When the list was allocated but the blocks were not, the list stays in m_free and the
  // destructor frees it.
  if (m_memory == nullptr) return;
  // With blocks of 1024 bytes the list starts 0, 1024, 2048, so a new pool hands out its blocks in
  // address order.
  for (uint32_t i = 0; i < blockCount; ++i) m_free[i] = i * blockSize;
}

KtRnParticleBlockPool::~KtRnParticleBlockPool() {
  ktPoolFree(m_allocator, m_memory);
  ktPoolFree(m_allocator, m_free);
}

// m_free works as a stack: the entries below m_inUse are spent, the ones from m_inUse on are free
// offsets. Taking a block reads one entry and moves past it, so no search is needed, and a full
// pool gives null.
void* KtRnParticleBlockPool::take() {
  if (m_memory == nullptr || m_inUse == m_blockCount) return nullptr;
  return m_memory + m_free[m_inUse++];
}

// Blocks may come back in any order, as the offset simply overwrites the last spent entry. After
// taking offsets 0 and 1024, giving back 0 sets m_inUse to 1 and m_free[1] to 0, so the next take
// returns offset 0 again. The block must come from this pool and be given back once.
void KtRnParticleBlockPool::give(void* block) {
  if (block == nullptr || m_inUse == 0) return;
  m_free[--m_inUse] = uint32_t(static_cast<uint8_t*>(block) - m_memory);
}

// Several threads may reserve at once: each tries to move used forward with a compare-exchange,
// and a loser starts over from the value the winner left. A request that does not fit returns null
// and leaves used alone, so a smaller one can still succeed.
void* KtRnAtomicLinearBuffer::reserve(uint32_t bytes) {
  // A request for 20 bytes is rounded to 32. With used at 36 it starts at 48, and used becomes 80.
  const uint32_t rounded = (bytes + 15u) & ~15u;
  // Relaxed order is enough to keep the claimed ranges apart. It does not make the bytes written
  // into them visible to another thread; that needs synchronisation elsewhere, such as waiting for
  // the jobs.
  uint32_t at = used.load(std::memory_order_relaxed), start;
  do {
    start = (at + 15u) & ~15u;  // jobs bump by words: realign
    // The first two tests catch a rounding that wrapped past 32 bits. The last one subtracts
    // instead of adding, so the comparison itself cannot overflow once start is known to be at
    // most size.
    if (rounded < bytes || start < at || start > size || rounded > size - start) return nullptr;
  } while (!used.compare_exchange_weak(at, start + rounded, std::memory_order_relaxed));
  return base + start;
}

// The limits are read before the block pool, the effect list and the shared and command buffers
// are made, because those are sized from them. A failed step is reported and construction goes on,
// so the plug-in can exist without a block pool or a buffer. Device objects are not made here but
// in start.
KtRnParticlePlugin::KtRnParticlePlugin(KtRnServices& services, KtRnResourceRegistry* lookup, KtGfx* device,
                                       KtRenderNameTables* names, KtConfigStore* config, KtIAllocPool* allocator,
                                       const KtObjectTypeInfo* effectType)
    : m_services(services), m_allocator(allocator != nullptr ? allocator : services.getAllocator()), m_device(device),
      m_config(config), m_names(names), m_cache(m_allocator, lookup), m_objectFactory(*this, m_allocator),
      m_effectType(effectType), m_effects(m_allocator), m_finishing(m_allocator) {
  if (m_finishing.setCapacity(32, KtVector<KtRnFinishingEntry>::kUnbounded) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for the finishing list");
  (void)services.addPlugin(this);
  // The two results are kept so that the destructor undoes just the registrations that succeeded.
  m_participant = services.addFrameParticipant(this) == 0;
  m_factoryRegistered = effectType != nullptr && services.registerFactory(effectType, &m_objectFactory) == 0;
  readLimits(config);
  setJobEntries();
  allocateFrameLists();
  (void)setJobChain(nullptr);  // inline until the renderer hands over the "particles" chain
  m_blocks = ktPoolNew<KtRnParticleBlockPool>(m_allocator, m_allocator, m_limits.particleBlockSize,
                                              m_limits.particleBlockCount);
  // A pool object that could not get its memory is deleted again, so m_blocks is either a ready
  // pool or null and later code needs no third case.
  if (m_blocks != nullptr && !m_blocks->isReady()) {
    ktPoolDelete(m_allocator, m_blocks);
    m_blocks = nullptr;
  }
  if (m_blocks == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "particles: no particle block pool");
  if (m_effects.setCapacity(m_limits.maxEffects, KtVector<KtRnParticleEffectInstance*>::kUnbounded) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for %u effects", m_limits.maxEffects);
  (void)reserveViews(32);
  if (m_names != nullptr) registerNames(*m_names);
  allocateBuffer(m_shared, m_limits.sharedBufferSize);
  allocateBuffer(m_commands, m_limits.scbBufferSize);
}

// Finishing entries go first, so their owners are told through the removed callback, then the
// remaining effects from the back, where no other entry has to move. The device buffers and states
// are released by stop, not here.
KtRnParticlePlugin::~KtRnParticlePlugin() {
  if (m_factoryRegistered) m_services.unregisterFactory(&m_objectFactory);
  (void)m_services.removePlugin(this);
  if (m_participant) (void)m_services.removeFrameParticipant(this);
  ktPoolFree(m_allocator, m_views);
  ktPoolFree(m_allocator, m_commands.base);
  ktPoolFree(m_allocator, m_shared.base);
  while (m_finishing.count() != 0) removeFinishing(m_finishing.count() - 1);
  while (m_effects.count() != 0) destroyEffect(m_effects[m_effects.count() - 1]);
  // Each adopted instance was handed this pool, so it is deleted after the last instance is gone.
  ktPoolDelete(m_allocator, m_blocks);
  m_batch.release();
  if (m_ownChain != nullptr) ktPoolDelete(m_allocator, m_ownChain);
  freeFrameLists();
}

// A limit keeps the value it already has in m_limits unless the config store holds its key. Values
// derived from other limits are worked out after the loop, when those are final.
void KtRnParticlePlugin::readLimits(KtConfigStore* config) {
  KtRnParticleLimits& l = m_limits;
  const struct {
    const char* key;
    uint32_t* value;
  } keys[] = {
      {"Renderer.PFX.maxEffects", &l.maxEffects},
      {"Renderer.PFX.maxEmitters", &l.maxEmitters},
      {"Renderer.PFX.updateJobCount", &l.updateJobCount},
      {"Renderer.PFX.updateCommandCount", &l.updateCommandCount},
      {"Renderer.PFX.updateWorkspaceSize", &l.updateWorkspaceSize},
      {"Renderer.PFX.maxParticles", &l.maxParticles},
      {"Renderer.PFX.maxParticlesCreated", &l.maxParticlesCreated},
      {"Renderer.PFX.sharedBufferSize", &l.sharedBufferSize},
      {"Renderer.PFX.particleBlockSize", &l.particleBlockSize},
      {"Renderer.PFX.particleBlockCount", &l.particleBlockCount},
  };
  for (const auto& k : keys) readKey(config, k.key, *k.value);
  // every stage writes 16 particles into a block, so a smaller one would run into the next
  constexpr uint32_t kLeastBlock = kRnParticlesPerBlock * sizeof(KtRnAdvancedParticle);
  if (l.particleBlockSize < kLeastBlock) {
    KtLog::outputArgs("RENDER", "particles: Renderer.PFX.particleBlockSize %u holds no 16 particles; %u used\n",
                      l.particleBlockSize, kLeastBlock);
    l.particleBlockSize = kLeastBlock;
  }
  // The default follows maxEmitters as just read, so 1000 emitters give 64000 bytes, and the key
  // is read afterwards so that an explicit size replaces the derived one.
  l.scbBufferSize = l.maxEmitters * 64;
  readKey(config, "Renderer.PFX.scbBufferSize", l.scbBufferSize);
  readJobTable(config, "simple", l.simple);
  readJobTable(config, "advanced", l.advanced);
  readBufferLimits();
}

// The constructor calls this through readLimits and start calls it again, so a setting changed in
// between still counts when the device buffers are sized.
void KtRnParticlePlugin::readBufferLimits() {
  KtRnParticleLimits& l = m_limits;
  readKey(m_config, "Renderer.screenSplits", l.screenSplits);
  readKey(m_config, "Renderer.PFX.maxCostPerVertex", l.maxCostPerVertex);
  // With 1000 particles, 2 screen splits and a cost of 10 per vertex this gives 1000 * 2 * 10 * 4
  // = 80000 vertex bytes, and the next line gives 1000 * 2 * 12 = 24000 index bytes.
  l.vertexBufferSize = l.maxParticles * l.screenSplits * l.maxCostPerVertex * 4;
  l.indexBufferSize = l.maxParticles * l.screenSplits * 12;
  // Read last, so that explicit buffer sizes win over the computed ones.
  readKey(m_config, "Renderer.PFX.vertexBufferSize", l.vertexBufferSize);
  readKey(m_config, "Renderer.PFX.indexBufferSize", l.indexBufferSize);
}

// Each player's layer, found or registered; a full table leaves that player's bit 0.
void KtRnParticlePlugin::findPlayerBits(KtRenderNameTables& names) {
  // The position in this list is the index into m_playerBits, so the order must not change.
  const char* const players[4] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};
  for (uint32_t p = 0; p < 4; ++p) {
    (void)names.registerLayer(players[p]);
    m_playerBits[p] = names.getLayerMask(players[p]);
  }
}

// Runs in the constructor, so the layers are registered before start looks up the mask of
// "pfxScreen".
void KtRnParticlePlugin::registerNames(KtRenderNameTables& names) {
  (void)names.registerLayer("pfxScreen");
  findPlayerBits(names);
}

// A size of 0 means no buffer and is no error. A failed allocation is reported and also leaves the
// size at 0, which makes reserve return null instead of handing out a range.
void KtRnParticlePlugin::allocateBuffer(KtRnAtomicLinearBuffer& buffer, uint32_t size) {
  buffer.used.store(0);
  buffer.base = size != 0 ? static_cast<uint8_t*>(m_allocator->allocateAligned(size, 16)) : nullptr;
  buffer.size = buffer.base != nullptr ? size : 0;
  if (size != 0 && buffer.base == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "particles: no %u-byte buffer", size);
}

// All four are needed, because beginFrame switches between the two pairs and would otherwise find
// every second frame without a buffer.
bool KtRnParticlePlugin::hasBuffers() const {
  return m_indexBuffers[0] != nullptr && m_indexBuffers[1] != nullptr && m_vertexBuffers[0] != nullptr &&
         m_vertexBuffers[1] != nullptr;
}

// Makes two pairs of index and vertex buffers, the render states and the layer masks. The buffers
// alone decide the result. After a failure the objects that were made stay in their members, where
// stop finds and destroys them.
KtErrorCode KtRnParticlePlugin::start() {
  readBufferLimits();
  KT_FAIL_IF(m_device == nullptr, KtErr::kMissingObject, "particles: no device for the particle buffers");
  char name[16];
  for (uint32_t i = 0; i < 2; ++i) {
    KtGfxIndexBufferDesc index;
    std::snprintf(name, sizeof(name), "vfx_ib%u", i);
    // The name serves to derive a stable 64-bit id, stored as its low and high halves. It differs
    // per buffer kind and index, so the ids do too, and the name buffer can be reused for the
    // vertex buffer below.
    const uint64_t indexId = KtHash::md5Id64(name);
    index.reserved0 = uint32_t(indexId);
    index.reserved1 = uint32_t(indexId >> 32);
    index.byteSize = m_limits.indexBufferSize;
    index.indexFormat = 1;
    index.flags = 1;
    m_indexBuffers[i] = m_device->createIndexBuffer(&index, nullptr);
    KtGfxVertexBufferDesc vertex;
    std::snprintf(name, sizeof(name), "vfx_vb%u", i);
    const uint64_t vertexId = KtHash::md5Id64(name);
    vertex.reserved0 = uint32_t(vertexId);
    vertex.reserved1 = uint32_t(vertexId >> 32);
    vertex.byteSize = m_limits.vertexBufferSize;
    vertex.flags = 1;
    m_vertexBuffers[i] = m_device->createVertexBuffer(&vertex, nullptr);
  }
  // {1, 1, 0, 0, 0}: depth tested (less or equal), not written, no stencil
  KtGfxDepthStencilDesc depth;
  depth.depthTest = 1;
  // Particles are tested against the scene's depth but leave no depth of their own, so they do not
  // hide one another whatever order they are drawn in.
  depth.depthWrite = 0;
  depth.depthCompare = kGfxCompareLessEqual;
  m_depthState = m_device->createDepthStencilState(&depth);
  // {0, 2, 2, 1, 2, 2, 1, 15}: one and one added, for colour and alpha alike, every channel written
  KtGfxBlendDesc blend;
  blend.blendEnable = 1;
  // The result is source plus destination, which does not depend on drawing order: 0.25 drawn over
  // 0.5 gives 0.75 either way round.
  blend.source = blend.destination = blend.alphaSource = blend.alphaDestination = kGfxBlendOne;
  blend.operation = blend.alphaOperation = kGfxOpAdd;
  blend.writeMask = 15;
  m_blendState = m_device->createBlendState(&blend);
  if (m_names != nullptr) {
    m_layerMask = m_names->getLayerMask("main");
    m_screenBit = m_names->getLayerMask("pfxScreen");
  }
  KtLog::outputArgs("RENDER",
                    "particles: %u effects, %u emitters, %u particles (%u a frame), %u blocks of %u bytes, "
                    "vertex buffers %u bytes, index buffers %u bytes, %u screen splits\n",
                    m_limits.maxEffects, m_limits.maxEmitters, m_limits.maxParticles, m_limits.maxParticlesCreated,
                    m_limits.particleBlockCount, m_limits.particleBlockSize, m_limits.vertexBufferSize,
                    m_limits.indexBufferSize, m_limits.screenSplits);
  return hasBuffers() ? 0 : KtError::setLast(KtErr::kNoMemory);
}

// Can be called twice or after a start that failed halfway, as each pointer is tested before it is
// destroyed and set to null afterwards.
KtErrorCode KtRnParticlePlugin::stop() {
  if (m_device == nullptr) return 0;
  // The mapping has to end before the buffers behind it are destroyed.
  if (m_mappedIndex != nullptr || m_mappedVertex != nullptr) unmapBuffers();
  if (m_depthState != nullptr) (void)m_device->destroyDepthStencilState(m_depthState);
  if (m_blendState != nullptr) (void)m_device->destroyBlendState(m_blendState);
  m_depthState = nullptr;
  m_blendState = nullptr;
  for (uint32_t i = 0; i < 2; ++i) {
    if (m_indexBuffers[i] != nullptr) (void)m_device->destroyIndexBuffer(m_indexBuffers[i]);
    if (m_vertexBuffers[i] != nullptr) (void)m_device->destroyVertexBuffer(m_vertexBuffers[i]);
    m_indexBuffers[i] = nullptr;
    m_vertexBuffers[i] = nullptr;
  }
  return 0;
}

// Chooses the number of screen splits and the layer mask from the scene's name. "split4" gives 4
// splits, "splith" and "splitv" give 2, and the "fe" scenes keep one split but use other layers.
KtErrorCode KtRnParticlePlugin::setScene(const char* scene) {
  const auto bit = [this](const char* layer) { return m_names != nullptr ? m_names->getLayerMask(layer) : 0u; };
  const auto is = [scene](const char* name) { return scene != nullptr && std::strcmp(scene, name) == 0; };
  // Set before the name is looked at, so an unknown or null scene returns an error yet leaves one
  // split and the main layer instead of the previous scene's values.
  m_split = 1;
  m_layerMask = bit("main");
  if (is("split4")) m_split = 4;
  else if (is("splith") || is("splitv")) m_split = 2;
  else if (is("fe") || is("fe_secondary")) m_layerMask = bit("FEmain") | bit("ui_3d");
  else if (!is("msaa") && !is("msaa_secondary"))
    return KT_FAIL(KtErr::kFailed, "particles: no screen split for scene '%s'", scene != nullptr ? scene : "");
  return 0;
}

// Starts a new list of views. The array is reused when it is large enough; otherwise it is
// replaced, and the old views are dropped rather than copied, since the count is already 0.
KtErrorCode KtRnParticlePlugin::reserveViews(uint32_t count) {
  m_viewCount = 0;
  if (count <= m_viewCapacity && m_views != nullptr) return 0;
  ktPoolFree(m_allocator, m_views);
  // Cleared before the new allocation, so that after a failure addView sees no capacity and drops
  // what it is given.
  m_viewCapacity = 0;
  const uint64_t bytes = uint64_t(sizeof(KtRnParticleView)) * count;  // never cut to 32 bits
  m_views = bytes <= 0xFFFFFFF0u ? static_cast<KtRnParticleView*>(m_allocator->allocateAligned(
                                       uint32_t(bytes), alignof(KtRnParticleView)))
                                 : nullptr;
  KT_FAIL_IF(m_views == nullptr, KtErr::kNoMemory, "particles: no room for %u views", count);
  // The allocator returns raw bytes, so the views are constructed in place before addView assigns
  // to them.
  for (uint32_t i = 0; i < count; ++i) new (m_views + i) KtRnParticleView();
  m_viewCapacity = count;
  return 0;
}

void KtRnParticlePlugin::addView(uint32_t index, const KtMatrix4& view, uint32_t word) {
  if (m_viewCount >= m_viewCapacity) return;  // the renderer reserves first; a stray view is dropped
  // Views are stored in the order of the calls; index is kept as given and need not match the
  // position in m_views.
  m_views[m_viewCount++] = {view, word, index};
}

// Switches to the other buffer pair, empties the per-frame linear buffers and maps the pair for
// writing until endFrame. Whatever was reserved from the shared and command buffers in the last
// frame is invalid from here on, so no job may still use it.
void KtRnParticlePlugin::beginFrame() {
  // The pairs alternate 0, 1, 0, 1, so the buffers filled in the last frame stay untouched while
  // the GPU may still be reading them.
  m_pair = m_nextPair;
  m_nextPair ^= 1u;
  m_statistics.removedThisFrame = 0;
  m_shared.used.store(0);
  m_commands.used.store(0);
  if (m_device == nullptr || !hasBuffers()) return;
  KtGfxMapRequest request;
  request.buffer = m_indexBuffers[m_pair];
  m_mappedIndex = m_device->mapIndexBuffer(&request);
  // The vertex buffer is not mapped either in this case. Both linear buffers keep the size 0 that
  // unmapBuffers gave them, so reservations fail for this frame.
  if (m_mappedIndex == nullptr) return;
  request.buffer = m_vertexBuffers[m_pair];
  m_mappedVertex = m_device->mapVertexBuffer(&request);
  m_indexData.base = static_cast<uint8_t*>(m_mappedIndex->getData());
  m_indexData.size = m_limits.indexBufferSize;
  m_indexData.used.exchange(0);
  // If just the vertex mapping failed, its size of 0 makes vertex reservations return null, while
  // the index buffer stays mapped and is unmapped in endFrame as usual.
  m_vertexData.base = m_mappedVertex != nullptr ? static_cast<uint8_t*>(m_mappedVertex->getData()) : nullptr;
  m_vertexData.size = m_mappedVertex != nullptr ? m_limits.vertexBufferSize : 0;
  m_vertexData.used.exchange(0);
}

// Takes the byte counts for the statistics first, because the loop at the end resets them. Either
// mapping may be missing.
void KtRnParticlePlugin::unmapBuffers() {
  m_statistics.vertexBytes = m_vertexData.used.load();
  m_statistics.indexBytes = m_indexData.used.load();
  if (m_device != nullptr && m_mappedIndex != nullptr) (void)m_device->unmapIndexBuffer(m_mappedIndex);
  if (m_device != nullptr && m_mappedVertex != nullptr) (void)m_device->unmapVertexBuffer(m_mappedVertex);
  m_mappedIndex = nullptr;
  m_mappedVertex = nullptr;
  // With size 0 a later reserve returns null, so nobody gets a pointer into memory that is no
  // longer mapped.
  for (KtRnAtomicLinearBuffer* mapped : {&m_indexData, &m_vertexData}) {
    mapped->base = nullptr;
    mapped->size = 0;
    mapped->used.store(0);
  }
}

void KtRnParticlePlugin::endFrame() {
  if (m_mappedIndex != nullptr || m_mappedVertex != nullptr) unmapBuffers();
  // Walks backwards because removing an entry moves the ones behind it down: taking out entry 2 of
  // 5 shifts 3 and 4, which have already been checked.
  for (uint32_t i = m_finishing.count(); i > 0; --i)
    if (m_finishing[i - 1].instance->liveParticles() == 0) removeFinishing(i - 1);
}

// Turns a template into an instance that is listed, counted and ready to take particle blocks. On
// failure it returns null, with the effect list and the emitter count as they were.
KtRnParticleEffectInstance* KtRnParticlePlugin::adopt(KtRnParticleEffectTemplate* effect) {
  if (effect == nullptr) return nullptr;  // the cache reported why
  // a template nobody binds goes again with the instance that failed to take it
  auto* instance = ktPoolNew<KtRnParticleEffectInstance>(m_allocator, m_allocator, effect);
  if (instance == nullptr) {
    // One user is added and removed so that the count falls back to 0, which is what lets an
    // unbound template go. A template with other users is left alone.
    if (effect->getUserCount() == 0) {
      effect->addUser();
      effect->removeUser();
    }
    (void)KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  const uint32_t emitters = effect->emitterCount();
  // The emitters in use are capped at the limit so that the subtraction cannot wrap. With a limit
  // of 100 and 90 in use, 10 more are accepted and 11 refused. The append comes last, so an
  // instance refused by any test is in no list and can simply be deleted.
  if (!instance->isReady() || m_effects.count() >= m_limits.maxEffects ||
      emitters > m_limits.maxEmitters - (m_emittersInUse < m_limits.maxEmitters ? m_emittersInUse : m_limits.maxEmitters) ||
      m_effects.append(instance) != 0) {
    ktPoolDelete(m_allocator, instance);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for an effect of %u emitters (%u effects, %u emitters in use)",
                  emitters, m_effects.count(), m_emittersInUse);
    return nullptr;
  }
  m_emittersInUse += emitters;
  instance->setIndex(m_effects.count() - 1);
  instance->setBlockPool(m_blocks);
  // Inverts the template's order list, which holds a slot for each position. An order of 2, 0, 1
  // gives emitter 2 the number 0, emitter 0 the number 1 and emitter 1 the number 2.
  for (uint32_t k = 0; k < emitters; ++k) {
    const uint32_t slot = effect->order()[k];
    if (slot < emitters) instance->emitter(slot).number = int32_t(k);
  }
  return instance;
}

KtRnParticleEffectInstance* KtRnParticlePlugin::createEffect(uint64_t pack, const char* name) {
  return adopt(m_cache.findByName(pack, name));
}

KtRnParticleEffectInstance* KtRnParticlePlugin::createEffectById(uint64_t pack, uint32_t effectId) {
  return adopt(m_cache.findById(pack, effectId));
}

// An instance that is not listed under its own index is deleted without touching the list or the
// emitter count. Another effect may change its index here, so indices must not be kept across this
// call.
void KtRnParticlePlugin::destroyEffect(KtRnParticleEffectInstance* instance) {
  if (instance == nullptr) return;
  const uint32_t index = instance->index();
  if (index < m_effects.count() && m_effects[index] == instance) {
    // the last entry takes the freed place and its index
    const uint32_t last = m_effects.count() - 1;
    // With 4 effects and index 1, entry 3 is copied to place 1 and place 3 is removed. If the
    // instance is itself the last one, it is copied onto itself and then removed.
    m_effects[index] = m_effects[last];
    m_effects[index]->setIndex(index);
    m_effects.remove(last);
    // This has to match what adopt or rebindEffects added, so it is read from the instance before
    // it is deleted.
    m_emittersInUse -= instance->emitterCount();
  }
  ktPoolDelete(m_allocator, instance);
}

// Takes over an instance that should play out; endFrame destroys it once it has no live particles.
// The returned index holds until moved reports another. On -1 the instance is already destroyed
// and the caller must forget it.
int32_t KtRnParticlePlugin::addFinishingInstance(KtRnParticleEffectInstance* instance, void* owner,
                                                 KtRnFinishingEntry::Removed removed, KtRnFinishingEntry::Moved moved) {
  if (m_finishing.append({instance, owner, removed, moved}) != 0) {
    // nobody could ever free it: its particles go now
    bookKill(instance->kill());
    destroyEffect(instance);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room to finish an effect; its particles are removed");
    return -1;
  }
  return int32_t(m_finishing.count() - 1);
}

void KtRnParticlePlugin::removeFinishing(uint32_t index) {
  if (index >= m_finishing.count()) return;
  // A copy, because remove puts another entry in this place while the instance is still needed
  // below.
  const KtRnFinishingEntry entry = m_finishing[index];
  // The owner is told while the entry is still in the list and the instance still exists.
  if (entry.removed != nullptr) entry.removed(entry.owner, index);
  m_finishing.remove(index);
  // every entry behind it moved down one place: each owner hears its new index
  for (uint32_t i = index; i < m_finishing.count(); ++i)
    if (m_finishing[i].moved != nullptr) m_finishing[i].moved(m_finishing[i].owner, i + 1, i);
  // Destroyed last, after the owners have been told about their new places.
  destroyEffect(entry.instance);
}

// Moves the effects that use one template over to another and returns how many kept the old one,
// so the caller can tell whether from is still in use.
uint32_t KtRnParticlePlugin::rebindEffects(KtRnParticleEffectTemplate* from, KtRnParticleEffectTemplate* to) {
  uint32_t kept = 0;
  for (KtRnParticleEffectInstance* instance : m_effects) {
    if (instance->getTemplate() != from) continue;
    const uint32_t before = from->emitterCount(), after = to->emitterCount();
    const uint32_t inUse = m_emittersInUse - before;
    // The effect's own emitters are taken out of the sum first. With a limit of 100, 95 in use and
    // a change from 10 to 12, 85 is compared with 88 and the change fits, leaving 97 in use. The
    // first test keeps the subtraction from wrapping.
    if (after > m_limits.maxEmitters || inUse > m_limits.maxEmitters - after) {
      ++kept;
      (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for an effect of %u emitters; it keeps its %u", after, before);
      continue;
    }
    // Read before kill, so that the state from before the change decides about the restart.
    const bool playing = instance->isPlaying();
    bookKill(instance->kill());
    if (instance->rebind(to) != 0) {
      ++kept;
      continue;
    }
    // Booked after rebind succeeded, as an effect that keeps its old template also keeps its old
    // emitter count.
    m_emittersInUse = inUse + after;
    if (playing) instance->start(true);
  }
  return kept;
}

// The live counts stop at 0 instead of wrapping: 3 live particles less 5 killed gives 0.
// removedThisFrame takes the full total and is reset by beginFrame.
void KtRnParticlePlugin::bookKill(const KtRnParticleKillCounts& counts) {
  KtRnParticleStatistics& s = m_statistics;
  const uint32_t total = counts.simple + counts.advanced;
  s.liveSimple -= counts.simple < s.liveSimple ? counts.simple : s.liveSimple;
  s.liveAdvanced -= counts.advanced < s.liveAdvanced ? counts.advanced : s.liveAdvanced;
  s.removedThisFrame += total;
  s.aliveTotal -= total < s.aliveTotal ? total : s.aliveTotal;
}
