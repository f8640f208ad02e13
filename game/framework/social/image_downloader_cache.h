// The image downloader's fixed tables: 4 textures, 32 files of the on-disk cache and 4 pending
// requests, each entry stamped with the time it was last asked for.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtGfxTexture2D;

struct ImageRequestKey {
  KtFixedString<2048> url;
  uint32_t urlHash = 0;  // djb2 of the address
  uint32_t width = 0;
  uint32_t height = 0;

  void set(const char* address, uint32_t w, uint32_t h);
  void clear() { set("", 0, 0); }
  bool operator==(const ImageRequestKey& other) const;
};

class ImageDownloaderCache {
public:
  static constexpr uint32_t kTextures = 4, kFiles = 32, kPending = 4;
  static constexpr uint32_t kFree = 0xFFFFFFFFu;

  struct TextureEntry {
    ImageRequestKey key;
    KtGfxTexture2D* texture = nullptr;
    uint32_t handle = 0;
    uint32_t lastUse = kFree;
  };
  struct FileEntry {
    ImageRequestKey key;
    KtFixedString<2048> path;
    uint32_t lastUse = kFree;
  };
  struct PendingEntry {
    ImageRequestKey key;
    uint32_t time = kFree;
  };

  // The directory is home + "/tmp/ImageDownloaderCache", made when missing; a path that is
  // taken by something else, or that cannot be made, leaves it empty (every write then fails).
  explicit ImageDownloaderCache(const char* home);
  virtual ~ImageDownloaderCache() = default;

  // The entry to reuse: the last free one in table order, else the one of smallest time (the
  // first of equal times).
  template <class Entry>
  static uint32_t leastRecent(const Entry* entries, uint32_t count, uint32_t Entry::*stamp) {
    for (uint32_t i = count; i-- > 0;)
      if (entries[i].*stamp == kFree) return i;
    uint32_t best = 0;
    for (uint32_t i = 1; i < count; ++i)
      if (entries[i].*stamp < entries[best].*stamp) best = i;
    return best;
  }
  // The pending entry asked most recently (the first of equal times); kFree when none waits.
  uint32_t mostRecentPending() const;

  uint32_t now = 0;
  TextureEntry textures[kTextures];
  FileEntry files[kFiles];
  PendingEntry pending[kPending];
  KtFixedString<2048> directory;
};
