// The attribute block: its layout byte for byte, unaligned values, the walk of find, and a
// refused block that leaves the old one.
#include "ui/kt_ui_attribute_block.h"
#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Puts the four characters into a word in memory order, so it matches a type code copied from
// bytes. The array of 5 accepts a four-letter literal with its terminator and no other length.
uint32_t code(const char (&c)[5]) {
  uint32_t value;
  std::memcpy(&value, c, 4);
  return value;
}
// Reads by memcpy because entries start at odd offsets such as 13 and 85; reading through a cast
// pointer would be an unaligned access, which C++ leaves undefined.
uint32_t word(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

class AttributeBlock : public ::testing::Test {
protected:
  ~AttributeBlock() override {
    // The block goes back through services while they still exist, and before the pool is counted.
    KtUIAttributeBlock::release(block, &services);
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  uint8_t* block = nullptr;
};
} // namespace

// Codes are matched with case: "SI08" is not "si08" and lands on kind 17 like "sstr", whose value
// size is 0. A kind far out of range, such as 200, has size 0 as well.
TEST(AttributeKinds, TypeCodesMapToKindsAndSizes) {
  using namespace KtUIAttributeBlock;
  const struct {
    const char* type;
    uint32_t kind;
    uint32_t size;
  } cases[] = {{"si08", 0, 1}, {"ui16", 3, 2},  {"si64", 6, 8},  {"bool", 8, 1},  {"fp64", 10, 8}, {"rgba", 11, 4},
               {"vec3", 12, 16}, {"mat4", 14, 64}, {"shnm", 16, 16}, {"sstr", 17, 0}, {"SI08", 17, 0}};
  for (const auto& c : cases) {
    uint32_t type;
    std::memcpy(&type, c.type, 4);
    EXPECT_EQ(kindOf(type), c.kind) << c.type;
    EXPECT_EQ(sizeOf(c.kind), c.size) << c.type;
  }
  EXPECT_EQ(sizeOf(200), 0u);
}

TEST_F(AttributeBlock, NoEntriesIsFourBytesAndFindsNothing) {
  ASSERT_EQ(KtUIAttributeBlock::build(block, &services, nullptr, nullptr, 0), 0);
  // An empty block is its own size word and nothing else.
  EXPECT_EQ(word(block), 4u);
  EXPECT_EQ(KtUIAttributeBlock::find(block, 0), nullptr);
  EXPECT_EQ(KtUIAttributeBlock::find(nullptr, 0), nullptr);
}

TEST_F(AttributeBlock, ABoolAMatrixAndAStringLieBackToBackUnaligned) {
  using namespace KtUIAttributeBlock;
  const uint32_t keys[] = {11, 22, 33};
  const uint8_t kinds[] = {uint8_t(kindOf(code("bool"))), uint8_t(kindOf(code("mat4"))), uint8_t(kindOf(code("sstr")))};
  ASSERT_EQ(build(block, &services, keys, kinds, 3), 0);
  // 4 bytes hold the block's size, then each entry takes 8 bytes of header and its value: 4 + (8 +
  // 1) = 13, 13 + (8 + 64) = 85, 85 + 8 = 93. The header's second word holds the kind from bit 23
  // up, and bit 31 marks the last entry.
  EXPECT_EQ(word(block), 93u);
  uint8_t* flag = find(block, 11);
  uint8_t* matrix = find(block, 22);
  uint8_t* text = find(block, 33);
  EXPECT_EQ(flag, block + 4);
  EXPECT_EQ(matrix, block + 13) << "after 4 + 8 + 1 bytes";
  EXPECT_EQ(text, block + 85);
  EXPECT_EQ(word(flag + 4), 8u << 23);
  EXPECT_EQ(word(matrix + 4), 14u << 23);
  EXPECT_EQ(word(text + 4), 0x80000000u | 17u << 23) << "the last entry's bit";
  float in[16], out[16] = {};
  for (int i = 0; i < 16; ++i) in[i] = float(i) * 0.5f;
  write(matrix, in);
  const uint8_t yes = 1;
  write(flag, &yes);
  read(matrix, out);
  EXPECT_EQ(std::memcmp(in, out, sizeof(in)), 0);
  uint8_t flagOut = 0;
  read(flag, &flagOut);
  EXPECT_EQ(flagOut, 1);
  read(text, nullptr);  // no value bytes to copy
}

TEST_F(AttributeBlock, FindAnswersTheFirstOfEqualKeysAndStopsAtTheLastEntry) {
  using namespace KtUIAttributeBlock;
  const uint32_t keys[] = {5, 5, 9};
  const uint8_t kinds[] = {4, 9, 1};
  ASSERT_EQ(build(block, &services, keys, kinds, 3), 0);
  EXPECT_EQ(find(block, 5), block + 4);
  EXPECT_EQ(kindOfEntry(find(block, 9)), 1u);
  // A key that sits past the last entry (in bytes the block does not describe) is not found.
  const uint32_t twoKeys[] = {5, 9};
  const uint8_t twoKinds[] = {1, 1};
  // A count of 1 with two keys describes 4 + 8 + 1 = 13 bytes, so the walk has to end at the entry
  // that carries the last-entry bit.
  ASSERT_EQ(build(block, &services, twoKeys, twoKinds, 1), 0);
  EXPECT_EQ(word(block), 13u);
  EXPECT_EQ(find(block, 9), nullptr);
}

TEST_F(AttributeBlock, ARefusedBlockLeavesTheOldOne) {
  const uint32_t keys[] = {1, 2};
  const uint8_t kinds[] = {5, 14};
  ASSERT_EQ(KtUIAttributeBlock::build(block, &services, keys, kinds, 1), 0);
  uint8_t* old = block;
  const int64_t allocations = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& failing) -> KtErrorCode {
        KtTestUIServices refusing(&failing);
        uint8_t* mine = nullptr;
        if (KtErrorCode c = KtUIAttributeBlock::build(mine, &refusing, keys, kinds, 1)) return c;
        // Builds over a block that is already there. The new one has to be in hand before the old
        // one goes, or a refusal would leave mine with nothing.
        const KtErrorCode c = KtUIAttributeBlock::build(mine, &refusing, keys, kinds, 2);
        if (c != 0) {
          EXPECT_EQ(KtUIAttributeBlock::find(mine, 1), mine + 4) << "the old block stands";
        }
        KtUIAttributeBlock::release(mine, &refusing);
        return c;
      },
      [&] { return ::testing::AssertionResult(block == old); });
  // One allocation for each of the two builds.
  EXPECT_EQ(allocations, 2);
}
