// One HTTP GET over libcurl, run to its end on the calling thread, its body handed to a sink as
// it arrives: the downloads of pictures and the social network's graph reads.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>
#include <cstdint>

struct KtHttpGet {
  const char* url = nullptr;  // http or https only
  uint32_t timeoutMs = 15000;
  uint64_t maxBytes = 1u << 20;
  // Takes the next bytes of the body; false ends the transfer (85).
  bool (*sink)(void* user, const uint8_t* data, size_t bytes) = nullptr;
  void* user = nullptr;
};

// 0 with the status when an answer of any status arrived; 84 for a body over maxBytes, 60 past
// the time-out, 85 when the sink refused, 78 without libcurl, 57 for every other failure (each
// logged).
[[nodiscard]] KtErrorCode ktHttpGet(const KtHttpGet& get, long& status);
