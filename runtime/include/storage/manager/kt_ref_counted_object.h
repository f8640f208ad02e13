// Pool-allocated records with an atomic reference count, and the holder that keeps one reference.
#pragma once

#include <atomic>
#include <cstdint>

class KtIAllocPool;

class KtRefCountedObject {
public:
  explicit KtRefCountedObject(KtIAllocPool* ownerPool = nullptr) : m_ownerPool(ownerPool) {}
  virtual ~KtRefCountedObject() = default;
  KtRefCountedObject(const KtRefCountedObject&) = delete;
  KtRefCountedObject& operator=(const KtRefCountedObject&) = delete;

  // Runs the destructor and frees the block to the owner pool; called by the last release.
  virtual void destroy();

  void addRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
  // The release that brings the count to 0 destroys the object, exactly once.
  void release() {
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
  }
  int32_t getRefCount() const { return m_count.load(std::memory_order_relaxed); }
  KtIAllocPool* getOwnerPool() const { return m_ownerPool; }

private:
  std::atomic<int32_t> m_count{0};
  KtIAllocPool* m_ownerPool;
};

// Holds one reference; copies add one, reset and destruction drop it.
template <class T>
class KtRefPtr {
public:
  KtRefPtr() = default;
  explicit KtRefPtr(T* object) { assign(object); }
  KtRefPtr(const KtRefPtr& other) { assign(other.m_object); }
  KtRefPtr(KtRefPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  ~KtRefPtr() { reset(); }
  KtRefPtr& operator=(const KtRefPtr& other) {
    assign(other.m_object);
    return *this;
  }
  KtRefPtr& operator=(KtRefPtr&& other) noexcept {
    if (this != &other) {
      reset();
      m_object = other.m_object;
      other.m_object = nullptr;
    }
    return *this;
  }

  // Takes a reference to object before dropping the old one (self-assignment safe).
  void assign(T* object) {
    if (object) object->addRef();
    T* old = m_object;
    m_object = object;
    if (old) old->release();
  }
  void reset() { assign(nullptr); }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

private:
  T* m_object = nullptr;
};
