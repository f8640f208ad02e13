// "mp_game": revealing the race and starting its tutorials.
#include "frontend/mp_game.h"

#include "base/core/kt_log.h"
#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page_manager.h"

MENU_PAGE_DEFINE_TYPE(MP_Game);

namespace {
GamePageServices* g_gamePageServices = nullptr;
} // namespace

void GamePageServices::set(GamePageServices* services) { g_gamePageServices = services; }

GamePageServices& GamePageServices::get() { return g_gamePageServices != nullptr ? *g_gamePageServices : game(); }

MP_Game::MP_Game(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {}

void MP_Game::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  m_revealDelay = kRevealDelay;
  m_startFirstEventTutorial = GamePageServices::get().isFirstEventTutorialPending() ? 1 : 0;
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideHelpButtons();
  overlays.hideOverlay(OverlayPageManager::kCurrency);
}

void MP_Game::reveal() {
  GamePageServices& services = GamePageServices::get();
  menu_pages::postFade(0.5f, 0, 0, 0.1f);  // the race becomes visible
  KtLog::outputArgs("GAME", "mp_game: race revealed\n");
  if (m_startFirstEventTutorial != 0) {
    services.beginFirstEventTutorial();
    m_startFirstEventTutorial = 0;
    return;
  }
  if (!services.isControlsPromptDue()) return;
  if (services.skipsControlsSelection()) services.markControlsPromptDone();
  else MenuPageHistory::instance().showInGameTutorial(kControlsTutorial);
}

void MP_Game::update(float dt) {
  MenuPage::update(dt);
  if (getState() != kActive) return;
  GamePageServices& services = GamePageServices::get();
  if (m_revealDelay > 0.0f && services.isViewportCameraActive()) {
    m_revealDelay -= dt;
    if (m_revealDelay < 0.0f) reveal();
  }
  // A daily challenge that can no longer count stops on the pause page. (Pausing it for the
  // race-flow states of a race on the grid or running would stop every challenge at once.)
  if (services.isChallengeRace() && services.isChallengeUnavailable()) {
    MenuPageHistory& pages = MenuPageHistory::instance();
    if (!pages.isPageChangePending()) (void)pages.pushPage(MenuPageHistory::kPause, 0);
  }
}
