// The suspend controller: turns the application's notices of losing and regaining the
// foreground into one orderly suspend (callbacks, a save, the audio told) and resume on the
// game's update. The notices come from the main thread, so every operation takes the lock.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/sync/kt_mutex.h"
#include "game_subsystem.h"

#include <cstdint>

class StateSuspendController : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kMaxCallbacks = 8;
  using Callback = KtDelegate<void()>;

  StateSuspendController();
  ~StateSuspendController() override;
  // The process's controller, null when none exists.
  static StateSuspendController* get();

  // Listens to the application's lifecycle; runs while paused and is enabled.
  [[nodiscard]] KtErrorCode initialise() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Notices count from now on (the front end arms it on every entry).
  void arm();
  bool isSuspended();
  // A ninth registration is ignored (logged).
  void addSuspendCallback(const Callback& callback);
  void addResumeCallback(const Callback& callback);
  // Main thread: 1 will resign active, 0 did become active; other codes are ignored.
  void onLifecycleEvent(int32_t code);

private:
  KtMutex m_lock;  // recursive: a callback may ask isSuspended
  uint8_t m_armed = 0;
  uint8_t m_suspendRequested = 0;
  uint8_t m_resumeRequested = 0;
  uint8_t m_suspending = 0;
  uint8_t m_suspended = 0;
  uint8_t m_reportedSuspended = 0;
  Callback m_suspendCallbacks[kMaxCallbacks];
  uint32_t m_suspendCount = 0;
  Callback m_resumeCallbacks[kMaxCallbacks];
  uint32_t m_resumeCount = 0;
};
