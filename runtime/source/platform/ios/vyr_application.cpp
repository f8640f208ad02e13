// The application loop: events due at a frame are delivered before that frame is drawn.
#include "platform/ios/vyr_application.h"

#include "base/core/kt_log.h"
#include "platform/host/kt_frame_clock.h"
#include "platform/ios/analytics_interface.h"
#include "platform/ios/analytics_manager.h"
#include "platform/ios/vyr_app_delegate.h"
#include "platform/ios/vyr_view_controller.h"

VyrApplication::~VyrApplication() { terminate(); }

KtErrorCode VyrApplication::start(const KtHostConfig& config, const KtApplicationEntries& entries, bool freeRunning) {
  if (m_services) return KtError::setLast(KtErr::kAlreadyStarted);
  if (KtErrorCode rc = KtHostServices::create(config, m_services); rc != 0) return rc;
  m_services->freeRunning = freeRunning;
  m_terminationNotified = false;
  m_delegate = new VyrAppDelegate(*m_services, entries);
  if (KtErrorCode rc = m_delegate->didFinishLaunchingWithOptions(nullptr); rc != 0) {
    terminate();
    return KtError::setLast(rc);
  }
  return 0;
}

KtErrorCode VyrApplication::postEvent(const char* line) {
  if (!m_services) return KtError::setLast(KtErr::kNotSetUp);
  return m_services->events.post(line);
}

void VyrApplication::drainEvents() {
  KtHostEvent event;
  while (m_services->events.pop(static_cast<int64_t>(m_frames), event)) m_delegate->handleEvent(event);
  m_services->mainQueue.drain();
}

uint64_t VyrApplication::run(uint64_t maxFrames) {
  if (!m_delegate) return 0;
  m_stopRequested = false;
  const uint64_t first = m_frames;
  while (!m_stopRequested && (maxFrames == 0 || m_frames - first < maxFrames)) {
    drainEvents();
    if (m_frameHook != nullptr) m_frameHook(m_frameHookUser);
    VyrViewController* controller = m_delegate->deviceViewController();
    KtFrameClock* link = controller ? controller->displayLink() : nullptr;
    if (!link || !link->fireNext()) {
      // Nothing draws (backgrounded): only an event can wake the loop, and none is queued.
      if (m_services->events.size() == 0) break;
      ++m_frames;  // events scheduled for later frames still come due
      continue;
    }
    // A start-up that failed in the first frame ends the loop before any frame is counted.
    if (VyrViewController::initialiseResult() != 0) break;
    ++m_frames;
  }
  drainEvents();
  return m_frames - first;
}

void VyrApplication::notifyTermination() {
  if (!m_delegate || m_terminationNotified) return;
  m_terminationNotified = true;
  m_delegate->applicationWillTerminate();
}

void VyrApplication::terminate() {
  notifyTermination();
  delete m_delegate;
  m_delegate = nullptr;
  AnalyticsManager::destroy();
  ktAnalyticsDestroy();
  delete m_services;
  m_services = nullptr;
}
