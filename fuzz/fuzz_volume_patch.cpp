// A patch TOC over a base TOC (input: u32 base length, the decrypted base, the patch): both
// loaded with their digests made right, the patch attached, the merged tree walked, and the
// walk after detaching compared with the walk before attaching.
#include "base/core/memory/kt_memory_system.h"
#include "kt_fuzz_volume.h"

#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t baseLength = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
  if (baseLength > size - 4) return 0;
  std::vector<uint8_t> base(data + 4, data + 4 + baseLength), patch(data + 4 + baseLength, data + size);
  KtFuzzVolume::fixDigest(base, false);
  KtFuzzVolume::fixDigest(patch, true);
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtVolumeToc toc(heap, nullptr), layer(heap, nullptr);
  if (toc.loadDecryptedBase(base.data(), uint32_t(base.size())) != 0) return 0;
  if (layer.loadPatch(patch.data(), uint32_t(patch.size())) != 0) return 0;
  uint32_t budget = 100000;
  const uint32_t before = KtFuzzVolume::walk(toc, toc.getRoot(), 0, budget);
  if (toc.attachLayer(&layer) == 0) {
    budget = 100000;
    (void)KtFuzzVolume::walk(toc, toc.getRoot(), 0, budget);
    if (toc.detachTopLayer() != 0) __builtin_trap();
  }
  budget = 100000;
  if (KtFuzzVolume::walk(toc, toc.getRoot(), 0, budget) != before) __builtin_trap();
  return 0;
}
