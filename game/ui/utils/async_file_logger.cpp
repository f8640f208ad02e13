// The asynchronous file logger: the ring, its writer thread and the automation log's blocks.
#include "ui/utils/async_file_logger.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/thread/kt_thread_argument.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sys/stat.h>

namespace {
// Wrapping by mask needs a power-of-two ring size: from index 4095, (4095 + 1) & 4095 is 0.
constexpr uint32_t kMask = ASyncFileLogger::kRingSize - 1;
constexpr const char kRule[] = "================================================================================";
// The size counts the terminating zero, hence 81 for 80 characters.
static_assert(sizeof(kRule) == 81, "a rule is 80 characters");
} // namespace

ASyncFileLogger::ASyncFileLogger() : m_thread("ASyncFileLogger", 6144) {}

// The writer thread uses the ring, the mutex and the file of this object, so it has to be finished
// before they are destroyed.
ASyncFileLogger::~ASyncFileLogger() { close(); }

bool ASyncFileLogger::isOpen() {
  KtMutexLock lock(m_mutex);
  return m_file != nullptr;
}

// The earlier file is closed before the mutex is taken, since close waits for a writer that needs
// that mutex for its last drain.
KtErrorCode ASyncFileLogger::open(const char* path) {
  close();
  KtMutexLock lock(m_mutex);
  m_file = std::fopen(path, "w");
  KT_FAIL_IF(m_file == nullptr, KtErr::kNotFound, "ASyncFileLogger: cannot open %s (%s)", path, std::strerror(errno));
  (void)std::snprintf(m_path, sizeof(m_path), "%s", path);
  // Equal indices mean an empty ring. The previous writer has ended by now and the next one has
  // not started, so nothing else is draining while they are reset.
  m_readIndex = m_writeIndex = 0;
  m_stopRequested = 0;
  // The thread entry receives only an int32_t, so the object's pointer travels through a slot that
  // writerEntry takes it from. If the thread does not start, nobody else would collect it, and the
  // failure branch below takes it back.
  const int32_t slot = KtThreadArgument::put(this);
  KtErrorCode code = slot < 0 ? KtErr::kNoMemory : m_thread.start(&ASyncFileLogger::writerEntry, slot);
  if (code != 0) {
    if (slot >= 0) (void)KtThreadArgument::take(slot);
    std::fclose(m_file);
    m_file = nullptr;
    m_path[0] = '\0';
    return KT_FAIL(code, "ASyncFileLogger: no writer thread for %s", path);
  }
  return 0;
}

KtErrorCode ASyncFileLogger::openDated(std::time_t when) {
  char folder[KtPath::kMaxPath];
  const int n = std::snprintf(folder, sizeof(folder), "%s/KovaLogs", KtPath::getDocumentsFolder());
  KT_FAIL_IF(n < 0 || n >= static_cast<int>(sizeof(folder)), KtErr::kInvalid, "ASyncFileLogger: the log folder's path is too long");
  // A folder that already exists counts as success. Only the last level is made, so the documents
  // folder itself has to be there.
  KT_FAIL_IF(::mkdir(folder, 0755) != 0 && errno != EEXIST, KtErr::kNotFound, "ASyncFileLogger: cannot make %s (%s)", folder,
             std::strerror(errno));
  std::tm local{};
  (void)localtime_r(&when, &local);
  // The pattern gives 21 characters plus the terminator, which fits the 32 bytes.
  char name[32];
  (void)std::strftime(name, sizeof(name), "%y-%m-%d %H-%M-%S.txt", &local);
  char path[KtPath::kMaxPath + sizeof(name)];
  (void)std::snprintf(path, sizeof(path), "%s/%s", folder, name);
  return open(path);
}

// Formatting happens in a local buffer before the lock, so a slow format holds up neither the
// writer nor other callers.
KtErrorCode ASyncFileLogger::write(const char* format, ...) {
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (n < 0) return 0;  // a formatting error writes nothing
  // vsnprintf returns the length it wanted, not what it stored: a result of 1500 means 1023
  // characters are in the buffer, while 200 is taken as it is.
  const uint32_t length = static_cast<uint32_t>(n) < kMessageSize ? static_cast<uint32_t>(n) : kMessageSize - 1;
  m_mutex.lock();
  // One slot stays unused, so at most 4095 characters are queued; filling it would make the
  // indices equal, which reads as empty.
  for (uint32_t i = 0; i < length; ++i) {
    // full: wait for the writer's next drain, without holding the ring
    while (m_file != nullptr && ((m_writeIndex + 1) & kMask) == m_readIndex) {
      // The writer drains under this mutex, so waiting with it held would keep the room from ever
      // appearing.
      m_mutex.unlock();
      (void)m_room.wait(kDrainMs);
      m_mutex.lock();
    }
    // Checked again after each wait, because close may have run while the mutex was released.
    if (m_file == nullptr) {
      m_mutex.unlock();
      return KT_FAIL(KtErr::kInvalid, "ASyncFileLogger: no file open; %u characters dropped", length - i);
    }
    m_ring[m_writeIndex] = message[i];
    m_writeIndex = (m_writeIndex + 1) & kMask;
  }
  m_mutex.unlock();
  return 0;
}

// The texts are passed as arguments to "%s", so percent signs in a message are not read as
// formats. The first failing write ends the block and its code is returned.
KtErrorCode ASyncFileLogger::writeEntry(const char* timeStamp, const char* message) {
  if (KtErrorCode code = write("%s\n", kRule)) return code;
  if (KtErrorCode code = write("%s:\n", timeStamp)) return code;
  if (KtErrorCode code = write("%s\n", message)) return code;
  return write("%s\n\n\n", kRule);
}

void ASyncFileLogger::close() {
  {
    KtMutexLock lock(m_mutex);
    if (m_file == nullptr) return;
    // Set before the stop is requested, so the writer woken by it finds the flag and empties the
    // ring. The mutex is released before the wait, as that last drain needs it.
    m_stopRequested = 1;
  }
  (void)m_thread.requestStop();
  (void)m_thread.wait(KtWaitable::kForever);
  KtMutexLock lock(m_mutex);
  std::fclose(m_file);
  m_file = nullptr;
  m_path[0] = '\0';
  m_room.set();  // a caller waiting for room finds the file gone
}

// Copies through a linear batch, so the ring's wrap needs no special case. With 1500 bytes queued,
// a limit of 4096 writes 1024 and then 476; a limit of 1024 leaves 476 for the next drain.
uint32_t ASyncFileLogger::drain(uint32_t limit) {
  char batch[kBatchSize];
  uint32_t written = 0;
  while (written < limit && queued() != 0) {
    uint32_t n = 0;
    while (n < kBatchSize && written + n < limit && m_readIndex != m_writeIndex) {
      batch[n++] = m_ring[m_readIndex];
      m_readIndex = (m_readIndex + 1) & kMask;
    }
    if (std::fwrite(batch, 1, n, m_file) != n) KtLog::warning("GAME", "ASyncFileLogger: %s: a write failed\n", m_path);
    written += n;
  }
  // Flushed on every drain, so queued text does not linger in the stdio buffer until the file is
  // closed.
  std::fflush(m_file);
  return written;
}

int32_t ASyncFileLogger::writerEntry(KtSignal* stop, int32_t argument) {
  auto* self = static_cast<ASyncFileLogger*>(KtThreadArgument::take(argument));
  return self != nullptr ? self->writerLoop(stop) : 0;
}

int32_t ASyncFileLogger::writerLoop(KtSignal* stop) {
  for (;;) {
    // the stop wakes the writer at once rather than after its second
    (void)stop->wait(kDrainMs);
    m_mutex.lock();
    const bool stopping = m_stopRequested != 0;
    // closing writes everything queued, not one batch
    (void)drain(stopping ? kRingSize : kBatchSize);
    m_mutex.unlock();
    // Signalled after the unlock, so a caller woken in write can take the mutex straight away.
    m_room.set();
    if (stopping) return 0;
  }
}
