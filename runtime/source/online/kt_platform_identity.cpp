// The empty identity every handle starts with.
#include "online/kt_platform_identity.h"

const KtPlatformIdentity::Inner& KtPlatformIdentity::emptyInner() {
  static const Inner empty;
  return empty;
}

KtPlatformIdentity::KtPlatformIdentity() : m_inner(&emptyInner()) {}
