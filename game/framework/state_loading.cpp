// StateLoading: loading a race world through the batches and the race-start barrier, and the
// way back to the front end.
#include "game_application_states.h"
#include "game_audio_events.h"

#include "base/core/kt_log.h"
#include "entrants_system.h"
#include "game_module.h"
#include "game_services.h"
#include "multiplayer_manager_system.h"
#include "network/network_messaging.h"
#include "network/race_start_barrier.h"
#include "livery_load_steps.h"
#include "trio_load_steps.h"
#include "placement_load_steps.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_new_model_manager.h"
#include "world/render/kt_renderer_module.h"

namespace {
// Drives a numbered step machine, polled from update, that swaps front-end data for race data and
// back. The flow mode picks the start in enter: 1 to load a race, 20 for the next cup race, 12 for
// the way out. Steps 1 to 11 belong to stepLoad and 12 to 19 to stepUnload; both paths end at the
// race-start barrier and then wait for loading to complete, after which update returns a code
// chosen by the mode. The global pointer lets the static query reach the latest instance.
StateLoading* g_loading = nullptr;
// The batch that loads after the world: the placement files.
constexpr int32_t kPlacementBatch = 9;
// The batch of the race's liveries, filled by the kart spawner beside the kart assets (batch 5).
constexpr int32_t kLiveryBatch = 6;

// Whether the renderer still has new models to draw once before the race may start.
bool rendererHasPrewarmWork(GameModule* game) {
  // A null link in the chain counts as no work, so step 10 is not held up when there is no
  // renderer.
  KtRendererModule* module = game != nullptr ? game->getKtRendererModule() : nullptr;
  KtRenderer* renderer = module != nullptr ? module->getRenderer() : nullptr;
  KtRnNewModelManager* models = renderer != nullptr ? renderer->getModelManager() : nullptr;
  return models != nullptr && models->hasPrewarmWork();
}

bool isUnloadMode(int32_t mode) {
  return mode == UiFlow::kToFrontEnd || mode == 4 || mode == UiFlow::kAbandoned ||
         mode == UiFlow::kQuit;
}
} // namespace

StateLoading::StateLoading() : GameFlowState("StateLoading") { g_loading = this; }

StateLoading::~StateLoading() {
  if (m_handlerAdded)
    UiEvents::removeHandler("loading_complete", UiEvents::Handler::fromMember(this, &StateLoading::onLoadingComplete));
  // Cleared only while it still points here: a StateLoading constructed later has already put
  // itself in g_loading and must stay reachable.
  if (g_loading == this) g_loading = nullptr;
}

bool StateLoading::isWaitingForLoadingComplete() { return g_loading != nullptr && g_loading->m_step == kWaitForLoadingComplete; }

void StateLoading::setStep(int32_t step) {
  if (step != m_step) KtLog::outputArgs("GAME", "StateLoading: step %d\n", step);
  m_step = step;
}

int32_t StateLoading::enter(double) {
  UiFlow::instance().setPhase(UiFlow::kLoading);
  const int32_t mode = UiFlow::instance().flowMode;
  if (mode == UiFlow::kLoadRace) {
    post("WORLD_LOAD_BEGIN");
    KtLog::outputArgs("GAME", "StateLoading: loading hint marked\n");
    setStep(1);
  } else if (mode == UiFlow::kNextCupRace) {
    post("WORLD_UNLOAD_BEGIN");
    // The world stays; the next race meets at the barrier, then waits for the loading page.
    setStep(20);
  } else {
    post("WORLD_UNLOAD_BEGIN");
    setStep(12);
  }
  if (!m_handlerAdded) {
    UiEvents::addHandler("loading_complete", UiEvents::Handler::fromMember(this, &StateLoading::onLoadingComplete));
    m_handlerAdded = true;
  }
  return 1;
}

int32_t StateLoading::update(double) {
  if (m_step == kLoadingComplete) {
    // The mode is read now, not remembered from enter, because a failed world or barrier sets
    // kAbandoned on the way: a race load that lost its barrier returns 2 here instead of 1.
    const int32_t mode = UiFlow::instance().flowMode;
    if (isUnloadMode(mode)) return 2;
    if (mode == UiFlow::kLoadRace || mode == UiFlow::kNextCupRace) return 1;
    return 0;
  }
  // The world is still loaded, so steps 1 to 9 are passed over. Step 20 becomes 10, which lies
  // within 1 to 11, so stepLoad runs in this same update.
  if (m_step == 20) {
    post("RACE_FLOW_INITIALISE");
    setStep(10);
  }
  if (m_step >= 1 && m_step <= 11) stepLoad();
  else if (m_step >= 12 && m_step <= 19) stepUnload();
  return 0;
}

void StateLoading::waitAtBarrier() {
  RaceStartBarrier* gate = barrier();
  // Polled by steps 11 and 19. Without a barrier the step moves on at once; while the barrier is
  // neither released nor failed, nothing changes and the next update asks again.
  if (gate == nullptr || gate->isReleased()) {
    setStep(kWaitForLoadingComplete);
  } else if (gate->hasFailed()) {
    KtLog::outputArgs("GAME", "StateLoading: the barrier failed, disconnecting\n");
    UiFlow::instance().setFlowMode(UiFlow::kAbandoned);
    setStep(kWaitForLoadingComplete);
  }
}

void StateLoading::stepLoad() {
  FileGroupSystem* groups = m_game->getFileGroupSystem();
  if (groups == nullptr) return;
  switch (m_step) {
    case 1: setStep(2); break;
    case 2:  // entrants lose the karts of the previous race; the placement files join their batch
      if (PlacementLoadSteps* placement = placementLoadStepsOf(m_game->getWorldObjectPlacementSystem()))
        (void)placement->prepareLoad(groups, kPlacementBatch);
      setStep(3);
      break;
    case 3:
      // A batch 2 that is already unloaded passes in one update. Otherwise the step repeats until
      // the unload is done, so the race world in batch 7 is not requested while batch 2 is still
      // loaded.
      if (groups->isLoaded(2)) groups->unloadBatch(2);
      if (groups->isUnloaded(2)) setStep(5);
      break;
    case 5:
      // Must come before the plain unloaded test: a failed batch also reads as unloaded and would
      // be requested again on every update. Step 12 then unloads what had come in and leads back
      // to batch 2.
      if (groups->isUnloaded(7) && groups->hasFailed(7)) {
        KtLog::outputArgs("GAME", "StateLoading: the race world failed to load\n");
        UiFlow::instance().setFlowMode(UiFlow::kAbandoned);
        setStep(12);
      } else if (groups->isUnloaded(7)) {
        groups->loadBatch(7);
        GameAudioEvents::setFrontendMode(false);
      } else if (groups->isLoaded(7)) {
        TrioLoadSteps* trios = trioLoadStepsOf(m_game->getTrioAssetSystem());
        // loadTrioAssets is what fills the batch, so emptiness is tested before the call and again
        // after it. Leaving for step 6 at once keeps the request from being repeated.
        if (trios != nullptr && groups->isEmpty(TrioLoadSteps::kBatch) && trios->loadTrioAssets() != 0 && !groups->isEmpty(TrioLoadSteps::kBatch))
          groups->loadBatch(TrioLoadSteps::kBatch);
        setStep(6);
      }
      break;
    case 6:  // the players' trio groups, asked for once as the world came in
      if (groups->isEmpty(TrioLoadSteps::kBatch) || groups->isLoaded(TrioLoadSteps::kBatch)) {
        setStep(7);
      } else if (groups->isUnloaded(TrioLoadSteps::kBatch) && groups->hasFailed(TrioLoadSteps::kBatch)) {
        // the karts show their shared assets instead
        KtLog::outputArgs("GAME", "StateLoading: the trio groups failed to load\n");
        setStep(7);
      }
      break;
    case 7:
      if (groups->isUnloaded(5)) groups->loadBatch(5);
      // If the batch is still empty after the preload call, no load is started and the condition
      // below waits for batch 5 alone.
      if (groups->isEmpty(kLiveryBatch)) {
        if (LiveryLoadSteps* liveries = liveryLoadStepsOf(m_game->getKartSpawnSystem()))
          (void)liveries->preloadLiveryAssets(groups, kLiveryBatch);
        if (!groups->isEmpty(kLiveryBatch)) groups->loadBatch(kLiveryBatch);
      }
      if (groups->isLoaded(5) && (groups->isEmpty(kLiveryBatch) || groups->isLoaded(kLiveryBatch))) setStep(8);
      break;
    case 8:
      if (groups->isEmpty(9)) setStep(9);
      else if (groups->isUnloaded(9)) groups->loadBatch(9);
      else if (groups->isLoaded(9)) setStep(9);
      break;
    case 9:
      if (PlacementLoadSteps* placement = placementLoadStepsOf(m_game->getWorldObjectPlacementSystem())) {
        placement->loadPlacements();
        placement->releaseFiles();
      }
      post("WORLD_LOAD_END");
      post("RACE_FLOW_INITIALISE");
      setStep(10);
      break;
    case 10:
      // Staying on this step delays the arrival until the prewarm draws are done, so the barrier
      // does not count this device as ready too early. Moving on to 11 makes it arrive once.
      if (rendererHasPrewarmWork(m_game)) break;
      if (RaceStartBarrier* gate = barrier()) gate->arrive();
      setStep(11);
      break;
    case 11: waitAtBarrier(); break;
    default: break;
  }
}

void StateLoading::stepUnload() {
  FileGroupSystem* groups = m_game->getFileGroupSystem();
  if (groups == nullptr) return;
  switch (m_step) {
    case 12:
      // Karts and liveries go first, then placements, trios and the world. The livery assets are
      // released once their batch is empty or unloaded, so they are not taken away under a loaded
      // batch.
      if (groups->isLoaded(5)) groups->unloadBatch(5);
      if (groups->isLoaded(kLiveryBatch) && !groups->isEmpty(kLiveryBatch)) groups->unloadBatch(kLiveryBatch);
      if (groups->isUnloaded(5) && (groups->isEmpty(kLiveryBatch) || groups->isUnloaded(kLiveryBatch))) {
        if (LiveryLoadSteps* liveries = liveryLoadStepsOf(m_game->getKartSpawnSystem()))
          liveries->releaseLiveryAssets(groups, kLiveryBatch);
        setStep(13);
      }
      break;
    case 13:
      if (groups->isLoaded(9) && !groups->isEmpty(9)) groups->unloadBatch(9);
      if (groups->isEmpty(9) || groups->isUnloaded(9)) setStep(14);
      break;
    case 14:
      if (groups->isLoaded(TrioLoadSteps::kBatch) && !groups->isEmpty(TrioLoadSteps::kBatch)) groups->unloadBatch(TrioLoadSteps::kBatch);
      if (groups->isEmpty(TrioLoadSteps::kBatch) || groups->isUnloaded(TrioLoadSteps::kBatch)) {
        if (TrioLoadSteps* trios = trioLoadStepsOf(m_game->getTrioAssetSystem())) trios->releaseTrioAssets();
        setStep(15);
      }
      break;
    case 15:
      if (groups->isLoaded(7)) groups->unloadBatch(7);
      // The mirror of step 3: batch 2 is not requested until the world is unloaded.
      if (groups->isUnloaded(7)) setStep(17);
      break;
    case 17:
      if (groups->isUnloaded(2)) {
        groups->loadBatch(2);
        GameAudioEvents::setFrontendMode(true);
      }
      if (groups->isLoaded(2)) setStep(18);
      break;
    case 18:
      if (MultiplayerManagerSystem* multiplayer = m_game->getMultiplayerManagerSystem()) (void)multiplayer->resetToSingleView();
      if (UiFlow::instance().flowMode != UiFlow::kNextCupRace) {
        if (EntrantsSystem* entrants = EntrantsSystem::get()) entrants->removeAllEntrants();
        else RaceEntrants::get().removeAllEntrants();
      }
      if (RaceStartBarrier* gate = barrier()) gate->arrive();
      setStep(19);
      break;
    case 19: waitAtBarrier(); break;
    default: break;
  }
}

int32_t StateLoading::exit(double) {
  if (m_handlerAdded)
    UiEvents::removeHandler("loading_complete", UiEvents::Handler::fromMember(this, &StateLoading::onLoadingComplete));
  // Lets a later enter add the handler again and stops the destructor from removing it a second
  // time.
  m_handlerAdded = false;
  const int32_t mode = UiFlow::instance().flowMode;
  // A next cup race has its own mode and skips the layout, and so does a load that was abandoned,
  // since its mode is no longer kLoadRace.
  if (mode == UiFlow::kLoadRace) {
    if (MultiplayerManagerSystem* multiplayer = m_game->getMultiplayerManagerSystem())
      multiplayer->applyViewportLayout(false);
  }
  return 1;
}
