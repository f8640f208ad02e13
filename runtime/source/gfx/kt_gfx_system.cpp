// The graphics system: the device's owner, made at start-up through the graphics area.
#include "gfx/kt_gfx_system.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "gfx/image/kt_texture_container.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/kt_blitter.h"
#include "gfx/kt_debug_draw_groups.h"
#include "gfx/kt_frame_dumper.h"
#include "platform/ios/vyr_view.h"

#include <algorithm>
#include <new>

namespace {

// Owns the graphics device and keeps the frame cycle going. initialise picks a GL backend, makes
// the device, attaches the optional frame dumper and splash, and opens the first frame; each
// present then draws the splash on top, shows the frame and opens the next one. The render target
// setup in m_screen belongs to one renderbuffer and is remade when the back buffer gets another.
// GfxArea is the entry through which a system is created and debug-draw groups are switched.
class GfxArea final : public KtIGfxArea {
public:
  KtIGfxSystem* createSystem(KtIAllocPool& pool) override { return KtGfxSystem::create(&pool); }
  KtErrorCode switchDebugDrawGroup(const char* name, bool on) override {
    KtDebugDrawGroups& groups = KtDebugDrawGroups::instance();
    return on ? groups.enableGroup(name) : groups.disableGroup(name);
  }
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
  // Copied to a local because the member is gone once the destructor has run, and the block must
  // return to the pool it came from.
  KtIAllocPool* allocator = m_allocator;
  this->~KtGfxSystem();
  // tear-down: the memory goes back and nothing is left to report to
  (void)allocator->deallocate(this);
}

// destructor: nobody is left to hear the code
KtGfxSystem::~KtGfxSystem() { (void)shutdown(); }

KtGfx* KtGfxSystem::getDevice() const { return m_device; }

KtErrorCode KtGfxSystem::initialise(const KtGfxSettings& settings) {
  // A second call keeps the running device and ignores the new settings.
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
  // Only the real backend needs a context; the null device starts without one.
  if (gl == &KtGlCalls::real() && m_shell->apiVersion() == 0) {
    return KT_FAIL(KtErr::kNoMemory, "graphics device: no OpenGL ES context to draw with");
  }
  m_device = KtGfxIOS::create(m_deviceAllocator, *m_shell, *gl);
  KT_FAIL_IF(m_device == nullptr, KtErr::kNoMemory, "graphics device '%s' could not be made", name);
  // The null device shows nothing and its frames are never dumped: drawing into it is waste.
  m_device->setDiscardsDrawing(gl == &KtGlCalls::null());
  KtGfxBackBuffer* screen = m_device->getBackBuffer(0);
  KtLog::outputArgs("GFX", "Graphics device: %s, OpenGL ES %d, %dx%d back buffer\n", name, m_device->isEs3() ? 3 : 2,
                    screen->getWidth(), screen->getHeight());
  if (settings.launch.dumpFramesDir != nullptr && settings.launch.dumpFramesDir[0] != 0) {
    // Dumping is optional, so a failed allocation is logged and start-up goes on.
    m_dumper = ktPoolNew<KtFrameDumper>(m_allocator, settings.launch.dumpFramesDir, settings.launch.dumpFramesEvery);
    if (m_dumper == nullptr) {
      KtLog::outputArgs("GFX", "no memory for the frame dumper: frames are not written\n");
    } else {
      m_device->setFrameSink(m_dumper, settings.launch.drawDumpedOnly);
    }
  }
  if (settings.launch.splashTexture != nullptr) loadSplash(settings.launch.splashTexture);
  // The first frame is opened here and later ones by present, so drawing code finds the back
  // buffer bound and cleared if there is a screen.
  beginFrame();
  return 0;
}

// A splash that does not load is logged and left out: the frame is black instead.
void KtGfxSystem::loadSplash(const char* path) {
  KtMemoryBufferStream file(m_allocator);
  if (KtErrorCode rc = file.loadFile(path, 0); rc != 0) {
    KtLog::warning("GFX", "splash texture %s not read (code %d: %s)\n", path, rc, KtError::text(rc));
    return;
  }
  KtGfxInitialData data;
  KtGfxTexture2DDesc desc;
  // This loader answers 1 for success, unlike the error codes around it, where 0 is success.
  if (KtTextureContainer::load(*m_device, file.getBlock(), *m_allocator, data, desc) != 1) {
    KtLog::warning("GFX", "splash texture %s does not load\n", path);
    (void)file.close();  // our own buffer
    return;
  }
  (void)file.close();  // our own buffer
  // The file is already closed here, so the upload depends on data pointing at pixels of their
  // own. Those must live until the texture is made.
  m_splash = m_device->createTexture2D(&desc, &data);
  (void)m_allocator->deallocate(const_cast<void*>(data.data));  // the loader's pixels, uploaded now
  // Room for one textured quad, no plain ones and a single run, which is just what blitSplash
  // queues. Drawing more there needs larger numbers here.
  m_blitter = m_splash != nullptr ? ktPoolNew<KtBlitter>(m_allocator, m_allocator, m_device, 1, 0, 1) : nullptr;
  if (m_blitter == nullptr || !m_blitter->isReady()) {
    KtLog::outputArgs("GFX", "splash texture %s: no blitter to draw it\n", path);
    return;
  }
  m_splashWidth = desc.width;
  m_splashHeight = desc.height;
  KtLog::outputArgs("GFX", "splash texture %s: %ux%u\n", path, desc.width, desc.height);
}

// Centred at its own size, shrunk to fit a smaller screen.
void KtGfxSystem::blitSplash() {
  // The splash is drawn only while the platform's splash view is showing. A blitter that was made
  // but is not ready stays in m_blitter, hence the second test.
  if (m_blitter == nullptr || !m_blitter->isReady() || m_screen == nullptr || !m_shell->splashShown()) return;
  const KtGfxBackBuffer* back = m_device->getBackBuffer(0);
  const float w = static_cast<float>(back->getWidth());
  const float h = static_cast<float>(back->getHeight());
  if (w <= 0.0f || h <= 0.0f) return;
  float sw = static_cast<float>(m_splashWidth) / w;
  float sh = static_cast<float>(m_splashHeight) / h;
  // The larger overshoot shrinks both sides, which keeps the proportions. A 2048x1024 image on a
  // 1024x768 screen gives 2 and 1.33, so fit is 2 and the quad covers the full width and two
  // thirds of the height, 1024x512 pixels. The 1.0 keeps a smaller image at its own size.
  const float fit = std::max({sw, sh, 1.0f});
  sw /= fit;
  sh /= fit;
  KtBlitQuad quad{};
  const float xs[2] = {0.5f - sw / 2, 0.5f + sw / 2};
  const float ys[2] = {0.5f - sh / 2, 0.5f + sh / 2};
  // The corners go round the edge from the bottom left, as the blitter's index pattern expects.
  // They serve as texture coordinates too, since the blitter's shader turns v over.
  const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    quad.position[k][0] = xs[corner[k][0]];
    quad.position[k][1] = ys[corner[k][1]];
    quad.texCoord[k][0] = static_cast<float>(corner[k][0]);
    quad.texCoord[k][1] = static_cast<float>(corner[k][1]);
    for (float& c : quad.colour[k]) c = 1.0f;
  }
  (void)m_device->setRenderTargetSetup(m_screen, 0);  // always 0
  // One quad in a batch of one, flushed at once: neither can overflow.
  (void)m_blitter->setTexture(m_splash);
  (void)m_blitter->addQuads(&quad, 1);
  (void)m_blitter->flush(m_device);
}

void KtGfxSystem::releaseScreen() {
  if (m_device != nullptr) (void)m_device->destroyRenderTargetSetup(m_screen);  // always 0
  m_screen = nullptr;
  m_screenRenderbuffer = 0;
}

void KtGfxSystem::beginFrame() {
  auto* back = static_cast<KtGfxBackBufferIOS*>(m_device->getBackBuffer(0));
  if (back->renderbuffer == 0) return;  // no screen to draw on
  // The setup was built for one renderbuffer; when the back buffer has a different one, the old
  // setup no longer fits and is replaced.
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

// The order matters: the blitter's destructor, the splash and the screen setup all work through
// the device, so they go before it. The dumper goes after it, because the device holds it as its
// frame sink. The pointers are nulled because the destructor calls this again.
KtErrorCode KtGfxSystem::shutdown() {
  ktPoolDelete(m_allocator, m_blitter);
  m_blitter = nullptr;
  if (m_device != nullptr) (void)m_device->destroyTexture2D(m_splash);  // always 0
  m_splash = nullptr;
  releaseScreen();
  (void)KtGfxIOS::destroy(m_device);  // always 0
  m_device = nullptr;
  ktPoolDelete(m_allocator, m_dumper);
  m_dumper = nullptr;
  return 0;
}

KtErrorCode KtGfxSystem::present() {
  if (m_device == nullptr) return 0;
  // Drawn last, so the splash lies over the frame's own drawing.
  blitSplash();
  const KtErrorCode code = m_device->present();
  // The next frame is opened even when presenting failed; the caller still gets the failure code.
  beginFrame();
  return code;
}

KtErrorCode KtGfxSystem::getBackBufferSize(int32_t& width, int32_t& height) {
  VyrView* view = m_device != nullptr ? m_shell->deviceView() : nullptr;
  width = view != nullptr ? view->framebufferWidth() : 0;
  height = view != nullptr ? view->framebufferHeight() : 0;
  // The sizes are written on failure too, as 0 when there is no view.
  return view != nullptr && width > 0 && height > 0 ? 0 : KtErr::kNotSupported;
}

bool KtGfxSystem::getDisplaySize(uint32_t display, int32_t& width, int32_t& height) {
  VyrView* view = display == 0 ? m_shell->deviceView() : (display == 1 ? m_shell->externalView() : nullptr);
  width = view != nullptr ? view->framebufferWidth() : 0;
  height = view != nullptr ? view->framebufferHeight() : 0;
  // True means that the display has a view; its size can still be 0.
  return view != nullptr;
}

KtErrorCode KtGfxSystem::readBackBuffer(uint8_t* rgba, uint32_t capacity) {
  int32_t width = 0;
  int32_t height = 0;
  if (KtErrorCode code = getBackBufferSize(width, height)) return code;
  // Computed in 64 bits so that a large size cannot wrap below the capacity. A 1024x768 frame
  // needs 3145728 bytes.
  KT_FAIL_IF(static_cast<uint64_t>(width) * height * 4 > capacity, KtErr::kOverflow, "back buffer: %dx%d do not fit %u bytes",
             width, height, capacity);
  VyrView* view = m_shell->deviceView();
  // Reading takes from the bound framebuffer, and drawing may have left another one bound.
  view->host().bindBackBuffer(view->framebuffer());
  return view->host().readPixels(0, 0, width, height, rgba);
}
