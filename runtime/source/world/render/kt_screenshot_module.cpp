// The screenshot module: back buffer → texture copy → BMP file.
#include "world/render/kt_screenshot_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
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

// The host's stream as an image sink: the first failing write ends the image.
struct HostSink {
  KtDnetStreamHandle stream;
  KtErrorCode write(const void* data, uint32_t length) { return stream.write(data, length); }
};

constexpr uint32_t kHostStreams = 1;
} // namespace

// destructor: nobody is left to hear the code
KtScreenshotModule::~KtScreenshotModule() { (void)shutdown(); }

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
  initialiseWith(pool, m_application->getGfxDevice(), m_application->getDnetConnection());
  return 0;
}

void KtScreenshotModule::initialiseWith(KtIAllocPool* pool, KtIGfxSystem* gfx, KtDnetConnection* connection) {
  m_pool = pool;
  m_gfx = gfx;
  if (m_service == nullptr) m_service = ktPoolNew<KtDnetService>(pool, "DNETSCREENSHOTS", pool, kHostStreams);
  if (m_service != nullptr && connection != nullptr &&
      m_service->setStreamCallback(KtDnetService::StreamCallback::fromMember(this, &KtScreenshotModule::onHostRequest)) == 0) {
    // a host that refuses the service only loses its screenshots
    if (KtErrorCode code = m_service->attach(connection, "q.scr.st"))
      (void)KT_FAIL(code, "Screenshot: the host service did not open");
  }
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

KtErrorCode KtScreenshotModule::onHostRequest(KtDnetStreamHandle stream) {
  m_hostRequest = stream;
  return 0;
}

KtErrorCode KtScreenshotModule::updateStep(const KtFrameTime&) {
  // a request whose stream has closed since is no request
  if (m_fileName[0] == '\0' && !hasHostRequest()) return 0;
  return capture();
}

KtErrorCode KtScreenshotModule::shutdown() {
  if (m_service != nullptr) ktPoolDelete(m_pool, m_service);  // detaches from the host
  m_service = nullptr;
  m_hostRequest = KtDnetStreamHandle();
  return 0;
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
  KtErrorCode hostCode = 0;
  if (m_fileName[0] != '\0') {
    const KtErrorCode written = code == 0 ? saveFile(texture, width, height) : code;
    KtDebugConsole::instance().print(written == 0 ? "Screenshot successfully saved\n" : "Couldn't save screenshot file\n");
    KtLog::outputArgs("ENGINE", "Screenshot: %s %s (%dx%d)\n", m_fileName, written == 0 ? "saved" : "not saved", width,
                      height);
    m_fileName[0] = '\0';
  }
  if (hasHostRequest()) {
    if (code == 0) hostCode = sendToHost(texture, width, height);
    m_hostRequest = KtDnetStreamHandle();  // answered, or dropped with the failed capture
  }
  if (texture != nullptr) (void)m_pool->deallocate(texture);  // the copy is done with
  return code != 0 ? code : hostCode;
}

KtErrorCode KtScreenshotModule::saveFile(const uint8_t* pixels, int32_t width, int32_t height) {
  FILE* file = std::fopen(m_fileName, "wb");
  if (file == nullptr) return KtErr::kIoError;
  FileSink sink{file};
  KtErrorCode written = KtBmpWriter::write(KtBmpWriter::Sink::fromMember(&sink, &FileSink::write), pixels,
                                           static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                           static_cast<uint32_t>(width) * 4, true);
  // a failed write or close is a failed save, never reported as success
  if (std::ferror(file) != 0) written = KtErr::kIoError;
  if (std::fclose(file) != 0) written = KtErr::kIoError;
  return written;
}

KtErrorCode KtScreenshotModule::sendToHost(const uint8_t* pixels, int32_t width, int32_t height) {
  HostSink sink{m_hostRequest};
  const KtErrorCode code = KtBmpWriter::write(KtBmpWriter::Sink::fromMember(&sink, &HostSink::write), pixels,
                                              static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                              static_cast<uint32_t>(width) * 4, true);
  KtLog::outputArgs("ENGINE", "Screenshot: %dx%d %s the host\n", width, height, code == 0 ? "sent to" : "not sent to");
  return code;
}
