// The signal pool: 1500 signal records, 200 wait items (a plain mutex and a condition
// variable each) and 200 list elements linking wait items to the records they wait on.
// Lock order is always record, then wait item. A set with nobody asleep on the record takes no
// lock, and a waiter still spinning is not signalled: both rest on the setter storing the state
// before it reads the sleeper count or flag, and the waiter raising them before it reads the
// state (sequentially consistent order), so one of the two always sees the other.
#include "kt_signal_pool.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kRecords = KtSignal::kMaxSignals;
constexpr int kItems = KtSignal::kMaxWaitItems;
constexpr int kElements = KtSignal::kMaxListElements;

// One cache line each, so that neighbouring signals used by different threads do not share one.
struct alignas(64) Record {
  KtMutex mutex;
  int32_t head = -1;  // first list element, -1 when nobody waits
  std::atomic<int32_t> state{0};
  std::atomic<int32_t> sleepers{0};  // linked waiters past their spin
};

struct alignas(64) WaitItem {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  // Set under mutex before the waiter's last look at its signals ahead of sleeping.
  std::atomic<bool> sleeping{false};
};

struct ListElement {
  int32_t item = -1;
  int32_t next = -1;
};

// A table of entries claimed with atomic flags, searched from a moving cursor.
template <int N>
struct FlagTable {
  std::atomic<bool> used[N] = {};
  std::atomic<int> cursor{0};
  std::atomic<int> count{0};
  std::atomic<int> peak{0};

  int take() {
    int start = cursor.load(std::memory_order_relaxed);
    for (int tries = 0; tries < N; ++tries) {
      int i = (start + tries) % N;
      bool expected = false;
      if (!used[i].compare_exchange_strong(expected, true)) continue;
      cursor.store((i + 1) % N, std::memory_order_relaxed);
      raise(peak, count.fetch_add(1) + 1);
      return i;
    }
    return -1;
  }
  void give(int i) {
    count.fetch_sub(1);
    used[i].store(false);
  }
  static void raise(std::atomic<int>& mark, int value) {
    int seen = mark.load();
    while (seen < value && !mark.compare_exchange_weak(seen, value)) {
    }
  }
};

struct Pool {
  Record records[kRecords];
  std::atomic<KtSignal*> owners[kRecords] = {};
  std::atomic<int> recordCursor{0};
  std::atomic<int> recordCount{0};
  std::atomic<int> recordPeak{0};
  WaitItem items[kItems];
  FlagTable<kItems> itemFlags;
  ListElement elements[kElements];
  FlagTable<kElements> elementFlags;

  Pool() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Deadlines are on the monotonic clock so a change of the wall clock cannot stretch a wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    for (WaitItem& item : items) {
      pthread_mutex_init(&item.mutex, nullptr);
      pthread_cond_init(&item.cond, &attr);
    }
    pthread_condattr_destroy(&attr);
  }
};

// Built on first use and never destroyed: signals living in other static objects may
// still be destroyed after this file's statics are gone.
Pool& pool() {
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool* instance = new (storage) Pool();
  return *instance;
}

struct Warm {
  Warm() { pool(); }
} g_warm;

bool validIndex(const KtWaitHandle& h) {
  return h.handle[0] >= 0 && h.handle[0] < kRecords && h.handle[1] == 0;
}

// The record of handle; owner null accepts any live signal. Null when stale.
Record* liveRecord(const KtWaitHandle& h, const KtSignal* owner) {
  if (h.kind != KtWaitHandle::kAutoSignal && h.kind != KtWaitHandle::kManualSignal) return nullptr;
  if (!validIndex(h)) return nullptr;
  Pool& p = pool();
  int index = static_cast<int>(h.handle[0]);
  KtSignal* current = p.owners[index].load();
  if (current == nullptr || (owner != nullptr && current != owner)) return nullptr;
  return &p.records[index];
}

// The same, locked.
Record* lockRecord(const KtWaitHandle& h, const KtSignal* owner) {
  Record* r = liveRecord(h, owner);
  if (r == nullptr || r->mutex.lock() != 0) return nullptr;
  return r;
}

// Reads the state and, for an auto-reset signal, clears it when it was set.
bool testAndConsume(const KtWaitHandle& h) {
  if (!validIndex(h)) return false;
  Pool& p = pool();
  int index = static_cast<int>(h.handle[0]);
  if (p.owners[index].load() == nullptr) return false;
  std::atomic<int32_t>& state = p.records[index].state;
  // Read before the exchange: a spinning waiter must not keep taking the line from the setter.
  if (state.load() != 1) return false;
  if (h.kind == KtWaitHandle::kManualSignal) return true;
  int32_t expected = 1;
  return state.compare_exchange_strong(expected, 0);
}

// Record mutex held. 12 when no list element is free.
[[nodiscard]] KtErrorCode link(Record& r, int item) {
  Pool& p = pool();
  int e = p.elementFlags.take();
  if (e < 0) {
    KtLog::output("CRITICAL ERROR: Ran out of list elements - increase KT_SIGNAL_LIST_ELEMENT_MAX\n");
    return KtError::setLast(KtErr::kNoMemory);
  }
  p.elements[e] = ListElement{item, -1};
  int32_t* slot = &r.head;
  while (*slot != -1) slot = &p.elements[*slot].next;
  *slot = e;
  return 0;
}

// Record mutex held.
void unlink(Record& r, int item) {
  Pool& p = pool();
  for (int32_t* slot = &r.head; *slot != -1; slot = &p.elements[*slot].next) {
    int e = *slot;
    if (p.elements[e].item != item) continue;
    *slot = p.elements[e].next;
    p.elements[e] = ListElement{};
    p.elementFlags.give(e);
    return;
  }
}

// By index alone: a signal destroyed during the wait still has its record unlinked,
// or the record could never be handed out again.
void unlinkAll(const KtWaitHandle* handles, int count, int item) {
  for (int i = 0; i < count; ++i) {
    if (!validIndex(handles[i])) continue;
    Record& r = pool().records[handles[i].handle[0]];
    r.mutex.lock();
    unlink(r, item);
    r.mutex.unlock();
  }
}

int firstSet(const KtWaitHandle* handles, int count) {
  for (int i = 0; i < count; ++i)
    if (testAndConsume(handles[i])) return i;
  return -1;
}

// A short spin before sleeping: most hand-offs between threads (a job done, a read completed)
// arrive within microseconds, and a sleeping waiter costs the setter a wake-up in the kernel.
// The spin is bounded in time and never yields: a waiter whose signal is late sleeps, so an
// idle thread takes no processor from the one that would set it. Never on one processor.
// The clock is read once per 64 looks.
int spinFirstSet(const KtWaitHandle* handles, int count, const timespec& start) {
  static const bool spinning = sysconf(_SC_NPROCESSORS_ONLN) > 1;
  constexpr uint64_t kSpinNs = 4000;
  if (!spinning) return -1;
  const uint64_t end = KtClock::toTicks(start) + kSpinNs;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      const int found = firstSet(handles, count);
      if (found >= 0) return found;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#elif defined(__aarch64__)
      asm volatile("yield");
#endif
    }
    if (KtClock::ticks() >= end) return -1;
  }
}

// Counts a waiter past its spin on each of its records, for as long as it may sleep.
class SleeperMark {
public:
  SleeperMark(const KtWaitHandle* handles, int count) : m_handles(handles), m_count(count) { add(1); }
  ~SleeperMark() { add(-1); }
  SleeperMark(const SleeperMark&) = delete;
  SleeperMark& operator=(const SleeperMark&) = delete;

private:
  void add(int32_t delta) {
    for (int i = 0; i < m_count; ++i)
      if (validIndex(m_handles[i])) pool().records[m_handles[i].handle[0]].sleepers.fetch_add(delta);
  }
  const KtWaitHandle* m_handles;
  int m_count;
};

// The blocking part of every wait, with the wait item already linked to each record.
// The deadline is fixed once, when the wait starts, so wake-ups that find nothing set do not
// extend the wait.
[[nodiscard]] KtErrorCode block(const KtWaitHandle* handles, int count, int item, uint32_t timeoutMs, int* outIndex) {
  WaitItem& w = pool().items[item];
  w.sleeping.store(false);
  const timespec start = KtClock::now();
  const int spun = spinFirstSet(handles, count, start);
  if (spun >= 0) {
    *outIndex = spun;
    return 0;
  }
  SleeperMark mark(handles, count);
  if (pthread_mutex_lock(&w.mutex) != 0) return KtError::setLast(KtErr::kNotAllowed);
  const timespec deadline = KtClock::after(start, timeoutMs);
  // From here a setter signals this item; it is still held while the signals are looked at.
  w.sleeping.store(true);
  KtErrorCode result = -1;
  while (result == -1) {
    int found = firstSet(handles, count);
    if (found >= 0) {
      *outIndex = found;
      result = 0;
      break;
    }
    int rc = timeoutMs == KtWaitable::kForever ? pthread_cond_wait(&w.cond, &w.mutex)
                                                : pthread_cond_timedwait(&w.cond, &w.mutex, &deadline);
    if (rc == ETIMEDOUT) {
      found = firstSet(handles, count);
      if (found >= 0) *outIndex = found;
      result = found >= 0 ? 0 : KtError::setLast(KtErr::kTimedOut);
    } else if (rc == EINVAL) {
      result = KtError::setLast(KtErr::kInvalid);
    } else if (rc != 0) {
      result = KtError::setLastFromOs(rc);
    }
  }
  pthread_mutex_unlock(&w.mutex);
  return result;
}

int takeItemOrReport() {
  int item = pool().itemFlags.take();
  if (item < 0) {
    KtLog::output("ERROR: Ran out of signal items - unable to create resources for wait\n");
    KtError::setLast(KtErr::kOsResourcesExhausted);
  }
  return item;
}

// Every wait: a quick look, then a wait item linked to each record (owner null accepts any
// live signal) for the blocking part, unlinked again however the wait ends.
[[nodiscard]] KtErrorCode waitLinked(const KtWaitHandle* handles, int count, const KtSignal* owner, uint32_t timeoutMs,
                       int* outIndex) {
  int found = firstSet(handles, count);
  if (found >= 0) {
    *outIndex = found;
    return 0;
  }
  if (timeoutMs == 0) return KtError::setLast(KtErr::kTimedOut);
  int item = takeItemOrReport();
  if (item < 0) return KtErr::kOsResourcesExhausted;
  KtErrorCode result = 0;
  int linked = 0;
  for (; linked < count && result == 0; ++linked) {
    Record* r = lockRecord(handles[linked], owner);
    if (!r) {
      result = KtError::setLast(KtErr::kFailed);
      break;
    }
    result = link(*r, item);
    r->mutex.unlock();
  }
  if (result == 0) result = block(handles, count, item, timeoutMs, outIndex);
  unlinkAll(handles, linked, item);
  pool().itemFlags.give(item);
  return result;
}

} // namespace

namespace KtSignalPool {

int claim(KtSignal* owner, bool initiallySet) {
  Pool& p = pool();
  int start = p.recordCursor.load();
  for (int tries = 0; tries < kRecords; ++tries) {
    int i = (start + tries) % kRecords;
    KtSignal* expected = nullptr;
    if (!p.owners[i].compare_exchange_strong(expected, owner)) continue;
    // A record that waiters still hang on (their signal just died) is not reused yet.
    p.records[i].mutex.lock();
    bool busy = p.records[i].head != -1;
    p.records[i].mutex.unlock();
    if (busy) {
      p.owners[i].store(nullptr);
      continue;
    }
    p.records[i].state.store(initiallySet ? 1 : 0);
    p.recordCursor.store((i + 1) % kRecords);
    FlagTable<1>::raise(p.recordPeak, p.recordCount.fetch_add(1) + 1);
    return i;
  }
  return -1;
}

void release(int index, const KtSignal* owner) {
  if (index < 0 || index >= kRecords) return;
  Pool& p = pool();
  if (p.owners[index].load() != owner) return;
  Record& r = p.records[index];
  r.mutex.lock();
  p.recordCount.fetch_sub(1);
  r.mutex.unlock();
  p.owners[index].store(nullptr);
}

[[nodiscard]] KtErrorCode set(const KtWaitHandle& handle, const KtSignal* owner) {
  Record* r = liveRecord(handle, owner);
  if (!r) return KtError::setLast(KtErr::kFailed);
  r->state.store(1);
  // Nobody asleep: every waiter looks at the state again before it sleeps.
  if (r->sleepers.load() == 0) return 0;
  if (r->mutex.lock() != 0) return KtError::setLast(KtErr::kFailed);
  // Every sleeping linked waiter is woken, auto-reset or not: the state test decides who takes
  // it, and a waiter on several signals that takes another one must not swallow this wake-up.
  // Waiters still spinning see the state themselves.
  KtErrorCode result = 0;
  Pool& p = pool();
  int sleepers[kElements];
  int sleeperCount = 0;
  for (int32_t e = r->head; e != -1; e = p.elements[e].next) {
    int item = p.elements[e].item;
    if (item < 0 || item >= kItems) {
      result = KtError::setLast(KtErr::kNoSuchEntry);
      break;
    }
    if (p.items[item].sleeping.load() && sleeperCount < kElements) sleepers[sleeperCount++] = item;
  }
  r->mutex.unlock();
  // Woken outside the record's lock, which the waiter needs on its way out. Passing through the
  // item's mutex is enough: a sleeper holds it from its last look at the state until it sleeps.
  // Should the item have been handed to a new wait meanwhile, that wait only wakes once for nothing.
  for (int i = 0; i < sleeperCount; ++i) {
    WaitItem& w = p.items[sleepers[i]];
    if (pthread_mutex_lock(&w.mutex) != 0) return KtError::setLast(KtErr::kNoSuchEntry);
    pthread_mutex_unlock(&w.mutex);
    int rc = pthread_cond_signal(&w.cond);
    if (rc != 0) return KtError::setLastFromOs(rc);
  }
  return result;
}

[[nodiscard]] KtErrorCode reset(const KtWaitHandle& handle, const KtSignal* owner) {
  Record* r = lockRecord(handle, owner);
  if (!r) {
    KtError::setLast(KtErr::kFailed);
    return 0;
  }
  r->state.store(0);
  r->mutex.unlock();
  return 0;
}

[[nodiscard]] KtErrorCode waitOne(const KtWaitHandle& handle, const KtSignal* owner, uint32_t timeoutMs) {
  if (!liveRecord(handle, owner)) return KtError::setLast(KtErr::kFailed);
  int ignored = 0;
  return waitLinked(&handle, 1, owner, timeoutMs, &ignored);
}

[[nodiscard]] KtErrorCode waitAny(const KtWaitHandle* handles, int count, uint32_t timeoutMs, int* outIndex) {
  return waitLinked(handles, count, nullptr, timeoutMs, outIndex);
}

int liveCount() { return pool().recordCount.load(); }

int peakCount() { return pool().recordPeak.load(); }

int waitItemsInUse() { return pool().itemFlags.count.load(); }

} // namespace KtSignalPool
