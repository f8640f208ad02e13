// A message queue with any number of handlers per message name; the newest handler runs first.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/messaging/kt_message_queue.h"

class KtObjectHandle;

class KtMessageTarget : public KtMessageQueue {
public:
  // The target behind a directory handle: null for no handle, no object or another kind.
  static KtMessageTarget* fromHandle(KtObjectHandle* handle);

  KtMessageTarget(KtIAllocPool* queuePool, KtIAllocPool* handlerPool, const char* name);
  ~KtMessageTarget() override;

  // name must live as long as the target (a literal). The record becomes the target's, also
  // when adding fails (12, or 28 with 0xffff names).
  [[nodiscard]] KtErrorCode addHandler(const char* name, KtMessageHandler* record);
  // Makes the record from the handler pool first (88 while not accepting, 12 no memory).
  template <class C>
  [[nodiscard]] KtErrorCode addHandler(const char* name, C* object, int32_t (C::*function)(KtMessage*)) {
    KtMessageHandler* record = nullptr;
    if (KtErrorCode code = newRecord(KtMessageHandler::fromMember(object, function), record)) return code;
    return addHandler(name, record);
  }
  // Removes every listed handler equal to the given one; the last one takes the name away.
  void removeHandler(const char* name, const KtMessageHandler& handler);
  uint32_t getHandlerCount(const char* name);

  // One dispatch pass; only on the owning thread.
  void processMessages() { runPass(); }

private:
  using List = KtVector<KtMessageHandler*>;
  int32_t dispatch(KtMessage* message) override;
  void freeList(List* list);

  KtHashMap<const char*, List*> m_handlers;
  KtMutex m_handlerMutex;
};
