// The storage system's bundle loader behind the bundle sets' port.
#include "world/loading/kt_bundle_loader_port.h"

#include "storage/bundle/kt_dst_bundle_loader.h"

// Passes single and batch load and unload calls on to the storage loader and returns its code
// unchanged. A null loader gives kMissingObject instead of a call. The single forms clear the
// caller's request first, so it is null on that early return.
KtErrorCode KtDSTBundleLoaderPort::loadBundle(KtAsyncRequest*& out, const char* name) {
  out = nullptr;
  KT_FAIL_IF(m_loader == nullptr, KtErr::kMissingObject, "bundles: no bundle loader for %s", name);
  return m_loader->loadBundle(out, name);
}

KtErrorCode KtDSTBundleLoaderPort::unloadBundle(KtAsyncRequest*& out, const char* name) {
  out = nullptr;
  KT_FAIL_IF(m_loader == nullptr, KtErr::kMissingObject, "bundles: no bundle loader for %s", name);
  return m_loader->unloadBundle(out, name);
}

// Requests from earlier calls may already be in the list, so it is not cleared here.
KtErrorCode KtDSTBundleLoaderPort::loadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) {
  KT_FAIL_IF(m_loader == nullptr, KtErr::kMissingObject, "bundles: no bundle loader for %u bundles", count);
  return m_loader->loadBundles(names, count, out);
}

KtErrorCode KtDSTBundleLoaderPort::unloadBundles(const char* const* names, uint32_t count,
                                                 KtVector<KtAsyncRequest*>& out) {
  KT_FAIL_IF(m_loader == nullptr, KtErr::kMissingObject, "bundles: no bundle loader for %u bundles", count);
  return m_loader->unloadBundles(names, count, out);
}
