// Message tasks: one handler per name.
#include "base/messaging/kt_message_task.h"
#include "base/core/memory/kt_pool_new.h"

KtMessageTask::KtMessageTask(KtIAllocPool* queuePool, KtIAllocPool* handlerPool, const char* name)
    : KtMessageQueue(queuePool, handlerPool, name), m_handlers(handlerPool) {}

KtMessageTask::~KtMessageTask() {
  // Queued messages are destroyed and m_accepting is cleared before the handlers they would be
  // dispatched to are freed.
  shutDown();
  for (auto& pair : m_handlers) ktPoolFree(m_handlerPool, pair.value);
  m_handlers.clear();
}

// Takes over the record: it is either stored in the map or freed here on failure.
KtErrorCode KtMessageTask::setHandler(const char* name, KtMessageHandler* record) {
  KtErrorCode code = m_accepting ? 0 : KtErr::kFailed;
  if (code == 0) {
    if (KtMessageHandler** found = m_handlers.find(name)) {
      // A name keeps one handler, so the earlier record is freed and its map slot reused, which
      // needs no allocation.
      ktPoolFree(m_handlerPool, *found);
      *found = record;
      return 0;
    }
    code = m_handlers.insert(name, record);
  }
  if (code == 0) return 0;
  ktPoolFree(m_handlerPool, record);
  return KtError::setLast(code);
}

int32_t KtMessageTask::dispatch(KtMessage* message) {
  KtMessageHandler** found = m_handlers.find(message->getName());
  // A message without a handler counts as handled: kContinue lets runPass() free it and go on.
  return found ? (*found)->invoke(message) : KtDispatch::kContinue;
}
