// Reads the platform table of a scene-settings ("REND") asset into a KtSceneSettings record.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

struct KtSceneSettings;

namespace KtSceneSettingsReader {
// Fills out (cleared first) from the entry of platform; 87 when no entry names it, 86 when an
// offset or list lies outside the data. Item counts above 8 are cut to 8.
[[nodiscard]] KtErrorCode read(const void* data, uint32_t size, const char* platform, KtSceneSettings& out);
} // namespace KtSceneSettingsReader
