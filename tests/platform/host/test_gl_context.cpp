// Context choice through the null host, and a real EGL context that clears and reads back.
#include "platform/host/kt_gl_context.h"

#include "platform/host/kt_gl_host.h"
#include "platform/ios/vyr_view.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// Makes contexts through a host object, which is either a null double, whose flags force failures
// and whose fields record what was asked for, or an EGL host that really draws.
// KtGlContext::create() returns a code and fills a pointer that the caller then owns and deletes.
// A shared context is made from the main one, takes over its version and is deleted before it. The
// host is declared first in these tests, so it outlives the contexts made from it.
TEST(GlContext, ChoosesEs3ThenEs2ThenFailsVisibly) {
  struct Case {
    bool refuseEs3;
    bool refuseEs2;
    int version;  // 0: no context
    const char* line;
  };
  const Case cases[] = {
      {false, false, 3, "Created GLES3 context\n"},
      {true, false, 2, "Created GLES2 context\n"},
      {true, true, 0, "No OpenGL ES 3 or 2 context could be made (code 19: "},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtNullGlHost host;
    host.refuseEs3 = c.refuseEs3;
    host.refuseEs2 = c.refuseEs2;
    KtGlContext* context = nullptr;
    const KtErrorCode rc = KtGlContext::create(host, context);
    EXPECT_TRUE(log.contains("Querying GLES3 context\n"));
    // The last row's text stops after the code, which leaves the wording of the reason open.
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    if (c.version == 0) {
      EXPECT_EQ(rc, KtErr::kDeviceFailed);
      EXPECT_EQ(context, nullptr);
      // A failed create() leaves neither a pointer nor a live context behind, so there is nothing
      // to delete.
      EXPECT_EQ(host.contextsAlive, 0);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(context->apiVersion(), c.version);
    // create() also makes the new context current, so no separate makeCurrent() is needed on this
    // thread.
    EXPECT_EQ(host.current, context->handle());
    delete context;
    EXPECT_EQ(host.contextsAlive, 0);
  }
}

TEST(GlContext, MissingDisplayStopsStartUpWithACode) {
  KtCaptureLog log;
  KtNullGlHost host;
  host.refuseDisplay = true;
  KtGlContext* context = nullptr;
  EXPECT_EQ(KtGlContext::create(host, context), KtErr::kDeviceFailed);
  EXPECT_EQ(context, nullptr);
  // The code is the same as for refused contexts; only the log line tells the two failures apart.
  EXPECT_TRUE(log.contains("No GL display (code 19: "));
}

TEST(GlContext, SharedContextJoinsTheShareGroupWithTheSameVersion) {
  KtNullGlHost host;
  // With ES 3 refused the main context is version 2, so a shared context that did not follow the
  // main one's version would show up.
  host.refuseEs3 = true;
  KtGlContext* main = nullptr;
  ASSERT_EQ(KtGlContext::create(host, main), 0);
  KtGlContext* update = nullptr;
  ASSERT_EQ(main->createShared(update), 0);
  EXPECT_EQ(host.lastShare, main->handle());
  EXPECT_EQ(host.lastMajor, 2);
  EXPECT_EQ(update->apiVersion(), 2);
  EXPECT_NE(update->handle(), main->handle());
  delete update;
  delete main;
  EXPECT_EQ(host.contextsAlive, 0);
}

TEST(GlContext, HostVariantsAreChosenByName) {
  std::unique_ptr<KtGlHost> egl(KtGlHost::create("egl"));
  std::unique_ptr<KtGlHost> null(KtGlHost::create("null"));
  ASSERT_TRUE(egl && null);
  EXPECT_STREQ(egl->name(), "egl");
  EXPECT_STREQ(null->name(), "null");
  EXPECT_EQ(KtGlHost::create("glx"), nullptr);
}

TEST(GlContextEgl, RealContextClearsTheBackBufferAndReadsItBack) {
  std::unique_ptr<KtGlHost> host(KtGlHost::create("egl"));
  KtGlContext* context = nullptr;
  ASSERT_EQ(KtGlContext::create(*host, context), 0);
  EXPECT_EQ(context->apiVersion(), 3);  // Mesa's llvmpipe grants ES 3
  {
    VyrView view(*host, 64, 32);
    // Set before the layout, so 64 by 32 at scale 2.0 becomes a framebuffer of 128 by 64 pixels.
    view.setContentScaleFactor(2.0f);
    ASSERT_EQ(view.layoutSubviews(), 0);
    EXPECT_NE(view.backBuffer(), 0u);
    EXPECT_EQ(view.framebufferWidth(), 128);
    EXPECT_EQ(view.framebufferHeight(), 64);
    host->bindBackBuffer(view.framebuffer());
    host->clear(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(view.presentFramebuffer(), 0);
    uint8_t pixel[4] = {};
    // The last pixel of a 128 by 64 buffer; it would lie outside one made without the scale.
    ASSERT_EQ(host->readPixels(127, 63, 1, 1, pixel), 0);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    // Nothing is bound again after presenting, so reading green back shows that the framebuffer is
    // still the one drawn to.
    host->clear(0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ(host->readPixels(0, 0, 1, 1, pixel), 0);
    EXPECT_EQ(pixel[1], 255);
    view.deleteFramebuffer();
    EXPECT_EQ(view.backBuffer(), 0u);
  }
  delete context;
}

TEST(GlContextEgl, SharedContextIsCurrentOnTheUpdateThread) {
  std::unique_ptr<KtGlHost> host(KtGlHost::create("egl"));
  KtGlContext* main = nullptr;
  ASSERT_EQ(KtGlContext::create(*host, main), 0);
  KtGlContext* update = nullptr;
  ASSERT_EQ(main->createShared(update), 0);
  KtErrorCode threadResult = -1;
  std::string renderer;
  // A context is current per thread, so the worker has to make it current itself, and it lets go
  // before it ends because the main thread deletes the context.
  std::thread worker([&] {
    threadResult = update->makeCurrent();
    renderer = host->glString(0x1F01);  // GL_RENDERER
    (void)host->makeCurrent(nullptr);
  });
  // The worker writes to locals captured by reference, so they may be read only after the join.
  worker.join();
  EXPECT_EQ(threadResult, 0);
  EXPECT_FALSE(renderer.empty());
  delete update;
  delete main;
}
