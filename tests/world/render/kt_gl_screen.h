// A real back buffer for world tests: Mesa's surfaceless EGL, a view of the given size and the
// gfx area's graphics system over it; everything is released in reverse at the end.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "gfx/kt_gfx_system.h"
#include "platform/host/kt_egl_gl_host.h"
#include "platform/host/kt_gl_context.h"
#include "platform/ios/vyr_view.h"

#include <gtest/gtest.h>

#include <memory>

struct KtGlScreen {
  KtGlScreen(int32_t width, int32_t height) {
    // the display stays open for the run: closing it unloads Mesa's driver under LeakSanitizer
    static KtEglGlHost* shared = new KtEglGlHost;
    host = shared;
    if (KtGlContext::create(*host, context) != 0) return;
    view = std::make_unique<VyrView>(*host, width, height);
    if (view->layoutSubviews() != 0) return;
    shell = std::make_unique<KtGfxViewShell>(view.get(), context->apiVersion());
    gfx = KtGfxSystem::create(&KtMemorySystem::getDefault());
    if (gfx == nullptr) return;
    gfx->setShell(shell.get());
    ready = gfx->initialise(KtGfxSettings{}) == 0;
    if (ready) host->bindBackBuffer(view->framebuffer());
  }
  ~KtGlScreen() {
    if (gfx != nullptr) gfx->destroy();
    view.reset();
    delete context;
    (void)host->makeCurrent(nullptr);
  }
  KtGlScreen(const KtGlScreen&) = delete;
  KtGlScreen& operator=(const KtGlScreen&) = delete;

  KtEglGlHost* host = nullptr;
  KtGlContext* context = nullptr;
  std::unique_ptr<VyrView> view;
  std::unique_ptr<KtGfxViewShell> shell;
  KtGfxSystem* gfx = nullptr;
  bool ready = false;
};
