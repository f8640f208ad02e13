// The stand-in for the phone's sound kit: the operations the engine's sound code calls, keeping the
// state they set (pools, banks, game objects, events, positions, parameters, listeners) and making
// no sound. "host" reads banks through the engine's file hook and calls back from its own thread;
// "null" refuses to start, so the engine falls back to its do-nothing sound system.
#pragma once

#include "base/containers/kt_vector.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

// The kit's own result codes (not engine codes).
namespace KtSoundKitResult {
inline constexpr int32_t kSuccess = 1;
inline constexpr int32_t kFail = 2;
inline constexpr int32_t kInvalidPoolId = 14;
inline constexpr int32_t kInvalidParameter = 31;
} // namespace KtSoundKitResult

// Callback types (bits of a callback mask).
namespace KtSoundKitCallback {
inline constexpr uint32_t kEndOfEvent = 1;
inline constexpr uint32_t kMarker = 4;
} // namespace KtSoundKitCallback

// Post flags beyond the callback bits.
inline constexpr uint32_t kKtSoundKitEnableGetSourcePlayPosition = 0x10000;

// Pool attributes of the memory hooks.
namespace KtSoundKitPoolAttr {
inline constexpr uint32_t kManagerAllocates = 1;
inline constexpr uint32_t kPhysical = 4;
inline constexpr uint32_t kFixedBlocks = 8;
} // namespace KtSoundKitPoolAttr

// What a file request says about the file: company 0 with codec 0 is a sound bank.
struct KtSoundFileFlags {
  uint32_t companyId = 0;
  uint32_t codecId = 0;
  uint32_t customParamSize = 0;
  void* customParam = nullptr;
  bool languageSpecific = false;
};

// An open file as the hook describes it to the kit.
struct KtSoundFileDesc {
  int64_t fileSize = 0;
  uint32_t sector = 0;
  uint32_t customParamSize = 0;
  void* customParam = nullptr;
  FILE* handle = nullptr;
  uint32_t deviceId = 0;
};

struct KtSoundTransfer {
  uint64_t filePosition = 0;
  uint32_t bufferSize = 0;
  uint32_t requestedSize = 0;
};

struct KtSoundIoHeuristics {
  float deadlineMs = 0.0f;
  int32_t priority = 50;
};

// Open modes of the kit.
namespace KtSoundOpenMode {
inline constexpr uint32_t kRead = 0;
inline constexpr uint32_t kWrite = 1;
inline constexpr uint32_t kWriteOverwrite = 2;
inline constexpr uint32_t kReadWrite = 3;
} // namespace KtSoundOpenMode

// The low-level I/O device the host program hands the kit.
class KtSoundKitDeviceHook {
public:
  virtual ~KtSoundKitDeviceHook() = default;
  virtual int32_t deviceClose(KtSoundFileDesc& desc) = 0;
  virtual uint32_t deviceBlockSize(KtSoundFileDesc& desc) = 0;
  virtual void deviceDescription() = 0;
  virtual uint32_t deviceData() = 0;
  virtual int32_t deviceRead(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, void* buffer,
                             KtSoundTransfer& transfer) = 0;
  virtual int32_t deviceWrite(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, const void* data,
                              KtSoundTransfer& transfer) = 0;
};

// The file-location resolver the host program hands the kit's stream manager.
class KtSoundKitFileResolver {
public:
  virtual ~KtSoundKitFileResolver() = default;
  virtual int32_t openByName(const char* name, uint32_t openMode, const KtSoundFileFlags* flags, bool& syncOpen,
                             KtSoundFileDesc& out) = 0;
  virtual int32_t openById(uint32_t fileId, uint32_t openMode, const KtSoundFileFlags* flags, bool& syncOpen,
                           KtSoundFileDesc& out) = 0;
  virtual int32_t read(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, void* buffer,
                       KtSoundTransfer& transfer) = 0;
  virtual int32_t write(KtSoundFileDesc& desc, const KtSoundIoHeuristics& heuristics, const void* data,
                        KtSoundTransfer& transfer) = 0;
  virtual int32_t close(KtSoundFileDesc& desc) = 0;
  virtual uint32_t getBlockSize(KtSoundFileDesc& desc) = 0;
  virtual void getDeviceDescription() = 0;
  virtual uint32_t getDeviceData() = 0;
  virtual int32_t loadFilePackage(const char* name, uint32_t& packageId) = 0;
  virtual int32_t unloadFilePackage(uint32_t packageId) = 0;
  virtual int32_t unloadAllFilePackages() = 0;
};

// The memory entry points the host program implements; the kit calls them for every pool and block.
struct KtSoundKitMemoryHooks {
  int32_t (*createPool)(void* memory, uint32_t size, uint32_t blockSize, uint32_t attributes, uint32_t blockAlign);
  int32_t (*destroyPool)(int32_t poolId);
  void* (*allocate)(int32_t poolId, uint32_t size);
  int32_t (*free)(int32_t poolId, void* block);
};

struct KtSoundDeviceSettings {
  static constexpr uint32_t kBlockingScheduler = 1;
  static constexpr uint32_t kDeferredScheduler = 2;
  uint32_t schedulerType = kBlockingScheduler;
  uint32_t ioMemorySize = 256 * 1024;
  uint32_t granularity = 16 * 1024;
};

struct KtSoundInitSettings {
  uint32_t defaultPoolSize = 1024 * 1024;
  uint32_t lowerEnginePoolSize = 1024 * 1024;
  uint32_t maxPlayingEvents = 1024;
};

struct KtSoundPlatformSettings {
  uint32_t sampleRate = 48000;
  bool audioSessionActivation = false;  // the two options the engine switches on
  bool mixWithOthers = false;
};

// Position and orientation of a game object, or front, top and position of a listener.
struct KtSoundKitVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct KtSoundKitPosition {
  KtSoundKitVector position;
  KtSoundKitVector orientation;
};
struct KtSoundKitListenerPosition {
  KtSoundKitVector front;
  KtSoundKitVector top;
  KtSoundKitVector position;
};
struct KtSoundKitAuxSend {
  uint32_t auxBusId = 0;
  float level = 0.0f;
};

// What an event callback receives; label is null outside marker callbacks.
struct KtSoundKitCallbackInfo {
  void* cookie = nullptr;
  uint64_t objectId = 0;
  uint32_t eventId = 0;
  uint32_t playingId = 0;
  const char* label = nullptr;
  uint32_t positionMs = 0;
};

using KtSoundKitEventCallback = void (*)(uint32_t type, const KtSoundKitCallbackInfo& info);
// result: kSuccess or kFail.
using KtSoundKitBankCallback = void (*)(uint32_t bankId, int32_t result, void* cookie);

class KtSoundKit {
public:
  static constexpr uint32_t kListenerCount = 8;
  static constexpr uint32_t kMaxAuxSends = 4;
  // "host" or "null"; null for an unknown name (the caller deletes the result).
  static KtSoundKit* create(const char* name);
  ~KtSoundKit();
  KtSoundKit(const KtSoundKit&) = delete;
  KtSoundKit& operator=(const KtSoundKit&) = delete;
  const char* name() const { return m_refuseStart ? "null" : "host"; }
  // The variant the engine's sound system starts when its caller names none ("host" until set).
  static const char* defaultVariant();
  static void setDefaultVariant(const char* name);
  // Called with every kit create makes, before anyone uses it: lets a test ask for faults.
  static void setCreatedHook(void (*hook)(KtSoundKit& kit));

  // The kit's id of a name: 32-bit FNV-1 over the lowered name (at most 259 characters), 0 when empty.
  static uint32_t getId(const char* name);

  void setMemoryHooks(const KtSoundKitMemoryHooks* hooks) { m_hooks = hooks; }

  // Stream manager and its device; the manager takes its pool through the memory hooks.
  int32_t createStreamManager();
  void destroyStreamManager();
  KtSoundKitFileResolver* getFileResolver() const { return m_resolver; }
  void setFileResolver(KtSoundKitFileResolver* resolver) { m_resolver = resolver; }
  KtSoundDeviceSettings defaultDeviceSettings() const { return {}; }
  // The device id, or -1 when refused.
  int32_t createDevice(const KtSoundDeviceSettings& settings, KtSoundKitDeviceHook* hook);
  void destroyDevice(int32_t deviceId);

  // The sound engine: init starts the callback thread and takes the default pools.
  KtSoundInitSettings defaultInitSettings() const { return {}; }
  KtSoundPlatformSettings defaultPlatformSettings() const { return {}; }
  int32_t init(const KtSoundInitSettings& init, const KtSoundPlatformSettings& platform);
  bool isInitialised() const { return m_initialised; }
  // Ends every playing event (their end callbacks run), unloads the banks, stops the thread.
  void term();
  void setCurrentLanguage(const char* language);
  const char* currentLanguage() const { return m_language; }
  int32_t registerCodec(uint32_t companyId, uint32_t codecId, const void* create, const void* createBankSource);
  // 2 when the plug-in is already registered, 31 for a null create function.
  int32_t registerPlugin(uint32_t type, uint32_t companyId, uint32_t pluginId, const void* create,
                         const void* createParams);

  // Banks are read whole ("<name>.bnk" through the resolver) into a block of the pool (-1 the default pool).
  int32_t loadBank(const char* name, int32_t poolId, uint32_t& bankId);
  int32_t loadBankAsync(const char* name, KtSoundKitBankCallback callback, void* cookie, int32_t poolId,
                        uint32_t& bankId);
  int32_t unloadBank(uint32_t bankId);
  int32_t unloadBankAsync(uint32_t bankId, KtSoundKitBankCallback callback, void* cookie);
  // One audio frame: playing events advance and those at their end finish on the callback thread.
  int32_t renderAudio();
  // 1 suspends, 0 resumes the output.
  int32_t setOutputSuspended(bool suspended);

  int32_t registerGameObject(uint64_t objectId, const char* name);
  int32_t unregisterGameObject(uint64_t objectId);
  // The playing id, 0 when refused (event 0, unknown object, not initialised).
  uint32_t postEvent(uint32_t eventId, uint64_t objectId, uint32_t flags, KtSoundKitEventCallback callback,
                     void* cookie);
  int32_t stopAll(uint64_t objectId);
  int32_t setSwitch(uint32_t groupId, uint32_t stateId, uint64_t objectId);
  int32_t setParameter(uint32_t parameterId, float value, uint64_t objectId, int32_t durationMs, uint32_t curve);
  int32_t seekOnEvent(uint32_t eventId, uint64_t objectId, int32_t positionMs, bool snapToMarker);
  int32_t getSourcePlayPosition(uint32_t playingId, int32_t& positionMs, bool extrapolate);
  int32_t setPosition(uint64_t objectId, const KtSoundKitPosition& position);
  // mode 1 multiple sources, 2 multiple directions.
  int32_t setMultiplePositions(uint64_t objectId, const KtSoundKitPosition* positions, uint16_t count, uint32_t mode);
  int32_t setAttenuationScale(uint64_t objectId, float scale);
  int32_t setActiveListeners(uint64_t objectId, uint32_t mask);
  int32_t setAuxSends(uint64_t objectId, const KtSoundKitAuxSend* sends, uint32_t count);
  int32_t setListenerPosition(const KtSoundKitListenerPosition& position, uint32_t index);
  int32_t setListenerSpatialized(uint32_t index, bool spatialized, const float* volumeOffsets);
  // Drops the callbacks of a playing id; waits for one in progress unless called from the callback thread.
  void cancelEventCallback(uint32_t playingId);

  // Inspection for tests and the log: copies of the state the calls above keep.
  struct ObjectState {
    bool registered = false;
    char name[64] = {};
    KtSoundKitPosition position;
    uint32_t positionCount = 0;
    uint32_t positionMode = 0;
    KtSoundKitPosition firstPositions[4];
    uint32_t listenerMask = 0xFF;
    float attenuationScale = 1.0f;
    uint32_t auxSendCount = 0;
    KtSoundKitAuxSend auxSends[kMaxAuxSends];
    uint32_t lastSwitchGroup = 0, lastSwitchState = 0;
    uint32_t lastParameterId = 0;
    float lastParameterValue = 0.0f;
    uint32_t parameterSets = 0;
    uint32_t playingCount = 0;
    uint32_t postCount = 0;
  };
  ObjectState objectState(uint64_t objectId);
  KtSoundKitListenerPosition listenerPosition(uint32_t index);
  bool listenerSpatialized(uint32_t index);
  uint32_t gameObjectCount();
  bool isBankLoaded(uint32_t bankId);
  uint32_t bankSize(uint32_t bankId);
  uint32_t renderCount() const { return m_renderCount; }
  uint32_t pluginCount() const { return m_plugins.count(); }
  uint32_t sampleRate() const { return m_platform.sampleRate; }
  const KtSoundPlatformSettings& platformSettings() const { return m_platform; }
  uint32_t suspendCalls() const { return m_suspendCalls; }
  bool outputSuspended() const { return m_suspended; }
  // Queues a marker callback for a playing event (the stand-in's events carry no markers of their own).
  int32_t fireMarker(uint32_t playingId, const char* label, uint32_t positionMs);
  // Waits until the callback thread has nothing queued; false on time-out.
  bool waitIdle(uint32_t timeoutMs);

  // Faults a test can ask for.
  uint32_t refusePluginId = 0;          // registerPlugin of this id answers refusePluginResult
  int32_t refusePluginResult = KtSoundKitResult::kFail;
  bool refuseDevice = false;            // createDevice answers -1
  bool refuseInit = false;
  bool refuseRender = false;
  bool refuseRegister = false;
  bool refuseUnregister = false;
  uint32_t suspendFailures = 0;         // that many output calls answer 2 first
  uint32_t eventLengthFrames = 30;      // render steps an event plays before it ends
  uint32_t bankDelayMs = 0;             // the callback thread waits that long before a bank job

private:
  struct Job {
    enum Kind : uint32_t { kLoadBank, kUnloadBank, kEventCallback } kind = kLoadBank;
    char name[64] = {};
    int32_t poolId = -1;
    uint32_t bankId = 0;
    KtSoundKitBankCallback bankCallback = nullptr;
    void* cookie = nullptr;
    uint32_t callbackType = 0;
    KtSoundKitEventCallback eventCallback = nullptr;
    KtSoundKitCallbackInfo info;
    char label[32] = {};
  };
  struct Bank {
    uint32_t id = 0;
    int32_t poolId = -1;
    void* data = nullptr;
    uint32_t size = 0;
    bool loading = false;
  };
  struct Event {
    uint32_t playingId = 0;
    uint32_t eventId = 0;
    uint64_t objectId = 0;
    uint32_t flags = 0;
    uint32_t framesLeft = 0;
    uint32_t framesPlayed = 0;
    KtSoundKitEventCallback callback = nullptr;
    void* cookie = nullptr;
  };
  struct Object {
    uint64_t id = 0;
    ObjectState state;
  };
  explicit KtSoundKit(bool refuseStart);

  int32_t readBank(const char* name, int32_t poolId, uint32_t bankId);
  int32_t readBankFile(const char* name, int32_t pool, void*& data, int64_t& size);
  int32_t dropBank(uint32_t bankId);
  Object* findObject(uint64_t objectId);
  Event* findEvent(uint32_t playingId);
  void endEventLocked(uint32_t index);
  void queueLocked(const Job& job);
  void threadMain();
  void runJob(const Job& job);
  int32_t takePool(uint32_t size);

  bool m_refuseStart;
  bool m_initialised = false;
  bool m_suspended = false;
  bool m_streamManager = false;
  const KtSoundKitMemoryHooks* m_hooks = nullptr;
  KtSoundKitFileResolver* m_resolver = nullptr;
  KtSoundKitDeviceHook* m_device = nullptr;
  int32_t m_nextDeviceId = 0;
  int32_t m_streamPool = -1, m_ioPool = -1, m_defaultPool = -1, m_lowerPool = -1;
  KtSoundPlatformSettings m_platform;
  char m_language[64] = {};
  uint32_t m_renderCount = 0;
  uint32_t m_suspendCalls = 0;
  uint32_t m_nextPlayingId = 1;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::thread m_thread;
  std::thread::id m_threadId;
  bool m_stop = false;
  bool m_busy = false;
  uint32_t m_callbackPlayingId = 0;  // the playing id whose callback runs now

  KtVector<Job> m_jobs;
  KtVector<Bank> m_banks;
  KtVector<Event> m_events;
  KtVector<Object> m_objects;
  KtVector<uint64_t> m_plugins;
  KtSoundKitListenerPosition m_listeners[kListenerCount];
  bool m_listenerSpatialized[kListenerCount] = {};
};
