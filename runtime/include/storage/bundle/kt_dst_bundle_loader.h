// Loads and unloads bundles by name on its own thread ("bundleLoader"): dependencies first,
// then the table of contents and the section files through the storage manager; the section
// queues make the payload buffers and the assets. Assets shared by several bundles are made
// once. Callers on any thread hold a KtAsyncRequest and poll it.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_rw_lock.h"
#include "base/thread/kt_thread.h"
#include "storage/asset/kt_asset_guid.h"
#include "storage/bundle/kt_async_request.h"
#include "storage/bundle/kt_dst_bundle_dependency_table.h"
#include "storage/bundle/kt_dst_bundle_name.h"
#include "storage/manager/kt_file_request.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class KtDSTBundleSectionQueue;
class KtMessage;
class KtMemoryHeap;
class KtMessageTask;
class KtStorageManager;
struct KtDSTAssetState;
struct KtDSTBundle;
struct KtDSTBundleSection;
struct KtDSTAssetRecord;

class KtDSTBundleLoader {
public:
  static constexpr uint32_t kStackSize = 0x28000;
  static constexpr uint32_t kTempLimit = 0x480000;  // largest section read through the temporary buffer
  static constexpr uint32_t kMaxNameLength = 1022;
  static constexpr uint32_t kStorageWaitMs = 30000;
  static constexpr uint32_t kReadsAhead = 2;  // reads one load keeps started at once  // listing and size queries of a bundle directory
  static constexpr uint32_t kMessageBytes = 0x40000;   // the loader's message area

  // Pools: temporary (table-of-contents and temporary buffers), object (records, tables,
  // messages), request (requests). bundleRoot is a plain prefix ending in '/'.
  KtDSTBundleLoader(const char* name, KtIAllocPool* tempPool, KtIAllocPool* objectPool, KtIAllocPool* requestPool,
                    KtStorageManager* storage, bool autoDependencies, const char* bundleRoot);
  // Stops and joins the thread; requests still open complete with 85.
  ~KtDSTBundleLoader();
  KtDSTBundleLoader(const KtDSTBundleLoader&) = delete;
  KtDSTBundleLoader& operator=(const KtDSTBundleLoader&) = delete;

  // The name every bundle is keyed by (the loader's callers and its dependency table alike).
  static void normaliseBundleName(const char* name, KtBundleName& out) { KtDSTBundleName::normalise(name, out); }

  // False when the task or the tables could not be made.
  bool isValid() const { return m_task != nullptr; }
  // Reads the dependency file whole and parses it (before start). 36 on time-out, the read's
  // or the parse's error otherwise.
  [[nodiscard]] KtErrorCode loadDependencies(const char* path);
  [[nodiscard]] KtErrorCode start();
  // Before start or between loads; the queue must stay alive until unregistered.
  [[nodiscard]] KtErrorCode registerSectionQueue(KtDSTBundleSectionQueue* queue);
  [[nodiscard]] KtErrorCode unregisterSectionQueue(KtDSTBundleSectionQueue* queue);

  // out gets a request holding one reference for the caller (release it), or null with 12.
  // When the message cannot be posted the request is completed at once with that code.
  [[nodiscard]] KtErrorCode loadBundle(KtAsyncRequest*& out, const char* name);
  [[nodiscard]] KtErrorCode unloadBundle(KtAsyncRequest*& out, const char* name);
  [[nodiscard]] KtErrorCode unloadBundleByHash(KtAsyncRequest*& out, uint32_t hash);
  // One request per name appended in order; 0 or the last failure.
  [[nodiscard]] KtErrorCode loadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out);
  [[nodiscard]] KtErrorCode unloadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out);
  [[nodiscard]] KtErrorCode unloadBundlesByHash(const uint32_t* hashes, uint32_t count, KtVector<KtAsyncRequest*>& out);

  // Returns once every message posted before the call, and every read those started, has been
  // handled: what the loader has to say then waits in the section queues. The fixed step uses it
  // so that a load takes the same frames however busy the machine is. 60 on time-out.
  [[nodiscard]] KtErrorCode settle(uint32_t timeoutMs);

  int isBundleLoaded(const char* name);
  int isBundleLoadedByHash(uint32_t hash);
  // The code of the named bundle's last failed load: 0 when none failed or a later load
  // succeeded (the last kFailuresKept failures are kept).
  KtErrorCode loadFailure(const char* name);

  KtDSTBundleDependencyTable& getDependencyTable() { return m_dependencies; }
  KtMessageTask* getTask() const { return m_task; }
  const char* getBundleRoot() const { return m_root.c_str(); }

private:
  struct PendingRead {
    uint32_t hash;
    uint32_t serial;
    KtAssetTypeCode section;
    KtFileRequest* request;  // one reference held
    void* target;            // the buffer it reads into
    uint32_t length;         // the bytes it must bring
    void* orphanBuffer;      // a temporary-pool buffer left by a destroyed record, freed on completion
  };
  struct QueueEntry {
    KtAssetTypeCode code;
    KtDSTBundleSectionQueue* queue;
  };
  struct Deferred {
    KtBundleName name;
  };

  static int32_t threadEntry(KtSignal* stop, int32_t slot);
  void run(KtSignal* stop);
  void pollReads();

  // message handlers
  int32_t onLoadBundle(KtMessage* message);
  int32_t onUnloadBundle(KtMessage* message);
  int32_t onBundleAllocated(KtMessage* message);
  int32_t onAssetCreated(KtMessage* message);
  int32_t onAssetDestroyed(KtMessage* message);
  int32_t onSettle(KtMessage* message);
  void reportSettled();

  // load path
  bool loadInFlight();
  [[nodiscard]] KtErrorCode requestLoad(uint32_t hash, const char* name);
  [[nodiscard]] KtErrorCode startBundleLoad(uint32_t hash, const char* name);
  [[nodiscard]] KtErrorCode listSections(KtDSTBundle& bundle);
  [[nodiscard]] KtErrorCode readSection(KtDSTBundle& bundle, KtDSTBundleSection& section, void* buffer, uint32_t length);
  void onTocRead(KtDSTBundle& bundle, KtErrorCode status, uint64_t bytes);
  [[nodiscard]] KtErrorCode requestBuffers(KtDSTBundle& bundle);
  [[nodiscard]] KtErrorCode postBufferRequests(KtDSTBundle& bundle);
  void adoptShared(KtDSTBundle& bundle);
  [[nodiscard]] KtErrorCode resolveDependencies(KtDSTBundle& bundle);
  void freeBuffer(KtAssetTypeCode section, void* buffer);
  void failReads(KtDSTBundle& bundle, KtErrorCode error, uint32_t kind);
  void continueReading(KtDSTBundle& bundle);
  void onSectionRead(KtDSTBundle& bundle, KtAssetTypeCode code, KtErrorCode status, uint64_t bytes, uint32_t length);
  void createNextBatch(KtDSTBundle& bundle);
  void markCreated(KtDSTBundle& bundle, KtDSTAssetRecord& record);
  void finishLoad(KtDSTBundle& bundle);
  void failLoad(KtDSTBundle& bundle, KtErrorCode error, uint32_t kind);
  bool readRunningInto(const void* buffer);
  void completeLoadRequests(uint32_t hash, KtErrorCode code, uint32_t kind);
  void failDependents(uint32_t hash, KtErrorCode code);
  void processDeferredLoads();
  bool dependenciesLoaded(uint32_t hash, bool& missing);

  // unload path
  void handleUnload(uint32_t hash, KtAsyncRequest* request);
  void releaseBundle(uint32_t hash);
  void releaseDependencies(uint32_t hash);
  [[nodiscard]] KtErrorCode unloadByHash(uint32_t hash);
  void startUnplugging(KtDSTBundle& bundle);
  void unplugState(KtDSTBundle& bundle, KtDSTAssetState* state);
  [[nodiscard]] KtErrorCode postUnplug(KtDSTAssetState* state);
  void dropUnplug(KtDSTBundle& bundle, KtDSTAssetState* state, KtErrorCode code);
  void retryUnplugs();
  void assetDestroyed(uint32_t hash, const KtAssetGuid& guid);
  void completeUnload(uint32_t hash, KtErrorCode code, uint32_t kind);
  void destroyIfIdle(KtDSTBundle& bundle);
  void signalUp(KtAsyncRequest* request);
  void removeUnloadRequest(KtAsyncRequest* request);

  // records and tables
  KtDSTBundle* findBundle(uint32_t hash, uint32_t serial);
  KtDSTBundle* findBundle(uint32_t hash);
  void destroyBundle(KtDSTBundle* bundle);
  KtDSTAssetState* newState(const KtDSTBundle& bundle, const KtDSTAssetRecord& record);
  void freeState(KtDSTAssetState* state);
  void dropStateRef(const KtAssetGuid& guid);
  KtDSTBundleSectionQueue* findQueue(KtAssetTypeCode code);
  template <class M>
  [[nodiscard]] KtErrorCode postToQueue(KtAssetTypeCode code, const M& message);
  KtAsyncRequest* newRequest(uint32_t hash);
  [[nodiscard]] KtErrorCode postRequest(KtAsyncRequest*& out, uint32_t hash, const char* name, bool load);
  [[nodiscard]] KtErrorCode setLoaded(uint32_t hash, bool loaded);

  KtBundleName m_root;
  KtIAllocPool* m_tempPool;
  KtIAllocPool* m_objectPool;
  KtIAllocPool* m_requestPool;
  KtMutex m_queueMutex;  // the section-queue table: registration from the owner, lookups here
  KtVector<QueueEntry> m_queues;
  KtHashMap<uint32_t, KtDSTBundle*> m_bundles;
  KtMemoryHeap* m_messages = nullptr;
  KtMessageTask* m_task = nullptr;
  KtThread m_thread;
  KtStorageManager* m_storage;
  KtVector<PendingRead> m_reads;
  KtDSTBundleDependencyTable m_dependencies;
  KtRWLock m_loadedLock;
  KtPooledList<uint32_t> m_loaded;
  struct Failure {
    uint32_t hash;
    KtErrorCode code;
  };
  static constexpr uint32_t kFailuresKept = 8;
  Failure m_failures[kFailuresKept] = {};  // under m_loadedLock
  uint32_t m_nextFailure = 0;
  bool m_autoDependencies;
  KtPooledList<Deferred> m_deferred;
  KtPooledList<KtAsyncRequest*> m_loadRequests;
  KtPooledList<KtAsyncRequest*> m_unloadRequests;
  KtHashMap<KtAssetGuid, KtDSTAssetState*> m_states;
  KtHashMap<KtAssetGuid, KtDSTAssetState*> m_unplugs;
  uint32_t m_nextSerial = 1;
  uint32_t m_unposted = 0;  // withdrawals waiting for room in their queue
  bool m_started = false;
  bool m_stopping = false;  // teardown: queued requests complete with 85, answers are dropped
  // settle: tickets asked (any thread), reached by the loader thread, answered once idle.
  std::atomic<uint64_t> m_settleAsked{0};
  std::atomic<bool> m_busy{false};  // the thread holds work: messages taken, or reads in flight
  uint64_t m_settleReached = 0;  // loader thread
  uint64_t m_settled = 0;        // under m_settleMutex
  std::mutex m_settleMutex;
  std::condition_variable m_settleDone;
};
