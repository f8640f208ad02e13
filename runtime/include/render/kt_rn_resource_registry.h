// The render side's registry of live resources by 64-bit asset id and by name, the kinds
// that make them, the staging memory asset data waits in, and deferred destruction.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "render/kt_rn_resource_kind.h"

#include <cstdint>

class KtGfx;
class KtIAllocPool;
class KtRelocatableBlock;
class KtRelocatableHeap;
class KtRnLinkedObject;
class KtRnResource;

// What listeners hear each update: a pending id and its resource (null once it has gone).
struct KtRnPendingDestroy {
  uint32_t idLow;
  uint32_t idHigh;
  KtRnResource* resource;
};

class KtRnResourceKindRegistry {
public:
  using Listener = KtDelegate<void(const KtVector<KtRnPendingDestroy>&)>;
  using ListenerNode = KtPooledList<Listener>::Node;

  virtual ~KtRnResourceKindRegistry() = default;
  [[nodiscard]] virtual KtErrorCode registerKind(KtRnResourceKind* kind) = 0;
  [[nodiscard]] virtual KtErrorCode unregisterKind(KtRnResourceKind* kind) = 0;
  virtual ListenerNode* addListener(const Listener& listener) = 0;
  virtual void removeListener(ListenerNode* node) = 0;
};

class KtRnResourceRegistry : public KtRnResourceKindRegistry {
public:
  static constexpr uint32_t kBlockRecords = 1024;
  static constexpr uint32_t kBlockSlots = 640;
  static constexpr uint32_t kStagingReserve = 0x20000;
  static constexpr uint32_t kIdReserve = 7800;
  static constexpr uint32_t kNameReserve = 44;
  static constexpr uint32_t kMaxIds = 0xffff;

  // The staging memory is (staging capacity - 0x20000) bytes at 0x20000 from stagingHeap; when
  // that cannot be had the registry works without staging (logged).
  KtRnResourceRegistry(KtIAllocPool* allocator, KtIAllocPool* scbAllocator, KtIAllocPool* stagingHeap, KtGfx* device);
  ~KtRnResourceRegistry() override;
  KtRnResourceRegistry(const KtRnResourceRegistry&) = delete;
  KtRnResourceRegistry& operator=(const KtRnResourceRegistry&) = delete;

  KtRnResource* findById(uint64_t id);
  // 28 full, 17 duplicate.
  [[nodiscard]] KtErrorCode add(uint64_t id, KtRnResource* resource);
  KtRnResource* findByName(const char* name);
  // 22 when the name or the id is registered already.
  [[nodiscard]] KtErrorCode addNamed(uint64_t id, KtRnResource* resource, const char* name);

  [[nodiscard]] KtErrorCode registerKind(KtRnResourceKind* kind) override;
  // 2 when not registered.
  [[nodiscard]] KtErrorCode unregisterKind(KtRnResourceKind* kind) override;
  uint32_t getKindCount() const { return m_kinds.count(); }
  // 84 when capacity is too small.
  [[nodiscard]] KtErrorCode listKinds(KtRnResourceKind** out, uint32_t capacity);
  ListenerNode* addListener(const Listener& listener) override;
  void removeListener(ListenerNode* node) override;

  // The "vram" pool's operations. Null when the staging memory is full or all 640 slots are
  // taken (a block handed out unrecorded could never be found again).
  void* allocateStagingBlock(uint32_t size, uint32_t alignment);
  // Address 0 and addresses that start no recorded block are ignored.
  void freeStagingBlock(void* address);

  // Makes a resource of the blob's kind over the data range [address, address + size); 79 for
  // a blob of no known kind or one its kind finds malformed, 88 when the range is staged
  // nowhere or the kind refused otherwise. consume frees the rest of a block the range was cut from.
  [[nodiscard]] virtual KtErrorCode createResource(const void* address, uint32_t size, const KtRnResourceBlob& blob,
                                                   uint64_t id, KtRnLinkedObject* linked, bool consume);
  // Now when nobody uses it, else queued for update; 22 for an unknown id.
  [[nodiscard]] KtErrorCode destroyResource(uint64_t id);
  // Tells the listeners what is pending, then releases what lost its last user; pending ids
  // whose resource has gone are dropped.
  void update();
  // Releases every resource at once, users or not: at shutdown, while the pools they came from
  // and the assets they release still exist.
  void releaseAll();
  bool hasPendingDestroys() const { return m_pending.count() != 0; }

  uint32_t resourceCount() const { return m_ids.count(); }
  uint32_t namedCount() const { return m_names.count(); }
  uint32_t pendingCount() const { return m_pending.count(); }
  uint32_t stagingSlotsUsed() const;
  uint32_t stagingCapacity() const { return m_stagingSize; }
  bool hasStaging() const { return m_staging != nullptr; }
  // The registry's figures as log lines ("RENDER").
  void logStatistics() const;

private:
  KtRnResourceKind* kindOf(const KtRnResourceBlob& blob);
  // The tracked block containing [address, address + size), its slot in *slot; null when none.
  KtRelocatableBlock* findStagedBlock(uintptr_t address, uint32_t size, uint32_t* slot);
  void releaseResource(KtRnResource* resource);
  [[nodiscard]] KtErrorCode takeStaging(uintptr_t address, uint32_t size, uint32_t alignment,
                                        KtRelocatableBlock** used, int32_t* keptSlot);

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_scbAllocator;
  KtIAllocPool* m_stagingHeap;
  KtGfx* m_device;
  KtRelocatableHeap* m_staging = nullptr;
  void* m_stagingMemory = nullptr;
  uint32_t m_stagingSize = 0;
  KtRelocatableBlock* m_blocks[kBlockSlots] = {};
  mutable KtMutex m_mutex;
  KtHashMap<uint64_t, KtRnResource*> m_ids;
  KtHashMap<const char*, KtRnResource*> m_names;
  KtVector<uint64_t> m_pending;
  KtHashMap<uint32_t, KtRnResourceKind*> m_kinds;
  KtPooledList<Listener> m_listeners;
};
