// A real OpenGL ES device on Mesa's surfaceless EGL, in ES 3 or ES 2 mode (the host refusing
// ES 3), drawing into a view of its own; with helpers to draw a coloured triangle and read back.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "platform/host/kt_egl_gl_host.h"
#include "platform/host/kt_gl_context.h"
#include "platform/ios/vyr_view.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct KtGfxTestColour {
  uint8_t r, g, b, a;
  bool operator==(const KtGfxTestColour& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const KtGfxTestColour& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// Position (two floats) and a colour (four normalised bytes) per vertex.
struct KtGfxTestVertex {
  float x, y;
  uint8_t colour[4];
};

// A real device over the shared display, drawing into a view of its own; tests of other areas
// that want pixels hold one of these.
struct KtGfxTestScreen {
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  // One display for the whole run: closing it unloads Mesa's driver, and LeakSanitizer would
  // then find the shader compiler's caches without a module to name.
  static KtEglGlHost& sharedHost() {
    static KtEglGlHost* host = new KtEglGlHost;
    return *host;
  }

  // es: 3, or 2 with the host refusing ES 3.
  void openScreen(int32_t width, int32_t height, int es) {
    host = &sharedHost();
    host->refuseEs3 = es == 2;
    ASSERT_EQ(KtGlContext::create(*host, context), 0);
    ASSERT_EQ(context->apiVersion(), es);
    view = std::make_unique<VyrView>(*host, width, height);
    ASSERT_EQ(view->layoutSubviews(), 0);
    shell = std::make_unique<KtGfxViewShell>(view.get(), context->apiVersion());
    pool = std::make_unique<KtFailingPool>(KtMemorySystem::getDefault());
    device = KtGfxIOS::create(pool.get(), *shell, KtGlCalls::real());
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->isEs3(), es == 3);
  }

  void closeScreen() {
    if (device != nullptr) (void)device->destroyRenderTargetSetup(screen);
    screen = nullptr;
    (void)KtGfxIOS::destroy(device);
    device = nullptr;
    if (pool) {
      EXPECT_EQ(pool->liveBlocks(), 0u);
    }
    view.reset();
    delete context;
    context = nullptr;
    if (host != nullptr) (void)host->makeCurrent(nullptr);  // the next test makes its own current
  }

  // The view's back buffer as the current render target.
  void useScreen() {
    if (screen == nullptr) {
      KtGfxBackBufferSetupDesc desc;
      desc.backBuffer = device->getBackBuffer(0);
      screen = device->createBackBufferSetup(&desc);
      ASSERT_NE(screen, nullptr);
    }
    ASSERT_EQ(device->setRenderTargetSetup(screen, 1), 0);
  }

  KtGfxTestColour pixel(int32_t x, int32_t y) {
    KtGfxTestColour c{};
    EXPECT_EQ(host->readPixels(x, y, 1, 1, &c.r), 0);
    return c;
  }

  std::vector<uint8_t> frame() {
    std::vector<uint8_t> rgba(static_cast<size_t>(view->framebufferWidth()) * view->framebufferHeight() * 4);
    EXPECT_EQ(host->readPixels(0, 0, view->framebufferWidth(), view->framebufferHeight(), rgba.data()), 0);
    return rgba;
  }

  KtEglGlHost* host = nullptr;
  KtGlContext* context = nullptr;
  std::unique_ptr<VyrView> view;
  std::unique_ptr<KtGfxViewShell> shell;
  std::unique_ptr<KtFailingPool> pool;
  KtGfxIOS* device = nullptr;
  KtGfxRenderTargetSetup* screen = nullptr;
};

class GfxDevice : public ::testing::TestWithParam<int>, public KtGfxTestScreen {
protected:
  void SetUp() override { open(kWidth, kHeight); }
  void TearDown() override { close(); }

  void open(int32_t width, int32_t height) { openScreen(width, height, GetParam()); }
  void close() { closeScreen(); }

  std::string esName() const { return GetParam() == 3 ? "es3" : "es2"; }
};

// The smallest drawing set-up: a shader pair passing the vertex colour through, its layout and
// a vertex buffer, all released by the destructor.
struct KtGfxTestDrawing {
  static constexpr const char* kVertex =
      "attribute vec2 a_position;\nattribute vec4 a_colour;\nvarying vec4 v_colour;\n"
      "void main() { v_colour = a_colour; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  static constexpr const char* kPixel =
      "precision mediump float;\nvarying vec4 v_colour;\nvoid main() { gl_FragColor = v_colour; }\n";

  KtGfxTestDrawing(KtGfx& gfx, const KtGfxTestVertex* vertices, uint32_t count) : device(gfx) {
    vs = device.createVertexShader(kVertex, static_cast<uint32_t>(std::char_traits<char>::length(kVertex)));
    ps = device.createPixelShader(kPixel, static_cast<uint32_t>(std::char_traits<char>::length(kPixel)));
    const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1},
                                           {0, kGfxSemanticColour, 0, kGfxVertexUByte4N, 8, 1}};
    layout = device.createVertexLayout(elements, 2, vs);
    bound = device.createBoundVertexShader(vs, layout);
    KtGfxVertexBufferDesc desc;
    desc.byteSize = count * sizeof(KtGfxTestVertex);
    KtGfxInitialData data;
    data.data = vertices;
    buffer = device.createVertexBuffer(&desc, &data);
  }
  ~KtGfxTestDrawing() {
    (void)device.destroyVertexBuffer(buffer);
    (void)device.destroyBoundVertexShader(bound);
    (void)device.destroyVertexLayout(layout);
    (void)device.destroyPixelShader(ps);
    (void)device.destroyVertexShader(vs);
  }
  bool ready() const { return vs && ps && layout && bound && buffer; }
  void bind() {
    (void)device.setBoundVertexShader(bound);
    (void)device.setPixelShader(ps);
    (void)device.setVertexBuffer(0, buffer, sizeof(KtGfxTestVertex), 0);
  }

  KtGfx& device;
  KtGfxVertexShader* vs = nullptr;
  KtGfxPixelShader* ps = nullptr;
  KtGfxVertexLayout* layout = nullptr;
  KtGfxBoundVertexShader* bound = nullptr;
  KtGfxVertexBuffer* buffer = nullptr;
};

inline std::string ktGfxEsName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 3 ? "Es3" : "Es2";
}
