// The animation module: owns the animation pool, the channel names, the four animation asset
// factories and the component factories "Anim" and "MultiAnim", and every frame advances and
// evaluates the registered players, inline or as jobs on the worker set "Animation". The
// complete module waits later in the frame for the jobs the animation module left running.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/jobs/kt_worker_job.h"
#include "base/module/kt_module.h"
#include "base/sync/kt_signal.h"

#include <cstdint>

class KtAnimBindingSet;
class KtAnimClip;
class KtAnimTarget;
class KtApplicationModule;
class KtConfigStore;
class KtDSTAssetFactory;
class KtDSTAssetManager;
class KtDSTAssetTypeRegistry;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtMemoryAllocOnly;
class KtPropertiesModule;
class KtPropertyStore;
class KtWorkerSet;
struct KtAnimCurveOutput;
struct KtAnimTimeline;

// What a playing component registers: its timeline, clip, bindings (null: nothing evaluated),
// output and the adapters its output goes to.
struct KtAnimPlayer {
  explicit KtAnimPlayer(KtIAllocPool* allocator) : adapters(allocator) {}
  KtAnimTimeline* timeline = nullptr;
  const KtAnimClip* clip = nullptr;
  const KtAnimBindingSet* bindings = nullptr;
  KtAnimCurveOutput* output = nullptr;
  KtVector<KtAnimTarget*> adapters;

  // Advances the timeline, evaluates row 0 and applies it through every adapter.
  void run(float dt);
  uint32_t getSlotCount() const;
};

// One batch of players run by a worker.
class KtAnimV2JobInfo final : public KtWorkerJob {
public:
  static constexpr uint32_t kMaxPlayers = 30;
  void execute(KtWorkerThreadTask* worker) override;
  const char* getName() const { return "KtAnimV2JobInfo"; }

  KtAnimPlayer* players[kMaxPlayers] = {};
  float dt = 0.0f;
  uint32_t playerCount = 0;
  KtSignal done{false, false};
};

// The frame's jobs from a fixed pool of records, reset each frame.
class KtAnimJobRunner {
public:
  static constexpr uint32_t kMaxJobs = 196;

  explicit KtAnimJobRunner(KtIAllocPool* pool) : m_pool(pool), m_jobs(pool) {}
  ~KtAnimJobRunner() { shutdown(); }
  KtAnimJobRunner(const KtAnimJobRunner&) = delete;
  KtAnimJobRunner& operator=(const KtAnimJobRunner&) = delete;

  // Reserves the job records; 12 when they cannot be had.
  [[nodiscard]] KtErrorCode initialise(KtWorkerSet* workers);
  void shutdown();
  // Destroys last frame's jobs and empties the record pool.
  void reset();
  // A fresh job; null when the frame's records are used up.
  KtAnimV2JobInfo* newJob();
  KtVector<KtAnimV2JobInfo*>& jobs() { return m_jobs; }
  KtWorkerSet* getWorkers() const { return m_workers; }

private:
  KtIAllocPool* m_pool;
  void* m_memory = nullptr;
  KtMemoryAllocOnly* m_jobPool = nullptr;
  KtWorkerSet* m_workers = nullptr;
  KtVector<KtAnimV2JobInfo*> m_jobs;
};

class KtAnimPlayerList {
public:
  static constexpr uint32_t kSlotsPerJob = 96;
  // Fewer slots than this in the whole list run on the calling thread: a slot takes about
  // 0.1 us, so these cost less than waking a worker and waiting for it.
  static constexpr uint32_t kInlineSlots = 256;

  explicit KtAnimPlayerList(KtIAllocPool* pool) : m_pool(pool), m_players(pool) {}
  ~KtAnimPlayerList() { waitForJobs(); }
  KtAnimPlayerList(const KtAnimPlayerList&) = delete;
  KtAnimPlayerList& operator=(const KtAnimPlayerList&) = delete;

  [[nodiscard]] KtErrorCode initialise(uint32_t capacity, KtAnimJobRunner* runner, KtPropertyStore* properties);
  // 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode add(KtAnimPlayer* player);
  // The first equal entry; 2 when absent.
  [[nodiscard]] KtErrorCode remove(KtAnimPlayer* player);
  // Runs every player: inline without jobs or below the inline slots, else in batches of at most
  // 30 players reaching 96 slots; defer leaves the jobs running for waitForJobs. Jobs the
  // frame's records cannot hold run inline.
  void update(float dt, bool defer);
  void waitForJobs();
  // Lists with fewer slots run inline (kInlineSlots unless set; 0 always makes jobs).
  void setInlineSlots(uint32_t slots) { m_inlineSlots = slots; }

  uint32_t getCount() const { return m_players.count(); }
  bool areJobsEnabled() const { return m_jobsEnabled; }
  bool areJobsPending() const { return m_jobsPending; }
  // Jobs the last update made.
  uint32_t getLastJobCount() const { return m_lastJobCount; }
  KtPropertyStore* getPropertyStore() const { return m_properties; }

private:
  KtIAllocPool* m_pool;
  KtVector<KtAnimPlayer*> m_players;
  KtPropertyStore* m_properties = nullptr;
  KtAnimJobRunner* m_runner = nullptr;
  uint32_t m_inlineSlots = kInlineSlots;
  bool m_jobsEnabled = false;
  bool m_jobsPending = false;
  uint32_t m_lastJobCount = 0;
};

class KtAnimModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  using TimeListener = KtDelegate<void(double)>;
  // What initialise takes from the other modules; tests give it directly.
  struct Setup {
    KtIAllocPool* pool = nullptr;
    KtConfigStore* config = nullptr;
    KtDSTAssetTypeRegistry* registry = nullptr;  // null: no storage system (14)
    KtDSTAssetManager* assets = nullptr;
    KtGameObjectDefinitions* definitions = nullptr;
    KtWorkerSet* workers = nullptr;
    KtPropertyStore* properties = nullptr;
  };

  KtAnimModule();
  ~KtAnimModule() override;

  // "Application", "GameObjectBuilder" and "Properties"; 22 at the first missing.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode initialiseWith(const Setup& setup);
  // The frame's real time step (a paused game still animates): listeners, then the players.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  [[nodiscard]] KtErrorCode addTimeListener(const TimeListener& listener);
  [[nodiscard]] KtErrorCode removeTimeListener(const TimeListener& listener);
  KtAnimPlayerList& getPlayerList() { return m_players; }
  KtIAllocPool* getPool() const { return m_setup.pool; }
  KtDSTAssetManager* getAssetManager() const { return m_setup.assets; }

private:
  [[nodiscard]] KtErrorCode registerAssetFactories();
  void unregisterAssetFactories();

  Setup m_setup;
  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtPropertiesModule* m_properties = nullptr;
  KtAnimPlayerList m_players;
  KtDSTAssetFactory* m_factories[4] = {};
  KtVector<TimeListener> m_timeListeners;
  KtAnimJobRunner m_runner;
  bool m_initialised = false;
};

class KtAnimCompleteModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtAnimCompleteModule() = default;
  // "Anim", which must be a KtAnimModule (22 otherwise).
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Waits for the jobs the animation module left running; nothing without any.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  void setAnimModule(KtAnimModule* module) { m_anim = module; }

private:
  KtAnimModule* m_anim = nullptr;
};
