// The LZMA decoder link over arbitrary input with a small dictionary and bounded output.
#include "base/core/memory/kt_memory_system.h"
#include "storage/chain/kt_lzma_link.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtLzmaDecodeLink link;
  if (link.createState(&KtMemorySystem::getDefault(), 1u << 16) != 0) return 0;
  (void)link.setRange(data, uint32_t(size));
  static uint8_t out[4096];
  // A stream can expand a lot: stop after a bounded amount of output.
  for (int i = 0; i < 256; ++i) {
    uint32_t got = 0;
    if (link.read(out, sizeof(out), got) != 0 || got < sizeof(out)) break;
  }
  return 0;
}
