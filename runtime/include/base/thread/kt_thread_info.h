// The current-thread record kept in a thread-local slot: name and id.
#pragma once

#include <cstdint>

struct KtThreadInfo {
  char name[32] = {};
  int32_t id = 0;  // 0 for engine threads, -1 for records made on demand
};
