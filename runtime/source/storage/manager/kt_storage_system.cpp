// The storage system's set-up and life under the "Application" module, and the storage area that
// makes it.
#include "storage/manager/kt_storage_system.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_map.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/thread/kt_thread.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/bundle/kt_dst_section_allocator.h"
#include "storage/content/kt_content_manager.h"
#include "storage/crypto/kt_public_key.h"
#include "storage/device/kt_native_file_device.h"
#include "storage/device/kt_storage_device_file_stream.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/stream/kt_file_stream.h"
#include "storage/volume/kt_file_system_patch_manager.h"
#include "storage/volume/kt_volume_file_device.h"
#include "storage/volume/kt_volume_public_key.h"

namespace {
class StorageArea final : public KtIStorageArea {
public:
  KtIStorageSystem* createSystem(KtIAllocPool& pool) override { return ktPoolNew<KtStorageSystem>(&pool); }
};

constexpr uint32_t kPlainHandles = 512;
constexpr uint32_t kDemoConfigWork = 0x4000;
constexpr uint32_t kAssetNamesWork = 768;
constexpr const char* kDemoConfig = "system/demo_cfg.xml";
constexpr const char* kAssetNames = "system/asset_names.xml";
constexpr const char* kDependencies = "system/bundle_dependencies.xml";

// Reads a whole file into heap and waits; 0 with the data, or the request's code.
[[nodiscard]] KtErrorCode readWhole(KtStorageManager& manager, const char* path, KtIAllocPool* heap, KtStorageBuffer& out,
                      uint64_t& bytes) {
  KtFileRequestRef request;
  manager.readFile(request, path, heap, &out, 0, 0, 2, 0, 16);
  if (!request) return KtErr::kNoMemory;
  (void)request->wait(KtWaitable::kForever);  // no time-out, so it cannot fail; the status says how it went
  bytes = request->getBytes();
  return request->getStatus();
}
} // namespace

KtIStorageArea& KtStorageSystem::area() {
  static StorageArea area;
  return area;
}

KtStorageSystem::~KtStorageSystem() { (void)shutdown(); }  // tear-down: nothing left to report to

KtErrorCode KtStorageSystem::findHeaps(KtApplicationModule& module) {
  KtMemoryMapManager* maps = module.getMemoryMapManager();
  KT_FAIL_IF(maps == nullptr, KtErr::kMissingObject, "storage: the application has no memory maps");
  m_storageHeap = maps->findPool("APPLICATION", "VYR_STORAGE");
  m_scratchHeap = maps->findPool("APPLICATION", "VYR_FILESTREAM_SCRATCH");
  m_tempBundleHeap = maps->findPool("APPLICATION", "VYR_DST_ASSET_TEMP_BUNDLE");
  m_systemBundleHeap = maps->findPool("APPLICATION", "VYR_DST_ASSET_SYSTEM_BUNDLE");
  m_assetHeap = maps->findPool("APPLICATION", "VYR_DST_ASSET_SYSTEM");
  KT_FAIL_IF(m_storageHeap == nullptr, KtErr::kMissingObject, "storage: no pool VYR_STORAGE");
  return 0;
}

KtErrorCode KtStorageSystem::initialise(KtApplicationModule& module) {
  if (m_manager != nullptr || m_module != nullptr) return KtError::setLast(KtErr::kAlreadyStarted);
  if (KtErrorCode code = findHeaps(module)) return code;
  m_module = &module;
  m_config = module.getConfigStore();
  // A refused storage manager is not reported here: later users find none.
  m_manager = ktPoolNew<KtStorageManager>(m_storageHeap, m_storageHeap, false);
  m_content = ktPoolNew<KtContentManager>(m_storageHeap, m_storageHeap, m_storageHeap, m_storageHeap);
  if (m_content != nullptr) (void)m_content->start();  // its sources are optional here
  bool useVolume = false;
  // The fallback stands on failure.
  if (m_config != nullptr) (void)m_config->getBool("Storage.StorageManager.useVolumeFile", useVolume, false);
  // Recorded before any step can fail: the teardown follows it. Volume mode itself waits for
  // the mount.
  m_volumeBranch = useVolume;
  KtErrorCode code = useVolume ? setUpVolume() : setUpPlain();
  loadDemoConfig();
  if (code != 0) return code;
  if ((code = setUpAssetManager()) != 0) return code;
  return setUpBundleLoader();
}

void KtStorageSystem::readStreamSettings(int32_t& processor, int32_t& blocksPerTransfer) {
  processor = 3;
  blocksPerTransfer = 4;
  if (m_config == nullptr) return;
  // The fallbacks stand on failure.
  (void)m_config->getInt("Storage.FileStream.processor", processor, 3);
  (void)m_config->getInt("Storage.FileStream.blocksPerTransfer", blocksPerTransfer, 4);  // as above
  if (blocksPerTransfer <= 0) blocksPerTransfer = 4;
}

KtErrorCode KtStorageSystem::setUpVolume() {
  m_publicKey = ktPoolNew<KtPublicKey>(m_storageHeap);
  KT_FAIL_IF(m_publicKey == nullptr, KtErr::kNoMemory, "storage: no room for the public key");
  KtMemoryReadStream blob(KtVolumePublicKey::blob(), KtVolumePublicKey::kBlobBytes);
  KT_FAIL_IF(m_publicKey->read(blob) != 0, KtErr::kInvalid, "storage: the built-in public key cannot be read");
  // Content files of the volume go through the process-wide manager: ours unless another started first.
  KtContentManager* content = KtContentManager::getInstance() != nullptr ? KtContentManager::getInstance() : m_content;
  m_volumeDevice = ktPoolNew<KtVolumeFileDevice>(m_storageHeap, m_publicKey, m_storageHeap,
                                                 m_scratchHeap != nullptr ? m_scratchHeap : m_storageHeap, kVolumeHandles,
                                                 content);
  KT_FAIL_IF(m_volumeDevice == nullptr, KtErr::kNoMemory, "storage: no room for the volume device");
  KtContentId package;
  (void)KtContentManager::makePackageId(package);  // always succeeds
  const KtErrorCode opened = m_volumeDevice->openVolume(kVolumeName, package, 0, 0, 0);
  KtWorkerSet* workers = m_module->getWorkerMap() != nullptr ? m_module->getWorkerMap()->findWorkerSet("storage") : nullptr;
  if (workers != nullptr) m_volumeDevice->setDecodeWorkers(workers);
  if (opened != 0) {
    ktPoolDelete(m_storageHeap, m_volumeDevice);
    m_volumeDevice = nullptr;
    return KT_FAIL(opened, "storage: the volume %s/%s did not open", KtPath::getBundleResourcesFolder(), kVolumeName);
  }
  m_device = m_volumeDevice;
  int32_t processor = 3, blocksPerTransfer = 4, stackSize = 0x20000;
  readStreamSettings(processor, blocksPerTransfer);
  // The fallback stands on failure.
  if (m_config != nullptr) (void)m_config->getInt("Storage.FileStream.threadStackSize", stackSize, 0x20000);
  m_stream = ktPoolNew<KtFileStream>(m_storageHeap, m_device, m_storageHeap, processor, uint32_t(blocksPerTransfer));
  KT_FAIL_IF(m_stream == nullptr, KtErr::kNoMemory, "storage: no room for the file stream");
  m_commonThread = ktPoolNew<KtThread>(m_storageHeap, "File system common", uint32_t(stackSize > 0 ? stackSize : 0x20000));
  KT_FAIL_IF(m_commonThread == nullptr, KtErr::kNoMemory, "storage: no room for the storage thread");
  m_patchManager = ktPoolNew<KtFileSystemPatchManager>(m_storageHeap, m_storageHeap, content, m_volumeDevice);
  KT_FAIL_IF(m_manager == nullptr || m_patchManager == nullptr, KtErr::kNoMemory,
             "storage: no room for the storage manager or the patch manager");
  KtStorageDeviceFileStreamParams desc(m_storageHeap);
  desc.storageManager = m_manager;
  desc.fileStream = m_stream;
  desc.rootPath = "/";
  desc.thread = m_commonThread;
  const KtErrorCode code = m_manager->mount("/", desc, false, false, &m_volumeMount);
  if (code != 0) return KT_FAIL(code, "storage: cannot mount the volume %s at /", kVolumeName);
  m_volumeMode = true;
  KtLog::outputArgs("STORAGE", "storage: mounted volume %s/%s at / (%s; decoding %s)\n", KtPath::getBundleResourcesFolder(),
                    kVolumeName, m_commonThread->getName(), workers != nullptr ? "on the \"storage\" workers" : "inline");
  return 0;
}

KtErrorCode KtStorageSystem::setUpPlain() {
  const char* root = KtPath::getBundleResourcesFolder();
  int32_t processor = 3, blocksPerTransfer = 4;
  uint32_t blockSize = 0x20000;
  readStreamSettings(processor, blocksPerTransfer);
  // The fallback stands on failure.
  if (m_config != nullptr) (void)m_config->getUnsigned("Storage.FileStreamDevice.blockSize", blockSize, 0x20000);
  m_device = ktPoolNew<KtNativeFileDevice>(m_storageHeap, root, blockSize, kPlainHandles, m_storageHeap, nullptr);
  KT_FAIL_IF(m_device == nullptr, KtErr::kNoMemory, "storage: no room for the file device");
  m_stream = ktPoolNew<KtFileStream>(m_storageHeap, m_device, m_storageHeap, processor,
                                     static_cast<uint32_t>(blocksPerTransfer));
  if (m_stream == nullptr) (void)KtError::setLast(KtErr::kNoMemory);  // records it; the return only echoes the code
  m_commonThread = ktPoolNew<KtThread>(m_storageHeap, "Storage Device Common Thread", 0u);
  m_platformThread = ktPoolNew<KtThread>(m_storageHeap, "Storage Device Platform Thread", 0u);
  KT_FAIL_IF(m_manager == nullptr || m_stream == nullptr || m_commonThread == nullptr || m_platformThread == nullptr,
             KtErr::kNoMemory, "storage: no room for the storage manager, file stream or threads");
  if (KtErrorCode code = mountRoot("/data/", m_commonThread, false, &m_dataMount)) return code;
  if (KtErrorCode code = mountRoot("/data_ios/", m_platformThread, true, &m_platformMount)) return code;
  m_patchManager = ktPoolNew<KtFileSystemPatchManager>(m_storageHeap, m_storageHeap, m_content, nullptr);
  return m_patchManager != nullptr ? 0 : KT_FAIL(KtErr::kNoMemory, "storage: no room for the patch manager");
}

KtErrorCode KtStorageSystem::mountRoot(const char* root, KtThread* thread, bool overlay, KtMountPoint** out) {
  KtStorageDeviceFileStreamParams desc(m_storageHeap);
  desc.storageManager = m_manager;
  desc.fileStream = m_stream;
  desc.rootPath = root;
  desc.thread = thread;
  const KtErrorCode code = m_manager->mount("/", desc, false, overlay, out);
  if (code != 0) return KT_FAIL(code, "storage: cannot mount %s%s at /", KtPath::getBundleResourcesFolder(), root);
  KtLog::outputArgs("STORAGE", "storage: mounted %s%s at /%s (%s)\n", KtPath::getBundleResourcesFolder(), root,
                    overlay ? " over the data root" : "", thread->getName());
  return 0;
}

// Keys of "system/demo_cfg.xml" override earlier ones; a missing file is no error.
void KtStorageSystem::loadDemoConfig() {
  if (m_manager == nullptr || m_config == nullptr || m_assetHeap == nullptr) return;
  KtStorageBuffer data;
  uint64_t bytes = 0;
  const KtErrorCode code = readWhole(*m_manager, kDemoConfig, m_assetHeap, data, bytes);
  if (code == 0) {
    KtMemoryReadStream stream(data.data, static_cast<uint32_t>(bytes));
    KtXmlReader reader(&stream, m_assetHeap, kDemoConfigWork);
    const KtErrorCode loaded = m_config->load(reader);
    KtLog::outputArgs("STORAGE", "storage: %s merged into the configuration (%s)\n", kDemoConfig,
                      loaded == 0 ? "ok" : KtError::text(loaded));
  }
  if (data.data != nullptr) ktPoolFree(m_assetHeap, data.data);
}

KtErrorCode KtStorageSystem::setUpAssetManager() {
  KT_FAIL_IF(m_assetHeap == nullptr || m_tempBundleHeap == nullptr || m_systemBundleHeap == nullptr,
             KtErr::kMissingObject, "storage: the asset-system pools are missing");
  m_registry = ktPoolNew<KtDSTAssetTypeRegistry>(m_assetHeap, m_assetHeap);
  KT_FAIL_IF(m_registry == nullptr, KtErr::kNoMemory, "storage: no room for the asset-type registry");
  uint32_t capacity = 10240;
  bool debugNames = false;
  if (m_config != nullptr) {
    // The fallback stands on failure.
    (void)m_config->getUnsigned("AssetManager.initialAssetMapCapacity", capacity, 10240);
    // The fallback stands on failure.
    (void)m_config->getBool("AssetManager.useDebugAssetNames", debugNames, false);
  }
  m_assets = ktPoolNew<KtDSTAssetManager>(m_assetHeap, m_assetHeap, capacity);
  KT_FAIL_IF(m_assets == nullptr, KtErr::kNoMemory, "storage: no room for the asset manager");
  if (!debugNames || m_manager == nullptr) return 0;
  KtFileRequestRef exists;
  m_manager->exists(exists, kAssetNames);
  if (!exists || exists->wait(KtWaitable::kForever) != 0 || exists->getStatus() != 0) return 0;  // optional
  KtStorageBuffer data;
  uint64_t bytes = 0;
  if (readWhole(*m_manager, kAssetNames, m_assetHeap, data, bytes) == 0) {
    KtMemoryReadStream stream(data.data, static_cast<uint32_t>(bytes));
    KtXmlReader reader(&stream, m_assetHeap, kAssetNamesWork);
    const KtErrorCode code = m_assets->loadDebugNames(reader);
    KtLog::outputArgs("STORAGE", "storage: %s read (%s)\n", kAssetNames, code == 0 ? "ok" : KtError::text(code));
  }
  if (data.data != nullptr) ktPoolFree(m_assetHeap, data.data);
  return 0;
}

KtErrorCode KtStorageSystem::setUpBundleLoader() {
  KtFixedString<1024> path;
  if (m_config == nullptr || m_config->getString("BundleLoader.bundlePath", path, "bundles/") != 0)
    path.assign(m_config == nullptr ? "bundles/" : path.c_str());
  m_loader = ktPoolNew<KtDSTBundleLoader>(m_assetHeap, "bundleLoader", m_tempBundleHeap, m_assetHeap, m_assetHeap,
                                          m_manager, true, path.c_str());
  KT_FAIL_IF(m_loader == nullptr, KtErr::kNoMemory, "storage: no room for the bundle loader");
  KT_FAIL_IF(!m_loader->isValid(), KtErr::kNoMemory, "storage: the bundle loader could not be made");
  KtLog::outputArgs("STORAGE", "storage: bundles below \"%s\"\n", path.c_str());
  {
    KtErrorScope quiet;  // a data package without bundles has no dependency file
    const KtErrorCode code = m_loader->loadDependencies(kDependencies);
    if (code != 0) KtLog::outputArgs("STORAGE", "storage: no bundle dependencies (%s)\n", KtError::text(code));
  }
  if (KtErrorCode code = m_loader->start()) return code;
  m_systemAllocator = ktPoolNew<KtDSTGeneralSectionAllocator>(m_assetHeap, m_systemBundleHeap);
  KT_FAIL_IF(m_systemAllocator == nullptr, KtErr::kNoMemory, "storage: no room for the system section allocator");
  m_systemQueue = createSectionQueue(m_assetHeap, "syst", m_systemAllocator, kQueueBytes, kQueueBudgetMs);
  return m_systemQueue != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

KtDSTBundleSectionQueue* KtStorageSystem::createSectionQueue(KtIAllocPool* heap, const char* name,
                                                             KtDSTSectionAllocator* allocator, uint32_t queueBytes,
                                                             float budgetMs) {
  if (m_loader == nullptr || heap == nullptr) return nullptr;
  auto* queue = ktPoolNew<KtDSTBundleSectionQueue>(heap, heap, name, allocator, m_registry, m_assets, queueBytes, budgetMs);
  if (queue == nullptr || !queue->isValid() || m_loader->registerSectionQueue(queue) != 0) {
    ktPoolDelete(heap, queue);
    (void)KtError::setLast(KtErr::kNoMemory);  // records it; the return only echoes the code
    return nullptr;
  }
  return queue;
}

void KtStorageSystem::destroySectionQueue(KtIAllocPool* heap, KtDSTBundleSectionQueue* queue) {
  if (queue == nullptr) return;
  // Tear-down: a queue it never held is nothing to undo.
  if (m_loader != nullptr) (void)m_loader->unregisterSectionQueue(queue);
  ktPoolDelete(heap, queue);
}

int KtStorageSystem::isBundleLoaded(const char* name) { return m_loader != nullptr ? m_loader->isBundleLoaded(name) : 0; }

KtDSTAsset* KtStorageSystem::findAsset(KtAssetGuid guid) {
  if (m_assets == nullptr) {
    (void)KtError::setLast(KtErr::kNotFound);  // records it; the return only echoes the code
    return nullptr;
  }
  return m_assets->findAsset(&guid);
}

KtErrorCode KtStorageSystem::update() {
  ++m_frames;
  if (m_systemQueue != nullptr) m_systemQueue->update();
  return 0;
}

// After the bundle side: the section queue destroys its leftover assets through the registry.
void KtStorageSystem::shutdownAssetSystem() {
  KtLog::outputArgs("STORAGE", "storage: teardown: asset system\n");
  ktPoolDelete(m_assetHeap, m_assets);
  m_assets = nullptr;
  ktPoolDelete(m_assetHeap, m_registry);
  m_registry = nullptr;
}

// The queue leaves the loader before it goes; the loader's destructor stops its worker, which
// may still be filling sections of the allocator, so the allocator goes after it.
void KtStorageSystem::shutdownBundleLoader() {
  KtLog::outputArgs("STORAGE", "storage: teardown: bundle loader\n");
  destroySectionQueue(m_assetHeap, m_systemQueue);
  m_systemQueue = nullptr;
  ktPoolDelete(m_assetHeap, m_loader);
  m_loader = nullptr;
  ktPoolDelete(m_assetHeap, m_systemAllocator);
  m_systemAllocator = nullptr;
}

void KtStorageSystem::stopThread(KtThread*& thread) {
  if (thread == nullptr) return;
  // Tear-down: an idle thread has nothing to finish, and its destructor joins it.
  if (thread->getState() != KtThread::kIdle) (void)thread->wait(KtWaitable::kForever);
  ktPoolDelete(m_storageHeap, thread);
  thread = nullptr;
}

// The volume mount's device reads through neither the stream nor the volume device when it
// is destroyed, and its thread still exists then.
void KtStorageSystem::shutdownVolumeFileDevices() {
  KtLog::outputArgs("STORAGE", "storage: teardown: volume file devices\n");
  ktPoolDelete(m_storageHeap, m_stream);
  m_stream = nullptr;
  ktPoolDelete(m_storageHeap, m_device);
  m_device = nullptr;
  m_volumeDevice = nullptr;
  // Tear-down: the mount goes either way.
  if (m_manager != nullptr && m_volumeMount != nullptr) (void)m_manager->unmount(m_volumeMount);
  m_volumeMount = nullptr;
  ktPoolDelete(m_storageHeap, m_patchManager);
  m_patchManager = nullptr;
  if (m_commonThread != nullptr) (void)m_commonThread->requestStop();  // 37 only when already stopping
  stopThread(m_commonThread);
}

// The overlay "/data_ios/" goes before the base "/data/": the manager refuses to leave an
// overlay with no base under it.
void KtStorageSystem::shutdownFileSystemDevices() {
  KtLog::outputArgs("STORAGE", "storage: teardown: file system devices\n");
  ktPoolDelete(m_storageHeap, m_patchManager);
  m_patchManager = nullptr;
  if (m_manager != nullptr) {
    if (m_platformMount != nullptr && m_manager->unmount(m_platformMount) == 0)
      KtLog::outputArgs("STORAGE", "storage: teardown: unmounted /data_ios/\n");
    if (m_dataMount != nullptr && m_manager->unmount(m_dataMount) == 0)
      KtLog::outputArgs("STORAGE", "storage: teardown: unmounted /data/\n");
  }
  m_platformMount = m_dataMount = nullptr;
  ktPoolDelete(m_storageHeap, m_stream);
  m_stream = nullptr;
  ktPoolDelete(m_storageHeap, m_device);
  m_device = nullptr;
  // Both requests go out before either wait; 37 only when already stopping.
  if (m_platformThread != nullptr) (void)m_platformThread->requestStop();
  if (m_commonThread != nullptr) (void)m_commonThread->requestStop();  // as above
  stopThread(m_platformThread);
  stopThread(m_commonThread);
}

KtErrorCode KtStorageSystem::shutdown() {
  if (m_module == nullptr && m_manager == nullptr) return 0;  // a set-up that made nothing leaves nothing to tear down
  shutdownBundleLoader();
  shutdownAssetSystem();
  // The branch the set-up took, not the key read again: "system/demo_cfg.xml" may have
  // changed it since, and the devices that exist are those of the recorded branch.
  if (m_volumeBranch)
    shutdownVolumeFileDevices();
  else
    shutdownFileSystemDevices();
  KtLog::outputArgs("STORAGE", "storage: teardown: content and storage managers\n");
  ktPoolDelete(m_storageHeap, m_content);
  m_content = nullptr;
  ktPoolDelete(m_storageHeap, m_manager);  // releases any mount still present
  m_manager = nullptr;
  ktPoolDelete(m_storageHeap, m_publicKey);
  m_publicKey = nullptr;
  m_volumeMode = m_volumeBranch = false;
  m_module = nullptr;
  return 0;
}
