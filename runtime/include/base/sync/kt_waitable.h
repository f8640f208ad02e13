// The identity of a waitable object and the interface every waitable implements,
// with the waits on several objects at once.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// Copied by value; two handles name the same object when sameObject says so.
struct KtWaitHandle {
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kSemaphore = 1;
  static constexpr int32_t kAutoSignal = 2;
  static constexpr int32_t kManualSignal = 3;
  static constexpr int32_t kThread = 4;

  int32_t kind = kNone;
  // Semaphore and thread: the OS handle in word 0. Signals: pool index, then a word that is 0.
  intptr_t handle[11] = {-1, -1};

  // Kinds equal and, for semaphores and threads, word 0 equal, for signals words 0 and 1.
  bool sameObject(const KtWaitHandle& other) const;
};

class KtWaitable {
public:
  static constexpr uint32_t kForever = 0xFFFFFFFFu;
  static constexpr int kMaxWaitObjects = 64;

  KtWaitable() = default;
  virtual ~KtWaitable() = default;
  KtWaitable(const KtWaitable&) = delete;
  KtWaitable& operator=(const KtWaitable&) = delete;

  // 0 when the object was acquired, 60 on time-out; the base (an inert placeholder) answers 78.
  [[nodiscard]] virtual KtErrorCode wait(uint32_t timeoutMs);
  [[nodiscard]] virtual KtErrorCode poll() { return wait(0); }
  virtual void getWaitHandle(KtWaitHandle& out) const { out = m_handle; }
  virtual bool isWaitHandle(const KtWaitHandle& other) const { return m_handle.sameObject(other); }

  // At most 64 objects (33 otherwise). waitAll waits for each in turn under one deadline;
  // otherwise every object must be a signal (22) and the lowest signalled position wins.
  [[nodiscard]] static KtErrorCode waitMultiple(KtWaitable* const* objects, int count, uint32_t timeoutMs,
                                                bool waitAll, int* outIndex);

protected:
  KtWaitHandle m_handle;
};
