// The core renderer on a real device: the built-in font becomes the developer text's target and
// the alert box's owner, the text reaches the back buffer, and shutdown lets both go.
#include "world/render/kt_core_renderer_module.h"

#include "base/debug/kt_debug_alert.h"
#include "base/debug/kt_debug_text.h"
#include "render/kt_basic_font.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/render/kt_gl_screen.h"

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
    ASSERT_NE(module.getBasicFont(), nullptr);
    EXPECT_EQ(KtDebugText::instance().getTarget(), module.getBasicFont());
    EXPECT_EQ(KtDebugAlert::instance().getOwner(), &module);

    host->clear(0.0f, 0.0f, 0.0f, 1.0f);
    KtDebugText::instance().drawText(0.0f, 0.3f, "Kova");
    EXPECT_GT(module.getBasicFont()->usedBytes(), 0u);
    module.flush(gfx->getDevice());
    EXPECT_EQ(module.getBasicFont()->usedBytes(), 0u);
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

} // namespace
