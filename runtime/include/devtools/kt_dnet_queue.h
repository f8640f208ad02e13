// A host-link message queue: ring storage taken from a parent pool, a list of records and a
// manual-reset signal that is set while records wait. Without a transport it stores nothing.
#pragma once

#include "base/core/memory/kt_memory_cyclic.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"
#include "devtools/kt_dnet_header.h"

class KtDnetQueue : public KtWaitable {
public:
  // pop flag: a message larger than the buffer is taken out and dropped (55, header and
  // buffer.size tell what it was) rather than kept, so a reader with a fixed buffer moves on.
  static constexpr uint32_t kPopDropTooLarge = 1;

  // Takes size bytes from parentPool (alignment 1); a queue whose bytes could not be taken
  // has no room and refuses every stored push with 55.
  KtDnetQueue(KtIAllocPool* parentPool, uint32_t size);
  ~KtDnetQueue() override;

  // The waitable operations are those of the ready signal.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override { return m_ready.wait(timeoutMs); }
  [[nodiscard]] KtErrorCode poll() override { return m_ready.poll(); }
  void getWaitHandle(KtWaitHandle& out) const override { m_ready.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_ready.isWaitHandle(other); }

  // Without storing: answers 0 and keeps nothing. Storing: copies the message in and sets
  // the ready signal; 84 while the ring is too full (try again), 55 when the message could
  // never fit this queue.
  [[nodiscard]] virtual KtErrorCode push(const KtDnetHeader& header, const KtDnetBuffer& buffer);
  // Without storing, or with nothing queued: answers 2 and leaves header and buffer alone.
  // Storing: moves the oldest message out, buffer.size = its length; when buffer.size is too
  // small it answers 55 with buffer.size = the length needed and keeps the message queued
  // (unless flags hold kPopDropTooLarge).
  [[nodiscard]] virtual KtErrorCode pop(KtDnetHeader& header, KtDnetBuffer& buffer, uint32_t flags);
  virtual void clear();
  virtual int isEmpty();

  // The storing forms belong to a transport: a connection switches them on for the queues
  // of the channels it serves. Off at construction.
  void setStoring(bool storing) { m_storing = storing; }
  bool isStoring() const { return m_storing; }
  uint32_t getCount() const { return m_count; }
  KtIAllocPool& getStorage() { return m_storage; }

private:
  struct Record;
  KtDnetQueue(KtIAllocPool* parentPool, void* bytes, uint32_t size);
  static void* takeBytes(KtIAllocPool* parentPool, uint32_t size);
  void clearLocked();

  KtMemoryCyclic m_storage;
  KtIAllocPool* m_parentPool;
  KtMutex m_lock;
  KtSignal m_ready;
  Record* m_head = nullptr;
  Record* m_tail = nullptr;
  uint32_t m_count = 0;
  bool m_storing = false;
};
