// The raw inflate link over arbitrary input; the first byte picks the window bits.
#include "base/core/memory/kt_memory_system.h"
#include "storage/chain/kt_zlib_link.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KtInflateLink link;
  if (link.createInflateState(&KtMemorySystem::getDefault(), nullptr, 8 + data[0] % 8) != 0) return 0;
  (void)link.setRange(data + 1, uint32_t(size - 1));
  static uint8_t out[4096];
  for (int i = 0; i < 256; ++i) {
    uint32_t got = 0;
    if (link.read(out, sizeof(out), got) != 0 || got < sizeof(out)) break;
  }
  return 0;
}
