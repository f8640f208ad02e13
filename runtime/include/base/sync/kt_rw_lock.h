// The engine's reader-writer lock over the OS one, with default attributes.
#pragma once

#include "base/core/kt_error.h"

#include <pthread.h>

class KtRWLock {
public:
  KtRWLock() { (void)init(); }
  ~KtRWLock() { (void)destroy(); }
  KtRWLock(const KtRWLock&) = delete;
  KtRWLock& operator=(const KtRWLock&) = delete;

  // Each reports a failure through KtError::setLast and returns its engine code.
  [[nodiscard]] KtErrorCode init();
  [[nodiscard]] KtErrorCode destroy();
  [[nodiscard]] KtErrorCode readLock();
  [[nodiscard]] KtErrorCode readUnlock();
  [[nodiscard]] KtErrorCode writeLock();
  [[nodiscard]] KtErrorCode writeUnlock();

private:
  pthread_rwlock_t m_lock;
  bool m_live = false;
};
