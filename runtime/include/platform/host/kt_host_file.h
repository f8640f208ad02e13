// Small whole-file helpers of the host stand-ins' state files: a bounded read and a replacing
// write (temporary file beside the target, synced, renamed over it).
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <string>

class KtHostFile {
public:
  // The whole file into out: 2 when it does not exist, 84 when it holds more than maxBytes
  // (nothing read), 5 on a read error.
  [[nodiscard]] static KtErrorCode read(const char* path, size_t maxBytes, std::string& out);
  // Replaces path with data: a crash leaves the old file or the new one, never a torn one.
  [[nodiscard]] static KtErrorCode replace(const char* path, const char* data, size_t length);
};
