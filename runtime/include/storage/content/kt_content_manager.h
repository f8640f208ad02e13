// The content manager: names the sources of content, gives each a root and a device, and opens
// and reads their files through handles. Initialised once, as a job.
#pragma once

#include "base/core/kt_dynamic_string.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"
#include "storage/content/kt_content_device.h"
#include "storage/content/kt_content_id.h"

#include <cstdint>

class KtContentProvider;
class KtIAllocPool;
class KtIFileRetryHandler;

// A content path built by makeContentPath: prefix + separator + name, the name part located.
struct KtContentPath {
  explicit KtContentPath(KtIAllocPool* heap) : text(heap) {}
  KtDynamicString text;
  const char* name = nullptr;
  uint32_t words[3] = {0, 0, 0};
};

class KtContentManager : public KtWorkerJob {
public:
  static constexpr int kDeviceCount = 4;

  // allocator: device files; argumentHeap: the pending command's argument text; spareHeap: the
  // third heap callers hand in, which nothing here uses yet.
  KtContentManager(KtIAllocPool* allocator, KtIAllocPool* argumentHeap, KtIAllocPool* spareHeap);
  ~KtContentManager() override;

  // The first manager started is the process-wide one (another gives 1); 37 once initialised,
  // 16 while the job runs. Runs the job inline without a worker set.
  [[nodiscard]] KtErrorCode start();
  [[nodiscard]] KtErrorCode getResult() const { return m_result; }
  static KtContentManager* getInstance();

  KtContentDevice* getDevice(int index) { return index >= 0 && index < kDeviceCount ? m_devices[index] : nullptr; }
  KtContentProvider* getPackageProvider() { return m_package; }
  // Null where this platform has no such source.
  KtContentProvider* getProvider1() { return m_provider1; }
  KtContentProvider* getProvider3() { return m_provider3; }
  KtContentProvider* getOtherProvider() { return m_other; }
  KtIAllocPool* getAllocator() { return m_allocator; }
  KtIAllocPool* getArgumentHeap() { return m_argumentHeap; }
  KtIAllocPool* getSpareHeap() { return m_spareHeap; }
  KtIFileRetryHandler* getRetryHandlerAt(int index);
  KtIFileRetryHandler* getRetryHandler(const KtContentId& id) { return getRetryHandlerAt(getDeviceIndex(id)); }
  // "0" -> 0, "1" -> 1, "3" -> 3, any other -> 2.
  static int getDeviceIndex(const KtContentId& id);
  // Null for sources without a root here.
  const char* getRootPath(const KtContentId& id);
  [[nodiscard]] static KtErrorCode makePackageId(KtContentId& out);
  // 22 (reported) on this platform: the sources are not available.
  [[nodiscard]] KtErrorCode makeId1(KtContentId& out);
  [[nodiscard]] KtErrorCode makeId3(KtContentId& out);
  // Name cut to 32 characters; hash = djb2 of the stored name.
  static void makeIdFromName(KtContentId& out, const char* name);
  uint64_t getIdleTicks(int index);
  // text = prefix + separator + name (just name without a prefix); words stored as b, c, a.
  [[nodiscard]] static KtErrorCode makeContentPath(KtContentPath& out, const char* prefix, const char* name,
                                                   char separator, uint32_t a, uint32_t b, uint32_t c);

  [[nodiscard]] KtErrorCode isContentAvailable(const KtContentId& id, int32_t* out);
  // 22 (reported) for the empty id or an unavailable source.
  [[nodiscard]] KtErrorCode openFile(const char* path, const KtContentId& id, KtContentDeviceFileRef& out,
                                     uint32_t mode);
  // 22 (reported) for a null or closed handle; 16 with a read in flight.
  [[nodiscard]] KtErrorCode readFile(KtContentDeviceFile* handle, void* buffer, uint64_t offset, uint32_t length,
                                     uint32_t* bytesRead);
  [[nodiscard]] KtErrorCode cancelFile(KtContentDeviceFile* handle, KtErrorCode* status);
  [[nodiscard]] KtErrorCode waitFile(KtContentDeviceFile* handle, KtErrorCode* status, uint32_t timeoutMs);
  [[nodiscard]] KtErrorCode waitFileAny(KtContentDeviceFile* handle, KtErrorCode* status, KtWaitable* const* waitables, int count,
                          int* outIndex, uint32_t timeoutMs);

  // The job body: command 0 initialises the providers and devices.
  void execute(KtWorkerThreadTask* worker) override;

private:
  [[nodiscard]] KtErrorCode initialiseAll();
  void destroyAll();
  KtContentProvider* providerFor(const KtContentId& id);

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_argumentHeap;
  KtIAllocPool* m_spareHeap;
  uint32_t m_flags = 0;
  KtContentDevice* m_devices[kDeviceCount] = {};
  KtContentProvider* m_package = nullptr;
  KtContentProvider* m_provider1 = nullptr;
  KtContentProvider* m_provider3 = nullptr;
  KtContentProvider* m_other = nullptr;
  KtIFileRetryHandler* m_retryHandlers[kDeviceCount] = {};
  KtWorkerSet* m_workerSet = nullptr;
  KtMutex m_mutex;
  int32_t m_command = 0;
  KtSignal m_jobDone{false, true};
  KtErrorCode m_result = 0;
  KtDynamicString m_argument;
};
