// LZSS links: the format's byte examples, resumable decoding and round trips in pieces.
#include "storage/chain/kt_lzss_decode_link.h"
#include "storage/chain/kt_lzss_encode_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Feeds input through a copy link with a buffer of blockSize (so the coder sees blocks of that
// size) and reads the coder's output in pieces of readSize.
KtErrorCode pump(KtStreamLink& coder, const std::vector<uint8_t>& input, uint32_t blockSize, uint32_t readSize,
                 std::vector<uint8_t>& out) {
  KtCopyLink feed;
  std::vector<uint8_t> buffer(blockSize);
  feed.setBuffer(buffer.data(), blockSize);
  // data() of an empty vector may be null, so empty input goes in as a real address with length 0.
  static const uint8_t kNothing = 0;
  EXPECT_EQ(feed.setRange(input.empty() ? &kNothing : input.data(), uint32_t(input.size())), 0);
  EXPECT_EQ(coder.setSource(&feed), 0);
  out.clear();
  std::vector<uint8_t> piece(readSize);
  for (;;) {
    uint32_t got = 0;
    KtErrorCode code = coder.read(piece.data(), readSize, got);
    if (code != 0) return code;
    out.insert(out.end(), piece.begin(), piece.begin() + got);
    if (got < readSize) return 0;
  }
}

// Bypasses the feed link and asks for the output in a single read, so examples used here must
// decode to at most 1024 bytes.
std::vector<uint8_t> decodeWhole(const std::vector<uint8_t>& coded) {
  auto link = std::make_unique<KtLzssDecodeLink>();
  std::vector<uint8_t> out(1024);
  uint32_t got = 0;
  EXPECT_EQ(link->setRange(coded.data(), uint32_t(coded.size())), 0);
  EXPECT_EQ(link->read(out.data(), uint32_t(out.size()), got), 0);
  out.resize(got);
  return out;
}

TEST(LzssDecode, ByteExamples) {
  // Flag bits are taken from the lowest up: a 1 announces a literal byte, a 0 a two-byte
  // reference. 0xFF therefore introduces literals alone.
  EXPECT_EQ(decodeWhole({0xFF, 0x41, 0x42, 0x43}), (std::vector<uint8_t>{'A', 'B', 'C'}));
  // The low four bits of a reference's second byte hold the length less 3, so 0xF0 copies 3 bytes.
  // Nothing has been decoded yet, so the copy shows that the window starts out filled with spaces.
  EXPECT_EQ(decodeWhole({0x00, 0xEE, 0xF0}), (std::vector<uint8_t>{' ', ' ', ' '}));
  // A reference may overlap what it produces: "ab" then a copy of 6 from two back.
  EXPECT_EQ(decodeWhole({0x03, 'a', 'b', 0xEE, 0xF3}),
            (std::vector<uint8_t>{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}));
}

TEST(LzssDecode, ReferenceSplitAcrossBlocksDecodesTheSame) {
  // 0xFD is 11111101 in binary: 'x' is a literal, the next item is a reference copying 2 + 3 = 5
  // more of it, then 'y' and 'z' follow as literals.
  const std::vector<uint8_t> coded = {0xFD, 'x', 0xEE, 0xF2, 'y', 'z'};
  const std::vector<uint8_t> whole = decodeWhole(coded);
  ASSERT_EQ(whole, (std::vector<uint8_t>{'x', 'x', 'x', 'x', 'x', 'x', 'y', 'z'}));
  // Blocks of 1 and 3 part 0xEE from 0xF2, while blocks of 2 keep them together. Reads of 1 and 2
  // also interrupt the copy of 5 halfway, so the decoder has to remember how much of it is left.
  for (uint32_t block : {1u, 2u, 3u}) {
    for (uint32_t read : {1u, 2u, 100u}) {
      auto link = std::make_unique<KtLzssDecodeLink>();
      std::vector<uint8_t> out;
      ASSERT_EQ(pump(*link, coded, block, read, out), 0);
      EXPECT_EQ(out, whole) << block << "/" << read;
    }
  }
}

TEST(LzssDecode, InputCutInsideAReferenceFails) {
  auto link = std::make_unique<KtLzssDecodeLink>();
  const uint8_t coded[] = {0x00, 0xEE};
  uint8_t out[16];
  uint32_t got = 0;
  ASSERT_EQ(link->setRange(coded, sizeof(coded)), 0);
  EXPECT_EQ(link->read(out, sizeof(out), got), KtErr::kInvalid);
  // The failure sticks: a further call with no new input gives the same code.
  EXPECT_EQ(link->process(nullptr, 4, got), KtErr::kInvalid);
}

TEST(LzssEncode, EmptyInputCodesAsOneZeroByte) {
  auto link = std::make_unique<KtLzssEncodeLink>();
  std::vector<uint8_t> out;
  ASSERT_EQ(pump(*link, {}, 16, 16, out), 0);
  EXPECT_EQ(out, std::vector<uint8_t>{0});
  EXPECT_TRUE(decodeWhole(out).empty());
}

std::vector<uint8_t> sample(bool repetitive, size_t n) {
  std::mt19937 rng(repetitive ? 11 : 12);
  std::vector<uint8_t> v(n);
  const char* words[] = {"kart ", "track ", "drift ", "boost ", "  ", "lap\n"};
  // The branches advance i themselves. The last word is cut where the vector ends, so the result
  // has exactly n bytes.
  for (size_t i = 0; i < n;) {
    if (repetitive) {
      for (const char* w = words[rng() % 6]; *w && i < n; ++w) v[i++] = uint8_t(*w);
    } else {
      v[i++] = uint8_t(rng());
    }
  }
  return v;
}

TEST(LzssLinks, RoundTripInBlocksOfAnySize) {
  for (bool repetitive : {true, false}) {
    const auto input = sample(repetitive, 20000);
    // The longest copy is 15 + 3 = 18 bytes, so 17 and 18 sit on either side of a full match.
    // Blocks of 1 go with reads of 7 and 5, which keeps input and output out of step.
    for (uint32_t block : {1u, 17u, 18u, 4096u}) {
      auto encoder = std::make_unique<KtLzssEncodeLink>();
      auto decoder = std::make_unique<KtLzssDecodeLink>();
      std::vector<uint8_t> coded, back;
      ASSERT_EQ(pump(*encoder, input, block, block == 1 ? 7 : 4096, coded), 0);
      ASSERT_EQ(pump(*decoder, coded, block, block == 1 ? 5 : 1000, back), 0);
      EXPECT_EQ(back, input) << "block " << block << (repetitive ? " repetitive" : " random");
      // Random bytes offer too few matches to shrink, so the size is checked for the word text
      // alone: under 10000 of 20000 bytes.
      if (repetitive) {
        EXPECT_LT(coded.size(), input.size() / 2);
      }
    }
  }
}

TEST(LzssLinks, ShortInputsRoundTrip) {
  // The lengths lie around the longest match of 18, with 36 being two of them.
  for (size_t n : {1u, 2u, 17u, 18u, 19u, 36u}) {
    const auto input = sample(true, n);
    auto encoder = std::make_unique<KtLzssEncodeLink>();
    auto decoder = std::make_unique<KtLzssDecodeLink>();
    std::vector<uint8_t> coded, back;
    ASSERT_EQ(pump(*encoder, input, 4, 3, coded), 0);
    ASSERT_EQ(pump(*decoder, coded, 4, 3, back), 0);
    EXPECT_EQ(back, input) << n;
  }
}

} // namespace
