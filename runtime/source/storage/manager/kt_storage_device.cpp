// Defaults of the storage-device interface (not supported) and the device-factory list.
#include "storage/manager/kt_storage_device.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"

namespace {

KtStorageDeviceFactory*& factoryHead() {
  static KtStorageDeviceFactory* head = nullptr;
  return head;
}

void unsupported(KtFileRequest* request) {
  if (request) request->complete(KtError::setLast(KtErr::kNotImplemented), 0);
}

} // namespace

KtErrorCode KtStorageDevice::cancel(KtFileRequest*, uint32_t) { return KtError::setLast(KtErr::kNotImplemented); }
KtErrorCode KtStorageDevice::setPriority(KtFileRequest*, int32_t) { return 0; }
void KtStorageDevice::listDirectory(const char*, KtDirectoryListing&, KtFileRequest* request) { unsupported(request); }
void KtStorageDevice::exists(const char*, KtFileRequest* request) { unsupported(request); }
void KtStorageDevice::readRange(const char*, KtStorageBuffer, uint64_t, uint64_t, int32_t, bool, KtFileRequest* request) {
  unsupported(request);
}
void KtStorageDevice::readMore(KtFileRequest*, KtStorageBuffer, uint64_t, uint64_t, bool, bool,
                               KtFileRequest* request) {
  unsupported(request);
}
void KtStorageDevice::readFile(const char*, KtIAllocPool*, uint32_t, uint32_t, KtStorageBuffer*, uint64_t, uint64_t,
                               int32_t, uint32_t, KtFileRequest* request) {
  unsupported(request);
}
void KtStorageDevice::writeFile(const char*, const void*, uint64_t, int32_t, bool, KtFileRequest* request) {
  unsupported(request);
}
void KtStorageDevice::writeMore(KtFileRequest*, const void*, uint64_t, bool, KtFileRequest* request) {
  unsupported(request);
}
void KtStorageDevice::pathCommand(const char*, KtFileRequest* request) { unsupported(request); }
void KtStorageDevice::open(const char*, bool, int32_t, KtFileRequest* request) { unsupported(request); }
void KtStorageDevice::close(KtFileRequest*, KtFileRequest* request) { unsupported(request); }
void KtStorageDevice::notifyChanges(int32_t kind, const char* const* paths, uint32_t count, uint32_t word) {
  for (uint32_t i = 0; i < count; ++i) notifyChange(kind, paths[i], word);
}
void KtStorageDevice::getFileSize(const char*, uint64_t*, uint64_t*, uint64_t*, KtFileRequest* request) {
  unsupported(request);
}
void KtStorageDevice::getAttributes(const char*, uint32_t*, KtFileRequest* request) { unsupported(request); }

KtStorageDeviceFactory::KtStorageDeviceFactory(const char* name, bool allowsOverlay)
    : m_name(name), m_allowsOverlay(allowsOverlay) {
  KtStorageDeviceFactory** link = &factoryHead();
  while (*link) link = &(*link)->m_next;
  *link = this;
}

KtStorageDeviceFactory::~KtStorageDeviceFactory() {
  for (KtStorageDeviceFactory** link = &factoryHead(); *link; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      break;
    }
  }
}

KtStorageDeviceFactory* KtStorageDeviceFactory::find(const char* name) {
  for (KtStorageDeviceFactory* f = factoryHead(); f && name; f = f->m_next)
    if (KtString::compare(f->getName(), name) == 0) return f;
  return nullptr;
}

KtStorageDevice* KtStorageDeviceFactory::createDevice(const KtStorageDeviceDesc& desc) {
  KtStorageDeviceFactory* factory = find(desc.getDeviceType());
  return factory ? factory->create(desc) : nullptr;
}

bool KtStorageDeviceFactory::allowsOverlay(const KtStorageDeviceDesc& desc) {
  KtStorageDeviceFactory* factory = find(desc.getDeviceType());
  return factory && factory->m_allowsOverlay;
}

void KtStorageDeviceFactory::destroyDevice(KtStorageDevice* device, KtIAllocPool* heap) {
  if (!device) return;
  device->~KtStorageDevice();
  if (heap) (void)heap->deallocate(device);
}
