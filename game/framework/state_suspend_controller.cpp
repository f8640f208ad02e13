// StateSuspendController: notices under the lock, the suspend and resume on the update.
#include "state_suspend_controller.h"
#include "game_audio_events.h"

#include "analytics_events.h"
#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "game_services.h"
#include "players_system.h"

#include <atomic>

// Splits suspending into a notice and the work: the lifecycle listener does little more than set
// request flags, and update later runs the callbacks, the save and the sound. Notices count only
// after arm. m_lock guards the flags and stays held while the callbacks run, so a notice from
// another thread waits until update is done.
KT_DEFINE_TYPE(StateSuspendController, "StateSuspendController", &GameSubsystem::s_typeInfo);

namespace {
std::atomic<StateSuspendController*> g_controller{nullptr};

// The application keeps listeners for its lifetime: the trampoline reaches whichever
// controller exists, so none is called after its destruction.
void lifecycleTrampoline(int32_t code) {
  if (StateSuspendController* controller = g_controller) controller->onLifecycleEvent(code);
}
} // namespace

StateSuspendController::StateSuspendController() { g_controller = this; }

StateSuspendController::~StateSuspendController() {
  // The exchange needs a variable it can write back into. It clears the pointer only while that is
  // still this object, so a newer controller stays reachable.
  StateSuspendController* self = this;
  g_controller.compare_exchange_strong(self, nullptr);
}

StateSuspendController* StateSuspendController::get() { return g_controller; }

KtErrorCode StateSuspendController::initialise() {
  KtMutexLock lock(m_lock);
  // Static because the listener outlives this object and a second controller must not add another.
  // It stays false when there is no application yet or adding failed, so a later initialise tries
  // again.
  static bool registered = false;
  if (!registered && KtApplication::get() != nullptr) {
    registered = KtApplication::get()->addLifecycleListener(
                     KtApplication::LifecycleListener::fromFunction(&lifecycleTrampoline)) == 0;
  }
  runWhenPaused = 1;
  enabled = 1;
  return 0;
}

KtErrorCode StateSuspendController::shutdown() {
  KtMutexLock lock(m_lock);
  return 0;
}

void StateSuspendController::arm() {
  KtMutexLock lock(m_lock);
  m_armed = 1;
}

bool StateSuspendController::isSuspended() {
  KtMutexLock lock(m_lock);
  return m_suspended != 0;
}

void StateSuspendController::addSuspendCallback(const Callback& callback) {
  KtMutexLock lock(m_lock);
  if (m_suspendCount == kMaxCallbacks) {
    KtLog::outputArgs("GAME", "StateSuspendController: suspend callback %u ignored\n", kMaxCallbacks + 1);
    return;
  }
  m_suspendCallbacks[m_suspendCount++] = callback;
}

void StateSuspendController::addResumeCallback(const Callback& callback) {
  KtMutexLock lock(m_lock);
  if (m_resumeCount == kMaxCallbacks) {
    KtLog::outputArgs("GAME", "StateSuspendController: resume callback %u ignored\n", kMaxCallbacks + 1);
    return;
  }
  m_resumeCallbacks[m_resumeCount++] = callback;
}

void StateSuspendController::onLifecycleEvent(int32_t code) {
  KtMutexLock lock(m_lock);
  if (!m_armed) return;
  if (code == 1) {
    AnalyticsEvents::reportTutorialStep(PlayersSystem::findLocalPlayer(0), AnalyticsEvents::kFirstQuit);
    // Each notice cancels the opposite one, so the latest decides what the next update does.
    m_suspendRequested = 1;
    m_resumeRequested = 0;
  } else if (code == 0) {
    m_resumeRequested = 1;
    m_suspendRequested = 0;
  }
}

KtErrorCode StateSuspendController::update(float dt) {
  (void)dt;
  KtMutexLock lock(m_lock);
  if (m_suspendRequested || m_resumeRequested) {
    m_suspending = m_suspendRequested;
    // A resume that finds the game running still runs the whole suspension first, so a
    // suspend and resume between two updates save and call back all the same.
    if (!m_suspended) {
      m_suspended = 1;
      KtLog::outputArgs("GAME", "StateSuspendController: suspended\n");
      for (uint32_t i = 0; i < m_suspendCount; ++i) m_suspendCallbacks[i]();
      if (SaveSystem* saves = SaveSystem::get(); saves != nullptr && !saves->isBlocked()) saves->save();
    }
    m_suspendRequested = 0;
    m_resumeRequested = 0;
  }
  // Tested on every update, not just after a notice, so a resume held back by the save system goes
  // through once it is unblocked.
  if (!m_suspending && m_suspended && (SaveSystem::get() == nullptr || !SaveSystem::get()->isResumeBlocked())) {
    m_suspended = 0;
    KtLog::outputArgs("GAME", "StateSuspendController: resumed\n");
    for (uint32_t i = 0; i < m_resumeCount; ++i) m_resumeCallbacks[i]();
  }
  // Compares net states: a suspend and resume handled in one update go from 0 to 1 to 0, match the
  // reported 0 and play no sound.
  if (m_suspended != m_reportedSuspended) {
    GameAudioEvents::play(m_suspended ? GameAudioEvents::kSuspend : GameAudioEvents::kResumeFromSuspend);
    m_reportedSuspended = m_suspended;
  }
  return 0;
}
