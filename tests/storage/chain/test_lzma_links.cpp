// LZMA links: settings, round trips, liblzma as the decoding oracle, faults.
#include "storage/chain/kt_lzma_link.h"
#include "storage/kt_test_codec_allocator.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <random>
#include <vector>

namespace {

// Repeated words compress well, and about one word in nine is followed by a random byte so that
// the input is not purely regular. The seed fixes the result. The last word may run past n, and
// the resize cuts it off.
std::vector<uint8_t> text(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  const char* words[] = {"kart ", "track ", "drift ", "boost ", "lap\n", "finish "};
  std::vector<uint8_t> v;
  while (v.size() < n) {
    for (const char* w = words[rng() % 6]; *w; ++w) v.push_back(uint8_t(*w));
    if (rng() % 9 == 0) v.push_back(uint8_t(rng()));
  }
  v.resize(n);
  return v;
}

// Encodes the whole input as one stream with a new link, so streams from separate calls share no
// state. The buffer has room for half as much again plus 64 bytes, as the encoder refuses a block
// that does not fit.
std::vector<uint8_t> encode(KtTestCodecHeap& heap, const std::vector<uint8_t>& input, uint32_t dict) {
  KtLzmaEncodeLink link;
  EXPECT_EQ(link.createState(heap.allocator(), dict), 0);
  std::vector<uint8_t> out(input.size() + input.size() / 2 + 64);
  uint32_t got = 0;
  EXPECT_EQ(link.setRange(input.data(), uint32_t(input.size())), 0);
  EXPECT_EQ(link.read(out.data(), uint32_t(out.size()), got), 0);
  EXPECT_EQ(link.getInputRemaining(), 0u);
  out.resize(got);
  return out;
}

TEST(LzmaLinks, DictionarySizeMustBeAPowerOfTwo) {
  KtTestCodecHeap heap;
  struct Case {
    // 3 << 16 has two bits set, so it is refused although it lies between two accepted sizes.
    uint32_t size;
    KtErrorCode expected;
  } cases[] = {{0, KtErr::kInvalid}, {3u << 16, KtErr::kInvalid}, {1u << 16, 0}, {1u << 22, 0}};
  for (const Case& c : cases) {
    KtLzmaEncodeLink enc;
    KtLzmaDecodeLink dec;
    EXPECT_EQ(enc.createState(heap.allocator(), c.size), c.expected) << c.size;
    EXPECT_EQ(dec.createState(heap.allocator(), c.size), c.expected) << c.size;
    // A refused createState must leave the link without a state.
    EXPECT_EQ(dec.hasState(), c.expected == 0);
  }
  // 2^28 passes the decoder's check and then needs its whole dictionary (refused here: 12);
  // the encoder takes it and refuses at the first block.
  KtLzmaDecodeLink big;
  EXPECT_EQ(big.createState(heap.allocator(), 1u << 28), KtErr::kNoMemory);
  KtLzmaEncodeLink bigEnc;
  ASSERT_EQ(bigEnc.createState(heap.allocator(), 1u << 28), 0);
  uint8_t in[4] = {1, 2, 3, 4}, out[64];
  uint32_t got = 0;
  ASSERT_EQ(bigEnc.setRange(in, 4), 0);
  EXPECT_EQ(bigEnc.read(out, sizeof(out), got), KtErr::kInvalid);
  EXPECT_EQ(heap.liveBlocks(), 1u);  // only the encoder state stays between blocks
}

TEST(LzmaLinks, RoundTripAndLibLzmaDecodesTheStream) {
  KtTestCodecHeap heap;
  const auto input = text(100000, 1);
  const auto coded = encode(heap, input, 1u << 16);
  // Merely storing the bytes would also survive a round trip; this shows that the encoder really
  // compresses.
  ASSERT_LT(coded.size(), input.size() / 2);

  KtLzmaDecodeLink dec;
  ASSERT_EQ(dec.createState(heap.allocator(), 1u << 16), 0);
  // The ten spare bytes keep the output from filling up exactly, so the decoder has to stop at the
  // end marker, and any surplus output would show in the size.
  std::vector<uint8_t> back(input.size() + 10);
  uint32_t got = 0;
  ASSERT_EQ(dec.setRange(coded.data(), uint32_t(coded.size())), 0);
  ASSERT_EQ(dec.read(back.data(), uint32_t(back.size()), got), 0);
  EXPECT_EQ(dec.getInputRemaining(), 0u);  // the end marker is consumed too
  back.resize(got);
  EXPECT_EQ(back, input);

  lzma_options_lzma options;
  // The preset fills the whole structure, so the fields set by hand have to come after it.
  lzma_lzma_preset(&options, 5);
  // A raw stream has no header to carry its settings, so the dictionary size and the lc, lp and pb
  // values must be given here and must agree with the encoder's.
  options.dict_size = 1u << 16;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  ASSERT_EQ(lzma_raw_decoder(&strm, filters), LZMA_OK);
  std::vector<uint8_t> oracle(input.size() + 10);
  strm.next_in = coded.data();
  strm.avail_in = coded.size();
  strm.next_out = oracle.data();
  strm.avail_out = oracle.size();
  // The raw decoder reports the stream's end only when it meets the end marker, so this also
  // proves that the encoder wrote one.
  EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
  oracle.resize(strm.total_out);
  lzma_end(&strm);
  EXPECT_EQ(oracle, input);
}

TEST(LzmaLinks, DecoderStopsAfterTheFirstStreamAndReadsInPieces) {
  KtTestCodecHeap heap;
  const auto first = text(3000, 2), second = text(2000, 3);
  auto joined = encode(heap, first, 1u << 16);
  // Taken before the second stream is appended, as it marks where the decoder has to stop.
  const size_t firstSize = joined.size();
  const auto tail = encode(heap, second, 1u << 16);
  joined.insert(joined.end(), tail.begin(), tail.end());

  KtLzmaDecodeLink dec;
  ASSERT_EQ(dec.createState(heap.allocator(), 1u << 16), 0);
  ASSERT_EQ(dec.setRange(joined.data(), uint32_t(joined.size())), 0);
  std::vector<uint8_t> out;
  uint8_t piece[700];
  for (;;) {
    uint32_t got = 0;
    ASSERT_EQ(dec.read(piece, sizeof(piece), got), 0);
    out.insert(out.end(), piece, piece + got);
    // A short read is the only sign of the end: 3000 bytes come as four full pieces of 700 and one
    // of 200. A length that was a multiple of 700 would take one more read, returning 0.
    if (got < sizeof(piece)) break;
  }
  EXPECT_EQ(out, first);
  // The second stream must be left whole and unread, so that a caller can go on from there.
  EXPECT_EQ(dec.getInputRemaining(), joined.size() - firstSize);
}

TEST(LzmaLinks, FaultsAnswerCodes) {
  KtTestCodecHeap heap;
  const auto input = text(5000, 4);
  const auto coded = encode(heap, input, 1u << 16);
  uint8_t small[16];
  uint32_t got = 0;
  KtLzmaEncodeLink enc;
  ASSERT_EQ(enc.createState(heap.allocator(), 1u << 16), 0);
  ASSERT_EQ(enc.setRange(input.data(), uint32_t(input.size())), 0);
  EXPECT_EQ(enc.read(small, sizeof(small), got), KtErr::kInvalid);
  // The refused block does not count as consumed: all of the input is still there.
  EXPECT_EQ(enc.getInputRemaining(), input.size());

  std::vector<uint8_t> out(input.size());
  KtLzmaDecodeLink dec;
  ASSERT_EQ(dec.createState(heap.allocator(), 1u << 16), 0);
  ASSERT_EQ(dec.setRange(coded.data(), uint32_t(coded.size() / 2)), 0);
  EXPECT_EQ(dec.read(out.data(), uint32_t(out.size()), got), 22) << "truncated";
  std::vector<uint8_t> corrupt(coded);
  corrupt[0] = 0x80;  // the range coder's first byte must be 0
  // The same link is given a new range after its failed read, so the earlier fault must not keep
  // it from starting again.
  ASSERT_EQ(dec.setRange(corrupt.data(), uint32_t(corrupt.size())), 0);
  EXPECT_EQ(dec.read(out.data(), uint32_t(out.size()), got), 22) << "corrupt";

  KtLzmaDecodeLink none;
  // Neither of these links has had createState called, so both have to refuse the work and not
  // touch a missing state.
  EXPECT_EQ(none.setRange(coded.data(), 4), KtErr::kNotAllowed);
  KtLzmaEncodeLink noEnc;
  EXPECT_EQ(noEnc.process(small, sizeof(small), got), KtErr::kNotAllowed);
}

TEST(LzmaLinks, EveryAllocationFailureAnswers12) {
  const auto input = text(3000, 5);
  // Counts past the last allocation simply let the encoding succeed, which is why 0 is accepted
  // beside 12.
  for (int n = 0; n < 8; ++n) {
    KtTestCodecHeap heap;
    heap.failAt(n);
    {
      // The inner scope destroys the link first, so the block count below covers what its
      // destructor frees as well.
      KtLzmaEncodeLink enc;
      KtErrorCode code = enc.createState(heap.allocator(), 1u << 16);
      if (code == 0) {
        std::vector<uint8_t> out(4096);
        uint32_t got = 0;
        ASSERT_EQ(enc.setRange(input.data(), uint32_t(input.size())), 0);
        // The encoder also allocates when it codes a block, so the walk has to include a read and
        // not just createState.
        code = enc.read(out.data(), uint32_t(out.size()), got);
      }
      EXPECT_TRUE(code == 0 || code == 12) << n << " " << code;
    }
    EXPECT_EQ(heap.liveBlocks(), 0u) << n;
  }
}

} // namespace
