// The locked pointer queue.
#include "base/messaging/kt_locked_queue.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

// A first-in, first-out linked list of pointers guarded by m_mutex, with nodes from the pool given
// to init, which must run before the first push. Destruction frees the nodes still queued but not
// the values they hold.
KtLockedQueue::~KtLockedQueue() {
  void* ignored;
  while (pop(&ignored)) {
  }
}

void KtLockedQueue::init(KtIAllocPool* pool) {
  m_pool = pool;
  m_head = m_tail = nullptr;
}

KtErrorCode KtLockedQueue::push(void* value) {
  // allocated outside the lock: the pool may take its own
  auto* node = static_cast<Node*>(m_pool->allocateAligned(sizeof(Node), alignof(Node)));
  if (!node) return KtError::setLast(KtErr::kNoMemory);
  node->next = nullptr;
  node->value = value;
  KtMutexLock lock(m_mutex);
  if (m_head)
    m_tail->next = node;
  else
    m_head = node;
  m_tail = node;
  return 0;
}

int KtLockedQueue::pop(void** outValue) {
  Node* node;
  {
    KtMutexLock lock(m_mutex);
    node = m_head;
    if (!node) return 0;
    // After the last node goes, m_tail keeps its old address; push checks m_head first and so
    // doesn't follow it.
    m_head = node->next;
  }
  *outValue = node->value;
  ktPoolFree(m_pool, node);
  return 1;
}

int KtLockedQueue::isEmpty() {
  KtMutexLock lock(m_mutex);
  return m_head ? 0 : 1;
}

void KtLockedQueue::remove(Node* node) {
  {
    KtMutexLock lock(m_mutex);
    Node* previous = nullptr;
    Node* at = m_head;
    while (at && at != node) {
      previous = at;
      at = at->next;
    }
    // A node no longer queued is not freed here; the search compares its address without reading
    // it.
    if (!at) return;
    if (previous)
      previous->next = node->next;
    else
      m_head = node->next;
    if (m_tail == node) m_tail = previous;
  }
  ktPoolFree(m_pool, node);
}
