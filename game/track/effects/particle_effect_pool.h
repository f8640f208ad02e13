// Reusable particle effects: a fixed table of effect world objects spawned once and re-aimed at
// another pack and effect on every allocation, addressed through generation-checked handles so
// that an owner whose effect was taken away can never drive it again.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class AttachmentHelper;
class KtIAllocPool;
struct KtMatrix4;
class KtParticleEffectComponent;
class KtRenderParticleEffect;
class KtWorldObjectControlModule;

// Slot index in the low 32 bits, the slot's generation after the allocation in the high 32.
// Generations are 32 bits wide: with 16 a handle 65,536 reuses old would match again.
using ParticleEffectInstance = uint64_t;
inline constexpr ParticleEffectInstance kNoParticleInstance = 0xFFFF;  // never a slot: pools are smaller

struct ParticleEffectSlot {
  enum : uint32_t { kLocked = 1, kInUse = 2, kPersistent = 4 };
  uint32_t generation = 0;  // raised on every allocation and free; wraps at 2^32
  KtWorldObjectHandle worldObject = nullptr;  // null until first used
  KtWorldObjectId worldObjectId;               // to tell whether the world destroyed it since
  KtParticleEffectComponent* component = nullptr;
  KtRenderParticleEffect* effect = nullptr;
  uint32_t flags = 0;
  int32_t next = -1;  // active list, oldest first
};

class ParticleEffectPool {
public:
  static constexpr uint32_t kMaxPacks = 24;
  static constexpr uint32_t kPersistent = ParticleEffectSlot::kPersistent;
  static constexpr const char* kTemplate = "RuntimeParticleEffect";

  ParticleEffectPool(const char* name, KtIAllocPool* allocator);
  ~ParticleEffectPool() { shutdown(); }
  ParticleEffectPool(const ParticleEffectPool&) = delete;
  ParticleEffectPool& operator=(const ParticleEffectPool&) = delete;

  // Copies packCount pack ids (at most 24); capacity only grows. 12 when the table cannot.
  [[nodiscard]] KtErrorCode initialise(uint32_t capacity, const uint64_t* packs, uint32_t packCount,
                                       KtWorldObjectControlModule* control);
  // Kills and destroys every slot's effect object and frees the table.
  void shutdown();
  // A handle, or kNoParticleInstance when every active slot is locked or persistent or the spawn failed.
  ParticleEffectInstance allocate(const char* effectName, uint32_t packIndex, uint32_t flags);
  // The slot's effect with the lock bit set; null for a stale or empty handle.
  KtRenderParticleEffect* lock(ParticleEffectInstance handle);
  void unlock(ParticleEffectInstance handle);
  void free(ParticleEffectInstance handle);
  // Only for a handle that lock accepted.
  KtWorldObjectHandle getGameObject(ParticleEffectInstance handle) const;
  void setPack(uint32_t index, uint64_t packId);

  const char* getName() const { return m_name; }
  uint32_t getCapacity() const { return m_capacity; }
  uint32_t getUsedCount() const { return m_usedCount; }
  uint32_t getPeakUsed() const { return m_peakUsed; }
  uint64_t getPack(uint32_t index) const { return index < kMaxPacks ? m_packs[index] : 0; }
  // Stands a slot at a later point of its life, so tests can reach a generation's wrap.
  void setSlotGeneration(uint32_t index, uint32_t generation) {
    if (index < m_slots.count()) m_slots[index].generation = generation;
  }
  const ParticleEffectSlot* slot(uint32_t index) const { return index < m_slots.count() ? &m_slots[index] : nullptr; }

private:
  ParticleEffectSlot* valid(ParticleEffectInstance handle);
  const ParticleEffectSlot* valid(ParticleEffectInstance handle) const;
  ParticleEffectInstance createIn(uint32_t index, const char* effectName, uint32_t packIndex, uint32_t flags);
  [[nodiscard]] KtErrorCode spawn(ParticleEffectSlot& slot, uint64_t pack, const char* effectName);
  int32_t takeOldest();
  void unlink(uint32_t index);
  // A slot whose world object the world destroyed (a world stop, the program's end) forgets it,
  // and a slot in use is freed: its effect is gone. True when the object was gone.
  bool forgetIfGone(ParticleEffectSlot& slot);

  const char* m_name;
  uint32_t m_packCount = 0;
  uint64_t m_packs[kMaxPacks] = {};
  KtIAllocPool* m_allocator;
  KtWorldObjectControlModule* m_control = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_usedCount = 0;
  uint32_t m_peakUsed = 0;
  int32_t m_head = -1;
  int32_t m_tail = -1;
  KtVector<ParticleEffectSlot> m_slots;
};

// An owner's reference to a pooled effect: what to play, where to hang it, and its handle.
struct ParticleEffectHandle {
  ParticleEffectPool* pool = nullptr;  // set by the owner; untouched by init
  AttachmentHelper* owner = nullptr;
  uint32_t packIndex = 0;
  char effectName[32] = {};
  int32_t attachPoint = -1;
  ParticleEffectInstance instance = kNoParticleInstance;

  void init(const char* name, uint32_t pack);
  // attachPointName null: no point; otherwise the owner's point of that name (-1 when absent).
  void initAttached(const char* name, const char* attachPointName, AttachmentHelper* attachments, uint32_t pack);
  // Plays the same instance while it is valid, else allocates anew; nothing when the pool has no slot.
  void play(bool persistent);
  // keepInstance false frees the slot, so the next play allocates.
  void stop(bool keepInstance);
  void kill();
  void setTransform(const KtMatrix4& world);
  void setViewportMask(uint32_t mask);
  void release();
  KtRenderParticleEffect* lockInstance();
  void unlockInstance();
};
