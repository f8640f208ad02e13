// The host-link pump shared by the property and particle live editors.
#include "devtools/kt_live_edit_link.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_dnet_connection.h"
#include "devtools/kt_dnet_queue.h"

#include <cstring>

namespace {
// A queue whose byte block could not be allocated still exists, but with a capacity of 0. That is
// a failure if bytes were asked for; with a requested size of 0 it is the expected state.
bool queueWhole(KtDnetQueue* queue, uint32_t size) {
  return queue != nullptr && (size == 0 || queue->getStorage().getCapacity() != 0);
}
} // namespace

KtLiveEditLink::~KtLiveEditLink() { close(); }

// A null connection is allowed: the link then has its log and buffer but no channel, and open
// returns 0. A non-null m_log marks the link as open, which is why a second open is refused. The
// failures after that check go through close, which clears m_log, so open can be tried again.
KtErrorCode KtLiveEditLink::open(KtIAllocPool* pool, KtDnetConnection* connection, const Setup& setup) {
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "%s: no pool", setup.logName);
  KT_FAIL_IF(m_log != nullptr, KtErr::kAlreadyStarted, "%s: opened twice", setup.logName);
  m_setup = setup;
  m_pool = pool;
  m_connection = connection;
  m_log = ktPoolNew<KtLog>(pool, false);
  m_receiveBuffer = static_cast<uint8_t*>(pool->allocateAligned(setup.bufferSize, 1));
  if (connection != nullptr && m_log != nullptr && m_receiveBuffer != nullptr) {
    m_channel = ktPoolNew<KtDnetChannel>(pool, setup.channelName, pool, setup.maxMsgTypes, setup.sendQueueSize,
                                         setup.recvQueueSize, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // The channel survives refusals of its own parts; a link without them would never carry a message.
  const bool channelWhole = m_channel != nullptr && m_channel->getMessageAllocator() != nullptr &&
                            queueWhole(m_channel->getSendQueue(), setup.sendQueueSize) &&
                            queueWhole(m_channel->getReceiveQueue(), setup.recvQueueSize);
  if (m_log == nullptr || m_receiveBuffer == nullptr || (connection != nullptr && !channelWhole)) {
    close();
    return KT_FAIL(KtErr::kNoMemory, "%s: no room for the log, buffer or channel", setup.logName);
  }
  (void)m_log->open(setup.logName);  // the log only reports
  if (m_channel == nullptr) return 0;
  if (KtErrorCode code = connection->registerChannel(m_channel)) {
    close();
    return KT_FAIL(code, "%s: the link refused channel %s", setup.logName, setup.channelName);
  }
  for (uint32_t i = 0; i < setup.requestCount; ++i) {
    if (KtErrorCode code = m_channel->subscribe(KtDnetHeader(setup.requestNames[i], ""))) {
      close();
      return KT_FAIL(code, "%s: cannot subscribe %s", setup.logName, setup.requestNames[i]);
    }
  }
  return 0;
}

// Also called by open on a half-built link, so some of the pointers may still be null. The channel
// is unregistered before it is deleted so that the connection is not left with a pointer to freed
// memory.
void KtLiveEditLink::close() {
  if (m_log != nullptr) (void)m_log->close();  // the log only reports
  if (m_channel != nullptr) {
    // tear-down: the channel goes either way
    if (m_connection != nullptr) (void)m_connection->unregisterChannel(m_channel);
    ktPoolDelete(m_pool, m_channel);
  }
  ktPoolFree(m_pool, m_receiveBuffer);
  ktPoolDelete(m_pool, m_log);
  m_channel = nullptr;
  m_receiveBuffer = nullptr;
  m_log = nullptr;
  m_connected = 0;
}

// Null when the link was opened without a connection, so callers have to check.
ProtobufCAllocator* KtLiveEditLink::allocator() const {
  return m_channel != nullptr ? m_channel->getMessageAllocator() : nullptr;
}

// Acts on changes of the connection state. The first call that sees the connection up just logs
// it, and requests are pumped from the next call on. After a drop, the same step is taken again on
// reconnection.
void KtLiveEditLink::update(const Handler& handler) {
  if (m_log == nullptr) return;
  if (m_connection != nullptr && m_connection->getState() == kKtDnetConnected) {
    if (m_connected) {
      pump(handler);
    } else {
      m_connected = 1;
      (void)m_log->print(m_setup.logChannel, "Client connected\n");  // the log only reports
    }
  } else if (m_connected) {
    (void)m_log->print(m_setup.logChannel, "Client disconnected\n");  // the log only reports
    m_connected = 0;
  }
}

// Handles what is waiting, one message at a time. The handler gets the index into requestNames,
// the header and the size; the bytes themselves are in m_receiveBuffer, where the next message
// overwrites them.
void KtLiveEditLink::pump(const Handler& handler) {
  if (m_channel == nullptr || m_channel->getReceiveQueue() == nullptr) return;
  KtDnetQueue* queue = m_channel->getReceiveQueue();
  while (m_channel->poll() == 0) {
    KtDnetHeader header;
    header.reset();
    KtDnetBuffer buffer;
    buffer.data = m_receiveBuffer;
    // Set afresh for each message, because pop replaces it with the message's size.
    buffer.size = m_setup.bufferSize;
    // a request longer than the buffer is taken out and dropped, never half-read
    const KtErrorCode code = queue->pop(header, buffer, KtDnetQueue::kPopDropTooLarge);
    if (code == KtErr::kBufferTooSmall) {
      KtLog::warning("LIVEEDIT", "%s: dropped %s of %u bytes (buffer %u)", m_setup.logName, header.name, buffer.size,
                     m_setup.bufferSize);
      // The record has already left the queue, so the loop moves on and cannot meet it again.
      continue;
    }
    if (code != 0) break;
    // The first matching name wins, and a message that matches none is dropped without a report.
    for (uint32_t i = 0; i < m_setup.requestCount; ++i) {
      if (strcmp(header.name, m_setup.requestNames[i]) == 0) {
        handler(i, header, buffer.size);
        break;
      }
    }
  }
}

KtErrorCode KtLiveEditLink::reply(const char* name, const char* peer, const void* data, uint32_t size) {
  KT_FAIL_IF(m_channel == nullptr, KtErr::kMissingObject, "%s: no channel for %s", m_setup.logName, name);
  return m_channel->send(KtDnetHeader(name, peer), data, size, 1);
}
