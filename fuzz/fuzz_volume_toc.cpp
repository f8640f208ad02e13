// A base volume's TOC as it is after decryption: loaded with its digest made right, then every
// name walked and looked up again by its path.
#include "base/core/memory/kt_memory_system.h"
#include "kt_fuzz_volume.h"

#include <cstddef>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> table(data, data + size);
  KtFuzzVolume::fixDigest(table, false);
  KtVolumeToc toc(&KtMemorySystem::getDefault(), nullptr);
  if (toc.loadDecryptedBase(table.data(), uint32_t(table.size())) != 0) return 0;
  uint32_t budget = 100000;
  (void)KtFuzzVolume::walk(toc, toc.getRoot(), 0, budget);
  for (uint32_t node = toc.getRoot(), steps = 0; node != KtVolumeToc::kNoNode && steps < 1000; node = toc.nextSibling(node), ++steps)
    if (toc.lookup(toc.getName(node)) == KtVolumeToc::kNoNode) __builtin_trap();
  for (uint32_t p = 0; p < toc.getPartCount(); ++p)
    if (toc.getPartName(p) == nullptr) __builtin_trap();
  (void)toc.lookup("a/b/c/d");
  return 0;
}
