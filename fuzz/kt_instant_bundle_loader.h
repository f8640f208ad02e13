// A bundle loader for fuzz targets whose every load and unload completes at once, so bundle
// sets and what stands on them run through their whole cycle within one input.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/bundle/kt_async_request.h"
#include "world/loading/kt_bundle_loader_port.h"

#include <cstdint>

class InstantLoader : public KtIBundleLoaderPort {
public:
  KtErrorCode loadBundle(KtAsyncRequest*& out, const char*) override { return make(out); }
  KtErrorCode unloadBundle(KtAsyncRequest*& out, const char*) override { return make(out); }
  KtErrorCode loadBundles(const char* const*, uint32_t count, KtVector<KtAsyncRequest*>& out) override {
    return many(count, out);
  }
  KtErrorCode unloadBundles(const char* const*, uint32_t count, KtVector<KtAsyncRequest*>& out) override {
    return many(count, out);
  }

private:
  static KtErrorCode make(KtAsyncRequest*& out) {
    KtIAllocPool* pool = &KtMemorySystem::getDefault();
    out = ktPoolNew<KtAsyncRequest>(pool, pool, 0u);
    out->addRef();
    out->complete(0, KtAsyncRequest::kLoaded);
    return 0;
  }
  static KtErrorCode many(uint32_t count, KtVector<KtAsyncRequest*>& out) {
    for (uint32_t i = 0; i < count; ++i) {
      KtAsyncRequest* request = nullptr;
      (void)make(request);
      if (out.append(request) != 0) request->release();
    }
    return 0;
  }
};
