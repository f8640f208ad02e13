// A scripted bundle loader for the bundle sets: it records every call and keeps each request
// open until the test completes it.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "storage/bundle/kt_async_request.h"
#include "world/loading/kt_bundle_loader_port.h"

#include <string>
#include <vector>

class KtFakeBundleLoader : public KtIBundleLoaderPort {
public:
  struct Call {
    std::string op;  // "load" or "unload"
    std::string name;
    KtAsyncRequest* request;  // one reference held by the fake
  };

  ~KtFakeBundleLoader() override { releaseAll(); }

  KtErrorCode loadBundle(KtAsyncRequest*& out, const char* name) override { return start(out, "load", name); }
  KtErrorCode unloadBundle(KtAsyncRequest*& out, const char* name) override { return start(out, "unload", name); }
  KtErrorCode loadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) override {
    return startAll(names, count, out, "load");
  }
  KtErrorCode unloadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) override {
    return startAll(names, count, out, "unload");
  }

  // Completes every open request of op (or all) with code.
  void completeAll(KtErrorCode code, const std::string& op = "") {
    for (Call& call : calls)
      if ((op.empty() || call.op == op) && !call.request->isSignalled()) call.request->complete(code, KtAsyncRequest::kLoaded);
  }
  void releaseAll() {
    for (Call& call : calls) call.request->release();
    calls.clear();
  }
  size_t count(const std::string& op) const {
    size_t n = 0;
    for (const Call& call : calls) n += call.op == op ? 1 : 0;
    return n;
  }

  std::vector<Call> calls;
  KtErrorCode refuseWith = 0;  // a start refused with this code makes no request

private:
  KtErrorCode start(KtAsyncRequest*& out, const char* op, const char* name) {
    out = nullptr;
    if (refuseWith != 0) return refuseWith;
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    out = ktPoolNew<KtAsyncRequest>(heap, heap, 0u);
    out->addRef();  // the caller's
    out->addRef();  // the fake's
    calls.push_back({op, name, out});
    return 0;
  }
  KtErrorCode startAll(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out, const char* op) {
    KtErrorCode last = 0;
    for (uint32_t i = 0; i < count; ++i) {
      KtAsyncRequest* request = nullptr;
      if (KtErrorCode code = start(request, op, names[i])) last = code;
      if (request != nullptr && out.append(request) != 0) {
        request->release();
        last = KtErr::kNoMemory;
      }
    }
    return last;
  }
};
