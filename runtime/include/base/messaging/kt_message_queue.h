// What message targets and message tasks share: a named, waitable FIFO of messages copied into
// the queue pool, posted from any thread and dispatched on the owning thread.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/messaging/kt_message.h"
#include "base/messaging/kt_named_object.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"

#include <new>

// A handler's dispatch result: 0 go on, 1 end the pass, 2 put the message back at the head
// and end the pass, 3 skip the remaining handlers and go on.
using KtMessageHandler = KtDelegate<int32_t(KtMessage*)>;

namespace KtDispatch {
inline constexpr int32_t kContinue = 0;
inline constexpr int32_t kStop = 1;
inline constexpr int32_t kRequeue = 2;
inline constexpr int32_t kSkipRest = 3;
} // namespace KtDispatch

class KtMessageQueue : public KtNamedObject, public KtWaitable {
public:
  KtMessageQueue(KtIAllocPool* queuePool, KtIAllocPool* handlerPool, const char* name);
  ~KtMessageQueue() override;

  // Copies the message into the queue; any thread. 88 when the queue does not accept
  // messages, 12 when the queue pool is exhausted; the caller's message is untouched.
  template <class M>
  [[nodiscard]] KtErrorCode post(const M& message) {
    if (!m_accepting) return KtError::setLast(KtErr::kFailed);
    KtMutexLock lock(m_queueMutex);
    void* block = m_queuePool->allocateAligned(sizeof(M), alignof(M));
    if (!block) return KtError::setLast(KtErr::kNoMemory);
    append(new (block) M(message));
    return 0;
  }

  // On the message signal: set by every post, reset when a pass finds the queue empty.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override { return m_signal.wait(timeoutMs); }
  [[nodiscard]] KtErrorCode poll() override { return m_signal.wait(0); }
  void getWaitHandle(KtWaitHandle& out) const override { m_signal.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_signal.isWaitHandle(other); }

  bool isAccepting() const { return m_accepting != 0; }
  // True while a message waits; any thread.
  bool hasMessages() {
    KtMutexLock lock(m_queueMutex);
    return m_head != nullptr;
  }
  KtIAllocPool* getHandlerPool() const { return m_handlerPool; }

protected:
  // The pass over the queue: calls dispatch for each message until it asks to stop.
  void runPass();
  // Handlers' combined result for one message.
  virtual int32_t dispatch(KtMessage* message) = 0;
  // A record from the handler pool: 88 while not accepting, 12 when the pool is exhausted.
  [[nodiscard]] KtErrorCode newRecord(const KtMessageHandler& handler, KtMessageHandler*& out);
  // Messages still queued go back to the queue pool; derived destructors call it first.
  void shutDown();

  uint8_t m_accepting = 0;
  KtIAllocPool* m_queuePool;
  KtIAllocPool* m_handlerPool;

private:
  void append(KtMessage* message);
  KtMessage* popFront(KtMessage* handled);
  void destroy(KtMessage* message);

  KtMessage* m_head = nullptr;
  KtMessage* m_tail = nullptr;
  KtSignal m_signal{false, false};
  KtMutex m_queueMutex;
};

// Posts to the queue registered under the name; 3 when no queue has that name.
template <class M>
[[nodiscard]] KtErrorCode ktPostTo(const char* queueName, const M& message);

#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_handle.h"

template <class M>
[[nodiscard]] KtErrorCode ktPostTo(const char* queueName, const M& message) {
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, queueName);
  auto* queue = dynamic_cast<KtMessageQueue*>(handle.get());
  if (!queue) return KtError::setLast(KtErr::kNoSuchEntry);
  return queue->post(message);
}
