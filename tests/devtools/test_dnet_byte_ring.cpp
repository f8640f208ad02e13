// The host link's byte ring: readable runs, consumption and the wrap at the end.
#include "devtools/kt_dnet_byte_ring.h"

#include <gtest/gtest.h>

namespace {

// Checks the ring's arithmetic on small buffers with no queue around it: getReadable gives one
// contiguous run, so data that wraps takes two rounds of reading and consuming.
TEST(DnetByteRing, ReadableRunStopsAtTheEndAndTheReadPointerWraps) {
  uint8_t memory[16];
  KtDnetByteRing ring;
  ring.setBuffer(memory, sizeof(memory));
  // Starts at a value the ring cannot give, so the 0 below proves that length was written.
  uint32_t length = 99;
  EXPECT_EQ(ring.getReadable(length), memory);
  EXPECT_EQ(length, 0u);

  ASSERT_EQ(ring.produce(12), 0);
  EXPECT_EQ(ring.consume(10), 0);
  ASSERT_EQ(ring.produce(12), 0);  // 14 held, 6 of them before the end
  EXPECT_EQ(ring.getReadable(length), memory + 10);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(ring.consume(6), 0);
  EXPECT_EQ(ring.getReadable(length), memory) << "reaching base + size wraps to base";
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(ring.consume(8), 0) << "exactly count";
  EXPECT_EQ(ring.getCount(), 0u);
  // An emptied ring does not return to its base: 10 + 6 + 8 = 24 bytes were consumed, and 24 mod
  // 16 is 8.
  EXPECT_EQ(ring.getReadable(length), memory + 8);
  EXPECT_EQ(length, 0u);
}

TEST(DnetByteRing, ConsumingMoreThanHeldChangesNothing) {
  uint8_t memory[8];
  KtDnetByteRing ring;
  ring.setBuffer(memory, sizeof(memory));
  ASSERT_EQ(ring.produce(3), 0);
  KtErrorScope scope;
  EXPECT_EQ(ring.consume(4), KtErr::kOutOfRange);
  EXPECT_EQ(scope.code, KtErr::kOutOfRange);
  uint32_t length = 0;
  EXPECT_EQ(ring.getReadable(length), memory);
  EXPECT_EQ(length, 3u);
  // 3 of 8 bytes are held, which leaves room for 5.
  EXPECT_EQ(ring.produce(6), 34) << "more than the free room";
}

} // namespace
