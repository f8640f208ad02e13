// The debug text buffer's commands, and the built-in font drawing through the blitter on the
// real device, read back and compared with a reference image kept in the tree.
#include "render/kt_basic_font.h"

#include "gfx/gfx_fixture.h"
#include "gfx/kt_blitter.h"
#include "gfx/kt_frame_dumper.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The commands of a buffer, one letter a command: S style, 1/2/3 the print kinds.
std::string kinds(KtDebugTextBuffer& buffer) {
  std::vector<uint8_t> bytes(buffer.usedBytes() + 16);
  KtMemoryWriteStream copy(bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(buffer.copyCommands(copy, 0), 0);
  std::string out;
  for (uint32_t at = 0; at < copy.tell();) {
    const uint8_t kind = bytes[at++];
    if (kind == KtDebugTextBuffer::kStyle) {
      out += 'S';
      at += KtDebugTextBuffer::kStyleBytes;
      continue;
    }
    out += char('0' + kind);
    at += 8;
    at += uint32_t(strlen(reinterpret_cast<const char*>(&bytes[at]))) + 1;
  }
  return out;
}

} // namespace

TEST(DebugTextBuffer, StyleIsWrittenOnlyWhenItChangesOrIsGiven) {
  KtDebugTextBuffer buffer(&KtMemorySystem::getDefault(), 512);
  ASSERT_TRUE(buffer.isValid());
  EXPECT_EQ(buffer.print("a", 0.1f, 0.1f), 0);
  buffer.setColour(255, 0, 0, 255);
  EXPECT_EQ(buffer.print("b", 0.1f, 0.2f), 0);
  buffer.setColour(255, 0, 0, 255);  // the same colour again marks nothing
  EXPECT_EQ(buffer.printScreen("c", 0.1f, 0.3f), 0);
  KtDebugTextStyle green;
  green.colour = 0xff00ff00u;
  EXPECT_EQ(buffer.printPixels("d", 3, 4, green), 0);
  EXPECT_EQ(buffer.printPixels("e", 3, 4, green), 0);
  // after an explicit style the current one is stated again
  EXPECT_EQ(buffer.print("f", 0.1f, 0.1f), 0);
  EXPECT_EQ(kinds(buffer), "1S12S3S3S1");
}

TEST(DebugTextBuffer, FullBufferReportsThroughItsScopeAndKeepsEarlierCommands) {
  KtCaptureLog log;
  KtDebugTextBuffer buffer(&KtMemorySystem::getDefault(), 32);
  EXPECT_EQ(buffer.print("first", 0, 0), 0);
  const uint32_t used = buffer.usedBytes();
  KtErrorScope outer;
  EXPECT_EQ(buffer.print("a text longer than the room left", 0, 0), KtErr::kOverflow);
  EXPECT_EQ(outer.code, KtErr::kOverflow);
  EXPECT_EQ(buffer.usedBytes(), used);
  EXPECT_EQ(kinds(buffer), "1");
  EXPECT_TRUE(log.contains("command buffer full"));
}

TEST(DebugTextBuffer, NoRoomForTheBufferIsCode12) {
  KtCaptureLog log;
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtDebugTextBuffer buffer(&pool, 64);
  EXPECT_FALSE(buffer.isValid());
  EXPECT_EQ(buffer.print("a", 0, 0), KtErr::kNoMemory);
}

class BasicFontDevice : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    blitter = std::make_unique<KtBlitter>(pool.get(), device, 256, 16, 4);
    ASSERT_TRUE(blitter->isReady());
    font = std::make_unique<KtBasicFont>(pool.get(), device);
    ASSERT_TRUE(font->isReady());
  }
  void TearDown() override {
    font.reset();
    blitter.reset();
    GfxDevice::TearDown();
  }

  // The frame after the font's text, as rows of '#' (lit) and '.' (dark), top row first.
  std::string drawFrame(const char* name) {
    useScreen();
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    EXPECT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    EXPECT_EQ(font->draw(*blitter, kWidth, kHeight), 0);
    EXPECT_EQ(blitter->flush(device), 0);
    EXPECT_EQ(device->present(), 0);
    std::vector<uint8_t> rgba = frame();
    std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
    const std::string path = std::string(KOVA_TEST_OUTPUT_DIR) + "/font_" + name + "_" + esName() + ".png";
    EXPECT_EQ(KtFrameDumper::writePng(path.c_str(), rgba.data(), kWidth, kHeight), 0);
    std::string art;
    for (int32_t y = kHeight - 1; y >= 0; --y) {
      for (int32_t x = 0; x < kWidth; ++x) art += rgba[(size_t(y) * kWidth + x) * 4 + 1] > 127 ? '#' : '.';
      art += '\n';
    }
    return art;
  }

  static std::string reference(const char* name) {
    std::ifstream in(std::string(KOVA_RENDER_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::unique_ptr<KtBlitter> blitter;
  std::unique_ptr<KtBasicFont> font;
};

TEST_P(BasicFontDevice, TextMatchesTheReferenceImage) {
  // a code above 127 draws glyph 0, the hollow box
  EXPECT_EQ(font->printPixels("Kova!", 2, 30), 0);
  EXPECT_EQ(font->printPixels("g9\xC8", 2, 8), 0);
  EXPECT_EQ(drawFrame("reference"), reference("basic_font_reference.txt"));
  EXPECT_EQ(font->usedBytes(), 0u);
}

TEST_P(BasicFontDevice, UnmappedCodesUseGlyphZero) {
  EXPECT_EQ(&font->glyphFor(200), &font->glyphFor(0));
  EXPECT_NE(&font->glyphFor('A'), &font->glyphFor(0));
}

TEST_P(BasicFontDevice, CentredTextIsPlacedByItsWidestLine) {
  // two characters of 9 texels: (1 - 18 / 64) / 2 = 0.359375, pixel 23
  EXPECT_FLOAT_EQ(font->textWidth("a\nbc", 1.0f, kWidth), 18.0f / kWidth);
  font->setAlignment(2);
  font->setSafeArea(false);
  EXPECT_EQ(font->printScreen("a\nbc", 0.0f, 0.5f), 0);
  const std::string art = drawFrame("centred");
  // the bottom line "bc": 'b' has its first dot one texel into its cell
  int32_t first = kWidth;
  for (int32_t y = 24; y < kHeight; ++y)  // below the middle of the screen, rows top first
    for (int32_t x = 0; x < kWidth; ++x)
      if (art[size_t(y) * (kWidth + 1) + x] == '#' && x < first) first = x;
  EXPECT_EQ(first, 24);
}

TEST_P(BasicFontDevice, NothingQueuedDrawsNothing) {
  EXPECT_EQ(font->draw(*blitter, kWidth, kHeight), 0);
  EXPECT_EQ(blitter->queuedQuads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Es, BasicFontDevice, ::testing::Values(3, 2), ktGfxEsName);
