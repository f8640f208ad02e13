// The bundle loader's object: construction and teardown, its thread, the public requests, the
// section-queue table and the record and state tables.
#include "storage/bundle/kt_dst_bundle_loader.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/messaging/kt_message_task.h"
#include "base/thread/kt_thread_argument.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/bundle/kt_dst_bundle.h"
#include "storage/bundle/kt_dst_bundle_messages.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/manager/kt_storage_manager.h"

#include <cstring>


// Loads and unloads bundles on a thread of its own. Public calls normalise and hash a name, make a
// request and post a message to m_task; run() waits for messages and ended reads and handles both,
// so records, asset states and request lists need no lock while it runs. The section queues, the
// loaded and failure lists and the settle counters are shared with other threads, each group under
// its own lock. The dependency table has no lock, so loadDependencies belongs before start().
KtDSTBundleLoader::KtDSTBundleLoader(const char* name, KtIAllocPool* tempPool, KtIAllocPool* objectPool,
                                     KtIAllocPool* requestPool, KtStorageManager* storage, bool autoDependencies,
                                     const char* bundleRoot)
    : m_root(bundleRoot != nullptr ? bundleRoot : "bundles/"), m_tempPool(tempPool), m_objectPool(objectPool),
      m_requestPool(requestPool), m_queues(objectPool), m_bundles(objectPool), m_thread(name, kStackSize),
      m_storage(storage), m_reads(objectPool), m_dependencies(objectPool), m_loaded(objectPool),
      m_autoDependencies(autoDependencies), m_deferred(objectPool), m_loadRequests(objectPool),
      m_unloadRequests(objectPool), m_states(objectPool), m_unplugs(objectPool) {
  (void)m_queues.setCapacity(0, KtVector<QueueEntry>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  (void)m_reads.setCapacity(0, KtVector<PendingRead>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  // A table that could not make its bucket table would refuse every entry: no loader then.
  if (m_bundles.tableEntries() < 2 || m_states.tableEntries() < 2 || m_unplugs.tableEntries() < 2 ||
      !m_dependencies.isValid())
    return;
  // Messages live in a heap of their own, taken once: a busy object pool never refuses an answer.
  void* block = objectPool->allocateAligned(kMessageBytes, 16);
  // Each early return leaves m_task null. That is the mark of a loader that could not be made:
  // start() refuses it and postRequest() completes its requests with an error.
  if (block == nullptr) return;
  m_messages = ktPoolNew<KtMemoryHeap>(objectPool, block, kMessageBytes, KtPoolParams("DST_LOADER_MESSAGES"));
  if (m_messages == nullptr) {
    // No heap owns the block yet, so it goes back by hand. Once the heap exists, the destructor
    // finds the block through getBaseAddress().
    ktPoolFree(objectPool, block);
    return;
  }
  m_task = ktPoolNew<KtMessageTask>(objectPool, m_messages, objectPool, name);
  if (m_task == nullptr) return;
  // One missing handler would leave its kind of message unanswered, so the whole task is given up.
  if (m_task->setHandler("loadBundle", this, &KtDSTBundleLoader::onLoadBundle) != 0 ||
      m_task->setHandler("unloadBundle", this, &KtDSTBundleLoader::onUnloadBundle) != 0 ||
      m_task->setHandler("bundleAllocated", this, &KtDSTBundleLoader::onBundleAllocated) != 0 ||
      m_task->setHandler("assetCreated", this, &KtDSTBundleLoader::onAssetCreated) != 0 ||
      m_task->setHandler("assetDestroyed", this, &KtDSTBundleLoader::onAssetDestroyed) != 0 ||
      m_task->setHandler("settle", this, &KtDSTBundleLoader::onSettle) != 0) {
    ktPoolDelete(m_objectPool, m_task);
    m_task = nullptr;
  }
}

// The order matters: the thread ends first, so nothing else touches the tables; then the reads,
// which write into buffers; then messages, records, requests and states. The task goes before the
// message heap it was built on.
KtDSTBundleLoader::~KtDSTBundleLoader() {
  if (m_started) {
    (void)m_thread.requestStop();  // tear-down: nothing left to report to
    (void)m_thread.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
  }
  // Reads still running write into buffers freed below: each is cancelled and waited for.
  for (PendingRead& read : m_reads) {
    (void)m_storage->cancel(read.request, 0);  // refused only once the read has ended; the wait covers both
    (void)read.request->wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
    // An orphan buffer was left to its read by destroyBundle, and no record frees it any more.
    if (read.orphanBuffer != nullptr) ktPoolFree(m_tempPool, read.orphanBuffer);
    read.request->release();
  }
  m_reads.clear();
  // Queued requests complete with 85; queued answers are dropped (their queues go first).
  m_stopping = true;
  if (m_task != nullptr) m_task->processMessages();
  while (auto* node = m_bundles.nodes().first()) {
    KtDSTBundle* bundle = node->element().value;
    // With refs at 0 destroyBundle posts no messages to restart the bundle. It also erases the
    // record, which is why the loop takes the first node again each time.
    bundle->refs = 0;
    destroyBundle(bundle);
  }
  for (auto* list : {&m_loadRequests, &m_unloadRequests}) {
    for (KtAsyncRequest* request : *list) {
      // Completing wakes whoever waits on the request; release() then gives back the list's
      // reference.
      request->complete(KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
      request->release();
    }
    list->clear();
  }
  for (auto* table : {&m_states, &m_unplugs}) {
    for (auto& pair : *table) freeState(pair.value);
    table->clear();
  }
  ktPoolDelete(m_objectPool, m_task);
  if (m_messages != nullptr) {
    // The address is read while the heap object still exists; the block under it can be freed only
    // after the heap is deleted.
    void* block = m_messages->getBaseAddress();
    ktPoolDelete(m_objectPool, m_messages);
    ktPoolFree(m_objectPool, block);
  }
}

// Blocks the calling thread until storage answers or kStorageWaitMs passes, then parses the file
// from memory into the dependency table.
KtErrorCode KtDSTBundleLoader::loadDependencies(const char* path) {
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  m_storage->readFile(request, path, m_objectPool, &buffer, 0, 0, 2, 0, 16);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "no request to read %s", path);
  KT_FAIL_IF(request->wait(kStorageWaitMs) != 0, KtErr::kPending, "reading %s timed out", path);
  KtErrorCode code = request->getStatus();
  if (code == 0) {
    KtMemoryReadStream stream(buffer.data, static_cast<uint32_t>(request->getBytes()));
    KtXmlReader reader(&stream, m_objectPool, 768);
    code = m_dependencies.load(reader);
  }
  // Freed whether or not the parse worked. The table makes strings of its own, so nothing in it
  // points into this buffer.
  if (buffer.data != nullptr) ktPoolFree(m_objectPool, buffer.data);
  if (code == 0)
    KtLog::outputArgs("ENGINE", "bundle loader: %s lists %u dependencies of %u bundles\n", path,
                      m_dependencies.getCount(), m_dependencies.getBundleCount());
  return code;
}

KtErrorCode KtDSTBundleLoader::start() {
  KT_FAIL_IF(m_task == nullptr, KtErr::kMissingObject, "bundle loader was not made");
  KT_FAIL_IF(m_started, KtErr::kAlreadyStarted, "bundle loader already started");
  // The thread entry takes just an integer, so the loader's address travels in a slot that
  // threadEntry empties.
  const int32_t slot = KtThreadArgument::put(this);
  if (slot < 0) return KtError::setLast(KtErr::kOsResourcesExhausted);
  // Without a thread nobody would empty the slot, so it is taken back here.
  if (KtErrorCode code = m_thread.start(&KtDSTBundleLoader::threadEntry, slot)) {
    (void)KtThreadArgument::take(slot);
    return code;
  }
  m_started = true;
  return 0;
}

int32_t KtDSTBundleLoader::threadEntry(KtSignal* stop, int32_t slot) {
  auto* loader = static_cast<KtDSTBundleLoader*>(KtThreadArgument::take(slot));
  if (loader != nullptr) loader->run(stop);
  return 0;
}

void KtDSTBundleLoader::run(KtSignal* stop) {
  for (;;) {
    KtWaitable* objects[KtWaitable::kMaxWaitObjects];
    int count = 0;
    objects[count++] = stop;
    objects[count++] = m_task;
    // Two places are used by the stop signal and the task, so with a limit of N the first N - 2
    // reads are waited for. Later ones are still noticed, since pollReads looks at the whole list
    // at each wake-up.
    for (uint32_t i = 0; i < m_reads.count() && count < KtWaitable::kMaxWaitObjects; ++i)
      objects[count++] = &m_reads[i].request->getDoneSignal();
    int index = -1;
    const KtErrorCode code = KtWaitable::waitMultiple(objects, count, KtWaitable::kForever, false, &index);
    // Only a successful wait on index 0, the stop signal, ends the thread; after a failed wait the
    // queue and the reads are still looked at.
    if (code == 0 && index == 0) return;
    m_busy.store(true);  // before any message is taken off the queue: settle's fast path
    m_task->processMessages();
    pollReads();
    reportSettled();
    // A running read keeps the loader busy: the queue can be empty while that load is only half
    // done.
    m_busy.store(m_reads.count() != 0 || m_task->hasMessages());
  }
}

int32_t KtDSTBundleLoader::onSettle(KtMessage* message) {
  const uint64_t ticket = static_cast<KtDSTSettleMessage*>(message)->ticket;
  // Taking a ticket and posting it are two steps, so tickets from two threads can arrive out of
  // order; the highest one counts.
  if (ticket > m_settleReached) m_settleReached = ticket;
  return KtDispatch::kContinue;
}

// Idle means no read in flight and nothing queued (the loader posts to itself too).
void KtDSTBundleLoader::reportSettled() {
  if (m_settleReached == 0 || m_reads.count() != 0 || m_task->hasMessages()) return;
  std::lock_guard<std::mutex> lock(m_settleMutex);
  // Without this test each idle turn of the loop would wake the waiters again for a ticket already
  // reported.
  if (m_settleReached <= m_settled) return;
  // One report answers several callers: when tickets 3, 4 and 5 have been handled, m_settled
  // becomes 5 and all three waits end.
  m_settled = m_settleReached;
  m_settleDone.notify_all();
}

KtErrorCode KtDSTBundleLoader::settle(uint32_t timeoutMs) {
  if (!m_started || m_task == nullptr) return 0;
  // Nothing queued, and nothing taken and still in hand: idle already (most frames), no round trip.
  // The queue is read first: the thread marks itself busy before it takes a message.
  if (!m_task->hasMessages() && !m_busy.load()) return 0;
  KtDSTSettleMessage message;
  // The message queues behind the work already posted, so its ticket is reached after that work
  // has been taken.
  message.ticket = m_settleAsked.fetch_add(1) + 1;
  if (KtErrorCode code = m_task->post(message)) return code;
  std::unique_lock<std::mutex> lock(m_settleMutex);
  // The condition is tested under the lock before sleeping, so a report made between the post and
  // this wait is not lost.
  if (!m_settleDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_settled >= message.ticket; }))
    return KtError::setLast(KtErr::kTimedOut);
  return 0;
}

void KtDSTBundleLoader::pollReads() {
  // i moves on only past a read still running. Removing entry 1 of 3 puts another read at index 1,
  // which must be looked at next.
  for (uint32_t i = 0; i < m_reads.count();) {
    if (!m_reads[i].request->isDone()) {
      ++i;
      continue;
    }
    // Copied because the entry is removed before the handlers run. They may append new reads, and
    // readRunningInto must no longer count this one, or failLoad would keep its buffer.
    const PendingRead read = m_reads[i];
    m_reads.remove(i);
    const KtErrorCode status = read.request->getStatus();
    const uint64_t bytes = read.request->getBytes();
    // Status and byte count are fetched first, since this release may destroy the request.
    read.request->release();
    if (read.orphanBuffer != nullptr) {
      ktPoolFree(m_tempPool, read.orphanBuffer);  // its record is gone
      continue;
    }
    // A bundle unloaded and loaded again has the same hash but a new serial, so a late read cannot
    // be taken for one of the new load.
    KtDSTBundle* bundle = findBundle(read.hash, read.serial);
    if (bundle == nullptr) continue;
    --bundle->readsInFlight;
    // Cleared before onSectionRead, because continueReading tests it to start the next read
    // through the same buffer.
    if (read.target == bundle->tempBuffer) bundle->tempBufferBusy = false;
    if (read.section == KtDSTBundleToc::kTocCode)
      onTocRead(*bundle, status, bytes);
    else
      onSectionRead(*bundle, read.section, status, bytes, read.length);
  }
}

KtErrorCode KtDSTBundleLoader::registerSectionQueue(KtDSTBundleSectionQueue* queue) {
  KT_FAIL_IF(queue == nullptr || !queue->isValid(), KtErr::kInvalid, "no section queue to register");
  // Held over both the search and the append, so two threads cannot register queues for the same
  // code.
  KtMutexLock lock(m_queueMutex);
  for (const QueueEntry& entry : m_queues)
    KT_FAIL_IF(entry.code == queue->getCode(), KtErr::kAlreadyStarted, "section \"%s\" already has a queue",
               queue->getName());
  if (m_queues.append(QueueEntry{queue->getCode(), queue}) != 0) return KtError::setLast(KtErr::kNoMemory);
  queue->setLoaderTask(m_task);
  queue->setLoader(this);
  return 0;
}

// Matched by address and not by code, so a queue that was refused at registration cannot remove
// the one that holds its code.
KtErrorCode KtDSTBundleLoader::unregisterSectionQueue(KtDSTBundleSectionQueue* queue) {
  KtMutexLock lock(m_queueMutex);
  for (uint32_t i = 0; i < m_queues.count(); ++i) {
    if (m_queues[i].queue != queue) continue;
    m_queues.remove(i);
    queue->setLoader(nullptr);
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// The lock ends on return, so the result only tells that a queue is registered now. Messages go
// through postToQueue, which searches again under the lock.
KtDSTBundleSectionQueue* KtDSTBundleLoader::findQueue(KtAssetTypeCode code) {
  KtMutexLock lock(m_queueMutex);
  for (const QueueEntry& entry : m_queues)
    if (entry.code == code) return entry.queue;
  return nullptr;
}

template <class M>
KtErrorCode KtDSTBundleLoader::postToQueue(KtAssetTypeCode code, const M& message) {
  KtMutexLock lock(m_queueMutex);  // held so the queue cannot be unregistered meanwhile
  for (const QueueEntry& entry : m_queues)
    if (entry.code == code) return entry.queue->getTask()->post(message);
  // Differs from kNoMemory on purpose: callers treat kNoMemory as a full message area and may try
  // again once answers have come.
  return KtError::setLast(KtErr::kNotAllowed);
}

KtAsyncRequest* KtDSTBundleLoader::newRequest(uint32_t hash) {
  KtAsyncRequest* request = ktPoolNew<KtAsyncRequest>(m_requestPool, m_requestPool, hash);
  // This reference belongs to the caller, who releases it or hands it to a request list.
  if (request != nullptr) request->addRef();
  return request;
}

// Unless the request itself cannot be made, out is set even on failure and is already completed
// then, so waiting on it ends. The starting code kFailed is what a loader without a task answers.
KtErrorCode KtDSTBundleLoader::postRequest(KtAsyncRequest*& out, uint32_t hash, const char* name, bool load) {
  out = newRequest(hash);
  if (out == nullptr) return KT_FAIL(KtErr::kNoMemory, "no bundle request for %s", name != nullptr ? name : "?");
  KtErrorCode code = KtErr::kFailed;
  if (m_task != nullptr)
    code = load ? m_task->post(KtDSTLoadBundleMessage(hash, name, out)) : m_task->post(KtDSTUnloadBundleMessage(hash, out));
  if (code != 0) {
    // Nobody would ever answer it: it completes now with the refusal.
    KtLog::outputArgs("ENGINE", "bundle loader: cannot post a request for %s (%s)\n", name != nullptr ? name : "?",
                      KtError::text(code));
    out->complete(code, load ? KtAsyncRequest::kLoadFailed : KtAsyncRequest::kNotLoaded);
  }
  return code;
}

KtErrorCode KtDSTBundleLoader::loadBundle(KtAsyncRequest*& out, const char* name) {
  KtBundleName normalised;
  const uint32_t hash = KtDSTBundleName::normaliseAndHash(name, normalised);
  return postRequest(out, hash, normalised.c_str(), true);
}

KtErrorCode KtDSTBundleLoader::unloadBundle(KtAsyncRequest*& out, const char* name) {
  KtBundleName normalised;
  const uint32_t hash = KtDSTBundleName::normaliseAndHash(name, normalised);
  return postRequest(out, hash, normalised.c_str(), false);
}

KtErrorCode KtDSTBundleLoader::unloadBundleByHash(KtAsyncRequest*& out, uint32_t hash) {
  return postRequest(out, hash, nullptr, false);
}

// Goes on after a failure and returns the last error. A request that could not be made or stored
// is left out, so out[i] need not belong to names[i].
KtErrorCode KtDSTBundleLoader::loadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) {
  KtErrorCode last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtAsyncRequest* request = nullptr;
    if (KtErrorCode code = loadBundle(request, names[i])) last = code;
    if (request != nullptr && out.append(request) != 0) {
      // The caller will not get this request, so its reference is dropped here; the posted load is
      // not taken back.
      request->release();
      last = KtErr::kNoMemory;
    }
  }
  return last;
}

KtErrorCode KtDSTBundleLoader::unloadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) {
  KtErrorCode last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtAsyncRequest* request = nullptr;
    if (KtErrorCode code = unloadBundle(request, names[i])) last = code;
    if (request != nullptr && out.append(request) != 0) {
      request->release();
      last = KtErr::kNoMemory;
    }
  }
  return last;
}

KtErrorCode KtDSTBundleLoader::unloadBundlesByHash(const uint32_t* hashes, uint32_t count,
                                                   KtVector<KtAsyncRequest*>& out) {
  KtErrorCode last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtAsyncRequest* request = nullptr;
    if (KtErrorCode code = unloadBundleByHash(request, hashes[i])) last = code;
    if (request != nullptr && out.append(request) != 0) {
      request->release();
      last = KtErr::kNoMemory;
    }
  }
  return last;
}

int KtDSTBundleLoader::isBundleLoaded(const char* name) {
  KtBundleName normalised;
  return isBundleLoadedByHash(KtDSTBundleName::normaliseAndHash(name, normalised));
}

int KtDSTBundleLoader::isBundleLoadedByHash(uint32_t hash) {
  KtReadLockScope lock(m_loadedLock);
  for (uint32_t loaded : m_loaded)
    if (loaded == hash) return 1;
  return 0;
}

// 0 means no failure is known. That includes a bundle that has loaded since, and one whose entry
// has been overwritten by later failures.
KtErrorCode KtDSTBundleLoader::loadFailure(const char* name) {
  KtBundleName normalised;
  const uint32_t hash = KtDSTBundleName::normaliseAndHash(name, normalised);
  KtReadLockScope lock(m_loadedLock);
  for (const Failure& failure : m_failures)
    if (failure.code != 0 && failure.hash == hash) return failure.code;
  return 0;
}

// Listing a bundle twice or removing an unlisted one succeeds and changes nothing, so only the
// append can fail. A successful load also wipes the bundle's kept failures.
KtErrorCode KtDSTBundleLoader::setLoaded(uint32_t hash, bool loaded) {
  KtWriteLockScope lock(m_loadedLock);
  for (Failure& failure : m_failures)
    if (loaded && failure.hash == hash) failure.code = 0;
  for (auto* node = m_loaded.first(); node != nullptr; node = m_loaded.nextOf(node)) {
    if (node->element() != hash) continue;
    if (!loaded) m_loaded.remove(node);
    return 0;
  }
  return loaded ? m_loaded.append(hash) : 0;
}

KtDSTBundle* KtDSTBundleLoader::findBundle(uint32_t hash) {
  KtDSTBundle** found = m_bundles.find(hash);
  return found != nullptr ? *found : nullptr;
}

KtDSTBundle* KtDSTBundleLoader::findBundle(uint32_t hash, uint32_t serial) {
  KtDSTBundle* bundle = findBundle(hash);
  return bundle != nullptr && bundle->serial == serial ? bundle : nullptr;
}

// Callers who want no restart set refs to 0 first. With refs at 2, two load messages without a
// request are posted, one for each reference.
void KtDSTBundleLoader::destroyBundle(KtDSTBundle* bundle) {
  // A read still running into one of the record's temporary buffers keeps that buffer.
  KtDSTBundleSection* toc = bundle->findSection(KtDSTBundleToc::kTocCode);
  for (PendingRead& read : m_reads) {
    if (read.hash != bundle->hash || read.serial != bundle->serial) continue;
    if (toc != nullptr && read.target == toc->buffer && toc->buffer != nullptr) {
      read.orphanBuffer = toc->buffer;
      // Set to null so the frees below pass it by; pollReads frees it through orphanBuffer once
      // the read has ended.
      toc->buffer = nullptr;
    } else if (read.target == bundle->tempBuffer && bundle->tempBuffer != nullptr) {
      read.orphanBuffer = bundle->tempBuffer;
      bundle->tempBuffer = nullptr;
    } else {
      KtLog::outputArgs("ENGINE", "bundle loader: %s goes with a payload read running\n", bundle->name.c_str());
    }
  }
  if (toc != nullptr && toc->buffer != nullptr) ktPoolFree(m_tempPool, toc->buffer);
  if (bundle->tempBuffer != nullptr) ktPoolFree(m_tempPool, bundle->tempBuffer);
  (void)setLoaded(bundle->hash, false);  // removing never fails
  (void)m_bundles.erase(bundle->hash);
  // Loads that joined while the bundle was going away start it afresh.
  for (uint32_t i = 0; i < bundle->refs; ++i) {
    if (m_task->post(KtDSTLoadBundleMessage(bundle->hash, bundle->name.c_str(), nullptr)) != 0)
      KtLog::outputArgs("ENGINE", "bundle loader: cannot restart %s\n", bundle->name.c_str());
  }
  ktPoolDelete(m_objectPool, bundle);
}

KtDSTAssetState* KtDSTBundleLoader::newState(const KtDSTBundle& bundle, const KtDSTAssetRecord& record) {
  auto* state = ktPoolNew<KtDSTAssetState>(m_objectPool);
  if (state == nullptr) return nullptr;
  state->section = record.section;
  state->guid = record.guid;
  state->ownerHash = bundle.hash;
  if (record.depCount != 0) {
    // The state needs its own copy of the dependency list: the bundle's table of contents is
    // cleared when the load ends, while the state lives as long as the asset is referenced.
    state->deps = static_cast<KtAssetGuid*>(m_objectPool->allocateAligned(record.depCount * sizeof(KtAssetGuid), 8));
    if (state->deps == nullptr) {
      ktPoolDelete(m_objectPool, state);
      return nullptr;
    }
    std::memcpy(state->deps, const_cast<KtDSTBundle&>(bundle).toc.dependencies(record),
                record.depCount * sizeof(KtAssetGuid));
    state->depCount = record.depCount;
  }
  return state;
}

void KtDSTBundleLoader::freeState(KtDSTAssetState* state) {
  if (state->deps != nullptr) ktPoolFree(m_objectPool, state->deps);
  ktPoolDelete(m_objectPool, state);
}

// failLoad uses this for assets that were not made. Those hold no references on their dependencies
// yet, since these are added at creation, so none are given back here.
void KtDSTBundleLoader::dropStateRef(const KtAssetGuid& guid) {
  auto* node = m_states.findNode(guid);
  if (node == nullptr) return;
  KtDSTAssetState* state = node->element().value;
  if (--state->refs != 0) return;
  m_states.erase(node);
  freeState(state);
}

// The queue template is used by the load and unload halves.
template KtErrorCode KtDSTBundleLoader::postToQueue(KtAssetTypeCode, const KtDSTAllocateBundleMessage&);
// The template's body is visible only here, so a message type sent from another source needs its
// own line in this list to link.
template KtErrorCode KtDSTBundleLoader::postToQueue(KtAssetTypeCode, const KtDSTCreateAssetMessage&);
template KtErrorCode KtDSTBundleLoader::postToQueue(KtAssetTypeCode, const KtDSTUnplugAssetMessage&);
template KtErrorCode KtDSTBundleLoader::postToQueue(KtAssetTypeCode, const KtDSTFreeBundleMessage&);
