// Process-level services: exit hooks and call-stack capture (none on this platform).
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

namespace KtSystem {
// Registers fn with the C library's exit hooks; 0 on success.
int atExit(void (*fn)());
} // namespace KtSystem

// Call stacks are not captured here: every operation answers 0 and captures nothing.
namespace KtCallStack {
[[nodiscard]] KtErrorCode initialise();
[[nodiscard]] KtErrorCode shutdown();
// Zero-fills count words of frames and sets captured to 0.
[[nodiscard]] KtErrorCode capture(uintptr_t* frames, int count, int framesToSkip, int* captured);
int getModuleCount();
int getModules(void* modules, int capacity);
} // namespace KtCallStack
