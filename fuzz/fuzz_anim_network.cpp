// Morpheme network payloads ("MRNW") over arbitrary bytes: the envelope is read and, when it
// holds, every record, name and bundle byte is touched and the kit walks the bundle's entries.
#include "logic/animation/kt_anim_morpheme_network.h"
#include "platform/host/kt_anim_kit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  // the loader's buffers are 128-byte aligned, which the bundle start is measured from
  auto* copy = static_cast<uint8_t*>(aligned_alloc(128, (size + 127) & ~size_t{127}) );
  if (copy == nullptr) return 0;
  if (size != 0) std::memcpy(copy, data, size);
  KtMorphemeNetworkPayload payload;
  if (payload.read(copy, static_cast<uint32_t>(size)) == 0) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < payload.animationCount; ++i)
      sum += payload.getGuid(i).toU64() + std::strlen(payload.getAnimationName(i));
    for (uint32_t i = 0; i < payload.bundleSize; ++i) sum += payload.bundle[i];
    // the kit walks the bundle's entries, each checked inside it
    (void)KtAnimKit::readBundle(
        payload.bundle, payload.bundleSize,
        [](const KtAnimKit::BundleEntry& e, void* user) {
          uint64_t& s = *static_cast<uint64_t*>(user);
          for (uint32_t i = 0; i < e.size; ++i) s += e.data[i];
          return KtErrorCode{0};
        },
        &sum);
    volatile uint64_t sink = sum;
    (void)sink;
  }
  free(copy);
  return 0;
}
