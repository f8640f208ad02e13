// Message targets: handler lists per name, newest first, under the handler mutex.
#include "base/messaging/kt_message_target.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_directory_object.h"
#include "base/messaging/kt_object_handle.h"
// A null handle, a handle whose get() answers null and an object of another class all give
// nullptr, so callers have a single case to test.
KtMessageTarget* KtMessageTarget::fromHandle(KtObjectHandle* handle) {
  return handle != nullptr ? dynamic_cast<KtMessageTarget*>(handle->get()) : nullptr;
}

KtMessageTarget::KtMessageTarget(KtIAllocPool* queuePool, KtIAllocPool* handlerPool, const char* name)
    : KtMessageQueue(queuePool, handlerPool, name), m_handlers(handlerPool) {}

KtMessageTarget::~KtMessageTarget() {
  // Clearing m_accepting before the lists are freed makes addHandler() refuse records from here
  // on.
  shutDown();
  KtMutexLock lock(m_handlerMutex);
  // records still listed are the target's and go back with their lists
  for (auto& pair : m_handlers) freeList(pair.value);
  m_handlers.clear();
}

void KtMessageTarget::freeList(List* list) {
  // The list holds plain pointers, so each record has to go back to the pool before the list that
  // names it.
  for (uint32_t i = 0; i < list->count(); ++i) ktPoolFree(m_handlerPool, (*list)[i]);
  ktPoolDelete(m_handlerPool, list);
}

// Takes over the record: it ends up in a list or is freed here, so a caller must not touch it
// after a failure.
KtErrorCode KtMessageTarget::addHandler(const char* name, KtMessageHandler* record) {
  KtMutexLock lock(m_handlerMutex);
  KtErrorCode code = m_accepting ? 0 : KtErr::kFailed;
  if (code == 0) {
    if (List** found = m_handlers.find(name)) {
      // Position 0 keeps the newest first: adding A and then B gives B, A, the order in which
      // dispatch() calls them.
      code = (*found)->insert(0, record);
    } else if (auto* list = ktPoolNew<List>(m_handlerPool, m_handlerPool)) {
      code = list->setCapacity(0, List::kUnbounded);
      if (code == 0) code = list->append(record);
      if (code == 0) code = m_handlers.insert(name, list);
      // Only the list goes here; the record is freed once, on the shared failure path below.
      if (code != 0) ktPoolDelete(m_handlerPool, list);
    } else {
      code = KtErr::kNoMemory;
    }
  }
  if (code == 0) return 0;
  ktPoolFree(m_handlerPool, record);
  return KtError::setLast(code);
}

void KtMessageTarget::removeHandler(const char* name, const KtMessageHandler& handler) {
  KtMutexLock lock(m_handlerMutex);
  List** found = m_handlers.find(name);
  if (!found) return;
  List* list = *found;
  // Walking from the end means remove(i) shifts only entries already checked, so every equal
  // record is found.
  for (uint32_t i = list->count(); i-- > 0;) {
    if (*(*list)[i] == handler) {
      ktPoolFree(m_handlerPool, (*list)[i]);
      list->remove(i);
    }
  }
  if (list->count() == 0) {
    freeList(list);
    (void)m_handlers.erase(name);
  }
}

uint32_t KtMessageTarget::getHandlerCount(const char* name) {
  KtMutexLock lock(m_handlerMutex);
  List** found = m_handlers.find(name);
  return found ? (*found)->count() : 0;
}

int32_t KtMessageTarget::dispatch(KtMessage* message) {
  List** found = m_handlers.find(message->getName());
  int32_t result = KtDispatch::kContinue;
  if (!found) return result;
  List& list = **found;
  for (uint32_t i = 0; i < list.count(); ++i) {
    result = list[i]->invoke(message);
    // These three results keep the remaining handlers from seeing the message. With any other
    // result the loop goes on, and the last handler's answer is what runPass() gets. After
    // kRequeue the message returns to the queue's head, and its next dispatch starts again at the
    // newest handler.
    if (result == KtDispatch::kStop || result == KtDispatch::kRequeue || result == KtDispatch::kSkipRest) break;
  }
  return result;
}
