// The core renderer module: the blitter and debug font of the debug pages.
#include "world/render/kt_core_renderer_module.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"
#include "base/debug/kt_debug_alert.h"
#include "base/debug/kt_debug_text.h"
#include "base/module/kt_module_system.h"
#include "gfx/kt_blitter.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_system.h"
#include "render/kt_basic_font.h"

// Owns the blitter and font that put debug text on screen. resolveModules finds the application,
// initialise takes a pool and limits from it, and attachDevice builds both objects once there is a
// device. After that, flush draws the gathered text into the blitter and sends it to the device,
// and shutdown takes it all down again.
KT_DEFINE_TYPE(KtCoreRendererModule, "CoreRenderer", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtCoreRendererModule);

// destructor: nobody is left to hear the code
KtCoreRendererModule::~KtCoreRendererModule() { (void)shutdown(); }

// A missing or differently typed module leaves m_application null and still returns 0; initialise
// is where that becomes an error.
KtErrorCode KtCoreRendererModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  m_application = module != nullptr && KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo)
                      ? static_cast<KtApplicationModule*>(module)
                      : nullptr;
  return 0;
}

// The application and the pool are required, but a graphics system is not: without one the module
// succeeds and simply has no on-screen text until attachDevice is called.
KtErrorCode KtCoreRendererModule::initialise() {
  KT_FAIL_IF(m_application == nullptr, KtErr::kFailed, "CoreRenderer: no application module");
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("RENDER", "VYR_BLITTER") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kFailed, "CoreRenderer: no pool VYR_BLITTER in map RENDER");
  initialiseWith(pool, m_application->getConfigStore());
  // the application's graphics system is the gfx area's; a stub stands in for it in tests
  if (auto* gfx = dynamic_cast<KtGfxSystem*>(m_application->getGfxDevice())) attachDevice(gfx->getDevice());
  return 0;
}

// Must run before attachDevice, which does nothing without m_pool and passes these limits to the
// blitter.
void KtCoreRendererModule::initialiseWith(KtIAllocPool* pool, KtConfigStore* config) {
  m_pool = pool;
  uint32_t texBlits = 4096;
  uint32_t untexBlits = 512;
  uint32_t texSwaps = 64;
  if (config != nullptr) {
    // a missing key keeps its default
    (void)config->getUnsigned("Renderer.Blitter.maxTexBlits", texBlits, 4096);
    (void)config->getUnsigned("Renderer.Blitter.maxUntexBlits", untexBlits, 512);
    (void)config->getUnsigned("Renderer.Blitter.maxTexSwaps", texSwaps, 64);
  }
  m_limits[0] = texBlits;
  m_limits[1] = untexBlits;
  m_limits[2] = texSwaps;
}

// Calls without a device or a pool, or after a blitter exists, change nothing.
void KtCoreRendererModule::attachDevice(KtGfx* device) {
  if (device == nullptr || m_pool == nullptr || m_gfxBlitter != nullptr) return;
  m_device = device;
  m_gfxBlitter = ktPoolNew<KtBlitter>(m_pool, m_pool, device, m_limits[0], m_limits[1], m_limits[2]);
  m_basicFont = ktPoolNew<KtBasicFont>(m_pool, m_pool, device, kFontCapacity);
  // Objects that were made but are not ready are kept for shutdown to delete; flush tests isReady
  // before it uses them.
  if (m_gfxBlitter == nullptr || !m_gfxBlitter->isReady() || m_basicFont == nullptr || !m_basicFont->isReady()) {
    KtLog::outputArgs("ENGINE", "CoreRenderer: no on-screen text, the blitter or the font could not be made\n");
    return;
  }
  // Set only when both objects are ready, so debug text is not sent to a font that cannot draw.
  KtDebugText::instance().setTarget(m_basicFont);
  (void)KtDebugAlert::instance().setOwner(this);  // a non-null owner is always taken
}

// Can be called more than once, and the destructor does call it, because the pointers are cleared
// at the end.
KtErrorCode KtCoreRendererModule::shutdown() {
  // The debug text is detached only if it still points at this font, so a target set by someone
  // else survives; it happens before the deletion so no dangling target is left.
  if (m_basicFont != nullptr && KtDebugText::instance().getTarget() == m_basicFont) {
    KtDebugText::instance().setTarget(nullptr);
    (void)KtDebugAlert::instance().detach();  // always 0
  }
  if (m_basicFont != nullptr) ktPoolDelete(m_pool, m_basicFont);
  if (m_gfxBlitter != nullptr) ktPoolDelete(m_pool, m_gfxBlitter);
  m_basicFont = nullptr;
  m_gfxBlitter = nullptr;
  m_device = nullptr;
  return 0;
}

// The order matters: the font adds its text to the blitter, and the blitter then goes to the
// device. Without a back buffer there is no size to lay text out for, yet the blitter is still
// flushed.
void KtCoreRendererModule::flush() {
  if (m_basicFont != nullptr && m_gfxBlitter != nullptr && m_gfxBlitter->isReady()) {
    // m_device is set here whenever m_gfxBlitter is: attachDevice sets the device first and
    // shutdown clears both.
    const KtGfxBackBuffer* back = m_device->getBackBuffer(0);
    if (back != nullptr && m_basicFont->isReady()) {
      // text that does not fit the blitter's frame has been reported; the frame goes on
      (void)m_basicFont->draw(*m_gfxBlitter, uint32_t(back->getWidth()), uint32_t(back->getHeight()));
    }
    (void)m_gfxBlitter->flush(m_device);  // always 0
  }
}
