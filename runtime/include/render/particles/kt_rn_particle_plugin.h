// The render side of particles: budgets from the configuration, the particle block pool, the
// shared and command buffers, the double-buffered vertex and index buffers, the layer bits and
// the screen split per scene, the live effects and the instances left finishing.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/jobs/kt_job.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_services.h"
#include "render/particles/kt_rn_particle_data.h"
#include "render/particles/kt_rn_particle_effect_object.h"
#include "render/particles/kt_rn_particle_resource_pack.h"
#include "render/particles/kt_rn_particle_template_cache.h"

#include <atomic>
#include <cstdint>

class KtConfigStore;
class KtGfx;
class KtGfxBlendState;
class KtGfxDepthStencilState;
class KtGfxIndexBuffer;
class KtGfxMappedIndexBuffer;
class KtGfxMappedVertexBuffer;
class KtGfxVertexBuffer;
class KtIJobChain;
class KtJobExecutor;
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

// Per stage (Kill, Sim, New, Vis, Fill): its job entry, emitters per job at most, and the
// particle count that ends a job; Fill has no emitter limit.
struct KtRnParticleJobTable {
  enum Stage : uint32_t { kKill, kSim, kNew, kVis, kFill };
  KtJobEntry entries[5] = {};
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
  uint32_t createdThisFrame = 0;
  uint32_t simpleEmitters = 0, advancedEmitters = 0;
  uint32_t finishing = 0;
  uint32_t blocksInUse = 0;
  uint32_t jobs = 0;      // dispatched this frame
  uint32_t drawn = 0;     // draw records this frame
  uint32_t vertexBytes = 0, indexBytes = 0;
};

// A run of a stage list that one job takes.
struct KtRnParticleJobGroup {
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t particles = 0;
};

// One kind's jobs of a stage: its runs and what they share.
struct KtRnParticleStageJobs {
  const KtRnParticleJobGroup* groups = nullptr;
  uint32_t count = 0;
  const void* shared = nullptr;
  uint32_t kind = 0;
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

// A render-side plug-in and a frame participant: each frame the renderer's view count starts
// the particle frame, every view is culled and filled, and the buffers are unmapped before the
// scenes are drawn.
class KtRnParticlePlugin final : public KtRnPlugin, public KtRnFrameParticipant {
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
  // Device buffers "vfx_ib%d" and "vfx_vb%d" for both pairs, the two draw states, and the "main"
  // and "pfxScreen" bits.
  [[nodiscard]] KtErrorCode start() override;
  // Releases the draw states, then the device buffers that exist.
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
  void endFrame() override;
  // The renderer's frame: the step the next frame advances by (game time).
  void setFrameTime(float dt) { m_frameDt = dt; }
  // Maps the pair, runs the update and the draw lists; then each view's Vis and Fill.
  void setViewCount(uint32_t viewCount, uint32_t viewpointCount) override;
  void submitVisibility(const KtRnVisibilityRequest& request) override;

  // A stage with fewer particles than this runs its jobs on the calling thread: waking the
  // chain's threads and waiting for them costs about what simulating these many takes.
  static constexpr uint32_t kInlineParticles = 2048;

  // The chain the stages' jobs run on (the worker map's "particles"); null: an inline one of its
  // own. The grouping is the same either way, and small stages run inline whatever the chain.
  [[nodiscard]] KtErrorCode setJobChain(KtIJobChain* chain);
  // Stages with fewer particles run inline (kInlineParticles unless set; 0 sends every stage to
  // the chain).
  void setInlineParticles(uint32_t particles) { m_inlineParticles = particles; }
  KtIJobChain* jobChain() const { return m_chain; }
  // The frame's update: timelines, finishing instances retired, then the Kill, Sim and New stages.
  // dt 0 runs nothing.
  void update(float dt);
  // The frame's draw lists from the drawable emitters.
  void prepareDraw();
  // The Vis jobs of one view; records for Fill. 12 when a buffer filled.
  [[nodiscard]] KtErrorCode drawView(const KtRnParticleViewContext& view);
  // The Fill jobs over the records made since the last Fill, into the mapped buffers.
  void dispatchFill();
  // Unmaps the pair, as the device wants before it draws from it.
  void unmapBuffers();
  // Cuts a stage list into jobs: a run ends at minParticles particles or maxEmitters emitters (0:
  // no limit); a run that ended with no particle is dropped.
  static uint32_t groupRuns(const uint32_t* counts, uint32_t n, uint32_t maxEmitters, uint32_t minParticles,
                            KtRnParticleJobGroup* out, uint32_t capacity);
  // The item's stream: the technique programs for the view's layers around the emitter's list,
  // or just the end opcode when the view has none of the material's techniques.
  static uint32_t recordEmitterDraw(const KtRnTechniqueSnapshot& techniques, const struct KtRnCommandBlock* stateLists,
                                    uint32_t viewTechniques, uint32_t viewLayers, uint8_t* commandList, uint32_t commandSize,
                                    uint32_t* out, uint32_t capacityWords);
  // The Sim and Vis entries of the simple and the advanced job table.
  static void simulateSimpleJob(KtJob* job, void* workspace);
  static void simulateAdvancedJob(KtJob* job, void* workspace);
  static void visibilitySimpleJob(KtJob* job, void* workspace);
  static void visibilityAdvancedJob(KtJob* job, void* workspace);
  // The records Vis made this frame, for tests and the statistics.
  uint32_t drawRecordCount() const;
  KtRnParticleDrawRecord* drawRecord(uint32_t i) const { return m_records[i]; }
  const KtRnAtomicLinearBuffer& vertexData() const { return m_vertexData; }
  const KtRnAtomicLinearBuffer& indexData() const { return m_indexData; }
  // The effects in their list order.
  KtRnParticleEffectInstance* effect(uint32_t i) const { return m_effects[i]; }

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
  // A new instance of a template of the caller's own (the live editor's preview), which the
  // template's release then frees; null with 12 as above.
  KtRnParticleEffectInstance* createEffectOf(KtRnParticleEffectTemplate* effect) { return adopt(effect); }
  void destroyEffect(KtRnParticleEffectInstance* instance);
  // Keeps an instance with live particles until they are gone: its entry index. When the list
  // cannot grow the instance is killed and destroyed at once: -1 with 12.
  int32_t addFinishingInstance(KtRnParticleEffectInstance* instance, void* owner, KtRnFinishingEntry::Removed removed,
                               KtRnFinishingEntry::Moved moved);
  // Destroys the entry's instance; the later entries move down one place and each owner is told
  // its entry's new index.
  void removeFinishing(uint32_t index);
  KtRnFinishingEntry& finishing(uint32_t index) { return m_finishing[index]; }
  uint32_t finishingCount() const { return m_finishing.count(); }
  // Books what a kill removed.
  void bookKill(const KtRnParticleKillCounts& counts);
  // Every instance bound to from is killed, bound to to and started again where it was playing,
  // with its own transform; the emitters in use follow. How many stayed on from (past
  // maxEmitters, or without memory: 12).
  uint32_t rebindEffects(KtRnParticleEffectTemplate* from, KtRnParticleEffectTemplate* to);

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
  // The draw states: depth tested without writes, and additive blending.
  KtGfxDepthStencilState* depthState() const { return m_depthState; }
  KtGfxBlendState* blendState() const { return m_blendState; }

private:
  void readLimits(KtConfigStore* config);
  void readBufferLimits();
  void findPlayerBits(KtRenderNameTables& names);
  void allocateBuffer(KtRnAtomicLinearBuffer& buffer, uint32_t size);
  KtRnParticleEffectInstance* adopt(KtRnParticleEffectTemplate* effect);
  void retireFinishing();
  void gather(bool births);
  void runStage(uint32_t stage);
  [[nodiscard]] KtErrorCode dispatch(uint32_t stage, const KtRnParticleStageJobs* kinds, uint32_t kindCount);
  void bookCompaction();
  void countBirths(float dt);
  void setJobEntries();
  void allocateFrameLists();
  void freeFrameLists();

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
  KtGfxDepthStencilState* m_depthState = nullptr;
  KtGfxBlendState* m_blendState = nullptr;
  KtGfxIndexBuffer* m_indexBuffers[2] = {};
  KtGfxVertexBuffer* m_vertexBuffers[2] = {};
  uint32_t m_pair = 0, m_nextPair = 0;
  KtGfxMappedIndexBuffer* m_mappedIndex = nullptr;
  KtGfxMappedVertexBuffer* m_mappedVertex = nullptr;
  KtRnAtomicLinearBuffer m_indexData, m_vertexData;
  uint32_t m_playerBits[4] = {};
  uint32_t m_layerMask = 0, m_screenBit = 0;
  KtRnParticleStatistics m_statistics;
  KtIJobChain* m_chain = nullptr;
  KtJobExecutor* m_ownChain = nullptr;
  uint32_t m_inlineParticles = kInlineParticles;
  KtRnDisplayListBuffer m_batch;
  // Stage lists by kind (0 simple, 1 advanced): emitter, definition in force, then per emitter
  // the stage's count (live particles, births) and Kill's result.
  KtRnParticleEmitterInstance** m_stageEmitters[2] = {};
  const void** m_stageDefs[2] = {};
  uint32_t* m_stageCounts[2] = {};
  uint32_t* m_stageResults[2] = {};
  uint32_t m_stageCount[2] = {};
  KtRnParticleJobGroup* m_groups = nullptr;  // m_groupCapacity for each kind
  uint32_t m_groupCapacity = 0;
  float m_dt = 0.0f;
  float m_frameDt = 0.0f;
  uint32_t m_filled = 0;  // records given to Fill this frame
  uint32_t m_framesViews = 0, m_viewsSeen = 0;
  bool m_participant = false;
  uint32_t m_lcg[2] = {0x1234u, 0x5678u};
  // Draw lists: simple main, simple screen, advanced main, advanced screen.
  KtRnParticleVisEntry* m_drawLists[4] = {};
  uint32_t m_drawCount[4] = {};
  KtRnParticleDrawRecord** m_records = nullptr;
  uint32_t* m_recordCosts = nullptr;
  uint32_t m_recordCapacity = 0;
  std::atomic<uint32_t> m_recordCount{0};
};
