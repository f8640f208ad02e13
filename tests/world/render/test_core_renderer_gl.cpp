// The core renderer on a real device: the built-in font becomes the developer text's target and
// the alert box's owner, the text reaches the back buffer, and shutdown lets both go.
#include "world/render/kt_core_renderer_module.h"

#include "base/debug/kt_debug_alert.h"
#include "base/debug/kt_debug_text.h"
#include "render/kt_basic_font.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/render/kt_gl_screen.h"
#include "world/render/kt_renderer_readouts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CoreRendererGl, DeveloperTextIsDrawnOverTheFrameWithTheBuiltInFont) {
  KtCaptureLog log;
  KtGlScreen screen(64, 32);
  ASSERT_TRUE(screen.ready);
  KtGfxSystem* gfx = screen.gfx;
  KtEglGlHost* host = screen.host;
  {
    KtFailingPool pool(KtMemorySystem::getDefault());
    KtCoreRendererModule module;
    module.initialiseWith(&pool, nullptr);
    module.attachDevice(gfx->getDevice());
    ASSERT_NE(module.getDebugFont(), nullptr);
    EXPECT_EQ(KtDebugText::instance().getTarget(), module.getDebugFont());
    EXPECT_EQ(KtDebugAlert::instance().getOwner(), &module);

    host->clear(0.0f, 0.0f, 0.0f, 1.0f);
    KtDebugText::instance().drawText(0.0f, 0.3f, "Kova");
    EXPECT_GT(module.getDebugFont()->usedBytes(), 0u);
    module.flush();
    EXPECT_EQ(module.getDebugFont()->usedBytes(), 0u);
    std::vector<uint8_t> rgba(64 * 32 * 4);
    ASSERT_EQ(host->readPixels(0, 0, 64, 32, rgba.data()), 0);
    uint32_t white = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) white += rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] > 200;
    EXPECT_GT(white, 20u) << "the glyphs of \"Kova\" in white";

    EXPECT_EQ(module.shutdown(), 0);
    EXPECT_EQ(KtDebugText::instance().getTarget(), nullptr);
    EXPECT_EQ(KtDebugAlert::instance().getOwner(), nullptr);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
}

// "toggleObjects": the class pool page's columns draw on dark panels through the blitter; an
// empty column draws none.
TEST(CoreRendererGl, TheClassPoolPageDrawsItsColumnsOnDarkPanels) {
  KtGlScreen screen(128, 32);
  ASSERT_TRUE(screen.ready);
  KtCoreRendererModule module;
  module.initialiseWith(&KtMemorySystem::getDefault(), nullptr);
  module.attachDevice(screen.gfx->getDevice());
  ASSERT_NE(module.getBlitter(), nullptr);
  KtRendererReadouts readouts;
  readouts.initialise(&KtMemorySystem::getDefault(), nullptr, 1280, 32);
  const char* const columns[3] = {"Class Name", "", "Class Name"};
  readouts.update(false, false, false, nullptr, columns);
  EXPECT_EQ(readouts.queuedQuads(), 2u);
  EXPECT_EQ(readouts.queuedTexts(), 2u);
  screen.host->clear(1.0f, 1.0f, 1.0f, 1.0f);
  readouts.queue(module.getBlitter(), module.getDebugFont());
  module.flush();
  std::vector<uint8_t> rgba(128 * 32 * 4);
  ASSERT_EQ(screen.host->readPixels(0, 0, 128, 32, rgba.data()), 0);
  const auto red = [&](int x, int y) { return rgba[(size_t(y) * 128 + size_t(x)) * 4]; };
  // columns at 50, 450 and 850 of 1280 pixels: x 5 to 45, 45 to 85 and 85 to 125 here
  EXPECT_LT(red(40, 16), 40) << "first column's panel";
  EXPECT_GT(red(60, 16), 200) << "the empty column draws nothing";
  EXPECT_LT(red(120, 16), 40) << "third column's panel";
  EXPECT_GT(red(2, 16), 200) << "left of the page";
  readouts.release();
  EXPECT_EQ(module.shutdown(), 0);
}

} // namespace
