// The section queue's handlers and its two list passes.
#include "storage/bundle/kt_dst_bundle_section_queue.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_cyclic.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/asset/kt_dst_asset.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/bundle/kt_dst_bundle_messages.h"
#include "storage/bundle/kt_dst_section_allocator.h"

#include <cstring>

// Serves a bundle loader's requests for one section: messages ask it to allocate buffers, make
// assets, unplug assets and free buffers. update() dispatches them under a time budget, and the
// handlers that have a result post it back through answer(). An asset that is not ready waits in
// the pending list, and an unplugged one waits in the other list for its last reference; update()
// walks both lists after the messages. The message pool, handler heap and task all come from the
// parent pool, so construction order and teardown order matter.
KtDSTBundleSectionQueue::KtDSTBundleSectionQueue(KtIAllocPool* parent, const char* name,
                                                 KtDSTSectionAllocator* allocator, KtDSTAssetTypeRegistry* registry,
                                                 KtDSTAssetManager* manager, uint32_t queueBytes, float budgetMs)
    : m_parent(parent), m_unplugged(parent), m_pending(parent), m_allocator(allocator), m_registry(registry),
      m_manager(manager), m_budgetMs(budgetMs) {
  // strncpy fills up a name shorter than four characters with zeros, so all four bytes copied into
  // m_code are defined.
  std::strncpy(m_name, name != nullptr ? name : "", 4);
  std::memcpy(&m_code, m_name, 4);
  void* messages = parent->allocateAligned(queueBytes, 16);
  void* handlers = parent->allocateAligned(kHandlerHeapSize, 16);
  if (messages != nullptr) m_messagePool = ktPoolNew<KtMemoryCyclic>(parent, messages, queueBytes, KtPoolParams("DST_MSG_QUEUE"));
  if (handlers != nullptr)
    m_handlerHeap = ktPoolNew<KtMemoryHeap>(parent, handlers, kHandlerHeapSize, KtPoolParams("DST_MSG_HANDLER_MAP"));
  if (m_messagePool == nullptr || m_handlerHeap == nullptr) {
    // A block whose pool object could not be built has no owner and goes back here; a pool that
    // was built keeps its block until the destructor.
    if (m_messagePool == nullptr && messages != nullptr) ktPoolFree(parent, messages);
    if (m_handlerHeap == nullptr && handlers != nullptr) ktPoolFree(parent, handlers);
    return;
  }
  char taskName[32];
  std::snprintf(taskName, sizeof taskName, "%sBundleSectionQueue", m_name);
  m_task = ktPoolNew<KtMessageTask>(parent, m_messagePool, m_handlerHeap, taskName);
  if (m_task == nullptr) return;
  if (m_task->setHandler("allocateBundle", this, &KtDSTBundleSectionQueue::onAllocateBundle) != 0 ||
      m_task->setHandler("createAsset", this, &KtDSTBundleSectionQueue::onCreateAsset) != 0 ||
      m_task->setHandler("unplugAsset", this, &KtDSTBundleSectionQueue::onUnplugAsset) != 0 ||
      m_task->setHandler("freeBundle", this, &KtDSTBundleSectionQueue::onFreeBundle) != 0) {
    // A task lacking even one handler is dropped whole, and update() does nothing while m_task is
    // null.
    ktPoolDelete(m_parent, m_task);
    m_task = nullptr;
  }
}

KtDSTBundleSectionQueue::~KtDSTBundleSectionQueue() {
  // Only unreferenced assets can go; a held one is left to its holder rather than freed under it.
  for (Entry& entry : m_unplugged) {
    if (entry.asset->getRefCount() != 0) {
      KtLog::outputArgs("ENGINE", "section queue %s: asset %08x%08x still referenced at shutdown\n", m_name,
                        entry.guid.high, entry.guid.low);
      continue;
    }
    // The asset goes before its payload buffer, because it was created from that payload and may
    // still point into it.
    destroy(entry);
    m_allocator->free(entry.payload, 0);
  }
  // Pending assets have not been handed to the asset manager yet, so they go without a reference
  // check.
  for (Entry& entry : m_pending) {
    destroy(entry);
    m_allocator->free(entry.payload, 0);
  }
  m_unplugged.clear();
  m_pending.clear();
  // The task was built on both pools, so it has to go before either of them.
  ktPoolDelete(m_parent, m_task);
  if (m_handlerHeap != nullptr) {
    // The pool object and the block it manages are separate allocations. The block's address must
    // be read before the object that knows it is deleted.
    void* block = m_handlerHeap->getBaseAddress();
    ktPoolDelete(m_parent, m_handlerHeap);
    ktPoolFree(m_parent, block);
  }
  if (m_messagePool != nullptr) {
    void* block = m_messagePool->getBaseAddress();
    ktPoolDelete(m_parent, m_messagePool);
    ktPoolFree(m_parent, block);
  }
}

// Posts one reply to the loader. A failure is only logged and not returned, so the handlers carry
// on the same way whether or not the reply got through.
template <class M>
void KtDSTBundleSectionQueue::answer(const M& message) {
  // The loader outlives its queues; a refused answer is logged, the loader's request then
  // completes from its own side (its post failures are errors there).
  KtErrorCode code = m_loader != nullptr ? m_loader->post(message) : KtErr::kFailed;
  if (code != 0)
    KtLog::outputArgs("ENGINE", "section queue %s: cannot answer \"%s\" (%s)\n", m_name, message.getName(),
                      KtError::text(code));
}

// In lockstep the loader is settled on both sides of the work. The timer restarts after the first
// settle, so that wait is not charged to the message budget. The list passes run outside the
// budget, and since they follow the messages, an asset unplugged in this update with no references
// left is also destroyed in it.
void KtDSTBundleSectionQueue::update() {
  if (m_task == nullptr) return;
  const bool lockstep = m_settleLoader != nullptr && (m_lockstep || KtApplication::lockstepLoads());
  if (lockstep) settle();
  (void)m_timer.reset();
  m_messages = 0;
  m_task->processMessages();
  m_lastMessages = m_messages;
  passUnplugged();
  passPending();
  if (lockstep) settle();
}

void KtDSTBundleSectionQueue::settle() {
  if (m_settleLoader->settle(KtDSTBundleLoader::kStorageWaitMs) != 0)
    KtLog::outputArgs("ENGINE", "section queue %s: the loader did not settle\n", m_name);
}

// Handlers return this after their work, so the budget is tested between messages and never
// interrupts one. With a budget of 2 ms, a message that ends at 1.9 ms still lets the next one
// start, and even a budget of 0 lets one message through. Lockstep lifts the limit but still
// counts the messages.
int32_t KtDSTBundleSectionQueue::budgetCheck() {
  ++m_messages;
  if (m_lockstep || KtApplication::lockstepLoads()) return KtDispatch::kContinue;
  const double elapsedMs =
      static_cast<double>(m_timer.getElapsedTicks()) * 1000.0 / static_cast<double>(KtTimer::systemTicksPerSecond());
  return elapsedMs >= static_cast<double>(m_budgetMs) ? KtDispatch::kStop : KtDispatch::kContinue;
}

int32_t KtDSTBundleSectionQueue::onAllocateBundle(KtMessage* message) {
  auto* m = static_cast<KtDSTAllocateBundleMessage*>(message);
  KtDSTBundleAllocatedMessage reply;
  reply.hash = m->hash;
  reply.serial = m->serial;
  reply.index = m->index;
  reply.section = m_code;
  reply.guid = m->guid;
  reply.alignment = m->alignment;
  // The allocator may use a larger alignment than was asked for and writes the one it used into
  // the reply. A failed allocation is still answered, with a null buffer and an error.
  reply.buffer = m_allocator->allocate(m->size, m->alignment, &reply.alignment);
  if (reply.buffer == nullptr) {
    reply.error = KtError::setLast(KtErr::kNoMemory);
    KtLog::outputArgs("ENGINE", "section queue %s: no buffer of %u bytes\n", m_name, m->size);
  }
  answer(reply);
  return budgetCheck();
}

// There are three outcomes: no asset gives an error reply at once, a pending asset is answered
// later by passPending(), and a ready one is published straight away.
int32_t KtDSTBundleSectionQueue::onCreateAsset(KtMessage* message) {
  auto* m = static_cast<KtDSTCreateAssetMessage*>(message);
  KtDSTAsset* asset = m_registry->createAsset(m->type, &m->guid, &m->payload, &m->info, m->sectionSlot);
  // Copies all that the later answer needs, because a pending asset outlasts this message.
  const Entry entry{m->hash, m->serial, m->index, m->guid, m->type, asset, m->payload.data};
  if (asset == nullptr) {
    // Unpacks the type code low byte first into printable text: 0x64636261 reads "abcd".
    const char type[5] = {static_cast<char>(m->type), static_cast<char>(m->type >> 8), static_cast<char>(m->type >> 16),
                          static_cast<char>(m->type >> 24), 0};
    // Reported here; the reply below carries the failure.
    (void)KT_FAIL(KtErr::kNotFound, "section queue %s: no asset made for %08x%08x of type \"%s\"", m_name,
                  m->guid.high, m->guid.low, type);
    KtDSTAssetCreatedMessage reply;
    reply.hash = m->hash;
    reply.serial = m->serial;
    reply.index = m->index;
    reply.section = m_code;
    reply.guid = m->guid;
    reply.error = KtErr::kMissingObject;
    answer(reply);
  } else if (asset->isPending()) {
    if (m_observer != nullptr) m_observer->onAssetCreated(m->bundle, m->type, m->guid, m->payload.size);
    if (m_pending.append(entry) != 0) {
      // No room to wait for it: it is published now rather than lost.
      KtLog::outputArgs("ENGINE", "section queue %s: pending list full, publishing at once\n", m_name);
      publish(entry);
    }
  } else {
    // The observer hears of the asset before publish(), because a refused publish ends in
    // destroy(), which reports the destruction.
    if (m_observer != nullptr) m_observer->onAssetCreated(m->bundle, m->type, m->guid, m->payload.size);
    publish(entry);
  }
  return budgetCheck();
}

// Leaves the payload alone; passUnplugged() and the destructor free it after this call.
void KtDSTBundleSectionQueue::destroy(const Entry& entry) {
  if (m_observer != nullptr) m_observer->onAssetDestroyed(entry.type, entry.guid);
  m_registry->destroyAsset(entry.type, &entry.guid, entry.asset);
}

void KtDSTBundleSectionQueue::publish(const Entry& entry) {
  KtDSTAssetCreatedMessage reply;
  reply.hash = entry.hash;
  reply.serial = entry.serial;
  reply.index = entry.index;
  reply.section = m_code;
  reply.guid = entry.guid;
  reply.type = entry.type;
  reply.asset = entry.asset;
  reply.payload = entry.payload;
  // Registration comes before the answer, so the reply can carry its result.
  reply.error = m_manager->addAsset(&entry.guid, entry.type, entry.asset, entry.payload);
  if (reply.error != 0) {
    // Not published: the loader counts it as a failed creation, so it is destroyed here.
    KtLog::outputArgs("ENGINE", "section queue %s: asset %08x%08x could not be published\n", m_name, entry.guid.high,
                      entry.guid.low);
    destroy(entry);
    // The asset no longer exists, so its pointer must not reach the loader.
    reply.asset = nullptr;
    reply.payload = nullptr;
  }
  answer(reply);
}

// Takes the asset out of the manager first, then unplugs it, and leaves the actual destruction to
// passUnplugged() once no references remain.
int32_t KtDSTBundleSectionQueue::onUnplugAsset(KtMessage* message) {
  auto* m = static_cast<KtDSTUnplugAssetMessage*>(message);
  KtDSTAssetManager::Entry removed;
  // With 0 there is no entry to wait on, so the loader is told at once that the asset is gone.
  if (m_manager->removeAsset(&m->guid, removed) == 0) {
    answerDestroyed(m->hash, m->guid);
    return budgetCheck();
  }
  m_registry->unplugAsset(removed.type, &m->guid, removed.asset);
  // Serial and index stay 0, since the destroyed answer carries just the hash and the guid.
  const Entry entry{m->hash, 0, 0, m->guid, removed.type, removed.asset, removed.data};
  if (m_unplugged.append(entry) != 0) {
    // No room to wait for the last reference: waiting in place until one frees up.
    KtLog::outputArgs("ENGINE", "section queue %s: unplugged list full\n", m_name);
    // Putting the asset back undoes the removal, so the requeued message finds it again and
    // repeats the whole handler.
    if (m_manager->addAsset(&m->guid, removed.type, removed.asset, removed.data) == 0) return KtDispatch::kRequeue;
  }
  return budgetCheck();
}

int32_t KtDSTBundleSectionQueue::onFreeBundle(KtMessage* message) {
  // The 1 marks a release requested by message, where asset payloads are freed with 0. This
  // request gets no answer.
  m_allocator->free(static_cast<KtDSTFreeBundleMessage*>(message)->buffer, 1);
  return budgetCheck();
}

void KtDSTBundleSectionQueue::answerDestroyed(uint32_t hash, const KtAssetGuid& guid) {
  KtDSTAssetDestroyedMessage reply;
  reply.hash = hash;
  reply.section = m_code;
  reply.guid = guid;
  answer(reply);
}

void KtDSTBundleSectionQueue::passUnplugged() {
  for (auto* node = m_unplugged.first(); node != nullptr;) {
    // The successor is fetched first, because removing the node would break the walk.
    auto* next = m_unplugged.nextOf(node);
    Entry& entry = node->element();
    if (entry.asset->getRefCount() == 0) {
      destroy(entry);
      m_allocator->free(entry.payload, 0);
      answerDestroyed(entry.hash, entry.guid);
      // Removal comes last, as entry refers into the node.
      m_unplugged.remove(node);
    }
    node = next;
  }
}

void KtDSTBundleSectionQueue::passPending() {
  for (auto* node = m_pending.first(); node != nullptr;) {
    auto* next = m_pending.nextOf(node);
    if (!node->element().asset->isPending()) {
      // A copy here, unlike in passUnplugged(), because the node is removed before publish() reads
      // the entry.
      const Entry entry = node->element();
      m_pending.remove(node);
      publish(entry);
    }
    node = next;
  }
}
