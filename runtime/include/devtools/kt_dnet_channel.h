// A tool's endpoint on the host link: a name, the message names it accepts, a send and a
// receive queue, and the listen/ready exchange that every channel answers by itself.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_waitable.h"
#include "base/time/kt_timer.h"
#include "devtools/kt_dnet_header.h"

#include <cstdint>

class KtIAllocPool;
class KtDnetQueue;
struct ProtobufCAllocator;

class KtDnetChannel : public KtWaitable {
public:
  // Constructed in memory the caller took from pool; every allocation of the channel comes
  // from pool too. The five names may each be null. A channel with a ready name sends the
  // ready announcement at once.
  KtDnetChannel(const char* name, KtIAllocPool* pool, uint32_t namesCapacity, uint32_t sendQueueSize,
                uint32_t recvQueueSize, const char* readyName, const char* readyQueryName, const char* readyReplyName,
                const char* listenQueryName, const char* listenReplyName);
  ~KtDnetChannel() override;

  // The waitable side is the receive queue's ready signal.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  [[nodiscard]] KtErrorCode poll() override;
  void getWaitHandle(KtWaitHandle& out) const override;
  bool isWaitHandle(const KtWaitHandle& other) const override;

  // blocking 1 repeats a push the full queue refused until it is accepted.
  [[nodiscard]] virtual KtErrorCode sendBuffer(const KtDnetHeader& header, const KtDnetBuffer& buffer, int blocking);
  [[nodiscard]] virtual KtErrorCode send(const KtDnetHeader& header, const void* data, uint32_t size, int blocking);
  // buffer.size / size: the capacity on entry, the received length on return.
  [[nodiscard]] virtual KtErrorCode receiveBuffer(KtDnetHeader& header, KtDnetBuffer& buffer);
  [[nodiscard]] virtual KtErrorCode receive(KtDnetHeader& header, void* data, uint32_t& size);
  virtual KtDnetQueue* getSendQueue() { return m_sendQueue; }
  // The connection's entry for an incoming message: listen and ready requests are answered
  // here (replies never wait for room: 84 when the send queue is full), everything else goes
  // to the receive queue.
  [[nodiscard]] virtual KtErrorCode deliver(const KtDnetHeader& header, const KtDnetBuffer& buffer);
  virtual void clearReceived();

  // 37 when the name is present, 12 at the list's maximum (namesCapacity + 2).
  [[nodiscard]] KtErrorCode subscribe(const KtDnetHeader& header);
  // 2 when the name is not present.
  [[nodiscard]] KtErrorCode unsubscribe(const KtDnetHeader& header);
  // Whether a message of this name is accepted (peers do not count).
  bool isSubscribed(const KtDnetHeader& header);
  // 1 during the channel's first second, afterwards 1 only while a host listens.
  int isListened();

  const char* getName() const { return m_name; }
  ProtobufCAllocator* getMessageAllocator() { return m_messageAllocator; }
  KtDnetQueue* getReceiveQueue() { return m_receiveQueue; }
  int32_t getListeners();
  // Started at construction and never paused; isListened reads it.
  KtTimer& getAge() { return m_age; }

private:
  // Index of the subscription equal to header, or -1; the caller holds m_lock.
  int32_t findSubscription(const KtDnetHeader& header) const;
  [[nodiscard]] KtErrorCode answerListen(const KtDnetHeader& header, const KtDnetBuffer& buffer);
  [[nodiscard]] KtErrorCode sendReady(const char* name, const char* peer, int blocking);
  KtDnetQueue* makeQueue(uint32_t size);
  void destroyQueue(KtDnetQueue* queue);

  char m_name[KtDnetHeader::kNameSize] = {};
  KtIAllocPool* m_pool;
  ProtobufCAllocator* m_messageAllocator = nullptr;
  KtVector<KtDnetHeader> m_subscriptions;  // capacity and maximum namesCapacity + 2
  KtMutex m_lock;
  const char* m_readyName;
  const char* m_readyQueryName;
  const char* m_readyReplyName;
  const char* m_listenQueryName;
  const char* m_listenReplyName;
  int32_t m_listeners = 0;
  KtDnetQueue* m_sendQueue = nullptr;
  KtDnetQueue* m_receiveQueue = nullptr;
  KtTimer m_age;
};
