// KtJpegReader on crafted streams: marker faults and their codes, damaged data delivered with a
// warning, channel layouts, allocation failures and decodes on several threads.
#include "gfx/image/kt_jpeg_reader.h"

#include "base/core/memory/kt_memory_system.h"
#include "jpeg_test_images.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

// Quality is not set here, so it stays at the default of JpegEncodeParams. Tests that patch fixed
// offsets depend on the component count and sampling passed in.
Bytes encoded(int width, int height, int components, int lumaH = 1, int lumaV = 1, bool progressive = false,
              int restartInterval = 0) {
  JpegEncodeParams p;
  p.width = width;
  p.height = height;
  p.components = components;
  p.lumaH = lumaH;
  p.lumaV = lumaV;
  p.progressive = progressive;
  p.restartInterval = restartInterval;
  return jpegEncode(p, jpegTestPattern(width, height, components, 3));
}

// Offset of the nth (0-based) marker FF m outside entropy data, scanning segment by segment.
size_t findMarker(const Bytes& f, uint8_t marker, int nth = 0) {
  // Starts behind the two bytes of SOI.
  size_t i = 2;
  while (i + 4 <= f.size()) {
    // Reached inside entropy data, which is walked one byte at a time until the next FF.
    if (f[i] != 0xFF) {
      ++i;
      continue;
    }
    uint8_t m = f[i + 1];
    // The count drops only on a matching marker, because && skips the decrement otherwise. With
    // nth = 1 the first match is passed over and the second is returned.
    if (m == marker && nth-- == 0) return i;
    // Stuffed zeros, restart markers, SOI and EOI carry no length field, so reading one here would
    // jump to an arbitrary place.
    if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD9)) {
      i += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker: a DRI segment of length 4 takes 6
    // bytes. For SOS this skips the header only, and the scan then goes on through the entropy
    // data.
    i += 2 + size_t((f[i + 2] << 8) | f[i + 3]);
  }
  // Callers add offsets to the result without testing it, so they must ask only for markers their
  // stream contains.
  return std::string::npos;
}

// Takes the stream by value, so the caller's bytes stay as they were. Offset 0 puts bytes before
// SOI, offset 2 directly behind it.
Bytes insertAt(Bytes f, size_t at, const Bytes& bytes) {
  f.insert(f.begin() + ptrdiff_t(at), bytes.begin(), bytes.end());
  return f;
}

// Owns the pixels of one decode and returns them to the default pool, the one decode() allocates
// from. Pass it by reference: a copy would free the same block a second time.
struct Decoded {
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, components = 0;
  KtJpegStatus status;
  // Gives an empty vector after a failed decode. The byte count must not exceed the decoded image,
  // as nothing here checks it.
  Bytes copy(size_t bytes) const { return pixels ? Bytes(pixels, pixels + bytes) : Bytes(); }
  ~Decoded() {
    if (pixels) (void)KtMemorySystem::getDefault().deallocate(pixels);  // the default pool frees its own
  }
};

void decode(const Bytes& f, Decoded& d, int32_t channels = 4) {
  d.pixels = KtJpegReader::decodeMemory(KtMemorySystem::getDefault(), 16, f.data(), uint32_t(f.size()), &d.width,
                                        &d.height, &d.components, channels, &d.status);
}

// The stream is made by a function so that encoding happens when the test runs, not while the
// static table is built. An error of kNone marks a stream that must decode.
struct FaultCase {
  const char* name;
  std::function<Bytes()> make;
  int32_t error;
};

// Three components without subsampling in a baseline frame; the fixed offsets used with patchSof
// and the SOS patches rely on that layout.
Bytes colour() { return encoded(24, 16, 3); }
Bytes afterSoi(const Bytes& segment) { return insertAt(colour(), 2, segment); }
// Offsets count from the FF of SOF0: 1 is the marker code, 2-3 the length, 4 the precision, 5-6
// the height, 7-8 the width and 9 the component count. From 10 on, each component has an id, a
// sampling byte and a table number, so 11 is the luma sampling, 12 its table and 14 the sampling
// of the second component.
Bytes patchSof(size_t offset, uint8_t value) {
  Bytes f = colour();
  f[findMarker(f, 0xC0) + offset] = value;
  return f;
}

// Several rows sit just past a limit. The DQT of length 16 leaves 16 - 2 - 1 = 13 bytes for a
// table of 64. The short DHT claims 21 bytes where one table with one symbol takes 2 + 1 + 16 + 1
// = 20, and the byte left over cannot hold a second table. The frame length 18 is one more than
// the 8 + 3 * 3 = 17 that three components need.
const FaultCase kFaults[] = {
    {"4095_leading_bytes_decode", [] { return insertAt(colour(), 0, Bytes(4095, 0x00)); }, KtJpegError::kNone},
    {"4096_leading_bytes_fail", [] { return insertAt(colour(), 0, Bytes(4096, 0x00)); }, KtJpegError::kNoStart},
    {"eoi_before_soi", [] { return insertAt(colour(), 0, Bytes{0x12, 0xFF, 0xD9}); }, KtJpegError::kNoStart},
    {"one_byte_input", [] { return Bytes{0x00}; }, KtJpegError::kNoStart},
    {"comment_before_frame", [] { return afterSoi({0xFF, 0xFE, 0x00, 0x05, 'a', 'b', 'c'}); }, KtJpegError::kNone},
    {"segment_length_1", [] { return afterSoi({0xFF, 0xE3, 0x00, 0x01}); }, KtJpegError::kBadSegmentLength},
    {"restart_marker_before_frame", [] { return afterSoi({0xFF, 0xD3}); }, KtJpegError::kBadMarker},
    {"tem_marker", [] { return afterSoi({0xFF, 0x01}); }, KtJpegError::kBadMarker},
    {"dac_marker", [] { return afterSoi({0xFF, 0xCC, 0x00, 0x04, 0x00, 0x00}); }, KtJpegError::kArithmetic},
    {"dri_length_5", [] { return afterSoi({0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00}); }, KtJpegError::kBadRestartHeader},
    {"dri_zero_turns_restarts_off", [] { return afterSoi({0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00}); }, KtJpegError::kNone},
    {"dqt_length_1", [] { return afterSoi({0xFF, 0xDB, 0x00, 0x01}); }, KtJpegError::kBadQuantLength},
    {"dqt_table_4", [] { return afterSoi({0xFF, 0xDB, 0x00, 0x43, 0x04}); }, KtJpegError::kBadQuantSlot},
    {"dqt_short", [] { return afterSoi({0xFF, 0xDB, 0x00, 0x10, 0x00}); }, KtJpegError::kShortQuantTable},
    {"dht_length_1", [] { return afterSoi({0xFF, 0xC4, 0x00, 0x01}); }, KtJpegError::kBadHuffmanLength},
    {"dht_short",
     [] { return afterSoi({0xFF, 0xC4, 0x00, 0x15, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0xFF}); },
     KtJpegError::kBadHuffmanLength},
    {"dht_slot_8",
     [] { return afterSoi({0xFF, 0xC4, 0x00, 0x14, 0x08, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}); },
     KtJpegError::kBadHuffmanSlot},
    {"dht_counts_over_255",
     [] {
       // Sixteen counts of 16 make 256 symbols. The length 0x120 = 288 has room for the 2 + 1 + 16
       // + 256 = 275 bytes this would take, so the sum of the counts is what gets refused, not the
       // length.
       Bytes s{0xFF, 0xC4, 0x01, 0x20, 0x00};
       for (int i = 0; i < 16; ++i) s.push_back(16);
       return afterSoi(s);
     },
     KtJpegError::kBadHuffmanCounts},
    {"sof3_lossless", [] { return patchSof(1, 0xC3); }, KtJpegError::kUnsupportedFrame},
    {"sof9_arithmetic", [] { return patchSof(1, 0xC9); }, KtJpegError::kArithmetic},
    {"precision_12", [] { return patchSof(4, 12); }, KtJpegError::kBadPrecision},
    {"height_0", [] { Bytes f = patchSof(5, 0); f[findMarker(f, 0xC0) + 6] = 0; return f; }, KtJpegError::kBadHeight},
    {"width_0", [] { Bytes f = patchSof(7, 0); f[findMarker(f, 0xC0) + 8] = 0; return f; }, KtJpegError::kBadWidth},
    {"frame_length_wrong", [] { return patchSof(3, 18); }, KtJpegError::kBadFrameLength},
    {"five_components", [] { return patchSof(9, 5); }, KtJpegError::kTooManyComponents},
    {"luma_sampled_3x1", [] { return patchSof(11, 0x31); }, KtJpegError::kBadSampling},
    {"chroma_sampled_2x1", [] { return patchSof(14, 0x21); }, KtJpegError::kBadSampling},
    {"undefined_quant_table", [] { return patchSof(12, 3); }, KtJpegError::kNoQuantTable},
    {"scan_naming_luma_three_times",  // twelve 2 x 2 blocks in one MCU, past the ten it can hold
     [] {
       Bytes f = encoded(32, 32, 3, 2, 2, false);
       const size_t at = findMarker(f, 0xDA);
       // From the FF of SOS, 4 is the component count, then each component has an id and a table
       // byte. Offsets 5, 7 and 9 are thus the three ids, and all of them now name luma.
       f[at + 7] = f[at + 5];
       f[at + 9] = f[at + 5];
       return f;
     },
     KtJpegError::kBadSampling},
    {"scan_of_unknown_component",
     [] { Bytes f = colour(); f[findMarker(f, 0xDA) + 5] = 0x77; return f; }, KtJpegError::kBadScanComponent},
    {"scan_count_0", [] { Bytes f = colour(); f[findMarker(f, 0xDA) + 4] = 0; return f; }, KtJpegError::kBadScanHeader},
    {"scan_uses_empty_slot",
     [] { Bytes f = colour(); f[findMarker(f, 0xDA) + 6] = 0x33; return f; }, KtJpegError::kNoHuffmanTable},
    {"wrong_restart_number",
     [] {
       // An interval of 1 puts a restart marker between neighbouring MCUs, so FF D0 is sure to
       // appear.
       Bytes f = encoded(32, 16, 3, 1, 1, false, 1);
       for (size_t i = findMarker(f, 0xDA); i + 1 < f.size(); ++i)
         if (f[i] == 0xFF && f[i + 1] == 0xD0) {
           // Restart numbers begin at 0, so a first marker numbered 1 is out of sequence. This is
           // an error, whereas data that merely ends early gives a warning.
           f[i + 1] = 0xD1;
           break;
         }
       return f;
     },
     KtJpegError::kBadRestart},
    {"progressive_ac_scan_of_two_components",
     [] {
       Bytes f = encoded(32, 32, 3, 2, 2, true);
       // The loop ends only when a scan matches, so it needs a progressive stream that has an AC
       // scan.
       for (int n = 0;; ++n) {
         size_t at = findMarker(f, 0xDA, n);
         // The count is tested first because offset 7 is the start of the spectral band only in a
         // one-component header; with more components it is the second id.
         if (f[at + 4] == 1 && f[at + 7] != 0) {  // first AC scan: one component
           // The new header names component 2 as well and keeps the tables, band and bit
           // positions. Its length is 2 + 1 + 2 * 2 + 3 = 10, so with the marker it has 12 bytes
           // against the old 10. Only DC scans may interleave components, which makes the count
           // the fault.
           Bytes header{0xFF, 0xDA, 0x00, 0x0A, 0x02, f[at + 5], f[at + 6], 2, f[at + 6], f[at + 7], f[at + 8], f[at + 9]};
           f.erase(f.begin() + ptrdiff_t(at), f.begin() + ptrdiff_t(at + 10));
           return insertAt(f, at, header);
         }
       }
     },
     KtJpegError::kBadSpectrum},
    {"progressive_spectral_end_64",
     [] {
       Bytes f = encoded(32, 32, 1, 1, 1, true);
       for (int n = 0;; ++n) {
         size_t at = findMarker(f, 0xDA, n);
         // A grey file has one component in every scan, so offset 7 is the band start without a
         // look at the count; nonzero means AC.
         if (f[at + 7] != 0) {
           // The last coefficient of a block is 63, so this is the first value out of range.
           f[at + 8] = 64;
           return f;
         }
       }
     },
     KtJpegError::kBadSpectrum},
    {"progressive_refinement_bits",
     [] {
       Bytes f = encoded(32, 32, 1, 1, 1, true);
       for (int n = 0;; ++n) {
         size_t at = findMarker(f, 0xDA, n);
         // Behind the marker, length and count (5 bytes) come two bytes per component, then the
         // band start and end, then the byte of bit positions. For one component that is 5 + 2 + 2
         // = 9.
         size_t bits = at + 5 + 2 * f[at + 4] + 2;
         // A nonzero high half means a refinement scan. 0x20 claims to go from bit 2 straight to
         // bit 0, while a refinement has to lower the position by exactly one.
         if ((f[bits] >> 4) != 0) {
           f[bits] = 0x20;
           return f;
         }
       }
     },
     KtJpegError::kBadRefinement},
};

class JpegFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(JpegFaultTest, StopsWithItsCode) {
  // The capture must exist before decode() runs so that the failure message lands in it.
  KtCaptureLog log;
  Decoded d;
  decode(GetParam().make(), d);
  EXPECT_EQ(d.status.error, GetParam().error);
  // Pixels and error go together: a fault gives no image at all, and a stream listed with kNone
  // must give one.
  EXPECT_EQ(d.pixels != nullptr, GetParam().error == KtJpegError::kNone);
  if (GetParam().error != KtJpegError::kNone) {
    EXPECT_TRUE(log.contains("JPEG decode failed with code " + std::to_string(GetParam().error)));
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, JpegFaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(JpegReader, SizesAtTheLimits) {
  // 16384 is the largest side accepted; one more is refused with a code that tells width from
  // height.
  const struct {
    int width, height;
    int32_t error;
  } cases[] = {{1, 1, KtJpegError::kNone}, {16384, 1, KtJpegError::kNone}, {16385, 1, KtJpegError::kBadWidth},
               {1, 16385, KtJpegError::kBadHeight}};
  for (const auto& c : cases) {
    Decoded d;
    decode(encoded(c.width, c.height, 1), d, 1);
    EXPECT_EQ(d.status.error, c.error) << c.width << " x " << c.height;
    if (c.error == KtJpegError::kNone) {
      ASSERT_NE(d.pixels, nullptr);
      EXPECT_EQ(d.width, c.width);
      EXPECT_EQ(d.height, c.height);
    }
  }
}

TEST(JpegReader, ALaterHuffmanTableReplacesTheFirst) {
  Bytes f = colour();
  Decoded plain;
  decode(f, plain);
  // A table for every slot the image uses, all symbols 0x00 at length 1, before the real ones.
  Bytes bogus{0xFF, 0xC4, 0x00, 0x4A};
  // The high half of the slot byte is the class, 0 for DC and 1 for AC, and the low half the table
  // number. Each table takes 1 + 16 + 1 = 18 bytes, so four of them and the length field make 2 +
  // 72 = 74 = 0x4A.
  for (uint8_t slot : {0x00, 0x01, 0x10, 0x11}) {
    bogus.push_back(slot);
    for (int i = 0; i < 16; ++i) bogus.push_back(i == 0 ? 1 : 0);
    bogus.push_back(0);
  }
  Decoded replaced;
  decode(insertAt(f, 2, bogus), replaced);
  ASSERT_NE(replaced.pixels, nullptr);
  // The one-code tables could not decode this image, so equal pixels show that the later
  // definition of each slot is the one used.
  EXPECT_EQ(replaced.copy(24 * 16 * 4), plain.copy(24 * 16 * 4));
}

// Restart markers or not, a file cut short in its entropy data is delivered at full size.
TEST(JpegReader, TruncatedDataIsDeliveredInFullWithAWarning) {
  const struct {
    const char* name;
    Bytes file;
    size_t keep;  // bytes kept after the first SOS marker
  } cases[] = {
      {"sequential", encoded(40, 40, 3), 60},
      {"sequential with restarts", encoded(40, 40, 3, 1, 1, false, 2), 60},
      {"sequential with restarts, cut after a marker", encoded(40, 40, 3, 1, 1, false, 1), 0},
      {"progressive with restarts", encoded(40, 40, 3, 2, 2, true, 1), 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes f = c.file;
    const size_t sos = findMarker(f, 0xDA);
    // A keep of 0 selects the cut at a restart marker. Its row uses an interval of 1, which
    // guarantees both markers the loops look for.
    if (c.keep == 0) {
      // just past the first restart marker, and past the FF of the second
      size_t at = sos + 2;
      while (!(f[at] == 0xFF && f[at + 1] == 0xD0)) ++at;
      while (!(f[at] == 0xFF && f[at + 1] == 0xD1)) ++at;
      // The file now ends on a lone FF, so the decoder meets the start of a marker whose code
      // never arrives.
      f.resize(at + 1);
    } else {
      // The count starts at the FF of SOS. With three components the marker and header take 14
      // bytes, so a keep of 60 leaves 46 bytes of entropy data.
      f.resize(sos + c.keep);
    }
    KtCaptureLog log;
    Decoded d;
    decode(f, d);
    ASSERT_NE(d.pixels, nullptr) << d.status.error;
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 40);
    EXPECT_EQ(d.status.error, KtJpegError::kNone);
    // Warnings are bits, so others may be set beside this one. The error stays kNone because an
    // image was delivered.
    EXPECT_NE(d.status.warnings & KtJpegWarning::kTruncated, 0u);
    EXPECT_TRUE(log.contains("JPEG data damaged"));
  }
}

TEST(JpegReader, SoundDataHasNoWarning) {
  KtCaptureLog log;
  Decoded d;
  decode(encoded(40, 40, 3, 2, 2, true), d);
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.status.warnings, 0u);
  // Checks for the bare prefix, so neither a damage nor a failure message may appear.
  EXPECT_FALSE(log.contains("JPEG"));
}

TEST(JpegReader, ChannelLayouts) {
  Bytes f = colour();
  Decoded four, three, one, two;
  decode(f, four, 4);
  decode(f, three, 3);
  decode(f, one, 1);
  decode(f, two, 2);
  // Two channels is not a supported layout and is refused even though the stream is sound.
  EXPECT_EQ(two.pixels, nullptr);
  ASSERT_NE(four.pixels, nullptr);
  ASSERT_NE(three.pixels, nullptr);
  ASSERT_NE(one.pixels, nullptr);
  for (int i = 0; i < 24 * 16; ++i) {
    const uint8_t* bgra = four.pixels + i * 4;
    ASSERT_EQ(bgra[3], 255);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(three.pixels[i * 3 + k], bgra[k]);
    // Pixels are blue, green, red, alpha, so red is byte 2. The weights add up to 65536 and 32768
    // rounds to nearest, so white gives (255 * 65536 + 32768) >> 16 = 255 without overflow past a
    // byte.
    ASSERT_EQ(one.pixels[i], (19595 * bgra[2] + 38470 * bgra[1] + 7471 * bgra[0] + 32768) >> 16);
  }
  Bytes grey = encoded(8, 8, 1);
  Decoded g4;
  decode(grey, g4, 4);
  ASSERT_NE(g4.pixels, nullptr);
  // The count describes the file, not the four channels asked for. The grey value is repeated in
  // the three colour bytes.
  EXPECT_EQ(g4.components, 1);
  EXPECT_EQ(g4.pixels[0], g4.pixels[1]);
  EXPECT_EQ(g4.pixels[0], g4.pixels[2]);
  EXPECT_EQ(g4.pixels[3], 255);
}

TEST(JpegReader, NullArgumentsAnswerNull) {
  Bytes f = colour();
  // c starts at 7 so that the later check for 0 proves a refused call still clears the outputs it
  // was given.
  int32_t w = 0, h = 0, c = 7;
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  EXPECT_EQ(KtJpegReader::decodeMemory(pool, 16, f.data(), uint32_t(f.size()), &w, &h, nullptr, 4), nullptr);
  EXPECT_EQ(KtJpegReader::decodeMemory(pool, 16, f.data(), uint32_t(f.size()), nullptr, &h, &c, 4), nullptr);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(KtJpegReader::decodeStream(pool, 16, nullptr, &w, &h, &c, 4), nullptr);
  KtJpegStatus status;
  // A length of 10 with no data must be reported as a source failure, not read.
  EXPECT_EQ(KtJpegReader::decodeMemory(pool, 16, nullptr, 10, &w, &h, &c, 4, &status), nullptr);
  EXPECT_EQ(status.error, KtJpegError::kSourceFailed);
}

// 4:2:0 chroma is upsampled in the DCT domain, libjpeg-turbo repeats it: on smooth colour the
// two agree closely, and a swapped quadrant or sign would not.
TEST(JpegReader, FourTwoZeroStaysNearLibjpegTurboOnSmoothColour) {
  JpegEncodeParams p;
  p.width = 48;
  p.height = 40;
  p.lumaH = p.lumaV = 2;
  p.quality = 95;
  Bytes rgb(48 * 40 * 3);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) {
      uint8_t* px = &rgb[(y * 48 + x) * 3];
      // None of the ramps wraps: red ends at 47 * 5 = 235, green at 39 * 6 = 234 and blue at 255 -
      // 86 * 2 = 83. A wrap would make a hard edge, where the two upsampling methods differ much
      // more.
      px[0] = uint8_t(x * 5), px[1] = uint8_t(y * 6), px[2] = uint8_t(255 - (x + y) * 2);
    }
  Bytes f = jpegEncode(p, rgb);
  int ow = 0, oh = 0, oc = 0;
  Bytes reference = jpegOracleDecode(f, &ow, &oh, &oc);
  Decoded d;
  decode(f, d);
  ASSERT_NE(d.pixels, nullptr);
  long total = 0;
  // One index serves both buffers, so the reference must have the same four-byte layout as the
  // decode.
  for (size_t i = 0; i < reference.size(); ++i) total += std::abs(int(reference[i]) - int(d.pixels[i]));
  EXPECT_LT(double(total) / double(reference.size()), 2.0);
}

TEST(JpegReader, EveryAllocationFailureLeavesNothingAllocated) {
  Bytes progressive = encoded(40, 40, 3, 2, 2, true);
  // Each round lets the pool refuse allocation n. The first n that the decode never reaches ends
  // the loop, so every allocation it makes has been refused once by then, without a count fixed in
  // the test.
  for (int64_t n = 0;; ++n) {
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    KtCaptureLog log;
    int32_t w = 0, h = 0, c = 0;
    KtJpegStatus status;
    uint8_t* pixels = KtJpegReader::decodeMemory(pool, 16, progressive.data(), uint32_t(progressive.size()), &w, &h,
                                                 &c, 4, &status);
    if (!pool.injected()) {
      ASSERT_NE(pixels, nullptr);
      (void)pool.deallocate(pixels);  // our own block
      // Once the image is returned nothing may remain, which also covers the scratch memory of a
      // successful decode.
      EXPECT_EQ(pool.liveBlocks(), 0u);
      break;
    }
    EXPECT_EQ(pixels, nullptr) << "allocation " << n;
    EXPECT_EQ(pool.liveBlocks(), 0u) << "allocation " << n;
    EXPECT_TRUE(log.contains("JPEG allocation failed for")) << "allocation " << n;
  }
}

TEST(JpegReader, DecodesOnSeveralThreadsWithTheirOwnPools) {
  Bytes f = encoded(64, 48, 3, 2, 1, true);
  Decoded expected;
  decode(f, expected);
  ASSERT_NE(expected.pixels, nullptr);
  Bytes want = expected.copy(64 * 48 * 4);
  constexpr int kThreads = 4;
  Bytes results[kThreads];
  std::thread threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    // The threads share only the input, which they read. Pool, sizes and result slot belong to one
    // thread each, so no lock is needed.
    threads[t] = std::thread([&, t] {
      KtFailingPool pool(KtMemorySystem::getDefault());
      for (int round = 0; round < 5; ++round) {
        int32_t w = 0, h = 0, c = 0;
        uint8_t* pixels = KtJpegReader::decodeMemory(pool, uint32_t(16 << t), f.data(), uint32_t(f.size()), &w, &h,
                                                     &c, 4);
        if (!pixels) return;
        results[t].assign(pixels, pixels + 64 * 48 * 4);
        (void)pool.deallocate(pixels);  // our own block
      }
    });
  }
  // The results may be read only after the join, and destroying a thread that is still joinable
  // would end the program.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[t], want) << "thread " << t;
}

} // namespace
