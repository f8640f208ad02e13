// What the bundle sets ask of a bundle loader, so that a set can run over the storage system's
// loader or over a scripted one in tests.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

class KtAsyncRequest;
class KtDSTBundleLoader;

class KtIBundleLoaderPort {
public:
  virtual ~KtIBundleLoaderPort() = default;
  // out holds one reference for the caller (or stays null when nothing was started).
  [[nodiscard]] virtual KtErrorCode loadBundle(KtAsyncRequest*& out, const char* name) = 0;
  [[nodiscard]] virtual KtErrorCode unloadBundle(KtAsyncRequest*& out, const char* name) = 0;
  // One request per started name appended to out, each holding one reference; 0 or the last failure.
  [[nodiscard]] virtual KtErrorCode loadBundles(const char* const* names, uint32_t count,
                                                KtVector<KtAsyncRequest*>& out) = 0;
  [[nodiscard]] virtual KtErrorCode unloadBundles(const char* const* names, uint32_t count,
                                                  KtVector<KtAsyncRequest*>& out) = 0;
};

// The storage system's loader behind the port.
class KtDSTBundleLoaderPort : public KtIBundleLoaderPort {
public:
  explicit KtDSTBundleLoaderPort(KtDSTBundleLoader* loader) : m_loader(loader) {}
  KtErrorCode loadBundle(KtAsyncRequest*& out, const char* name) override;
  KtErrorCode unloadBundle(KtAsyncRequest*& out, const char* name) override;
  KtErrorCode loadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) override;
  KtErrorCode unloadBundles(const char* const* names, uint32_t count, KtVector<KtAsyncRequest*>& out) override;
  KtDSTBundleLoader* getLoader() const { return m_loader; }

private:
  KtDSTBundleLoader* m_loader;
};
