// The application's frame: the tick, the update thread, the queue's handlers, the listener
// lists and the shell's entries.
#include "base/app/kt_application.h"

#include "base/app/kt_app_messages.h"
#include "base/app/kt_app_tasks.h"
#include "base/app/kt_igfx_system.h"
#include "base/app/kt_time_manager.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "base/messaging/kt_message_broadcaster.h"
#include "base/messaging/kt_message_task.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_handle.h"
#include "base/module/kt_module_system.h"
#include "base/module/kt_module_update_list.h"
#include "base/sync/kt_waitable.h"
#include "base/thread/kt_thread.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {
char g_launchNotification[KtApplication::kNotificationCapacity];
char g_remoteNotification[KtApplication::kNotificationCapacity];

// The two sides of a frame answer each other within microseconds when the frame is light: a
// quick look at a signal links no wait item and takes no lock, so each side looks before a full
// wait. How long it looks follows how long its last hand-off took: a side whose partner
// answered soon looks for up to kHandOffLookMaxNs (longer than a sleeping thread takes to be
// woken, so two light sides stop putting each other to sleep), while a side whose partner has
// a whole frame of work to do looks only briefly and sleeps, burning no processor. Each look
// belongs to one thread. Never on one processor, where looking only delays the setter.
constexpr uint64_t kHandOffLookMinNs = 2000;
constexpr uint64_t kHandOffLookMaxNs = 50000;

class HandOffLook {
public:
  // Index of the first of the signals found set (and consumed), or -1 when none was in time.
  int look(KtSignal& first, KtSignal* second) {
    static const bool looking = sysconf(_SC_NPROCESSORS_ONLN) > 1;
    m_start = KtClock::ticks();
    if (!looking) return -1;
    const uint64_t end = m_start + m_budgetNs;
    for (;;) {
      for (int i = 0; i < 16; ++i) {
        if (first.wait(0) == 0) return found(0);
        if (second != nullptr && second->wait(0) == 0) return found(1);
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
      }
      if (KtClock::ticks() >= end) return -1;
    }
  }
  // After a full wait: the hand-off took from the look's start until now.
  void slept() { learn(KtClock::ticks() - m_start); }

private:
  int found(int index) {
    learn(KtClock::ticks() - m_start);
    return index;
  }
  void learn(uint64_t tookNs) {
    m_budgetNs = tookNs < kHandOffLookMaxNs ? std::min(kHandOffLookMaxNs, 2 * tookNs + kHandOffLookMinNs)
                                            : kHandOffLookMinNs;
  }

  uint64_t m_budgetNs = kHandOffLookMaxNs;
  uint64_t m_start = 0;
};

HandOffLook g_renderSideLook;  // the main thread waiting for the update thread's done
HandOffLook g_updateSideLook;  // the update thread waiting for go

template <class List, class... Args>
void deliver(List* list, Args... args) {
  if (list == nullptr) return;
  // The length is re-read after every call: a listener added during delivery is called too.
  for (uint32_t i = 0; i < list->count(); ++i) {
    auto listener = (*list)[i];
    listener(args...);
  }
}
} // namespace

void KtApplication::sendFences() {
  // Our own three queues, held directly: the frame needs no directory look-up.
  KtMessageQueue* queues[] = {m_updateTask != nullptr ? m_updateTask->messageTask() : nullptr,
                              m_renderTask != nullptr ? m_renderTask->messageTask() : nullptr, m_messageTarget};
  for (KtMessageQueue* queue : queues) {
    // a post to our own queue: its pool was sized for it
    if (queue != nullptr) (void)queue->post(KtFenceMessage());
  }
}

void KtApplication::firstTick() {
  KtLog::outputArgs("ENGINE", "Running...\n");
  if (m_timeManager != nullptr) m_timeManager->tick();
  m_currentDelta = m_timeManager != nullptr ? m_timeManager->getDelta() : kDeltaFloor;
  m_previousDelta = m_currentDelta;
  m_previousPaused = m_paused;
  const double game = m_paused ? 0.0 : m_currentDelta;
  m_frameTime = {m_paused, m_paused, game, m_currentDelta, game, m_currentDelta};
  // the frame goes on whatever this answers; the next one runs it again
  if (m_broadcaster != nullptr) (void)m_broadcaster->processMessages();
  if (m_messageTarget != nullptr) m_messageTarget->processMessages();
  m_started = 1;
}

int32_t KtApplication::tick(int32_t render) {
  if (!m_started) firstTick();
  if (m_screenChangePending) {
    deliver(m_screenChangeListeners, static_cast<int32_t>(m_externalDisplay != 0 ? 1 : 0));
    m_screenChangePending = 0;
  }
  if (m_moduleSystem != nullptr) {
    // the frame goes on whatever this answers; the next one runs it again
    (void)m_moduleSystem->synchroniseModules();
    // The single-threaded modules see the previous frame's record.
    // the frame goes on whatever this answers; the next one runs it again
    if (KtModuleUpdateList* list = m_moduleSystem->getSingleThreadedList()) (void)list->update(m_frameTime);
  }
  sendFences();
  s_frameCount.fetch_add(1);
  m_previousDelta = m_currentDelta;
  if (m_timeManager != nullptr) m_timeManager->tick();
  const double delta = m_timeManager != nullptr ? m_timeManager->getDelta() : 0.0;
  // Zero, negative and NaN steps all take the floor.
  m_currentDelta = delta > kDeltaFloor ? delta : kDeltaFloor;
  m_frameTime.paused = m_paused;
  m_frameTime.wasPaused = m_previousPaused;
  m_frameTime.gameDelta = m_paused ? 0.0 : m_currentDelta;
  m_frameTime.realDelta = m_currentDelta;
  m_frameTime.gameTime += m_frameTime.gameDelta;
  m_frameTime.realTime += m_currentDelta;
  runFrame(render);
  if (m_gfxSystem != nullptr) (void)m_gfxSystem->update();  // always 0
  m_previousPaused = m_paused;
  // the frame goes on whatever this answers; the next one runs it again
  if (m_broadcaster != nullptr) (void)m_broadcaster->processMessages();
  if (m_messageTarget != nullptr) m_messageTarget->processMessages();
  if (areas().devtools != nullptr) areas().devtools->pollTrace();
  return 0;
}

void KtApplication::runFrame(int32_t render) {
  if (m_updateTask == nullptr || m_renderTask == nullptr) return;  // start-up never got that far
  if (m_updateThread != nullptr && m_updateThread->getState() == KtThread::kRunning) {
    m_updateTask->setFrameTime(m_currentDelta, m_paused ? 1 : 0);
    // setting a signal we own cannot fail
    (void)m_goSignal.set();
    // the frame goes on whatever this answers; the next one runs it again
    if (m_moduleSystem != nullptr) (void)m_moduleSystem->triggerManualThreads(m_frameTime);
    // The render task's record lags one frame behind the update task's.
    m_renderTask->setFrameTime(m_previousDelta, m_previousPaused);
    if (render == 1) {
      (void)m_renderTask->run();  // the frame goes on whatever this answers; the next one runs it again
    } else {
      s_renderFrameCount.fetch_add(1);
    }
    // the frame goes on whatever this answers; the next one runs it again
    if (m_moduleSystem != nullptr) (void)m_moduleSystem->waitManualThreads();
    // The render task's wait is only needed when the update thread is not done in a moment.
    if (g_renderSideLook.look(m_doneSignal, nullptr) < 0) {
      (void)m_renderTask->waitForSignal(m_doneSignal, UINT32_MAX);
      g_renderSideLook.slept();
    }
    return;
  }
  if (m_moduleSystem != nullptr) {
    // the frame goes on whatever this answers; the next one runs it again
    (void)m_moduleSystem->triggerManualThreads(m_frameTime);
    // the frame goes on whatever this answers; the next one runs it again
    (void)m_moduleSystem->waitManualThreads();
  }
  if (m_updateInline != 0) {
    // The threaded frame's records, so a race runs the same whichever thread updates it.
    m_updateTask->setFrameTime(m_currentDelta, m_paused ? 1 : 0);
    m_renderTask->setFrameTime(m_previousDelta, m_previousPaused);
  } else {
    const double rounded = static_cast<double>(static_cast<float>(m_currentDelta));
    m_updateTask->setFrameTime(rounded, m_paused);
    m_renderTask->setFrameTime(rounded, m_paused);
  }
  (void)m_updateTask->run();  // the frame goes on whatever this answers; the next one runs it again
  if (render == 1) {
    (void)m_renderTask->run();  // the frame goes on whatever this answers; the next one runs it again
  } else {
    s_renderFrameCount.fetch_add(1);
  }
}

int32_t KtApplication::runUpdateThread(KtSignal* stopSignal, int32_t argument) {
  (void)argument;
  KtApplication* app = get();
  KtTaskInit init;
  init.arguments = &app->m_argumentStore;
  init.configStore = app->moduleConfigStore();
  init.moduleSystem = app->m_moduleSystem;
  init.updateList = app->m_moduleSystem != nullptr ? app->m_moduleSystem->getUpdateThreadList() : nullptr;
  init.developerHostConnection = app->m_developerHostConnection;
  init.application = app;
  // the task logs its own start-up failure; the frames still run
  (void)app->m_updateTask->initialise(init);
  for (;;) {
    // setting a signal we own cannot fail
    (void)app->m_doneSignal.set();
    KtWaitable* waitables[] = {&app->m_goSignal, stopSignal};
    int fired = g_updateSideLook.look(app->m_goSignal, stopSignal);
    if (fired < 0) {
      if (KtWaitable::waitMultiple(waitables, 2, UINT32_MAX, false, &fired) != 0) break;
      g_updateSideLook.slept();
    }
    if (fired != 0) break;
    (void)app->m_updateTask->run();  // the frame goes on whatever this answers; the next one runs it again
  }
  (void)app->m_updateTask->shutdown();  // tear-down goes on whatever a part answers
  (void)app->m_doneSignal.set();
  return 0;
}

int32_t KtApplication::onFence(KtMessage*) { return 1; }

int32_t KtApplication::onExitNow(KtMessage*) {
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, "WorldMessages");
  // the world is going away too; a lost exit changes nothing
  if (auto* world = dynamic_cast<KtMessageQueue*>(handle.get())) (void)world->post(KtExitNowMessage(0));
  return 0;
}

int32_t KtApplication::onExitAllowed(KtMessage* message) {
  // Only the typed message carries the flag; a bare name changes no count.
  if (auto* typed = dynamic_cast<KtExitAllowedMessage*>(message)) m_exitRefusals += typed->allowed == 0 ? 1 : -1;
  return 0;
}

int32_t KtApplication::onPause(KtMessage* message) {
  m_paused = static_cast<KtPauseMessage*>(message)->paused;
  return 0;
}

int32_t KtApplication::onWindowSizeChange(KtMessage*) { return 0; }

// A brightness change is a normal message: nothing is reported for it.
int32_t KtApplication::onBrightnessChange(KtMessage*) { return 0; }

// a console command has nobody to answer; setLast has the code
void KtApplication::commandPause(int32_t on) { (void)ktPostTo("application_object", KtPauseMessage(on != 0 ? 1 : 0)); }

// a console command has nobody to answer; setLast has the code
void KtApplication::commandExit() { (void)ktPostTo("application_object", KtExitNowMessage(0)); }

namespace {
std::atomic<KtErrorCode> s_runFailure{0};
char s_runFailureText[KtLog::kMaxMessage];
} // namespace

void KtApplication::failRun(KtErrorCode code, const char* what) {
  KtLog::warning("ENGINE", "%s (code %d: %s)\n", what, code, KtError::text(code));
  if (code == 0) code = KtErr::kFailed;
  // The text is written before the code is published: a reader that sees the code sees the text.
  static std::atomic<bool> claimed{false};
  if (s_runFailure.load() != 0 || claimed.exchange(true)) return;
  (void)KtString::copyBounded(s_runFailureText, what, sizeof(s_runFailureText));
  s_runFailure.store(code);
  claimed.store(false);
  commandExit();
}

KtErrorCode KtApplication::runFailure(const char** what) {
  const KtErrorCode code = s_runFailure.load();
  if (what != nullptr) *what = code != 0 ? s_runFailureText : "";
  return code;
}

void KtApplication::clearRunFailure() { s_runFailure.store(0); }

void KtApplication::onOwnLifecycle(int32_t code) { m_inactive = code != 0 ? 1 : 0; }

KtErrorCode KtApplication::addLifecycleListener(const LifecycleListener& listener) {
  return m_lifecycleListeners != nullptr ? m_lifecycleListeners->append(listener) : KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode KtApplication::addOpenUrlListener(const UrlListener& listener) {
  return m_openUrlListeners != nullptr ? m_openUrlListeners->append(listener) : KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode KtApplication::addScreenChangeListener(const ScreenListener& listener) {
  return m_screenChangeListeners != nullptr ? m_screenChangeListeners->append(listener)
                                            : KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode KtApplication::addMemoryWarningListener(const PlainListener& listener) {
  return m_memoryWarningListeners != nullptr ? m_memoryWarningListeners->append(listener)
                                             : KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode KtApplication::registerLifecycleListener(const LifecycleListener& listener) {
  KtApplication* app = get();
  return app != nullptr ? app->addLifecycleListener(listener) : KtError::setLast(KtErr::kAccessDenied);
}

KtErrorCode KtApplication::unregisterLifecycleListener(const LifecycleListener& listener) {
  KtApplication* app = get();
  if (app == nullptr || app->m_lifecycleListeners == nullptr) return KtError::setLast(KtErr::kAccessDenied);
  return KtDelegateList::remove(*app->m_lifecycleListeners, listener);
}

void KtApplication::lifecycleEvent(int32_t code) { deliver(m_lifecycleListeners, code); }
void KtApplication::defaultsChanged() { deliver(m_defaultsChangedListeners); }
void KtApplication::openUrl(const char* url) { deliver(m_openUrlListeners, url); }
void KtApplication::memoryWarning() { deliver(m_memoryWarningListeners); }

void KtApplication::screenChanged(int32_t externalDisplay) {
  m_screenChangePending = 1;
  m_externalDisplay = externalDisplay != 0 ? 1 : 0;
}

void KtApplication::setLaunchNotification(const char* text) {
  KtString::copyBounded(g_launchNotification, text != nullptr ? text : "", sizeof(g_launchNotification));
}

void KtApplication::setRemoteNotification(const char* text) {
  KtString::copyBounded(g_remoteNotification, text != nullptr ? text : "", sizeof(g_remoteNotification));
}

const char* KtApplication::launchNotification() { return g_launchNotification; }
const char* KtApplication::remoteNotification() { return g_remoteNotification; }
