// The bundle loader's request: reference-counted, 36 until the loader completes it, then 0
// or the error with the kind of completion. Callers poll getStatus (or wait) and release.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_signal.h"
#include "storage/manager/kt_ref_counted_object.h"

#include <atomic>
#include <cstdint>

class KtAsyncRequest : public KtRefCountedObject {
public:
  enum Kind : uint32_t { kNone = 0, kLoadFailed = 1, kLoadCancelled = 2, kLoaded = 3, kUnloaded = 4, kNotLoaded = 5 };

  KtAsyncRequest(KtIAllocPool* ownerPool, uint32_t key) : KtRefCountedObject(ownerPool), m_key(key) {}
  ~KtAsyncRequest() override;

  // 36 until signalled, then the stored result.
  [[nodiscard]] KtErrorCode getStatus() { return m_done.wait(0) == 0 ? m_result.load(std::memory_order_acquire) : KtErr::kPending; }
  uint32_t getKind() const { return m_kind.load(std::memory_order_acquire); }
  uint32_t getKey() const { return m_key; }
  // 0 once signalled, 60 on time-out.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) { return m_done.wait(timeoutMs); }

  // Stores and signals; a request is signalled once, later completions change nothing.
  void complete(KtErrorCode code, uint32_t kind);
  // Stores without signalling (an unload waiting for the unloads it started).
  void setResult(KtErrorCode code, uint32_t kind);
  void signal();
  bool isSignalled() const { return m_signalled; }

  // The unload tree: the parent waits for its children before it is signalled.
  KtAsyncRequest* m_parent = nullptr;  // one reference held
  uint32_t m_children = 0;

private:
  uint32_t m_key;
  KtSignal m_done{false, false};
  std::atomic<uint32_t> m_kind{kNone};
  std::atomic<KtErrorCode> m_result{KtErr::kPending};
  bool m_signalled = false;  // loader thread only
};
