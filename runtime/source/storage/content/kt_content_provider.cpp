// The package provider (the resources folder) and the providers of sources this platform lacks.
#include "storage/content/kt_content_provider.h"

#include "base/core/kt_path.h"

KtErrorCode KtPackageContentProvider::initialise() {
  if (m_initialised) {
    m_initialised = false;
    return KtError::setLast(KtErr::kNotAllowed);
  }
  m_root.assign(KtPath::getBundleResourcesFolder());
  m_initialised = true;
  return 0;
}

KtErrorCode KtPackageContentProvider::isAvailable(const KtContentId&, int32_t* out) {
  if (out) *out = 1;
  return 0;
}

KtErrorCode KtUnavailableContentProvider::isAvailable(const KtContentId&, int32_t* out) {
  if (out) *out = 0;
  return m_named ? KtErr::kNotImplemented : 0;
}
