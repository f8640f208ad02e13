// The image downloader: requests on any thread; a job on the worker set "image_downloader"
// fetches one picture at a time into the file cache and reads it into memory; a frame callback
// of the render module decodes it and makes the texture on the main thread, once per frame.
#pragma once

#include "image_downloader.h"
#include "image_downloader_cache.h"
#include "framework/game_subsystem.h"

#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtGfx;
class KtGfxTexture2D;
class KtIAllocPool;
class KtWorkerSet;

struct ImageDownloaderSettings {
  uint64_t maxDownloadBytes = 4u << 20;  // a larger picture is refused
  uint32_t timeoutMs = 15000;
};

// GameSubsystem comes first: GameModule frees its systems through that pointer.
class ImageDownloaderImplementationIOS : public GameSubsystem, public ImageDownloader, public KtWorkerJob {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  enum State : uint32_t { kIdle = 0, kFetching = 1, kDataReady = 2 };

  ImageDownloaderImplementationIOS() = default;
  ~ImageDownloaderImplementationIOS() override;

  // The pool "IMAGE_DOWNLOADER" of "APPLICATION", the graphics device, the worker set
  // "image_downloader" and the cache under the documents folder; 88 when any is missing.
  // "ImageDownloader.maxDownloadBytes" (4M) and "ImageDownloader.timeoutMs" (15000).
  [[nodiscard]] KtErrorCode initialise() override;
  // What initialise finds, given directly (tests). A cache that does not fit the pool is left null.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtGfx* device, KtWorkerSet* workers, const char* home,
                                           const ImageDownloaderSettings& settings);
  // Registers the frame step once, queues the job when a request waits, then stamps the time.
  [[nodiscard]] KtErrorCode update(float dt) override;
  void onMemoryWarning() override;
  // Waits for the job, releases the textures and the cache.
  [[nodiscard]] KtErrorCode shutdown() override;

  uint32_t request(const char* url, uint32_t width, uint32_t height) override;
  void execute(KtWorkerThreadTask* worker) override;
  // Main thread, once per displayed frame.
  void frameStep(float dt);

  // The texture of a handle request answered; null once it is released. Main thread.
  KtGfxTexture2D* findTexture(uint32_t handle);
  const ImageDownloaderCache* getCache() const { return cache; }
  uint32_t getState() const { return state; }
  // The time source of the cache's clock (milliseconds); tests step it by hand.
  void setClock(uint32_t (*clock)()) { this->clock = clock; }

private:
  // The whole fetch into the file at path; false (logged) when it failed.
  bool fetch(const char* url, const char* path);
  // The file's bytes into a buffer of the pool; null (logged) when it cannot be read.
  uint8_t* readFile(const char* path, uint32_t& length);
  void releaseTexture(uint32_t index);
  // Decoded and uploaded, or null.
  KtGfxTexture2D* makeTexture(const uint8_t* bytes, uint32_t length, uint32_t width, uint32_t height);

  KtWorkerSet* workerSet = nullptr;
  bool jobQueued = false;
  bool frameCallbackRegistered = false;
  KtMutex lock;
  KtIAllocPool* pool = nullptr;
  KtGfx* device = nullptr;
  ImageDownloaderCache* cache = nullptr;
  uint32_t state = kIdle;
  ImageRequestKey current;
  uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  bool purgeRequested = false;
  ImageDownloaderSettings settings;
  ImageRequestKey jobKey;  // the job's own, while it fetches
  uint32_t nextHandle = 1;
  uint32_t (*clock)() = nullptr;
};

// Registered with the type registry beside the working one; it has no operations.
class ImageDownloaderImplementationDummy : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()
};
