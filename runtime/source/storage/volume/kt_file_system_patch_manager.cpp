// The patch manager's run: compare, remove from the first difference, add what is missing.
#include "storage/volume/kt_file_system_patch_manager.h"

#include "base/core/kt_log.h"
#include "storage/content/kt_content_manager.h"
#include "storage/volume/kt_volume_file_device.h"

KtFileSystemPatchManager::KtFileSystemPatchManager(KtIAllocPool* heap, KtContentManager* contentManager,
                                                   KtVolumeFileDevice* device)
    : m_heap(heap), m_applied(heap), m_desired(heap), m_device(device), m_contentManager(contentManager) {
  // The lists have no maximum; capacity 0 takes no memory, so it cannot fail.
  (void)m_applied.setCapacity(0, KtPooledList<KtPatchEntry>::kUnbounded);
  (void)m_desired.setCapacity(0, KtPooledList<KtPatchEntry>::kUnbounded);  // as above
}

KtFileSystemPatchManager::~KtFileSystemPatchManager() {
  (void)m_applied.setCapacity(0, 0);  // shrinking to nothing gives every block back: cannot fail
  (void)m_desired.setCapacity(0, 0);  // as above
}

void KtFileSystemPatchManager::fail(KtErrorCode code) {
  KtLog::outputArgs("ENGINE", "patch manager: %s\n", KtError::text(code));
  m_status.store(KtError::setLast(code));
}

KtErrorCode KtFileSystemPatchManager::addLayer(const KtPatchEntry& entry) {
  if (m_device == nullptr) return KtErr::kNotAllowed;
  const char* path = entry.path.c_str();
  if (entry.contentId.isEmpty()) {
    KtContentId package;
    (void)KtContentManager::makePackageId(package);  // always succeeds
    return m_device->addPatch(path, package, 0, nullptr);
  }
  if (KtContentManager::getDeviceIndex(entry.contentId) == 2)
    return m_device->addEncryptedPatch(path, entry.contentId, 0, nullptr);
  return m_device->addInnerPatch(path, nullptr);
}

void KtFileSystemPatchManager::run() {
  (void)m_done.reset();  // a live signal takes a reset without fail
  if (m_status.load() == 0) {
    auto* applied = m_applied.first();
    auto* desired = m_desired.first();
    while (applied != nullptr && desired != nullptr && applied->element().sameAs(desired->element())) {
      applied = m_applied.nextOf(applied);
      desired = m_desired.nextOf(desired);
    }
    // Layers come off the top, so everything from the first difference goes, in list order.
    while (applied != nullptr && m_status.load() == 0) {
      auto* next = m_applied.nextOf(applied);
      if (!applied->element().path.isEmpty() && m_device != nullptr) {
        if (KtErrorCode code = m_device->removePatch(nullptr)) {
          fail(code);
          break;
        }
      }
      m_applied.remove(applied);
      applied = next;
    }
    for (; desired != nullptr && m_status.load() == 0; desired = m_desired.nextOf(desired)) {
      const KtPatchEntry& entry = desired->element();
      if (!entry.path.isEmpty()) {
        if (KtErrorCode code = addLayer(entry)) {
          fail(code);
          break;
        }
      }
      if (KtErrorCode code = m_applied.append(entry)) fail(code);
    }
  }
  (void)m_done.set();  // a live signal takes a set without fail
}
