// The video module: play and stop requests through its queue, the player and the surface.
#include "world/video/kt_video_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/messaging/kt_message.h"
#include "base/messaging/kt_message_task.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"
#include "world/video/kt_video_player.h"
#include "world/video/kt_video_surface.h"

// Runs video playback for the application: requests are queued as messages and carried out by a
// later update, not in the caller. update() drains the queue, lets the player advance, uploads the
// decoded planes to the surface and stops a player that has finished; renderDirect() draws what
// was last uploaded. The player and the surface share one decoder, so the surface reads the frame
// the player has just reached. resolveModules() has to come before initialise(), which finds its
// pools and devices through the application, and shutdown() takes everything down in dependency
// order.
KT_DEFINE_TYPE(KtVideoModule, "VideoModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtVideoModule);

namespace {
constexpr uint32_t kReadAlignment = 4096;

// The name is the key under which initialiseWith registers onStopVideo, so the two strings must
// stay equal.
struct StopVideoMessage : KtMessage {
  const char* getName() const override { return "stopVideo"; }
};
} // namespace

// Tear-down goes on whatever shutdown answers.
KtVideoModule::~KtVideoModule() { (void)shutdown(); }

KtErrorCode KtVideoModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "VideoModule: no \"Application\" module");
  return 0;
}

KtErrorCode KtVideoModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* rendererPool = maps != nullptr ? maps->findPool("RENDER", "VYR_RENDERER") : nullptr;
  KtIGfxSystem* gfx = m_application != nullptr ? m_application->getGfxDevice() : nullptr;
  KtGfx* platformDevice = gfx != nullptr ? gfx->getPlatformDevice() : nullptr;
  KtVideoTextureDevice* device = nullptr;
  if (rendererPool != nullptr && platformDevice != nullptr) {
    device = ktPoolNew<KtGfxVideoTextureDevice>(rendererPool, platformDevice, rendererPool);
    // Only a device made here is deleted by shutdown(); one passed straight to initialiseWith
    // stays with its caller.
    m_ownsDevice = device != nullptr;
  }
  auto* storageSystem = m_application != nullptr ? static_cast<KtStorageSystem*>(m_application->getStorageSystem()) : nullptr;
  return initialiseWith(rendererPool, device, maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION_MESSAGE_QUEUE") : nullptr,
                        maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION_MESSAGE_HANDLERMAP") : nullptr,
                        storageSystem != nullptr ? storageSystem->getStorageManager() : nullptr);
}

// Missing playback parts and missing queue parts are treated differently. Without a player or
// surface the error is kept in result and the queue is still built, so play requests get an answer
// through the signals. Without a pool or a queue the method returns at once.
KtErrorCode KtVideoModule::initialiseWith(KtIAllocPool* rendererPool, KtVideoTextureDevice* device, KtIAllocPool* queuePool,
                                          KtIAllocPool* handlerPool, KtStorageManager* storage, KtIVideoDecoder* decoder) {
  m_rendererPool = rendererPool;
  m_device = device;
  m_storage = storage;
  KtErrorCode result = 0;
  if (rendererPool != nullptr && device != nullptr) {
    m_player = ktPoolNew<KtVideoPlayer>(rendererPool, rendererPool, decoder);
    if (m_player != nullptr) m_frameRenderer = ktPoolNew<KtVideoSurface>(rendererPool, device, m_player->getDecoder());
  }
  if (m_player == nullptr || m_frameRenderer == nullptr)
    result = KT_FAIL(KtErr::kMissingObject, "VideoModule: no video player or frame renderer (no graphics device)");
  if (rendererPool == nullptr || queuePool == nullptr || handlerPool == nullptr)
    return KT_FAIL(KtErr::kNoMemory, "VideoModule: no pools for \"VideoModuleQueue\"");
  m_queue = ktPoolNew<KtMessageTask>(rendererPool, queuePool, handlerPool, "VideoModuleQueue");
  KT_FAIL_IF(m_queue == nullptr, KtErr::kNoMemory, "VideoModule: no room for \"VideoModuleQueue\"");
  // A queue without its handlers keeps the requests unanswered; the module itself still runs.
  if (KtErrorCode code = m_queue->setHandler("playVideo", this, &KtVideoModule::onPlayVideo))
    (void)KT_FAIL(code, "VideoModule: no \"playVideo\" handler");
  if (KtErrorCode code = m_queue->setHandler("stopVideo", this, &KtVideoModule::onStopVideo))
    (void)KT_FAIL(code, "VideoModule: no \"stopVideo\" handler");
  // The console commands are a developer aid: a console that refuses them changes nothing here.
  (void)registerCommands();
  return result;
}

// A console that is not initialised counts as success; a refused "playvideo" leaves "stopvideo"
// unregistered.
KtErrorCode KtVideoModule::registerCommands() {
  KtDebugConsole& console = KtDebugConsole::instance();
  if (!console.isInitialised()) return 0;
  if (KtErrorCode code = console.registerCommand("playvideo", "Plays a bink video", "%s<filename>",
                                                 KtConsoleHandler::fromMember(this, &KtVideoModule::commandPlay),
                                                 KtConsoleCompletion{}))
    return code;
  return console.registerCommand("stopvideo", "Stops bink video playback", "",
                                 KtConsoleHandler::fromMember(this, &KtVideoModule::commandStop), KtConsoleCompletion{});
}

int KtVideoModule::commandPlay(const KtConsoleArgs& args, const char*) {
  (void)playVideo(args);  // the queue's answer comes through the signals; failures are logged
  return 0;
}

int KtVideoModule::commandStop(const KtConsoleArgs&, const char*) {
  (void)stopVideo();  // as above
  return 0;
}

KtErrorCode KtVideoModule::playVideo(const KtConsoleArgs& args) {
  const char* path = args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : nullptr;
  KtDebugConsole::instance().print("Starting playback of %s\n", path != nullptr ? path : "");
  return requestPlay(path);
}

KtErrorCode KtVideoModule::requestPlay(const char* path) {
  KtPlayVideoMessage message;
  message.path = path != nullptr ? path : "";
  return postPlayVideo(m_queue, message);
}

// Success means queued, not playing: onPlayVideo does the work later, when update() drains the
// queue. A missing queue, a closed one and a failed post each get their own error.
KtErrorCode KtVideoModule::postPlayVideo(KtMessageTask* task, const KtPlayVideoMessage& message) {
  KT_FAIL_IF(task == nullptr, KtErr::kMissingObject, "VideoModule: no queue for \"playVideo\"");
  KT_FAIL_IF(!task->isAccepting(), KtErr::kFailed, "VideoModule: \"%s\" refuses \"playVideo\"", task->getName());
  if (KtErrorCode code = task->post(message)) return KT_FAIL(code, "VideoModule: no room to queue %s", message.path.c_str());
  return 0;
}

KtErrorCode KtVideoModule::stopVideo() {
  KtDebugConsole::instance().print("Stopping playback\n");
  KT_FAIL_IF(m_queue == nullptr, KtErr::kMissingObject, "VideoModule: no queue for \"stopVideo\"");
  return m_queue->post(StopVideoMessage());
}

int32_t KtVideoModule::onPlayVideo(KtMessage* message) {
  // The cast relies on the registration: initialiseWith binds this handler to "playVideo" alone.
  const auto* request = static_cast<const KtPlayVideoMessage*>(message);
  if (KtErrorCode code = play(request->path.c_str(), request->loop != 0, request->stream != 0))
    (void)KT_FAIL(code, "VideoModule: %s did not play", request->path.c_str());
  return 0;
}

int32_t KtVideoModule::onStopVideo(KtMessage*) {
  if (KtErrorCode code = stop()) (void)KT_FAIL(code, "VideoModule: the video did not stop cleanly");
  return 0;
}

bool KtVideoModule::isPlaying() const { return m_player != nullptr && m_player->isPlaying(); }

// Nothing playing is not an error, so this can be called each frame.
KtErrorCode KtVideoModule::renderDirect() {
  if (!isPlaying() || m_frameRenderer == nullptr) return 0;
  return m_frameRenderer->draw();
}

KtErrorCode KtVideoModule::update(const KtFrameTime&) {
  // Requests come first, so a video started by this call also gets its first advance and upload in
  // the same update.
  if (m_queue != nullptr) m_queue->processMessages();
  if (m_player == nullptr || m_frameRenderer == nullptr) return 0;
  KtErrorCode result = 0;
  if (m_player->isPlaying()) {
    const KtErrorCode player = m_player->advance();
    // Runs even when advance failed; if both fail, the renderer's code wins.
    const KtErrorCode renderer = m_frameRenderer->uploadFrame();
    result = renderer != 0 ? renderer : player;
  }
  // Tested after advance(), so a video that ends in this update gives back its textures and file
  // buffer at once.
  if (m_player->getState() == kKtVideoFinished) (void)stop();  // its failure was reported
  return result;
}

// Reads the file into one buffer from the renderer pool and opens the player on it. The wait has
// no time limit, so the calling update blocks until the read ends.
KtErrorCode KtVideoModule::readWhole(const char* path) {
  KT_FAIL_IF(m_storage == nullptr, KtErr::kNoMemory, "VideoModule: no storage to read %s", path);
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  m_storage->readFile(request, path, m_rendererPool, &buffer, 0, 0, 2, 0, kReadAlignment);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "VideoModule: no request to read %s", path);
  // openMemory takes a 32-bit size: 4,294,967,295 bytes still pass, while one more is refused
  // instead of being cut to 0.
  if (request->wait(KtWaitable::kForever) != 0 || request->getStatus() != 0 || request->getBytes() > 0xFFFFFFFFull) {
    if (buffer.data != nullptr) ktPoolFree(m_rendererPool, buffer.data);
    return KT_FAIL(KtErr::kNoMemory, "VideoModule: %s did not read", path);
  }
  // From here the module holds the buffer; on the failure path above it was still local and had to
  // be freed there.
  m_fileBuffer = buffer.data;
  return m_player->openMemory(m_fileBuffer, static_cast<uint32_t>(request->getBytes()));
}

KtErrorCode KtVideoModule::play(const char* path, bool loop, bool stream) {
  // Only an idle player takes a new video, so a playing one must go through stop() first.
  if (m_player == nullptr || m_frameRenderer == nullptr || m_player->getState() != kKtVideoIdle) {
    (void)m_handledSignal.set();
    (void)m_stoppedSignal.set();
    return KtError::setLast(KtErr::kMissingObject);
  }
  m_player->setLoop(loop);
  KtErrorCode opened = stream ? m_player->openFile(path) : readWhole(path);
  KtErrorCode textures = 0;
  KtErrorCode started = 0;
  if (opened == 0) {
    textures = m_frameRenderer->createTextures();
    started = m_player->start();
    // Stopped is cleared before handled is set: a waiter woken by handled then finds stopped clear
    // for the running video.
    if (textures == 0 && started == 0) {
      (void)m_stoppedSignal.reset();
      (void)m_handledSignal.set();
      return 0;
    }
  }
  (void)m_handledSignal.set();
  (void)m_stoppedSignal.set();
  // When the open failed, started and textures are still 0 and its code is the one returned;
  // otherwise a failed start outranks failed textures.
  return KtError::setLast(started != 0 ? started : textures != 0 ? textures : opened);
}

// Clearing the pointer makes a second call harmless, as when stop() is followed by shutdown().
void KtVideoModule::freeFileBuffer() {
  if (m_fileBuffer != nullptr && m_rendererPool != nullptr) ktPoolFree(m_rendererPool, m_fileBuffer);
  m_fileBuffer = nullptr;
}

// Each step runs whatever the previous one answered. The buffer goes last because the player was
// opened on it and must have stopped first. Clearing handled readies it for the next play request.
KtErrorCode KtVideoModule::stop() {
  KT_FAIL_IF(m_player == nullptr || m_frameRenderer == nullptr, KtErr::kMissingObject, "VideoModule: nothing to stop with");
  const KtErrorCode renderer = m_frameRenderer->releaseTextures();
  const KtErrorCode player = m_player->stop();
  freeFileBuffer();
  (void)m_handledSignal.reset();
  (void)m_stoppedSignal.set();
  return player != 0 ? player : renderer;
}

KtErrorCode KtVideoModule::shutdown() {
  // A null pool marks a module never initialised or already shut down, so the destructor may call
  // this again after an explicit shutdown.
  if (m_rendererPool == nullptr) return m_player == nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
  const KtErrorCode result = m_player == nullptr || m_frameRenderer == nullptr ? KtErr::kMissingObject : 0;
  // Order matters: the queue's handlers point at this module, the surface's destructor releases
  // textures through the device, and the file buffer backs the player. So the queue goes first and
  // the device last.
  if (m_queue != nullptr) ktPoolDelete(m_rendererPool, m_queue);
  if (m_frameRenderer != nullptr) ktPoolDelete(m_rendererPool, m_frameRenderer);
  if (m_player != nullptr) ktPoolDelete(m_rendererPool, m_player);
  freeFileBuffer();
  // The cast holds because m_ownsDevice is set only where initialise() made a
  // KtGfxVideoTextureDevice.
  if (m_ownsDevice) ktPoolDelete(m_rendererPool, static_cast<KtGfxVideoTextureDevice*>(m_device));
  m_queue = nullptr;
  m_frameRenderer = nullptr;
  m_player = nullptr;
  m_device = nullptr;
  m_ownsDevice = false;
  m_rendererPool = nullptr;
  return result;
}
