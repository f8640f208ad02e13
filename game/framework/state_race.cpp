// StateRace: the start behind the barrier, the running race with its pause, the fade out and
// the way back to loading.
#include "game_application_states.h"
#include "game_audio_events.h"

#include "base/app/kt_app_messages.h"
#include "base/core/kt_log.h"
#include "base/messaging/kt_message_queue.h"
#include "game_module.h"
#include "environment_load_steps.h"
#include "game_services.h"
#include "game_stand_in_systems.h"
#include "network/network_messaging.h"
#include "network/race_start_barrier.h"
#include "overlay_queries.h"
#include "race_flow_queries.h"

// Walks one race through numbered steps, one runStep per update: set up and arrive (1), wait for
// the barrier (2), run (3), let a fade finish (4), tear down (5), then go back to the loading page
// until update returns 1 at step 11. Pause wishes are kept apart from the pause itself: update
// compares m_pauseRequested and m_forcedPause with m_paused and calls applyPause on a difference.
// The flow mode carries the outcome over to StateLoading.
void StateRace::setStep(int32_t step) {
  if (step != m_step) KtLog::outputArgs("GAME", "StateRace: step %d\n", step);
  m_step = step;
}

int32_t StateRace::enter(double) {
  setStep(1);
  m_paused = m_pauseRequested = m_forcedPause = 0;
  UiFlow::instance().setPhase(UiFlow::kRace);
  // Doubles as "no outcome yet": step 5 replaces this value but leaves kQuit or kAbandoned alone.
  UiFlow::instance().setFlowMode(UiFlow::kRaceRunning);
  if (!m_handlersAdded) {
    UiEvents::addHandler("RacePause", UiEvents::Handler::fromMember(this, &StateRace::onRacePause));
    UiEvents::addHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &StateRace::onRaceUnpause));
    UiEvents::addHandler("PostRaceFinished", UiEvents::Handler::fromMember(this, &StateRace::onPostRaceFinished));
    UiEvents::addHandler("RaceQuit", UiEvents::Handler::fromMember(this, &StateRace::onRaceQuit));
    m_handlersAdded = true;
  }
  return 1;
}

int32_t StateRace::exit(double) {
  UiFlow::instance().endResults();
  if (m_handlersAdded) {
    UiEvents::removeHandler("RacePause", UiEvents::Handler::fromMember(this, &StateRace::onRacePause));
    UiEvents::removeHandler("RaceUnpause", UiEvents::Handler::fromMember(this, &StateRace::onRaceUnpause));
    UiEvents::removeHandler("PostRaceFinished", UiEvents::Handler::fromMember(this, &StateRace::onPostRaceFinished));
    UiEvents::removeHandler("RaceQuit", UiEvents::Handler::fromMember(this, &StateRace::onRaceQuit));
    m_handlersAdded = false;
  }
  return 1;
}

void StateRace::onPostRaceFinished() {
  KtLog::outputArgs("GAME", "UiAutomation: Event finished\n");
  // The flow mode stays as it is, so after a normal finish step 5 chooses between the next cup
  // race and the front end.
  setStep(4);
}

void StateRace::onRaceQuit() {
  // Only a running race can be quit; at the barrier the request is ignored.
  if (m_step != 3) return;
  post("RACE_FLOW_QUIT");
  KtLog::outputArgs("GAME", "StateRace: race scores reset, networking stopped\n");
  UiFlow::instance().setFlowMode(UiFlow::kQuit);
  KtLog::outputArgs("GAME", "UiAutomation: Quit event\n");
  setStep(4);
}

void StateRace::applyPause(bool pause) {
  const bool session = NetworkMessaging::get().isSessionActive();
  RaceFlowRequests& race = RaceFlowRequests::get();
  m_paused = pause ? 1 : 0;
  if (session) {
    // The race goes on for the other devices: only the local players stop driving.
    race.localInputEnabled = !pause;
  } else {
    race.paused = pause;
    if (!pause) ++race.inputRearms;
    KtLog::outputArgs("GAME", "StateRace: contexts %s, frame time %s\n", pause ? "PAUSED" : "INGAME",
                      pause ? "paused" : "running");
    // The application owns the frame time: without this the game clock runs on behind the page.
    if (KtErrorCode code = ktPostTo("application_object", KtPauseMessage(pause ? 1 : 0)))
      KtLog::outputArgs("GAME", "StateRace: pause message not delivered (%d)\n", static_cast<int>(code));
  }
  GameAudioEvents::play(pause ? GameAudioEvents::kPause : GameAudioEvents::kResume);
}

void StateRace::runRaceStep() {
  UiFlow& flow = UiFlow::instance();
  StateSuspendController* suspend = m_game->getStateSuspendController();
  const bool session = NetworkMessaging::get().isSessionActive();
  // Worked out anew on each run of step 3, so the forced pause falls away once the controller is
  // no longer suspended. Later steps leave the last value standing.
  m_forcedPause = 0;
  if (!flow.isPauseDisabled() && suspend != nullptr && suspend->isSuspended()) {
    m_forcedPause = 1;
    // During a session the forced pause still counts, but applyPause then stops just the local
    // input, so no pause page is pushed.
    MenuPageHistory& pages = MenuPageHistory::instance();
    // a move already queued (a tutorial, the results) goes first: no pause page over it
    if (!session && RaceFlowRequests::get().raceRunning && pages.getCurrentPageIndex() == MenuPageHistory::kGame &&
        pages.getCurrentPageState() == MenuPageHistory::kActive && !pages.isPageChangePending())
      pages.pushPage(MenuPageHistory::kPause);
  }
  // The local peer is no longer in its own session. Setting kAbandoned makes the test below leave
  // step 3 in the same update, so the disconnect is posted once.
  if (session && !NetworkMessaging::get().session().hasPeer(NetworkMessaging::get().session().localPeer)) {
    flow.setFlowMode(UiFlow::kAbandoned);
    post("RACE_FLOW_DISCONNECT");
  }
  SaveSystem* saves = SaveSystem::get();
  // A blocked save ends the race too, but without touching the mode, so step 5 still picks the
  // destination.
  if (flow.flowMode == UiFlow::kAbandoned || (saves != nullptr && saves->isBlocked())) {
    setStep(4);
    // back to the race page, closing a pause or tutorial page
    MenuPageHistory& pages = MenuPageHistory::instance();
    if (pages.getCurrentPageIndex() != MenuPageHistory::kGame && pages.isInHistory(MenuPageHistory::kGame))
      (void)pages.popPage(MenuPageHistory::kGame, 1, 1);
  }
}

// Does nothing for a system without load steps. The far clip settings are looked up by the current
// race's track name, which must therefore be set before step 1 runs.
void prepareRaceEnvironment(GameSubsystem* system) {
  EnvironmentLoadSteps* environment = environmentLoadStepsOf(system);
  if (environment == nullptr) return;
  environment->onRenderLoad();
  environment->readFarClipSettings(CurrentRaceSettings::getCurrent().trackName);
}

void StateRace::runStep() {
  UiFlow& flow = UiFlow::instance();
  RaceStartBarrier* gate = barrier();
  switch (m_step) {
    case 1:
      KtLog::outputArgs("GAME", "StateRace: race environment set up\n");
      prepareRaceEnvironment(m_game->getEnvironmentSystem());
      // Arriving after the set-up keeps the barrier from counting this device before its
      // environment is prepared.
      if (gate != nullptr) gate->arrive();
      setStep(2);
      break;
    case 2:
      // Failure is tested before release, so a barrier that reports both abandons the race. Going
      // straight to step 4 leaves raceRunning unset.
      if (gate != nullptr && gate->hasFailed()) {
        flow.setFlowMode(UiFlow::kAbandoned);
        setStep(4);
      } else if (gate == nullptr || gate->isReleased()) {
        ++RaceFlowRequests::get().enterRequests;
        RaceFlowRequests::get().raceRunning = true;
        // The race flow walks the race from here (a client waits for the host's orders).
        if (RaceFlowQueries* raceFlow = RaceFlowQueries::get()) raceFlow->requestRestartAsHost();
        KtLog::outputArgs("GAME", "StateRace: race flow entered\n");
        setStep(3);
      }
      break;
    case 3: runRaceStep(); break;
    case 4: {
      // A fade already running is let finish before the race environment goes.
      const OverlayQueries* overlays = OverlayQueries::get();
      // At a progress of 0.4 the step repeats, at 1.0 it moves on. Without an overlay system there
      // is no fade to wait for.
      if (overlays == nullptr || overlays->getFadeProgress() >= 1.0f) setStep(5);
      break;
    }
    case 5:
      RaceFlowRequests::get().raceRunning = false;
      // Example: a finished race still has kRaceRunning; with cupRaceLeft set it becomes
      // kNextCupRace and StateLoading starts at step 20, otherwise kToFrontEnd starts it at 12. A
      // race that was quit keeps kQuit.
      if (flow.flowMode == UiFlow::kRaceRunning)
        flow.setFlowMode(RaceFlowRequests::get().cupRaceLeft ? UiFlow::kNextCupRace : UiFlow::kToFrontEnd);
      if (SaveSystem* saves = SaveSystem::get(); saves != nullptr && !saves->isBlocked()) saves->save();
      m_game->uninitialiseRaceFlow();
      // the results' waiting screen and their backing end with the race
      if (OverlayQueries* overlays = OverlayQueries::get()) {
        overlays->hideOverlay(OverlayQueries::kResultsWaiting);
        overlays->hideOverlay(OverlayQueries::kBackingFade);
      }
      KtLog::outputArgs("GAME", "StateRace: race environment left\n");
      setStep(6);
      break;
    case 6: setStep(9); break;
    case 9: setStep(10); break;  // skid marks cleared
    case 10:
      if (MenuPageHistory& pages = MenuPageHistory::instance();
          pages.getCurrentPageIndex() != MenuPageHistory::kLoading && pages.isInHistory(MenuPageHistory::kLoading))
        (void)pages.popPage(MenuPageHistory::kLoading);
      setStep(11);
      break;
    default: break;
  }
}

int32_t StateRace::update(double) {
  // Updated first, so the pause decision below works with this update's suspend state.
  if (StateSuspendController* suspend = m_game->getStateSuspendController()) (void)suspend->update(0.0f);
  if (m_step == 11) {
    StateSuspendController* suspend = m_game->getStateSuspendController();
    if (suspend != nullptr && suspend->isSuspended()) return 0;
    // Step 11 returns before the comparison at the end, so a pause still in force is lifted here;
    // otherwise the paused race or the disabled input would outlast this state.
    if (m_paused) applyPause(false);
    return 1;
  }
  runStep();
  const bool wanted = m_pauseRequested != 0 || m_forcedPause != 0;
  if (wanted != (m_paused != 0)) applyPause(wanted);
  return 0;
}
