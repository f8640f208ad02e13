// One HTTP POST over libcurl, run to its end on the calling thread: what the online service's
// calls are carried by.
#pragma once

#include "base/core/kt_error.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KtHttpPost {
  // Answers larger than this are cut off with 84.
  static constexpr size_t kMaxAnswerBytes = 1u << 20;

  std::string url;                   // http or https only
  std::vector<std::string> headers;  // "Name: value"
  std::vector<uint8_t> body;
  uint32_t timeoutMs = 15000;
  const std::atomic<bool>* abort = nullptr;  // set: the exchange ends soon with 85
};

struct KtHttpAnswer {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
  std::vector<uint8_t> body;

  // The value of the first header of name (compared without case), null when none.
  const std::string* find(const char* name) const;
};

// 0 when an answer of any status arrived; 60 past the time-out, 85 aborted, 84 an answer too
// large, 78 without libcurl, 57 for every other failure to exchange (each logged).
[[nodiscard]] KtErrorCode ktHttpPost(const KtHttpPost& post, KtHttpAnswer& answer);
