// Animation clip assets ("ANCL") over arbitrary bytes.
#include "kt_anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return KtAnimFuzz::run(KtAnimAssets::kClip, data, size);
}
