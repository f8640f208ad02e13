// The eight pool-kind factories of the memory maps.
#include "base/core/memory/kt_pool_factory.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_memory_bucket.h"
#include "base/core/memory/kt_memory_cyclic.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_map.h"
#include "base/core/memory/kt_memory_physical_alloc.h"
#include "base/core/memory/kt_memory_redirect.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"

#include <new>
#include <utility>

namespace {

// Turns one pool element of a memory map into a live pool object. The static table at the end
// holds one factory per kind, and create() switches on that kind. The pool object comes from the
// map's allocator; the heap, alloc-only, cyclic and slot kinds also take a separate block from the
// parent or a fake-virtual pool, reported through memory and memorySource. A bucket is finished in
// a second step: its bins start default-constructed, and ktFillBucketBin points them at pools by
// name.
enum class Kind { kSystem, kHeap, kAllocOnly, kCyclic, kPhysical, kSlot, kBucket, kRedirect };

constexpr uint32_t kFlagsAll = 0xF;      // assertOnFail, trashOnAlloc, trashOnFree, boundsChecking
constexpr uint32_t kFlagsAssert = 0x1;
constexpr uint32_t kFlagsNoBounds = 0x7;

// The bits of which are this file's own numbering, tested one by one, not KtPoolFlags values. A
// setting outside the mask is dropped without an error: under kFlagsAssert, settings that ask for
// assertOnFail and trashOnFree yield assertOnFail alone.
uint32_t flagsFor(const KtPoolSettings& s, uint32_t which) {
  uint32_t flags = 0;
  if ((which & 1) && s.assertOnFail) flags |= KtPoolFlags::assertOnFail;
  if ((which & 2) && s.trashOnAlloc) flags |= KtPoolFlags::trashOnAlloc;
  if ((which & 4) && s.trashOnFree) flags |= KtPoolFlags::trashOnFree;
  if ((which & 8) && s.boundsChecking) flags |= KtPoolFlags::boundsChecking;
  return flags;
}

// The pool object from the map's allocator: plain, or locked when shared.
template <class Pool, class... Args>
KtIAllocPool* makePool(KtIAllocPool* allocator, bool shared, Args&&... args) {
  // The locked wrapper is a type of its own, so each branch takes size and alignment from the type
  // it constructs. A refused allocation comes back as null and no constructor runs.
  if (shared) {
    void* block = allocator->allocateAligned(sizeof(KtLockedPool<Pool>), alignof(KtLockedPool<Pool>));
    return block ? new (block) KtLockedPool<Pool>(std::forward<Args>(args)...) : nullptr;
  }
  void* block = allocator->allocateAligned(sizeof(Pool), alignof(Pool));
  return block ? new (block) Pool(std::forward<Args>(args)...) : nullptr;
}

// A bucket and its bins share one allocation, object first. createBucket and ktFillBucketBin both
// find the bins through here, so the two cannot disagree on the layout.
struct BucketBlock {
  static uint32_t binsOffset() {
    // Rounds the object size up to the bins' alignment: an object of 100 bytes with bins aligned
    // to 8 gives (100 + 7) / 8 * 8 = 104.
    return static_cast<uint32_t>((sizeof(KtMemoryBucket) + alignof(KtMemoryBucket::Bin) - 1) /
                                 alignof(KtMemoryBucket::Bin) * alignof(KtMemoryBucket::Bin));
  }
  static KtMemoryBucket::Bin* bins(KtIAllocPool* bucket) {
    return reinterpret_cast<KtMemoryBucket::Bin*>(reinterpret_cast<uint8_t*>(bucket) + binsOffset());
  }
};

class StandardFactory : public KtPoolFactory {
public:
  StandardFactory(Kind kind, const char* tag, uint32_t own, uint32_t overridable)
      : m_kind(kind), m_tag(tag), m_own(own), m_overridable(overridable) {}

  const char* getTag() const override { return m_tag; }
  uint32_t ownFields() const override { return m_own; }
  uint32_t overridable() const override { return m_overridable; }
  Kind kind() const { return m_kind; }

  KtIAllocPool* create(KtMemoryMap& map, const KtPoolElement& e, const KtPoolSettings& s, KtIAllocPool* parent,
                       void*& memory, KtIAllocPool*& memorySource, KtErrorCode& failure) override {
    memory = nullptr;
    memorySource = nullptr;
    // Set before any work and not changed afterwards, even on success, so the returned pointer is
    // what tells the outcome.
    failure = KtErr::kFailed;
    const uintptr_t userData = s.track ? map.getTrackingHook() : 0;
    KtIAllocPool* allocator = map.getAllocator();
    switch (m_kind) {
    case Kind::kSystem:
      return makePool<KtMemorySystem>(allocator, s.shared != 0, KtPoolParams(flagsFor(s, kFlagsAll), e.name, userData));
    case Kind::kPhysical: {
      KtPoolParams params(flagsFor(s, kFlagsNoBounds), e.name, userData);
      // The element's size travels in kindWord because no block is reserved here. The shared
      // setting has no effect on this kind: the pool is built without the lock.
      params.kindWord = e.size;
      return makePool<KtMemoryPhysicalAlloc>(allocator, false, params);
    }
    case Kind::kRedirect:
      if (!parent) return nullptr;  // redirects into the enclosing pool; a top-level one has none
      return makePool<KtMemoryRedirect>(allocator, false, parent, e.size, KtPoolParams(flagsFor(s, kFlagsAssert), e.name, 0));
    case Kind::kBucket:
      return createBucket(map, e, allocator);
    default:
      return createManaged(map, e, s, parent, userData, memory, memorySource);
    }
  }

private:
  KtIAllocPool* createBucket(KtMemoryMap& map, const KtPoolElement& e, KtIAllocPool* allocator) {
    KtIAllocPool* defaultPool = map.findPool(e.defaultPool);
    if (!defaultPool) return nullptr;  // must name a pool built earlier in the map
    // Summed in 64 bits so that a huge binCount is refused by the next check instead of wrapping
    // to a small block.
    const uint64_t bytes = BucketBlock::binsOffset() + uint64_t(e.binCount) * sizeof(KtMemoryBucket::Bin);
    if (bytes > 0xFFFFFFFFull) return nullptr;
    void* block = allocator->allocateAligned(static_cast<uint32_t>(bytes), alignof(KtMemoryBucket));
    if (!block) return nullptr;
    KtMemoryBucket::Bin* bins = BucketBlock::bins(static_cast<KtIAllocPool*>(block));
    // The bins are constructed before the pool because its constructor is handed the array.
    for (uint32_t i = 0; i < e.binCount; ++i) new (bins + i) KtMemoryBucket::Bin();
    return new (block) KtMemoryBucket(KtPoolParams(0, e.name, 0), bins, e.binCount, defaultPool);
  }

  // HEAP, ALLOC_ONLY, CYCLIC and SLOT: a block from the parent or a fake-virtual pool.
  KtIAllocPool* createManaged(KtMemoryMap& map, const KtPoolElement& e, const KtPoolSettings& s, KtIAllocPool* parent,
                              uintptr_t userData, void*& memory, KtIAllocPool*& memorySource) {
    // A power of two shares no bit with its predecessor: 64 & 63 is 0 and passes, 48 & 47 is 32
    // and is refused.
    if (s.align == 0 || (s.align & (s.align - 1)) != 0) return nullptr;
    uint64_t bytes = e.size;
    uint32_t count = 0;
    if (m_kind == Kind::kSlot) {
      if (e.slotSize == 0) return nullptr;
      count = KtMemorySlot::slotCountFor(e.size, e.slotSize);
      // Each slot costs its own size plus a 4-byte index, and the last 4 bytes cover the padding
      // before the index array. Three slots of 10 bytes give 14 * 3 + 4 = 46: slots end at 30,
      // indices start at 32 and end at 44.
      bytes = (uint64_t(e.slotSize) + 4) * count + 4;
      if (count == 0 || bytes > 0xFFFFFFFFull) return nullptr;
    }
    if (bytes == 0) return nullptr;
    // A nested pool draws on its parent; a top-level one gets a fake-virtual pool chosen by page
    // size.
    memorySource = parent ? parent : map.fakeVirtualPoolFor(s.pagesize);
    if (!memorySource) return nullptr;
    memory = memorySource->allocateAligned(static_cast<uint32_t>(bytes), s.align);
    if (!memory) return nullptr;
    KtIAllocPool* pool = buildManaged(map.getAllocator(), e, s, userData, memory, static_cast<uint32_t>(bytes), count);
    if (!pool) {
      // Without a pool object nobody would own the block, so it goes back to its source.
      // memorySource stays set; the null memory shows that nothing is held.
      ktPoolFree(memorySource, memory);
      memory = nullptr;
    }
    return pool;
  }

  KtIAllocPool* buildManaged(KtIAllocPool* allocator, const KtPoolElement& e, const KtPoolSettings& s,
                             uintptr_t userData, void* memory, uint32_t bytes, uint32_t count) {
    const bool shared = s.shared != 0;
    switch (m_kind) {
    case Kind::kHeap: {
      KtPoolParams params(flagsFor(s, kFlagsAll), e.name, userData);
      params.kindWord = 32;  // minimumFragment
      return makePool<KtMemoryHeap>(allocator, shared, memory, bytes, params);
    }
    case Kind::kAllocOnly:
      return makePool<KtMemoryAllocOnly>(allocator, shared, memory, bytes, KtPoolParams(flagsFor(s, kFlagsAll), e.name, userData));
    case Kind::kCyclic:
      return makePool<KtMemoryCyclic>(allocator, shared, memory, bytes, KtPoolParams(flagsFor(s, kFlagsAll), e.name, userData));
    default: {
      // slots first, then the index array at the next multiple of 4
      KtSlotPoolParams params(flagsFor(s, kFlagsAssert), e.name, userData);
      params.count = count;
      params.slotSize = e.slotSize;
      auto* base = static_cast<uint8_t*>(memory);
      params.indexArray = reinterpret_cast<uint32_t*>(base + (uint64_t(count) * e.slotSize + 3) / 4 * 4);
      // Only the slot area is passed as the size, leaving the index array out of it. The product
      // fits 32 bits because createManaged has already bounded a larger total.
      return makePool<KtMemorySlot>(allocator, shared, params, memory, count * e.slotSize);
    }
    }
  }

  Kind m_kind;
  const char* m_tag;
  uint32_t m_own;
  uint32_t m_overridable;
};

} // namespace

namespace {
using F = KtPoolElement;
// In each of these rows the last mask is a subset of the one before it. The name is never
// overridable, and REDIRECT lists its size as its own but not as overridable.
StandardFactory s_system(Kind::kSystem, "SYSTEM", F::kName, 0);
StandardFactory s_heap(Kind::kHeap, "HEAP", F::kName | F::kSize, F::kSize);
StandardFactory s_allocOnly(Kind::kAllocOnly, "ALLOC_ONLY", F::kName | F::kSize, F::kSize);
StandardFactory s_cyclic(Kind::kCyclic, "CYCLIC", F::kName | F::kSize, F::kSize);
StandardFactory s_physical(Kind::kPhysical, "PHYSICAL", F::kName | F::kSize, F::kSize);
StandardFactory s_slot(Kind::kSlot, "SLOT", F::kName | F::kSize | F::kSlotSize, F::kSize | F::kSlotSize);
StandardFactory s_bucket(Kind::kBucket, "BUCKET", F::kName | F::kDefault | F::kBinCount, F::kDefault | F::kBinCount);
StandardFactory s_redirect(Kind::kRedirect, "REDIRECT", F::kName | F::kSize, 0);
KtPoolFactory* const s_factories[] = {&s_system, &s_heap, &s_allocOnly, &s_cyclic, &s_physical, &s_slot, &s_bucket, &s_redirect};
} // namespace

KtPoolFactory* const* KtPoolFactory::standardFactories(uint32_t& count) {
  count = sizeof(s_factories) / sizeof(s_factories[0]);
  return s_factories;
}

// Compares identity, not the tag. A match means the factory builds KtMemoryBucket objects, which
// ktFillBucketBin relies on.
bool ktIsBucketFactory(const KtPoolFactory* factory) { return factory == &s_bucket; }

[[nodiscard]] KtErrorCode ktFillBucketBin(KtMemoryMap& map, KtIAllocPool* bucket, uint32_t index, const char* poolName, uint32_t min,
                            uint32_t max) {
  // The cast is unchecked, so the caller must pass a pool made by the bucket factory. A bad index
  // or an unknown pool name returns before the bin is touched.
  auto* pool = static_cast<KtMemoryBucket*>(bucket);
  if (index >= pool->getBinCount()) return KtErr::kFailed;
  KtIAllocPool* target = map.findPool(poolName);
  if (!target) return KtErr::kFailed;
  KtMemoryBucket::Bin& bin = BucketBlock::bins(bucket)[index];
  bin.pool = target;
  bin.min = min;
  bin.max = max;
  // The bin was written directly in the shared block, so the pool has to be told, and only once
  // all three fields are in place.
  pool->binsChanged();
  return 0;
}
