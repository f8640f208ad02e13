// The engine's achievements service: the module "AchievementsModule" and its task, which loads,
// synchronises and writes the local user's achievement records as jobs on "generic_workers" so
// that the frame never waits for the platform. This platform's records and per-user steps are
// empty: loading visits the local user and fetches nothing.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/jobs/kt_worker_job.h"
#include "base/module/kt_module.h"
#include "base/sync/kt_signal.h"
#include "world/net/kt_presence_watcher.h"

class KtApplicationModule;
class KtIAllocPool;
class KtPresenceModule;
class KtWaitHandle;
class KtWorkerSet;

// One of the platform's achievement records.
class KtAchievementRecord {
public:
  virtual ~KtAchievementRecord() = default;
  virtual uint32_t getId() const = 0;
  [[nodiscard]] virtual KtErrorCode applyValue(uint32_t value, uint32_t word) = 0;
  // The record's flag array, indexed by the caller.
  virtual const uint8_t* getFlags() const = 0;
  uint32_t word = 0;
};

class KtAchievementsLive : public KtWorkerJob {
public:
  enum Operation : uint32_t { kNone = 0, kLoad = 1, kSync = 2, kPlatformStep = 3, kWrite = 4 };
  static constexpr uint32_t kMaxPendingWrites = 9;

  KtAchievementsLive(KtIAllocPool* heap, KtIAllocPool* recordHeap, KtWorkerSet* workers, KtPresenceWatcher* presence);
  // Waits for the running operation without limit, then clears the records.
  ~KtAchievementsLive() override;

  // 22 when no record has the id; else the record's own answer.
  [[nodiscard]] KtErrorCode applyValue(uint32_t value, uint32_t id);
  uint32_t getIds(uint32_t* out, uint32_t max) const;
  KtAchievementRecord* findRecord(uint32_t id) const;
  void getWaitHandle(KtWaitHandle& out) const;
  void requestLoad() { m_loadRequested = true; }
  bool isLoaded() const { return m_loaded; }
  virtual void onPresenceChanged(uint32_t state) { (void)state; }
  void requestSync() { m_syncRequested = true; }
  // One more progress write to flush.
  void requestWrite() { ++m_requestedWrites; }
  [[nodiscard]] KtErrorCode poll() { return wait(0); }
  // 22 when no record has the id.
  [[nodiscard]] KtErrorCode getFlag(uint32_t id, uint32_t index, uint8_t& out) const;
  // 36 while an operation runs; 0 with a ready platform context; else 1.
  [[nodiscard]] KtErrorCode checkIdle(const void* platformContext) const;
  void cancel() { m_cancelled = true; }
  // Starts the next pending operation on the workers: the running operation's number while one
  // runs, non-zero once cancelled, the write count when nothing is left to start.
  uint32_t startNext();
  // 0 once no operation runs, 60 on time-out.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs);
  [[nodiscard]] KtErrorCode notSupported() const { return KtErr::kNotImplemented; }
  // 12 with more than nine writes waiting; 0 with a ready platform context; else 1.
  [[nodiscard]] KtErrorCode checkWritable() const;
  const char* getName() const { return "KtAchievementsLive"; }
  uint32_t getSize() const { return sizeof(*this); }
  void clear();

  uint32_t getOperation() const { return m_operation; }
  uint32_t getRequestedWrites() const { return m_requestedWrites; }
  uint32_t getFlushedWrites() const { return m_flushedWrites; }
  bool isCancelled() const { return m_cancelled; }

  // Runs the current operation on a worker.
  void execute(KtWorkerThreadTask* worker) override;

protected:
  // The platform's share: empty on this platform.
  virtual void platformStep() {}
  virtual void perUserStep(const KtPresenceUser& user, bool first) {
    (void)user;
    (void)first;
  }

private:
  void load();
  void synchronise();
  void writeProgress() { m_flushedWrites = m_writeTarget; }

  KtVector<KtAchievementRecord*> m_records;
  bool m_loaded = false;
  bool m_loadRequested = false;
  bool m_syncRequested = false;
  uint32_t m_requestedWrites = 0;
  uint32_t m_flushedWrites = 0;
  uint32_t m_writeTarget = 0;
  uint32_t m_operation = kNone;
  KtSignal m_done{false, true};
  KtIAllocPool* m_recordHeap;
  const void* m_platformContext = nullptr;  // no platform service here
  bool m_cancelled = false;
  KtIAllocPool* m_heap;
  KtWorkerSet* m_workers;
  KtPresenceWatcher* m_presence;
};

class KtAchievementsModule : public KtModule, public KtIPresenceListener {
  KT_DECLARE_TYPE()

public:
  KtAchievementsModule() = default;
  ~KtAchievementsModule() override;
  // "Application" and "Presence" (a presence module) required: 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Listens to the presence watcher; makes the task from "ACHIEVEMENTS" of "UPDATE" over the
  // "generic_workers" set (neither there: no task, 0; the task refused: 88).
  [[nodiscard]] KtErrorCode initialise() override;
  // Tells the task of a changed presence state, then starts its next operation.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  void notifyPresence(uint32_t state);
  void requestSync();
  void onPresenceChanged(uint32_t oldState, uint32_t newState) override;

  KtAchievementsLive* getTask() const { return m_task; }

private:
  KtIAllocPool* m_heap = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtPresenceModule* m_presence = nullptr;
  KtAchievementsLive* m_task = nullptr;
  uint32_t m_lastPresenceState = 0;
};
