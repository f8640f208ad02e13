// Stream services of the host link and their stream handles.
#include "devtools/kt_dnet_service.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "devtools/kt_dnet_connection.h"

#include <new>

KtDnetService::KtDnetService(const char* name, KtIAllocPool* pool, uint32_t maxStreams)
    : m_pool(pool), m_channel(name, pool, 1, 1, 128, nullptr, nullptr, nullptr, nullptr, nullptr), m_streams(pool) {
  m_streams.setAlignment(4);
  // the vector grows on demand if this up-front reserve fails
  (void)m_streams.setCapacity(maxStreams, maxStreams);
}

KtDnetService::~KtDnetService() {
  // destructor: nobody is left to hear the code
  if (m_connection && m_attached) (void)detach();
}

// Subscribes the channel before registering it, so the connection is handed a channel that already
// listens for its request. m_attached is set last, and until then openStream answers
// kNotConnected.
KtErrorCode KtDnetService::attach(KtDnetConnection* connection, const char* requestName) {
  if (m_attached) return KtError::setLast(KtErr::kAlreadyConnected);
  if (!connection) return KtError::setLast(KtErr::kMissingObject);
  // Kept because detach has to unsubscribe with the same name.
  m_requestName = requestName;
  m_connection = connection;
  const KtDnetHeader request(requestName, "");
  if (KtErrorCode code = m_channel.subscribe(request)) return code;
  if (KtErrorCode code = connection->registerChannel(&m_channel)) {
    // Without this a later attach would find its own name subscribed (37) and never succeed.
    (void)m_channel.unsubscribe(request);
    m_connection = nullptr;
    return code;
  }
  // debug tooling is optional; the game runs without the service
  (void)connection->registerService(this);
  m_attached = 1;
  return 0;
}

KtErrorCode KtDnetService::detach() {
  // The service lock is taken before the stream lock, in the same order as in openStream; taking
  // them the other way round could deadlock the two. The stream lock is released again before the
  // channel and connection are called.
  KtMutexLock service(m_serviceLock);
  {
    KtMutexLock streams(m_streamLock);
    if (!m_attached) return KtError::setLast(KtErr::kNotAllowed);
    if (!m_connection) return KtError::setLast(KtErr::kMissingObject);
    // Handles hold just the service and a stream id, so once the records are gone their lookups
    // fail and isOpen turns 0. The destructor is called by hand because openStream built the
    // record with placement new.
    while (!m_streams.isEmpty()) {
      KtDnetStreamRecord* record = m_streams[0];
      m_streams.remove(0);
      record->~KtDnetStreamRecord();
      ktPoolFree(m_pool, record);
    }
    m_attached = 0;
  }
  if (KtErrorCode code = m_channel.unsubscribe(KtDnetHeader(m_requestName, ""))) return code;
  // tear-down: nothing left to report to
  (void)m_connection->unregisterChannel(&m_channel);
  return m_connection->unregisterService(this);
}

KtErrorCode KtDnetService::setStreamCallback(const StreamCallback& callback) {
  m_onStream = callback;
  return 0;
}

// Id 0 stands for no stream, and an id already open is refused with the same kInvalid. Opening
// stream 7 twice gives a handle the first time and kInvalid the second. The handle is written on
// success alone, so a failed call leaves the caller's handle as it was.
KtErrorCode KtDnetService::openStream(uint32_t streamId, KtDnetStreamHandle& handle) {
  KtMutexLock service(m_serviceLock);
  KtMutexLock streams(m_streamLock);
  if (!m_attached) return KtError::setLast(KtErr::kNotConnected);
  if (streamId == 0 || find(streamId)) return KtError::setLast(KtErr::kInvalid);
  void* memory = m_pool->allocateAligned(sizeof(KtDnetStreamRecord), alignof(KtDnetStreamRecord));
  if (!memory) return KtError::setLast(KtErr::kNoMemory);
  auto* record = new (memory) KtDnetStreamRecord();
  record->streamId = streamId;
  // Until the append succeeds the list does not hold the record, so detach could not free it and
  // this path has to.
  if (KtErrorCode code = m_streams.append(record)) {
    ktPoolFree(m_pool, record);
    return code;
  }
  handle.service = this;
  handle.streamId = streamId;
  return 0;
}

// Linear search that takes no lock of its own.
KtDnetStreamRecord* KtDnetService::find(uint32_t streamId) const {
  if (streamId == 0) return nullptr;
  for (KtDnetStreamRecord* record : m_streams)
    if (record->streamId == streamId) return record;
  return nullptr;
}

// Stores the pointer without copying, so the caller keeps ownership of the buffer. A stream that
// is gone returns kNotConnected without touching the last error, unlike a handle with no service.
KtErrorCode KtDnetStreamHandle::bind(void* address) {
  if (!service) return KtError::setLast(KtErr::kNotConnected);
  KtDnetStreamRecord* record = service->find(streamId);
  if (!record) return KtErr::kNotConnected;
  record->boundBuffer = address;
  return 0;
}

KtErrorCode KtDnetStreamHandle::write(const void*, uint32_t) {
  if (!service) return KtError::setLast(KtErr::kNotConnected);
  KtMutexLock hold(service->m_serviceLock);
  return service->find(streamId) ? 0 : KtErr::kNotConnected;
}

KtErrorCode KtDnetStreamHandle::close() {
  if (!service) return KtError::setLast(KtErr::kNotConnected);
  KtMutexLock hold(service->m_serviceLock);
  return service->find(streamId) ? 0 : KtErr::kNotConnected;
}

int KtDnetStreamHandle::isOpen() const { return service && service->find(streamId) ? 1 : 0; }
