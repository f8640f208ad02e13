// The effect pool and the owners' handles.
#include "track/effects/particle_effect_pool.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "track/effects/attachment_helper.h"
#include "track/effects/effect_spawn.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_object_control_module.h"
#include "world/render/kt_particle_effect_component.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cinttypes>
#include <cstdio>

namespace {
// A handle packs the generation above the slot index: 0x0000000100000003 is slot 3 at generation
// 1.
uint32_t slotOf(ParticleEffectInstance handle) { return static_cast<uint32_t>(handle & 0xFFFFFFFFu); }
uint32_t generationOf(ParticleEffectInstance handle) { return static_cast<uint32_t>(handle >> 32); }
} // namespace

ParticleEffectPool::ParticleEffectPool(const char* name, KtIAllocPool* allocator)
    : m_name(name), m_allocator(allocator), m_slots(allocator) {}

// Zeroes the whole pack table before copying, so an index at or past packCount yields pack 0 until
// setPack fills it. A second call with a smaller capacity keeps the larger table: 64 and then 16
// leaves 64 slots. The peak count is not reset.
KtErrorCode ParticleEffectPool::initialise(uint32_t capacity, const uint64_t* packs, uint32_t packCount,
                                           KtWorldObjectControlModule* control) {
  for (uint64_t& pack : m_packs) pack = 0;
  m_packCount = packCount < kMaxPacks ? packCount : kMaxPacks;
  for (uint32_t i = 0; i < m_packCount; ++i) m_packs[i] = packs[i];
  m_control = control;
  if (capacity > m_capacity) m_capacity = capacity;
  if (KtErrorCode code = m_slots.setCapacity(m_capacity, m_capacity)) {
    const uint32_t wanted = m_capacity;
    // Falls back to the size that exists, so allocate never counts on slots that were not made: a
    // table of 8 that cannot grow to 32 goes on as 8.
    m_capacity = m_slots.count();  // the table as it stands
    return KT_FAIL(code, "%s: no room for %u effect slots", m_name, wanted);
  }
  while (m_slots.count() < m_capacity) (void)m_slots.append(ParticleEffectSlot{});  // room reserved above
  for (ParticleEffectSlot& slot : m_slots) slot = ParticleEffectSlot{};
  m_usedCount = 0;
  m_head = m_tail = -1;
  return 0;
}

void ParticleEffectPool::shutdown() {
  // Objects the world already destroyed are forgotten first, because their effect pointers are
  // dead and must not reach kill or destroyInstance.
  for (ParticleEffectSlot& slot : m_slots) {
    (void)forgetIfGone(slot);
    if (slot.effect != nullptr) slot.effect->kill();
    if (slot.worldObject != nullptr && m_control != nullptr) (void)m_control->destroyInstance(slot.worldObject);
    slot = ParticleEffectSlot{};
  }
  (void)m_slots.setCapacity(0, 0);
  // With capacity 0 and an empty list, a later allocate finds neither a free slot nor one to take
  // and answers kNoParticleInstance.
  m_capacity = m_usedCount = 0;
  m_head = m_tail = -1;
}

// Every use of a handle passes through here. The index is checked before the table is read, then
// the generation, and last whether the world still has the object. That last check can itself free
// the slot, so a lookup may change the active list and the used count.
ParticleEffectSlot* ParticleEffectPool::valid(ParticleEffectInstance handle) {
  const uint32_t index = slotOf(handle);
  if (handle == kNoParticleInstance || index >= m_slots.count()) return nullptr;
  ParticleEffectSlot& slot = m_slots[index];
  if (slot.generation != generationOf(handle)) return nullptr;
  return forgetIfGone(slot) ? nullptr : &slot;
}

bool ParticleEffectPool::forgetIfGone(ParticleEffectSlot& slot) {
  // The id is compared along with the pointer. A slot that never spawned, or a pool without a
  // control module, has nothing to check and counts as not gone.
  if (slot.worldObject == nullptr || m_control == nullptr || m_control->isLive(slot.worldObjectId, slot.worldObject))
    return false;
  const uint32_t index = static_cast<uint32_t>(&slot - &m_slots[0]);
  // A slot that was already free is neither in the active list nor counted, so only its pointers
  // are cleared.
  if ((slot.flags & ParticleEffectSlot::kInUse) != 0) {
    ++slot.generation;  // its handles go stale
    unlink(index);
    --m_usedCount;
  }
  slot.flags &= ParticleEffectSlot::kLocked;
  slot.worldObject = nullptr;
  slot.component = nullptr;
  slot.effect = nullptr;
  return true;
}

// Shares the lookup above, so even the const getGameObject can free a slot whose object is gone.
const ParticleEffectSlot* ParticleEffectPool::valid(ParticleEffectInstance handle) const {
  return const_cast<ParticleEffectPool*>(this)->valid(handle);
}

// The list is singly linked, so the walk from the head carries the previous index along. With 2,
// 5, 7 in the list, removing 5 makes 2 point to 7, and removing 7 moves the tail back to 5. An
// index that is not listed only gets its next reset.
void ParticleEffectPool::unlink(uint32_t index) {
  int32_t previous = -1;
  for (int32_t at = m_head; at != -1; previous = at, at = m_slots[at].next) {
    if (at != static_cast<int32_t>(index)) continue;
    if (previous == -1) m_head = m_slots[at].next;
    else m_slots[previous].next = m_slots[at].next;
    if (m_tail == at) m_tail = previous;
    break;
  }
  m_slots[index].next = -1;
}

// Walks from the head, which is the earliest allocation because createIn appends at the tail.
// Returning right after unlink matters, since unlink resets the next index this loop would follow.
int32_t ParticleEffectPool::takeOldest() {
  for (int32_t at = m_head; at != -1; at = m_slots[at].next) {
    ParticleEffectSlot& slot = m_slots[at];
    if ((slot.flags & (ParticleEffectSlot::kLocked | ParticleEffectSlot::kPersistent)) != 0) continue;
    unlink(static_cast<uint32_t>(at));  // taken from its owner, whose handle goes stale below
    slot.flags &= ~(ParticleEffectSlot::kInUse | ParticleEffectSlot::kPersistent);
    --m_usedCount;
    return at;
  }
  return -1;
}

// While there is room the lowest free slot is used. Only a full pool takes an active effect from
// its owner.
ParticleEffectInstance ParticleEffectPool::allocate(const char* effectName, uint32_t packIndex, uint32_t flags) {
  int32_t index = -1;
  if (m_usedCount < m_capacity) {
    for (uint32_t i = 0; i < m_slots.count() && index == -1; ++i)
      if ((m_slots[i].flags & ParticleEffectSlot::kInUse) == 0) index = static_cast<int32_t>(i);
  } else {
    index = takeOldest();
  }
  if (index == -1) return kNoParticleInstance;
  return createIn(static_cast<uint32_t>(index), effectName, packIndex, flags);
}

KtErrorCode ParticleEffectPool::spawn(ParticleEffectSlot& slot, uint64_t pack, const char* effectName) {
  // The largest 64-bit value has 20 decimal digits, so 24 characters hold it with its terminator.
  char packText[24];
  std::snprintf(packText, sizeof(packText), "%" PRIu64, pack);
  KtWorldObjectHandle object = nullptr;
  // Spawned with autoStart 0, so nothing plays until the holder of the handle calls start.
  if (KtErrorCode code = EffectSpawn::spawn(m_control, kTemplate, "ParticleEffect",
                                            {{"particlePackGuid", "uint64", packText},
                                             {"effectName", "dstring", effectName},
                                             {"autoStart", "uint8", "0"}},
                                            object))
    return code;
  auto* component = object->root != nullptr ? static_cast<KtParticleEffectComponent*>(
                                                  KtGameObjectInstance::findComponent(object->root, &KtParticleEffectComponent::s_typeInfo))
                                            : nullptr;
  // The new object is destroyed here because no slot refers to it yet and nothing else would
  // remove it. The slot is written only after this check, so a failed spawn leaves its worldObject
  // null.
  if (component == nullptr || component->getRenderEffect() == nullptr) {
    (void)m_control->destroyInstance(object);
    return KT_FAIL(KtErr::kMissingObject, "%s: template %s has no particle effect", m_name, kTemplate);
  }
  slot.worldObject = object;
  slot.worldObjectId = object->id;
  slot.component = component;
  slot.effect = component->getRenderEffect();
  return 0;
}

ParticleEffectInstance ParticleEffectPool::createIn(uint32_t index, const char* effectName, uint32_t packIndex,
                                                    uint32_t flags) {
  if (index >= m_slots.count()) return kNoParticleInstance;
  ParticleEffectSlot& slot = m_slots[index];
  const uint64_t pack = packIndex < kMaxPacks ? m_packs[packIndex] : 0;
  (void)forgetIfGone(slot);
  // A slot that still has its object is re-aimed instead of spawned again. spawn sets object,
  // component and effect together, so effect is not null here.
  if (slot.worldObject != nullptr) {
    slot.effect->kill();  // the last owner's particles go at once
    slot.effect->setEffect(pack, effectName);
  } else if (spawn(slot, pack, effectName) != 0) {
    return kNoParticleInstance;
  }
  // The mask lets only the persistent bit through from the caller's flags.
  slot.flags = (slot.flags & ParticleEffectSlot::kLocked) | ParticleEffectSlot::kInUse | (flags & kPersistent);
  // Raising the generation makes the previous owner's handle stale. Slot 3 goes from 0 to 1 on its
  // first use, to 2 when freed and to 3 on the next use, so the handle from generation 1 no longer
  // matches.
  ++slot.generation;
  slot.next = -1;
  if (m_tail == -1) m_head = static_cast<int32_t>(index);
  else m_slots[m_tail].next = static_cast<int32_t>(index);
  m_tail = static_cast<int32_t>(index);
  if (++m_usedCount > m_peakUsed) m_peakUsed = m_usedCount;
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return static_cast<ParticleEffectInstance>(slot.generation) << 32 | index;
}

// The lock is one bit and not a count: a single unlock clears it however often lock was called. It
// keeps takeOldest away from the slot but does not stop free.
KtRenderParticleEffect* ParticleEffectPool::lock(ParticleEffectInstance handle) {
  ParticleEffectSlot* slot = valid(handle);
  if (slot == nullptr) return nullptr;
  slot->flags |= ParticleEffectSlot::kLocked;
  return slot->effect;
}

void ParticleEffectPool::unlock(ParticleEffectInstance handle) {
  if (ParticleEffectSlot* slot = valid(handle)) slot->flags &= ~ParticleEffectSlot::kLocked;
}

// The world object and its effect stay in the slot for the next createIn, which kills whatever
// still plays. A stale handle does nothing, so freeing twice cannot hit a new owner.
void ParticleEffectPool::free(ParticleEffectInstance handle) {
  ParticleEffectSlot* slot = valid(handle);
  if (slot == nullptr) return;
  ++slot->generation;
  // only slots in use are in the active list
  if ((slot->flags & ParticleEffectSlot::kInUse) != 0) {
    unlink(slotOf(handle));
    --m_usedCount;
  }
  slot->flags &= ~(ParticleEffectSlot::kInUse | ParticleEffectSlot::kPersistent);
  slot->next = -1;
}

KtWorldObjectHandle ParticleEffectPool::getGameObject(ParticleEffectInstance handle) const {
  const ParticleEffectSlot* slot = valid(handle);
  return slot != nullptr ? slot->worldObject : nullptr;
}

void ParticleEffectPool::setPack(uint32_t index, uint64_t packId) {
  if (index < kMaxPacks) m_packs[index] = packId;
}

// Overwrites the instance without freeing its slot, so a handle that holds an effect needs release
// first.
void ParticleEffectHandle::init(const char* name, uint32_t pack) {
  owner = nullptr;
  packIndex = pack;
  KtString::copyBounded(effectName, name != nullptr ? name : "", sizeof(effectName));
  attachPoint = -1;
  instance = kNoParticleInstance;
}

void ParticleEffectHandle::initAttached(const char* name, const char* attachPointName, AttachmentHelper* attachments,
                                        uint32_t pack) {
  init(name, pack);
  // Set after init, which clears the owner.
  owner = attachments;
  attachPoint = attachPointName != nullptr && attachments != nullptr ? attachments->findPointIndex(attachPointName) : -1;
}

KtRenderParticleEffect* ParticleEffectHandle::lockInstance() { return pool != nullptr ? pool->lock(instance) : nullptr; }

void ParticleEffectHandle::unlockInstance() {
  if (pool != nullptr) pool->unlock(instance);
}

// The persistent flag takes effect only when a slot is allocated; an instance that is still valid
// keeps the flags it has.
void ParticleEffectHandle::play(bool persistent) {
  if (pool == nullptr) return;
  KtRenderParticleEffect* effect = pool->lock(instance);
  if (effect == nullptr) {
    instance = pool->allocate(effectName, packIndex, persistent ? ParticleEffectPool::kPersistent : 0);
    effect = pool->lock(instance);
    if (effect == nullptr) return;  // a later play tries again
  }
  // Detached before attaching, so that replaying the same instance does not hang its object twice.
  if (owner != nullptr) {
    KtWorldObjectHandle object = pool->getGameObject(instance);
    (void)owner->detachObject(object);  // 1 when it hung nowhere
    if (attachPoint != -1) (void)owner->attachToPoint(attachPoint, object);
  }
  effect->start();
  pool->unlock(instance);
}

void ParticleEffectHandle::stop(bool keepInstance) {
  KtRenderParticleEffect* effect = lockInstance();
  if (effect == nullptr) return;
  effect->stop();
  // Unlock has to come before free: free raises the generation, after which unlock would reject
  // the handle and the lock bit would stay, hiding the slot from takeOldest.
  pool->unlock(instance);
  if (!keepInstance) pool->free(instance);
}

// The slot stays allocated, so a later play restarts the same instance.
void ParticleEffectHandle::kill() {
  if (KtRenderParticleEffect* effect = lockInstance()) {
    effect->kill();
    pool->unlock(instance);
  }
}

void ParticleEffectHandle::setTransform(const KtMatrix4& world) {
  if (KtRenderParticleEffect* effect = lockInstance()) {
    effect->setTransform(world);
    pool->unlock(instance);
  }
}

void ParticleEffectHandle::setViewportMask(uint32_t mask) {
  if (KtRenderParticleEffect* effect = lockInstance()) {
    effect->setPlayerMask(mask);
    pool->unlock(instance);
  }
}

// Harmless when the effect was taken by another owner, since free ignores the stale handle.
void ParticleEffectHandle::release() {
  if (pool == nullptr) return;
  pool->free(instance);
  instance = kNoParticleInstance;
}
