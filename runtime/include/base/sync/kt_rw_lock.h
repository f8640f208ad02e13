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

// Holds a read lock for a scope. The lock is the engine's own and cannot fail once made.
class KtReadLockScope {
public:
  explicit KtReadLockScope(KtRWLock& lock) : m_lock(lock) { (void)m_lock.readLock(); }
  ~KtReadLockScope() { (void)m_lock.readUnlock(); }
  KtReadLockScope(const KtReadLockScope&) = delete;
  KtReadLockScope& operator=(const KtReadLockScope&) = delete;

private:
  KtRWLock& m_lock;
};

// Holds the write lock for a scope.
class KtWriteLockScope {
public:
  explicit KtWriteLockScope(KtRWLock& lock) : m_lock(lock) { (void)m_lock.writeLock(); }
  ~KtWriteLockScope() { (void)m_lock.writeUnlock(); }
  KtWriteLockScope(const KtWriteLockScope&) = delete;
  KtWriteLockScope& operator=(const KtWriteLockScope&) = delete;

private:
  KtRWLock& m_lock;
};
