// The graphics device over the GL view, and its factory chosen by name.
#include "platform/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "platform/ios/vyr_view.h"
#include "platform/ios/vyr_view_controller.h"

#include <atomic>
#include <new>

namespace {
// Written by selectDevice and read by create, so a choice affects only devices created after it;
// one that already exists stays as it is. Starts out as "gles".
std::atomic<bool> g_nullDevice{false};

template <class T, class... Args>
T* newFrom(KtIAllocPool* pool, Args&&... args) {
  // Alignment is raised to at least 4: a type aligned to 1 asks for 4, one aligned to 8 keeps 8.
  // With a null pool or a failed allocation the constructor never runs and the caller gets null.
  void* block = pool != nullptr ? pool->allocateAligned(sizeof(T), alignof(T) < 4 ? 4 : alignof(T)) : nullptr;
  return block == nullptr ? nullptr : new (block) T(static_cast<Args&&>(args)...);
}
} // namespace

KtErrorCode KtGfxIOS::present() {
  // The back buffer has to be bound before the clear, or the colour would land in whatever was
  // bound last. The count goes up before the result is known, so failed presents are counted too.
  KtGlHost& host = m_view.host();
  host.bindBackBuffer(m_view.framebuffer());
  host.clear(m_clear[0], m_clear[1], m_clear[2], m_clear[3]);
  ++m_presented;
  return m_view.presentFramebuffer();
}

void KtGfxIOS::setClearColour(float r, float g, float b, float a) {
  m_clear[0] = r;
  m_clear[1] = g;
  m_clear[2] = b;
  m_clear[3] = a;
}

KtErrorCode KtGfxIOS::selectDevice(const char* name) {
  if (KtString::compare(name, "gles") == 0) {
    g_nullDevice = false;
  } else if (KtString::compare(name, "null") == 0) {
    g_nullDevice = true;
  } else {
    // An unknown name leaves the earlier choice in force. A null name is logged as an empty one,
    // since %s must not be given null.
    KtLog::outputArgs("PLATFORM", "Unknown graphics device '%s'\n", name != nullptr ? name : "");
    return KtError::setLast(KtErr::kInvalid);
  }
  return 0;
}

const char* KtGfxIOS::selectedDevice() { return g_nullDevice ? "null" : "gles"; }

void KtGfxIOS::install() { KtGfxSystem::setDeviceFactory(&KtGfxIOS::create); }

KtGfxDevice* KtGfxIOS::create(KtIAllocPool* pool) {
  if (g_nullDevice) {
    KtLog::outputArgs("PLATFORM", "Graphics device: null (nothing is drawn)\n");
    return newFrom<KtNullGfxDevice>(pool);
  }
  VyrViewController* controller = VyrViewController::mainScreenController();
  VyrView* view = controller != nullptr ? controller->view() : nullptr;
  if (view == nullptr || view->backBuffer() == 0) {
    KtLog::outputArgs("PLATFORM", "No GL view to draw into: the graphics system has no device\n");
    return nullptr;
  }
  KtLog::outputArgs("PLATFORM", "Graphics device: gles over a %dx%d back buffer\n", view->framebufferWidth(),
                    view->framebufferHeight());
  return newFrom<KtGfxIOS>(pool, *view);
}
