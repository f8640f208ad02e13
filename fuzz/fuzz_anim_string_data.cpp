// Animation string data assets ("ANST") over arbitrary bytes.
#include "kt_anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return KtAnimFuzz::run(KtAnimAssets::kStringData, data, size);
}
