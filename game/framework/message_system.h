// The game's named-event bus: a post calls every subscriber of the event's name at once, on
// the posting thread, lowest priority value first. One bus per process; no lock.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class KtIAllocPool;

// The event as posted: this header, then the poster's payload (usually on its stack).
struct MessageRecord {
  uint32_t hash = 0;  // djb2 of the event name, written by post
  uint32_t size = 0;  // bytes including this header, written by post
};

// A subscription record embedded in its owner; the bus never allocates one.
class MessageDelegate {
public:
  using Callback = KtDelegate<void(MessageRecord*)>;
  static constexpr uint16_t kLowestPriority = 0xFFFF;

  MessageDelegate() = default;
  MessageDelegate(const Callback& callback, uint16_t priority = kLowestPriority)
      : priority(priority), callback(callback) {}
  // Unsubscribes (by the stored hash) while the bus still exists.
  ~MessageDelegate();
  MessageDelegate(const MessageDelegate&) = delete;
  MessageDelegate& operator=(const MessageDelegate&) = delete;

  const char* name = nullptr;  // as last subscribed
  uint32_t hash = 0;           // 0 when never subscribed
  uint16_t priority = kLowestPriority;
  Callback callback;
};

class MessageSystem {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr uint32_t kMaxEvents = 0xFFFF;

  // Takes its map and lists from pool and becomes the process's bus.
  explicit MessageSystem(KtIAllocPool* pool);
  // Frees every list and the map; delegates still subscribed then find no bus.
  virtual ~MessageSystem();
  MessageSystem(const MessageSystem&) = delete;
  MessageSystem& operator=(const MessageSystem&) = delete;

  static MessageSystem* get();
  // djb2 with every character taken as a signed byte.
  static uint32_t hashName(const char* name);

  // Writes name and hash into the delegate and files it before the first delegate of equal or
  // higher priority value. 0; 12 when a list cannot grow; 28 for a new name past 65,535 names.
  [[nodiscard]] KtErrorCode subscribe(const char* name, MessageDelegate* delegate);
  // Removes the delegate from the list of hash; nothing when it is not there. The delegate's
  // name and hash are left as they were.
  void unsubscribe(uint32_t hash, MessageDelegate* delegate);
  // Fills the record's header and dispatches it; returns once every subscriber has run.
  void post(MessageRecord* record, const char* name, uint32_t size);
  // A post may nest inside a subscriber's call. A dispatch calls the delegates subscribed
  // before it began, in order, skipping any unsubscribed before its turn; removals made during
  // a dispatch free their nodes (and an emptied event) when the outermost dispatch ends.
  void dispatch(MessageRecord* record);

  uint32_t getEventCount() const { return m_subscribers.count(); }
  // The delegates of an event, counted in call order; 0 for an unknown event.
  uint32_t getSubscriberCount(uint32_t hash);

private:
  struct Entry {
    MessageDelegate* delegate;  // null once removed during a dispatch
    uint64_t since;             // the dispatch serial current when it was subscribed
  };
  using List = KtPooledList<Entry>;

  List* createList(uint32_t hash, KtErrorCode& code);
  void destroyList(uint32_t hash, List* list);
  // Frees the nodes that dispatches marked removed, and the lists left empty.
  void sweep();

  KtIAllocPool* m_pool;
  KtHashMap<uint32_t, List*> m_subscribers;
  uint64_t m_serial = 0;
  uint32_t m_depth = 0;
  bool m_sweepPending = false;
};
