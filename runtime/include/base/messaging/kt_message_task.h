// A message queue with exactly one handler per message name and no handler lock: handlers
// are set before messages flow or on the dispatching thread.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/messaging/kt_message_queue.h"

class KtMessageTask : public KtMessageQueue {
public:
  KtMessageTask(KtIAllocPool* queuePool, KtIAllocPool* handlerPool, const char* name);
  ~KtMessageTask() override;

  // Replaces the name's handler (the old record goes back to the pool). The record becomes
  // the task's, also when setting fails.
  [[nodiscard]] KtErrorCode setHandler(const char* name, KtMessageHandler* record);
  template <class C>
  [[nodiscard]] KtErrorCode setHandler(const char* name, C* object, int32_t (C::*function)(KtMessage*)) {
    KtMessageHandler* record = nullptr;
    if (KtErrorCode code = newRecord(KtMessageHandler::fromMember(object, function), record)) return code;
    return setHandler(name, record);
  }

  void processMessages() { runPass(); }

private:
  int32_t dispatch(KtMessage* message) override;

  KtHashMap<const char*, KtMessageHandler*> m_handlers;
};
