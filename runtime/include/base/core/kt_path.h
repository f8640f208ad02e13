// The two platform folders the file layer searches: documents first, then resources.
#pragma once

#include "base/core/kt_error.h"

namespace KtPath {
inline constexpr int kMaxPath = 1024;

// $KOVA_DOCUMENTS, else $HOME/Documents; cached on the first successful call.
const char* getDocumentsFolder();
// $KOVA_RESOURCES, else the nearest folder at or above the executable's that holds "data/",
// else the working folder. Reports 1 and answers the buffer as it is when none can be found.
const char* getBundleResourcesFolder();

// Overrides from the command line (--documents, --resources); 63 when the path is too long.
[[nodiscard]] KtErrorCode setDocumentsFolder(const char* path);
[[nodiscard]] KtErrorCode setBundleResourcesFolder(const char* path);
} // namespace KtPath
