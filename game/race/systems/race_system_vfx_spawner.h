// Pools of the race objects' short particle effects (coin and fuel pick-ups, gate hits, pit
// entry, shortcuts): each kind's effect objects are spawned once and reused, so playing an effect
// mid-race spawns nothing once the pool is full.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "kart/vfx/race_vfx_player.h"
#include "weapons/spawning/race_object_control.h"

#include <cstdint>

class KtIAllocPool;

// One pooled effect object; owner is the tag of whoever plays it (0 none).
struct VFXEntry {
  KtWorldObjectHandle object = nullptr;  // null when spawning it failed
  uintptr_t owner = 0;
};

// A kind's entries: free ones, and in-use ones oldest first.
struct VFXPool {
  uint32_t capacity = 0;
  uint32_t entryCount = 0;
  uint32_t freeCount = 0;
  uint32_t inUseCount = 0;
  VFXEntry* entries = nullptr;
  VFXEntry** freeList = nullptr;
  VFXEntry** inUse = nullptr;
};

class RaceSystemVFXSpawner : public RaceGameSubsystem, public RaceVFXPlayer {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kKinds = 16;
  static constexpr int32_t kMaxPoolSize = 64;
  // A kind's values: "vfx_name", "pool_size", "always_enabled".
  struct KindSettings {
    char vfxName[32] = {};
    int32_t poolSize = 0;
    bool alwaysEnabled = false;
  };

  explicit RaceSystemVFXSpawner(KtIAllocPool* heap = nullptr);
  ~RaceSystemVFXSpawner() override;
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's effect spawner, null when none exists.
  static RaceSystemVFXSpawner* get();
  // The instance names of the kinds in the "vfx_spawner" values.
  static const char* kindName(uint32_t kind);

  [[nodiscard]] KtErrorCode initialise() override;
  // The kinds' values from "vfx_spawner".
  void activate() override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // A pool for each enabled kind (filled at once with allocateAll).
  void onRaceActivate() override;
  // Every pool and effect object goes; the enabled kinds are forgotten.
  void onRaceDeactivate() override;

  // The entry now playing for owner, or null when the kind has no pool. start 1 restarts a
  // reused effect; a new effect object starts by itself only with start 1.
  VFXEntry* play(uint32_t kind, uintptr_t owner, uint32_t start, const KtMatrix4& transform) override;
  // Nothing for a null entry or one another owner holds.
  void moveEffect(VFXEntry* entry, uintptr_t owner, const KtMatrix4& transform) override;
  // 1 when the entry's effect stopped and went back to the free list; 0 for a null entry, one
  // another owner holds, or (with code 2) one not in use.
  int32_t stopEffect(uint32_t kind, VFXEntry* entry, uintptr_t owner) override;

  void enableKind(uint32_t kind) {
    if (kind < kKinds) kindEnabled[kind] = 1;
  }
  void setKindSettings(uint32_t kind, const KindSettings& settings) {
    if (kind < kKinds) m_kinds[kind] = settings;
  }
  void setAllocateAllOnRaceEnter(bool on) { m_allocateAll = on; }
  void setObjectControl(RaceObjectControl* control) {
    m_control = control;
    m_controlSet = true;
  }
  const VFXPool* getPool(uint32_t kind) const { return kind < kKinds ? m_pools[kind] : nullptr; }
  uint32_t getSpawnedCount() const { return m_spawned; }

  uint8_t kindEnabled[kKinds] = {};

private:
  VFXPool* createPool(uint32_t capacity);
  void destroyPools();
  VFXEntry* acquire(VFXPool& pool);
  VFXEntry* spawnEffect(VFXPool& pool, uint32_t kind, uint32_t autoStart, const KtMatrix4& transform);
  void restartEffect(VFXEntry& entry, const KtMatrix4& transform);
  void stopParticles(VFXEntry& entry);
  void onLoadEnd(MessageRecord*) {}

  KtIAllocPool* m_heap;
  RaceObjectControl* m_control = nullptr;
  RaceWorldObjectControl m_worldControl{nullptr};
  bool m_controlSet = false;
  bool m_allocateAll = false;
  uint32_t m_spawned = 0;
  VFXPool* m_pools[kKinds] = {};
  KindSettings m_kinds[kKinds];
  MessageDelegate m_loadEnd{MessageDelegate::Callback::fromMember(this, &RaceSystemVFXSpawner::onLoadEnd)};
};
