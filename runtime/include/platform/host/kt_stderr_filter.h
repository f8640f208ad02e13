// The process entry's standard-error filter: drops writes that begin "AssertMacros:" (the
// system libraries' assertion chatter) and passes every other write to the saved function.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace KtStderrFilter {
// The stream write function's form: (cookie, buffer, length) -> bytes written or -1.
using WriteFunction = ssize_t (*)(void* cookie, const char* buffer, size_t length);

// The filter itself: 0 for a dropped write, else the saved function's result.
ssize_t write(void* cookie, const char* buffer, size_t length);
// Saves the current write function (that of descriptor 2 at first) and returns the old one.
WriteFunction setSavedWrite(WriteFunction function);
// Replaces stderr by an unbuffered stream whose writes pass through the filter; true on success.
bool install();
// Restores the original stderr stream.
void uninstall();
} // namespace KtStderrFilter
