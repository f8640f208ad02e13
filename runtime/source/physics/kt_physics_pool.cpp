// Fixed-capacity block pools of the physics world.
#include "physics/kt_physics_pool.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "physics/kt_physics.h"

#include <cstring>
#include <new>

namespace {
void*& headerOf(void* block) { return *static_cast<void**>(block); }
} // namespace

KtPhysicsPool::KtPhysicsPool(KtIAllocPool* heap, uint32_t capacity, uint32_t elementSize, uint32_t alignment)
    : m_capacity(capacity), m_heap(heap) {
  // The header holds a pointer, so it takes at least a pointer's width before padding.
  m_headerSize = KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(void*)), alignment);
  m_stride = KtPhysics::roundUpSize(m_headerSize + elementSize, alignment);
  if (capacity == 0 || m_stride == 0) {
    m_capacity = 0;
    return;
  }
  const uint64_t bytes = static_cast<uint64_t>(capacity) * m_stride;
  if (heap == nullptr || bytes > UINT32_MAX) {
    m_capacity = 0;
    m_initResult = KT_FAIL(KtErr::kNoMemory, "physics pool of %u x %u bytes cannot be made", capacity, m_stride);
    return;
  }
  m_storage = static_cast<uint8_t*>(heap->allocateAligned(static_cast<uint32_t>(bytes), alignment < 16 ? 16 : alignment));
  if (m_storage == nullptr) {
    m_capacity = 0;
    m_initResult = KT_FAIL(KtErr::kNoMemory, "no storage for a physics pool of %u blocks", capacity);
    return;
  }
  // Blocks are cleared when first handed out, not here: a pool sized for the worst case commits
  // only the memory its busiest moment used. Released blocks go first, then untouched ones in
  // address order, which is the order a list chained here in address order would give.
  m_freeHead = nullptr;
  m_fresh = 0;
}

KtPhysicsPool::~KtPhysicsPool() {
  if (m_storage != nullptr) (void)m_heap->deallocate(m_storage);  // 0 or a report of the heap's own
}

void* KtPhysicsPool::acquire(bool lock) {
  if (lock) m_mutex.lock();
  void* result = nullptr;
  if (m_used < m_capacity && (m_freeHead != nullptr || m_fresh < m_capacity)) {
    void* block = m_freeHead;
    if (block != nullptr) {
      m_freeHead = headerOf(block);
    } else {
      block = m_storage + static_cast<size_t>(m_fresh++) * m_stride;
      memset(block, 0, m_stride);
    }
    headerOf(block) = this;
    ++m_used;
    if (m_used > m_peak) m_peak = m_used;
    result = static_cast<uint8_t*>(block) + m_headerSize;
  }
  if (lock) m_mutex.unlock();
  return result;
}

bool KtPhysicsPool::owns(const void* pointer) const {
  if (pointer == nullptr || m_storage == nullptr) return false;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  // Blocks past the fresh mark were never handed out and hold whatever the heap left there.
  if (p < m_storage + m_headerSize || p >= m_storage + static_cast<size_t>(m_fresh) * m_stride) return false;
  const size_t offset = static_cast<size_t>(p - m_storage) - m_headerSize;
  return offset % m_stride == 0;
}

bool KtPhysicsPool::release(void* pointer, bool lock) {
  if (lock) m_mutex.lock();
  bool released = false;
  // Only addresses inside the storage are looked at, so a foreign pointer is never read.
  if (owns(pointer)) {
    void* block = static_cast<uint8_t*>(pointer) - m_headerSize;
    if (headerOf(block) == this) {
      headerOf(block) = m_freeHead;
      m_freeHead = block;
      --m_used;
      released = true;
    }
  }
  if (lock) m_mutex.unlock();
  return released;
}

KtPhysicsMultiPool::KtPhysicsMultiPool(KtIAllocPool* heap, uint32_t poolCount, uint32_t poolCapacity,
                                       uint32_t elementSize, uint32_t alignment)
    : m_elementSize(elementSize), m_alignment(alignment), m_poolCount(poolCount), m_poolCapacity(poolCapacity),
      m_totalCapacity(poolCount * poolCapacity), m_heap(heap) {
  if (poolCount == 0) return;
  void* array = heap != nullptr ? heap->allocateAligned(poolCount * static_cast<uint32_t>(sizeof(void*)), 16) : nullptr;
  if (array == nullptr) {
    m_poolCount = 0;
    m_totalCapacity = 0;
    m_initResult = KT_FAIL(KtErr::kNoMemory, "no sub-pool array for %u physics pools", poolCount);
    return;
  }
  memset(array, 0, poolCount * sizeof(void*));
  m_pools = static_cast<KtPhysicsPool**>(array);
}

KtPhysicsMultiPool::~KtPhysicsMultiPool() {
  for (uint32_t i = 0; i < m_poolCount && m_pools != nullptr; ++i) {
    if (m_pools[i] == nullptr) continue;
    m_pools[i]->~KtPhysicsPool();
    (void)m_heap->deallocate(m_pools[i]);  // the heap reports its own faults
  }
  if (m_pools != nullptr) (void)m_heap->deallocate(m_pools);  // the heap reports its own faults
}

uint32_t KtPhysicsMultiPool::getLivePools() const {
  uint32_t live = 0;
  for (uint32_t i = 0; i < m_poolCount; ++i) live += m_pools[i] != nullptr ? 1 : 0;
  return live;
}

void* KtPhysicsMultiPool::acquire() {
  KtMutexLock guard(m_mutex);
  void* block = nullptr;
  uint32_t i = 0;
  for (; i < m_poolCount && m_pools[i] != nullptr && block == nullptr; ++i) block = m_pools[i]->acquire(false);
  if (block == nullptr && m_noGrow == 0 && i < m_poolCount && m_pools[i] == nullptr) {
    void* memory = m_heap->allocateAligned(sizeof(KtPhysicsPool), 16);
    if (memory == nullptr) return nullptr;
    KtPhysicsPool* pool = new (memory) KtPhysicsPool(m_heap, m_poolCapacity, m_elementSize, m_alignment);
    if (pool->getInitResult() != KtErr::kOk) {
      pool->~KtPhysicsPool();
      (void)m_heap->deallocate(memory);  // just taken from this heap
      return nullptr;
    }
    m_pools[i] = pool;
    block = pool->acquire(false);
  }
  if (block != nullptr && ++m_used > m_peak) m_peak = m_used;
  return block;
}

bool KtPhysicsMultiPool::release(void* pointer) {
  KtMutexLock guard(m_mutex);
  for (uint32_t i = 0; i < m_poolCount; ++i) {
    if (m_pools[i] == nullptr) continue;
    if (m_pools[i]->release(pointer, true)) {
      --m_used;
      return true;
    }
  }
  return false;
}
