// The wiring of UI nodes: signal tables read from node records, their entries and connections,
// and delivery along them.
#include "ui/kt_ui_signal_router.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"

#include <cstring>

namespace {
// The "attributes" object into a new block: each value's name hashed, its kind from its type.
KtErrorCode loadAttributes(const KtUINodeRecord& attributes, KtIUIServices* provider, uint8_t*& block) {
  // Building takes two passes over the record: hashes and kinds first, because the block is laid
  // out from them, then the values written into the finished block.
  const uint32_t count = KtUINodeRecord::countOf(attributes.dict);
  KtIAllocPool* pool = provider->getUIPool();
  // Sized by entries the package really holds (it was checked whole when bound).
  auto* keys = static_cast<uint32_t*>(count ? pool->allocateAligned(count * 5, 4) : nullptr);
  KT_FAIL_IF(count != 0 && keys == nullptr, KtErr::kNoMemory, "UI wiring: no room for %u attributes", count);
  // Each attribute has five bytes of scratch, a four-byte hash and a one-byte kind. With 3
  // attributes the hashes fill bytes 0 to 11 and the kinds bytes 12 to 14; hashes first keeps them
  // aligned.
  auto* kinds = reinterpret_cast<uint8_t*>(keys + count);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = "";
    uint32_t word = 0;
    (void)attributes.entryAt(i, name, word);
    keys[i] = KtHash::djb2(name);
    kinds[i] = static_cast<uint8_t>(KtUIAttributeBlock::kindOf(attributes.typeCodeOf(word)));
  }
  KtErrorCode code = KtUIAttributeBlock::build(block, provider, keys, kinds, count);
  // Entries begin 4 bytes into the block and follow the order of the keys, so this second pass
  // must visit the attributes in the same order as the first.
  uint8_t* entry = block != nullptr ? block + 4 : nullptr;
  for (uint32_t i = 0; code == 0 && i < count; ++i) {
    const char* name = "";
    uint32_t word = 0;
    (void)attributes.entryAt(i, name, word);
    const uint32_t size = KtUIAttributeBlock::sizeOf(kinds[i]);
    uint8_t value[64] = {};  // the largest kind, "mat4"
    // The buffer is new and zeroed on each pass, so nothing of the preceding attribute's value can
    // reach this one; a kind of size 0 copies nothing.
    if (size != 0) (void)attributes.dict.package->copyValue(word, value, sizeof(value));
    KtUIAttributeBlock::write(entry, value);
    // An entry takes 8 bytes besides its value: after a 64-byte first value the second entry
    // starts at 4 + 72 = 76.
    entry += 8 + size;
  }
  // Reached on success and on a failed build alike; the kinds go with the keys, being one
  // allocation.
  ktPoolFree(pool, keys);
  return code;
}

// The first failed read skips the others, and the connection keeps the fields read before it. The
// target is not set here: loadTable finds it from toObject once the whole table is read.
KtErrorCode loadConnection(const KtUINodeRecord& record, KtIUIServices* provider, KtUIConnection& connection) {
  KtUINodeRecord attributes;
  KtErrorCode code = record.readU32("to_pin", connection.toPin);
  if (code == 0) code = record.readU32("to_object", connection.toObject);
  if (code == 0) code = record.openRecord("attributes", attributes);
  KT_FAIL_IF(code != 0, code, "UI wiring: connection without to_pin, to_object or attributes");
  return loadAttributes(attributes, provider, connection.attributes);
}
} // namespace

// Both tests are needed: a connection may have no link, and a link may have no node at the moment.
// Either way the signal is dropped for this connection only.
void KtUIConnection::deliver(KtUINodeBase* sender, KtUINodeBase* source, uint32_t hash) {
  if (target != nullptr && target->node != nullptr) target->node->handleSignal(*this, sender, source, hash);
}

KtUISignalEntry::KtUISignalEntry(KtUISignalRouter* router, uint32_t hash)
    : m_router(router), m_connections(router->getAllocator()), m_hash(hash) {
  (void)m_connections.setCapacity(0, KtVector<KtUIConnection*>::kUnbounded);
}

// Frees the attribute block before the connection that points to it. Use counts of the links are
// not touched here, so releaseTable must have given them back first.
KtUISignalEntry::~KtUISignalEntry() {
  for (KtUIConnection* connection : m_connections) {
    KtUIAttributeBlock::release(connection->attributes, m_router->getProvider());
    (void)m_router->connectionPool().deallocate(connection);
  }
}

KtUIConnection* KtUISignalEntry::addConnection() {
  auto* connection = ktPoolNew<KtUIConnection>(&m_router->connectionPool());
  if (connection == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI wiring: no connection for signal 0x%08x", m_hash);
    return nullptr;
  }
  // A connection that did not get into the list would be missed by the destructor, so it goes back
  // to the pool here.
  if (m_connections.append(connection) != 0) {
    (void)m_router->connectionPool().deallocate(connection);
    (void)KT_FAIL(KtErr::kNoMemory, "UI wiring: no room for a connection of signal 0x%08x", m_hash);
    return nullptr;
  }
  return connection;
}

// key names the field that holds the hash, "command" or "event", and the value read replaces the 0
// given by loadTable. Loading stops at the first bad connection; those before it stay usable.
KtErrorCode KtUISignalEntry::load(const KtUINodeRecord& record, const char* key) {
  KtValuePackageSection signals;
  KtErrorCode code = record.readU32(key, m_hash);
  if (code == 0) code = record.openList("signals", signals);
  KT_FAIL_IF(code != 0, code, "UI wiring: %s entry without its hash or signals", key);
  for (uint32_t i = 0; i < KtUINodeRecord::countOf(signals); ++i) {
    KtUINodeRecord item;
    KtUIConnection* connection = addConnection();
    if (connection == nullptr) return KtErr::kNoMemory;
    // Kept whatever it read: a partial connection stays in the table.
    code = KtUINodeRecord::itemOf(signals, i, item);
    if (code != 0) return KT_FAIL(code, "UI wiring: signal %u of %s 0x%08x is not a record", i, key, m_hash);
    if ((code = loadConnection(item, m_router->getProvider(), *connection)) != 0) return code;
  }
  return 0;
}

void KtUISignalEntry::deliver(KtUINodeBase* sender, KtUINodeBase* source) {
  // A refused entry must return without leaveDelivery, which is owed only for an enterDelivery
  // that succeeded.
  if (!m_router->enterDelivery()) return;
  // The count is read again on every pass, so the loop follows the list if a handler changes its
  // length.
  for (uint32_t i = 0; i < m_connections.count(); ++i) m_connections[i]->deliver(sender, source, m_hash);
  m_router->leaveDelivery();
}

// Linear search; if two entries carry the same hash, the earlier one in the list is found.
KtUISignalEntry* KtUISignalTable::find(uint32_t hash) {
  for (KtUISignalEntry* entry : entries)
    if (entry->getHash() == hash) return entry;
  return nullptr;
}

KtUISignalTable* KtUISignalRouter::makeTable(bool events) {
  // The table comes from the router's allocator, its entries from the pool handed to it. makeEntry
  // must be called with the same flag, since destroyEntry returns entries to the table's pool.
  auto* table = ktPoolNew<KtUISignalTable>(getAllocator(), events ? &m_eventPool : &m_commandPool, getAllocator());
  if (table == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI wiring: no signal table");
    return nullptr;
  }
  (void)table->entries.setCapacity(0, KtVector<KtUISignalEntry*>::kUnbounded);
  return table;
}

KtUISignalEntry* KtUISignalRouter::makeEntry(bool events, uint32_t hash) {
  // The cast gives both branches a common type; without it the two entry classes would not fit one
  // conditional expression.
  KtUISignalEntry* entry = events ? static_cast<KtUISignalEntry*>(ktPoolNew<KtUIEventEntry>(&m_eventPool, this, hash))
                                  : ktPoolNew<KtUICommandEntry>(&m_commandPool, this, hash);
  if (entry == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "UI wiring: no %s entry", events ? "event" : "command");
  return entry;
}

void KtUISignalRouter::destroyEntry(KtUISignalTable& table, KtUISignalEntry* entry) {
  ktPoolDelete(table.pool, entry);
}

KtErrorCode KtUISignalRouter::loadCommands(const KtUINodeRecord& record, KtUISignalTable*& table) {
  return loadTable(record, "commands", "command", false, table);
}

KtErrorCode KtUISignalRouter::loadEvents(const KtUINodeRecord& record, KtUISignalTable*& table) {
  return loadTable(record, "events", "event", true, table);
}

// Every exit returns 0: a missing list, an empty one or a lack of memory leaves less wiring but
// does not fail the node.
KtErrorCode KtUISignalRouter::loadTable(const KtUINodeRecord& record, const char* list, const char* key, bool events,
                                        KtUISignalTable*& table) {
  KtValuePackageSection items = events ? record.eventList : record.commandList;
  if (items.section == nullptr && record.openList(list, items) != 0) return 0;
  if (KtUINodeRecord::countOf(items) == 0) return 0;
  // A table that is already there is added to; a new one is made only once the list is known to
  // have items.
  if (table == nullptr && (table = makeTable(events)) == nullptr) return 0;
  for (uint32_t i = 0; i < KtUINodeRecord::countOf(items); ++i) {
    KtUINodeRecord item;
    KtUISignalEntry* entry = makeEntry(events, 0);
    if (entry == nullptr) break;
    // The entry joins the table before it is loaded, so a partly read one already has an owner.
    if (table->entries.append(entry) != 0) {
      destroyEntry(*table, entry);
      (void)KT_FAIL(KtErr::kNoMemory, "UI wiring: no room for %s %u", key, i);
      break;
    }
    // A bad entry is reported and kept as far as it was read; the rest still load.
    if (KtUINodeRecord::itemOf(items, i, item) == 0) (void)entry->load(item, key);
  }
  // Links are sought after all entries are read. The null test keeps a connection wired by an
  // earlier call from taking a second use of its link.
  for (KtUISignalEntry* entry : table->entries)
    for (KtUIConnection* connection : entry->connections())
      if (connection->target == nullptr) connection->target = acquireLink(connection->toObject);
  return 0;
}

void KtUISignalRouter::releaseTable(KtUISignalTable*& table) {
  if (table == nullptr) return;
  // The queue is a ring: with m_read at kQueueCapacity - 1 and m_write at 1, the walk visits the
  // last slot, then slot 0.
  for (KtUISignalEntry* entry : table->entries) {
    // Queued signals of this entry are still dispatched, to the listeners only.
    for (uint32_t i = m_read; i != m_write; i = i + 1 == kQueueCapacity ? 0 : i + 1)
      if (m_queue[i].entry == entry) m_queue[i].entry = nullptr;
    for (KtUIConnection* connection : entry->connections()) {
      if (connection->target == nullptr) continue;  // its link was never had
      // The use is given back first, because freeLinkIfUnused goes by the count.
      --connection->target->useCount;
      freeLinkIfUnused(connection->target);
      connection->target = nullptr;
    }
    // Comes last, since the entry's destructor frees the connections just walked.
    destroyEntry(*table, entry);
  }
  ktPoolDelete(getAllocator(), table);
  table = nullptr;
}
