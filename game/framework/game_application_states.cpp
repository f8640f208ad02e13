// The shared part of the application states, the boot and the front end.
#include "game_application_states.h"

#include "analytics_events.h"
#include "base/core/kt_log.h"
#include "base/module/kt_module_system.h"
#include "dialogs/low_end_device_warning.h"
#include "game_module.h"
#include "game_services.h"
#include "game_stand_in_systems.h"
#include "network/net_race_coordinator.h"
#include "network/network_messaging.h"
#include "online/sign_in_game_centre.h"
#include "overlay_queries.h"
#include "platform/ios/vyr_view_controller.h"
#include "players_system.h"

// The type is checked before the static_cast, so m_game is only set to a real GameModule. On
// failure it keeps its earlier value, which is why the helpers below test it for null.
KtErrorCode GameFlowState::resolveModules(KtModuleSystem* system) {
  KtModule* game = system != nullptr ? system->findModule("Game") : nullptr;
  KT_FAIL_IF(game == nullptr || !KtObjectTypeInfo::isA(game->getType(), &GameModule::s_typeInfo), KtErr::kInvalid,
             "%s: no game module", getName().c_str());
  m_game = static_cast<GameModule*>(game);
  return 0;
}

// Sends an event that has a name but no payload, hence the size of the bare MessageRecord. Without
// a game or a bus the event is silently dropped.
void GameFlowState::post(const char* event) {
  MessageSystem* bus = m_game != nullptr ? m_game->getMessageSystem() : nullptr;
  if (bus == nullptr) return;
  MessageRecord record;
  bus->post(&record, event, sizeof(MessageRecord));
}

RaceStartBarrier* GameFlowState::barrier() const {
  NetRaceCoordinator* coordinator = m_game != nullptr ? m_game->getNetRaceCoordinator() : nullptr;
  return coordinator != nullptr ? coordinator->getBarrier() : nullptr;
}

StateBoot::StateBoot()
    : GameFlowState("StateBoot"), m_saveLoaded(MessageDelegate::Callback::fromMember(this, &StateBoot::onSaveLoaded)) {}

// Unsubscribes first so that one finished load leads to one sign-in request, and later saves
// loading do not ask again.
void StateBoot::onSaveLoaded(MessageRecord*) {
  if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_saveLoaded.hash, &m_saveLoaded);
  if (SignInGameCentre* signIn = SignInGameCentre::get()) signIn->requestSignIn();
}

int32_t StateBoot::enter(double) {
  // A device below the minimum stays here: the warning has no button (it is raised once).
  if (!LowSpecWarning::check()) return 0;
  UiFlow::instance().setPhase(UiFlow::kBoot);
  ktApplicationClearSplashScreen();  // the game draws from here on
  // The profile needs its owner before anything reads or saves it (until the boot page makes it).
  PlayersSystem* players = m_game != nullptr ? m_game->getPlayersSystem() : nullptr;
  // The save is loaded only when this call has just created the lead player. Entering again with a
  // lead player present skips both the creation and the load.
  if (players != nullptr && players->getLeadPlayer() == nullptr && players->createLeadPlayer() != nullptr) {
    // its saved profile comes back as the boot goes on (the setup state waits for the load)
    if (SaveSystem* saves = SaveSystem::get()) {
      MessageSystem* bus = MessageSystem::get();
      // A non-zero hash means the delegate is already subscribed, so it is not added twice. The
      // subscription comes before load() so that a load finishing at once is still heard. If it
      // fails, the save is loaded all the same.
      if (bus != nullptr && m_saveLoaded.hash == 0 && bus->subscribe("SaveLoadingFinished", &m_saveLoaded) != 0)
        KtLog::outputArgs("GAME", "StateBoot: cannot hear SaveLoadingFinished; no Game Center sign-in at boot\n");
      saves->load();
    }
  }
  if (!m_handlerAdded) {
    UiEvents::addHandler("BootComplete", UiEvents::Handler::fromMember(this, &StateBoot::onBootComplete));
    m_handlerAdded = true;
  }
  // Must be set before the group is requested: showBootPage ignores calls in any other progress,
  // so a callback arriving during the request would be lost.
  m_progress = kLoadingUi;
  KtUIModule* ui = m_game != nullptr ? m_game->getKtUIModule() : nullptr;
  // A missing UI module is turned into an error code, so it takes the same way out as a refused
  // group.
  const KtErrorCode code =
      ui != nullptr ? ui->loadAssetGroup("ui_functional", KtUIGroupCallback::fromMember(this, &StateBoot::onUiGroupLoaded))
                    : KtError::setLast(KtErr::kMissingObject);
  // A refused group never calls back: the boot would wait for ever, so it goes on without it.
  if (code != 0) {
    KtLog::outputArgs("GAME", "StateBoot: UI group ui_functional refused (%s), booting without it\n", KtError::name(code));
    showBootPage();
  }
  return 1;
}

// A group that failed to load still leads to the boot page; the code only changes the log line.
void StateBoot::onUiGroupLoaded(KtErrorCode code, const char* group) {
  KtLog::outputArgs("GAME", "StateBoot: UI group %s %s\n", group, code == 0 ? "loaded" : KtError::name(code));
  showBootPage();
}

void StateBoot::showBootPage() {
  if (m_progress != kLoadingUi) return;  // a late callback after the state was left
  // Moving on before the page is pushed makes a second call return early, so the boot page is
  // pushed once per entry.
  m_progress = kBootPageShown;
  // the fade and the shared transitions serve every page from the boot page on
  if (OverlayQueries* overlays = OverlayQueries::get()) overlays->showBaseOverlays();
  MenuPageHistory::instance().pushPage(MenuPageHistory::kBoot);
}

int32_t StateBoot::exit(double) {
  if (m_handlerAdded) UiEvents::removeHandler("BootComplete", UiEvents::Handler::fromMember(this, &StateBoot::onBootComplete));
  m_handlerAdded = false;
  // Back to idle, so that a group callback arriving after the exit no longer opens the boot page.
  m_progress = kIdle;
  return 1;
}

void StateSetup::setStep(int32_t step) {
  if (step != m_step) KtLog::outputArgs("GAME", "StateSetup: step %d\n", step);
  m_step = step;
}

int32_t StateSetup::enter(double) {
  UiFlow::instance().setPhase(UiFlow::kFrontEnd);
  // Entry starts at step 2. Step 1 is reached only from there, after a blocked save has been
  // reloaded.
  setStep(2);
  FileGroupSystem* groups = m_game != nullptr ? m_game->getFileGroupSystem() : nullptr;
  // Drops a failure left on batch 7 by an earlier load; step 5 does so again just before the next
  // one.
  if (groups != nullptr) groups->clearFailed(7);
  if (EntrantsSystem* entrants = EntrantsSystem::get()) entrants->onEnterFrontend();
  else RaceEntrants::get().onEnterFrontend();
  StateSuspendController* suspend = m_game != nullptr ? m_game->getStateSuspendController() : nullptr;
  if (suspend != nullptr) suspend->arm();
  post("ENTER_FRONTEND");
  Player* lead = PlayersSystem::findLocalPlayer(0);
  // The first entry reports the end of the boot flow, and later ones report a return to the front
  // end. The flag is never reset here, so leaving the state does not repeat the first set.
  if (!m_frontEndSeen) {
    AnalyticsSystem::postTrigger(0);  // the boot flow reached the front end
    AnalyticsEvents::reportTutorialStep(lead, AnalyticsEvents::kStartApp);
    AnalyticsEvents::logProgressSnapshot(lead);
    m_frontEndSeen = true;
  } else {
    (void)AnalyticsEvents::reportReturnToFrontEnd(lead);
  }
  return 1;
}

// Moves at most one step per call and returns 1 only from step 7. A race start runs 2, 3, 5, 6, 7,
// so with nothing to wait for the fifth call finishes the state.
int32_t StateSetup::update(double) {
  MenuPageHistory& pages = MenuPageHistory::instance();
  SaveSystem* saves = SaveSystem::get();
  switch (m_step) {
    case 1:
      // Holds while the save is loading or has failed. Step 2 then tests isBlocked() again and may
      // start another reload.
      if (saves == nullptr || (!saves->isLoading() && !saves->hasFailed())) setStep(2);
      return 0;
    case 2:
      // Tested before the blocked save, so a requested race takes precedence over a reload.
      if (UiFlow::instance().flowMode == UiFlow::kLoadRace) {
        setStep(3);
      } else if (saves != nullptr && saves->isBlocked()) {
        // The reload happens only with the main menu as the current page. From a page above it,
        // the history is first popped back to the menu, and a later call reloads.
        if (pages.getCurrentPageIndex() == MenuPageHistory::kFrontEndMainMenu) {
          KtLog::outputArgs("GAME", "StateSetup: saving blocked, reloading the save\n");
          saves->load();
          setStep(1);
        } else if (!pages.isPageChangePending() && pages.isInHistory(MenuPageHistory::kFrontEndMainMenu)) {
          (void)pages.popPage(MenuPageHistory::kFrontEndMainMenu);
        }
      }
      return 0;
    case 3:
      setStep(5);
      return 0;
    case 5:
      if (FileGroupSystem* groups = m_game->getFileGroupSystem()) groups->clearFailed(7);
      setStep(6);
      return 0;
    case 6:
      // Waits until the loading page is the current one, so the front end is not left while
      // another page is showing.
      if (pages.getCurrentPageIndex() == MenuPageHistory::kLoading) setStep(7);
      return 0;
    case 7: {
      StateSuspendController* suspend = m_game->getStateSuspendController();
      // Checked before the entrants are told, so they hear of the leave only in the call that
      // finishes the state.
      if (suspend != nullptr && suspend->isSuspended()) return 0;
      if (EntrantsSystem* entrants = EntrantsSystem::get()) entrants->onLeaveFrontend();
      else RaceEntrants::get().onLeaveFrontend();
      return 1;
    }
    default:
      return 0;
  }
}
