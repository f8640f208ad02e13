// The player-services view and the terms link, through the platform's dialogs.
#include "game_center_achievements.h"

#include "platform/host/kt_host_dialogs.h"

#include <memory>

namespace {
std::unique_ptr<GameCenterAchievements> g_heldAchievementsView;
} // namespace

void GameCenterAchievements::showNew() {
  // Assigned before show, so current() already gives the new view during the call; the one held
  // before is destroyed here.
  g_heldAchievementsView = std::make_unique<GameCenterAchievements>();
  g_heldAchievementsView->show();
}

GameCenterAchievements* GameCenterAchievements::current() { return g_heldAchievementsView.get(); }

GameCenterAchievements::GameCenterAchievements() = default;

void GameCenterAchievements::show() {
  if (KtHostDialogs* dialogs = KtHostDialogs::standard()) dialogs->showPlayerServicesView(kAchievementsView);
  m_presented = true;
}

// Only the flag changes: the object stays held, and current() still returns it after the view has
// closed.
void GameCenterAchievements::gameCenterViewControllerDidFinish() { m_presented = false; }

void TermsOfUse::open() {
  // Without platform dialogs the request is dropped silently.
  if (KtHostDialogs* dialogs = KtHostDialogs::standard()) dialogs->openUrl(kUrl);
}
