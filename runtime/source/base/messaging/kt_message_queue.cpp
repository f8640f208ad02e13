// The queue shared by message targets and tasks: posting, popping and the dispatch pass.
#include "base/messaging/kt_message_queue.h"

#include "base/core/memory/kt_pool_new.h"
KtMessageQueue::KtMessageQueue(KtIAllocPool* queuePool, KtIAllocPool* handlerPool, const char* name)
    : KtNamedObject(name), m_queuePool(queuePool), m_handlerPool(handlerPool) {
  m_accepting = 1;
}

KtMessageQueue::~KtMessageQueue() { shutDown(); }

void KtMessageQueue::shutDown() {
  m_accepting = 0;
  KtMutexLock lock(m_queueMutex);
  while (KtMessage* message = m_head) {
    m_head = message->m_next;
    destroy(message);
  }
  m_tail = nullptr;
  m_signal.reset();
}

KtErrorCode KtMessageQueue::newRecord(const KtMessageHandler& handler, KtMessageHandler*& out) {
  out = nullptr;
  if (!m_accepting) return KtError::setLast(KtErr::kFailed);
  out = ktPoolNew<KtMessageHandler>(m_handlerPool, handler);
  return out ? 0 : KtError::setLast(KtErr::kNoMemory);
}

void KtMessageQueue::append(KtMessage* message) {
  message->m_next = nullptr;
  if (m_head)
    m_tail->m_next = message;
  else
    m_head = message;
  m_tail = message;
  m_signal.set();
}

// Frees the message just handled (if any) and takes the next one under a single lock: the
// thread that posts takes the same mutex, and each extra acquisition is another chance for the
// two to meet and for one of them to sleep in the kernel.
KtMessage* KtMessageQueue::popFront(KtMessage* handled) {
  KtMutexLock lock(m_queueMutex);
  if (handled) ktPoolDelete(m_queuePool, handled);
  KtMessage* message = m_head;
  if (!message) {
    m_signal.reset();
    return nullptr;
  }
  m_head = message->m_next;
  message->m_next = nullptr;
  return message;
}

void KtMessageQueue::destroy(KtMessage* message) {
  KtMutexLock lock(m_queueMutex);
  ktPoolDelete(m_queuePool, message);
}

void KtMessageQueue::runPass() {
  if (!m_accepting) return;
  KtMessage* handled = nullptr;
  while (KtMessage* message = popFront(handled)) {
    handled = nullptr;
    const int32_t result = dispatch(message);
    if (result == KtDispatch::kRequeue) {
      KtMutexLock lock(m_queueMutex);
      message->m_next = m_head;
      if (!m_head) m_tail = message;
      m_head = message;
      m_signal.set();
      return;
    }
    // 1 ends the pass; so does any result outside 0 to 3, after its message is gone
    if (result != KtDispatch::kContinue && result != KtDispatch::kSkipRest) {
      destroy(message);
      return;
    }
    handled = message;  // freed with the next look at the queue
  }
}
