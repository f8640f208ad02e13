// The morpheme module: starts the animation kit over the "VYR_MORPHEME_BUCKET" pool, registers the
// "MRAN" and "MRNW" asset types and the component type "Morpheme", creates network instances and
// updates the active morpheme components when the game calls it once a frame.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"
#include "base/sync/kt_mutex.h"
#include "platform/host/kt_anim_kit.h"
#include "platform/host/kt_anim_kit_network.h"

#include <cstdint>

class KtAnimMorphemeAnimationFactory;
class KtAnimMorphemeNetworkAsset;
class KtAnimMorphemeNetworkFactory;
class KtApplicationModule;
class KtDSTAssetManager;
class KtDSTAssetTypeRegistry;
class KtGameComponentFactory;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtMessage;
class KtModule;
class KtMorphemeComponent;
class KtObjectHandle;
class KtPropertiesModule;
class KtWorldControlModule;
class KtWorldObjectModule;

class KtAnimMorphemeModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxHeaps = 16;
  static constexpr uint32_t kHeapArena = 0x40000;

  // What initialise takes from the other modules and the memory map; tests give it directly.
  struct Setup {
    KtIAllocPool* pool = nullptr;
    KtIAllocPool* bucketPool = nullptr;
    KtDSTAssetTypeRegistry* registry = nullptr;  // null: no storage system (14)
    KtDSTAssetManager* assets = nullptr;
    KtGameObjectDefinitions* definitions = nullptr;
    uint32_t heapCount = 1;  // the "Animation" workers, at most kMaxHeaps
  };

  KtAnimMorphemeModule();
  ~KtAnimMorphemeModule() override;

  // "Application", "GameObjectBuilder", "Properties" and "WorldControl"; 22 at the first missing.
  // "DebugOSD" is optional.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode initialiseWith(const Setup& setup);
  [[nodiscard]] KtErrorCode activate() override { return 0; }
  // Forgets the network assets.
  [[nodiscard]] KtErrorCode deactivate() override;
  // The frame's work is updateNetworks, which the game calls.
  [[nodiscard]] KtErrorCode updateStep(const KtFrameTime&) override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override;

  // Adds dt to every component's time, then updates those of this frame's parity (every
  // component with output transforms and not at half rate; the others every other call) whose
  // requested flags are not 0, and hands their outputs on. The parity flips at every call.
  [[nodiscard]] KtErrorCode updateNetworks(double dt);
  // 2 without the asset's definition or the kit; the instance's slot and serial go out.
  [[nodiscard]] KtErrorCode createNetworkInstance(KtAnimMorphemeNetworkAsset* asset, KtAnimKit::Network** network,
                                                  int32_t* slot, uint32_t* serial);
  void destroyNetworkInstance(KtAnimKit::Network* network, int32_t slot);
  // Moves an equal entry to the end (2 reported when there was none); 12 when the list cannot
  // grow, 1 without a list or component.
  [[nodiscard]] KtErrorCode addComponent(KtMorphemeComponent* component);
  // 2 when absent, 1 without a list.
  [[nodiscard]] KtErrorCode removeComponent(KtMorphemeComponent* component);
  void addNetworkAsset(KtAnimMorphemeNetworkAsset* asset);
  [[nodiscard]] KtErrorCode removeNetworkAsset(KtAnimMorphemeNetworkAsset* asset);
  // Runs one network update with a borrowed heap and copies its output.
  void updateNetwork(KtMorphemeComponent* component, bool borrowedHeap);
  // "exitNow": updates stop for good and the network assets are forgotten.
  int32_t onExitNow(KtMessage* message);
  // Queues a message for the named object's network, delivered in order at the first update
  // that begins once delay seconds of update time have passed since the one before it (a
  // debugging aid behind the console's "morpheme"). 28 when the queue is full.
  [[nodiscard]] KtErrorCode queueMessage(const char* objectName, const char* message, double delay = 0.0);

  bool isEnabled() const { return m_enabled; }
  uint32_t getFrameParity() const { return m_parity; }
  // Half-rate networks update on the frames of one parity: a race restarts it, so that which
  // frames they take never hangs on how many frames loading took.
  void resetFrameParity() { m_parity = 0; }
  uint32_t getComponentCount() const { return m_components != nullptr ? m_components->count() : 0; }
  uint32_t getNetworkAssetCount() const { return m_networkAssets != nullptr ? m_networkAssets->count() : 0; }
  uint32_t getHeapCount() const { return m_heapCount; }
  KtIAllocPool* getPool() const { return m_setup.pool; }
  KtAnimKit::PersistentAllocator& getPersistentAllocator() { return m_persistent; }

private:
  KtAnimKit::FastHeap* borrowHeap();
  void returnHeap(KtAnimKit::FastHeap* heap);
  [[nodiscard]] KtErrorCode registerAssetFactories();
  [[nodiscard]] KtErrorCode startKit();
  void stopKit();
  void bindWorldMessages();
  void unbindWorldMessages();
  void deliverQueuedMessage(double dt);
  int commandMessage(const KtConsoleArgs& args, const char* text);

  struct QueuedMessage {
    char object[32];
    char message[32];
    double delay;
  };
  static constexpr uint32_t kMaxQueued = 8;

  Setup m_setup;
  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtPropertiesModule* m_properties = nullptr;
  KtWorldControlModule* m_worldControl = nullptr;
  KtModule* m_debugDisplay = nullptr;
  KtWorldObjectModule* m_worldObjects = nullptr;  // optional: the console's objects
  KtObjectHandle* m_messageTarget = nullptr;
  bool m_exitHandlerAdded = false;
  KtAnimMorphemeAnimationFactory* m_animationFactory = nullptr;
  KtAnimMorphemeNetworkFactory* m_networkFactory = nullptr;
  KtGameComponentFactory* m_componentFactory = nullptr;
  KtVector<KtAnimMorphemeNetworkAsset*>* m_networkAssets = nullptr;
  KtVector<KtMorphemeComponent*>* m_components = nullptr;
  bool m_enabled = true;
  bool m_kitStarted = false;
  KtAnimKit::PersistentAllocator m_persistent;
  KtAnimKit::FastHeap m_heapStore[kMaxHeaps];
  KtAnimKit::FastHeap* m_heaps[kMaxHeaps] = {};  // null: lent out
  void* m_heapBlocks[kMaxHeaps] = {};
  uint32_t m_heapCount = 0;
  uint32_t m_slotCount = 1;
  KtMutex m_heapLock;
  uint32_t m_nextSlot = 0;
  uint32_t m_nextSerial = 0;
  uint32_t m_parity = 0;
  KtMutex m_queueLock;
  QueuedMessage m_queue[kMaxQueued] = {};
  uint32_t m_queued = 0;
};
