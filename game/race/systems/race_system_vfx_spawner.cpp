// The race objects' effect pools: acquiring, recycling the oldest, spawning effect objects.
#include "race/systems/race_system_vfx_spawner.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "weapons/spawning/particle_effect_object.h"
#include "world/kt_game_component.h"
#include "world/render/kt_particle_effect_component.h"

#include <cstdio>
#include <cstring>

// Keeps one pool per effect kind during a race and hands out entries from it. activate reads the
// kinds' settings, enableKind marks the kinds wanted, and onRaceActivate builds their pools, so a
// kind enabled later waits for the next onRaceActivate. A constructed entry sits in either
// freeList or inUse: play puts one at the end of inUse, taken from the free list, recycled or
// newly spawned, and stopEffect moves it back. The owner tag decides whether a caller may still
// move or stop an entry. Entry pointers are valid until onRaceDeactivate, shutdown or the
// destructor destroys the pools.
KT_DEFINE_TYPE(RaceSystemVFXSpawner, "RaceSystemVFXSpawner", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemVFXSpawner* g_vfxSpawner = nullptr;
// Indexed by kind number and also the instance name activate looks up, so reordering the strings
// would give kinds each other's settings.
const char* const kKindNames[RaceSystemVFXSpawner::kKinds] = {
    "CoinSpawn",          "CoinPickup",          "GatesPointsChange",        "RedGateCollision",
    "YellowGateCollision", "BlueGateCollision",  "StarGateCollision",        "PitGateEnter",
    "FuelSpawn",          "FuelDespawn",         "FuelPickup",               "PurchaseGateBottleRocket",
    "PurchaseGateWetWeather", "PurchaseGateTailwind", "PurchaseGateTeleport", "ShortcutGate"};
} // namespace

RaceSystemVFXSpawner::RaceSystemVFXSpawner(KtIAllocPool* heap)
    : m_heap(heap != nullptr ? heap : &KtMemorySystem::getDefault()) {
  g_vfxSpawner = this;
}

RaceSystemVFXSpawner::~RaceSystemVFXSpawner() {
  destroyPools();
  // Cleared only when it still points here: a spawner constructed later has taken the pointer over
  // and must keep it.
  if (g_vfxSpawner == this) g_vfxSpawner = nullptr;
}

// The first heap is where the object itself is allocated, the second is the constructor's
// argument, used for the pools.
GameSubsystem* RaceSystemVFXSpawner::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemVFXSpawner>(heap, heap); }

RaceSystemVFXSpawner* RaceSystemVFXSpawner::get() { return g_vfxSpawner; }

const char* RaceSystemVFXSpawner::kindName(uint32_t kind) { return kind < kKinds ? kKindNames[kind] : ""; }

KtErrorCode RaceSystemVFXSpawner::initialise() {
  // A control given through setObjectControl beforehand wins; otherwise m_control points at the
  // member m_worldControl, which lives as long as the spawner.
  if (!m_controlSet && owner != nullptr) {
    m_worldControl = RaceWorldObjectControl(owner->getKtWorldObjectControlModule());
    m_control = &m_worldControl;
  }
  MessageSystem* bus = MessageSystem::get();
  m_loadEnd.priority = 0;
  // A non-zero hash counts as subscribed, so a repeated initialise does not subscribe twice. A
  // failed subscription is only logged.
  if (bus != nullptr && m_loadEnd.hash == 0 && bus->subscribe("WORLD_LOAD_END", &m_loadEnd) != 0)
    KtLog::warning("GAME", "RaceSystemVFXSpawner: WORLD_LOAD_END will not be heard\n");
  return 0;
}

KtErrorCode RaceSystemVFXSpawner::shutdown() {
  MessageSystem* bus = MessageSystem::get();
  if (m_loadEnd.hash != 0 && bus != nullptr) bus->unsubscribe(m_loadEnd.hash, &m_loadEnd);
  // Zeroed even without a bus, so that a later initialise subscribes again.
  m_loadEnd.hash = 0;
  onRaceDeactivate();
  return 0;
}

// Without a database the settings stay as they are. With one, all kinds are overwritten, including
// those set through setKindSettings.
void RaceSystemVFXSpawner::activate() {
  GameValueDatabase* database = GameValueDatabase::instance();
  if (database == nullptr) return;
  GameValueCollection kinds(database, "vfx_spawner", "VFX");
  for (uint32_t k = 0; k < kKinds; ++k) {
    uint8_t found = 0;
    GameValueCollection entry = kinds.findInstanceByName(kKindNames[k], &found);
    // Starts from the defaults, so a kind missing from the values ends with no name, size 0 and
    // not always enabled.
    KindSettings settings;
    if (found != 0) {
      // Bounded by the 32-byte vfxName: a longer name is cut to 31 characters and still
      // terminated.
      std::snprintf(settings.vfxName, sizeof(settings.vfxName), "%s", GameValueString::read(entry.getField("vfx_name")->value));
      settings.poolSize = GameValueInt::read(entry.getField("pool_size")->value);
      settings.alwaysEnabled = GameValueBool::read(entry.getField("always_enabled")->value);
    }
    m_kinds[k] = settings;
  }
  const GameValueEntry* all = GameValueDatabase::findValue("vfx_spawner.allocateAllVFXOnRaceEnter");
  m_allocateAll = all != nullptr && GameValueBool::read(all->value);
}

// Both pointer lists get the full capacity because all entries may be free or in use at once. The
// entries block is raw memory; spawnEffect constructs entries in it one by one. Capacity 0
// allocates no arrays and still returns a pool.
VFXPool* RaceSystemVFXSpawner::createPool(uint32_t capacity) {
  VFXPool* pool = ktPoolNew<VFXPool>(m_heap);
  if (pool == nullptr) return nullptr;
  pool->capacity = capacity;
  if (capacity > 0) {
    pool->entries = static_cast<VFXEntry*>(m_heap->allocateAligned(capacity * sizeof(VFXEntry), alignof(VFXEntry)));
    pool->freeList = static_cast<VFXEntry**>(m_heap->allocateAligned(capacity * sizeof(VFXEntry*), alignof(VFXEntry*)));
    pool->inUse = static_cast<VFXEntry**>(m_heap->allocateAligned(capacity * sizeof(VFXEntry*), alignof(VFXEntry*)));
  }
  if (capacity > 0 && (pool->entries == nullptr || pool->freeList == nullptr || pool->inUse == nullptr)) {
    // Some of the three blocks may have been allocated before one failed, so each is tested and
    // freed on its own.
    for (void* block : {static_cast<void*>(pool->entries), static_cast<void*>(pool->freeList), static_cast<void*>(pool->inUse)})
      if (block != nullptr) ktPoolFree(m_heap, block);
    ktPoolDelete(m_heap, pool);
    return nullptr;  // the kind plays nothing this race
  }
  return pool;
}

void RaceSystemVFXSpawner::onRaceActivate() {
  const KtMatrix4 identity;
  for (uint32_t k = 0; k < kKinds; ++k) {
    // A pool that already exists is kept, so a second call without onRaceDeactivate between does
    // not leak or empty it.
    if (m_pools[k] != nullptr || (kindEnabled[k] == 0 && !m_kinds[k].alwaysEnabled)) continue;
    kindEnabled[k] = 1;
    // With kMaxPoolSize at 64, a value of 200 gives 64 entries and a value of -1 gives a pool of
    // 0.
    const int32_t size = m_kinds[k].poolSize;
    // a size from the values sizes memory: bounded
    m_pools[k] = createPool(static_cast<uint32_t>(size < 0 ? 0 : (size > kMaxPoolSize ? kMaxPoolSize : size)));
    if (m_pools[k] == nullptr) {
      KtLog::warning("GAME", "RaceSystemVFXSpawner: no room for the %s pool\n", kKindNames[k]);
      continue;
    }
    VFXPool& pool = *m_pools[k];
    // Filled ahead with autoStart 0 and an identity transform; play later takes these from the
    // free list, places them and starts them when asked.
    for (uint32_t i = 0; m_allocateAll && i < pool.capacity; ++i) pool.freeList[pool.freeCount++] = spawnEffect(pool, k, 0, identity);
  }
}

void RaceSystemVFXSpawner::destroyPools() {
  for (VFXPool*& pool : m_pools) {
    if (pool == nullptr) continue;
    // Runs over entryCount, not capacity, as slots beyond it were never constructed. This reaches
    // entries in both lists, so effects still in use are destroyed too.
    for (uint32_t i = 0; i < pool->entryCount; ++i)
      if (m_control != nullptr && pool->entries[i].object != nullptr) m_control->destroy(pool->entries[i].object);
    for (void* block : {static_cast<void*>(pool->entries), static_cast<void*>(pool->freeList), static_cast<void*>(pool->inUse)})
      if (block != nullptr) ktPoolFree(m_heap, block);
    ktPoolDelete(m_heap, pool);
    pool = nullptr;
  }
}

void RaceSystemVFXSpawner::onRaceDeactivate() {
  destroyPools();
  // Kinds must be enabled anew before the next onRaceActivate, except those whose settings say
  // alwaysEnabled.
  std::memset(kindEnabled, 0, sizeof(kindEnabled));
}

VFXEntry* RaceSystemVFXSpawner::acquire(VFXPool& pool) {
  VFXEntry* entry = nullptr;
  if (pool.freeCount > 0) {
    // Last in, first out: the entry stopped most recently is reused first.
    entry = pool.freeList[--pool.freeCount];
  } else if (pool.inUseCount == pool.capacity && pool.capacity > 0) {
    // full: the oldest is recycled while it still plays
    entry = pool.inUse[0];
    // Closes the gap at the front to keep the oldest-first order. With A, B, C in use at capacity
    // 3, A is taken, B and C move down, and the append below leaves B, C, A.
    std::memmove(pool.inUse, pool.inUse + 1, (pool.inUseCount - 1) * sizeof(VFXEntry*));
    --pool.inUseCount;
  } else {
    return nullptr;  // the caller spawns
  }
  pool.inUse[pool.inUseCount++] = entry;
  return entry;
}

// The pool must have entryCount below capacity, and the caller must put the result in one of the
// two lists. play keeps to this because it spawns only with an empty free list and fewer than
// capacity entries in use.
VFXEntry* RaceSystemVFXSpawner::spawnEffect(VFXPool& pool, uint32_t kind, uint32_t autoStart, const KtMatrix4& transform) {
  VFXEntry* entry = new (&pool.entries[pool.entryCount++]) VFXEntry();
  // a failed spawn still gives an entry: its empty object is skipped by every operation
  entry->object = ParticleEffectObject::make(m_control, m_heap, m_kinds[kind].vfxName, autoStart, transform);
  // Counts attempts, so a spawn that gave no object is included.
  ++m_spawned;
  return entry;
}

void RaceSystemVFXSpawner::stopParticles(VFXEntry& entry) {
  KtGameComponent* found[2];
  const uint32_t n = m_control != nullptr ? m_control->findComponents(entry.object, &KtParticleEffectComponent::s_typeInfo, found, 2) : 0;
  for (uint32_t i = 0; i < n; ++i) static_cast<KtParticleEffectComponent*>(found[i])->stop();
}

void RaceSystemVFXSpawner::restartEffect(VFXEntry& entry, const KtMatrix4& transform) {
  if (entry.object == nullptr || m_control == nullptr) return;
  KtGameComponent* found[2];
  const uint32_t n = m_control->findComponents(entry.object, &KtParticleEffectComponent::s_typeInfo, found, 2);
  // Killed before the move so the former run is not carried to the new place, and started after it
  // so the new run begins there. The array limits this to two particle components per object.
  for (uint32_t i = 0; i < n; ++i) static_cast<KtParticleEffectComponent*>(found[i])->kill();
  m_control->setTransform(entry.object, transform);
  for (uint32_t i = 0; i < n; ++i) static_cast<KtParticleEffectComponent*>(found[i])->start();
}

VFXEntry* RaceSystemVFXSpawner::play(uint32_t kind, uintptr_t owner, uint32_t start, const KtMatrix4& transform) {
  VFXPool* pool = kind < kKinds ? m_pools[kind] : nullptr;
  // an enabled kind of size 0 has nothing to play or recycle
  if (pool == nullptr || pool->capacity == 0) return nullptr;
  VFXEntry* entry = acquire(*pool);
  if (entry != nullptr) {
    entry->owner = owner;  // a recycled entry's former owner loses it
    // Any start other than 1 only moves a reused effect, leaving its particles in whatever state
    // they were.
    if (start == 1) restartEffect(*entry, transform);
    else if (entry->object != nullptr && m_control != nullptr) m_control->setTransform(entry->object, transform);
    return entry;
  }
  entry = spawnEffect(*pool, kind, start, transform);
  entry->owner = owner;
  pool->inUse[pool->inUseCount++] = entry;
  return entry;
}

void RaceSystemVFXSpawner::moveEffect(VFXEntry* entry, uintptr_t owner, const KtMatrix4& transform) {
  // The owner test makes a stale handle harmless after recycling: once play gave the entry to a
  // new tag, the former owner's calls do nothing.
  if (entry == nullptr || entry->owner != owner || entry->object == nullptr || m_control == nullptr) return;
  m_control->setTransform(entry->object, transform);
}

int32_t RaceSystemVFXSpawner::stopEffect(uint32_t kind, VFXEntry* entry, uintptr_t owner) {
  VFXPool* pool = kind < kKinds ? m_pools[kind] : nullptr;
  if (entry == nullptr || entry->owner != owner || pool == nullptr) return 0;
  uint32_t at = 0;
  while (at < pool->inUseCount && pool->inUse[at] != entry) ++at;
  if (at == pool->inUseCount) return KtError::setLast(KtErr::kNotFound), 0;
  stopParticles(*entry);  // live particles finish
  // Cleared so the former owner's tag no longer matches while the entry waits in the free list.
  entry->owner = 0;
  // Keeps the age order of the rest: stopping B in A, B, C finds at = 1 and moves one pointer,
  // leaving A, C.
  std::memmove(pool->inUse + at, pool->inUse + at + 1, (pool->inUseCount - at - 1) * sizeof(VFXEntry*));
  --pool->inUseCount;
  pool->freeList[pool->freeCount++] = entry;
  return 1;
}
