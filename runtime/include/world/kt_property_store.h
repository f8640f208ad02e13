// Named values of live objects reached by text path through handles; writes to a property bound
// to a thread are queued and applied there, followed by the property's write callback.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cstdint>

class KtIAllocPool;
class KtPropertyStore;
class KtPropertyThreadQueue;
class KtValue;

// The object's hash and the djb2 hash of the path so far.
struct KtPropertyPath {
  uint32_t objectHash = 0;
  uint32_t hash = 0;
};

// kind 1 writes, any other kind reads; slot -1 is an invalid handle.
struct KtPropertyHandle {
  static constexpr uint32_t kRead = 0;
  static constexpr uint32_t kWrite = 1;
  uint32_t hash = 0;
  uint32_t kind = kRead;
  int32_t slot = -1;
  bool isValid() const { return slot >= 0; }
};

// Computes a property instead of exposing its memory.
class KtPropertyAccessor {
public:
  virtual ~KtPropertyAccessor() = default;
  virtual void write(const void* data, uint32_t size) = 0;
  virtual void read(void* out, uint32_t size) = 0;
  virtual uint32_t getSize() = 0;
};

// What registers with the store: publishes its properties below path when one is first asked for.
class KtPropertyObject {
public:
  virtual ~KtPropertyObject() = default;
  virtual KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t requestedHash) = 0;
};

struct KtPropertyCallback {
  static constexpr uint8_t kPending = 1;
  static constexpr uint8_t kRemoved = 2;
  KtDelegate<void()> delegate;
  uint16_t useCount = 0;
  uint8_t thread = 0;
  std::atomic<uint8_t> flags{0};
};

struct KtPropertySlot {
  static constexpr uint16_t kWriterBound = 1;
  static constexpr uint16_t kDirect = 2;
  static constexpr uint16_t kRemoved = 4;
  static constexpr uint16_t kQueued = 8;
  static constexpr uint16_t kThreadBound = 16;
  uint16_t useCount = 0;
  uint32_t objectHash = 0;
  uint16_t size = 0;
  std::atomic<uint16_t> flags{0};
  uint8_t thread = 0;
  void* data = nullptr;  // the value, or the KtPropertyAccessor
  KtPropertyCallback* callback = nullptr;
  int32_t prev = -1;
  int32_t next = -1;  // also the free list's link
};

class KtPropertyStore {
public:
  static constexpr uint32_t kMaxEntries = 65535;
  static constexpr uint32_t kMaxThreads = 256;
  // The thread queue that components publish their values on.
  static constexpr const char* kUpdateThread = "update-thread";
  // Slots live in fixed blocks that never move, so handles index them without the lock while
  // other threads publish.
  static constexpr uint32_t kBlockShift = 6;
  static constexpr uint32_t kBlockSlots = 1u << kBlockShift;
  static constexpr uint32_t kMaxBlocks = 1024;

  explicit KtPropertyStore(KtIAllocPool* allocator);
  virtual ~KtPropertyStore();
  KtPropertyStore(const KtPropertyStore&) = delete;
  KtPropertyStore& operator=(const KtPropertyStore&) = delete;

  // out = parent extended by "." and name (djb2 continued).
  virtual void makePath(KtPropertyPath& out, const KtPropertyPath& parent, const char* name);
  // Published once: a second publication of the same path answers 0 and changes nothing.
  [[nodiscard]] virtual KtErrorCode publishAccessor(const KtPropertyPath& path, const char* name,
                                                    KtPropertyAccessor* accessor, const char* threadName);
  // 84 above 0xffff bytes.
  [[nodiscard]] virtual KtErrorCode publishValue(const KtPropertyPath& path, const char* name, void* data,
                                                 uint32_t size, const char* threadName);
  // 2 when callbackId is 0 or names no callback.
  [[nodiscard]] virtual KtErrorCode publishValueWithCallback(const KtPropertyPath& path, const char* name, void* data,
                                                             uint32_t size, uint32_t callbackId,
                                                             const char* threadName);
  // The callback's id (the property's full hash); 0 on failure.
  virtual uint32_t registerCallback(const KtPropertyPath& path, const char* name, const KtDelegate<void()>& callback,
                                    const char* threadName);

  // 17 for a name registered already, 28 when full.
  [[nodiscard]] KtErrorCode registerObject(KtPropertyObject* object, const char* name);
  // Marks the object's properties removed; their handles answer 2 until released. 2 when absent.
  [[nodiscard]] KtErrorCode unregisterObject(const char* name);
  // One property's storage has gone: its handles answer 2 from now on and the path may be
  // published again. 2 when it was never published.
  [[nodiscard]] KtErrorCode withdrawProperty(uint32_t fullHash);
  // The store takes the queue; on failure (12) it is destroyed.
  [[nodiscard]] KtErrorCode addThread(KtPropertyThreadQueue* queue, const char* threadName);

  // On failure out.slot is -1 and the code is returned (and recorded).
  KtErrorCode getHandle(KtPropertyHandle& out, const char* objectName, const char* propertyPath, uint32_t kind);
  // The object's name is the text before the first "."; without one the handle is invalid (22).
  KtErrorCode getHandleByPath(KtPropertyHandle& out, const char* fullPath, uint32_t kind);
  KtErrorCode getHandleByHash(KtPropertyHandle& out, uint32_t objectHash, uint32_t fullHash, uint32_t kind);
  [[nodiscard]] KtErrorCode releaseHandle(KtPropertyHandle& handle);

  [[nodiscard]] KtErrorCode setProperty(const KtPropertyHandle& handle, const void* data, uint32_t size);
  [[nodiscard]] KtErrorCode setPropertyValue(const KtPropertyHandle& handle, const KtValue& value);
  [[nodiscard]] KtErrorCode getProperty(const KtPropertyHandle& handle, void* out, uint32_t size);
  [[nodiscard]] KtErrorCode getPropertyValue(const KtPropertyHandle& handle, KtValue& value);
  [[nodiscard]] KtErrorCode getPropertyAddress(const KtPropertyHandle& handle, void*& out);

  uint32_t collectUnusedProperties();
  uint32_t collectUnusedCallbacks();

  // A queued write being applied on its thread (the queue's flush).
  KtErrorCode applyWrite(uint32_t slotIndex, const void* data, uint32_t size);

  const KtPropertySlot* getSlot(int32_t index) const;
  uint32_t getPropertyCount() { return m_properties.count(); }
  uint32_t getCallbackCount() { return m_callbacks.count(); }
  KtPropertyThreadQueue* getThreadQueue(uint32_t index) const {
    return index < m_threads.count() ? m_threads[index].queue : nullptr;
  }

  static uint32_t extendHash(uint32_t hash, const char* name);

private:
  struct ObjectEntry {
    KtPropertyObject* object;
    int32_t firstSlot;
  };
  struct ThreadEntry {
    uint32_t hash;
    KtPropertyThreadQueue* queue;
  };

  KtPropertySlot* slotAt(int32_t index) const;
  KtErrorCode findThread(const char* threadName, uint8_t& out);
  KtErrorCode publish(const KtPropertyPath& path, const char* name, uint16_t size, uint16_t flags, void* data,
                      uint32_t callbackId, const char* threadName);
  KtErrorCode takeSlot(int32_t& out);
  KtErrorCode writeNow(KtPropertySlot& slot, const void* data, uint32_t size);
  KtPropertySlot* checkHandle(const KtPropertyHandle& handle);
  void freeSlot(int32_t index);
  void unlinkSlot(int32_t index, uint16_t flags);

  KtIAllocPool* m_allocator;
  KtHashMap<uint32_t, ObjectEntry> m_objects;
  KtHashMap<uint32_t, int32_t> m_properties;
  KtPropertySlot* m_blocks[kMaxBlocks] = {};
  std::atomic<uint32_t> m_slotCount{0};
  int32_t m_freeSlot = -1;
  KtHashMap<uint32_t, KtPropertyCallback*> m_callbacks;
  KtVector<ThreadEntry> m_threads;
  KtMutex m_mutex;
};
