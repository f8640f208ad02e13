// The sound system over the sound kit, and the do-nothing system that stands in when the kit
// cannot start.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/sync/kt_mutex.h"
#include "world/audio/kt_sound_file_hook.h"
#include "world/audio/kt_sound_memory_manager.h"
#include "world/audio/kt_sound_services.h"
#include "world/audio/kt_sound_system.h"

class KtSoundKit;

// One bank of the bank list. Records are never removed: an unloaded or failed record is reused.
struct KtSoundBankRecord {
  enum State : uint32_t { kLoadRequested = 0, kUnloadRequested = 1, kLoaded = 2, kUnloaded = 3, kFailed = 4 };
  const char* name = nullptr;  // the caller's text, not copied
  uint32_t state = kLoadRequested;
  uint8_t done = 0;
  uint32_t bankId = 0;
};

class KtKitSoundSystem : public KtSoundSystem {
public:
  static constexpr uint32_t kInitialBankRecords = 64;

  explicit KtKitSoundSystem(KtIAllocPool* allocator);
  ~KtKitSoundSystem() override;

  KtErrorCode update(float dt) override;
  KtErrorCode loadBank(const char* name, const char* poolName, const KtSoundBankCallback& callback, uint32_t cookie,
                       uint32_t* bankId) override;
  KtErrorCode unloadBank(uint32_t bankId, const KtSoundBankCallback& callback, uint32_t cookie) override;
  bool isBankLoaded(uint32_t bankId) override;
  KtSoundListener* getListener(uint32_t index) override;
  KtErrorCode createSoundObject(const char* name, const KtSoundObjectOptions& options, KtSoundObject** out) override;
  KtErrorCode destroySoundObject(KtSoundObject** object, uint32_t flags) override;
  KtSoundSpeedTracker* getSpeedTracker() override { return m_speedTracker; }
  KtSoundAuxZones* getAuxZones() override { return m_auxZones; }
  KtSoundTagGroups* getTagGroups() override { return m_tagGroups; }
  KtSoundMemoryManager* getMemoryManager() override { return m_memoryManager; }
  KtErrorCode initialise(const KtSoundSystemConfig& config) override;
  KtErrorCode terminate() override;
  bool isKit() const override { return true; }

  // Lifecycle events 0 (active) and 1 (resigning): resume or suspend the kit's output, retrying
  // 5 ms apart at most five more times while the kit answers 2.
  void onLifecycleEvent(int32_t event);

  // The kit stand-in, for tests and the log; null before initialise.
  KtSoundKit* kit() const { return m_kit; }
  KtSoundFileHook* fileHook() const { return m_fileHook; }
  // The record of a bank id, null when none; for tests.
  const KtSoundBankRecord* findBank(uint32_t bankId);

private:
  struct BankRequest;
  [[nodiscard]] KtErrorCode startKit(const KtSoundSystemConfig& config);
  [[nodiscard]] KtErrorCode registerPlugins();
  [[nodiscard]] KtErrorCode loadInitBank();
  void release();
  KtSoundBankRecord* findRecord(uint32_t bankId);
  static void onBankLoaded(uint32_t bankId, int32_t result, void* cookie);
  static void onBankUnloaded(uint32_t bankId, int32_t result, void* cookie);

  KtIAllocPool* m_allocator;
  KtMutex m_bankMutex;
  KtSoundSpeedTracker* m_speedTracker = nullptr;
  KtSoundAuxZones* m_auxZones = nullptr;
  KtSoundTagGroups* m_tagGroups = nullptr;
  // Records are allocated one by one: pending requests point at them while the list grows.
  KtVector<KtSoundBankRecord*>* m_banks = nullptr;
  KtSoundMemoryManager* m_memoryManager = nullptr;
  uint32_t m_initialised = 0;
  KtSoundFileHook* m_fileHook = nullptr;
  KtSoundKit* m_kit = nullptr;
  KtSoundListener* m_listeners[kListenerCount] = {};
  bool m_lifecycleListening = false;
};

class KtNullSoundSystem : public KtSoundSystem {
public:
  explicit KtNullSoundSystem(KtIAllocPool* allocator);
  ~KtNullSoundSystem() override;

  KtErrorCode update(float) override { return 0; }
  // 78: the do-nothing system loads no banks.
  KtErrorCode loadBank(const char*, const char*, const KtSoundBankCallback&, uint32_t, uint32_t*) override {
    return KtErr::kNotImplemented;
  }
  KtErrorCode unloadBank(uint32_t, const KtSoundBankCallback&, uint32_t) override { return KtErr::kNotImplemented; }
  bool isBankLoaded(uint32_t) override { return false; }
  KtSoundListener* getListener(uint32_t index) override;
  KtErrorCode createSoundObject(const char* name, const KtSoundObjectOptions& options, KtSoundObject** out) override;
  KtErrorCode destroySoundObject(KtSoundObject** object, uint32_t flags) override;
  KtSoundSpeedTracker* getSpeedTracker() override { return &m_speedTracker; }
  KtSoundAuxZones* getAuxZones() override { return &m_auxZones; }
  KtSoundTagGroups* getTagGroups() override { return &m_tagGroups; }
  KtSoundMemoryManager* getMemoryManager() override { return &m_memoryManager; }
  uint32_t getId(const char*) override { return 0; }
  KtErrorCode initialise(const KtSoundSystemConfig& config) override;
  KtErrorCode terminate() override { return 0; }

private:
  KtIAllocPool* m_allocator = nullptr;
  KtSoundListener* m_listeners[kListenerCount] = {};
  KtSoundSpeedTracker m_speedTracker;
  KtSoundAuxZones m_auxZones;
  KtSoundTagGroups m_tagGroups;
  KtNullSoundMemoryManager m_memoryManager;
};
