// The image downloader's requests, its fetch job and its frame step.
#include "image_downloader_implementation_ios.h"

#include "framework/game_module.h"
#include "framework/game_render_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "gfx/image/kt_image_decoder.h"
#include "gfx/kt_gfx.h"
#include "platform/host/kt_http_get.h"
#include "storage/io/kt_async_file_reader.h"

#include <chrono>
#include <cstdio>
#include <cstring>

// Turns picture requests into textures in three stages that share one lock and one state. request
// answers from the texture table or queues the key; update submits a worker job when something
// waits and the state is kIdle; execute finds or downloads the file and reads it into data.
// frameStep then decodes that data, makes the texture and returns the state to kIdle. Only one
// picture is between queue and texture at a time, which is what lets the slow parts run with the
// lock released.
KT_DEFINE_TYPE(ImageDownloaderImplementationIOS, "ImageDownloaderIOS", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(ImageDownloaderImplementationDummy, "ImageDownloaderDummy", &GameSubsystem::s_typeInfo);

namespace {
ImageDownloader* g_downloader = nullptr;

uint32_t monotonicMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct FileSink {
  FILE* file;
};

bool writeToFile(void* user, const uint8_t* bytes, size_t length) {
  // A short write, as on a full disk, is reported to the download as false.
  return std::fwrite(bytes, 1, length, static_cast<FileSink*>(user)->file) == length;
}
} // namespace

ImageDownloader::ImageDownloader() { g_downloader = this; }

ImageDownloader::~ImageDownloader() {
  if (g_downloader == this) g_downloader = nullptr;
}

ImageDownloader* ImageDownloader::get() { return g_downloader; }

ImageDownloaderImplementationIOS::~ImageDownloaderImplementationIOS() { (void)shutdown(); }

KtErrorCode ImageDownloaderImplementationIOS::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KT_FAIL_IF(application == nullptr, KtErr::kFailed, "ImageDownloader: no application module");
  KtMemoryMapManager* maps = application->getMemoryMapManager();
  // Whatever is not found is handed on as null, and initialiseWith reports each case with its own
  // message.
  KtIAllocPool* found = maps != nullptr ? maps->findPool("APPLICATION", "IMAGE_DOWNLOADER") : nullptr;
  KtIGfxSystem* gfx = application->getGfxDevice();
  KtWorkerMap* workers = application->getWorkerMap();
  KtWorkerSet* set = workers != nullptr ? workers->findWorkerSet("image_downloader") : nullptr;
  ImageDownloaderSettings options;
  if (KtConfigStore* config = application->getConfigStore()) {
    uint32_t bytes = 0;
    (void)config->getUnsigned("ImageDownloader.maxDownloadBytes", bytes, 4u << 20);
    options.maxDownloadBytes = bytes;
    (void)config->getUnsigned("ImageDownloader.timeoutMs", options.timeoutMs, 15000);
  }
  return initialiseWith(found, gfx != nullptr ? gfx->getPlatformDevice() : nullptr, set, KtPath::getDocumentsFolder(), options);
}

KtErrorCode ImageDownloaderImplementationIOS::initialiseWith(KtIAllocPool* poolIn, KtGfx* deviceIn, KtWorkerSet* workers,
                                                             const char* home, const ImageDownloaderSettings& options) {
  // These checks come before any member changes, so on a first start that fails the pool stays
  // null and shutdown has only the base class to deal with.
  KT_FAIL_IF(poolIn == nullptr, KtErr::kFailed, "ImageDownloader: no pool IMAGE_DOWNLOADER in memory map APPLICATION");
  KT_FAIL_IF(deviceIn == nullptr, KtErr::kFailed, "ImageDownloader: no graphics device");
  KT_FAIL_IF(workers == nullptr, KtErr::kFailed, "ImageDownloader: no worker set \"image_downloader\"");
  KtMutexLock hold(lock);
  pool = poolIn;
  device = deviceIn;
  workerSet = workers;
  settings = options;
  // Having no cache is not an error: the system is still enabled, request answers 0 and update
  // submits no job.
  cache = ktPoolNew<ImageDownloaderCache>(pool, home);
  if (cache == nullptr) KtLog::outputArgs("GAME", "ImageDownloader: no room for the cache, no picture is shown\n");
  enabled = 1;
  return 0;
}

uint32_t ImageDownloaderImplementationIOS::request(const char* url, uint32_t width, uint32_t height) {
  ImageRequestKey key;
  // Copying and hashing the address needs no shared state, so it is done before the lock is taken.
  key.set(url, width, height);
  KtMutexLock hold(lock);
  if (cache == nullptr) return 0;
  for (ImageDownloaderCache::TextureEntry& entry : cache->textures) {
    if (entry.lastUse == ImageDownloaderCache::kFree || !(entry.key == key)) continue;
    // The stamp protects a picture that is still asked for from being the least recent one. Its
    // file is stamped too, so the disk copy does not age while the texture is in use.
    entry.lastUse = cache->now;
    for (ImageDownloaderCache::FileEntry& file : cache->files)
      if (file.lastUse != ImageDownloaderCache::kFree && file.key == key) file.lastUse = cache->now;
    return entry.handle;
  }
  // Asking again renews the stamp without taking a second entry, and moves the request forward, as
  // the job takes the most recent one.
  for (ImageDownloaderCache::PendingEntry& entry : cache->pending)
    if (entry.time != ImageDownloaderCache::kFree && entry.key == key) return entry.time = cache->now, 0;
  // a full queue forgets the address asked for longest ago
  ImageDownloaderCache::PendingEntry& slot =
      cache->pending[ImageDownloaderCache::leastRecent(cache->pending, ImageDownloaderCache::kPending, &ImageDownloaderCache::PendingEntry::time)];
  // A picture being fetched has already left the queue, so a caller that keeps asking puts it back
  // here. frameStep removes that entry once the texture exists; after a failed fetch it is what
  // starts another attempt.
  slot.key = key;
  slot.time = cache->now;
  return 0;
}

KtErrorCode ImageDownloaderImplementationIOS::update(float dt) {
  (void)GameSubsystem::update(dt);
  KtMutexLock hold(lock);
  GameRenderModule* render = GameRenderModule::getInstance();
  if (!frameCallbackRegistered && render != nullptr)
    frameCallbackRegistered =
        render->addFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &ImageDownloaderImplementationIOS::frameStep)) == 1;
  if (cache == nullptr) return 0;
  // The jobs share jobKey, current and data, so none is submitted while another is queued, is
  // fetching, or has left a picture that frameStep has not taken yet.
  if (!jobQueued && state == kIdle && cache->mostRecentPending() != ImageDownloaderCache::kFree) {
    // Raised before the submit and lowered here only if that fails. The pending entry is
    // untouched, so the next update tries again.
    jobQueued = true;
    if (KtErrorCode code = workerSet->submitJob(this)) {
      jobQueued = false;
      KtLog::outputArgs("GAME", "ImageDownloader: the job was not queued (%s)\n", KtError::name(code));
    }
  }
  // Stamps are taken from this value and not from the clock, so requests made between two updates
  // count as equally recent.
  cache->now = clock != nullptr ? clock() : monotonicMs();
  return 0;
}

void ImageDownloaderImplementationIOS::onMemoryWarning() {
  KtMutexLock hold(lock);
  // Only noted here; the texture is released by frameStep, whichever thread brings the warning.
  purgeRequested = true;
}

KtErrorCode ImageDownloaderImplementationIOS::shutdown() {
  // The pool is null before initialiseWith and after a shutdown, so the destructor's call after an
  // explicit shutdown ends here.
  if (pool == nullptr) return GameSubsystem::shutdown();
  // The job needs the lock to record its end, so this call has to come before the lock is taken.
  awaitIdle();
  KtMutexLock hold(lock);
  GameRenderModule* render = GameRenderModule::getInstance();
  if (frameCallbackRegistered && render != nullptr)
    (void)render->removeFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &ImageDownloaderImplementationIOS::frameStep));
  frameCallbackRegistered = false;
  if (cache != nullptr) {
    // Textures go first: releaseTexture finds them through the cache, which is deleted next.
    for (uint32_t i = 0; i < ImageDownloaderCache::kTextures; ++i) releaseTexture(i);
    ktPoolDelete(pool, cache), cache = nullptr;
  }
  // A picture that was read but not yet made into a texture still owns its buffer.
  if (data != nullptr) (void)pool->deallocate(data), data = nullptr;
  state = kIdle;
  pool = nullptr;
  enabled = 0;
  return GameSubsystem::shutdown();
}

bool ImageDownloaderImplementationIOS::fetch(const char* url, const char* path) {
  // Opened before the download, so an unwritable path costs no transfer. Opening with "wb" empties
  // an older picture at once, which is why execute frees the entry beforehand.
  FileSink sink{std::fopen(path, "wb")};
  if (sink.file == nullptr) {
    KtLog::outputArgs("GAME", "ImageDownloader: cannot write \"%s\"\n", path);
    return false;
  }
  KtHttpGet get;
  get.url = url;
  get.timeoutMs = settings.timeoutMs;
  get.maxBytes = settings.maxDownloadBytes;
  get.sink = &writeToFile;
  get.user = &sink;
  long status = 0;
  const KtErrorCode code = ktHttpGet(get, status);
  // fclose writes out what is still buffered, so a write error may show only here and counts like
  // a failed download.
  const bool closed = std::fclose(sink.file) == 0;
  if (code == 0 && status == 200 && closed) return true;
  if (code == 0) KtLog::outputArgs("GAME", "ImageDownloader: %s answered %ld\n", url, status);
  std::remove(path);  // never leave part of a picture behind
  return false;
}

// Gives the caller a buffer from the pool, which the caller has to return to it, or null with
// length 0.
uint8_t* ImageDownloaderImplementationIOS::readFile(const char* path, uint32_t& length) {
  length = 0;
  KtAsyncFileReader reader(nullptr, 20);
  uint64_t size = 0;
  if (reader.open(path, 0) != 0 || reader.getSize(&size) != 0 || size == 0) {
    KtLog::outputArgs("GAME", "ImageDownloader: cannot read \"%s\"\n", path);
    return nullptr;
  }
  // the file may have been changed behind the cache's back: the cap holds here too
  if (size > settings.maxDownloadBytes) {
    KtLog::outputArgs("GAME", "ImageDownloader: \"%s\" refused, %llu bytes is over the limit\n", path,
                      static_cast<unsigned long long>(size));
    (void)reader.close();
    return nullptr;
  }
  auto* buffer = static_cast<uint8_t*>(pool->allocateAligned(static_cast<uint32_t>(size), 16));
  uint32_t read = 0;
  // The byte count is compared too, so a file that became shorter after getSize is refused.
  const bool ok = buffer != nullptr && reader.readAsync(buffer, 0, static_cast<uint32_t>(size), &read, nullptr) == 0 &&
                  reader.wait(0xFFFFFFFFu) == 0 && read == size;
  (void)reader.close();
  if (ok) return length = static_cast<uint32_t>(size), buffer;
  KtLog::outputArgs("GAME", "ImageDownloader: \"%s\" was not read whole\n", path);
  if (buffer != nullptr) (void)pool->deallocate(buffer);
  return nullptr;
}

// Runs on a worker thread. The lock is held for table and state changes and released for the
// download and the read, so request and frameStep do not wait for the network. Each early return
// has to unlock by hand, and after kFetching is set it also has to restore kIdle, or no further
// job would be submitted.
void ImageDownloaderImplementationIOS::execute(KtWorkerThreadTask*) {
  lock.lock();
  jobQueued = false;
  // Looked up now and not at submission, so the job serves whichever request is the most recent
  // when it runs.
  const uint32_t next = cache != nullptr && state == kIdle ? cache->mostRecentPending() : ImageDownloaderCache::kFree;
  if (next == ImageDownloaderCache::kFree) return (void)lock.unlock();
  // Copied because the entry is free from the next line on, and a request may overwrite it while
  // the lock is released.
  jobKey = cache->pending[next].key;
  cache->pending[next].time = ImageDownloaderCache::kFree;
  state = kFetching;
  // The size is part of the key, so one address asked for at 64x64 and at 128x128 takes two files
  // and two downloads.
  uint32_t file = ImageDownloaderCache::kFree;
  for (uint32_t i = 0; i < ImageDownloaderCache::kFiles && file == ImageDownloaderCache::kFree; ++i)
    if (cache->files[i].lastUse != ImageDownloaderCache::kFree && cache->files[i].key == jobKey) file = i;
  if (file != ImageDownloaderCache::kFree) {
    cache->files[file].lastUse = cache->now;
  } else {
    if (cache->directory.c_str()[0] == 0) {
      state = kIdle;  // no cache folder: nothing is written anywhere else
      return (void)lock.unlock();
    }
    file = ImageDownloaderCache::leastRecent(cache->files, ImageDownloaderCache::kFiles, &ImageDownloaderCache::FileEntry::lastUse);
    // the entry is free while its file is rewritten, so no request finds half a picture
    cache->files[file].key.clear();
    cache->files[file].lastUse = ImageDownloaderCache::kFree;
    lock.unlock();
    // The path can be read without the lock because it is set once, when the cache is constructed.
    const bool fetched = fetch(jobKey.url.c_str(), cache->files[file].path.c_str());
    lock.lock();
    if (!fetched) {
      state = kIdle;
      return (void)lock.unlock();
    }
    // Only a complete file gets its key and stamp back. After a failed fetch the entry stays free
    // and can be taken again before any used one is given up.
    cache->files[file].key = jobKey;
    cache->files[file].lastUse = cache->now;
  }
  lock.unlock();
  uint32_t length = 0;
  uint8_t* bytes = readFile(cache->files[file].path.c_str(), length);
  lock.lock();
  if (bytes != nullptr) {
    current = jobKey;
    // The buffer now belongs to data; frameStep returns it to the pool, or shutdown does if that
    // comes first.
    data = bytes;
    dataLength = length;
    state = kDataReady;
  } else {
    state = kIdle;
  }
  lock.unlock();
}

// Expects the lock to be held and leaves a free entry alone. The old handle no longer finds a
// texture afterwards, and the next request for the picture queues it again.
void ImageDownloaderImplementationIOS::releaseTexture(uint32_t index) {
  ImageDownloaderCache::TextureEntry& entry = cache->textures[index];
  if (entry.lastUse == ImageDownloaderCache::kFree) return;
  if (entry.texture != nullptr) (void)device->destroyTexture2D(entry.texture);
  entry.texture = nullptr;
  entry.handle = 0;
  entry.key.clear();
  entry.lastUse = ImageDownloaderCache::kFree;
}

KtGfxTexture2D* ImageDownloaderImplementationIOS::makeTexture(const uint8_t* bytes, uint32_t length, uint32_t width,
                                                              uint32_t height) {
  KtGfxTexture2DDesc desc;
  desc.width = width, desc.height = height;
  desc.levelCount = 1, desc.format = kGfxFormatBGRA8, desc.word = 0, desc.filter = 6;
  desc.addressU = desc.addressV = kGfxAddressClamp;
  // The sides are limited before they are multiplied below.
  if (width == 0 || height == 0 || width > KtImageDecoder::kMaxSide || height > KtImageDecoder::kMaxSide) {
    KtLog::outputArgs("GAME", "ImageDownloader: a picture of %ux%u is not made\n", width, height);
    return nullptr;
  }
  const KtGfxMemoryRequirements need = device->getTexture2DRequirements(desc);
  // The buffer has to hold four bytes per pixel, so a 128x128 picture needs at least 65536.
  if (need.size < width * height * 4) return nullptr;
  auto* pixels = static_cast<uint8_t*>(pool->allocateAligned(need.size, need.alignment != 0 ? need.alignment : 16));
  if (pixels == nullptr) {
    KtLog::outputArgs("GAME", "ImageDownloader: no memory for a %ux%u picture\n", width, height);
    return nullptr;
  }
  // The device may ask for more than the pixels take; bytes the decoder does not write are passed
  // on as zero.
  std::memset(pixels, 0, need.size);
  KtGfxTexture2D* texture = nullptr;
  // If decoding fails the texture stays null, and the pixel buffer is given back either way.
  if (KtImageDecoder::decodeToFill(*device, *pool, bytes, length, width, height, pixels) == 0) {
    KtGfxInitialData initial;
    initial.data = pixels;
    texture = device->createTexture2D(&desc, &initial);
  }
  (void)pool->deallocate(pixels);
  return texture;
}

void ImageDownloaderImplementationIOS::frameStep(float) {
  KtMutexLock hold(lock);
  if (cache == nullptr) return;
  auto leastRecentTexture = [this] {
    return ImageDownloaderCache::leastRecent(cache->textures, ImageDownloaderCache::kTextures, &ImageDownloaderCache::TextureEntry::lastUse);
  };
  if (purgeRequested) {
    purgeRequested = false;
    // with all four in use this lets the one asked least recently go; otherwise none
    for (uint32_t i = leastRecentTexture(); cache->textures[i].lastUse != ImageDownloaderCache::kFree &&
                                            cache->textures[i].lastUse <= cache->now;
         i = leastRecentTexture())
      releaseTexture(i);
  }
  if (state != kDataReady) return;
  // Makes room before the new texture is created. With stamps 10, 40, 20 and 30 entry 0 is
  // released, and the same search further down finds it again because free entries come first. If
  // one is already free, nothing is released.
  releaseTexture(leastRecentTexture());
  // The decode runs with the lock let go: requests go on meanwhile, and the job waits for state.
  const ImageRequestKey& key = current;
  lock.unlock();
  // current and data hold still without the lock, because execute replaces them only after
  // starting from kIdle and the state is kDataReady until the end of this step.
  KtGfxTexture2D* texture = makeTexture(data, dataLength, key.width, key.height);
  lock.lock();
  (void)pool->deallocate(data);
  data = nullptr;
  dataLength = 0;
  if (texture != nullptr) {
    ImageDownloaderCache::TextureEntry& entry = cache->textures[leastRecentTexture()];
    entry.key = current;
    entry.texture = texture;
    entry.handle = nextHandle++;
    // 0 tells callers that there is no picture yet, so the counter goes from 0xFFFFFFFF to 1.
    if (nextHandle == 0) nextHandle = 1;
    entry.lastUse = cache->now;
    // The caller may have queued this picture again during the fetch; left in place, that entry
    // would start a second job for a texture that already exists.
    for (ImageDownloaderCache::PendingEntry& pending : cache->pending)
      if (pending.time != ImageDownloaderCache::kFree && pending.key == current) pending.time = ImageDownloaderCache::kFree;
  } else {
    KtLog::outputArgs("GAME", "ImageDownloader: %s gave no picture\n", current.url.c_str());
  }
  // Set last, after success and failure alike, since it allows update to submit the next job.
  state = kIdle;
}

// The pointer holds only until the entry is released, by a newer picture, a memory warning or
// shutdown, so look it up from the handle at each use and expect null.
KtGfxTexture2D* ImageDownloaderImplementationIOS::findTexture(uint32_t handle) {
  KtMutexLock hold(lock);
  if (cache == nullptr || handle == 0) return nullptr;
  for (const ImageDownloaderCache::TextureEntry& entry : cache->textures)
    if (entry.lastUse != ImageDownloaderCache::kFree && entry.handle == handle) return entry.texture;
  return nullptr;
}
