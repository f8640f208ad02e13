// Exit hooks and the call-stack services, which capture nothing on this platform.
#include "base/thread/kt_system.h"

#include <cstdlib>
#include <cstring>

int KtSystem::atExit(void (*fn)()) { return atexit(fn); }

KtErrorCode KtCallStack::initialise() { return 0; }

KtErrorCode KtCallStack::shutdown() { return 0; }

KtErrorCode KtCallStack::capture(uintptr_t* frames, int count, int, int* captured) {
  if (frames && count > 0) memset(frames, 0, sizeof(uintptr_t) * static_cast<size_t>(count));
  if (captured) *captured = 0;
  return 0;
}

int KtCallStack::getModuleCount() { return 0; }

int KtCallStack::getModules(void*, int) { return 0; }
