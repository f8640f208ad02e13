// Error reporting: every failure passes through KtError::setLast into the open scopes.
#include "base/core/kt_error.h"

#include "base/core/kt_thread_local.h"

#include <cerrno>
#include <cstdlib>

namespace {

int g_scopeSlot = -1;

void releaseScopeSlot() {
  if (g_scopeSlot != -1) {
    g_scopeSlot = -1;
    KtThreadLocal::releaseSlot();
  }
}

struct ScopeSlotHolder {
  ScopeSlotHolder() {
    g_scopeSlot = KtThreadLocal::allocSlot();
    if (g_scopeSlot != -1) atexit(releaseScopeSlot);
  }
} g_scopeSlotHolder;

KtErrorScope* head() {
  return g_scopeSlot == -1 ? nullptr : static_cast<KtErrorScope*>(KtThreadLocal::getSlot(g_scopeSlot));
}

} // namespace

KtErrorScope::KtErrorScope() {
  if (g_scopeSlot == -1) return;
  next = head();
  // When the slot cannot be stored the scope stays unlinked and captures nothing.
  if (!KtThreadLocal::setSlot(g_scopeSlot, this)) next = nullptr;
}

KtErrorScope::KtErrorScope(int) : KtErrorScope() {}

KtErrorScope::~KtErrorScope() {
  if (g_scopeSlot == -1) return;
  KtErrorScope* first = head();
  if (first == this) {
    KtThreadLocal::setSlot(g_scopeSlot, next);
    return;
  }
  for (KtErrorScope* s = first; s; s = s->next) {
    if (s->next == this) {
      s->next = next;
      return;
    }
  }
}

int KtErrorScope::setAll(KtErrorCode code) {
  for (KtErrorScope* s = head(); s; s = s->next) s->code = code;
  return 0;
}

namespace KtError {

KtErrorCode setLast(KtErrorCode code) {
  KtErrorScope::setAll(code);
  return code;
}

// The input is this host's errno; the engine's numbers are fixed, so map by meaning.
KtErrorCode setLastFromOs(int osResult) {
  switch (osResult) {
  case 0:
    return 0;
  case ESRCH:
    return setLast(KtErr::kESRCH);
  case ENOMEM:
    return setLast(KtErr::kENOMEM);
  case EFAULT:
    return setLast(KtErr::kEFAULT);
  case EINVAL:
    return setLast(KtErr::kEINVAL);
  case EAGAIN:
    return setLast(KtErr::kEAGAIN);
  default:
    return setLast(KtErr::kEBADMACHO);
  }
}

} // namespace KtError
