// What the input event nodes ask of the input module: assigning and releasing input by the
// world-object id a graph holds.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

struct KtWorldObjectId;

class KtInputNodeTarget {
public:
  virtual ~KtInputNodeTarget() = default;
  [[nodiscard]] virtual KtErrorCode assignInputById(int32_t player, const KtWorldObjectId& id, const char* preset,
                                                    int32_t device) = 0;
  [[nodiscard]] virtual KtErrorCode unAssignInputById(int32_t player, const KtWorldObjectId& id) = 0;
};
