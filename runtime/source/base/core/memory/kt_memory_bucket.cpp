// Bucket pool: first matching bin, then the default pool. Bins whose pool is a plain slot
// pool are served through its inline paths: no virtual call, no division.
#include "base/core/memory/kt_memory_bucket.h"

#include "base/core/memory/kt_memory_slot.h"

#include <cstring>
#include <typeinfo>

// Routes each request by size to the first bin whose range holds it, and to a default pool when
// that bin has no pool or no room. Blocks carry no mark of their origin, so freeing and shrinking
// ask the pools in turn which one contains the address. The bins belong to the caller and are used
// in place, so the array must outlive this pool, whose destructor still writes to it. After a
// change to the bins, binsChanged must run so that the size lookup is built again.
KT_DEFINE_TYPE(KtMemoryBucket, "BucketPool", &KtIAllocPool::s_typeInfo);

KtMemoryBucket::KtMemoryBucket(const KtPoolParams& params, Bin* bins, uint32_t binCount, KtIAllocPool* defaultPool)
    : KtIAllocPool(params), m_bins(bins), m_binCount(binCount), m_defaultPool(defaultPool) {
  binsChanged();
}

void KtMemoryBucket::binsChanged() {
  m_lookupBuilt = false;
  // The fill works byte by byte, which fits because the table's entries are single bytes.
  memset(m_lookup, kNoBin, sizeof(m_lookup));
}

// Built on the first routed allocation after a change, once the bins' ranges are set.
void KtMemoryBucket::buildLookup() {
  m_lookupBuilt = true;
  for (uint32_t key = 0; key < kLookupKeys; ++key) {
    // Key 0 starts at size 1, not 0. If the step were 16, key 0 would cover 1 to 16 and key 1
    // would cover 17 to 32.
    const uint32_t low = key * kLookupStep + 1, high = low + kLookupStep - 1;
    m_lookup[key] = kNoBin;
    // Indexes stop short of kNoBin, since an entry with that value means no bin.
    for (uint32_t i = 0; i < m_binCount && i < kNoBin; ++i) {
      const Bin& bin = m_bins[i];
      if (bin.min > high || bin.max < low) continue;
      // A bin that covers only part of the step leaves kNoBin, as one entry cannot speak for all
      // its sizes. With steps of 16, a bin for 1 to 24 is entered for key 0 but not for key 1.
      if (bin.min <= low && bin.max >= high) m_lookup[key] = static_cast<uint8_t>(i);
      break;  // the first bin that takes any size of the step decides
    }
  }
}

KtMemoryBucket::~KtMemoryBucket() {
  for (uint32_t i = 0; i < m_binCount; ++i) m_bins[i].pool = nullptr;
}

// Exactly a slot pool, not a locked or other derived one: their overrides must run.
KtMemorySlot* KtMemoryBucket::noteBin(Bin& bin) {
  // Remembers which pool the cached slot pointer was worked out for.
  bin.seen = bin.pool;
  // The null test must come first, because typeid on a dereferenced null pointer throws.
  bin.slot = bin.pool && typeid(*bin.pool) == typeid(KtMemorySlot) ? static_cast<KtMemorySlot*>(bin.pool) : nullptr;
  return bin.slot;
}

void* KtMemoryBucket::allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) {
  return route(tag, tagValue, size, alignment);
}


void* KtMemoryBucket::route(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) {
  if (!m_lookupBuilt) buildLookup();
  for (uint32_t i = 0; i < m_binCount; ++i) {
    Bin& bin = m_bins[i];
    if (size < bin.min || size > bin.max) continue;
    if (bin.pool) {
      KtMemorySlot* slot = slotOf(bin);
      // Naming the class in the call skips virtual dispatch, which is right only because noteBin
      // accepts the exact type.
      void* block = slot ? slot->KtMemorySlot::allocateAlignedTagged(tag, tagValue, size, alignment)
                         : bin.pool->allocateAlignedTagged(tag, tagValue, size, alignment);
      if (block) return block;
      // Marks a bin whose pool could not serve a matching size; a bin without a pool is not
      // counted.
      bin.overflowed = true;
      bin.overflowCount += 1;
    }
    break;  // only the first matching bin is tried
  }
  return m_defaultPool ? m_defaultPool->allocateAlignedTagged(tag, tagValue, size, alignment) : nullptr;
}


// Asks the bins in order and the default pool last; null means that no pool here holds the
// address.
KtIAllocPool* KtMemoryBucket::holderOf(const void* block) const {
  for (uint32_t i = 0; i < m_binCount; ++i) {
    if (!m_bins[i].pool) continue;
    KtMemorySlot* slot = slotOf(m_bins[i]);
    if (slot ? slot->KtMemorySlot::contains(block) : m_bins[i].pool->contains(block)) return m_bins[i].pool;
  }
  if (m_defaultPool && m_defaultPool->contains(block)) return m_defaultPool;
  return nullptr;
}

KtErrorCode KtMemoryBucket::deallocateSlow(void* block) {
  if (!block) return 0;
  for (uint32_t i = 0; i < m_binCount; ++i) {
    Bin& bin = m_bins[i];
    if (!bin.pool) continue;
    if (KtMemorySlot* slot = slotOf(bin)) {
      // The search and the free share one pass, so the holder is not looked up twice.
      if (slot->KtMemorySlot::contains(block)) return slot->KtMemorySlot::deallocate(block);
    } else if (bin.pool->contains(block)) {
      return bin.pool->deallocate(block);
    }
  }
  KtIAllocPool* holder = m_defaultPool && m_defaultPool->contains(block) ? m_defaultPool : nullptr;
  return holder ? holder->deallocate(block) : KtError::setLast(KtErr::kNotSetUp);
}

KtErrorCode KtMemoryBucket::reallocDown(void* block, uint32_t newSize) {
  KtIAllocPool* holder = holderOf(block);
  return holder ? holder->reallocDown(block, newSize) : KtError::setLast(KtErr::kNotSetUp);
}

KtErrorCode KtMemoryBucket::reset() {
  KtErrorCode last = 0;
  for (uint32_t i = 0; i < m_binCount; ++i) {
    if (!m_bins[i].pool) continue;
    // A failing bin does not stop the others, and the last error is the one returned. The default
    // pool is not reset.
    if (KtErrorCode code = m_bins[i].pool->reset()) last = code;
  }
  return last;
}

void* KtMemoryBucket::getBaseAddress() {
  KtError::setLast(KtErr::kNotAllowed);
  return nullptr;
}

// Sizes are not summed over the bins: this and the queries below record kNotAllowed and answer 0,
// which therefore does not mean an empty pool.
uint32_t KtMemoryBucket::getCapacity() {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

uint32_t KtMemoryBucket::getFreeSize() {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

uint32_t KtMemoryBucket::getUsedSize() {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

uint32_t KtMemoryBucket::getLargestFreeBlock(uint32_t) {
  KtError::setLast(KtErr::kNotAllowed);
  return 0;
}

uint32_t KtMemoryBucket::getAllocationSize(const void* block) {
  if (m_defaultPool && m_defaultPool->contains(block)) return m_defaultPool->getAllocationSize(block);
  for (uint32_t i = 0; i < m_binCount; ++i)
    if (m_bins[i].pool && m_bins[i].pool->contains(block)) return m_bins[i].pool->getAllocationSize(block);
  // An address that no pool holds gives 0 without recording an error.
  return 0;
}

KtErrorCode KtMemoryBucket::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

bool KtMemoryBucket::contains(const void* address) { return holderOf(address) != nullptr; }

// Replaces the base report, so errors raised on this pool are recorded but neither logged nor
// trapped.
KtErrorCode KtMemoryBucket::reportErrorArgs(KtErrorCode code, const char*, uint32_t, const char*, const char*, va_list) {
  return KtError::setLast(code);
}
