// The host-link side shared by the live editors: a log, a request channel with its receive
// buffer, the connected/disconnected bookkeeping and the per-frame pump of waiting requests.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtDnetChannel;
class KtDnetConnection;
class KtIAllocPool;
class KtLog;
struct KtDnetHeader;
struct ProtobufCAllocator;

class KtLiveEditLink {
public:
  struct Setup {
    const char* logName = "";      // the log object's name
    const char* logChannel = "";   // channel of the connected/disconnected lines
    const char* channelName = "";  // the host-link channel
    const char* const* requestNames = nullptr;
    uint32_t requestCount = 0;
    uint32_t maxMsgTypes = 8;
    uint32_t sendQueueSize = 0;
    uint32_t recvQueueSize = 0;
    uint32_t bufferSize = 4096;  // the receive buffer; longer requests are dropped
  };
  // (index of the request name, header, received length): the payload is in receiveBuffer().
  using Handler = KtDelegate<void(uint32_t, const KtDnetHeader&, uint32_t)>;

  KtLiveEditLink() = default;
  ~KtLiveEditLink();
  KtLiveEditLink(const KtLiveEditLink&) = delete;
  KtLiveEditLink& operator=(const KtLiveEditLink&) = delete;

  // Opens the log and takes the receive buffer; with a connection also builds, registers and
  // subscribes the channel. 12 when the pool refuses (what was taken is given back).
  [[nodiscard]] KtErrorCode open(KtIAllocPool* pool, KtDnetConnection* connection, const Setup& setup);
  // One frame: the frame that first sees the link connected only logs it; later connected
  // frames hand every waiting request of a subscribed name to handler, in arrival order.
  void update(const Handler& handler);
  // Unregisters and destroys the channel, gives back the buffer and closes the log.
  void close();

  // Sends a packed reply with blocking 1; 14 without a channel.
  [[nodiscard]] KtErrorCode reply(const char* name, const char* peer, const void* data, uint32_t size);

  bool isOpen() const { return m_log != nullptr; }
  bool isConnected() const { return m_connected != 0; }
  KtDnetChannel* channel() const { return m_channel; }
  ProtobufCAllocator* allocator() const;
  uint8_t* receiveBuffer() const { return m_receiveBuffer; }
  uint32_t bufferSize() const { return m_setup.bufferSize; }
  KtLog* log() const { return m_log; }
  KtIAllocPool* pool() const { return m_pool; }

private:
  void pump(const Handler& handler);

  Setup m_setup;
  KtIAllocPool* m_pool = nullptr;
  KtLog* m_log = nullptr;
  KtDnetConnection* m_connection = nullptr;
  KtDnetChannel* m_channel = nullptr;
  uint8_t* m_receiveBuffer = nullptr;
  uint8_t m_connected = 0;
};
