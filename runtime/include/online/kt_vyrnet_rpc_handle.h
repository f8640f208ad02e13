// A remote call's named arguments and results, each a shared serialiser handle bound to a field
// of the caller's record, with the call's time-out, state and the result code that ended it.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/value/kt_short_name.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

class KtIAllocPool;
class KtVyrnetSerialiserHandle;

// One block from an allocator: this header, then the handle it keeps alive. The count changes
// atomically; the reference that takes it to 0 destroys the handle and frees the block.
class KtVyrnetSharedHandle {
public:
  // A T built behind a new header with one reference; null when the allocator refuses.
  template <class T, class... Args>
  static KtVyrnetSharedHandle* make(KtIAllocPool* allocator, Args&&... args);

  KtVyrnetSerialiserHandle& handle() const { return *m_object; }
  void addRef() { m_strong.fetch_add(1, std::memory_order_relaxed); }
  void release();
  uint32_t getRefCount() const { return m_strong.load(std::memory_order_relaxed); }

private:
  using Destroy = void (*)(KtVyrnetSerialiserHandle*);
  KtVyrnetSharedHandle(KtIAllocPool* allocator, uint32_t size, KtVyrnetSerialiserHandle* object, Destroy destroy)
      : m_allocator(allocator), m_size(size), m_destroy(destroy), m_object(object) {}
  static void* allocate(KtIAllocPool* allocator, uint32_t size, uint32_t alignment);

  KtIAllocPool* m_allocator;
  std::atomic<uint32_t> m_strong{1};
  uint32_t m_size;
  Destroy m_destroy;
  KtVyrnetSerialiserHandle* m_object;
};

template <class T, class... Args>
KtVyrnetSharedHandle* KtVyrnetSharedHandle::make(KtIAllocPool* allocator, Args&&... args) {
  constexpr uint32_t kAlign = alignof(T) > alignof(KtVyrnetSharedHandle) ? alignof(T) : alignof(KtVyrnetSharedHandle);
  constexpr uint32_t kOffset = (sizeof(KtVyrnetSharedHandle) + kAlign - 1) / kAlign * kAlign;
  void* block = allocate(allocator, kOffset + sizeof(T), kAlign);
  if (block == nullptr) return nullptr;
  T* object = new (static_cast<char*>(block) + kOffset) T(std::forward<Args>(args)...);
  return new (block) KtVyrnetSharedHandle(allocator, kOffset + sizeof(T), object,
                                          [](KtVyrnetSerialiserHandle* o) { static_cast<T*>(o)->~T(); });
}

class KtVyrnetRpcHandle {
  KT_DECLARE_ROOT_TYPE()

public:
  enum State : uint32_t { kIdle = 0, kQueued = 1, kRunning = 2, kCancelled = 3, kCompleted = 4 };
  struct Entry {
    KtShortName name;
    KtVyrnetSharedHandle* handle;
  };
  using Map = KtVector<Entry>;
  static constexpr double kDefaultTimeoutSeconds = 15.0;

  // The maps' arrays come from allocator (the process's default memory when null).
  explicit KtVyrnetRpcHandle(KtIAllocPool* allocator = nullptr);
  virtual ~KtVyrnetRpcHandle() { clearMaps(); }
  KtVyrnetRpcHandle(const KtVyrnetRpcHandle&) = delete;
  KtVyrnetRpcHandle& operator=(const KtVyrnetRpcHandle&) = delete;

  // 22 for a null handle, an empty name or a result handle; 37 for a name present; 12 when the
  // map cannot grow. Takes one reference on success only.
  [[nodiscard]] KtErrorCode addArgument(const KtShortName& name, KtVyrnetSharedHandle* handle);
  // The same for result handles (direction 1) and the result map.
  [[nodiscard]] KtErrorCode addResult(const KtShortName& name, KtVyrnetSharedHandle* handle);
  // The result handle under name, null when none.
  KtVyrnetSharedHandle* findResult(const KtShortName& name) const;
  // Drops every reference both maps hold.
  void clearMaps();

  uint32_t getState() const { return state; }
  int32_t getResultCode() const { return resultCode; }
  void setTimeoutSeconds(int32_t seconds) { timeoutSeconds = static_cast<double>(seconds); }
  double getTimeoutSeconds() const { return timeoutSeconds; }
  const Map& getArguments() const { return m_arguments; }
  const Map& getResults() const { return m_results; }

  // Names order by their first eight bytes, then their last eight, each a little-endian u64.
  static bool nameBefore(const KtShortName& a, const KtShortName& b);

  uint32_t state = kIdle;
  int32_t resultCode = 0;
  double timeoutSeconds = kDefaultTimeoutSeconds;

private:
  [[nodiscard]] KtErrorCode add(Map& map, uint32_t direction, const KtShortName& name, KtVyrnetSharedHandle* handle);

  Map m_arguments;
  Map m_results;
};
