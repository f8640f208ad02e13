// Deflate and inflate links against plain zlib.
#include "storage/chain/kt_zlib_link.h"
#include "storage/kt_test_codec_allocator.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

// Repeating words give matches, and after about one word in seven a random byte breaks them up.
// The last word may overshoot n, so the end is trimmed.
std::vector<uint8_t> text(size_t n) {
  std::mt19937 rng(9);
  const char* words[] = {"kart ", "track ", "drift ", "boost ", "lap\n"};
  std::vector<uint8_t> v;
  while (v.size() < n) {
    for (const char* w = words[rng() % 5]; *w; ++w) v.push_back(uint8_t(*w));
    if (rng() % 7 == 0) v.push_back(uint8_t(rng()));
  }
  v.resize(n);
  return v;
}

std::vector<uint8_t> zlibDeflate(const std::vector<uint8_t>& in, int windowBits) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound promises room for the whole stream, which is why a single call with Z_FINISH has
  // to end it. It needs the initialised stream, so it comes after deflateInit2.
  std::vector<uint8_t> out(deflateBound(&zs, uLong(in.size())));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Starts the link afresh through setRange, so one link can serve several calls, even after a
// failure. A read that comes back short ends the loop; an error ends it too and leaves the earlier
// pieces in out.
KtErrorCode readAll(KtStreamLink& link, const std::vector<uint8_t>& in, uint32_t readSize, std::vector<uint8_t>& out) {
  EXPECT_EQ(link.setRange(in.data(), uint32_t(in.size())), 0);
  out.clear();
  std::vector<uint8_t> piece(readSize);
  for (;;) {
    uint32_t got = 0;
    KtErrorCode code = link.read(piece.data(), readSize, got);
    if (code != 0) return code;
    out.insert(out.end(), piece.begin(), piece.begin() + got);
    if (got < readSize) return 0;
  }
}

TEST(ZlibLinks, ParametersOutOfRangeAreRefused) {
  KtTestCodecHeap heap;
  struct Case {
    int level, windowBits, memLevel;
    KtErrorCode expected;
  } cases[] = {{10, 15, 8, KtErr::kInvalid}, {6, 16, 8, KtErr::kInvalid}, {6, 15, 0, KtErr::kInvalid}, {-2, 15, 8, KtErr::kInvalid}, {-1, 8, 9, 0}, {9, 15, 1, 0}};
  for (const Case& c : cases) {
    KtDeflateLink link;
    EXPECT_EQ(link.createDeflateState(heap.allocator(), c.level, c.windowBits, c.memLevel), c.expected);
    uint8_t in[4] = {};
    if (c.expected != 0) {
      EXPECT_EQ(link.setRange(in, 4), KtErr::kNotAllowed);  // no state: every run fails with 1
    }
  }
  KtInflateLink inflater;
  // 7 and 16 lie just outside the accepted window range of 8 to 15.
  EXPECT_EQ(inflater.createInflateState(heap.allocator(), nullptr, 7), KtErr::kInvalid);
  EXPECT_EQ(inflater.createInflateState(heap.allocator(), nullptr, 16), KtErr::kInvalid);
}

TEST(ZlibLinks, InflateReadsZlibRawStreamsWholeOrInHalves) {
  KtTestCodecHeap heap;
  const auto input = text(50000);
  for (int bits : {8, 9, 12, 15}) {
    // zlib writes raw streams with windows from 9 up, so the case for 8 is coded with 9, and a
    // link created for 8 still has to read it.
    const auto coded = zlibDeflate(input, bits == 8 ? -9 : -bits);
    KtInflateLink link;
    ASSERT_EQ(link.createInflateState(heap.allocator(), nullptr, bits), 0);
    std::vector<uint8_t> whole, halves;
    // Room for one byte more than the text makes the first read fall short, so the whole stream
    // decodes in a single call.
    ASSERT_EQ(readAll(link, coded, uint32_t(input.size() + 1), whole), 0);
    EXPECT_EQ(whole, input) << bits;
    // Two reads of 25000 fill up exactly, and a third gives 0 bytes and ends the loop. The second
    // half may refer back into the first, so the link has to keep its window between reads.
    ASSERT_EQ(readAll(link, coded, uint32_t(input.size() / 2), halves), 0);
    EXPECT_EQ(halves, input) << bits;
  }
}

TEST(ZlibLinks, DeflateOutputInflatesWithZlibIncludingWindowEight) {
  KtTestCodecHeap heap;
  const auto input = text(40000);
  for (int bits : {8, 15}) {
    KtDeflateLink link;
    ASSERT_EQ(link.createDeflateState(heap.allocator(), 6, bits, 8), 0);
    std::vector<uint8_t> coded;
    ASSERT_EQ(readAll(link, input, uint32_t(input.size()), coded), 0);  // the end must fit one read
    z_stream zs{};
    // zlib inflates with the window the link was given, so a link that quietly used a larger one
    // without fitting its distances could fail here.
    ASSERT_EQ(inflateInit2(&zs, -bits), Z_OK);
    std::vector<uint8_t> back(input.size());
    zs.next_in = coded.data();
    zs.avail_in = uInt(coded.size());
    zs.next_out = back.data();
    zs.avail_out = uInt(back.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END) << bits;
    inflateEnd(&zs);
    EXPECT_EQ(back, input) << bits;
  }
  EXPECT_EQ(heap.liveBlocks(), 0u);
}

TEST(ZlibLinks, FaultsAnswerCodes) {
  KtTestCodecHeap heap;
  const auto input = text(20000);
  const auto raw = zlibDeflate(input, -15);
  const auto wrapped = zlibDeflate(input, 15);
  KtInflateLink inflater;
  ASSERT_EQ(inflater.createInflateState(heap.allocator(), nullptr, 15), 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(readAll(inflater, wrapped, 100000, out), 22) << "zlib header";
  // The same inflater goes on after the failure before it, which shows that setRange clears the
  // failed state.
  EXPECT_EQ(readAll(inflater, std::vector<uint8_t>(raw.begin(), raw.begin() + raw.size() / 2), 100000, out), 22)
      << "truncated";
  auto corrupt = raw;
  // Spares the first ten bytes and then alters one in every 97, so decoding gets under way before
  // it meets the damage.
  for (size_t i = 10; i < corrupt.size(); i += 97) corrupt[i] ^= 0x5A;
  EXPECT_EQ(readAll(inflater, corrupt, 100000, out), 22) << "corrupt";

  // The end of a deflate stream that does not fit the room left.
  KtDeflateLink deflater;
  ASSERT_EQ(deflater.createDeflateState(heap.allocator(), 9, 15, 9), 0);
  std::vector<uint8_t> small(64);
  uint32_t got = 0;
  ASSERT_EQ(deflater.setRange(input.data(), uint32_t(input.size())), 0);
  // 20000 bytes do not deflate into 64. The deflater reports that as an error and does not hand
  // out its end in several reads.
  EXPECT_EQ(deflater.read(small.data(), uint32_t(small.size()), got), KtErr::kBufferTooSmall);
}

TEST(ZlibLinks, AllocationFailuresAnswer12) {
  for (int n = 0; n < 6; ++n) {
    KtTestCodecHeap heap;
    heap.failAt(n);
    {
      KtDeflateLink link;
      KtErrorCode code = link.createDeflateState(heap.allocator(), 6, 15, 8);
      // Code 0 is allowed because the refused allocation may lie beyond the last one that the
      // state makes.
      EXPECT_TRUE(code == 0 || code == 12) << n;
    }
    EXPECT_EQ(heap.liveBlocks(), 0u) << n;
  }
}

} // namespace
