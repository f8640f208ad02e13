// The process-wide file cache object.
#include "storage/content/kt_file_cache.h"

KtFileCache& KtFileCache::instance() {
  static KtFileCache cache;
  return cache;
}
