// The render side of particles: budgets from the configuration, the particle block pool, the
// shared and command buffers, the double-buffered vertex and index buffers, the layer bits and
// the screen split per scene, the live effects and the instances left finishing.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_services.h"
#include "render/particles/kt_rn_particle_effect_object.h"
#include "render/particles/kt_rn_particle_resource_pack.h"
#include "render/particles/kt_rn_particle_template_cache.h"

#include <atomic>
#include <cstdint>

class KtConfigStore;
class KtGfx;
class KtGfxIndexBuffer;
class KtGfxMappedIndexBuffer;
class KtGfxMappedVertexBuffer;
class KtGfxVertexBuffer;
class KtRnParticleEffectInstance;
struct KtRnParticleKillCounts;

// Fixed-size blocks of 16 particles; the free offsets are a stack.
class KtRnParticleBlockPool {
public:
  // Check isReady: the stack and the memory come from allocator.
  KtRnParticleBlockPool(KtIAllocPool* allocator, uint32_t blockSize, uint32_t blockCount);
  ~KtRnParticleBlockPool();
  KtRnParticleBlockPool(const KtRnParticleBlockPool&) = delete;
  KtRnParticleBlockPool& operator=(const KtRnParticleBlockPool&) = delete;

  bool isReady() const { return m_memory != nullptr; }
  // Null when every block is taken.
  void* take();
  void give(void* block);
  uint32_t blockSize() const { return m_blockSize; }
  uint32_t blockCount() const { return m_blockCount; }
  uint32_t inUse() const { return m_inUse; }

private:
  KtIAllocPool* m_allocator;
  uint32_t m_blockSize, m_blockCount, m_inUse = 0;
  uint32_t* m_free = nullptr;
  uint8_t* m_memory = nullptr;
};

// A buffer handed out front to back by atomic bumps, reset each frame.
struct KtRnAtomicLinearBuffer {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  std::atomic<uint32_t> used{0};
  // bytes at a 16-byte boundary, null when they would pass the end.
  void* reserve(uint32_t bytes);
};

struct KtRnParticleView {
  KtMatrix4 view;
  uint32_t word = 0;
  uint32_t index = 0;
};

// Per stage (Kill, Sim, New, Vis, Fill): emitters per job at most, and the particle count that
// ends a job; Fill has no emitter limit.
struct KtRnParticleJobTable {
  uint32_t maxEmitters[5] = {};
  uint32_t minParticles[5] = {};
  uint32_t maxVisibleEmitters = 0;
};

struct KtRnParticleLimits {
  uint32_t maxEffects = 128, maxEmitters = 64, updateJobCount = 32, updateCommandCount = 128;
  uint32_t updateWorkspaceSize = 32768, maxParticles = 8192, maxParticlesCreated = 4096;
  uint32_t sharedBufferSize = 1048576, scbBufferSize = 0, particleBlockSize = 768, particleBlockCount = 800;
  uint32_t screenSplits = 4, maxCostPerVertex = 24, vertexBufferSize = 0, indexBufferSize = 0;
  KtRnParticleJobTable simple, advanced;
};

// The counters of the particle statistics page.
struct KtRnParticleStatistics {
  uint32_t liveSimple = 0;
  uint32_t liveAdvanced = 0;
  uint32_t removedThisFrame = 0;
  uint32_t aliveTotal = 0;
};

// An instance released while its particles still live; its owner hears of removal and moves.
struct KtRnFinishingEntry {
  using Removed = void (*)(void* owner, uint32_t index);
  using Moved = void (*)(void* owner, uint32_t from, uint32_t to);
  KtRnParticleEffectInstance* instance = nullptr;
  void* owner = nullptr;
  Removed removed = nullptr;
  Moved moved = nullptr;
};

class KtRnParticlePlugin final : public KtRnPlugin {
public:
  // Reads the budgets (config may be null: the defaults hold), builds the pools and buffers and
  // registers itself and the effect objects' factory (for effectType) with services. A failed
  // allocation reports 12 and leaves that piece null.
  KtRnParticlePlugin(KtRnServices& services, KtRnResourceRegistry* lookup, KtGfx* device, KtRenderNameTables* names,
                     KtConfigStore* config, KtIAllocPool* allocator, const KtObjectTypeInfo* effectType);
  ~KtRnParticlePlugin() override;
  KtRnParticlePlugin(const KtRnParticlePlugin&) = delete;
  KtRnParticlePlugin& operator=(const KtRnParticlePlugin&) = delete;

  // "pfxScreen" and the player layers again, each time the renderer fills its tables.
  void registerNames(KtRenderNameTables& names) override;
  // Device buffers "vfx_ib%d" and "vfx_vb%d" for both pairs, and the "main" and "pfxScreen" bits.
  [[nodiscard]] KtErrorCode start() override;
  // Releases the device buffers that exist.
  [[nodiscard]] KtErrorCode stop() override;

  // Split value and main layer bits of the scene about to be drawn; 88 for an unknown scene
  // (split 1, "main").
  [[nodiscard]] KtErrorCode setScene(const char* scene);
  // Room for count views (a larger array when needed, contents not kept); the count back to 0.
  [[nodiscard]] KtErrorCode reserveViews(uint32_t count);
  void addView(uint32_t index, const KtMatrix4& view, uint32_t word);
  // Takes the next buffer pair (0, 1, 0, ...) and maps it.
  void beginFrame();
  // Unmaps the pair and frees the finishing instances whose particles are gone.
  void endFrame();

  [[nodiscard]] KtErrorCode registerPackFactory(KtRnResourceKindRegistry& registry) {
    return registry.registerKind(&m_packFactory);
  }
  [[nodiscard]] KtErrorCode unregisterPackFactory(KtRnResourceKindRegistry& registry) {
    return registry.unregisterKind(&m_packFactory);
  }

  // A new instance of the effect (name lower-cased) of pack id, in the effect table; null with
  // 2 or 22 for an unknown pack or effect, 12 past maxEffects or maxEmitters.
  KtRnParticleEffectInstance* createEffect(uint64_t pack, const char* name);
  KtRnParticleEffectInstance* createEffectById(uint64_t pack, uint32_t effectId);
  void destroyEffect(KtRnParticleEffectInstance* instance);
  // Keeps an instance with live particles until they are gone: its entry index. When the list
  // cannot grow the instance is killed and destroyed at once: -1 with 12.
  int32_t addFinishingInstance(KtRnParticleEffectInstance* instance, void* owner, KtRnFinishingEntry::Removed removed,
                               KtRnFinishingEntry::Moved moved);
  // Destroys the entry's instance; the last entry takes its place and its owner is told.
  void removeFinishing(uint32_t index);
  KtRnFinishingEntry& finishing(uint32_t index) { return m_finishing[index]; }
  uint32_t finishingCount() const { return m_finishing.count(); }
  // Books what a kill removed.
  void bookKill(const KtRnParticleKillCounts& counts);

  const KtRnParticleLimits& limits() const { return m_limits; }
  uint32_t splitValue() const { return m_split; }
  uint32_t particleLayerMask() const { return m_layerMask; }
  uint32_t screenLayerBit() const { return m_screenBit; }
  uint32_t playerBit(uint32_t player) const { return player < 4 ? m_playerBits[player] : 0; }
  uint32_t viewCapacity() const { return m_viewCapacity; }
  uint32_t viewCount() const { return m_viewCount; }
  const KtRnParticleView* views() const { return m_views; }
  uint32_t currentPair() const { return m_pair; }
  KtRnParticleBlockPool* blockPool() const { return m_blocks; }
  const KtRnAtomicLinearBuffer& sharedBuffer() const { return m_shared; }
  const KtRnAtomicLinearBuffer& commandBuffer() const { return m_commands; }
  uint32_t effectCount() const { return m_effects.count(); }
  uint32_t emittersInUse() const { return m_emittersInUse; }
  KtRnParticleTemplateCache& templates() { return m_cache; }
  const KtRnParticleStatistics& statistics() const { return m_statistics; }
  KtIAllocPool* allocator() const { return m_allocator; }
  bool hasBuffers() const;

private:
  void readLimits(KtConfigStore* config);
  void readBufferLimits();
  void findPlayerBits(KtRenderNameTables& names);
  void allocateBuffer(KtRnAtomicLinearBuffer& buffer, uint32_t size);
  KtRnParticleEffectInstance* adopt(KtRnParticleEffectTemplate* effect);

  KtRnServices& m_services;
  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  KtConfigStore* m_config;
  KtRenderNameTables* m_names;
  KtRnParticlePackFactory m_packFactory;
  KtRnParticleTemplateCache m_cache;
  KtRnParticleEffectObjectFactory m_objectFactory;
  const KtObjectTypeInfo* m_effectType;
  bool m_factoryRegistered = false;
  KtRnParticleLimits m_limits;
  KtVector<KtRnParticleEffectInstance*> m_effects;
  KtVector<KtRnFinishingEntry> m_finishing;
  uint32_t m_emittersInUse = 0;
  uint32_t m_split = 1;
  uint32_t m_viewCapacity = 0, m_viewCount = 0;
  KtRnParticleView* m_views = nullptr;
  KtRnAtomicLinearBuffer m_shared, m_commands;
  KtRnParticleBlockPool* m_blocks = nullptr;
  KtGfxIndexBuffer* m_indexBuffers[2] = {};
  KtGfxVertexBuffer* m_vertexBuffers[2] = {};
  uint32_t m_pair = 0, m_nextPair = 0;
  KtGfxMappedIndexBuffer* m_mappedIndex = nullptr;
  KtGfxMappedVertexBuffer* m_mappedVertex = nullptr;
  KtRnAtomicLinearBuffer m_indexData, m_vertexData;
  uint32_t m_playerBits[4] = {};
  uint32_t m_layerMask = 0, m_screenBit = 0;
  KtRnParticleStatistics m_statistics;
};
