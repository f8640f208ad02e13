// One destination section's side of the loader protocol, run on its owner's thread: payload
// buffers, asset creation through the registry, publishing in the asset manager, and later
// unplugging and destroying, answering the loader after each step. Message handling stops
// for the frame once the time budget is spent (at least one message per update). On the fixed
// step there is no budget and the loader settles before and after each update (what was asked
// of it, then the answers), so loads take the same frames on a busy machine as on an idle one.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/messaging/kt_message_task.h"
#include "base/time/kt_timer.h"
#include "storage/asset/kt_asset_guid.h"

class KtDSTAsset;
class KtDSTBundleLoader;
class KtDSTAssetManager;
class KtDSTAssetTypeRegistry;
class KtDSTSectionAllocator;
class KtMemoryCyclic;
class KtMemoryHeap;

// Told of every asset the queue makes and destroys, on the queue's thread (memory accounting).
class KtDSTSectionObserver {
public:
  virtual ~KtDSTSectionObserver() = default;
  // bundle: the bundle's name cut to 31 characters; bytes: the payload's size.
  virtual void onAssetCreated(const char* bundle, KtAssetTypeCode type, const KtAssetGuid& guid, uint32_t bytes) = 0;
  virtual void onAssetDestroyed(KtAssetTypeCode type, const KtAssetGuid& guid) = 0;
};

class KtDSTBundleSectionQueue {
public:
  static constexpr uint32_t kHandlerHeapSize = 4096;

  // name: the four-character section code ("syst"); the task is name + "BundleSectionQueue".
  // The message area (queueBytes) and the handler heap come from the parent pool; isValid
  // tells whether they could be made.
  KtDSTBundleSectionQueue(KtIAllocPool* parent, const char* name, KtDSTSectionAllocator* allocator,
                          KtDSTAssetTypeRegistry* registry, KtDSTAssetManager* manager, uint32_t queueBytes,
                          float budgetMs);
  // Assets still waiting for their last reference are destroyed only when unreferenced.
  ~KtDSTBundleSectionQueue();
  KtDSTBundleSectionQueue(const KtDSTBundleSectionQueue&) = delete;
  KtDSTBundleSectionQueue& operator=(const KtDSTBundleSectionQueue&) = delete;

  bool isValid() const { return m_task != nullptr; }
  // Once per frame on the owner's thread: messages within the budget, then both list passes.
  void update();
  // Where the answers go; the loader outlives its registered queues.
  void setLoaderTask(KtMessageQueue* loader) { m_loader = loader; }
  // The loader the fixed step waits for around each update (null: none).
  void setLoader(KtDSTBundleLoader* loader) { m_settleLoader = loader; }
  // Keeps step with the loader as on the fixed step, whatever the time manager runs on.
  void setLockstep(bool on) { m_lockstep = on; }
  // Null for none; the observer outlives the queue or is taken off first.
  void setObserver(KtDSTSectionObserver* observer) { m_observer = observer; }

  KtAssetTypeCode getCode() const { return m_code; }
  const char* getName() const { return m_name; }
  KtMessageTask* getTask() const { return m_task; }
  KtDSTSectionAllocator* getAllocator() const { return m_allocator; }
  uint32_t getUnpluggedCount() const { return m_unplugged.count(); }
  uint32_t getPendingCount() const { return m_pending.count(); }
  // Messages handled by the last update.
  uint32_t getLastMessageCount() const { return m_lastMessages; }

private:
  struct Entry {
    uint32_t hash;
    uint32_t serial;
    uint32_t index;
    KtAssetGuid guid;
    KtAssetTypeCode type;
    KtDSTAsset* asset;
    void* payload;
  };

  int32_t onAllocateBundle(KtMessage* message);
  int32_t onCreateAsset(KtMessage* message);
  int32_t onUnplugAsset(KtMessage* message);
  int32_t onFreeBundle(KtMessage* message);
  int32_t budgetCheck();
  void settle();
  void publish(const Entry& entry);
  void destroy(const Entry& entry);
  void answerDestroyed(uint32_t hash, const KtAssetGuid& guid);
  void passUnplugged();
  void passPending();
  template <class M>
  void answer(const M& message);

  KtIAllocPool* m_parent;
  KtMemoryCyclic* m_messagePool = nullptr;
  KtMemoryHeap* m_handlerHeap = nullptr;
  KtAssetTypeCode m_code = 0;
  char m_name[5] = {};
  KtMessageTask* m_task = nullptr;
  KtPooledList<Entry> m_unplugged;
  KtPooledList<Entry> m_pending;
  KtDSTSectionAllocator* m_allocator;
  KtDSTAssetTypeRegistry* m_registry;
  KtDSTAssetManager* m_manager;
  KtMessageQueue* m_loader = nullptr;
  KtDSTBundleLoader* m_settleLoader = nullptr;
  bool m_lockstep = false;
  KtDSTSectionObserver* m_observer = nullptr;
  float m_budgetMs;
  KtTimer m_timer;
  uint32_t m_messages = 0;
  uint32_t m_lastMessages = 0;
};
