// The file stream's thread: reaping finished requests, picking the next chunk by seek distance,
// and the two stages (transfer, then decode) of each chunk.
#include "storage/stream/kt_file_stream.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "storage/device/kt_file_stream_device.h"

#include <algorithm>
#include <sched.h>

void KtFileStream::step() {
  // Runs only while something is queued; the count stays for the reaper to take.
  (void)m_work.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
  (void)m_work.signal(1);  // a live semaphore takes one more count without fail
  if (m_shutdown) return;
  while (m_pause.wait(0) == KtErr::kOk) {
    (void)m_resume.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
    if (m_shutdown) return;
  }
  // Waking a request's waiter can cost tens of microseconds (a sleeping thread is woken through
  // the kernel): the next transfer is started first, so that the wake-up overlaps it.
  Finished finished;
  bool picked;
  {
    KtMutexLock lock(m_queueMutex);
    for (auto& q : m_queues) reap(q, &finished);
    picked = pick();
  }
  if (picked) issueStage1();
  signalFinished(finished);
  runStage2();
  if (picked) completeStage1();
}

void KtFileStream::closeHandle(KtFileStreamRequest* request) {
  if (request->deviceHandle == -1) return;
  KtErrorCode err = m_device->close(request->deviceHandle);
  request->deviceHandle = -1;
  KtErrorCode status = request->getStatus();
  if (err != KtErr::kOk && (status == KtErr::kOk || status == KtErr::kOutOfRange)) request->setStatus(err);
}

void KtFileStream::endRequest(KtFileStreamRequest* r) {
  if (r->getStatus() != r->finalResult) {
    if (m_stage2.request == r) {
      r->release();
      m_stage2 = Chunk();
    }
    // The chain that led here cannot go on; its handle is closed once, by this request. A request
    // that failed before inheriting the handle closes it for the chain, which would leak it.
    for (KtFileStreamRequest* p = r->parent.get(); p != nullptr; p = p->parent.get()) {
      if (p->getStatus() == KtErr::kPending) p->setStatus(KtErr::kCancelled);
      if (r->deviceHandle == -1) r->deviceHandle = p->deviceHandle;
      p->deviceHandle = -1;
    }
    closeHandle(r);
    removeFromHandleSet(r);
  } else if (!r->keepOpen) {
    closeHandle(r);
    removeFromHandleSet(r);
  }
}

void KtFileStream::signalFinished(Finished& finished) {
  for (uint32_t i = 0; i < finished.count; ++i) {
    finished.requests[i]->done.set();
    finished.requests[i]->release();
  }
  finished.count = 0;
}

void KtFileStream::reap(KtVector<KtFileStreamRequest*>& queue, Finished* finished) {
  for (uint32_t i = 0; i < queue.count();) {
    KtFileStreamRequest* r = queue[i];
    bool cancelled = r->cancelSignal.wait(0) == KtErr::kOk;
    if (!cancelled && r->getStatus() == KtErr::kPending) {
      ++i;
      continue;
    }
    if (cancelled) r->setStatus(KtErr::kCancelled);
    endRequest(r);
    uint32_t last = queue.count() - 1;
    queue[i] = queue[last];
    queue.remove(last);
    KtFileStreamRequest* parent = r->parent.get();
    if (parent && parent->isFinished() && !parent->parent) r->parent.reset();
    (void)m_work.wait(0);  // takes back this request's count, which is there until now
    if (finished && finished->count < Finished::kCapacity) {
      finished->requests[finished->count++] = r;  // the queue's reference goes with it
      continue;
    }
    r->done.set();
    r->release();
  }
}

void KtFileStream::takeRead(KtFileStreamRequest* r, Candidate& best, int32_t kind, uint64_t distance, bool forward,
                            bool aligned, int32_t slot, int32_t matchedKey) {
  best.request = r;
  best.kind = kind;
  best.distance = distance;
  best.forward = forward;
  Chunk& c = best.chunk;
  c = Chunk();
  c.request = r;
  c.firstBlock = r->startBlock + r->blocksDone;
  c.count = std::min(r->blockCount - r->blocksDone, m_blocksPerTransfer);
  c.last = r->blocksDone + c.count >= r->blockCount;
  c.matchedKey = matchedKey;
  if (!r->direct || !aligned) {
    best.slot = slot;
    c.slot = slot;
    c.destination = m_scratch[slot].buffer;
    c.capacity = m_scratchSize;
  } else {
    best.slot = -1;
    uint64_t at = uint64_t(r->blocksDone) * m_blockSize;
    c.destination = r->buffer + at;
    c.capacity = uint32_t(r->bufferSize - at);
  }
}

void KtFileStream::considerRead(KtFileStreamRequest* r, Candidate& best) {
  uint32_t first = r->startBlock + r->blocksDone;
  uint32_t count = std::min(r->blockCount - r->blocksDone, m_blocksPerTransfer);
  for (int32_t i = 0; i < 2; ++i) {
    int32_t s = i == 0 ? m_currentScratch : 1 - m_currentScratch;
    int32_t kind = 0;
    uint64_t distance = 0;
    bool forward = false, aligned = true;
    KtErrorCode err = m_device->estimateSeek(r->path.c_str(), first, count, m_scratch[s].cacheKey, &kind, &distance,
                                             &forward, &aligned);
    if (err != KtErr::kOk) {
      r->setStatus(err);
      return;
    }
    const bool candidateIsRead = best.request && best.request->isRead();
    bool take = false;
    int32_t slot = s;
    if (kind == 3) {
      take = best.kind != 3 || distance <= best.distance;
    } else {
      // Not (wholly) in this buffer: never displaces a buffered candidate.
      bool comparable = kind != 0 || !candidateIsRead || best.kind == 0;
      if (comparable && best.kind != 3 && distance <= best.distance) {
        bool tie = candidateIsRead && distance == best.distance && kind == best.kind;
        take = !tie || (best.forward && !forward);
      }
      if (m_stage2.request) slot = m_currentScratch;  // the other buffer is still being decoded
    }
    if (take) takeRead(r, best, kind, distance, forward, aligned, slot, kind != 0 ? m_scratch[s].cacheKey : -1);
  }
}

bool KtFileStream::pick() {
  KtVector<KtFileStreamRequest*>* queue = nullptr;
  for (auto& q : m_queues)
    if (!q.isEmpty()) {
      queue = &q;
      break;
    }
  if (!queue) return false;
  Candidate best;
  for (KtFileStreamRequest* r : *queue) {
    KtFileStreamRequest* parent = r->parent.get();
    if (parent && !parent->isFinished() &&
        !(r->isRead() && parent->isRead() && parent->blocksDone >= parent->blockCount))
      continue;
    bool endsWalk = false;
    switch (r->kind) {
      case KtFileStreamRequest::kRead:
        if (r->blocksDone < r->blockCount) considerRead(r, best);
        break;
      case KtFileStreamRequest::kWrite:
        if (r->bytesDone < r->transferLength || r->transferLength == 0) {
          best = Candidate();
          best.request = r;
          best.chunk.request = r;
          best.chunk.source = r->buffer + r->bytesDone;
          best.chunk.count = uint32_t(std::min<uint64_t>(m_transferSize, r->transferLength - r->bytesDone));
          best.chunk.last = r->bytesDone + m_transferSize >= r->transferLength;
          endsWalk = true;
        }
        break;
      case KtFileStreamRequest::kPathCommand:
        best = Candidate();
        best.request = best.chunk.request = r;
        endsWalk = true;
        break;
      case KtFileStreamRequest::kOpenRead:
      case KtFileStreamRequest::kOpenWrite:
        if (!best.request) best.request = best.chunk.request = r;
        break;
      case KtFileStreamRequest::kClose:
        if (!best.request || best.request->kind == KtFileStreamRequest::kOpenRead ||
            best.request->kind == KtFileStreamRequest::kOpenWrite) {
          best = Candidate();
          best.request = best.chunk.request = r;
        }
        break;
      default:
        KtLog::outputArgs("storage", "file stream request of unknown kind %d", r->kind);
        r->setStatus(KtError::setLast(KtErr::kFailed));
        break;
    }
    if (endsWalk) break;
  }
  if (!best.request) return false;
  if (best.slot >= 0) m_currentScratch = best.slot;
  m_stage1 = best.chunk;
  m_stage1.request->addRef();
  return true;
}

KtErrorCode KtFileStream::ensureHandle(KtFileStreamRequest* r) {
  if (r->deviceHandle != -1) return KtErr::kOk;
  if (r->parent && r->parent->deviceHandle != -1) {
    r->deviceHandle = r->parent->deviceHandle;
    return KtErr::kOk;
  }
  bool forWriting = r->kind == KtFileStreamRequest::kWrite || r->kind == KtFileStreamRequest::kOpenWrite;
  return m_device->open(r->path.c_str(), forWriting ? 1 : 0, &r->deviceHandle);
}

void KtFileStream::issueStage1() {
  Chunk& c = m_stage1;
  KtFileStreamRequest* r = c.request;
  KtErrorCode err = KtErr::kOk;
  switch (r->kind) {
    case KtFileStreamRequest::kRead: {
      err = ensureHandle(r);
      if (err != KtErr::kOk) break;
      int32_t key = c.matchedKey;
      err = m_device->read(r->deviceHandle, c.destination, c.capacity, c.slot, c.firstBlock, c.count, &key,
                           &c.dataStart, &c.bytes, &r->cancelSignal);
      if (c.slot >= 0) m_scratch[c.slot].cacheKey = key;
      break;
    }
    case KtFileStreamRequest::kWrite:
      err = ensureHandle(r);
      if (err == KtErr::kOk) err = m_device->write(r->deviceHandle, c.source, c.count);
      break;
    case KtFileStreamRequest::kPathCommand:
      err = m_device->pathCommand(r->path.c_str(), 0xFFFFFFFFu);
      break;
    case KtFileStreamRequest::kOpenRead:
    case KtFileStreamRequest::kOpenWrite:
      if (ensureHandle(r) != KtErr::kOk) err = KtErr::kIoError;
      break;
    default: {  // close: the handle the source kept
      KtFileStreamRequest* owner = r->parent ? r->parent.get() : r;
      if (owner->deviceHandle != -1) err = m_device->close(owner->deviceHandle);
      owner->deviceHandle = -1;
      r->setStatus(err);
      KtMutexLock lock(m_queueMutex);
      removeFromHandleSet(r);
      return;
    }
  }
  if (err != KtErr::kOk && err != KtErr::kPending) r->setStatus(err);
}

void KtFileStream::runStage2() {
  KtFileStreamRequest* r = m_stage2.request;
  if (!r) return;
  if (r->isRead() && !r->plain) {
    if (r->getStatus() == KtErr::kPending) {
      // The stored blocks begin data start bytes into the scratch buffer the chunk was read into.
      KtErrorCode err = KtErr::kMissingObject;
      if (m_stage2.source && m_stage2.dataStart < m_scratchSize)
        err = m_device->startDecode(r->deviceHandle, m_stage2.destination, m_stage2.capacity,
                                    m_stage2.source + m_stage2.dataStart, m_stage2.firstBlock, m_stage2.count);
      if (err != KtErr::kOk) r->setStatus(err);
    }
    uint32_t produced = 0;
    KtErrorCode err = m_device->finishDecode(r->deviceHandle, &produced);
    if (r->getStatus() == KtErr::kPending) {
      if (err != KtErr::kOk) r->setStatus(err);
      else if (m_stage2.last) r->setStatus(r->finalResult);
    }
  }
  m_stage2 = Chunk();
  r->release();
}

void KtFileStream::copyFromScratch(KtFileStreamRequest* r) {
  const Chunk& c = m_stage1;
  const bool first = r->blocksDone == 0;
  const uint32_t lead = uint32_t(r->offset % m_blockSize);
  const uint32_t skip = first ? lead : 0;
  const uint64_t at = first ? 0 : uint64_t(r->blocksDone) * m_blockSize - lead;
  if (at >= r->transferLength || at >= r->bufferSize) return;
  uint64_t length = c.bytes > skip ? c.bytes - skip : 0;
  length = std::min({length, r->transferLength - at, uint64_t(r->bufferSize) - at});
  // The device's offsets are not trusted to stay inside the scratch buffer.
  uint64_t from = uint64_t(c.dataStart) + skip;
  if (from >= m_scratchSize) return;
  length = std::min(length, m_scratchSize - from);
  KtMemory::copy(r->buffer + at, c.destination + from, size_t(length));
}

KtErrorCode KtFileStream::waitForDevice(const KtFileStreamRequest* r) {
  // A chunk of cached data arrives in about the time it takes to copy it. Polling that long
  // takes the completion at once instead of sleeping and being woken through the kernel for
  // every chunk. A device slower than that (a real disk) makes the polls fail: after a few
  // misses in a row (one alone is a preempted I/O thread) the budget halves with each further
  // miss down to a sixteenth, so that it costs little; one chunk in time restores it.
  const uint64_t bytes = r->isRead() ? uint64_t(m_stage1.count) * m_blockSize : m_stage1.count;
  const uint32_t shift = m_pollMisses > kPollMissesKept ? std::min(m_pollMisses - kPollMissesKept, 4u) : 0;
  const uint64_t budget = std::min<uint64_t>(bytes / kPollBytesPerNs, kPollLimitNs) >> shift;
  if (budget != 0) {
    const uint64_t end = KtClock::ticks() + budget;
    do {
      for (int i = 0; i < 16; ++i) {
        const KtErrorCode err = m_device->poll();
        if (err != KtErr::kPending) {
          m_pollMisses = 0;
          return err;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
      }
      // Gives the processor away once a round: should the I/O thread share it with this one,
      // it gets on with the transfer now instead of after the polls.
      sched_yield();
    } while (KtClock::ticks() < end);
    if (m_pollMisses < kPollMissesKept + 4) ++m_pollMisses;
  }
  return m_device->wait(KtWaitable::kForever);
}

void KtFileStream::completeStage1() {
  KtFileStreamRequest* r = m_stage1.request;
  if (r->getStatus() == KtErr::kPending) {
    KtErrorCode err = waitForDevice(r);
    if (err != KtErr::kOk) r->setStatus(err);
  }
  if (r->getStatus() == KtErr::kPending) {
    switch (r->kind) {
      case KtFileStreamRequest::kRead:
        if (r->plain) {
          if (m_stage1.slot >= 0) copyFromScratch(r);
          if (m_stage1.last) r->setStatus(r->finalResult);
        } else {
          m_currentScratch = 1 - m_currentScratch;
          m_stage2 = m_stage1;
          m_stage2.destination = r->buffer + r->bytesDone;
          m_stage2.capacity = uint32_t(r->bufferSize - std::min<uint64_t>(r->bytesDone, r->bufferSize));
          m_stage2.source = m_stage1.destination;
          r->addRef();
        }
        r->blocksDone += m_stage1.count;
        r->bytesDone = std::min(uint64_t(r->blocksDone) * m_blockSize, r->fileSize - r->offset);
        break;
      case KtFileStreamRequest::kWrite:
        r->bytesDone += m_stage1.count;
        if (m_stage1.last) r->setStatus(r->finalResult);
        break;
      default:
        r->setStatus(r->finalResult);
        break;
    }
  }
  m_stage1 = Chunk();
  r->release();
}
