// Host-link channels: subscriptions, the queues, and the listen and ready protocol.
#include "devtools/kt_dnet_channel.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "devtools/kt_dnet_queue.h"
#include "devtools/proto/general.pb-c.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// protobuf-c places structs with 64-bit fields in what it allocates, so blocks are aligned
// for any type rather than byte-aligned.
constexpr uint32_t kMessageAlign = alignof(std::max_align_t);

// The pool takes 32-bit sizes, so a larger request is refused here before the cast could shorten
// it. protobuf-c treats the null as a failed allocation, and unpacking then returns null.
void* allocateMessage(void* pool, size_t size) {
  if (size > 0xFFFFFFFFu) return nullptr;
  return static_cast<KtIAllocPool*>(pool)->allocateAligned(static_cast<uint32_t>(size), kMessageAlign);
}

void freeMessage(void* pool, void* block) { ktPoolFree(static_cast<KtIAllocPool*>(pool), block); }

// Replies are sent from deliver, on the transport's own thread, which is the thread that
// drains the send queue: a blocking send there would spin forever once a host floods the
// channel with requests. A reply that finds the queue full is dropped with 84 instead.
constexpr int kReplyBlocking = 0;

} // namespace

// Failed allocations leave null members, and the methods that need them report kMissingObject. The
// subscription list gets two places beyond namesCapacity for the link states subscribed below: the
// trace channel passes 4 and so reserves 6. The send queue must exist before the closing
// sendReady, which queues its message there.
KtDnetChannel::KtDnetChannel(const char* name, KtIAllocPool* pool, uint32_t namesCapacity, uint32_t sendQueueSize,
                             uint32_t recvQueueSize, const char* readyName, const char* readyQueryName,
                             const char* readyReplyName, const char* listenQueryName, const char* listenReplyName)
    : m_pool(pool), m_subscriptions(pool), m_readyName(readyName), m_readyQueryName(readyQueryName), m_readyReplyName(readyReplyName),
      m_listenQueryName(listenQueryName), m_listenReplyName(listenReplyName) {
  KtString::copyBounded(m_name, name ? name : "", sizeof(m_name));
  m_messageAllocator =
      static_cast<ProtobufCAllocator*>(m_pool->allocateAligned(sizeof(ProtobufCAllocator), alignof(ProtobufCAllocator)));
  m_subscriptions.setAlignment(4);
  // the vector grows on demand if this up-front reserve fails
  (void)m_subscriptions.setCapacity(namesCapacity + 2, namesCapacity + 2);
  m_sendQueue = makeQueue(sendQueueSize);
  m_receiveQueue = makeQueue(recvQueueSize);
  // Starts the one-second period during which isListened answers 1 without any listener.
  m_age.reset();
  // Without the allocator, listen requests are the part that fails; the queues do not use it.
  if (m_messageAllocator) {
    m_messageAllocator->alloc = allocateMessage;
    m_messageAllocator->free = freeMessage;
    m_messageAllocator->allocator_data = m_pool;
  }
  // the state messages are a courtesy; the channel works without them
  (void)subscribe(KtDnetHeader::forState(kKtDnetConnected));
  (void)subscribe(KtDnetHeader::forState(kKtDnetWaiting));  // a courtesy too
  // the tool asks again if it misses the ready message
  if (m_readyName) (void)sendReady(m_readyName, "", 1);
}

// Everything freed here came from m_pool, so the pool must outlive the channel.
KtDnetChannel::~KtDnetChannel() {
  destroyQueue(m_receiveQueue);
  destroyQueue(m_sendQueue);
  ktPoolFree(m_pool, m_messageAllocator);
}

KtDnetQueue* KtDnetChannel::makeQueue(uint32_t size) {
  void* memory = m_pool->allocateAligned(sizeof(KtDnetQueue), alignof(KtDnetQueue));
  return memory ? new (memory) KtDnetQueue(m_pool, size) : nullptr;
}

void KtDnetChannel::destroyQueue(KtDnetQueue* queue) {
  if (!queue) return;
  queue->~KtDnetQueue();
  ktPoolFree(m_pool, queue);
}

// Waiting on a channel means waiting on its receive queue. poll and the wait-handle methods
// forward in the same way and fall back to the base class when there is no queue.
KtErrorCode KtDnetChannel::wait(uint32_t timeoutMs) {
  return m_receiveQueue ? m_receiveQueue->wait(timeoutMs) : KtWaitable::wait(timeoutMs);
}

KtErrorCode KtDnetChannel::poll() { return m_receiveQueue ? m_receiveQueue->poll() : KtWaitable::poll(); }

void KtDnetChannel::getWaitHandle(KtWaitHandle& out) const {
  if (m_receiveQueue) m_receiveQueue->getWaitHandle(out);
  else KtWaitable::getWaitHandle(out);
}

bool KtDnetChannel::isWaitHandle(const KtWaitHandle& other) const {
  return m_receiveQueue ? m_receiveQueue->isWaitHandle(other) : KtWaitable::isWaitHandle(other);
}

// Takes no lock, so callers hold m_lock. Headers compare equal by name alone, so the same name
// with two different peers is one subscription.
int32_t KtDnetChannel::findSubscription(const KtDnetHeader& header) const {
  for (uint32_t i = 0; i < m_subscriptions.count(); ++i)
    if (m_subscriptions[i] == header) return static_cast<int32_t>(i);
  return -1;
}

// Search and append happen under one lock, so two threads cannot both add the same name.
KtErrorCode KtDnetChannel::subscribe(const KtDnetHeader& header) {
  KtMutexLock hold(m_lock);
  if (findSubscription(header) >= 0) return KtError::setLast(KtErr::kAlreadyStarted);
  // At the maximum the vector reports 12.
  return m_subscriptions.append(header);
}

KtErrorCode KtDnetChannel::unsubscribe(const KtDnetHeader& header) {
  KtMutexLock hold(m_lock);
  const int32_t index = findSubscription(header);
  if (index < 0) return KtError::setLast(KtErr::kNotFound);
  m_subscriptions.remove(static_cast<uint32_t>(index));
  return 0;
}

bool KtDnetChannel::isSubscribed(const KtDnetHeader& header) {
  KtMutexLock hold(m_lock);
  return findSubscription(header) >= 0;
}

// A new channel counts as listened to for its first second, so early output is queued before a
// host has asked to listen. With no listeners it answers 1 at 0.4 seconds and 0 at 1.5;
// KtDebugTTY::write relies on this.
int KtDnetChannel::isListened() {
  if (m_age.getElapsedSeconds() < 1.0) return 1;
  return getListeners() != 0 ? 1 : 0;
}

int32_t KtDnetChannel::getListeners() {
  KtMutexLock hold(m_lock);
  return m_listeners;
}

// Only kOverflow is retried, and only when blocking is exactly 1. The retry loop neither sleeps
// nor times out, so it ends when another thread drains the queue; the draining thread itself must
// pass 0.
KtErrorCode KtDnetChannel::sendBuffer(const KtDnetHeader& header, const KtDnetBuffer& buffer, int blocking) {
  if (!m_sendQueue) return KtError::setLast(KtErr::kMissingObject);
  KtErrorCode code = m_sendQueue->push(header, buffer);
  while (code == KtErr::kOverflow && blocking == 1) code = m_sendQueue->push(header, buffer);
  return code;
}

// The cast is needed because KtDnetBuffer has one non-const pointer for both sending and
// receiving.
KtErrorCode KtDnetChannel::send(const KtDnetHeader& header, const void* data, uint32_t size, int blocking) {
  KtDnetBuffer buffer;
  buffer.data = const_cast<void*>(data);
  buffer.size = size;
  return sendBuffer(header, buffer, blocking);
}

KtErrorCode KtDnetChannel::receiveBuffer(KtDnetHeader& header, KtDnetBuffer& buffer) {
  if (!m_receiveQueue) return KtError::setLast(KtErr::kMissingObject);
  return m_receiveQueue->pop(header, buffer, 0);
}

// On entry size is the room in data. On return it holds whatever the queue left in the buffer's
// size, on failure as well, so set it again before the next call.
KtErrorCode KtDnetChannel::receive(KtDnetHeader& header, void* data, uint32_t& size) {
  KtDnetBuffer buffer;
  buffer.data = data;
  buffer.size = size;
  const KtErrorCode code = receiveBuffer(header, buffer);
  size = buffer.size;
  return code;
}

void KtDnetChannel::clearReceived() {
  if (m_receiveQueue) m_receiveQueue->clear();
}

// Listen and ready queries are answered here and never enter the receive queue, so they do not
// wake a waiting reader. A null query name turns that part of the protocol off. On the trace
// channel q.tty.rdy is answered with r.tty.rdy to the peer that asked, while other names are
// queued. Subscriptions are not checked here.
KtErrorCode KtDnetChannel::deliver(const KtDnetHeader& header, const KtDnetBuffer& buffer) {
  if (m_listenQueryName && strcmp(header.name, m_listenQueryName) == 0) return answerListen(header, buffer);
  if (m_readyQueryName && strcmp(header.name, m_readyQueryName) == 0) {
    // The query is answered as far as the queue allows; the delivery itself succeeded.
    if (m_readyReplyName) (void)sendReady(m_readyReplyName, header.peer, kReplyBlocking);
    return 0;
  }
  if (!m_receiveQueue) return KtError::setLast(KtErr::kMissingObject);
  return m_receiveQueue->push(header, buffer);
}

// Updates the listener count first and replies afterwards, so a reply dropped by a full queue does
// not undo the change. A request that cannot be unpacked, or one with an unknown state, changes
// nothing and gets no reply.
KtErrorCode KtDnetChannel::answerListen(const KtDnetHeader& header, const KtDnetBuffer& buffer) {
  if (!m_messageAllocator) return KtError::setLast(KtErr::kMissingObject);
  Vosk__Proto__General__Listen* request = vosk__proto__general__listen__unpack(
      m_messageAllocator, buffer.size, static_cast<const uint8_t*>(buffer.data));
  if (!request) {
    KtLog::outputArgs("ENGINE", "DNET channel %s: malformed listen request (%u bytes) from '%s'", m_name, buffer.size,
                      header.peer);
    return KtError::setLast(KtErr::kUnsupportedVersion);
  }
  // Any number arrives here, so it is read as an integer, never as the enumeration.
  int32_t status = 0;
  static_assert(sizeof(request->listenstatus) == sizeof(status), "protobuf-c enums are 32-bit");
  memcpy(&status, &request->listenstatus, sizeof(status));
  // Freed as soon as the status is copied, so none of the returns below has to do it. It must be
  // the same allocator that unpacked the request.
  vosk__proto__general__listen__free_unpacked(request, m_messageAllocator);
  {
    // The lock covers the count alone and is released before the reply is sent.
    KtMutexLock hold(m_lock);
    if (status == VOSK__PROTO__GENERAL__LISTEN__STATE__IGNORING) {
      // Surplus ignoring requests do not take the count below zero: listening, ignoring, ignoring
      // gives 1, 0, 0.
      if (m_listeners > 0) --m_listeners;
    } else if (status == VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING) {
      ++m_listeners;
    } else {
      KtLog::outputArgs("ENGINE", "DNET channel %s: listen state %d is neither listening nor ignoring", m_name, status);
      return KtError::setLast(KtErr::kUnsupportedVersion);
    }
  }
  if (!m_listenReplyName) return 0;
  Vosk__Proto__General__ListenReply reply = VOSK__PROTO__GENERAL__LISTEN_REPLY__INIT;
  reply.status = VOSK__PROTO__GENERAL__LISTEN_REPLY__STATUS__OKAY;
  uint8_t packed[16];
  // The pack function is not told how large its target is, so this check is what keeps it within
  // the array.
  if (vosk__proto__general__listen_reply__get_packed_size(&reply) > sizeof(packed))
    return KtError::setLast(KtErr::kBufferTooSmall);
  const size_t length = vosk__proto__general__listen_reply__pack(&reply, packed);
  return send(KtDnetHeader(m_listenReplyName, header.peer), packed, static_cast<uint32_t>(length), kReplyBlocking);
}

// Used in two ways: the constructor announces the channel to no particular peer with blocking set,
// and deliver answers a query to its sender without blocking.
KtErrorCode KtDnetChannel::sendReady(const char* name, const char* peer, int blocking) {
  Vosk__Proto__General__Ready ready = VOSK__PROTO__GENERAL__READY__INIT;
  ready.readystatus = VOSK__PROTO__GENERAL__READY__STATE__READY;
  uint8_t packed[16];
  if (vosk__proto__general__ready__get_packed_size(&ready) > sizeof(packed)) return KtError::setLast(KtErr::kBufferTooSmall);
  const size_t length = vosk__proto__general__ready__pack(&ready, packed);
  return send(KtDnetHeader(name, peer), packed, static_cast<uint32_t>(length), blocking);
}
