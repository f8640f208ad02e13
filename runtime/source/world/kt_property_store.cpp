// The property store: lazy publication, handles, direct and queued writes, collection.
#include "world/kt_property_store.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "world/kt_property_thread_queue.h"

#include <cstring>
#include <new>

// Keeps properties of registered objects in a table keyed by the hash of "object.property" and
// lets the holder of a handle read and write them. An object registers without properties; a
// handle request that misses has it publish them into slots linked to their owner. A write reaches
// the data at once or, for a thread-bound property, waits in that thread's queue, whose flush
// comes back through applyWrite. m_mutex guards the tables, while reads and writes through a
// handle take no lock. Threads must be added before callbacks or properties name them.
KtPropertyStore::KtPropertyStore(KtIAllocPool* allocator)
    : m_allocator(allocator), m_objects(allocator), m_properties(allocator), m_callbacks(allocator),
      m_threads(allocator) {
  m_objects.setMaxCount(kMaxEntries);
  m_properties.setMaxCount(kMaxEntries);
  m_callbacks.setMaxCount(kMaxEntries);
  // the vector grows on demand if this up-front reserve fails
  (void)m_threads.setCapacity(4, kMaxThreads);
}

// takeSlot constructs all slots of a block, so all are destroyed, however few were handed out.
KtPropertyStore::~KtPropertyStore() {
  for (auto& pair : m_callbacks) ktPoolDelete(m_allocator, pair.value);
  for (ThreadEntry& entry : m_threads) ktPoolDelete(entry.queue->getAllocator(), entry.queue);
  for (KtPropertySlot*& block : m_blocks) {
    if (block == nullptr) continue;
    for (uint32_t i = 0; i < kBlockSlots; ++i) block[i].~KtPropertySlot();
    // tear-down: the memory goes back and nothing is left to report to
    (void)m_allocator->deallocate(block);
  }
}

// Continues a hash as if a dot and the name followed the text hashed so far: "car" extended by
// "speed" stands for "car.speed". It must agree with KtHash::djb2, as getHandleByPath hashes the
// whole text there for the same table. Characters count as signed, so byte 0xE9 adds -23.
uint32_t KtPropertyStore::extendHash(uint32_t hash, const char* name) {
  hash = hash * 33 + '.';
  for (const signed char* p = reinterpret_cast<const signed char*>(name); p != nullptr && *p; ++p)
    hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(*p));
  return hash;
}

void KtPropertyStore::makePath(KtPropertyPath& out, const KtPropertyPath& parent, const char* name) {
  out.objectHash = parent.objectHash;
  out.hash = extendHash(parent.hash, name);
}

// Gives null for -1, the end mark of the slot lists, and past the slots handed out. The acquire
// load pairs with the release store in takeSlot, so handle users, who hold no lock, see a finished
// block behind an index they reach.
KtPropertySlot* KtPropertyStore::slotAt(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_slotCount.load(std::memory_order_acquire)) return nullptr;
  return &m_blocks[static_cast<uint32_t>(index) >> kBlockShift][static_cast<uint32_t>(index) & (kBlockSlots - 1)];
}

const KtPropertySlot* KtPropertyStore::getSlot(int32_t index) const { return slotAt(index); }

// Yields the position in m_threads, which slots and callbacks keep; entries must therefore never
// move or be removed.
KtErrorCode KtPropertyStore::findThread(const char* threadName, uint8_t& out) {
  const uint32_t hash = KtHash::djb2(threadName);
  for (uint32_t i = 0; i < m_threads.count(); ++i) {
    if (m_threads[i].hash != hash) continue;
    out = static_cast<uint8_t>(i);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// Reuses the slot freed last before taking a new index. Blocks never move, so slot pointers stay
// good as the store grows. The caller holds m_mutex.
KtErrorCode KtPropertyStore::takeSlot(int32_t& out) {
  if (m_freeSlot >= 0) {
    out = m_freeSlot;
    m_freeSlot = slotAt(out)->next;
    return 0;
  }
  const uint32_t index = m_slotCount.load(std::memory_order_relaxed);
  const uint32_t block = index >> kBlockShift;
  if (block >= kMaxBlocks) return KtError::setLast(KtErr::kNoMemory);
  if (m_blocks[block] == nullptr) {
    void* memory = m_allocator->allocateAligned(sizeof(KtPropertySlot) * kBlockSlots, alignof(KtPropertySlot));
    if (memory == nullptr) return KtError::setLast(KtErr::kNoMemory);
    m_blocks[block] = static_cast<KtPropertySlot*>(memory);
    // The whole block is built before the count is raised, as readers may reach a slot from then
    // on and the destructor runs over all of them.
    for (uint32_t i = 0; i < kBlockSlots; ++i) new (&m_blocks[block][i]) KtPropertySlot();
  }
  m_slotCount.store(index + 1, std::memory_order_release);
  out = static_cast<int32_t>(index);
  return 0;
}

// Returns 0 without a change if the hash is there already, so an object may publish its full set
// again when one property is asked for. Callback, thread and owner are looked up before a slot is
// taken, which leaves those failures nothing to undo.
KtErrorCode KtPropertyStore::publish(const KtPropertyPath& path, const char* name, uint16_t size, uint16_t flags,
                                     void* data, uint32_t callbackId, const char* threadName) {
  KtMutexLock lock(m_mutex);
  const uint32_t fullHash = extendHash(path.hash, name);
  if (m_properties.find(fullHash) != nullptr) return 0;
  KtPropertyCallback* callback = nullptr;
  if (callbackId != 0) {
    KtPropertyCallback** found = m_callbacks.find(callbackId);
    if (found == nullptr) return KtError::setLast(KtErr::kNotFound);
    callback = *found;
  }
  uint8_t thread = 0;
  if (threadName != nullptr) {
    if (KtErrorCode code = findThread(threadName, thread)) return code;
    flags |= KtPropertySlot::kThreadBound;
  }
  ObjectEntry* owner = m_objects.find(path.objectHash);
  if (owner == nullptr) return KtError::setLast(KtErr::kNotFound);
  int32_t index = -1;
  if (KtErrorCode code = takeSlot(index)) return code;
  if (KtErrorCode code = m_properties.insert(fullHash, index)) {
    freeSlot(index);
    return KtError::setLast(code);
  }
  KtPropertySlot& slot = *slotAt(index);
  slot.useCount = 0;
  slot.objectHash = path.objectHash;
  slot.size = size;
  slot.flags.store(flags, std::memory_order_release);
  slot.thread = thread;
  slot.data = data;
  slot.callback = callback;
  if (callback != nullptr) ++callback->useCount;
  slot.prev = -1;
  // New slots go to the front: with first slot 4 and new slot 7, 7 gets next 4, 4 gets prev 7 and
  // firstSlot becomes 7.
  slot.next = owner->firstSlot;
  if (KtPropertySlot* first = slotAt(owner->firstSlot)) first->prev = index;
  owner->firstSlot = index;
  return 0;
}

KtErrorCode KtPropertyStore::publishAccessor(const KtPropertyPath& path, const char* name, KtPropertyAccessor* accessor,
                                             const char* threadName) {
  KT_FAIL_IF(accessor == nullptr, KtErr::kInvalid, "properties: no accessor for %s", name);
  const uint32_t size = accessor->getSize();
  KT_FAIL_IF(size > 0xFFFF, KtErr::kOverflow, "properties: %s has %u bytes", name, size);
  return publish(path, name, static_cast<uint16_t>(size), 0, accessor, 0, threadName);
}

KtErrorCode KtPropertyStore::publishValue(const KtPropertyPath& path, const char* name, void* data, uint32_t size,
                                          const char* threadName) {
  // publish takes the size in 16 bits; unchecked, 0x10004 bytes would be entered as 4.
  KT_FAIL_IF(size > 0xFFFF, KtErr::kOverflow, "properties: %s has %u bytes", name, size);
  return publish(path, name, static_cast<uint16_t>(size), KtPropertySlot::kDirect, data, 0, threadName);
}

KtErrorCode KtPropertyStore::publishValueWithCallback(const KtPropertyPath& path, const char* name, void* data,
                                                      uint32_t size, uint32_t callbackId, const char* threadName) {
  KT_FAIL_IF(size > 0xFFFF, KtErr::kOverflow, "properties: %s has %u bytes", name, size);
  // registerCallback reports failure as 0, and publish reads 0 as "no callback": without this test
  // the value would be published and its changes never announced.
  if (callbackId == 0) return KtError::setLast(KtErr::kNotFound);
  return publish(path, name, static_cast<uint16_t>(size), KtPropertySlot::kDirect, data, callbackId, threadName);
}

// Returns the id for publishValueWithCallback, or 0 on failure. It equals the property's own hash
// but keys a separate table. A second registration gives the same id and keeps the first delegate
// while the record is live.
uint32_t KtPropertyStore::registerCallback(const KtPropertyPath& path, const char* name,
                                           const KtDelegate<void()>& callback, const char* threadName) {
  KtMutexLock lock(m_mutex);
  const uint32_t id = extendHash(path.hash, name);
  uint8_t thread = 0;
  if (findThread(threadName, thread) != 0) return 0;
  if (KtPropertyCallback** found = m_callbacks.find(id)) {
    // A record left by an unregistered object of the same name would call into freed memory:
    // the new owner takes it over.
    if ((*found)->flags.load() & KtPropertyCallback::kRemoved) {
      (*found)->delegate = callback;
      (*found)->flags.fetch_and(static_cast<uint8_t>(~KtPropertyCallback::kRemoved));
    }
    return id;
  }
  auto* record = ktPoolNew<KtPropertyCallback>(m_allocator);
  // records the cause for the caller; the 0 id says it failed
  if (record == nullptr) return (void)KtError::setLast(KtErr::kNoMemory), 0u;
  record->delegate = callback;
  record->thread = thread;
  // The table owns the record and the thread's queue holds a bare pointer to it, so it must be in
  // both or in neither.
  if (m_callbacks.insert(id, record) != 0 || m_threads[thread].queue->addCallback(record) != 0) {
    (void)m_callbacks.erase(id);
    ktPoolDelete(m_allocator, record);
    return 0;
  }
  return id;
}

KtErrorCode KtPropertyStore::registerObject(KtPropertyObject* object, const char* name) {
  KtMutexLock lock(m_mutex);
  const KtErrorCode code = m_objects.insert(KtHash::djb2(name), ObjectEntry{object, -1});
  if (code == KtErr::kAlreadyExists) return KT_FAIL(code, "properties: %s is registered already", name);
  return code != 0 ? KtError::setLast(code) : 0;
}

// Marks rather than frees, since open handles still index these slots; their reads now give
// kNotFound. The entries stay in m_properties, where getHandleByHash answers kNotAllowed, until
// withdrawn or collected. The mark on a callback keeps flush from calling into the object.
KtErrorCode KtPropertyStore::unregisterObject(const char* name) {
  KtMutexLock lock(m_mutex);
  auto* node = m_objects.findNode(KtHash::djb2(name));
  if (node == nullptr) return KtError::setLast(KtErr::kNotFound);
  for (KtPropertySlot* slot = slotAt(node->element().value.firstSlot); slot != nullptr; slot = slotAt(slot->next)) {
    slot->flags.fetch_or(KtPropertySlot::kRemoved, std::memory_order_acq_rel);
    if (slot->callback != nullptr) slot->callback->flags.fetch_or(KtPropertyCallback::kRemoved);
  }
  m_objects.erase(node);
  return 0;
}

// Takes the queue over in either case: the destructor deletes it later, or a failed append does so
// at once.
KtErrorCode KtPropertyStore::addThread(KtPropertyThreadQueue* queue, const char* threadName) {
  KtMutexLock lock(m_mutex);
  queue->setStore(this);
  if (KtErrorCode code = m_threads.append(ThreadEntry{KtHash::djb2(threadName), queue})) {
    ktPoolDelete(queue->getAllocator(), queue);
    return code;
  }
  return 0;
}

KtErrorCode KtPropertyStore::getHandle(KtPropertyHandle& out, const char* objectName, const char* propertyPath,
                                       uint32_t kind) {
  const uint32_t objectHash = KtHash::djb2(objectName);
  return getHandleByHash(out, objectHash, extendHash(objectHash, propertyPath), kind);
}

// Splits at the first dot: "car.body.speed" asks object "car" but is looked up by the hash of the
// whole text. The object name must have 1 to 255 characters, as the copy needs room for its
// terminator.
KtErrorCode KtPropertyStore::getHandleByPath(KtPropertyHandle& out, const char* fullPath, uint32_t kind) {
  out = KtPropertyHandle{0, kind, -1};
  const char* dot = fullPath != nullptr ? std::strchr(fullPath, '.') : nullptr;
  KT_FAIL_IF(dot == nullptr || dot == fullPath, KtErr::kInvalid, "properties: \"%s\" names no object",
             fullPath != nullptr ? fullPath : "");
  char objectName[256];
  const size_t length = static_cast<size_t>(dot - fullPath);
  KT_FAIL_IF(length >= sizeof(objectName), KtErr::kInvalid, "properties: object name too long in %s", fullPath);
  std::memcpy(objectName, fullPath, length);
  objectName[length] = 0;
  return getHandleByHash(out, KtHash::djb2(objectName), KtHash::djb2(fullPath), kind);
}

// Has the owner publish a property that is missing. publishProperties runs with m_mutex held and
// publish locks it again, so the mutex has to allow that on one thread. out starts with slot -1,
// so a failure leaves a handle that checkHandle refuses.
KtErrorCode KtPropertyStore::getHandleByHash(KtPropertyHandle& out, uint32_t objectHash, uint32_t fullHash,
                                             uint32_t kind) {
  out = KtPropertyHandle{0, kind, -1};
  KtMutexLock lock(m_mutex);
  int32_t* index = m_properties.find(fullHash);
  if (index == nullptr) {
    ObjectEntry* owner = m_objects.find(objectHash);
    if (owner == nullptr) return KtError::setLast(KtErr::kNotFound);
    // publishing is best-effort; a missing property just stays unset
    (void)owner->object->publishProperties(*this, KtPropertyPath{objectHash, objectHash}, fullHash);
    index = m_properties.find(fullHash);
    if (index == nullptr) return KtError::setLast(KtErr::kNotFound);
  }
  KtPropertySlot& slot = *slotAt(*index);
  const uint16_t flags = slot.flags.load(std::memory_order_acquire);
  if (flags & KtPropertySlot::kRemoved) return KtError::setLast(KtErr::kNotAllowed);
  // One write handle at a time: a second request gets kFailed until releaseHandle clears
  // kWriterBound.
  if (kind == KtPropertyHandle::kWrite) {
    if (flags & KtPropertySlot::kWriterBound) return KtError::setLast(KtErr::kFailed);
    slot.flags.fetch_or(KtPropertySlot::kWriterBound, std::memory_order_acq_rel);
  }
  ++slot.useCount;
  out = KtPropertyHandle{fullHash, kind, *index};
  return 0;
}

// Clears the caller's handle before the count is touched, so releasing it twice cannot lower the
// count twice.
KtErrorCode KtPropertyStore::releaseHandle(KtPropertyHandle& handle) {
  KtMutexLock lock(m_mutex);
  if (!handle.isValid()) return KtError::setLast(KtErr::kInvalid);
  const KtPropertyHandle held = handle;
  handle = KtPropertyHandle{0, held.kind, -1};
  int32_t* index = m_properties.find(held.hash);
  // Withdrawn meanwhile, perhaps published again in another slot. withdrawProperty frees a slot
  // only at useCount 0, so the old one was not reused.
  if (index == nullptr || *index != held.slot) return 0;
  KtPropertySlot& slot = *slotAt(held.slot);
  if (slot.useCount == 0) return KtError::setLast(KtErr::kInvalid);
  --slot.useCount;
  if (held.kind == KtPropertyHandle::kWrite) {
    const uint16_t before = slot.flags.fetch_and(static_cast<uint16_t>(~KtPropertySlot::kWriterBound));
    if ((before & KtPropertySlot::kWriterBound) == 0) return KtError::setLast(KtErr::kInvalid);
  }
  return 0;
}

KtPropertySlot* KtPropertyStore::checkHandle(const KtPropertyHandle& handle) {
  if (!handle.isValid()) return nullptr;
  return slotAt(handle.slot);
}

// Ends both direct writes and those from a queue. kQueued is cleared even when the write is
// dropped for kRemoved. A callback is just marked kPending here; its delegate runs in the next
// flush of its queue.
KtErrorCode KtPropertyStore::writeNow(KtPropertySlot& slot, const void* data, uint32_t size) {
  const uint16_t flags = slot.flags.fetch_and(static_cast<uint16_t>(~KtPropertySlot::kQueued));
  if (flags & KtPropertySlot::kRemoved) return KtError::setLast(KtErr::kNotFound);
  if (flags & KtPropertySlot::kDirect) {
    if (slot.callback != nullptr) slot.callback->flags.fetch_or(KtPropertyCallback::kPending);
    std::memcpy(slot.data, data, size);
  } else {
    static_cast<KtPropertyAccessor*>(slot.data)->write(data, size);
  }
  return 0;
}

KtErrorCode KtPropertyStore::applyWrite(uint32_t slotIndex, const void* data, uint32_t size) {
  KtPropertySlot* slot = slotAt(static_cast<int32_t>(slotIndex));
  if (slot == nullptr || slot->size != size) return KtError::setLast(KtErr::kInvalid);
  return writeNow(*slot, data, size);
}

// Without kThreadBound the data is written before the call returns. With it the bytes are copied
// into the thread's queue, so 0 means accepted, not applied, and getProperty shows the old value
// until that queue is swapped and flushed.
KtErrorCode KtPropertyStore::setProperty(const KtPropertyHandle& handle, const void* data, uint32_t size) {
  KtPropertySlot* slot = checkHandle(handle);
  if (slot == nullptr) return KtError::setLast(KtErr::kInvalid);
  if (handle.kind != KtPropertyHandle::kWrite) return KtError::setLast(KtErr::kNotAllowed);
  const uint16_t flags = slot->flags.load(std::memory_order_acquire);
  if (size >= 0x10000 || size != slot->size || (flags & KtPropertySlot::kWriterBound) == 0)
    return KtError::setLast(KtErr::kInvalid);
  if ((flags & KtPropertySlot::kThreadBound) == 0) return writeNow(*slot, data, size);
  KtPropertyThreadQueue* queue = getThreadQueue(slot->thread);
  if (queue == nullptr) return KtError::setLast(KtErr::kNotFound);
  slot->flags.fetch_or(KtPropertySlot::kQueued, std::memory_order_acq_rel);
  return queue->push(static_cast<uint32_t>(handle.slot), size, data);
}

KtErrorCode KtPropertyStore::setPropertyValue(const KtPropertyHandle& handle, const KtValue& value) {
  return setProperty(handle, value.getConstData(), value.getType()->getSize());
}

KtErrorCode KtPropertyStore::getProperty(const KtPropertyHandle& handle, void* out, uint32_t size) {
  KtPropertySlot* slot = checkHandle(handle);
  if (slot == nullptr || size > 0xFFFF || size != slot->size) return KtError::setLast(KtErr::kInvalid);
  const uint16_t flags = slot->flags.load(std::memory_order_acquire);
  if (flags & KtPropertySlot::kRemoved) return KtError::setLast(KtErr::kNotFound);
  if (flags & KtPropertySlot::kDirect) std::memcpy(out, slot->data, size);
  else static_cast<KtPropertyAccessor*>(slot->data)->read(out, size);
  return 0;
}

KtErrorCode KtPropertyStore::getPropertyValue(const KtPropertyHandle& handle, KtValue& value) {
  return getProperty(handle, value.getData(), value.getType()->getSize());
}

// Only kDirect properties have an address to give: for the others slot.data is the accessor.
// Writing through the address skips the queue and the callback.
KtErrorCode KtPropertyStore::getPropertyAddress(const KtPropertyHandle& handle, void*& out) {
  KtPropertySlot* slot = checkHandle(handle);
  if (slot == nullptr) return KtError::setLast(KtErr::kInvalid);
  const uint16_t flags = slot->flags.load(std::memory_order_acquire);
  if ((flags & KtPropertySlot::kDirect) == 0) return KtError::setLast(KtErr::kInvalid);
  if (flags & KtPropertySlot::kRemoved) return KtError::setLast(KtErr::kNotFound);
  out = slot->data;
  return 0;
}

// next becomes the link of the free list: freeing 9 while 5 is the head makes takeSlot give 9,
// then 5. Unlink the slot and lower its callback's useCount first, as the links and the callback
// pointer are overwritten here.
void KtPropertyStore::freeSlot(int32_t index) {
  KtPropertySlot& slot = *slotAt(index);
  slot.flags.store(0, std::memory_order_release);
  slot.callback = nullptr;
  slot.data = nullptr;
  slot.prev = -1;
  slot.next = m_freeSlot;
  m_freeSlot = index;
}

// flags are those from before withdrawProperty set kRemoved. If they hold it, the owner was
// unregistered, and an object now found under that hash is a newer one whose list must stay as it
// is.
void KtPropertyStore::unlinkSlot(int32_t index, uint16_t flags) {
  KtPropertySlot& slot = *slotAt(index);
  if (KtPropertySlot* prev = slotAt(slot.prev)) prev->next = slot.next;
  if (KtPropertySlot* next = slotAt(slot.next)) next->prev = slot.prev;
  ObjectEntry* owner = m_objects.find(slot.objectHash);
  if (owner != nullptr && owner->firstSlot == index && (flags & KtPropertySlot::kRemoved) == 0)
    owner->firstSlot = slot.next;
  slot.prev = slot.next = -1;
}

// A queued write names its slot by number, so a slot with kQueued is not freed: the number could
// by then stand for another property.
KtErrorCode KtPropertyStore::withdrawProperty(uint32_t fullHash) {
  KtMutexLock lock(m_mutex);
  int32_t* found = m_properties.find(fullHash);
  if (found == nullptr) return KtError::setLast(KtErr::kNotFound);
  const int32_t index = *found;
  KtPropertySlot& slot = *slotAt(index);
  const uint16_t flags = slot.flags.fetch_or(KtPropertySlot::kRemoved, std::memory_order_acq_rel);
  unlinkSlot(index, flags);
  (void)m_properties.erase(fullHash);
  // Handles still held keep their slot (reading "removed") until the store goes; else it is free.
  if (slot.useCount == 0 && (flags & KtPropertySlot::kQueued) == 0) {
    if (slot.callback != nullptr && slot.callback->useCount > 0) --slot.callback->useCount;
    freeSlot(index);
  }
  return 0;
}

// Drops a property that has no handle and no queued write, removed or live. A live one is not
// lost: its object stays registered and publishes it again at the next handle request.
uint32_t KtPropertyStore::collectUnusedProperties() {
  KtMutexLock lock(m_mutex);
  uint32_t collected = 0;
  auto it = m_properties.begin();
  while (it != m_properties.end()) {
    auto& pair = *it;
    // Stepped on before the erase below, which takes away the entry it stood on.
    ++it;
    const int32_t index = pair.value;
    KtPropertySlot& slot = *slotAt(index);
    const uint16_t flags = slot.flags.load(std::memory_order_acquire);
    if (slot.useCount != 0 || (flags & KtPropertySlot::kQueued) != 0) continue;
    if (slot.callback != nullptr && slot.callback->useCount > 0) --slot.callback->useCount;
    unlinkSlot(index, flags);
    (void)m_properties.erase(pair.key);
    freeSlot(index);
    ++collected;
  }
  return collected;
}

// Call it after collectUnusedProperties, which lowers useCount. A record is taken out of its
// thread's queue before it is deleted, because flush walks those pointers.
uint32_t KtPropertyStore::collectUnusedCallbacks() {
  KtMutexLock lock(m_mutex);
  uint32_t collected = 0;
  auto it = m_callbacks.begin();
  while (it != m_callbacks.end()) {
    auto& pair = *it;
    ++it;
    KtPropertyCallback* record = pair.value;
    if (record->useCount != 0 || (record->flags.load() & KtPropertyCallback::kPending) != 0) continue;
    // the record is going anyway; a callback not queued is already gone
    if (KtPropertyThreadQueue* queue = getThreadQueue(record->thread)) (void)queue->removeCallback(record);
    (void)m_callbacks.erase(pair.key);
    ktPoolDelete(m_allocator, record);
    ++collected;
  }
  return collected;
}
