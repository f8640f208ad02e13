// Live editing of registered properties from a host tool: "q.edit.changed" writes one property,
// "q.edit.get" reads several, each answered to its requester over the "LiveEditMsgs" channel.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "devtools/kt_live_edit_link.h"

#include <cstdint>

class KtDnetConnection;
class KtIAllocPool;
class KtPropertyStore;

// The link settings the owner reads from "LiveEdit." keys; no connection leaves it without a channel.
struct KtLiveEditSettings {
  KtDnetConnection* connection = nullptr;
  uint32_t maxMsgTypes = 8;
  uint32_t sendBufferSize = 0x40000;
  uint32_t recvBufferSize = 0x20000;
};

class KtLiveEditManager {
public:
  static constexpr uint32_t kBufferSize = 4096;  // receive, send and value areas each

  KtLiveEditManager() = default;
  ~KtLiveEditManager();
  KtLiveEditManager(const KtLiveEditManager&) = delete;
  KtLiveEditManager& operator=(const KtLiveEditManager&) = delete;

  // Takes the log and buffers from pool; with a connection also the channel. 12 when the pool
  // refuses (nothing is kept), the link's code when it refuses the channel.
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* pool, KtDnetConnection* connection, uint32_t maxMsgTypes,
                                       uint32_t sendBufferSize, uint32_t recvBufferSize, KtPropertyStore* store);
  // Once a frame: follows the link's state and answers the waiting requests.
  void update();
  void shutdown();

  bool isInitialised() const { return m_initialised != 0; }
  bool isConnected() const { return m_link.isConnected(); }
  KtDnetChannel* getChannel() const { return m_link.channel(); }

private:
  void dispatch(uint32_t request, const KtDnetHeader& header, uint32_t length);
  void handleChanged(const KtDnetHeader& header, uint32_t length);
  void handleGet(const KtDnetHeader& header, uint32_t length);
  // Writes one property from its variant; the code that decides the reply.
  KtErrorCode applyChange(const char* address, uint32_t typeCode, const uint8_t* bytes, uint32_t size);
  void replyStatus(const char* name, const char* peer, int32_t status);

  KtIAllocPool* m_pool = nullptr;
  KtLiveEditLink m_link;
  uint8_t* m_sendBuffer = nullptr;
  uint8_t* m_valueBuffer = nullptr;
  uint8_t m_initialised = 0;
  KtPropertyStore* m_store = nullptr;
  KtMutex m_lock;
};
