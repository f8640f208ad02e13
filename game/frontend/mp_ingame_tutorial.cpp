// The in-game tutorial page: each tutorial's picture or HUD hint, and when the page leaves it.
#include "frontend/mp_ingame_tutorial.h"

#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "ui/system/ui_system.h"

#include <cmath>

// Shows one of thirteen in-race tutorials and pops itself once the player has dealt with it.
// activate takes the tutorial number from the manager and puts up its picture or HUD hint; update
// asks leaveWanted on each active step until it agrees, and leave then reports the step and pops
// the page. deactivate lets the race run on. What lies outside the menus is reached through
// InGameTutorialServices, which set can replace.
MENU_PAGE_DEFINE_TYPE(MP_InGame_Tutorial);

namespace {
InGameTutorialServices* g_tutorialServices = nullptr;

// Per tutorial: its picture (-1 none), analytics step and trigger on showing (0 none).
struct TutorialEntry {
  int32_t image, step, trigger;
};
// Indexed by tutorial number, so the row order is fixed: row 5 is {12, 4, 31}, which shows image
// 12, advances to step 4 and posts trigger 31. Rows 3 and 4 have no image because they point at
// the HUD instead.
constexpr TutorialEntry kTutorialEntries[MP_InGame_Tutorial::kTutorials] = {
    {0, 0, 0},  {1, 1, 2},  {2, 2, 4},  {-1, 3, 6}, {-1, 6, 9}, {12, 4, 31}, {3, 0, 0},
    {4, 0, 0},  {5, 0, 0},  {6, 0, 0},  {7, 0, 0},  {8, 0, 0},  {9, 0, 0}};
constexpr int32_t kBoostHint = 3, kPowerupHint = 4;

bool menuAction(int32_t action) {
  UiSystem* ui = UiSystem::instance();
  return ui != nullptr && ui->getInput().isActionTriggered(action, -1);
}
} // namespace

InGameTutorialServices& InGameTutorialServices::get() { return g_tutorialServices != nullptr ? *g_tutorialServices : game(); }

void InGameTutorialServices::set(InGameTutorialServices* services) { g_tutorialServices = services; }

void MP_InGame_Tutorial::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  m_tutorial = getManager() != nullptr ? getManager()->getTutorialId() : kTutorials;
  m_time = 0.0f, m_left = false, m_imageClosed = false;
  if (m_tutorial < 0 || m_tutorial >= kTutorials) {
    // 13 is one past the table; update stops on it before leaveWanted or leave can index
    // kTutorialEntries.
    m_tutorial = kTutorials;  // nothing to show
    return;
  }
  menu_pages::fireUiEvent("RacePause");
  InGameTutorialServices& services = InGameTutorialServices::get();
  const TutorialEntry& entry = kTutorialEntries[m_tutorial];
  if (entry.image >= 0) services.showImage(entry.image);
  if (m_tutorial == kBoostHint || m_tutorial == kPowerupHint) services.pointAtHud(m_tutorial, true);
  if (m_tutorial == kPowerupHint) services.setPowerupStage(1);
  if (entry.step != 0) services.advanceTutorialStep(entry.step);
  if (entry.trigger != 0) services.postTrigger(entry.trigger, 0);
  if (m_tutorial == 5) m_startTime = services.nowMilliseconds();
}

bool MP_InGame_Tutorial::leaveWanted(float dt) {
  InGameTutorialServices& services = InGameTutorialServices::get();
  m_time += dt;
  if (m_tutorial == kBoostHint) return services.touchedHud(kBoostHint) || menuAction(kMenuBack);
  if (m_tutorial == kPowerupHint) {
    if (!services.touchedHud(kPowerupHint) && !menuAction(kMenuSelect)) return false;
    // the first use moves the control's own lesson on; the next one closes the hint
    if (services.powerupStage() != 1) return true;
    services.setPowerupStage(2);
    return false;
  }
  // a picture: closed by the player, and (but the controls picture) up long enough; a tap
  // that finishes it early is kept until then
  if (!services.isImageShown()) m_imageClosed = true;
  // A picture closed after 0.2 seconds keeps the page up until m_time reaches 0.5; tutorial 1
  // leaves at once.
  return m_imageClosed && (m_tutorial == 1 || m_time >= kMinimumTime);
}

void MP_InGame_Tutorial::leave() {
  InGameTutorialServices& services = InGameTutorialServices::get();
  // Set before the pop so that a later update cannot pop a second page.
  m_left = true;
  switch (m_tutorial) {
    case 2:
      services.logTutorialStep(5, 0);
      services.postTrigger(5, 0);
      break;
    case kBoostHint:
      services.pointAtHud(kBoostHint, false);
      services.logTutorialStep(7, 1);
      services.postTrigger(7, 0);
      break;
    case kPowerupHint:
      services.pointAtHud(kPowerupHint, false);
      services.setPowerupStage(0);
      services.logTutorialStep(10, 0);
      services.postTrigger(10, 0);
      break;
    case 5: {
      const double seconds = static_cast<double>(services.nowMilliseconds() - m_startTime) / 1000.0;
      // lround takes halves away from zero: 2499 ms posts 2, 2500 ms posts 3.
      services.postTrigger(32, static_cast<int32_t>(std::lround(seconds)));
      break;
    }
    default: break;
  }
  if (kTutorialEntries[m_tutorial].image >= 0) services.hideImage();
  (void)MenuPageHistory::instance().popPage(-1, 1);
}

void MP_InGame_Tutorial::update(float dt) {
  MenuPage::update(dt);
  if (getState() != kActive || m_tutorial >= kTutorials || m_left) return;
  if (leaveWanted(dt)) leave();
}

void MP_InGame_Tutorial::deactivate(int32_t nextPage, uint8_t forward) {
  // Going forward to another page leaves the pending flag, the pause and the kart as they are.
  // RaceUnpause is fired only for a tutorial that made activate fire RacePause.
  if (forward == 0) {
    if (getManager() != nullptr) getManager()->clearTutorialPending();
    if (m_tutorial < kTutorials) menu_pages::fireUiEvent("RaceUnpause");
    if (m_tutorial == kPowerupHint) InGameTutorialServices::get().releaseKart();
  }
  MenuPage::deactivate(nextPage, forward);
}
