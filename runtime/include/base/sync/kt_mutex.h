// The engine's recursive mutex (every engine mutex is recursive) and its scoped lock.
#pragma once

#include <pthread.h>

class KtMutex {
public:
  KtMutex() { init(); }
  ~KtMutex() { destroy(); }
  KtMutex(const KtMutex&) = delete;
  KtMutex& operator=(const KtMutex&) = delete;

  void init();
  // Retries while the OS says the mutex is still in use (1 ms sleeps, 10000 attempts at most).
  void destroy();
  int lock() { return pthread_mutex_lock(&m_mutex); }
  int unlock() { return pthread_mutex_unlock(&m_mutex); }
  // 1 when taken, 0 when busy or invalid.
  int tryLock();

  // The process-wide recursive mutex (built before main, destroyed at exit).
  static KtMutex& process();

private:
  pthread_mutex_t m_mutex;
  bool m_live = false;
};

class KtMutexLock {
public:
  explicit KtMutexLock(KtMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~KtMutexLock() { m_mutex.unlock(); }
  KtMutexLock(const KtMutexLock&) = delete;
  KtMutexLock& operator=(const KtMutexLock&) = delete;

private:
  KtMutex& m_mutex;
};
