// The loader's records of one bundle and of one shared asset identifier. Loader thread only.
#pragma once

#include "base/containers/kt_vector.h"
#include "storage/bundle/kt_dst_bundle_name.h"
#include "storage/bundle/kt_dst_bundle_toc.h"

struct KtDSTBundleSection {
  enum State : uint32_t { kNotRead = 0, kBufferReady = 1, kBufferFailed = 2, kReading = 3, kDone = 4, kFailed = 5,
                          kCancelled = 6 };
  KtAssetTypeCode code = 0;
  uint32_t state = kNotRead;
  void* buffer = nullptr;  // the whole-file buffer while a section passes through it
  uint32_t size = 0;       // the file's size
};

struct KtDSTBundle {
  enum State : uint32_t { kPreparing = 0, kReadingToc = 1, kCreating = 2, kLoaded = 3, kUnplugging = 4 };
  static constexpr uint32_t kMaxSections = 16;

  explicit KtDSTBundle(KtIAllocPool* pool) : toc(pool), created(pool) {
    (void)created.setCapacity(0, KtVector<KtAssetGuid>::kUnbounded);
  }

  KtDSTBundleSection* findSection(KtAssetTypeCode code) {
    for (uint32_t i = 0; i < sectionCount; ++i)
      if (sections[i].code == code) return &sections[i];
    return nullptr;
  }
  bool isIdle() const { return unplugsInFlight == 0 && creationsInFlight == 0; }

  uint32_t hash = 0;
  uint32_t serial = 0;  // this load of the bundle, for answers that come late
  uint32_t state = kPreparing;
  KtBundleName name;
  KtDSTBundleSection sections[kMaxSections];
  uint32_t sectionCount = 0;
  void* tempBuffer = nullptr;  // from the temporary pool, aligned to 4096
  uint32_t tempSize = 0;
  uint32_t buffersNeeded = 0;
  uint32_t buffersRequested = 0;
  uint32_t buffersReceived = 0;
  uint32_t unplugsInFlight = 0;
  uint32_t creationsInFlight = 0;
  uint32_t waiting = 0;        // records not yet sent for creation
  uint32_t batchCursor = 0;    // records before it were all sent (tables without dependencies)
  KtDSTBundleToc toc;          // the records; empty once the load finished
  KtVector<KtAssetGuid> created;  // assets this bundle created or adopted
  uint32_t refs = 1;           // one per load that holds the bundle
  bool unloadRequested = false;
  KtErrorCode failure = 0;     // a creation failed: finish once the others are answered
  uint32_t readsInFlight = 0;  // storage reads of this load not yet answered
  bool tempBufferBusy = false; // a read into the temporary buffer runs
  KtErrorCode readFailure = 0; // a read failed while others ran: the load fails once they end
  uint32_t readFailureKind = 0;
};

// One per asset identifier known to the loader, shared by every bundle that lists it.
struct KtDSTAssetState {
  enum State : uint32_t { kNew = 0, kBufferRequested = 1, kBufferReceived = 2, kCreated = 4, kUnplugging = 5 };
  uint32_t state = kNew;
  KtAssetTypeCode section = 0;
  KtAssetGuid guid;
  uint32_t refs = 1;  // one per bundle that lists it, one per created asset that depends on it
  uint32_t ownerHash = 0;  // the bundle that creates (or unplugs) it
  uint8_t posted = 0;      // its withdrawal reached the queue
  uint32_t depCount = 0;
  KtAssetGuid* deps = nullptr;  // from the object pool
};
