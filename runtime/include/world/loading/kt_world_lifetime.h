// The one world of the program: start (stopping the present one first), stop, save to a file
// and load from one. Each runs over several frames as an operation stepped by update and ends
// through delegates. A world is named by its asset group.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "world/loading/kt_async_request_list.h"
#include "world/loading/kt_bundle_set.h"

#include <cstdint>

class KtArchiveReader;
class KtArchiveWriter;
class KtEventModuleBase;
class KtIAllocPool;
class KtInputModuleBase;
class KtMemoryReadStream;
class KtGameObjectInstancesAssetFactory;
class KtWorldObjectControlModule;
class KtWorldObjectModule;

// Called with 0 on success, the failure code otherwise.
using KtWorldLoadedCallback = KtDelegate<void(KtErrorCode)>;

// What the lifetime asks of its owner, the world control module.
class KtWorldLifetimeHost {
public:
  virtual ~KtWorldLifetimeHost() = default;
  [[nodiscard]] virtual KtErrorCode loadAssetGroup(const char* name, KtAsyncRequestList* requests) = 0;
  [[nodiscard]] virtual KtErrorCode unloadAssetGroup(const char* name, KtAsyncRequestList* requests) = 0;
  virtual void setStreamingEnabled(bool enabled) = 0;
  // While suspended no operation advances.
  virtual bool isSuspended() const { return false; }
};

class KtWorldLifetime {
public:
  enum State : uint32_t { kNoWorld = 0, kStarting = 1, kLoading = 2, kPresent = 3, kStopping = 4 };
  static constexpr float kLoadTimeoutSeconds = 100.0f;
  static constexpr uint32_t kLargestSave = 64u << 20;

  struct Services {
    KtBundleSet* manual = nullptr;
    KtBundleSet* streaming = nullptr;  // null without a streaming system
    KtWorldObjectModule* worldObjects = nullptr;
    KtWorldLifetimeHost* host = nullptr;
    KtInputModuleBase* input = nullptr;  // may be null
    KtEventModuleBase* events = nullptr;       // may be null
    KtWorldObjectControlModule* spawner = nullptr;  // may be null
  };

  KtWorldLifetime(KtIAllocPool* pool, const Services& services);
  ~KtWorldLifetime();
  KtWorldLifetime(const KtWorldLifetime&) = delete;
  KtWorldLifetime& operator=(const KtWorldLifetime&) = delete;

  // In states 0 and 3; 16 while busy, 12 without room (both delegates hear the code).
  [[nodiscard]] KtErrorCode start(const char* worldName, const KtWorldLoadedCallback& manualDone,
                                  const KtWorldLoadedCallback& streamingDone);
  // In states 0 and 3 (else 16). The file is read and its header checked before anything of the
  // present world is touched: a file that is no world save fails with its code (5 when it does
  // not begin with "rbdl"); both delegates hear every failure.
  [[nodiscard]] KtErrorCode loadFromFile(const char* fileName, const KtWorldLoadedCallback& manualDone,
                                         const KtWorldLoadedCallback& streamingDone);
  // In state 3 only: 37 without a world, 16 while busy (done hears it); 12 without room.
  [[nodiscard]] KtErrorCode stop(const KtWorldLoadedCallback& done);
  // In state 3 only (else 1). Writes a temporary file beside it, flushes, then renames it over
  // the old one; the first failure ends the save and leaves the old file as it was.
  [[nodiscard]] KtErrorCode saveToFile(const char* fileName);
  // The save: "rbdl", the bundle sets' "brmg", the world objects, "inpt", the events.
  [[nodiscard]] KtErrorCode writeState(KtArchiveWriter& out);
  // Once per frame with the real frame time in seconds.
  KtErrorCode update(double dt);

  uint32_t getState() const { return m_state; }
  bool isWorldPresent() const { return m_worldPresent; }
  const char* getWorldName() const { return m_worldName.text; }

private:
  struct StopOp {
    uint32_t state = 0;  // 0 new, 1 running, 2 done, 3 failed
    float elapsed = 0.0f;
    uint32_t frames = 0;
    KtWorldLoadedCallback done;
  };
  // A start (reader null) or a load of a saved world (reader over the file's bytes).
  struct WorldOp {
    explicit WorldOp(KtIAllocPool* pool) : preloadNames(pool) {
      (void)preloadNames.setCapacity(0, KtVector<KtBundleSetName>::kUnbounded);  // takes no memory
    }
    uint32_t state = 0;  // 0-5 steps, 6 succeeded, 7 failed, 8 timed out
    float elapsed = 0.0f;
    uint32_t frames = 0;
    KtBundleSetName name;
    KtWorldLoadedCallback manualDone;
    KtWorldLoadedCallback streamingDone;
    StopOp* stop = nullptr;  // the present world's stop, inside the operation
    // A load: the file's bytes, its reader and the names restored into the manual set.
    void* file = nullptr;
    uint32_t fileSize = 0;
    KtMemoryReadStream* stream = nullptr;
    KtArchiveReader* reader = nullptr;
    KtVector<KtBundleSetName> preloadNames;
  };

  [[nodiscard]] KtErrorCode stepStart(WorldOp& op);
  [[nodiscard]] KtErrorCode stepLoad(WorldOp& op);
  [[nodiscard]] KtErrorCode stepStop(StopOp& op);
  // States 0 and 1 of a start or load: the present world goes first.
  [[nodiscard]] KtErrorCode stopPresent(WorldOp& op);
  [[nodiscard]] KtErrorCode fail(WorldOp& op, KtErrorCode code);
  // The instances assets of the spawner, if there is one.
  KtGameObjectInstancesAssetFactory* instancesFactory() const;
  [[nodiscard]] KtErrorCode readSavedHeader(KtArchiveReader& in);
  [[nodiscard]] KtErrorCode restoreBundles(WorldOp& op);
  [[nodiscard]] KtErrorCode restoreObjects(WorldOp& op);
  [[nodiscard]] KtErrorCode pollLoads();
  [[nodiscard]] KtErrorCode writeFile(const char* path);
  void freeWorldOp(WorldOp*& op);
  static void call(const KtWorldLoadedCallback& callback, KtErrorCode code);
  static KtErrorCode pollAll(KtVector<KtAsyncRequest*>& list);
  static void releaseAll(KtVector<KtAsyncRequest*>& list);

  KtIAllocPool* m_pool;
  Services m_services;
  uint32_t m_state = kNoWorld;
  bool m_skipNextDelta = false;
  KtBundleSetName m_worldName;
  bool m_worldPresent = false;
  WorldOp* m_startOp = nullptr;
  WorldOp* m_loadOp = nullptr;
  StopOp* m_stopOp = nullptr;
  KtAsyncRequestList m_worldGroupLoad;
  KtAsyncRequestList m_worldGroupUnload;
  KtAsyncRequestList m_streamingUnloads;
  KtAsyncRequestList m_streamingRestores;
  KtAsyncRequestList m_manualRestores;
};
