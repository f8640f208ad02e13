// The texture loaders over a real device: "JVYR" containers, native texture files and TGA
// images with their level chains; faults leave nothing allocated.
#include "gfx/image/kt_jpeg_reader.h"
#include "gfx/image/kt_texture_container.h"
#include "gfx/image/kt_tga_texture.h"

#include "base/io/kt_memory_read_stream.h"
#include "gfx_fixture.h"
#include "jpeg_test_images.h"
#include "support/kt_capture_log.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes jpeg(int width, int height, int components, uint32_t seed = 3) {
  JpegEncodeParams p;
  p.width = width;
  p.height = height;
  p.components = components;
  return jpegEncode(p, jpegTestPattern(width, height, components, seed));
}

// Returns the offset of the marker code, not of its FF, so a caller can overwrite it to change the
// frame type. 0 means none was found.
size_t findSofOffset(const Bytes& f) {
  for (size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] == 0xC0) return i + 1;
  return 0;
}

// The header is the four letters and two 32-bit sizes, low byte first, 12 bytes in all; the colour
// file and then the alpha file follow. An empty alpha gives a size of 0.
Bytes container(const Bytes& colour, const Bytes& alpha) {
  Bytes f{'J', 'V', 'Y', 'R'};
  for (uint32_t v : {uint32_t(colour.size()), uint32_t(alpha.size())})
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  f.insert(f.end(), colour.begin(), colour.end());
  f.insert(f.end(), alpha.begin(), alpha.end());
  return f;
}

// Runs the container loader on the fixture's device and keeps what it returns in desc and data.
// Each test brings its own loaderPool, so liveBlocks() counts just what the loader took from it.
// After a successful load the test owns data.data and has to free it to that pool.
class TextureLoaders : public GfxDevice {
protected:
  int32_t load(Bytes& file, KtFailingPool& loaderPool) {
    // Both results are reset so that a second load in one test cannot pass on values left by the
    // first.
    desc = KtGfxTexture2DDesc();
    data = KtGfxInitialData();
    KtMemoryBlock block{file.data(), uint32_t(file.size())};
    return KtTextureContainer::load(*device, block, loaderPool, data, desc);
  }
  Bytes decodeDirect(const Bytes& f) {
    int32_t w = 0, h = 0, c = 0;
    uint8_t* p = KtJpegReader::decodeMemory(KtMemorySystem::getDefault(), 16, f.data(), uint32_t(f.size()), &w, &h,
                                            &c, 4);
    // The pixels are used without a null check, so pass only files that decode.
    Bytes out(p, p + size_t(w) * h * 4);
    (void)KtMemorySystem::getDefault().deallocate(p);  // the default pool frees its own blocks
    return out;
  }
  KtGfxTexture2DDesc desc;
  KtGfxInitialData data;
};

TEST_P(TextureLoaders, ContainerWithoutAlphaKeepsAlpha255) {
  KtFailingPool loaderPool(KtMemorySystem::getDefault());
  Bytes colour = jpeg(20, 12, 3);
  Bytes file = container(colour, {});
  ASSERT_EQ(load(file, loaderPool), 1);
  EXPECT_EQ(desc.width, 20u);
  EXPECT_EQ(desc.height, 12u);
  EXPECT_EQ(desc.levelCount, 1u);
  EXPECT_EQ(desc.format, 0x1001u);
  EXPECT_EQ(desc.filter, 7u);
  EXPECT_EQ(desc.addressU, 3u);
  EXPECT_EQ(desc.addressV, 3u);
  EXPECT_EQ(desc.reduceForDevice, 1);
  const uint8_t* pixels = static_cast<const uint8_t*>(data.data);
  // The comparison includes the fourth byte, so it holds only if the loader leaves the decoder's
  // alpha of 255 alone.
  EXPECT_EQ(Bytes(pixels, pixels + 20 * 12 * 4), decodeDirect(colour));
  // The pixels must stay allocated until the texture is created from them, so they are freed last.
  KtGfxTexture2D* texture = device->createTexture2D(&desc, &data);
  EXPECT_NE(texture, nullptr);
  (void)device->destroyTexture2D(texture);  // the device's own object
  (void)loaderPool.deallocate(const_cast<void*>(data.data));  // the caller's duty
  EXPECT_EQ(loaderPool.liveBlocks(), 0u);
}

TEST_P(TextureLoaders, GreyColourGivesGreyPixels) {
  KtFailingPool loaderPool(KtMemorySystem::getDefault());
  Bytes file = container(jpeg(8, 8, 1), {});
  ASSERT_EQ(load(file, loaderPool), 1);
  const uint8_t* p = static_cast<const uint8_t*>(data.data);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(p[i * 4], p[i * 4 + 1]);
    ASSERT_EQ(p[i * 4], p[i * 4 + 2]);
    ASSERT_EQ(p[i * 4 + 3], 255);
  }
  (void)loaderPool.deallocate(const_cast<void*>(data.data));  // the caller's duty
}

TEST_P(TextureLoaders, AlphaImageSuppliesTheFourthByte) {
  KtFailingPool loaderPool(KtMemorySystem::getDefault());
  // The alpha image gets another seed than the colour image, so that mixing up the two would show.
  Bytes colour = jpeg(16, 10, 3), alpha = jpeg(16, 10, 1, 9);
  Bytes file = container(colour, alpha);
  ASSERT_EQ(load(file, loaderPool), 1);
  Bytes c = decodeDirect(colour), a = decodeDirect(alpha);
  const uint8_t* p = static_cast<const uint8_t*>(data.data);
  for (int i = 0; i < 160; ++i) {
    ASSERT_EQ(0, std::memcmp(p + i * 4, &c[i * 4], 3));
    // The grey alpha file is decoded to four channels here, where its value stands in each colour
    // byte and the fourth is 255. Byte 0 is therefore the one to compare.
    ASSERT_EQ(p[i * 4 + 3], a[i * 4]);
  }
  (void)loaderPool.deallocate(const_cast<void*>(data.data));  // the caller's duty
  EXPECT_EQ(loaderPool.liveBlocks(), 0u);
}

TEST_P(TextureLoaders, ContainerFaultsLeaveNothingAllocated) {
  Bytes colour = jpeg(16, 10, 3), alpha = jpeg(16, 10, 1);
  Bytes broken = colour;
  broken[findSofOffset(broken)] = 0xC3;  // lossless frame: refused
  // The block of 11 bytes is one short of the header. f[4] is the low byte of the colour size, so
  // raising it asks for a byte that is not there, and pop_back() leaves the alpha file one byte
  // short. The last three rows have sound sizes and fail in the images themselves.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"11 bytes", Bytes{'J', 'V', 'Y', 'R', 1, 0, 0, 0, 0, 0, 0}},
      {"sizes past the block", [&] { Bytes f = container(colour, {}); f[4] += 1; return f; }()},
      {"alpha past the block", [&] { Bytes f = container(colour, alpha); f.pop_back(); return f; }()},
      {"alpha of another size", container(colour, jpeg(8, 10, 1))},
      {"alpha that fails", container(colour, broken)},
      {"colour that fails", container(broken, alpha)},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    KtFailingPool loaderPool(KtMemorySystem::getDefault());
    Bytes file = c.file;
    EXPECT_EQ(load(file, loaderPool), 0) << c.name;
    // A failed load must hand out no pointer, so the caller has nothing to free.
    EXPECT_EQ(data.data, nullptr) << c.name;
    EXPECT_EQ(loaderPool.liveBlocks(), 0u) << c.name;
    EXPECT_TRUE(log.contains("texture container")) << c.name;
  }
}

TEST_P(TextureLoaders, NativeFileReadsTheDeviceSizedData) {
  KtGfxTexture2DDesc sized;
  sized.width = 8;
  sized.height = 4;
  sized.levelCount = 0;
  sized.format = 0x1001;
  KtGfxMemoryRequirements need = device->getTexture2DRequirements(sized);
  // One level of 8 x 4 texels takes 128 bytes. More than that shows the requirement covers further
  // levels, so the file has to hold the whole chain.
  ASSERT_GT(need.size, 8u * 4 * 4);
  KtNativeTextureHeader header{};
  // The first four bytes differ from "JVYR", which sends the block down the native path.
  std::memcpy(&header.unused0, "ABCD", 4);
  header.format = 0x1001;
  header.width = 8;
  header.height = 4;
  header.levelCount = 0;
  // The checks below read these fields back: the filter 2 from the lowest bits, addressU 1 from
  // bit 4 up, addressV 2 from bit 6 up and reduceForDevice from bit 9. Together they make 0x292.
  header.flags = 0x2 | (0x1 << 4) | (0x2 << 6) | (1 << 9);
  Bytes file(sizeof(header) + need.size);
  std::memcpy(file.data(), &header, sizeof(header));
  // 13 is odd, so the pattern repeats only after 256 bytes and a copy from a slightly wrong offset
  // would not match.
  for (size_t i = sizeof(header); i < file.size(); ++i) file[i] = uint8_t(i * 13);
  KtFailingPool loaderPool(KtMemorySystem::getDefault());
  ASSERT_EQ(load(file, loaderPool), 1);
  EXPECT_EQ(desc.levelCount, 0u);
  EXPECT_EQ(desc.filter, 2u);
  EXPECT_EQ(desc.addressU, 1u);
  EXPECT_EQ(desc.addressV, 2u);
  EXPECT_EQ(desc.reduceForDevice, 1);
  EXPECT_EQ(0, std::memcmp(data.data, file.data() + sizeof(header), need.size));
  (void)loaderPool.deallocate(const_cast<void*>(data.data));  // the caller's duty

  // One byte less than the device asks for is already too little.
  file.pop_back();
  KtCaptureLog log;
  EXPECT_EQ(load(file, loaderPool), 0);
  EXPECT_EQ(data.data, nullptr);
  file.resize(20);
  EXPECT_EQ(load(file, loaderPool), 0);
  EXPECT_EQ(loaderPool.liveBlocks(), 0u);
}

// The header has 18 bytes, with width and height low byte first. Its first byte announces a 3-byte
// id, the "id!" behind the header, which the loader has to skip to find the pixels.
Bytes tga(uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor, const Bytes& pixels, uint8_t type = 2) {
  Bytes f{3, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
          uint8_t(height >> 8), bits, descriptor, 'i', 'd', '!'};
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

struct TgaResult {
  KtErrorCode code = KtErr::kOk;
  KtGfxTexture2DDesc desc;
  Bytes texels;
};

// The texels are copied out and freed here, so callers own nothing. The check for live blocks runs
// after failed loads too, which covers every fault tested through this helper.
TgaResult loadTga(KtGfx& gfx, const Bytes& file, int32_t levels, int32_t wide = 0) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtMemoryReadStream stream(file.data(), uint32_t(file.size()));
  TgaResult r;
  uint8_t* texels = nullptr;
  uint32_t bytes = 0;
  r.code = KtTgaTexture::load(gfx, stream, pool, wide, levels, r.desc, texels, bytes);
  if (texels) r.texels.assign(texels, texels + bytes);
  if (texels) (void)pool.deallocate(texels);  // the caller's duty
  EXPECT_EQ(pool.liveBlocks(), 0u);
  return r;
}

TEST_P(TextureLoaders, TgaPixelDepths) {
  TgaResult r24 = loadTga(*device, tga(1, 1, 24, 0x20, {10, 20, 30}), 0);
  ASSERT_EQ(r24.code, KtErr::kOk);
  EXPECT_EQ(r24.texels, (Bytes{10, 20, 30, 255}));
  EXPECT_EQ(r24.desc.filter, 6u);
  EXPECT_EQ(r24.desc.addressU, 1u);
  EXPECT_EQ(r24.desc.format, 0x1001u);
  EXPECT_EQ(loadTga(*device, tga(1, 1, 32, 0x20, {1, 2, 3, 4}), 0).texels, (Bytes{1, 2, 3, 4}));
  // 0x7FFF and 0xFFFF both give opaque white, so the top bit of a 16-bit pixel does not affect
  // alpha.
  EXPECT_EQ(loadTga(*device, tga(1, 1, 16, 0x20, {0xFF, 0x7F}), 0).texels, (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(loadTga(*device, tga(1, 1, 16, 0x20, {0xFF, 0xFF}), 0).texels, (Bytes{255, 255, 255, 255}));
  // Eight-bit pixels are not expanded: both texels come out as four zero bytes.
  EXPECT_EQ(loadTga(*device, tga(2, 1, 8, 0x20, {7, 9}), 0).texels, Bytes(8, 0));
}

TEST_P(TextureLoaders, TgaOrientation) {
  Bytes twoRows{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};  // 2 x 2, 24 bits: row 0 then row 1
  // Bit 0x20 of the descriptor says that the top row comes first. Without it the rows are swapped,
  // and the added 0x10 in the last case reverses the pixels within each row.
  EXPECT_EQ(loadTga(*device, tga(2, 2, 24, 0x20, twoRows), 0).texels,
            (Bytes{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255}));
  EXPECT_EQ(loadTga(*device, tga(2, 2, 24, 0x00, twoRows), 0).texels,
            (Bytes{3, 3, 3, 255, 4, 4, 4, 255, 1, 1, 1, 255, 2, 2, 2, 255}));
  EXPECT_EQ(loadTga(*device, tga(2, 2, 24, 0x30, twoRows), 0).texels,
            (Bytes{2, 2, 2, 255, 1, 1, 1, 255, 4, 4, 4, 255, 3, 3, 3, 255}));
}

TEST_P(TextureLoaders, TgaLevelChains) {
  // Each side halves down to 1 and stays there, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
  // For 128 x 128 the sum 16384 + 4096 + ... + 1 is 21845.
  const struct {
    uint16_t width, height;
    uint32_t texels;  // all levels
  } cases[] = {{1, 1, 1}, {4, 1, 4 + 2 + 1}, {128, 128, 21845}, {8, 2, 16 + 4 + 2 + 1}};
  for (const auto& c : cases) {
    for (uint8_t value : {uint8_t(1), uint8_t(255)}) {
      TgaResult r = loadTga(*device, tga(c.width, c.height, 32, 0x20, Bytes(size_t(c.width) * c.height * 4, value)), 1);
      ASSERT_EQ(r.code, KtErr::kOk);
      EXPECT_EQ(r.desc.levelCount, 0u);
      // The buffer may be larger than the packed levels, so only a lower bound is checked.
      ASSERT_GE(r.texels.size(), c.texels * 4) << c.width << "x" << c.height;
      // A uniform image stays uniform at every level: each output sums all 82 weights.
      for (uint32_t i = 0; i < c.texels * 4; ++i) ASSERT_EQ(r.texels[i], value) << c.width << "x" << c.height << " at " << i;
    }
  }
}

TEST(TgaFilter, WeightsReachClampedNeighbours) {
  // 2 x 2 into 1 x 1: the top pixels carry weight 21 each, the bottom ones 20 (row r4 is 1 2 2 2 2 1).
  const struct {
    int at;
    uint8_t out;
  } cases[] = {{0, 25}, {1, 25}, {2, 24}, {3, 24}};
  // One pixel at a time is set to 100 in its first channel. The result is cut off, not rounded: 21
  // * 100 / 82 = 25.6 gives 25 and 20 * 100 / 82 = 24.4 gives 24.
  for (const auto& c : cases) {
    uint8_t source[16] = {};
    source[c.at * 4] = 100;
    uint8_t out[4];
    KtTgaTexture::reduce(source, 2, 2, out);
    EXPECT_EQ(out[0], c.out) << "pixel " << c.at;
  }
}

TEST_P(TextureLoaders, TgaFaults) {
  KtCaptureLog log;
  EXPECT_EQ(loadTga(*device, tga(2, 2, 24, 0x20, Bytes(12, 1), 3), 0).code, KtErr::kNotSupported);
  // Four pixels of 3 bytes need 12, so the data is one byte short. The same code answers a file
  // that ends inside the header, two lines down.
  EXPECT_EQ(loadTga(*device, tga(2, 2, 24, 0x20, Bytes(11, 1)), 0).code, KtErr::kOverflow);
  EXPECT_EQ(loadTga(*device, tga(0, 2, 24, 0x20, {}), 0).code, KtErr::kMalformed);
  EXPECT_EQ(loadTga(*device, Bytes{0, 0, 2, 0}, 0).code, KtErr::kOverflow);
  EXPECT_TRUE(log.contains("pixel section shorter"));
  // Refuses each of the first four allocations in turn; whatever was obtained before the refusal
  // must be given back.
  for (int64_t n = 0; n < 4; ++n) {
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    Bytes file = tga(4, 4, 32, 0x20, Bytes(64, 5));
    KtMemoryReadStream stream(file.data(), uint32_t(file.size()));
    EXPECT_EQ(KtTgaTexture::create(*device, stream, pool, 0, 1), nullptr) << n;
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
}

TEST_P(TextureLoaders, TgaCreatesTheTexture) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  Bytes file = tga(16, 8, 24, 0x00, Bytes(16 * 8 * 3, 90));
  KtMemoryReadStream stream(file.data(), uint32_t(file.size()));
  KtGfxTexture2D* texture = KtTgaTexture::create(*device, stream, pool, 0, 1);
  ASSERT_NE(texture, nullptr);
  // The pool is empty while the texture still exists, so create() has already released the texels
  // it loaded.
  EXPECT_EQ(pool.liveBlocks(), 0u);
  (void)device->destroyTexture2D(texture);  // the device's own object
}

// Each TEST_P above runs once per value, while TgaFilter is a plain TEST without a device and runs
// once.
INSTANTIATE_TEST_SUITE_P(Modes, TextureLoaders, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
