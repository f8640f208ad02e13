// The image downloader's keys and tables, and the cache directory's making.
#include "image_downloader_cache.h"

#include "base/core/kt_log.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// Builds the keys that identify a picture by address and size, prepares the folder and numbered
// paths of the disk cache, and picks the pending request to serve next. A key's hash has to match
// its url, so both are changed together here. Nothing in this code locks; callers do.
void ImageRequestKey::set(const char* address, uint32_t w, uint32_t h) {
  url = address != nullptr ? address : "";
  uint32_t hash = 5381;
  // The cast keeps bytes above 127 positive where char is signed. The address "a" gives 5381 * 33
  // + 97 = 177670.
  for (const char* c = url.c_str(); *c != 0; ++c) hash = hash * 33 + static_cast<uint8_t>(*c);
  urlHash = hash;
  width = w;
  height = h;
}

bool ImageRequestKey::operator==(const ImageRequestKey& other) const {
  return urlHash == other.urlHash && width == other.width && height == other.height &&
         std::strcmp(url.c_str(), other.url.c_str()) == 0;
}

ImageDownloaderCache::ImageDownloaderCache(const char* home) {
  KtFixedString<2048> tmp;
  tmp.format("%s/tmp", home != nullptr ? home : "");
  // this host's home has no "tmp" of its own, unlike the phone's
  struct stat info{};
  if (stat(tmp.c_str(), &info) != 0) (void)mkdir(tmp.c_str(), 0755);
  KtFixedString<2048> wanted;
  wanted.format("%s/ImageDownloaderCache", tmp.c_str());
  if (stat(wanted.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) directory = wanted.c_str();
    else KtLog::outputArgs("GAME", "ImageDownloader: \"%s\" is not a folder, no picture is cached\n", wanted.c_str());
  } else if (mkdir(wanted.c_str(), 0755) == 0) {
    directory = wanted.c_str();
  } else {
    KtLog::outputArgs("GAME", "ImageDownloader: cannot make \"%s\" (%s), no picture is cached\n", wanted.c_str(),
                      std::strerror(errno));
  }
  // With an empty directory these become "/0" to "/31", so a writer has to check directory first.
  for (uint32_t i = 0; i < kFiles; ++i) files[i].path.format("%s/%u", directory.c_str(), i);
}

// kFree is the largest stamp, so free entries are skipped before comparing.
uint32_t ImageDownloaderCache::mostRecentPending() const {
  uint32_t best = kFree;
  for (uint32_t i = 0; i < kPending; ++i)
    if (pending[i].time != kFree && (best == kFree || pending[i].time > pending[best].time)) best = i;
  return best;
}
