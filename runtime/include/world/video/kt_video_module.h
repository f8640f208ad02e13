// The module "VideoModule": full-screen videos asked for through its queue "VideoModuleQueue"
// from any thread ("playvideo" and "stopvideo" on the console), played by the video player and
// drawn by the video surface from the renderer's frame.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/messaging/kt_message.h"
#include "base/module/kt_module.h"
#include "base/sync/kt_signal.h"
#include "base/debug/kt_debug_console.h"

class KtApplicationModule;
class KtIAllocPool;
class KtIVideoDecoder;
class KtMessage;
class KtMessageTask;
class KtStorageManager;
class KtVideoPlayer;
class KtVideoSurface;
class KtVideoTextureDevice;

// A play request as the queue carries it: the file, not looped, streamed, and the playback
// mode word the handler is given (2).
struct KtPlayVideoMessage : KtMessage {
  const char* getName() const override { return "playVideo"; }
  KtFixedString<1024> path;
  uint8_t loop = 0;
  uint8_t stream = 1;
  int32_t mode = 2;
};

class KtVideoModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtVideoModule() = default;
  ~KtVideoModule() override;
  // "Application" required: 22 otherwise.
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  // Player and surface from "VYR_RENDERER" of "RENDER" over the application's graphics device
  // (14 when either is missing), then the queue (12 without its pools or room).
  [[nodiscard]] KtErrorCode initialise() override;
  // Once a frame: the queue's requests, then the playing video; a finished one is stopped.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The console's "playvideo <file>": posts a streamed play request. 14 without a queue, 88
  // when it refuses messages, 12 without room.
  [[nodiscard]] KtErrorCode playVideo(const KtConsoleArgs& args);
  [[nodiscard]] KtErrorCode stopVideo();
  // Appends a copy of the request to the task's queue (the path cut to 1023 characters): 14
  // without a task, 88 while the task is not active, 12 without room; the queue is unchanged then.
  [[nodiscard]] static KtErrorCode postPlayVideo(KtMessageTask* task, const KtPlayVideoMessage& message);
  // A play request for the file onto this module's queue.
  [[nodiscard]] KtErrorCode requestPlay(const char* path);
  bool isPlaying() const;
  // Draws the current frame while a video plays; else 0.
  [[nodiscard]] KtErrorCode renderDirect();

  // What the handlers run: play (14 while not idle) and stop.
  [[nodiscard]] KtErrorCode play(const char* path, bool loop, bool stream);
  [[nodiscard]] KtErrorCode stop();

  // Surface device, queue pools, storage and decoder (the null one unless given) named by the
  // caller instead of taken from the application.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* rendererPool, KtVideoTextureDevice* device,
                                           KtIAllocPool* queuePool, KtIAllocPool* handlerPool, KtStorageManager* storage,
                                           KtIVideoDecoder* decoder = nullptr);
  KtVideoPlayer* getPlayer() const { return m_player; }
  KtSignal& getStoppedSignal() { return m_stoppedSignal; }
  KtSignal& getHandledSignal() { return m_handledSignal; }
  KtMessageTask* getQueue() const { return m_queue; }
  // Registers "playvideo" and "stopvideo" (the application does it when this module exists).
  [[nodiscard]] KtErrorCode registerCommands();

private:
  int32_t onPlayVideo(KtMessage* message);
  int32_t onStopVideo(KtMessage* message);
  int commandPlay(const KtConsoleArgs& args, const char* line);
  int commandStop(const KtConsoleArgs& args, const char* line);
  [[nodiscard]] KtErrorCode readWhole(const char* path);
  void freeFileBuffer();

  KtApplicationModule* m_application = nullptr;
  KtIAllocPool* m_rendererPool = nullptr;
  KtVideoPlayer* m_player = nullptr;
  KtVideoSurface* m_frameRenderer = nullptr;
  KtVideoTextureDevice* m_device = nullptr;
  bool m_ownsDevice = false;
  KtSignal m_stoppedSignal{true, false};
  KtSignal m_handledSignal{true, false};
  KtMessageTask* m_queue = nullptr;
  void* m_fileBuffer = nullptr;
  KtStorageManager* m_storage = nullptr;
};
