// The screenshot module: back buffer → texture copy → BMP file.
#include "world/render/kt_screenshot_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/debug/kt_console_signature.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "world/render/kt_bmp_writer.h"

#include <cstdio>

KT_DEFINE_TYPE(KtScreenshotModule, "Screenshot", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtScreenshotModule);

namespace {
// The file writer reports success for every block, as the image writer expects of it; a short
// write shows in the stream's error flag, checked at close.
struct FileSink {
  FILE* file;
  KtErrorCode write(const void* data, uint32_t length) {
    std::fwrite(data, 1, length, file);
    return 0;
  }
};
} // namespace

KtErrorCode KtScreenshotModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  KT_FAIL_IF(module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo),
             KtErr::kInvalid, "Screenshot: no \"Application\" module");
  m_application = static_cast<KtApplicationModule*>(module);
  return 0;
}

KtErrorCode KtScreenshotModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "Screenshot: no pool VYR_APPLICATION");
  KT_FAIL_IF(m_application->getGfxDevice() == nullptr, KtErr::kMissingObject, "Screenshot: no graphics system");
  initialiseWith(pool, m_application->getGfxDevice());
  return 0;
}

void KtScreenshotModule::initialiseWith(KtIAllocPool* pool, KtIGfxSystem* gfx) {
  m_pool = pool;
  m_gfx = gfx;
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised()) return;
  // the command is a debugging aid; the module works without it
  // The command answers at once and the capture follows on the next update, so the console is
  // never held by a capture that a failing device might not finish.
  (void)console.registerCommand("screenshot", "Save game to file", "%/s<filename>",
                                KtConsoleHandler::fromMember(this, &KtScreenshotModule::commandScreenshot),
                                KtConsoleCompletion{});
}

void KtScreenshotModule::requestFile(const char* fileName) {
  KtString::copyBounded(m_fileName, fileName, sizeof(m_fileName));
}

int KtScreenshotModule::commandScreenshot(const KtConsoleArgs& args, const char*) {
  requestFile(args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : "");
  return 0;
}

KtErrorCode KtScreenshotModule::updateStep(const KtFrameTime&) {
  if (m_fileName[0] == '\0') return 0;
  return capture();
}

KtErrorCode KtScreenshotModule::capture() {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* texture = nullptr;
  KtErrorCode code = m_gfx != nullptr ? m_gfx->getBackBufferSize(width, height) : KtErr::kMissingObject;
  if (code == 0) {
    // the copy of render target 0 that the image is written from
    texture = static_cast<uint8_t*>(m_pool->allocateAligned(static_cast<uint32_t>(width * height * 4), 16));
    code = texture == nullptr ? KtErr::kMissingObject : m_gfx->readBackBuffer(texture, width * height * 4);
  }
  KtDebugConsole& console = KtDebugConsole::instance();
  KtErrorCode written = code;
  if (code == 0) {
    FILE* file = std::fopen(m_fileName, "wb");
    if (file != nullptr) {
      FileSink sink{file};
      written = KtBmpWriter::write(KtBmpWriter::Sink::fromMember(&sink, &FileSink::write), texture,
                                   static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                   static_cast<uint32_t>(width) * 4, true);
      // a failed write or close is a failed save, never reported as success
      if (std::ferror(file) != 0) written = KtErr::kIoError;
      if (std::fclose(file) != 0) written = KtErr::kIoError;
    } else {
      written = KtErr::kIoError;
    }
  }
  console.print(written == 0 ? "Screenshot successfully saved\n" : "Couldn't save screenshot file\n");
  KtLog::outputArgs("ENGINE", "Screenshot: %s %s (%dx%d)\n", m_fileName, written == 0 ? "saved" : "not saved", width,
                    height);
  m_fileName[0] = '\0';
  if (texture != nullptr) (void)m_pool->deallocate(texture);  // the copy is done with
  return code;
}
