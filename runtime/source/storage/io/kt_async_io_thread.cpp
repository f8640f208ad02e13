// The "iOS Async I/O" thread: a ring of 16 request slots served one at a time.
#include "storage/io/kt_async_io_thread.h"

#include "base/core/kt_log.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_semaphore.h"
#include "base/thread/kt_thread.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <sys/types.h>
#include <unistd.h>

struct KtAsyncIoThread::State {
  KtSemaphore semaphore{0};
  KtMutex mutex;
  KtThread thread{"iOS Async I/O", 0};
  KtAsyncIoRequest ring[kRingSlots];
  uint32_t head = 0;
  int32_t tail = -1;
  uint32_t count = 0;
};

KtAsyncIoThread& KtAsyncIoThread::instance() {
  // Never destroyed: files may still be served while static destructors run.
  static KtAsyncIoThread* thread = new KtAsyncIoThread();
  return *thread;
}

KtAsyncIoThread::KtAsyncIoThread() : m_state(new State()) {
  // No caller to hand it to, and without the thread no request would ever complete.
  if (KtErrorCode code = m_state->thread.start(&KtAsyncIoThread::body, 0))
    KtLog::outputArgs("STORAGE", "async I/O thread did not start (%d)\n", int(code));
}

int32_t KtAsyncIoThread::body(KtSignal*, int32_t) {
  KtAsyncIoThread& self = instance();
  for (;;) self.serveOne();
  return 0;
}

namespace {

// A positioned read on the stream's descriptor: no seek, no copy through the stream's buffer,
// the full 64-bit offset. Reads until the length or the end of the file.
int64_t readAt(const KtAsyncIoRequest& request) {
  const int fd = fileno(request.file);
  auto* out = static_cast<char*>(request.buffer);
  uint64_t done = 0;
  while (done < request.length) {
    const ssize_t n = pread(fd, out + done, request.length - done, static_cast<off_t>(request.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

} // namespace

void KtAsyncIoThread::serveOne() {
  State& s = *m_state;
  if (s.semaphore.wait(KtWaitable::kForever) != 0) return;
  KtAsyncIoRequest request;
  {
    KtMutexLock lock(s.mutex);
    if (s.count < 1) return;
    request = s.ring[s.head];
    --s.count;
    s.head = (s.head + 1) % kRingSlots;
  }
  if (request.kind != KtAsyncIoRequest::kRead && request.kind != KtAsyncIoRequest::kWrite) return;
  int64_t bytes = 0;
  if (request.kind == KtAsyncIoRequest::kRead) {
    bytes = readAt(request);
  } else if (fseeko(request.file, static_cast<off_t>(request.offset), SEEK_SET) == 0) {
    bytes = static_cast<int64_t>(fwrite(request.buffer, 1, request.length, request.file));
    // A completed write is in the file, not only in the stream's buffer.
    if (fflush(request.file) != 0) bytes = -1;
  }
  if (request.callback) request.callback(bytes, request.buffer, request.context);
}

KtErrorCode KtAsyncIoThread::submit(const KtAsyncIoRequest& request) {
  State& s = *m_state;
  {
    KtMutexLock lock(s.mutex);
    if (s.count >= kMaxWaiting) return KtErr::kNoMemory;
    s.tail = (s.tail + 1) % static_cast<int32_t>(kRingSlots);
    s.ring[s.tail] = request;
    ++s.count;
  }
  (void)s.semaphore.signal(1);  // a live semaphore takes one more count without fail
  return 0;
}

uint32_t KtAsyncIoThread::getWaitingCount() {
  KtMutexLock lock(m_state->mutex);
  return m_state->count;
}

void ktSleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
