// "mp_fe_splash": the title and logo cycles and the two inputs of the press-start screen.
#include "frontend/mp_splash.h"

#include "base/text/kt_hash.h"
#include "framework/players_system.h"
#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page_manager.h"
#include "ui/controls/ui_control_children.h"
#include "ui/system/ui_system.h"

// Drives the press-start screen from two clocks and two inputs. Activation puts both clocks back
// to 0 and shows the title and logos; update then advances the clocks and writes them to the
// controls as animation frames. The title has a clock of its own, while the twelve logos share one
// and so stay in step. Outside that loop, preUpdate turns a press into a page push.
MENU_PAGE_DEFINE_TYPE(MP_Splash);

namespace {
// The order must match MP_Splash::Child, because names are paired with children by index: the
// logos start at 2 and "keyboard_anim" falls at 14.
constexpr const char* kSplashChildNames[MP_Splash::kChildren] = {
    "title_anim",    "title",         "logo_anim_01",    "logo_anim_02",    "logo_anim_03",     "logo_anim_04",
    "logo_anim_05",  "logo_anim_06",  "logo_anim_07",    "logo_anim_08",    "logo_anim_09",     "logo_anim_10",
    "logo_anim_11",  "logo_anim_12",  "keyboard_anim",   "keyboard_button", "keyboard_highlight", "controller_anim",
    "controller_button", "controller_highlight"};
constexpr int32_t kSplashSelect = 0, kSplashButton3 = 2;  // "Menu Select", "Menu Button3"

// Built on the first call, with a null first text as the sign that it is not built yet. Static
// storage keeps the pointer given to setChildTable valid after the constructor returns.
const UiPageName* splashChildTable() {
  static UiPageName names[MP_Splash::kChildren];
  if (names[0].text == nullptr)
    for (int32_t i = 0; i < MP_Splash::kChildren; ++i) names[i] = UiPageName{kSplashChildNames[i], KtHash::djb2(kSplashChildNames[i])};
  return names;
}

// Grows by dt and starts again from 0 once it reaches the cycle.
float cycled(float time, float dt, float cycle) {
  // The overshoot is dropped: with the title's cycle, 1.32 + 0.033 = 1.353 gives 0, not 0.02.
  time += dt;
  return time >= cycle ? 0.0f : time;
}
} // namespace

MP_Splash::MP_Splash(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  // the base's timed transition, on and off at once
  setChildTable(kChildren, m_children, splashChildTable());
}

void MP_Splash::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  menu_pages::postFade(0.5f, 0, 0, -1.0f);  // the screen clears
  menu_pages::fireUiEvent("OnEnterSplashScreen");
  ui_children::text(m_children[kTitle], "lng_splash_pressstart", true);
  ui_children::show(m_children[kTitleAnim], true);
  ui_children::show(m_children[kTitle], true);
  for (int32_t i = 0; i < kLogos; ++i) ui_children::show(m_children[kFirstLogoAnim + i], true);
  // Without this a second visit would resume the cycles where the last one stopped.
  m_titleTime = 0.0f, m_logoTime = 0.0f;
}

void MP_Splash::preUpdate() {
  if (getState() != kActive) return;
  UiSystem* ui = UiSystem::instance();
  if (ui == nullptr) return;
  MenuPageHistory& pages = MenuPageHistory::instance();
  // Tested first and followed by a return, so both inputs in one frame open only the debug page
  // and create no player.
  if (ui->getInput().isActionTriggered(kSplashSelect, -1)) {
    (void)pages.pushPage(MenuPageHistory::kDebug, 0);
    return;
  }
  if (!ui->getInput().isActionTriggered(kSplashButton3, -1)) return;
  // Coming back to this page with a lead player already there must not create another.
  if (PlayersSystem* players = PlayersSystem::get(); players != nullptr && players->getLeadPlayer() == nullptr)
    (void)players->createLeadPlayer();
  OverlayPageManager::get().showFeBackground();
  (void)pages.pushPage(MenuPageHistory::kFrontEndMainMenu, 0);
}

void MP_Splash::update(float dt) {
  MenuPage::update(dt);
  if (getState() == kIdle) return;
  m_titleTime = cycled(m_titleTime, dt, kTitleCycle);
  m_logoTime = cycled(m_logoTime, dt, kLogoCycle);
  ui_children::frame(m_children[kTitleAnim], m_titleTime);
  for (int32_t i = 0; i < kLogos; ++i) ui_children::frame(m_children[kFirstLogoAnim + i], m_logoTime);
}
