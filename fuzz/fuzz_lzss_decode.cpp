// The LZSS decoder link over arbitrary input, fed in two blocks and read in small pieces.
#include "storage/chain/kt_lzss_decode_link.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto feed = std::make_unique<KtCopyLink>();
  auto link = std::make_unique<KtLzssDecodeLink>();
  uint8_t buffer[97];
  feed->setBuffer(buffer, 1 + data[0] % sizeof(buffer));
  (void)feed->setRange(data, uint32_t(size));
  (void)link->setSource(feed.get());
  uint8_t out[333];
  // Output is bounded by 18 bytes per input byte: the loop ends.
  for (;;) {
    uint32_t got = 0;
    if (link->read(out, sizeof(out), got) != 0 || got < sizeof(out)) break;
  }
  return 0;
}
