// The morpheme module: the kit's start and memory, the asset and component types, network
// instances and the frame update of the morpheme components.
#include "logic/animation/kt_anim_morpheme_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "logic/animation/kt_anim_morpheme_assets.h"
#include "logic/animation/kt_morpheme_component.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/kt_properties_module.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_control_module.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// Runs the animation kit for the game: it feeds the kit memory, registers the asset and component
// types and updates the components' networks frame by frame. initialiseWith registers the types
// first and starts the kit last; shutdown stops the kit before it removes the rest. Each frame
// picks the components that are due, steps their networks with a heap borrowed from a small shared
// set, and then handles their outputs. Console messages wait in a locked queue that the same
// update empties. The "exitNow" message ends the updates.
KT_DEFINE_TYPE(KtAnimMorphemeModule, "MorphemeModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtAnimMorphemeModule);

namespace {
// The bucket pool feeds every allocation the kit makes while the module runs.
std::atomic<KtIAllocPool*> g_bucket{nullptr};

// The pool takes 32-bit sizes, so larger requests are refused: 0x100000000 would be cut to 0 and
// yield a block far too small. Without a bucket pool the answer is null as well.
void* hookAllocate(uint64_t size) {
  KtIAllocPool* pool = g_bucket.load(std::memory_order_acquire);
  return pool != nullptr && size <= 0xFFFFFFFFu ? pool->allocateAligned(static_cast<uint32_t>(size), 1) : nullptr;
}
void* hookAllocateAligned(uint64_t size, uint32_t alignment) {
  KtIAllocPool* pool = g_bucket.load(std::memory_order_acquire);
  return pool != nullptr && size <= 0xFFFFFFFFu ? pool->allocateAligned(static_cast<uint32_t>(size), alignment) : nullptr;
}
// With no bucket pool set, the block is silently left alone. Kit memory therefore has to be freed
// before stopKit clears g_bucket.
void hookFree(void* block) {
  KtIAllocPool* pool = g_bucket.load(std::memory_order_acquire);
  if (pool != nullptr && block != nullptr) (void)pool->deallocate(block);  // a foreign block is the pool's to report
}
void* hookCopy(void* to, const void* from, uint64_t size) {
  std::memcpy(to, from, size);
  return to;
}
uint64_t hookUsableSize(void* block) {
  KtIAllocPool* pool = g_bucket.load(std::memory_order_acquire);
  return pool != nullptr ? pool->getAllocationSize(block) : 0;
}

// Copies the first four bytes in memory order, so the text needs at least four. On a little-endian
// machine "MRAN" gives 0x4E41524D.
uint32_t fourCC(const char* text) {
  uint32_t code = 0;
  std::memcpy(&code, text, 4);
  return code;
}

class ComponentFactory final : public KtGameComponentFactory {
public:
  explicit ComponentFactory(KtAnimMorphemeModule* module)
      : KtGameComponentFactory(KtMorphemeComponent::s_typeInfo), m_module(module) {
    (void)KtString::copyBounded(typeName, "Morpheme", sizeof(typeName));
  }
  KtGameComponent* createComponent() override { return ktPoolNew<KtMorphemeComponent>(owner, owner, m_module); }

private:
  KtAnimMorphemeModule* m_module;
};

// Null covers three cases: no handle, a handle that yields no object, and an object that is not a
// message target.
KtMessageTarget* targetOf(KtObjectHandle* handle) {
  return handle != nullptr ? dynamic_cast<KtMessageTarget*>(handle->get()) : nullptr;
}

// A missing entry is answered with count(), which callers have to compare before they use the
// index.
template <class T>
uint32_t indexOf(const KtVector<T*>& list, const T* entry) {
  for (uint32_t i = 0; i < list.count(); ++i)
    if (list[i] == entry) return i;
  return list.count();
}
} // namespace

KtAnimMorphemeModule::KtAnimMorphemeModule() = default;

KtAnimMorphemeModule::~KtAnimMorphemeModule() { (void)shutdown(); }  // destructor: nobody is left to hear the code

KtErrorCode KtAnimMorphemeModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "MorphemeModule: no \"Application\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "MorphemeModule: no \"GameObjectBuilder\" module");
  m_properties = ktFindModule<KtPropertiesModule>(system, "Properties");
  KT_FAIL_IF(m_properties == nullptr, KtErr::kInvalid, "MorphemeModule: no \"Properties\" module");
  m_worldControl = ktFindModule<KtWorldControlModule>(system, "WorldControl");
  KT_FAIL_IF(m_worldControl == nullptr, KtErr::kInvalid, "MorphemeModule: no \"WorldControl\" module");
  // the debug display is the game's: any module of that name will do
  m_debugDisplay = system->findModule("DebugOSD");
  // Optional: without it deliverQueuedMessage finds no object, logs the message and drops it.
  m_worldObjects = ktFindModule<KtWorldObjectModule>(system, "WorldObjects");
  return 0;
}

KtErrorCode KtAnimMorphemeModule::initialise() {
  Setup setup;
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  setup.pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_MORPHEME") : nullptr;
  setup.bucketPool = maps != nullptr ? maps->findPool("UPDATE", "VYR_MORPHEME_BUCKET") : nullptr;
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  if (storage != nullptr) {
    setup.registry = storage->getAssetTypeRegistry();
    setup.assets = storage->getAssetManager();
  }
  setup.definitions = m_builder->getDefinitions();
  KtWorkerMap* workers = m_application->getWorkerMap();
  KtWorkerSet* set = workers != nullptr ? workers->findWorkerSet("Animation") : nullptr;
  // One temporary heap per worker, and at least one when there is no worker set. startKit applies
  // the upper limit.
  setup.heapCount = set != nullptr && set->getWorkerCount() != 0 ? set->getWorkerCount() : 1;
  if (KtErrorCode code = initialiseWith(setup)) return code;
  KtLog::outputArgs("ENGINE", "MorphemeModule: animation kit started, %u temporary heap(s)\n", m_heapCount);
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised())
    (void)console.registerCommand("morpheme", "send a message to an object's animation network at the next update",
                                  "%^s<objectId> %^s<message> %^s<seconds>=\"0\"", KtConsoleHandler::fromMember(this, &KtAnimMorphemeModule::commandMessage),
                                  KtConsoleCompletion{});  // a debugging aid: the module works without it
  return 0;
}

// The lock lets messages be queued while an update is delivering. Null names become empty text,
// and a delay that is negative or not a number becomes 0, which means the next update.
KtErrorCode KtAnimMorphemeModule::queueMessage(const char* objectName, const char* message, double delay) {
  KtMutexLock lock(m_queueLock);
  KT_FAIL_IF(m_queued == kMaxQueued, KtErr::kNoRoom, "MorphemeModule: %u messages wait already", kMaxQueued);
  QueuedMessage& q = m_queue[m_queued++];
  (void)KtString::copyBounded(q.object, objectName != nullptr ? objectName : "", sizeof(q.object));
  (void)KtString::copyBounded(q.message, message != nullptr ? message : "", sizeof(q.message));
  q.delay = delay > 0.0 ? delay : 0.0;
  return 0;
}

int KtAnimMorphemeModule::commandMessage(const KtConsoleArgs& args, const char*) {
  const char* object = args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : "";
  const char* message = args.count() > 1 ? KtConsoleSignature::stringArg(args[1]) : "";
  const char* delay = args.count() > 2 ? KtConsoleSignature::stringArg(args[2]) : "0";
  // strtod answers 0 for text that is no number, so such a delay sends the message at the next
  // update.
  const KtErrorCode code = queueMessage(object, message, std::strtod(delay, nullptr));
  KtDebugConsole::instance().print("morpheme %s %s: %s\n", object, message, code == 0 ? "queued" : KtError::text(code));
  return code;
}

// Only the first message counts down, so messages keep their order and each delay starts once its
// predecessor has left: delays of 1.0 and 0.5 seconds deliver at about 1.0 and 1.5. At most one
// message leaves per call. With a delay of 0.05 and a dt of 0.02 it goes on the third call.
void KtAnimMorphemeModule::deliverQueuedMessage(double dt) {
  QueuedMessage q;
  {
    KtMutexLock lock(m_queueLock);
    if (m_queued == 0) return;
    m_queue[0].delay -= dt;
    if (m_queue[0].delay > 0.0) return;
    q = m_queue[0];
    for (uint32_t i = 1; i < m_queued; ++i) m_queue[i - 1] = m_queue[i];
    --m_queued;
  }
  // The message has been copied and the lock released by now, so the component may queue another
  // message without blocking itself. A name that leads to no component loses its message, since it
  // has already left the queue.
  const KtWorldObjectId* id = m_worldObjects != nullptr ? m_worldObjects->findIdByName(q.object) : nullptr;
  KtWorldObjectRecord* record = id != nullptr ? m_worldObjects->getGameObject(m_worldObjects->findById(*id)) : nullptr;
  auto* component = record != nullptr ? static_cast<KtMorphemeComponent*>(KtGameObjectInstance::findComponent(
                                            record->root, &KtMorphemeComponent::s_typeInfo))
                                      : nullptr;
  if (component == nullptr) {
    KtLog::outputArgs("ENGINE", "MorphemeModule: no network on \"%s\" for \"%s\"\n", q.object, q.message);
    return;
  }
  const bool taken = component->sendMessage(component->findMessage(q.message), 0);
  KtLog::outputArgs("ENGINE", "MorphemeModule: %s %s message \"%s\"\n", q.object, taken ? "takes" : "refuses", q.message);
}

// Both registrations are tried before either result is judged, and the component's error is
// reported first. The kit starts only when both succeeded. m_setup is stored at once so that
// shutdown can clear a set-up that stopped halfway.
KtErrorCode KtAnimMorphemeModule::initialiseWith(const Setup& setup) {
  m_setup = setup;
  KtIAllocPool* pool = setup.pool;
  // both pools are required: the module's objects and the kit's own memory
  KT_FAIL_IF(pool == nullptr || setup.bucketPool == nullptr, KtErr::kNoMemory,
             "MorphemeModule: no pools VYR_MORPHEME and VYR_MORPHEME_BUCKET in map UPDATE");
  bindWorldMessages();
  m_networkAssets = ktPoolNew<KtVector<KtAnimMorphemeNetworkAsset*>>(pool, pool);
  KT_FAIL_IF(m_networkAssets == nullptr, KtErr::kNoMemory, "MorphemeModule: no room for the network-asset list");
  m_components = ktPoolNew<KtVector<KtMorphemeComponent*>>(pool, pool);
  KT_FAIL_IF(m_components == nullptr, KtErr::kNoMemory, "MorphemeModule: no room for the component list");
  (void)m_networkAssets->setCapacity(0, KtVector<KtAnimMorphemeNetworkAsset*>::kUnbounded);
  (void)m_components->setCapacity(0, KtVector<KtMorphemeComponent*>::kUnbounded);
  const KtErrorCode assetCode = registerAssetFactories();
  KtErrorCode componentCode = KtErr::kMissingObject;
  if (setup.definitions != nullptr) {
    m_componentFactory = ktPoolNew<ComponentFactory>(pool, this);
    componentCode = m_componentFactory != nullptr ? setup.definitions->registerComponentFactory(m_componentFactory, pool)
                                                  : KtError::setLast(KtErr::kNoMemory);
  }
  if (componentCode != 0) return KT_FAIL(componentCode, "MorphemeModule: the \"Morpheme\" component type was not registered");
  if (assetCode != 0) return assetCode;
  return startKit();
}

// Nothing here stops the set-up: without the handler the module runs, but does not react to
// "exitNow". m_exitHandlerAdded records whether there is a handler to take back.
void KtAnimMorphemeModule::bindWorldMessages() {
  m_messageTarget = ktPoolNew<KtObjectHandle>(m_setup.pool);
  if (m_messageTarget == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "MorphemeModule: no room for a handle");
    return;
  }
  KtObjectDirectory::findByName(*m_messageTarget, "WorldMessages");
  KtMessageTarget* target = targetOf(m_messageTarget);
  if (target == nullptr || !target->isAccepting()) {
    (void)KT_FAIL(KtErr::kFailed, "MorphemeModule: no \"WorldMessages\": \"exitNow\" will not stop the networks");
  } else if (KtErrorCode code = target->addHandler("exitNow", this, &KtAnimMorphemeModule::onExitNow)) {
    (void)KT_FAIL(code, "MorphemeModule: the \"exitNow\" handler was not added");
  } else {
    m_exitHandlerAdded = true;
  }
}

// The target may have gone since the handler was added, so it is looked up through the handle
// again. The handle is deleted last because that lookup needs it.
void KtAnimMorphemeModule::unbindWorldMessages() {
  if (m_exitHandlerAdded) {
    if (KtMessageTarget* target = targetOf(m_messageTarget))
      target->removeHandler("exitNow", KtMessageHandler::fromMember(this, &KtAnimMorphemeModule::onExitNow));
    else
      (void)KT_FAIL(KtErr::kFailed, "MorphemeModule: \"WorldMessages\" no longer exists");
    m_exitHandlerAdded = false;
  }
  if (m_messageTarget != nullptr) ktPoolDelete(m_setup.pool, m_messageTarget);
  m_messageTarget = nullptr;
}

KtErrorCode KtAnimMorphemeModule::registerAssetFactories() {
  KT_FAIL_IF(m_setup.registry == nullptr, KtErr::kMissingObject, "MorphemeModule: no storage system");
  m_animationFactory = ktPoolNew<KtAnimMorphemeAnimationFactory>(m_setup.pool, m_setup.pool);
  m_networkFactory = ktPoolNew<KtAnimMorphemeNetworkFactory>(m_setup.pool, m_setup.pool, m_setup.assets, this);
  KT_FAIL_IF(m_animationFactory == nullptr || m_networkFactory == nullptr, KtErr::kNoMemory,
             "MorphemeModule: no room for the asset factories");
  if (KtErrorCode code = m_setup.registry->registerAssetType(m_animationFactory, fourCC("MRAN"))) return code;
  return m_setup.registry->registerAssetType(m_networkFactory, fourCC("MRNW"));
}

KtErrorCode KtAnimMorphemeModule::startKit() {
  // The hooks read g_bucket, so it has to be set before the kit starts and may ask for memory.
  g_bucket.store(m_setup.bucketPool, std::memory_order_release);
  const KtAnimKit::MemoryHooks hooks{hookAllocate, hookAllocateAligned, hookAllocate, hookFree,
                                     hookCopy,     hookCopy,            hookUsableSize};
  if (KtErrorCode code = KtAnimKit::start(hooks)) return KT_FAIL(code, "MorphemeModule: the animation kit did not start");
  m_kitStarted = true;
  // Between 1 and kMaxHeaps: a count of 0 gives 1 heap, and a larger count is cut to the limit.
  const uint32_t heaps = m_setup.heapCount < kMaxHeaps ? (m_setup.heapCount != 0 ? m_setup.heapCount : 1) : kMaxHeaps;
  // The member itself counts the loop, so after a failure it holds exactly the heaps that were
  // made, and stopKit frees those.
  for (m_heapCount = 0; m_heapCount < heaps; ++m_heapCount) {
    void* block = KtAnimKit::allocate(kHeapArena + 0x20, 16);
    KT_FAIL_IF(block == nullptr, KtErr::kNoMemory, "MorphemeModule: no room for temporary heap %u", m_heapCount);
    m_heapBlocks[m_heapCount] = block;
    // the arena starts at the first 16-byte boundary after the block's header
    m_heapStore[m_heapCount].init(static_cast<uint8_t*>(block) + 0x20, kHeapArena);
    m_heaps[m_heapCount] = &m_heapStore[m_heapCount];
  }
  m_persistent = KtAnimKit::PersistentAllocator(16384);
  m_nextSlot = 0;
  m_nextSerial = 0;
  return 0;
}

// m_heapBlocks owns the memory; m_heaps would miss a heap that is on loan, as its entry is null
// then. The blocks are freed and the kit stopped while g_bucket is still set, because hookFree
// does nothing without it.
void KtAnimMorphemeModule::stopKit() {
  if (!m_kitStarted) return;
  for (uint32_t i = 0; i < m_heapCount; ++i) KtAnimKit::freeBlock(m_heapBlocks[i]);
  for (uint32_t i = 0; i < kMaxHeaps; ++i) {
    m_heapBlocks[i] = nullptr;
    m_heaps[i] = nullptr;
  }
  m_heapCount = 0;
  KtAnimKit::stop();
  m_kitStarted = false;
  g_bucket.store(nullptr, std::memory_order_release);
}

// Forgets the networks without deleting them; their factory does that in destroyAsset.
KtErrorCode KtAnimMorphemeModule::deactivate() {
  if (m_networkAssets != nullptr) m_networkAssets->clear();
  return 0;
}

// The pool marks the module as set up, so a second call returns 0. It is cleared last because the
// deletions need it. A failed unregistration does not stop the clean-up, and the first such error
// is the one returned.
KtErrorCode KtAnimMorphemeModule::shutdown() {
  if (m_setup.pool == nullptr) return 0;
  stopKit();
  unbindWorldMessages();
  if (m_networkAssets != nullptr) ktPoolDelete(m_setup.pool, m_networkAssets);
  if (m_components != nullptr) ktPoolDelete(m_setup.pool, m_components);
  m_networkAssets = nullptr;
  m_components = nullptr;
  // The factory is created only when there are definitions, so they need no check of their own.
  if (m_componentFactory != nullptr) {
    (void)m_setup.definitions->unregisterComponentFactory(m_componentFactory);  // not registered is fine
    ktPoolDelete(m_setup.pool, m_componentFactory);
    m_componentFactory = nullptr;
  }
  KtErrorCode code = 0;
  if (m_setup.registry == nullptr) {
    code = KT_FAIL(KtErr::kMissingObject, "MorphemeModule: no storage system");
  } else {
    for (KtDSTAssetFactory* f : {static_cast<KtDSTAssetFactory*>(m_animationFactory), static_cast<KtDSTAssetFactory*>(m_networkFactory)})
      if (f != nullptr)
        if (KtErrorCode c = m_setup.registry->unregisterAssetType(f); c != 0 && code == 0) code = c;
  }
  if (m_animationFactory != nullptr) ktPoolDelete(m_setup.pool, m_animationFactory);
  if (m_networkFactory != nullptr) ktPoolDelete(m_setup.pool, m_networkFactory);
  m_animationFactory = nullptr;
  m_networkFactory = nullptr;
  m_setup.pool = nullptr;
  return code;
}

// With the list emptied, the factory's later removeNetworkAsset answers kNotFound, which
// destroyAsset ignores. updateNetworks then merely flips its parity.
int32_t KtAnimMorphemeModule::onExitNow(KtMessage*) {
  if (m_networkAssets != nullptr) m_networkAssets->clear();
  m_enabled = false;
  return 0;
}

// A component already listed moves to the end instead of appearing twice, which would add its time
// twice per frame.
KtErrorCode KtAnimMorphemeModule::addComponent(KtMorphemeComponent* component) {
  if (m_components == nullptr || component == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  const uint32_t at = indexOf(*m_components, component);
  if (at < m_components->count())
    m_components->remove(at);
  else
    (void)KtError::setLast(KtErr::kNotFound);  // reported; it joins all the same
  return m_components->append(component);
}

KtErrorCode KtAnimMorphemeModule::removeComponent(KtMorphemeComponent* component) {
  if (m_components == nullptr) return KtError::setLast(KtErr::kNotAllowed);
  const uint32_t at = indexOf(*m_components, component);
  if (at == m_components->count()) return KtError::setLast(KtErr::kNotFound);
  m_components->remove(at);
  return 0;
}

// A network that cannot be listed is reported but stays loaded.
void KtAnimMorphemeModule::addNetworkAsset(KtAnimMorphemeNetworkAsset* asset) {
  if (m_networkAssets != nullptr && m_networkAssets->append(asset) != 0)
    (void)KT_FAIL(KtErr::kNoMemory, "MorphemeModule: no room to list network \"%s\"", asset->networkName);
}

KtErrorCode KtAnimMorphemeModule::removeNetworkAsset(KtAnimMorphemeNetworkAsset* asset) {
  if (m_networkAssets == nullptr) return KtError::setLast(KtErr::kNotFound);
  const uint32_t at = indexOf(*m_networkAssets, asset);
  if (at == m_networkAssets->count()) return KtError::setLast(KtErr::kNotFound);
  m_networkAssets->remove(at);
  return 0;
}

// A null entry in m_heaps marks a heap on loan, so two callers cannot get the same one. When all
// are out the answer is null, and callers pass that on to the network as it is.
KtAnimKit::FastHeap* KtAnimMorphemeModule::borrowHeap() {
  KtMutexLock lock(m_heapLock);
  for (uint32_t i = 0; i < m_heapCount; ++i)
    if (m_heaps[i] != nullptr) {
      KtAnimKit::FastHeap* heap = m_heaps[i];
      m_heaps[i] = nullptr;
      heap->reset();
      return heap;
    }
  return nullptr;
}

// The heap goes into the first empty entry, not necessarily its old one: with heaps 0 and 1 on
// loan, heap 1 returned first lands in entry 0. The reset needs no lock because the caller still
// holds the heap alone. Null is accepted, so callers need not check what they borrowed.
void KtAnimMorphemeModule::returnHeap(KtAnimKit::FastHeap* heap) {
  if (heap == nullptr) return;
  heap->reset();
  KtMutexLock lock(m_heapLock);
  for (uint32_t i = 0; i < m_heapCount; ++i)
    if (m_heaps[i] == nullptr) {
      m_heaps[i] = heap;
      return;
    }
}

KtErrorCode KtAnimMorphemeModule::updateNetworks(double dt) {
  if (m_enabled && m_components != nullptr) {
    deliverQueuedMessage(dt);
    // Time is added to components that sit this call out as well, so one picked every other call
    // gets both frames: two steps of 0.016 arrive as 0.032.
    for (KtMorphemeComponent* c : *m_components) c->accumulatedTime += dt;
    // the frame's picks; components beyond the frame's room wait for the next call of their parity
    constexpr uint32_t kMaxPicks = 256;
    KtMorphemeComponent* picked[kMaxPicks];
    uint32_t count = 0;
    for (KtMorphemeComponent* c : *m_components) {
      if (!c->enabled || count == kMaxPicks) continue;
      // Components at half rate, or without transform output, run on alternate calls, split by the
      // lowest bit of their serial. With m_parity 0, serial 4 is skipped and serial 5 runs; the
      // next call swaps them. The others pass this test each time.
      if ((!c->outputTransforms || c->halfRate) && (c->getSerial() & 1u) == m_parity) continue;
      if (c->getOutputFlags() == 0) continue;
      c->applyOutputFlags(0);
      picked[count++] = c;
    }
    // The picked networks are all stepped before the first output is processed, so events and
    // model notifications go out after the stepping is done.
    for (uint32_t i = 0; i < count; ++i) updateNetwork(picked[i], true);
    for (uint32_t i = 0; i < count; ++i) {
      KtMorphemeComponent* c = picked[i];
      if (!c->processOutputsFlag) continue;
      if (c->outputTransforms) {
        c->processOutputs();
        c->notifyOutputModel();
      } else {
        c->dispatchEvents();
      }
      c->accumulatedTime = 0.0;
    }
  }
  // The parity flips even while updates are disabled.
  m_parity ^= 1u;
  return 0;
}

// Steps the network until it reports no more work. The network must let go of the heap before it
// is returned, because returning resets it and another caller may then borrow it. The output copy
// is requested even when the component has no network.
void KtAnimMorphemeModule::updateNetwork(KtMorphemeComponent* component, bool) {
  KtAnimKit::Network* network = component->getNetwork();
  if (network != nullptr) {
    KtAnimKit::FastHeap* heap = borrowHeap();
    network->setTemporaryAllocator(heap);
    // time goes on from the last update: not absolute, no first update
    network->startUpdate(static_cast<float>(component->accumulatedTime), false, component->outputTransforms, false, false);
    while (network->step()) {
    }
    network->setTemporaryAllocator(nullptr);
    returnHeap(heap);
  }
  if (component->outputTransforms) component->copyNetworkOutput();
}

// Any failure answers kNotFound and leaves *network null. Slot and serial are used up even if the
// creation then fails. Slots wrap around while serials count on: with 4 slots, the fifth instance
// gets slot 0 and serial 4.
KtErrorCode KtAnimMorphemeModule::createNetworkInstance(KtAnimMorphemeNetworkAsset* asset, KtAnimKit::Network** network,
                                                        int32_t* slot, uint32_t* serial) {
  *network = nullptr;
  if (asset == nullptr || asset->networkDefinition == nullptr || !m_kitStarted) return KtError::setLast(KtErr::kNotFound);
  *slot = static_cast<int32_t>(m_nextSlot);
  m_nextSlot = (m_nextSlot + 1) % m_slotCount;
  *serial = m_nextSerial++;
  KtAnimKit::FastHeap* heap = borrowHeap();
  KtAnimKit::Network* created = nullptr;
  if (KtAnimKit::Network::create(asset->networkDefinition, &created, &m_persistent) == 0) {
    created->setTemporaryAllocator(heap);
    // A first update of zero length is run to its end, so the caller receives a network that has
    // already been stepped.
    created->startUpdate(0.0f, true, true, true, true);
    while (created->step()) {
    }
    created->setTemporaryAllocator(nullptr);
  }
  returnHeap(heap);
  if (created == nullptr) return KtError::setLast(KtErr::kNotFound);
  *network = created;
  return 0;
}

// The slot number is not handed back; createNetworkInstance deals slots out in a circle and keeps
// no list of free ones.
void KtAnimMorphemeModule::destroyNetworkInstance(KtAnimKit::Network* network, int32_t) {
  KtAnimKit::Network::destroy(network);
}
