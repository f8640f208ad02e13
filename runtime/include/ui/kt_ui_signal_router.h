// UI nodes talk only through named signals. The router holds the links by which wiring reaches
// nodes by id (before or after they exist), the ring of signals queued between frames with its
// dispatch, the pools the wiring records come from, and the element sets of node and elements.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_hashed_name.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_fixed_block_pool.h"

#include <cstdint>

class KtIUIServices;
class KtUIElementBase;
class KtUIElementSet;
class KtUINodeBase;
class KtUISignalRouter;
struct KtUINodeRecord;

// Where wiring meets a node id. Counted once for the registered node and once per connection.
struct KtUINodeLink {
  KtUINodeBase* node;  // null while no node of the id is registered
  uint32_t id;
  int32_t useCount;
};

// One receiver of a signal: the pin the target reacts to, and optional attributes.
struct KtUIConnection {
  KtUINodeLink* target = nullptr;
  uint32_t toPin = 0;
  uint32_t toObject = 0;
  uint8_t* attributes = nullptr;  // a KtUIAttributeBlock, or null

  // A connection on the stack, for calling a node's handleSignal directly.
  void setTarget(uint32_t object, uint32_t pin) {
    toObject = object;
    toPin = pin;
  }
  // Reaches the target's node, or nothing while the link holds none.
  void deliver(KtUINodeBase* sender, KtUINodeBase* source, uint32_t hash);
};

// A signal (event) a node emits, or a pin (command) it relays, with its connections.
class KtUISignalEntry {
public:
  KtUISignalEntry(KtUISignalRouter* router, uint32_t hash);
  // Returns every connection (and its attributes) to the router's pools.
  virtual ~KtUISignalEntry();
  KtUISignalEntry(const KtUISignalEntry&) = delete;
  KtUISignalEntry& operator=(const KtUISignalEntry&) = delete;
  virtual bool isEvent() const = 0;

  // Reads the hash under key and the "signals" list. A missing key stops with the read's code
  // (recorded), keeping what was read.
  [[nodiscard]] KtErrorCode load(const KtUINodeRecord& record, const char* key);
  // Serves every connection, the count read again after each: a receiver may add connections.
  void deliver(KtUINodeBase* sender, KtUINodeBase* source);
  // A new connection without attributes; null (12 recorded) when no room.
  KtUIConnection* addConnection();

  uint32_t getHash() const { return m_hash; }
  KtVector<KtUIConnection*>& connections() { return m_connections; }

private:
  KtUISignalRouter* m_router;
  KtVector<KtUIConnection*> m_connections;
  uint32_t m_hash;
};

class KtUIEventEntry final : public KtUISignalEntry {
public:
  using KtUISignalEntry::KtUISignalEntry;
  bool isEvent() const override { return true; }
};

class KtUICommandEntry final : public KtUISignalEntry {
public:
  using KtUISignalEntry::KtUISignalEntry;
  bool isEvent() const override { return false; }
};

// A node's commands or events, in package order; entries come from the table's pool.
struct KtUISignalTable {
  KtIAllocPool* pool;
  KtVector<KtUISignalEntry*> entries;

  KtUISignalTable(KtIAllocPool* entryPool, KtIAllocPool* allocator) : pool(entryPool), entries(allocator) {}
  // The first entry of hash, or null.
  KtUISignalEntry* find(uint32_t hash);
};

struct KtUISignalQueueItem {
  KtUINodeBase* sender;
  KtUIEventEntry* entry;  // null when the sender has no event entry for the signal
  uint32_t hash;
};

class KtUISignalRouter {
public:
  static constexpr uint32_t kQueueCapacity = 4000;
  static constexpr uint32_t kListenerCount = 8;
  // Nested deliveries beyond this are dropped (logged): wiring may form cycles.
  static constexpr uint32_t kMaxDeliveryDepth = 64;
  static constexpr uint32_t kMaxMapEntries = 0xFFFF;
  // Sees every signal before its connections; true keeps it from them.
  using Listener = KtDelegate<bool(KtUINodeBase* sender, KtUIEventEntry* entry, uint32_t hash)>;
  struct PoolSizes {
    uint32_t events = 16100;
    uint32_t commands = 4850;
    uint32_t connections = 27200;
  };

  // Everything, the pools' areas included, comes from the provider's UI pool. A pool whose
  // area could not be had serves from the UI pool directly.
  explicit KtUISignalRouter(KtIUIServices* provider) : KtUISignalRouter(provider, PoolSizes{}) {}
  KtUISignalRouter(KtIUIServices* provider, const PoolSizes& sizes);
  // Frees the links and sets still listed; nodes release their tables before the router goes.
  ~KtUISignalRouter();
  KtUISignalRouter(const KtUISignalRouter&) = delete;
  KtUISignalRouter& operator=(const KtUISignalRouter&) = delete;
  // Whether the queue could be had: without it every emission is refused.
  bool isReady() const { return m_queue != nullptr; }

  // The record's "commands" / "events" lists into a new table (left null when empty). Always 0:
  // a bad entry or connection is reported and kept as far as it was read.
  [[nodiscard]] KtErrorCode loadCommands(const KtUINodeRecord& record, KtUISignalTable*& table);
  [[nodiscard]] KtErrorCode loadEvents(const KtUINodeRecord& record, KtUISignalTable*& table);
  // Returns the table's links, entries and connections; the pointer becomes null.
  void releaseCommands(KtUISignalTable*& table) { releaseTable(table); }
  void releaseEvents(KtUISignalTable*& table) { releaseTable(table); }

  // The node's link now holds it (a later node of the same id replaces an earlier one).
  void registerNode(KtUINodeBase* node);
  // Forgets the node: its link (freed when unused) and every queued signal it sent.
  void unregisterNode(KtUINodeBase* node);
  // The link of id, made on first use, its count raised; null (reported) when no memory.
  KtUINodeLink* acquireLink(uint32_t id);
  void releaseLink(uint32_t id);
  KtUINodeLink* findLink(uint32_t id);

  // Wires sender's signal to target's pin at run time, after the package's connections.
  [[nodiscard]] KtErrorCode connect(KtUINodeBase* sender, const KtHashedName& signal, KtUINodeBase* target,
                                    const KtHashedName& pin);
  // Queued between frames; delivered at once, depth first, while dispatching. 28 (logged once
  // per frame) when the ring is full: the newest signal is refused, the pending ones kept.
  [[nodiscard]] KtErrorCode emit(KtUINodeBase* sender, uint32_t hash);
  // Delivers everything queued, in order; once per UI update. A call from inside a delivery
  // does nothing.
  void dispatch();
  // An empty listener clears the slot. 34 for a slot past the last.
  [[nodiscard]] KtErrorCode setListener(uint32_t slot, const Listener& listener);
  uint32_t getPendingCount() const;
  uint32_t getWriteIndex() const { return m_write; }
  bool isDispatching() const { return m_dispatching; }

  // Element sets, keyed by element id; a set lives while any node or element uses it.
  KtUIElementSet* addElement(KtUIElementBase* element, uint32_t elementId);
  void removeElement(KtUIElementBase* element);
  KtUIElementSet* findElementSet(uint32_t elementId);
  KtUIElementSet* acquireElementSet(uint32_t elementId, KtUINodeBase* node);
  void releaseElementSet(uint32_t elementId);

  uint32_t getLinkCount() const { return m_links.count(); }
  uint32_t getElementSetCount() const { return m_sets.count(); }
  KtFixedBlockPool& eventPool() { return m_eventPool; }
  KtFixedBlockPool& commandPool() { return m_commandPool; }
  KtFixedBlockPool& connectionPool() { return m_connectionPool; }
  KtIUIServices* getProvider() const { return m_provider; }
  KtIAllocPool* getAllocator() const;

private:
  friend class KtUISignalEntry;
  [[nodiscard]] KtErrorCode loadTable(const KtUINodeRecord& record, const char* list, const char* key, bool events,
                                      KtUISignalTable*& table);
  KtUISignalTable* makeTable(bool events);
  KtUISignalEntry* makeEntry(bool events, uint32_t hash);
  void destroyEntry(KtUISignalTable& table, KtUISignalEntry* entry);
  void releaseTable(KtUISignalTable*& table);
  void freeLinkIfUnused(KtUINodeLink* link);
  void freeElementSetIfUnused(KtUIElementSet* set);
  KtUIElementSet* findOrMakeSet(uint32_t elementId);
  // Calls the listeners with the signal; whether any answered true.
  bool callListeners(KtUINodeBase* sender, KtUIEventEntry* entry, uint32_t hash);
  // Guards the nesting of deliveries; false (logged once) when too deep.
  bool enterDelivery();
  void leaveDelivery() { --m_depth; }

  KtIUIServices* m_provider;
  KtFixedBlockPool m_eventPool;
  KtFixedBlockPool m_commandPool;
  KtFixedBlockPool m_connectionPool;
  KtHashMap<uint32_t, KtUINodeLink*> m_links;
  KtHashMap<uint32_t, KtUIElementSet*> m_sets;
  KtUISignalQueueItem* m_queue = nullptr;
  Listener m_listeners[kListenerCount];
  uint32_t m_read = 0;
  uint32_t m_write = 0;
  uint32_t m_depth = 0;
  bool m_dispatching = false;
  bool m_overflowReported = false;
  bool m_depthReported = false;
};
