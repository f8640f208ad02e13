// Storage path normalisation over arbitrary text, in both wildcard modes.
#include "storage/manager/kt_storage_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char text[2048];
  const size_t n = size < sizeof(text) - 1 ? size : sizeof(text) - 1;
  memcpy(text, data, n);
  text[n] = 0;
  for (bool wildcards : {false, true}) {
    KtStoragePath out;
    if (KtStorageManager::normalisePath(text, out, wildcards) != 0) continue;
    // A folded path is absolute (or empty) and never climbs: folding it again changes nothing.
    if (!out.isEmpty() && out.c_str()[0] != '/') abort();
    if (strchr(out.c_str(), '.')) {
      KtStoragePath again;
      if (KtStorageManager::normalisePath(out.c_str(), again, wildcards) != 0 || !again.equals(out.c_str())) abort();
    }
  }
  return 0;
}
