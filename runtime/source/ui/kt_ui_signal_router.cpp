// The signal router: node links, the queue and its dispatch, run-time connections.
#include "ui/kt_ui_signal_router.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_services.h"
#include "kt_ui_router_maps.h"


namespace {
constexpr uint32_t kInitialLinks = 9300;
constexpr uint32_t kInitialSets = 11000;

uint32_t nextIndex(uint32_t index) { return index + 1 == KtUISignalRouter::kQueueCapacity ? 0 : index + 1; }
} // namespace

KtUISignalRouter::KtUISignalRouter(KtIUIServices* provider, const PoolSizes& sizes)
    : m_provider(provider),
      m_eventPool(provider->getUIPool(), sizeof(KtUIEventEntry), sizes.events),
      m_commandPool(provider->getUIPool(), sizeof(KtUICommandEntry), sizes.commands),
      m_connectionPool(provider->getUIPool(), sizeof(KtUIConnection), sizes.connections),
      m_links(provider->getUIPool()),
      m_sets(provider->getUIPool()) {
  m_links.setMaxCount(kMaxMapEntries);
  m_sets.setMaxCount(kMaxMapEntries);
  // Reserved so that loading a game's UI does not grow the lists; a refusal only costs growth
  // later, but says the UI heap is smaller than the UI needs.
  if (m_links.nodes().setCapacity(kInitialLinks, KtVector<int>::kUnbounded) != 0)
    KtLog::outputArgs("UI", "UI signals: no room to reserve %u links; the map grows as needed\n", kInitialLinks);
  if (m_sets.nodes().setCapacity(kInitialSets, KtVector<int>::kUnbounded) != 0)
    KtLog::outputArgs("UI", "UI signals: no room to reserve %u element sets; the map grows as needed\n", kInitialSets);
  m_queue = static_cast<KtUISignalQueueItem*>(
      getAllocator()->allocateAligned(kQueueCapacity * sizeof(KtUISignalQueueItem), alignof(KtUISignalQueueItem)));
  if (m_queue == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI signals: no queue of %u items", kQueueCapacity);
    return;
  }
  // Left uncleared: only the items between read and write are ever looked at.
}

KtUISignalRouter::~KtUISignalRouter() {
  // Whatever nodes still hold is theirs to release; the router frees what only it holds.
  for (auto& pair : m_links) ktPoolFree(getAllocator(), pair.value);
  for (auto& pair : m_sets) ktPoolDelete(getAllocator(), pair.value);
  m_links.clear();
  m_sets.clear();
  ktPoolFree(getAllocator(), m_queue);
}

KtIAllocPool* KtUISignalRouter::getAllocator() const { return m_provider->getUIPool(); }

KtUINodeLink* KtUISignalRouter::findLink(uint32_t id) {
  KtUINodeLink** found = m_links.find(id);
  return found != nullptr ? *found : nullptr;
}

KtUINodeLink* KtUISignalRouter::acquireLink(uint32_t id) {
  KtUINodeLink* link = findLink(id);
  if (link == nullptr) link = ktui::makeListed(m_links, getAllocator(), id, "link", KtUINodeLink{nullptr, id, 0});
  if (link == nullptr) return nullptr;  // wiring to the id is then skipped
  ++link->useCount;
  return link;
}

void KtUISignalRouter::freeLinkIfUnused(KtUINodeLink* link) {
  if (link == nullptr || link->useCount > 0) return;
  (void)m_links.erase(link->id);
  ktPoolFree(getAllocator(), link);
}

void KtUISignalRouter::releaseLink(uint32_t id) {
  KtUINodeLink* link = findLink(id);
  if (link == nullptr) return;
  --link->useCount;
  freeLinkIfUnused(link);
}

void KtUISignalRouter::registerNode(KtUINodeBase* node) {
  if (node->m_registered) return;  // counted once, however often it is registered
  KtUINodeLink* link = acquireLink(node->getId());
  if (link == nullptr) return;
  link->node = node;
  node->m_registered = true;
}

void KtUISignalRouter::unregisterNode(KtUINodeBase* node) {
  // Queued signals keep raw pointers: the node's own must never reach dispatch.
  for (uint32_t i = m_read; i != m_write; i = nextIndex(i))
    if (m_queue[i].sender == node) m_queue[i] = KtUISignalQueueItem{nullptr, nullptr, m_queue[i].hash};
  if (!node->m_registered) return;  // a node never registered holds no count of the link
  node->m_registered = false;
  KtUINodeLink* link = findLink(node->getId());
  if (link == nullptr) return;
  link->node = nullptr;  // with two nodes of one id, either one leaving empties the link
  --link->useCount;
  freeLinkIfUnused(link);
}

KtErrorCode KtUISignalRouter::connect(KtUINodeBase* sender, const KtHashedName& signal, KtUINodeBase* target,
                                      const KtHashedName& pin) {
  KtUISignalTable*& table = sender->events();
  if (table == nullptr && (table = makeTable(true)) == nullptr) return KtErr::kNoMemory;
  KtUISignalEntry* entry = table->find(signal.hash);
  if (entry == nullptr) {
    entry = makeEntry(true, signal.hash);
    if (entry == nullptr) return KtErr::kNoMemory;
    if (table->entries.append(entry) != 0) {
      destroyEntry(*table, entry);
      return KT_FAIL(KtErr::kNoMemory, "UI signals: no room to wire \"%s\"", signal.text);
    }
  }
  KtUIConnection* connection = entry->addConnection();
  if (connection == nullptr) return KtErr::kNoMemory;
  connection->target = acquireLink(target->getId());
  connection->setTarget(target->getId(), pin.hash);
  return 0;
}

bool KtUISignalRouter::callListeners(KtUINodeBase* sender, KtUIEventEntry* entry, uint32_t hash) {
  bool taken = false;
  for (const Listener& listener : m_listeners)
    if (listener.isCallable()) taken = listener(sender, entry, hash) || taken;  // every listener hears it
  return taken;
}

KtErrorCode KtUISignalRouter::emit(KtUINodeBase* sender, uint32_t hash) {
  KtUISignalEntry* found = sender->events() != nullptr ? sender->events()->find(hash) : nullptr;
  auto* entry = static_cast<KtUIEventEntry*>(found);  // event tables hold event entries only
  if (m_dispatching) {
    // Depth first: a signal raised while delivering is served inside that delivery.
    if (!callListeners(sender, entry, hash) && entry != nullptr) entry->deliver(sender, sender);
    return 0;
  }
  KT_FAIL_IF(m_queue == nullptr, KtErr::kNoMemory, "UI signals: no queue");
  const uint32_t next = nextIndex(m_write);
  if (next == m_read) {
    // A full ring keeps what is pending and refuses the newest, once logged per frame.
    if (m_overflowReported) return KtError::setLast(KtErr::kNoRoom);
    m_overflowReported = true;
    return KT_FAIL(KtErr::kNoRoom, "UI signals: queue full (%u pending), signal 0x%08x refused",
                   kQueueCapacity - 1, hash);
  }
  m_queue[m_write] = KtUISignalQueueItem{sender, entry, hash};
  m_write = next;
  return 0;
}

void KtUISignalRouter::dispatch() {
  if (m_dispatching) return;  // a receiver asking again: the running dispatch serves everything
  m_dispatching = true;
  while (m_read != m_write) {
    const KtUISignalQueueItem item = m_queue[m_read];
    m_read = nextIndex(m_read);
    if (item.sender == nullptr) continue;  // purged: its node went away
    if (!callListeners(item.sender, item.entry, item.hash) && item.entry != nullptr)
      item.entry->deliver(item.sender, item.sender);
  }
  m_dispatching = false;
  m_overflowReported = false;
}

KtErrorCode KtUISignalRouter::setListener(uint32_t slot, const Listener& listener) {
  KT_FAIL_IF(slot >= kListenerCount, KtErr::kOutOfRange, "UI signals: no listener slot %u", slot);
  m_listeners[slot] = listener;
  return 0;
}

uint32_t KtUISignalRouter::getPendingCount() const {
  return m_write >= m_read ? m_write - m_read : kQueueCapacity - m_read + m_write;
}

bool KtUISignalRouter::enterDelivery() {
  if (m_depth >= kMaxDeliveryDepth) {
    if (!m_depthReported)
      (void)KT_FAIL(KtErr::kCancelled, "UI signals: deliveries nested %u deep, a wiring cycle? Dropped",
                    kMaxDeliveryDepth);
    m_depthReported = true;
    return false;
  }
  if (++m_depth == 1) m_depthReported = false;
  return true;
}
