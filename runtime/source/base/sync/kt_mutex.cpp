// Recursive pthread mutex.
#include "base/sync/kt_mutex.h"

#include <cerrno>
#include <unistd.h>

// Wraps a recursive pthread mutex, so its owner may lock it again; m_live records whether there is
// a mutex for destroy to tear down.
void KtMutex::init() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  m_live = true;
}

void KtMutex::destroy() {
  if (!m_live) return;
  // A mutex still held answers EBUSY, so this retries each millisecond, for roughly ten seconds at
  // most.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    int r = pthread_mutex_destroy(&m_mutex);
    if (r == 0 || r == ESRCH || r == EINVAL) break;
    usleep(1000);
  }
  m_live = false;
}

int KtMutex::tryLock() {
  int r = pthread_mutex_trylock(&m_mutex);
  return r == 0 ? 1 : 0;
}

namespace {
KtMutex g_processMutex;
} // namespace

KtMutex& KtMutex::process() { return g_processMutex; }
