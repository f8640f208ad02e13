// Screenshots: the BMP layout, failed saves, and a real back buffer read through the GL host.
#include "world/render/kt_bmp_writer.h"
#include "world/render/kt_screenshot_module.h"

#include "base/app/kt_frame_time.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/memory/kt_memory_system.h"
#include "devtools/kt_dnet_connection.h"
#include "devtools/kt_dnet_service.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A sink that gathers what the writer sends. A failAfter of -1 never fails; 2 lets two writes
// through and refuses every later one, since the counter stays at 0.
struct Collect {
  std::vector<uint8_t> bytes;
  int failAfter = -1;
  KtErrorCode write(const void* data, uint32_t length) {
    if (failAfter == 0) return KtErr::kIoError;
    if (failAfter > 0) --failAfter;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
    return 0;
  }
};

uint32_t u32At(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x = 0;
  // Copied with memcpy because header fields such as the one at offset 2 are not aligned to four
  // bytes.
  std::memcpy(&x, &v[at], 4);
  return x;
}

TEST(Bmp, RowsArePaddedToFourBytesAndTheFileSizeFollows) {
  // A row is three bytes per pixel, rounded up to a multiple of four: 1023 pixels take 3069 bytes,
  // stored as 3072; 1024 take exactly 3072; 1 takes 3, stored as 4; 3 take 9, stored as 12.
  const struct {
    uint32_t width;
    uint32_t row;
  } cases[] = {{1023, 3072}, {1024, 3072}, {1, 4}, {3, 12}};
  for (const auto& c : cases) {
    const uint32_t height = 2;
    std::vector<uint8_t> pixels(c.width * height * 4, 0xAB);
    Collect out;
    ASSERT_EQ(KtBmpWriter::write(KtBmpWriter::Sink::fromMember(&out, &Collect::write), pixels.data(), c.width, height,
                                 c.width * 4, false),
              0);
    EXPECT_EQ(KtBmpWriter::rowSize(c.width), c.row) << c.width;
    // Offset 2 holds the file size: 54 header bytes, 14 for the file header and 40 for the image
    // header, plus the padded rows.
    EXPECT_EQ(u32At(out.bytes, 2), 54 + height * c.row) << c.width;
    EXPECT_EQ(out.bytes.size(), 54 + height * c.row) << c.width;
    // This is the first byte after the first row's pixels. It is zero padding for three of the
    // cases; at width 1024 there is none, so it is already the next row's 0xAB.
    EXPECT_EQ(out.bytes[54 + 3 * c.width], c.row > 3 * c.width ? 0 : 0xAB) << "padding is zero";
  }
}

TEST(Bmp, TheHeaderAndTheBottomRowFirst) {
  // two rows, top red, bottom blue, as a top-first image
  const uint8_t pixels[] = {1, 2, 3, 99, 7, 8, 9, 99};
  Collect out;
  ASSERT_EQ(KtBmpWriter::write(KtBmpWriter::Sink::fromMember(&out, &Collect::write), pixels, 1, 2, 4, false), 0);
  EXPECT_EQ(out.bytes[0], 'B');
  EXPECT_EQ(out.bytes[1], 'M');
  // Offset 10 says where the pixels start, offset 14 gives the image header's size and offset 28
  // the bits per pixel.
  EXPECT_EQ(u32At(out.bytes, 10), 54u);
  EXPECT_EQ(u32At(out.bytes, 14), 40u);
  EXPECT_EQ(out.bytes[28], 24);
  EXPECT_EQ(out.bytes[54], 7) << "the image's last row comes first";
  // The stored row is 4 bytes, three of pixel and one of padding, so the second row starts at 54 +
  // 4 = 58. The fourth source byte, 99, is dropped.
  EXPECT_EQ(out.bytes[58], 1);
}

TEST(Bmp, TheFirstFailingWriteEndsTheImage) {
  std::vector<uint8_t> pixels(1000 * 4, 0);
  // The sink's own error code must come back unchanged, whether the first, second or third write
  // is the one refused.
  for (int after : {0, 1, 2}) {
    Collect out;
    out.failAfter = after;
    EXPECT_EQ(KtBmpWriter::write(KtBmpWriter::Sink::fromMember(&out, &Collect::write), pixels.data(), 1000, 1, 4000,
                                 false),
              KtErr::kIoError)
        << after;
  }
}

// A graphics system with a fixed back buffer of one colour.
class SolidGfx : public KtIGfxSystem {
public:
  KtErrorCode initialise(const KtGfxSettings&) override { return 0; }
  KtErrorCode shutdown() override { return 0; }
  KtErrorCode update() override { return 0; }
  KtErrorCode present() override { return 0; }
  void destroy() override {}
  KtErrorCode getBackBufferSize(int32_t& w, int32_t& h) override {
    w = 3;
    h = 2;
    return 0;
  }
  KtErrorCode readBackBuffer(uint8_t* rgba, uint32_t capacity) override {
    // Stops before a partial pixel, so a capacity that is no multiple of four is not overrun.
    for (uint32_t i = 0; i + 4 <= capacity; i += 4) {
      rgba[i] = 10;
      rgba[i + 1] = 20;
      rgba[i + 2] = 30;
      rgba[i + 3] = 255;
    }
    return 0;
  }
};

TEST(Screenshot, ADirectoryThatDoesNotExistPrintsCouldntSave) {
  SolidGfx gfx;
  KtScreenshotModule module;
  module.initialiseWith(&KtMemorySystem::getDefault(), &gfx);
  module.requestFile("/nonexistent-dir-for-kova/shot.bmp");
  KtCaptureLog log;
  // A failed save is reported in the log only; capture itself still returns 0.
  EXPECT_EQ(module.capture(), 0);
  EXPECT_TRUE(log.contains("Couldn't save screenshot file"));
  EXPECT_FALSE(log.contains("successfully"));
}

TEST(Screenshot, TheBackBufferIsSavedAsABmp) {
  SolidGfx gfx;
  KtScreenshotModule module;
  module.initialiseWith(&KtMemorySystem::getDefault(), &gfx);
  const std::string path = testing::TempDir() + "kova_shot_test.bmp";
  module.requestFile(path.c_str());
  KtCaptureLog log;
  ASSERT_EQ(module.capture(), 0);
  EXPECT_TRUE(log.contains("Screenshot successfully saved"));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Three pixels take 9 bytes, padded to 12, so the two rows give 54 + 24 = 78 bytes.
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  EXPECT_EQ(file[54], 10);
  EXPECT_EQ(file[55], 20);
  EXPECT_EQ(file[56], 30);
  std::remove(path.c_str());
}
// A host link that takes every channel and service and moves nothing.
struct QuietLink : KtDnetConnection {
  KtDnetService* service = nullptr;
  KtErrorCode registerChannel(KtDnetChannel*) override { return 0; }
  KtErrorCode unregisterChannel(KtDnetChannel*) override { return 0; }
  KtErrorCode registerService(KtDnetService* s) override {
    service = s;
    return 0;
  }
  KtErrorCode unregisterService(KtDnetService* s) override {
    // Clears the pointer only for the service that is registered, so the final check on the link
    // shows that the module unregistered its own.
    if (service == s) service = nullptr;
    return 0;
  }
};

TEST(Screenshot, TheHostsRequestIsAnsweredOnItsStreamOnce) {
  SolidGfx gfx;
  QuietLink link;
  {
    KtScreenshotModule module;
    module.initialiseWith(&KtMemorySystem::getDefault(), &gfx, &link);
    KtDnetService* service = module.getService();
    ASSERT_NE(service, nullptr);
    EXPECT_STREQ(service->getChannel().getName(), "DNETSCREENSHOTS");
    EXPECT_TRUE(service->isAttached());
    EXPECT_STREQ(service->getRequestName(), "q.scr.st");
    EXPECT_EQ(link.service, service);
    KtFrameTime frame{};
    KtCaptureLog quiet;
    EXPECT_EQ(module.updateStep(frame), 0);
    EXPECT_FALSE(quiet.contains("Screenshot:")) << "no request, no capture";
    KtDnetStreamHandle stream;
    ASSERT_EQ(service->openStream(3, stream), 0);
    // The stream callback only notes the request; the image is captured and sent by the next
    // updateStep.
    ASSERT_EQ(service->getStreamCallback()(stream), 0);
    EXPECT_TRUE(module.hasHostRequest());
    KtCaptureLog sent;
    EXPECT_EQ(module.updateStep(frame), 0);
    EXPECT_TRUE(sent.contains("Screenshot: 3x2 sent to the host")) << sent.text();
    EXPECT_FALSE(sent.contains("successfully")) << "no file was asked for";
    EXPECT_FALSE(module.hasHostRequest()) << "one image per request";
    // A second request is left pending and the service is then detached. The next updateStep must
    // drop it quietly, neither capturing nor failing.
    ASSERT_EQ(service->getStreamCallback()(stream), 0);
    ASSERT_EQ(service->detach(), 0);  // the host went: its streams with it
    KtCaptureLog gone;
    EXPECT_EQ(module.updateStep(frame), 0);
    EXPECT_FALSE(gone.contains("Screenshot:")) << "a request whose stream has gone is no request";
    EXPECT_EQ(module.shutdown(), 0);
    EXPECT_EQ(module.getService(), nullptr);
  }
  // Checked outside the block, after the module has been shut down and destroyed, while the link
  // is still alive.
  EXPECT_EQ(link.service, nullptr) << "the service left the link";
}

TEST(Screenshot, WithoutAHostTheServiceStaysClosedAndFilesAreStillSaved) {
  SolidGfx gfx;
  KtScreenshotModule module;
  module.initialiseWith(&KtMemorySystem::getDefault(), &gfx);
  ASSERT_NE(module.getService(), nullptr);
  // The service object exists even without a link; it is simply not attached to one.
  EXPECT_FALSE(module.getService()->isAttached());
  const std::string path = testing::TempDir() + "kova_shot_nohost.bmp";
  module.requestFile(path.c_str());
  KtCaptureLog log;
  KtFrameTime frame{};
  // The pending file request is served by the ordinary update step here, without calling capture
  // directly.
  EXPECT_EQ(module.updateStep(frame), 0);
  EXPECT_TRUE(log.contains("Screenshot successfully saved"));
  std::remove(path.c_str());
}
} // namespace
