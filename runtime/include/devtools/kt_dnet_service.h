// A stream service on the host link ("DNETFILESTREAM", "DNETSCREENSHOTS"): a channel that
// accepts the service's stream requests, and the streams the connection opens for it.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/sync/kt_mutex.h"
#include "devtools/kt_dnet_channel.h"

class KtDnetConnection;
class KtDnetService;

// One stream of a service; made by the connection (KtDnetService::openStream).
struct KtDnetStreamRecord {
  void* boundBuffer = nullptr;  // written by KtDnetStreamHandle::bind
  uint32_t streamId = 0;        // 0: none
};

// Names a stream by its service and id; the zero handle names none. Looked up on every use,
// so a handle whose stream has gone answers 57 and touches nothing.
struct KtDnetStreamHandle {
  KtDnetService* service = nullptr;
  uint32_t streamId = 0;

  // 57 without a service (reported) or when the stream is not open (answered).
  [[nodiscard]] KtErrorCode bind(void* address);
  // Nothing moves in this system; 0 for an open stream.
  [[nodiscard]] KtErrorCode write(const void* data, uint32_t size);
  [[nodiscard]] KtErrorCode close();
  int isOpen() const;
};

class KtDnetService {
public:
  using StreamCallback = KtDelegate<KtErrorCode(KtDnetStreamHandle)>;

  KtDnetService(const char* name, KtIAllocPool* pool, uint32_t maxStreams);
  // Detaches when still attached.
  ~KtDnetService();
  KtDnetService(const KtDnetService&) = delete;
  KtDnetService& operator=(const KtDnetService&) = delete;

  // 56 when attached, 14 without a connection; otherwise subscribes the request name and
  // registers the channel and the service. A refused registration leaves it detached.
  [[nodiscard]] KtErrorCode attach(KtDnetConnection* connection, const char* requestName);
  // 1 when not attached; frees every stream; the code of unregisterService.
  [[nodiscard]] KtErrorCode detach();
  [[nodiscard]] KtErrorCode setStreamCallback(const StreamCallback& callback);

  // The connection's side: opens stream streamId (not 0) and fills handle. 57 when not
  // attached, 22 for id 0 or an id already open, 12 when the list or the pool is full.
  [[nodiscard]] KtErrorCode openStream(uint32_t streamId, KtDnetStreamHandle& handle);
  const StreamCallback& getStreamCallback() const { return m_onStream; }
  KtDnetChannel& getChannel() { return m_channel; }
  const char* getRequestName() const { return m_requestName; }
  bool isAttached() const { return m_attached != 0; }
  uint32_t getStreamCount() const { return m_streams.count(); }

private:
  friend struct KtDnetStreamHandle;
  // The open record with this id, or null; the caller holds what the lookup needs.
  KtDnetStreamRecord* find(uint32_t streamId) const;

  KtIAllocPool* m_pool;
  KtDnetChannel m_channel;
  const char* m_requestName = nullptr;
  uint8_t m_attached = 0;
  KtVector<KtDnetStreamRecord*> m_streams;
  KtDnetConnection* m_connection = nullptr;
  KtMutex m_serviceLock;  // taken before m_streamLock
  KtMutex m_streamLock;
  StreamCallback m_onStream;
};
