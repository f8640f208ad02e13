// The application's storage object, run by the "Application" module: the storage heaps, the
// storage manager over the plain data folders ("/data/", overridden by "/data_ios/") or over the
// storage volume "ios_000.qvf", the content manager, the patch manager, the demo configuration,
// and the asset side (asset-type registry, asset manager, bundle loader with its thread, and the
// "syst" section queue updated every frame).
#pragma once

#include "base/app/kt_application_module.h"
#include "storage/asset/kt_asset_guid.h"

#include <cstdint>

class KtConfigStore;
class KtContentManager;
class KtDSTAsset;
class KtDSTAssetManager;
class KtDSTAssetTypeRegistry;
class KtDSTBundleLoader;
class KtDSTBundleSectionQueue;
class KtDSTSectionAllocator;
class KtFileStream;
class KtFileStreamDevice;
class KtFileSystemPatchManager;
class KtPublicKey;
class KtStorageManager;
class KtThread;
class KtVolumeFileDevice;
struct KtMountPoint;

class KtStorageSystem : public KtIStorageSystem {
public:
  static constexpr uint32_t kQueueBytes = 0x20000;
  static constexpr float kQueueBudgetMs = 15.0f;

  KtStorageSystem() = default;
  ~KtStorageSystem() override;
  KtStorageSystem(const KtStorageSystem&) = delete;
  KtStorageSystem& operator=(const KtStorageSystem&) = delete;

  static constexpr const char* kVolumeName = "ios_000.qvf";
  static constexpr uint32_t kVolumeHandles = 16;

  // Device side, demo configuration, then the asset side; 0 or the first failure. 14 without
  // the module's memory maps or a storage pool, 12 when a heap refuses an object, 22 when the
  // built-in public key cannot be read, the volume's code when it does not open, 37 when
  // already done.
  [[nodiscard]] KtErrorCode initialise(KtApplicationModule& module) override;
  // Once per frame on the update thread: the "syst" queue.
  [[nodiscard]] KtErrorCode update() override;
  // Bundle side, asset side, then the devices, mounts and threads of the branch the set-up
  // took, then the content and storage managers; each present object released once. Always 0,
  // a second call included.
  [[nodiscard]] KtErrorCode shutdown() override;

  KtStorageManager* getStorageManager() const { return m_manager; }
  // True once the volume file is open and mounted at "/"; false in plain mode and after a
  // volume set-up that failed.
  bool isVolumeMode() const { return m_volumeMode; }
  // Null in plain mode.
  KtVolumeFileDevice* getVolumeDevice() const { return m_volumeDevice; }
  KtFileSystemPatchManager* getPatchManager() const { return m_patchManager; }
  KtDSTAssetTypeRegistry* getAssetTypeRegistry() const { return m_registry; }
  KtDSTAssetManager* getAssetManager() const { return m_assets; }
  KtDSTBundleLoader* getBundleLoader() const { return m_loader; }
  KtDSTBundleSectionQueue* getSystemSectionQueue() const { return m_systemQueue; }
  uint64_t getFrameCount() const { return m_frames; }

  int isBundleLoaded(const char* name);
  // Null (last error 2) when no asset has the identifier. No reference is taken.
  KtDSTAsset* findAsset(KtAssetGuid guid);

  // A section queue whose task is name + "BundleSectionQueue", registered with the loader;
  // null (12 reported) when the heap refuses it. The owner updates it every frame and
  // destroys it before the storage system shuts down.
  KtDSTBundleSectionQueue* createSectionQueue(KtIAllocPool* heap, const char* name, KtDSTSectionAllocator* allocator,
                                              uint32_t queueBytes, float budgetMs);
  void destroySectionQueue(KtIAllocPool* heap, KtDSTBundleSectionQueue* queue);

  // The storage area that the program's start installs: it makes one of these per module.
  static KtIStorageArea& area();

private:
  [[nodiscard]] KtErrorCode findHeaps(KtApplicationModule& module);
  [[nodiscard]] KtErrorCode setUpPlain();
  [[nodiscard]] KtErrorCode setUpVolume();
  void readStreamSettings(int32_t& processor, int32_t& blocksPerTransfer);
  [[nodiscard]] KtErrorCode mountRoot(const char* root, KtThread* thread, bool overlay, KtMountPoint** out);
  void loadDemoConfig();
  [[nodiscard]] KtErrorCode setUpAssetManager();
  [[nodiscard]] KtErrorCode setUpBundleLoader();
  void shutdownAssetSystem();
  void shutdownBundleLoader();
  void shutdownVolumeFileDevices();
  void shutdownFileSystemDevices();
  void stopThread(KtThread*& thread);

  // device side
  KtIAllocPool* m_storageHeap = nullptr;
  KtIAllocPool* m_scratchHeap = nullptr;
  KtStorageManager* m_manager = nullptr;
  KtConfigStore* m_config = nullptr;
  KtFileStream* m_stream = nullptr;
  KtFileStreamDevice* m_device = nullptr;
  KtVolumeFileDevice* m_volumeDevice = nullptr;  // m_device in volume mode
  bool m_volumeMode = false;
  bool m_volumeBranch = false;  // the branch the set-up took, even when it failed part way
  KtThread* m_commonThread = nullptr;
  KtThread* m_platformThread = nullptr;
  KtFileSystemPatchManager* m_patchManager = nullptr;
  KtContentManager* m_content = nullptr;
  KtPublicKey* m_publicKey = nullptr;
  KtMountPoint* m_volumeMount = nullptr;
  KtMountPoint* m_dataMount = nullptr;
  KtMountPoint* m_platformMount = nullptr;
  // asset side
  KtIAllocPool* m_tempBundleHeap = nullptr;
  KtIAllocPool* m_systemBundleHeap = nullptr;
  KtIAllocPool* m_assetHeap = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtDSTAssetManager* m_assets = nullptr;
  KtDSTBundleLoader* m_loader = nullptr;
  KtDSTSectionAllocator* m_systemAllocator = nullptr;
  KtDSTBundleSectionQueue* m_systemQueue = nullptr;
  KtApplicationModule* m_module = nullptr;
  uint64_t m_frames = 0;
};
