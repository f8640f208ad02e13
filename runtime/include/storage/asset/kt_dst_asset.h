// The base of every asset a bundle brings: reference-counted, with a pending word a factory
// sets while the asset still finishes its set-up elsewhere.
#pragma once

#include "base/core/kt_object_type_info.h"

#include <atomic>
#include <cstdint>

// A payload pair handed to factories: the asset's data, or its info block.
struct KtDSTDataBuffer {
  void* data = nullptr;
  uint32_t size = 0;
};

class KtDSTAsset {
  KT_DECLARE_ROOT_TYPE()

public:
  KtDSTAsset() = default;
  virtual ~KtDSTAsset() = default;
  KtDSTAsset(const KtDSTAsset&) = delete;
  KtDSTAsset& operator=(const KtDSTAsset&) = delete;

  // Both answer the new count. Release never destroys: the section queue that sees 0 after
  // the asset was withdrawn destroys it through its factory.
  int32_t addRef() { return m_refCount.fetch_add(1, std::memory_order_acq_rel) + 1; }
  int32_t release() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  int32_t getRefCount() const { return m_refCount.load(std::memory_order_acquire); }

  // Non-zero while the asset may not be published yet.
  int isPending() const { return m_pending.load(std::memory_order_acquire) != 0 ? 1 : 0; }
  // Exchange; answers the previous word.
  uint32_t setPending(uint32_t value) { return m_pending.exchange(value, std::memory_order_acq_rel); }

private:
  std::atomic<int32_t> m_refCount{0};
  std::atomic<uint32_t> m_pending{0};
};

// An asset that uses its payload in place: the pair is copied, the bytes are not, and they
// stay owned by the section buffer that holds them.
class KtDSTDataBufferAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  explicit KtDSTDataBufferAsset(const KtDSTDataBuffer& buffer) : m_buffer(buffer) {}

  const KtDSTDataBuffer* getBuffer() const { return &m_buffer; }

private:
  KtDSTDataBuffer m_buffer;
};
