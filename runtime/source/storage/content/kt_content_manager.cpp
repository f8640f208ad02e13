// Content manager: provider and device set-up as a job, ids, roots and the file operations
// that forward to the device of a handle.
#include "storage/content/kt_content_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/text/kt_hash.h"
#include "storage/content/kt_content_provider.h"

#include <atomic>

namespace {

std::atomic<KtContentManager*> g_instance{nullptr};
bool g_packageDestroyed = false;  // the package provider is made once per process

// Process-wide providers, made on first use.
KtPackageContentProvider* packageProvider(KtContentManager* manager) {
  if (g_packageDestroyed) {
    KtError::setLast(KtErr::kNotAllowed);
    return nullptr;
  }
  static KtPackageContentProvider provider(manager);
  return &provider;
}
KtUnavailableContentProvider& provider1() {
  static KtUnavailableContentProvider provider(false);
  return provider;
}
KtUnavailableContentProvider& provider3() {
  static KtUnavailableContentProvider provider(false);
  return provider;
}
KtUnavailableContentProvider& otherProvider() {
  static KtUnavailableContentProvider provider(true);
  return provider;
}

} // namespace

KtContentManager::KtContentManager(KtIAllocPool* allocator, KtIAllocPool* argumentHeap, KtIAllocPool* spareHeap)
    : m_allocator(allocator), m_argumentHeap(argumentHeap), m_spareHeap(spareHeap), m_argument(argumentHeap) {}

KtContentManager::~KtContentManager() {
  if (m_flags & 1) destroyAll();
  KtContentManager* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

KtContentManager* KtContentManager::getInstance() { return g_instance.load(); }

KtErrorCode KtContentManager::start() {
  KtContentManager* expected = nullptr;
  if (!g_instance.compare_exchange_strong(expected, this) && expected != this) return KtError::setLast(KtErr::kNotAllowed);
  KtMutexLock lock(m_mutex);
  if (m_flags & 1) return KtError::setLast(KtErr::kAlreadyStarted);
  if (m_jobDone.wait(0) != 0) return KtError::setLast(KtErr::kBusy);
  m_jobDone.reset();
  m_command = 0;
  m_result = 0;
  if (m_workerSet) return m_workerSet->submitJob(this);
  execute(nullptr);
  return 0;
}

void KtContentManager::execute(KtWorkerThreadTask*) {
  m_result = m_command == 0 ? initialiseAll() : KtError::setLast(KtErr::kInvalid);
  (void)m_argument.reserve(0);  // giving the buffer back takes no memory, so it cannot fail
  m_jobDone.set();
}

KtErrorCode KtContentManager::initialiseAll() {
  KtPackageContentProvider* package = packageProvider(this);
  KtErrorCode code = package ? package->initialise() : KtErr::kNotAllowed;
  if (code == 0) {
    m_package = package;
    m_provider1 = &provider1();
    m_provider3 = &provider3();
    m_other = &otherProvider();
    code = m_provider1->initialise();
    if (code == 0) code = m_provider3->initialise();
    if (code == 0) code = m_other->initialise();
  }
  // Every device index shares the one content device.
  for (int i = 0; code == 0 && i < kDeviceCount; ++i) {
    m_devices[i] = &KtContentDevice::instance(this);
    code = m_devices[i]->initialise();
  }
  if (code != 0) {
    destroyAll();
    return code;
  }
  m_flags |= 1;
  return 0;
}

void KtContentManager::destroyAll() {
  if (m_package) g_packageDestroyed = true;
  m_package = m_provider1 = m_provider3 = m_other = nullptr;
  for (KtContentDevice*& device : m_devices) device = nullptr;
  m_flags &= ~1u;
}

KtIFileRetryHandler* KtContentManager::getRetryHandlerAt(int index) {
  return index >= 0 && index < kDeviceCount ? m_retryHandlers[index] : nullptr;
}

int KtContentManager::getDeviceIndex(const KtContentId& id) {
  if (id.isNumber(0)) return 0;
  if (id.isNumber(1)) return 1;
  if (id.isNumber(3)) return 3;
  return 2;
}

KtContentProvider* KtContentManager::providerFor(const KtContentId& id) {
  switch (getDeviceIndex(id)) {
    case 0: return m_package;
    case 1: return m_provider1;
    case 3: return m_provider3;
    default: return m_other;
  }
}

const char* KtContentManager::getRootPath(const KtContentId& id) {
  KtContentProvider* provider = providerFor(id);
  return provider ? provider->getRootPath(id) : nullptr;
}

KtErrorCode KtContentManager::makePackageId(KtContentId& out) {
  out.setNumber(0);
  return 0;
}

KtErrorCode KtContentManager::makeId1(KtContentId& out) {
  int32_t available = 0;
  if (m_provider1 && m_provider1->isAvailable(out, &available) == 0 && available) {
    out.setNumber(1);
    return 0;
  }
  return KtError::setLast(KtErr::kInvalid);
}

KtErrorCode KtContentManager::makeId3(KtContentId& out) {
  int32_t available = 0;
  if (m_provider3 && m_provider3->isAvailable(out, &available) == 0 && available) {
    out.setNumber(3);
    return 0;
  }
  return KtError::setLast(KtErr::kInvalid);
}

void KtContentManager::makeIdFromName(KtContentId& out, const char* name) {
  out.name.assign(name);
  out.hash = static_cast<int32_t>(KtHash::djb2Bytes(out.name.c_str(), out.name.length()));
}

uint64_t KtContentManager::getIdleTicks(int index) {
  KtContentDevice* device = getDevice(index);
  return device ? device->getIdleTicks() : 0;
}

KtErrorCode KtContentManager::makeContentPath(KtContentPath& out, const char* prefix, const char* name,
                                              char separator, uint32_t a, uint32_t b, uint32_t c) {
  const size_t prefixLength = KtString::length(prefix);
  const size_t total = prefixLength + (prefixLength ? 1 : 0) + KtString::length(name) + 1;
  if (out.text.reserve(static_cast<uint32_t>(total)) != 0) return KtError::setLast(KtErr::kNoMemory);
  const char separatorText[2] = {separator, 0};
  out.text.assign(prefixLength ? prefix : "");
  if (prefixLength) out.text.append(separatorText);
  out.text.append(name);
  out.name = out.text.c_str() + (prefixLength ? prefixLength + 1 : 0);
  out.words[0] = b;
  out.words[1] = c;
  out.words[2] = a;
  return 0;
}

KtErrorCode KtContentManager::isContentAvailable(const KtContentId& id, int32_t* out) {
  KtContentProvider* provider = providerFor(id);
  if (!provider) {
    if (out) *out = 0;
    return KtErr::kNotSetUp;
  }
  return provider->isAvailable(id, out);
}

KtErrorCode KtContentManager::openFile(const char* path, const KtContentId& id, KtContentDeviceFileRef& out,
                                       uint32_t mode) {
  if (id.isEmpty()) return KtError::setLast(KtErr::kInvalid);
  int32_t available = 0;
  const KtErrorCode code = isContentAvailable(id, &available);
  if (code != 0) return code;
  if (!available) return KtError::setLast(KtErr::kInvalid);
  KtContentDevice* device = getDevice(getDeviceIndex(id));
  if (!device) return KtError::setLast(KtErr::kInvalid);
  return device->openFile(path, id, out, mode);
}

KtErrorCode KtContentManager::readFile(KtContentDeviceFile* handle, void* buffer, uint64_t offset, uint32_t length,
                                       uint32_t* bytesRead) {
  if (!handle || !handle->isOpen()) return KtError::setLast(KtErr::kInvalid);
  if (handle->poll() != 0) return KtError::setLast(KtErr::kBusy);
  return handle->getDevice()->readFile(handle, buffer, offset, length, bytesRead);
}

KtErrorCode KtContentManager::cancelFile(KtContentDeviceFile* handle, KtErrorCode* status) {
  if (status) *status = KtErr::kFailed;
  if (!handle || !handle->isOpen()) return KtError::setLast(KtErr::kInvalid);
  return handle->getDevice()->cancelFile(handle);
}

KtErrorCode KtContentManager::waitFile(KtContentDeviceFile* handle, KtErrorCode* status, uint32_t timeoutMs) {
  if (status) *status = KtErr::kFailed;
  if (!handle || !handle->isOpen()) return KtError::setLast(KtErr::kInvalid);
  return handle->getDevice()->waitFile(handle, status, timeoutMs);
}

KtErrorCode KtContentManager::waitFileAny(KtContentDeviceFile* handle, KtErrorCode* status,
                                          KtWaitable* const* waitables, int count, int* outIndex,
                                          uint32_t timeoutMs) {
  if (status) *status = KtErr::kFailed;
  if (!handle || !handle->isOpen()) return KtError::setLast(KtErr::kInvalid);
  return handle->getDevice()->waitFileAny(handle, status, waitables, count, outIndex, timeoutMs);
}
