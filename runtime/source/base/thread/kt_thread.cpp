// Engine threads: one OS thread per object running entries handed over with start,
// and the per-thread records kept in a thread-local slot.
#include "base/thread/kt_thread.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/kt_thread_local.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace {

// Constructing a thread object creates its OS thread at once; that thread runs body, stores the
// object's record in the thread-local slot and then waits in runLoop. start hands over an entry
// and argument under m_mutex and sets the start signal; runLoop copies them out, runs the entry
// unlocked and sets the state back to idle, so one object can run several entries in turn.
// requestStop only signals the entry, which must watch the signal it is given. The destructor
// moves the state to exiting, wakes the thread and joins it.
void releaseCurrentSlot() { KtThreadLocal::releaseSlot(); }

// Taken on first use (normally by the static initialiser below, on the main thread).
int currentSlot() {
  // The static runs the allocation once, even when several threads arrive together. A failed
  // allocation (-1) is remembered too and not retried.
  static const int slot = [] {
    int s = KtThreadLocal::allocSlot();
    if (s != -1) atexit(releaseCurrentSlot);
    return s;
  }();
  return slot;
}

struct SlotWarm {
  SlotWarm() { currentSlot(); }
} g_slotWarm;

// Records made on demand are never freed; the list keeps them reachable.
struct OnDemandInfo {
  KtThreadInfo info;
  OnDemandInfo* next;
};
OnDemandInfo* g_onDemand = nullptr;

// A local static is built on first call, so static constructors in other source files can already
// use it.
KtMutex& infoMutex() {
  static KtMutex mutex;
  return mutex;
}

std::atomic<KtThreadContextHook> g_attachContext{nullptr};
std::atomic<KtThreadContextHook> g_detachContext{nullptr};

} // namespace

KtThread::KtThread() { construct("Vosk Thread", 0); }

KtThread::KtThread(const char* name, uint32_t stackSize) { construct(name, stackSize); }

void KtThread::construct(const char* name, uint32_t stackSize) {
  m_stackSize = stackSize == 0 ? kDefaultStackSize : stackSize;
  // Filled in before createNative, because the new thread reads the name as soon as it runs.
  KtString::copyBounded(m_info.name, name ? name : "", sizeof(m_info.name));
  m_info.id = 0;
  // A constructor cannot answer: the failure is recorded, and a thread without a native
  // handle refuses start.
  (void)createNative();
}

KtErrorCode KtThread::createNative() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, m_stackSize > kMinNativeStackSize ? m_stackSize : kMinNativeStackSize);
  pthread_t native{};
  // The pthread calls return their error instead of setting errno, so rc carries the first failure
  // to the check below.
  if (rc == 0) rc = pthread_create(&native, &attr, &KtThread::body, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    KtLog::warning("ENGINE", "thread \"%s\": no system thread with a %u-byte stack (%s)\n", m_info.name, m_stackSize,
                   strerror(rc));
    return KtError::setLastFromOs(rc);
  }
  m_nativeHandle = static_cast<uint64_t>(native);
  // Set only on success: start, setPriority and the destructor test this kind to learn whether
  // there is a thread to use or join.
  m_handle.kind = KtWaitHandle::kThread;
  m_handle.handle[0] = static_cast<intptr_t>(native);
  m_handle.handle[1] = 0;
  return 0;
}

void KtThread::joinNative() {
  int rc = pthread_join(static_cast<pthread_t>(m_nativeHandle), nullptr);
  // The OS mapping has no deadlock entry; a self-join keeps its own code.
  if (rc == EDEADLK) KtError::setLast(KtErr::kWouldDeadlock);
  else if (rc != 0) KtError::setLastFromOs(rc);
}

KtThread::~KtThread() {
  m_mutex.lock();
  m_state = kExiting;
  // An idle thread waits on the start signal, while a running entry may be waiting on the stop
  // signal, so both are set. The join then lasts until the entry returns.
  m_startSignal.set();
  m_stopSignal.set();
  m_mutex.unlock();
  if (m_handle.kind == KtWaitHandle::kThread) joinNative();
}

KtErrorCode KtThread::start(KtThreadEntry entry, int32_t argument) {
  // A run without an entry would never finish and block every later start.
  if (entry == nullptr) return KtError::setLast(KtErr::kInvalid);
  // Without a system thread nobody would run the entry, and every wait for it would hang.
  if (m_handle.kind != KtWaitHandle::kThread) return KtError::setLast(KtErr::kOsResourcesExhausted);
  KtMutexLock lock(m_mutex);
  if (m_state != kIdle) return KtError::setLast(KtErr::kAlreadyStarted);
  m_entry = entry;
  m_argument = argument;
  m_exitCode = 0;
  m_state = kRunning;
  m_finishedSignal.reset();
  return m_startSignal.set();
}

KtErrorCode KtThread::requestStop() {
  KtMutexLock lock(m_mutex);
  if (m_state == kRunning) {
    m_state = kStopRequested;
    return m_stopSignal.set();
  }
  if (m_state == kStopRequested) return KtError::setLast(KtErr::kAlreadyStarted);
  return 0;
}

int32_t KtThread::getState() {
  KtMutexLock lock(m_mutex);
  return m_state;
}

int32_t KtThread::getExitCode() {
  KtMutexLock lock(m_mutex);
  return m_exitCode;
}

// Spreads levels 0 to 5 over the range in integer steps; a level outside them gives max. With min
// 1 and max 99 the span is 98, so level 1 gives 17, level 3 gives 50 and level 5 gives 82.
int KtThread::mapPriority(int level, int min, int max) {
  const int span = max - min;
  switch (level) {
  case 0:
    return min;
  case 1:
    return min + span / 6;
  case 2:
    return min + span / 3;
  case 3:
    return min + span / 2;
  case 4:
    return min + span * 2 / 3;
  case 5:
    return min + span * 5 / 6;
  default:
    return max;
  }
}

KtErrorCode KtThread::setPriority(int level) {
  sched_param param{};
  param.sched_priority = mapPriority(level, sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
  // Unprivileged processes may not use the real-time policy; the request is best effort.
  if (m_handle.kind == KtWaitHandle::kThread)
    (void)pthread_setschedparam(static_cast<pthread_t>(m_nativeHandle), SCHED_RR, &param);
  return 0;
}

void* KtThread::body(void* self) {
  auto* thread = static_cast<KtThread*>(self);
  if (thread == nullptr) {
    KtError::setLast(KtErr::kInvalid);
    return nullptr;
  }
  int slot = currentSlot();
  // Must come before setCurrentName, which then finds this record through getCurrentInfo instead
  // of making one on demand.
  if (slot == -1 || !KtThreadLocal::setSlot(slot, &thread->m_info)) KtError::setLast(KtErr::kNotAllowed);
  setCurrentName(thread->m_info.name);
  KtThreadContextHook detach = nullptr;
  if (strcmp(thread->m_info.name, kUpdateTaskName) == 0) {
    if (KtThreadContextHook attach = g_attachContext.load()) attach();
    // Loaded before the loop, so hooks changed later do not affect what this thread calls on its
    // way out.
    detach = g_detachContext.load();
  }
  thread->runLoop();
  if (detach) detach();
  return nullptr;
}

int32_t KtThread::runLoop() {
  for (;;) {
    if (m_startSignal.wait(kForever) != 0) return KtError::setLast(KtErr::kCancelled);
    m_mutex.lock();
    int32_t noted = m_state;
    KtThreadEntry entry = m_entry;
    int32_t argument = m_argument;
    m_mutex.unlock();
    // A stop requested before the thread woke does not cancel the run: the entry is still called
    // and sees the stop signal.
    if ((noted == kRunning || noted == kStopRequested) && entry) {
      int32_t result = entry(&m_stopSignal, argument);
      m_mutex.lock();
      // Read again before the state goes back to idle: a destructor may have set kExiting during
      // the entry, and the check at the end of the loop would otherwise miss it.
      noted = m_state;
      m_entry = nullptr;
      m_argument = 0;
      m_exitCode = result;
      m_state = kIdle;
      m_mutex.unlock();
      m_finishedSignal.set();
    }
    if (noted == kExiting) return 0;
  }
}

// A thread not created here gets an "Unnamed" record with id -1 on its first call and finds it in
// the slot afterwards. Without a slot, each call makes a new record.
KtThreadInfo* KtThread::getCurrentInfo() {
  KtMutexLock lock(infoMutex());
  int slot = currentSlot();
  auto* info = slot == -1 ? nullptr : static_cast<KtThreadInfo*>(KtThreadLocal::getSlot(slot));
  if (info) return info;
  auto* made = new OnDemandInfo{};
  KtString::copyBounded(made->info.name, "Unnamed", sizeof(made->info.name));
  made->info.id = -1;
  made->next = g_onDemand;
  g_onDemand = made;
  if (slot != -1) KtThreadLocal::setSlot(slot, &made->info);
  return &made->info;
}

void KtThread::setCurrentName(const char* name) {
  if (name == nullptr) return;
  char osName[16];  // the OS keeps 15 characters
  KtString::copyBounded(osName, name, sizeof(osName));
  pthread_setname_np(pthread_self(), osName);
  KtThreadInfo* info = getCurrentInfo();
  // When body passes the record's own name, source and target are the same buffer and the copy is
  // skipped.
  if (info->name != name) KtString::copyBounded(info->name, name, sizeof(info->name));
}

uint64_t KtThread::getCurrentNativeId() { return static_cast<uint64_t>(pthread_self()); }

// The hooks are read when body begins, which is at construction and not at start, so set them
// before creating the thread named kUpdateTaskName.
void KtThread::setContextHooks(KtThreadContextHook attach, KtThreadContextHook detach) {
  g_attachContext.store(attach);
  g_detachContext.store(detach);
}
