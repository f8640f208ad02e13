// The platform's application loop on this host: builds the stand-ins, launches the delegate,
// then runs the main thread's loop of injected events and display-link frames.
#pragma once

#include "base/core/kt_error.h"
#include "platform/host/kt_application_entries.h"
#include "platform/host/kt_host_services.h"

#include <atomic>
#include <cstdint>

class VyrAppDelegate;

class VyrApplication {
public:
  VyrApplication() = default;
  ~VyrApplication();
  VyrApplication(const VyrApplication&) = delete;
  VyrApplication& operator=(const VyrApplication&) = delete;

  // Builds the services and launches; the launch's failure code otherwise (logged).
  [[nodiscard]] KtErrorCode start(const KtHostConfig& config, const KtApplicationEntries& entries, bool freeRunning);
  // Queues an event line for the loop (any thread); 22 for a bad line.
  [[nodiscard]] KtErrorCode postEvent(const char* line);
  // Runs until maxFrames display-link frames have run (0: no limit), stop() is called, or no
  // display link runs and no event is queued. Returns the frames run by this call; while no
  // display link runs, frames still pass (undrawn) so that events queued for later frames come due.
  uint64_t run(uint64_t maxFrames);
  // Called on the main thread after every pass of the loop (null: none); for input that is
  // polled between frames, such as console lines.
  void setFrameHook(void (*hook)(void*), void* user) {
    m_frameHook = hook;
    m_frameHookUser = user;
  }
  // Any thread: the loop returns after the current frame.
  void stop() { m_stopRequested = true; }
  // The platform's termination: the delegate's will-terminate, then everything is torn down.
  void terminate();
  // The delegate's will-terminate alone (once); terminate then only tears down. Lets the
  // engine shut down while the GL context still exists.
  void notifyTermination();

  KtHostServices* services() const { return m_services; }
  VyrAppDelegate* delegate() const { return m_delegate; }
  uint64_t frames() const { return m_frames; }

private:
  void drainEvents();
  KtHostServices* m_services = nullptr;
  VyrAppDelegate* m_delegate = nullptr;
  std::atomic<bool> m_stopRequested{false};
  bool m_terminationNotified = false;
  uint64_t m_frames = 0;
  void (*m_frameHook)(void*) = nullptr;
  void* m_frameHookUser = nullptr;
};
