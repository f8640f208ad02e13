// The resource registry: kinds by key, resources by id and name under one recursive mutex,
// the staging blocks asset data waits in, and destruction deferred until the last user left.
#include "render/kt_rn_resource_registry.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/core/memory/kt_relocatable_heap.h"
#include "render/kt_rn_resource.h"

#include <cstring>

namespace {
uint32_t roundUp16(uint64_t size) { return uint32_t((size + 15u) & ~uint64_t(15)); }
} // namespace

KtRnResourceRegistry::KtRnResourceRegistry(KtIAllocPool* allocator, KtIAllocPool* scbAllocator,
                                           KtIAllocPool* stagingHeap, KtGfx* device)
    : m_allocator(allocator), m_scbAllocator(scbAllocator), m_stagingHeap(stagingHeap), m_device(device),
      m_ids(allocator), m_names(allocator), m_pending(allocator), m_kinds(allocator), m_listeners(allocator) {
  m_ids.setMaxCount(kMaxIds);
  // reservations up front; a refusal only means the tables grow later
  (void)m_ids.nodes().setCapacity(kIdReserve, KtPooledList<int>::kUnbounded);
  (void)m_names.nodes().setCapacity(kNameReserve, KtPooledList<int>::kUnbounded);
  (void)m_pending.setCapacity(kIdReserve, KtVector<uint64_t>::kUnbounded);
  if (stagingHeap == nullptr || stagingHeap->getCapacity() <= kStagingReserve) {
    KtLog::outputArgs("RENDER", "resource registry: no staging heap; nothing can be staged\n");
    return;
  }
  const uint32_t size = stagingHeap->getCapacity() - kStagingReserve;
  m_stagingMemory = stagingHeap->allocateAligned(size, kStagingReserve);
  m_staging = ktPoolNew<KtRelocatableHeap>(allocator);
  if (m_stagingMemory == nullptr || m_staging == nullptr ||
      m_staging->init(allocator, kBlockRecords, m_stagingMemory, size) != 0) {
    KtLog::outputArgs("RENDER", "resource registry: no %u bytes of staging; nothing can be staged\n", size);
    if (m_staging != nullptr) ktPoolDelete(allocator, m_staging);
    if (m_stagingMemory != nullptr) ktPoolFree(stagingHeap, m_stagingMemory);
    m_staging = nullptr;
    m_stagingMemory = nullptr;
    return;
  }
  m_stagingSize = size;
}

void KtRnResourceRegistry::releaseAll() {
  if (m_ids.count() == 0) return;
  KtLog::outputArgs("RENDER", "resource registry: releasing %u resources left at shutdown\n", m_ids.count());
  // Users go before what they use (a post-process description before its shaders): a resource
  // nobody uses is released first; only a cycle falls back to map order.
  while (m_ids.count() != 0) {
    auto* node = m_ids.nodes().first();
    for (auto* at = node; at != nullptr; at = m_ids.nodes().nextOf(at)) {
      if (at->element().value->getUserCount() == 0) {
        node = at;
        break;
      }
    }
    KtRnResource* resource = node->element().value;
    m_ids.erase(node);
    releaseResource(resource);
  }
  m_pending.clear();
}

KtRnResourceRegistry::~KtRnResourceRegistry() {
  // resources whose assets never unloaded still hold device objects: give those back
  releaseAll();
  if (m_staging != nullptr) {
    m_staging->shutdown();
    ktPoolDelete(m_allocator, m_staging);
    ktPoolFree(m_stagingHeap, m_stagingMemory);
  }
  for (auto& pair : m_names) ktPoolFree(m_allocator, const_cast<char*>(pair.key));
}

KtRnResource* KtRnResourceRegistry::findById(uint64_t id) {
  KtMutexLock lock(m_mutex);
  KtRnResource** found = m_ids.find(id);
  return found != nullptr ? *found : nullptr;
}

KtErrorCode KtRnResourceRegistry::add(uint64_t id, KtRnResource* resource) {
  KtMutexLock lock(m_mutex);
  return m_ids.insert(id, resource);
}

KtRnResource* KtRnResourceRegistry::findByName(const char* name) {
  if (name == nullptr) return nullptr;
  KtMutexLock lock(m_mutex);
  KtRnResource** found = m_names.find(name);
  return found != nullptr ? *found : nullptr;
}

KtErrorCode KtRnResourceRegistry::addNamed(uint64_t id, KtRnResource* resource, const char* name) {
  KtMutexLock lock(m_mutex);
  KT_FAIL_IF(m_names.find(name) != nullptr, KtErr::kInvalid, "render: resource name '%s' registered twice", name);
  KT_FAIL_IF(m_ids.find(id) != nullptr, KtErr::kInvalid, "render: resource id %llx registered twice",
             (unsigned long long)id);
  const size_t length = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(m_allocator->allocateAligned(uint32_t(length), 4));
  KT_FAIL_IF(copy == nullptr, KtErr::kNoMemory, "render: no memory for resource name '%s'", name);
  std::memcpy(copy, name, length);
  KtHashMap<const char*, KtRnResource*>::Node* node = nullptr;
  KtErrorCode code = m_names.insert(copy, resource, &node);
  if (code == 0) {
    code = m_ids.insert(id, resource);
    if (code != 0) m_names.erase(node);
  }
  if (code != 0) {
    ktPoolFree(m_allocator, copy);
    return KT_FAIL(code, "render: resource '%s' not registered", name);
  }
  resource->setName(copy);
  return 0;
}

KtErrorCode KtRnResourceRegistry::registerKind(KtRnResourceKind* kind) {
  uint16_t code = 0;
  kind->getCode(&code);
  KtMutexLock lock(m_mutex);
  const KtErrorCode result = m_kinds.insert(ktRnResourceKindKey(code), kind);
  KT_FAIL_IF(result != 0, result, "render: resource kind %.2s not registered", reinterpret_cast<const char*>(&code));
  return 0;
}

KtErrorCode KtRnResourceRegistry::unregisterKind(KtRnResourceKind* kind) {
  uint16_t code = 0;
  kind->getCode(&code);
  KtMutexLock lock(m_mutex);
  auto* node = m_kinds.findNode(ktRnResourceKindKey(code));
  KT_FAIL_IF(node == nullptr || node->element().value != kind, KtErr::kNotFound, "render: resource kind not registered");
  m_kinds.erase(node);
  return 0;
}

KtErrorCode KtRnResourceRegistry::listKinds(KtRnResourceKind** out, uint32_t capacity) {
  KtMutexLock lock(m_mutex);
  KT_FAIL_IF(capacity < m_kinds.count(), KtErr::kOverflow, "render: %u kinds, room for %u", m_kinds.count(), capacity);
  uint32_t i = 0;
  for (auto& pair : m_kinds) out[i++] = pair.value;
  return 0;
}

KtRnResourceKindRegistry::ListenerNode* KtRnResourceRegistry::addListener(const Listener& listener) {
  ListenerNode* node = nullptr;
  if (m_listeners.append(listener, &node) != 0) return nullptr;
  return node;
}

void KtRnResourceRegistry::removeListener(ListenerNode* node) {
  if (node != nullptr) m_listeners.remove(node);
}

uint32_t KtRnResourceRegistry::stagingSlotsUsed() const {
  KtMutexLock lock(m_mutex);
  uint32_t used = 0;
  for (const KtRelocatableBlock* block : m_blocks) used += block != nullptr ? 1 : 0;
  return used;
}

void* KtRnResourceRegistry::allocateStagingBlock(uint32_t size, uint32_t alignment) {
  if (m_staging == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "render: no staging memory"), nullptr;
  KtMutexLock lock(m_mutex);
  uint32_t slot = 0;
  while (slot < kBlockSlots && m_blocks[slot] != nullptr) ++slot;
  // an unrecorded block could never be found by a free or a creation again
  if (slot == kBlockSlots) return (void)KT_FAIL(KtErr::kNoRoom, "render: all %u staging slots in use", kBlockSlots), nullptr;
  KtRelocatableBlock* block = m_staging->allocateMovable(size, alignment < 16 ? 16 : alignment);
  if (block == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "render: no %u bytes of staging", size), nullptr;
  (void)block->setAlignment(16);  // 16 is never above the block's own alignment
  m_blocks[slot] = block;
  return block->getAddress();
}

void KtRnResourceRegistry::freeStagingBlock(void* address) {
  if (address == nullptr || m_staging == nullptr) return;
  KtMutexLock lock(m_mutex);
  for (KtRelocatableBlock*& block : m_blocks) {
    if (block == nullptr || block->getAddress() != address) continue;
    (void)m_staging->free(block);  // a recorded block is the heap's own
    block = nullptr;
    return;
  }
}

KtRelocatableBlock* KtRnResourceRegistry::findStagedBlock(uintptr_t address, uint32_t size, uint32_t* slot) {
  const uint64_t end = uint64_t(address) + roundUp16(size);
  for (uint32_t i = 0; i < kBlockSlots; ++i) {
    KtRelocatableBlock* block = m_blocks[i];
    if (block == nullptr) continue;
    if (address >= block->address && end <= uint64_t(block->address) + roundUp16(block->size)) {
      *slot = i;
      return block;
    }
  }
  return nullptr;
}

KtErrorCode KtRnResourceRegistry::takeStaging(uintptr_t address, uint32_t size, uint32_t alignment,
                                              KtRelocatableBlock** used, int32_t* keptSlot) {
  KtMutexLock lock(m_mutex);
  uint32_t slot = 0;
  KtRelocatableBlock* block = findStagedBlock(address, size, &slot);
  KT_FAIL_IF(block == nullptr, KtErr::kFailed, "render: resource data at %p is staged nowhere", (void*)address);
  const uint64_t blockEnd = uint64_t(block->address) + roundUp16(block->size);
  const uint64_t rangeEnd = uint64_t(address) + roundUp16(size);
  if (address == block->address && rangeEnd == blockEnd) {
    m_blocks[slot] = nullptr;
    *used = block;
  } else {
    KtRelocatableBlock* cut = m_staging->reallocate(block, uint32_t(address - block->address), size, alignment);
    KT_FAIL_IF(cut == nullptr, KtErr::kFailed, "render: resource data could not be cut from its staging block");
    if (rangeEnd == blockEnd) {
      m_blocks[slot] = nullptr;  // the tail: nothing of the block is left behind it
    } else {
      *keptSlot = int32_t(slot);
    }
    *used = cut;
  }
  // The move alignment can only be lowered. A kind asking for more (textures: 4096) gets its
  // staged data at that alignment from the staging allocator, and the block has no owner, so the
  // heap never moves it before createResource frees it: nothing is left to keep then.
  if (alignment < (*used)->alignment) {
    const KtErrorCode lowered = (*used)->setAlignment(alignment);
    KT_FAIL_IF(lowered != 0, lowered, "render: the staged data's alignment %u is refused", alignment);
  }
  return 0;
}

KtRnResourceKind* KtRnResourceRegistry::kindOf(const KtRnResourceBlob& blob) {
  if (blob.data == nullptr || blob.size < 4) return nullptr;
  uint32_t key = 0;
  std::memcpy(&key, blob.data, 4);
  KtMutexLock lock(m_mutex);
  KtRnResourceKind** kind = m_kinds.find(key);
  return kind != nullptr ? *kind : nullptr;
}

KtErrorCode KtRnResourceRegistry::createResource(const void* address, uint32_t size, const KtRnResourceBlob& blob,
                                                 uint64_t id, KtRnLinkedObject* linked, bool consume) {
  KT_FAIL_IF(m_kinds.count() == 0, KtErr::kWrongType, "render: no resource kinds registered");
  KtRnResourceKind* kind = kindOf(blob);
  KT_FAIL_IF(kind == nullptr, KtErr::kWrongType, "render: resource %llx of no known kind", (unsigned long long)id);
  const uint32_t alignment = kind->getAlignment();
  KtRnCreationContext context;
  context.registry = this;
  context.device = m_device;
  context.allocator = m_allocator;
  context.scbAllocator = m_scbAllocator;
  context.blob = &blob;
  context.id = id;
  context.dataSize = address != nullptr ? size : 0;
  int32_t keptSlot = -1;
  if (kind->getStagingMode() == 1 && address != nullptr && size != 0) {
    KT_FAIL_IF(m_staging == nullptr, KtErr::kFailed, "render: no staging memory for resource data");
    if (KtErrorCode code = takeStaging(reinterpret_cast<uintptr_t>(address), size, alignment, &context.stagingBlock,
                                       &keptSlot))
      return code;
  } else if (kind->getStagingMode() != 1) {
    context.dataOffset = reinterpret_cast<uintptr_t>(address);
  }
  KtRnResource* resource = nullptr;
  KtErrorCode reported = 0;
  {
    KtErrorScope scope;
    resource = kind->create(context);
    reported = scope.code;
  }
  if (context.stagingBlock != nullptr) {
    KtMutexLock lock(m_mutex);
    (void)m_staging->free(context.stagingBlock);  // taken from this heap just now
  }
  // a malformed blob keeps its 79 for the caller; any other refusal is 88
  KT_FAIL_IF(resource == nullptr, reported == KtErr::kWrongType ? reported : KtErr::kFailed,
             "render: resource %llx not made", (unsigned long long)id);
  resource->setLinkedObject(linked);
  if (keptSlot >= 0 && consume) {
    KtMutexLock lock(m_mutex);
    (void)m_staging->free(m_blocks[keptSlot]);
    m_blocks[keptSlot] = nullptr;
  }
  return 0;
}

void KtRnResourceRegistry::releaseResource(KtRnResource* resource) {
  resource->release(m_device);
  if (const char* name = resource->getName()) {
    KtMutexLock lock(m_mutex);
    if (auto* node = m_names.findNode(name)) m_names.erase(node);
    ktPoolFree(m_allocator, const_cast<char*>(name));
    resource->setName(nullptr);
  }
  KtIAllocPool* owner = resource->getOwnerData();
  resource->~KtRnResource();
  ktPoolFree(owner, resource);
}

KtErrorCode KtRnResourceRegistry::destroyResource(uint64_t id) {
  KtRnResource* resource = findById(id);
  KT_FAIL_IF(resource == nullptr, KtErr::kInvalid, "render: no resource %llx to destroy", (unsigned long long)id);
  if (resource->getUserCount() == 0) {
    releaseResource(resource);
    KtMutexLock lock(m_mutex);
    (void)m_ids.erase(id);
    return 0;
  }
  if (m_pending.count() == m_pending.capacity()) {
    const uint32_t grown = m_pending.capacity() + (m_pending.capacity() / 2 > 0 ? m_pending.capacity() / 2 : 8);
    KT_FAIL_IF(m_pending.setCapacity(grown, KtVector<uint64_t>::kUnbounded) != 0, KtErr::kNoMemory,
               "render: no room to queue resource %llx", (unsigned long long)id);
  }
  (void)m_pending.append(id);  // room was made above
  return 0;
}

void KtRnResourceRegistry::update() {
  if (m_pending.count() == 0) return;
  KtVector<KtRnPendingDestroy> records(m_allocator);
  if (records.setCapacity(m_pending.count(), KtVector<KtRnPendingDestroy>::kUnbounded) == 0) {
    for (uint64_t id : m_pending) (void)records.append({uint32_t(id), uint32_t(id >> 32), findById(id)});
    for (Listener& listener : m_listeners) listener(records);
  } else {
    KtLog::outputArgs("RENDER", "resource registry: listeners not told of %u pending destructions\n", m_pending.count());
  }
  for (bool released = true; released;) {
    released = false;
    for (uint32_t i = 0; i < m_pending.count();) {
      const uint64_t id = m_pending[i];
      KtRnResource* resource = findById(id);
      if (resource != nullptr && resource->getUserCount() != 0) {
        ++i;
        continue;
      }
      // a pending id whose resource has gone would otherwise stay for ever
      if (resource != nullptr) {
        releaseResource(resource);
        KtMutexLock lock(m_mutex);
        (void)m_ids.erase(id);
        released = true;
      }
      m_pending.remove(i);
    }
  }
}

void KtRnResourceRegistry::logStatistics() const {
  KtLog::outputArgs("RENDER", "resource registry: %u resources (%u named), %u kinds, %u pending destructions\n",
                    m_ids.count(), m_names.count(), m_kinds.count(), m_pending.count());
  KtLog::outputArgs("RENDER", "resource staging: %u bytes, %u of %u slots used\n", m_stagingSize, stagingSlotsUsed(),
                    kBlockSlots);
}
