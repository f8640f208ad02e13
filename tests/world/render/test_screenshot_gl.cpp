// A screenshot of a real back buffer: Mesa's surfaceless EGL cleared to a colour, saved by the
// screenshot module through the graphics system and read back from the BMP file.
#include "world/render/kt_screenshot_module.h"

#include "support/kt_capture_log.h"
#include "world/render/kt_gl_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

TEST(ScreenshotGl, AClearedBackBufferIsSavedInItsColour) {
  KtCaptureLog log;
  KtGlScreen screen(33, 17);
  ASSERT_TRUE(screen.ready);
  KtGfxSystem* gfx = screen.gfx;
  screen.host->clear(1.0f, 0.5f, 0.0f, 1.0f);

  KtScreenshotModule module;
  module.initialiseWith(&KtMemorySystem::getDefault(), gfx);
  const std::string path = testing::TempDir() + "kova_gl_shot.bmp";
  module.requestFile(path.c_str());
  ASSERT_EQ(module.capture(), 0);
  EXPECT_TRUE(log.contains("Screenshot successfully saved"));

  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t row = (3 * 33 + 3) / 4 * 4;
  ASSERT_EQ(file.size(), 54u + 17 * row);
  // the read-back value's low bytes in order: red, green, blue
  EXPECT_EQ(file[54], 255);
  EXPECT_NEAR(file[55], 128, 1);
  EXPECT_EQ(file[56], 0);
  EXPECT_EQ(file[54 + row - 1], 0) << "padding";
  std::remove(path.c_str());
}
} // namespace
