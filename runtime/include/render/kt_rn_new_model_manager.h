// The render-side owner of every new model: it creates and destroys them, keeps the visibility
// items the visibility jobs walk, runs the frame's model commands as jobs (each object's
// commands in one job, in order), owns the LOD groups, holds the device tier's culling and
// shader-detail settings, and prewarms new models by drawing each once.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_lod_group_manager.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model.h"
#include "render/kt_rn_object_pool.h"
#include "render/kt_rn_services.h"

#include <atomic>
#include <cstdint>

class KtJob;
class KtJobCommandList;
class KtRenderNameTables;
class KtRenderPipeline;
class KtRnDisplayListBuffer;
class KtRnLightPlugin;
struct KtRnVisibilityParameters;

// What a visibility job knows of one model.
struct alignas(16) KtRnVisibilityItem {
  KtRnModelHeader header;
  const KtBoundingSphere* spheres;  // [0] the model, then one per entry
  const uint8_t* parameters;
  const uint32_t* masks;
  uint32_t zero;
  int32_t id;
  const uint32_t* groupMask;
  const uint32_t* techniques;
  const KtRnModelResource* model;
  uint32_t pvsEntry[2];
  const uint8_t* lodRange;
  int16_t lodGroup;  // -1 without a group
  int8_t lodLevel;
  uint8_t levelLimit;  // 255 without a group table
};

// Takes the command streams prewarming builds (the render-command interpreter on the device).
class KtRnPrewarmSink {
public:
  virtual ~KtRnPrewarmSink() = default;
  virtual void execute(const uint8_t* stream, uint32_t size) = 0;
};

struct KtRnNewModelManagerParams {
  KtRnServices* services = nullptr;
  KtIAllocPool* allocator = nullptr;  // the services' when null
  uint32_t deviceTier = 2;  // 0 is the weakest device
  KtRnLightPlugin* lights = nullptr;
  const float* defaultLightmapIntensity = nullptr;  // 16 bytes; zero when null
  uint32_t maximumLodGroups = 128;
  uint32_t maximumLodGroupLevels = 2;
  uint32_t maximumLodLevels = 128;
  uint32_t maxModels = 1024;
  const KtRenderNameTables* names = nullptr;  // techniques and layers
  const KtRenderPipeline* pipeline = nullptr;  // scene and group names, split count
  KtRnDisplayListBuffer* jobSource = nullptr;  // null: commands and visibility run inline
};

class KtRnNewModelManager final : public KtRnPlugin, public KtRnObjectFactory, public KtRnFrameParticipant {
public:
  static constexpr uint32_t kDeferredCapacity = 1500;
  static constexpr uint32_t kDeferLimit = 1499;
  static constexpr uint32_t kCommandJobs = 20;
  static constexpr uint32_t kItemsPerJob = 256;
  static constexpr uint64_t kPrewarmBudgetMs = 332;
  static constexpr uint32_t kPrewarmBufferSize = 64 * 1024;

  struct TierSettings {
    float lodScale;
    float entrySizeThreshold;
    float detailDistance[4];
    uint32_t detailBase;
    uint32_t detailMax;
  };
  static TierSettings tierSettings(uint32_t tier);

  explicit KtRnNewModelManager(const KtRnNewModelManagerParams& params);
  ~KtRnNewModelManager() override;
  KtRnNewModelManager(const KtRnNewModelManager&) = delete;
  KtRnNewModelManager& operator=(const KtRnNewModelManager&) = delete;
  KtErrorCode registered() const { return m_registered; }

  // KtRnPlugin
  void registerNames(KtRenderNameTables& names) override;
  [[nodiscard]] KtErrorCode start() override;
  [[nodiscard]] KtErrorCode stop() override;
  void scheduleFrameJobs() override;
  void afterSubmit() override;
  // Splits the deferred commands into at most 20 jobs on jobs (inline without a list).
  void scheduleCommands(KtJobCommandList* jobs);
  // KtRnObjectFactory: a null model in the payload makes nothing.
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;
  // KtRnFrameParticipant
  void setViewCount(uint32_t viewCount, uint32_t viewpointCount) override;
  void submitVisibility(const KtRnVisibilityRequest& request) override;
  void endFrame() override {}

  // From the renderer each frame.
  void setLodDistance(float value, uint32_t level, const char* name);
  void setMinimumSizeRatio(float value) { m_minimumSizeRatio = value; }
  // Read by the update thread (the loading waits on it) while the render side works the list.
  bool hasPrewarmWork() const { return m_prewarmWaiting.load(std::memory_order_acquire) != 0; }
  // Draws waiting models, newest first, until about a third of a second has gone.
  void prewarm();
  // Appends the pool's statistics line within sinkCapacity.
  void appendStatistics(char* sink, uint32_t sinkCapacity);

  // A command for object: deferred, or run at once when the list holds 1499.
  void defer(KtRnNewModel& object, const KtRnCommandHeader* header, const void* payload);

  // The PLAYER_n scene bits (n 1 to 4) and their union, the default scene mask.
  static uint32_t playerBit(uint32_t n);
  static uint32_t allPlayersMask();

  // Milliseconds for prewarming; the system clock when none is set.
  using Clock = uint64_t (*)(void* user);
  void setClock(Clock clock, void* user) {
    m_clock = clock;
    m_clockUser = user;
  }
  void setPrewarmSink(KtRnPrewarmSink* sink) { m_prewarmSink = sink; }
  void setDeviceTier(uint32_t tier);
  void setJobSource(KtRnDisplayListBuffer* source) { m_jobSource = source; }

  // The 1-based index of a technique as a bit, 0 when absent; the group-name index or -1.
  uint32_t techniqueBit(const char* name) const;
  int32_t groupIndex(const char* name) const;
  const float* defaultLightmapIntensity() const { return m_lightmapIntensity; }
  KtRnLodGroupManager* lodGroups() { return m_lodGroups; }
  KtIAllocPool* allocator() const { return m_allocator; }

  const KtVector<KtRnVisibilityItem>& items() const { return m_items; }
  const KtVector<KtRnVisibilityItem>& shadowCasters() const { return m_shadowCasters; }
  uint32_t deferredCount() const { return m_deferred.count(); }
  uint32_t prewarmCount() const { return m_prewarm.count(); }
  const KtVector<KtRnDeferredCommand>& deferred() const { return m_deferred; }
  // The runs the last schedule made: their count and each one's records.
  uint32_t commandJobCount() const { return m_lastCommandJobs; }
  uint32_t commandRunLength(uint32_t run) const { return run < m_lastCommandJobs ? m_runLengths[run] : 0u; }
  const TierSettings& tier() const { return m_tier; }
  KtRnSlotPool& pool() { return m_pool; }
  static constexpr uint32_t kCountedViews = 32;
  // Models the visibility jobs passed for the frame's view (numbered in request order).
  uint32_t visibleModels(uint32_t view) const {
    return view < kCountedViews ? m_visibleModels[view].load(std::memory_order_acquire) : 0u;
  }

  // Names resolved at start (bits, 0 when missing).
  struct Bits {
    uint32_t mainLayer, shadowLayer, feLayers;
    uint32_t blendLod, defaultTechnique, lodTechniques[4];
    uint32_t mainScene;
  };
  const Bits& bits() const { return m_bits; }

private:
  bool buildObject(KtRnNewModel& object, const KtRnNewModelCreate& create);
  KtRnVisibilityItem makeItem(const KtRnNewModel& object, const KtRnNewModelCreate& create) const;
  static void removeItem(KtVector<KtRnVisibilityItem>& list, int32_t id);
  void runRecord(KtRnDeferredCommand& record);
  static void commandJob(KtJob* job, void* workspace);
  uint32_t buildPrewarm(const KtRnVisibilityItem& item, uint8_t* buffer, uint32_t capacity) const;
  uint64_t now() const;
  // A view's jobs' work on the render thread, with stages from the allocator.
  void processHere(const KtRnVisibilityParameters& p, const KtRnVisibilityItem* items, uint32_t count);

  KtRnServices* m_services;
  KtIAllocPool* m_allocator;
  KtRnLightPlugin* m_lights;
  KtVector<KtRnVisibilityItem> m_items;
  KtVector<KtRnVisibilityItem> m_shadowCasters;
  KtVector<KtRnDeferredCommand> m_deferred;
  int32_t m_nextItemId = 0;
  Bits m_bits = {};
  float m_lightmapIntensity[4] = {};
  KtRnLodGroupManager* m_lodGroups = nullptr;
  float m_minimumSizeRatio = 6.0f;
  KtRnSlotPool m_pool;
  float m_farDistance = 4000.0f;
  float m_entrySizeScale = 1.0f;
  float m_lodDistanceScale = 1.0f;
  float m_detailDistanceScale = 1.0f;
  KtVector<int32_t> m_prewarm;  // item ids: positions would move as items are removed
  std::atomic<uint32_t> m_prewarmWaiting{0};  // m_prewarm's count, for other threads
  TierSettings m_tier;
  const KtRenderNameTables* m_names;
  const KtRenderPipeline* m_pipeline;
  KtRnDisplayListBuffer* m_jobSource;
  KtRnPrewarmSink* m_prewarmSink = nullptr;
  Clock m_clock = nullptr;
  void* m_clockUser = nullptr;
  uint32_t m_lastCommandJobs = 0;
  uint32_t m_runLengths[kCommandJobs] = {};
  std::atomic<uint32_t> m_visibleModels[kCountedViews] = {};
  uint32_t m_nextView = 0;
  KtErrorCode m_registered = 0;
  friend class KtRnVisibilityJob;
};
