// A pack of renderer resources read from the data package: a record count, then per record a
// blob key, a data size and the data padded to four bytes. Each record becomes one resource.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtRnResourceRegistry;

// Makes the records' resources under ids firstId, firstId + 1, ... in order. 79 (logged) for a
// pack whose records run past its size, before anything is made; a record its kind refuses is
// logged and skipped. *made counts the resources made.
[[nodiscard]] KtErrorCode ktRnLoadResourcePack(KtRnResourceRegistry& registry, const uint8_t* data, uint32_t size,
                                               uint64_t firstId, uint32_t* made);
