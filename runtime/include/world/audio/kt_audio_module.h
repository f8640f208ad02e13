// The module "AudioModule": takes its pools and settings, creates the sound system over the kit,
// registers the bank pools with the kit's memory manager and the audio component classes, and
// advances the sound system every frame with the real frame time.
#pragma once

#include "base/module/kt_module.h"
#include "world/audio/kt_sound_system.h"

#include <cstdint>

class KtApplicationModule;
class KtConfigStore;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtGameComponentFactory;
class KtIAllocPool;
class KtMemoryMapManager;

// What initialise takes from the application; tests hand it in themselves.
struct KtAudioModuleSetup {
  KtMemoryMapManager* maps = nullptr;
  KtConfigStore* config = nullptr;          // null: every key takes its default
  KtGameObjectDefinitions* definitions = nullptr;  // null: no component factories registered
  const char* resourcesFolder = "";
  int32_t performanceTier = 1;              // 0 takes the lower sample rate
  const char* kitName = nullptr;            // null: the kit variant the host chose
};

class KtAudioModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxBankPools = 10;
  static constexpr uint32_t kSampleRate = 32000;
  static constexpr uint32_t kLowTierSampleRate = 24000;
  static constexpr float kNearDistanceSq = 3202.994f;

  KtAudioModule() = default;
  ~KtAudioModule() override;

  // "Application" and "GameObjectBuilder" (22 without them).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  // The sound system's update with the frame's real delta time.
  KtErrorCode updateStep(const KtFrameTime& time) override;
  // Destroys the sound system, unregisters the factories and lets the pools go.
  KtErrorCode shutdown() override;

  [[nodiscard]] KtErrorCode initialiseWith(const KtAudioModuleSetup& setup);
  KtSoundSystem* getSoundSystem() const { return m_soundSystem; }
  KtIAllocPool* getHeap() const { return m_heap; }
  uint32_t getBankHeapPoolCount() const { return m_bankHeapPoolCount; }
  KtIAllocPool* getBankHeapPool(uint32_t index) const { return index < kMaxBankPools ? m_bankHeapPools[index] : nullptr; }
  uint32_t getBankPhysicalPoolCount() const { return m_bankPhysicalPoolCount; }
  KtIAllocPool* getBankChildHeap(uint32_t index) const {
    return index < kMaxBankPools ? m_bankChildHeaps[index] : nullptr;
  }
  // The names taken from a comma-separated list: trimmed, empty items skipped, at most max.
  static uint32_t splitPoolList(const char* text, char names[][64], uint32_t max);

private:
  [[nodiscard]] KtErrorCode findPools(const KtAudioModuleSetup& setup);
  [[nodiscard]] KtErrorCode makeChildHeaps(const KtAudioModuleSetup& setup, const char* list);
  [[nodiscard]] KtErrorCode registerBankPools();
  [[nodiscard]] KtErrorCode registerFactories(KtGameObjectDefinitions* definitions);
  void releasePools();

  KtIAllocPool* m_heap = nullptr;
  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_objectBuilder = nullptr;
  KtIAllocPool* m_pools[KtSoundPool::kCount] = {};
  uint32_t m_bankHeapPoolCount = 0;
  KtIAllocPool* m_bankHeapPools[kMaxBankPools] = {};
  uint32_t m_bankPhysicalPoolCount = 0;
  KtIAllocPool* m_bankChildHeaps[kMaxBankPools] = {};
  KtSoundSystem* m_soundSystem = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtGameComponentFactory* m_factories[3] = {};
};
