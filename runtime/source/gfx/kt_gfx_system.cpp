// The graphics system: the device's owner, made at start-up through the graphics area.
#include "gfx/kt_gfx_system.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/kt_frame_dumper.h"
#include "platform/ios/vyr_view.h"

#include <new>

namespace {

class GfxArea final : public KtIGfxArea {
public:
  KtIGfxSystem* createSystem(KtIAllocPool& pool) override { return KtGfxSystem::create(&pool); }
};

} // namespace

KtIGfxArea& KtGfxSystem::area() {
  static GfxArea area;
  return area;
}

// Built here, not through ktPoolNew: construction and destruction are private to create and destroy.
KtGfxSystem* KtGfxSystem::create(KtIAllocPool* allocator) {
  if (allocator == nullptr) return nullptr;
  void* block = allocator->allocateAligned(sizeof(KtGfxSystem), alignof(KtGfxSystem));
  return block == nullptr ? nullptr : new (block) KtGfxSystem(allocator);
}

void KtGfxSystem::destroy() {
  KtIAllocPool* allocator = m_allocator;
  this->~KtGfxSystem();
  // tear-down: the memory goes back and nothing is left to report to
  (void)allocator->deallocate(this);
}

// destructor: nobody is left to hear the code
KtGfxSystem::~KtGfxSystem() { (void)shutdown(); }

KtGfx* KtGfxSystem::getDevice() const { return m_device; }

KtErrorCode KtGfxSystem::initialise(const KtGfxSettings& settings) {
  if (m_device != nullptr) return 0;
  const char* name = settings.launch.device != nullptr ? settings.launch.device : "gles";
  const KtGlCalls::Backend* gl = nullptr;
  if (KtString::compare(name, "gles") == 0) {
    gl = &KtGlCalls::real();
  } else if (KtString::compare(name, "null") == 0) {
    gl = &KtGlCalls::null();
  } else {
    return KT_FAIL(KtErr::kInvalid, "unknown graphics device '%s'", name);
  }
  if (gl == &KtGlCalls::real() && m_shell->apiVersion() == 0) {
    return KT_FAIL(KtErr::kNoMemory, "graphics device: no OpenGL ES context to draw with");
  }
  m_device = KtGfxIOS::create(m_deviceAllocator, *m_shell, *gl);
  KT_FAIL_IF(m_device == nullptr, KtErr::kNoMemory, "graphics device '%s' could not be made", name);
  KtGfxBackBuffer* screen = m_device->getBackBuffer(0);
  KtLog::outputArgs("GFX", "Graphics device: %s, OpenGL ES %d, %dx%d back buffer\n", name, m_device->isEs3() ? 3 : 2,
                    screen->getWidth(), screen->getHeight());
  if (settings.launch.dumpFramesDir != nullptr && settings.launch.dumpFramesDir[0] != 0) {
    m_dumper = ktPoolNew<KtFrameDumper>(m_allocator, settings.launch.dumpFramesDir, settings.launch.dumpFramesEvery);
    if (m_dumper == nullptr) {
      KtLog::outputArgs("GFX", "no memory for the frame dumper: frames are not written\n");
    } else {
      m_device->setFrameSink(m_dumper);
    }
  }
  beginFrame();
  return 0;
}

void KtGfxSystem::releaseScreen() {
  if (m_device != nullptr) (void)m_device->destroyRenderTargetSetup(m_screen);  // always 0
  m_screen = nullptr;
  m_screenRenderbuffer = 0;
}

void KtGfxSystem::beginFrame() {
  auto* back = static_cast<KtGfxBackBufferIOS*>(m_device->getBackBuffer(0));
  if (back->renderbuffer == 0) return;  // no screen to draw on
  if (m_screen == nullptr || back->renderbuffer != m_screenRenderbuffer) {
    releaseScreen();
    KtGfxBackBufferSetupDesc desc;
    desc.backBuffer = back;
    m_screen = m_device->createBackBufferSetup(&desc);
    if (m_screen == nullptr) return;  // logged by the device
    m_screenRenderbuffer = back->renderbuffer;
  }
  const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
  (void)m_device->setRenderTargetSetup(m_screen, 0);  // always 0
  (void)m_device->clear(kGfxClearColour, &black, 1.0f, 0);
}

KtErrorCode KtGfxSystem::shutdown() {
  releaseScreen();
  (void)KtGfxIOS::destroy(m_device);  // always 0
  m_device = nullptr;
  ktPoolDelete(m_allocator, m_dumper);
  m_dumper = nullptr;
  return 0;
}

KtErrorCode KtGfxSystem::present() {
  if (m_device == nullptr) return 0;
  const KtErrorCode code = m_device->present();
  beginFrame();
  return code;
}

KtErrorCode KtGfxSystem::getBackBufferSize(int32_t& width, int32_t& height) {
  VyrView* view = m_device != nullptr ? m_shell->deviceView() : nullptr;
  width = view != nullptr ? view->framebufferWidth() : 0;
  height = view != nullptr ? view->framebufferHeight() : 0;
  return view != nullptr && width > 0 && height > 0 ? 0 : KtErr::kNotSupported;
}

KtErrorCode KtGfxSystem::readBackBuffer(uint8_t* rgba, uint32_t capacity) {
  int32_t width = 0;
  int32_t height = 0;
  if (KtErrorCode code = getBackBufferSize(width, height)) return code;
  KT_FAIL_IF(static_cast<uint64_t>(width) * height * 4 > capacity, KtErr::kOverflow, "back buffer: %dx%d do not fit %u bytes",
             width, height, capacity);
  VyrView* view = m_shell->deviceView();
  view->host().bindBackBuffer(view->framebuffer());
  return view->host().readPixels(0, 0, width, height, rgba);
}
