// A mutex-guarded FIFO of untyped pointers whose nodes come from a pool.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

class KtIAllocPool;

class KtLockedQueue {
public:
  struct Node {
    Node* next;
    void* value;  // owned by whoever pushed it
  };

  KtLockedQueue() = default;
  ~KtLockedQueue();
  KtLockedQueue(const KtLockedQueue&) = delete;
  KtLockedQueue& operator=(const KtLockedQueue&) = delete;

  void init(KtIAllocPool* pool);
  // 12 when no node can be had; nothing is queued then.
  [[nodiscard]] KtErrorCode push(void* value);
  // 1 with the oldest value taken, 0 (out untouched) when empty.
  int pop(void** outValue);
  int isEmpty();
  // The first node without the lock, for callers that serialise every access themselves.
  Node* head() const { return m_head; }
  // Unlinks and frees the node; a node not in the list changes nothing.
  void remove(Node* node);

private:
  KtIAllocPool* m_pool = nullptr;
  KtMutex m_mutex;
  Node* m_head = nullptr;
  Node* m_tail = nullptr;  // meaningful while m_head is not null
};
