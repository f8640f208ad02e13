// "mp_boot": the boot sequence behind the logos and legal text, and the race watermark.
#include "frontend/mp_boot.h"

#include "base/core/kt_log.h"
#include "base/math/kt_colour_rgba.h"
#include "base/text/kt_hash.h"
#include "base/core/kt_string.h"
#include "frontend/boot_services.h"
#include "frontend/menu_page_helpers.h"
#include "frontend/menu_page_manager.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/controls/ui_control_children.h"

MENU_PAGE_DEFINE_TYPE(MP_Boot);

namespace {
constexpr const char* kBootChildNames[MP_Boot::kChildren] = {"logo_brackenmoor", "logo_brackenmoor_anim", "logo_kova",
                                                              "logo_kova_anim",   "legal_text_anim",       "legal_text",
                                                              "spinner"};
const UiPageName kBootChildren[MP_Boot::kChildren] = {
    {kBootChildNames[0], KtHash::djb2(kBootChildNames[0])}, {kBootChildNames[1], KtHash::djb2(kBootChildNames[1])},
    {kBootChildNames[2], KtHash::djb2(kBootChildNames[2])}, {kBootChildNames[3], KtHash::djb2(kBootChildNames[3])},
    {kBootChildNames[4], KtHash::djb2(kBootChildNames[4])}, {kBootChildNames[5], KtHash::djb2(kBootChildNames[5])},
    {kBootChildNames[6], KtHash::djb2(kBootChildNames[6])}};
constexpr const char* kLogoFiles[2] = {"logo_brackenmoor.tga", "logo_kova.tga"};
// The legal text's three icon glyphs, each followed by a return to the legal style.
const uint32_t kLegalPlaceholders[3] = {0x388544C3u, 0x388544C4u, 0x388544C5u};
const char* const kLegalGlyphs[3] = {"{s:icons_vantorlegalScreen}Q{s:legal_text}",
                                     "{s:icons_vantorlegalScreen}R{s:legal_text}",
                                     "{s:icons_vantorlegalScreen}S{s:legal_text}"};
} // namespace

MP_Boot::MP_Boot(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kBootChildren);
}

void MP_Boot::loadTweakables() {
  m_minimumTimeOnLegal = menu_pages::findTweak("ui.mp_boot.minimumTimeOnLegal");
  m_transitionOffTime = menu_pages::findTweak("ui.mp_boot.transitionOffTime");
}

void MP_Boot::activate(int32_t from, int32_t forward) {
  MenuPage::activate(from, forward);
  m_subState = 0, m_subTimer = 0.0f, m_stepCode = 0;
  m_groupsRequested = false, m_saveReported = false, m_backdropWait = 0.0f;
  menu_pages::postFade(0.0f, 0, 255, -1.0f);  // black at once
  m_screenBlack = true;
  m_backdropLeft = false;
  for (UiControl* child : m_children) ui_children::show(child, false);
  m_toDriverSelect = 0;
}

void MP_Boot::startWatch(int32_t step) {
  if (step == 1 && !m_watchActive && m_watchStep == 0) m_watchActive = true, m_watchTime = 0.0f;
  m_watchStep = step;
}

void MP_Boot::setSpinnerStep(int32_t code) {
  m_stepCode = code;
  UiControl* spinner = m_children[kSpinner];
  if (spinner == nullptr) return;
  const uint8_t level = static_cast<uint8_t>(255 - 10 * code);
  spinner->setColour(KtColourRgba{level, level, level, 255});
}

void MP_Boot::showLogos() {
  for (int32_t i = 0; i < 2; ++i) {
    UiControl* anim = m_children[i == 0 ? kLogoAAnim : kLogoBAnim];
    ui_children::show(anim, true);
    ui_children::frame(anim, 1.0f);
    UiCommon::showCategoryImage(m_children[i == 0 ? kLogoA : kLogoB], 0, kLogoFiles[i]);
  }
}

void MP_Boot::update(float dt) {
  MenuPage::update(dt);
  const uint32_t appState = BootServices::get().appState();
  // A race (or its loading) holds the boot's sequence: the time it takes is no stall of the boot.
  if (m_watchActive && appState != 2 && appState != 3) {
    m_watchTime += dt;
    if (m_watchTime > kStallSeconds) {
      m_watchActive = false;
      KtLog::warning("GAME", "mp_boot: the boot has stalled at step %d for %g s\n", m_watchStep, kStallSeconds);
      BootServices::get().reportStall(m_watchStep);
    }
  }
  if ((appState == 2 || appState == 3) && m_screenBlack) {
    // a race loaded before the boot reached its legal screen (the program's sample race) must
    // not stay under the boot's black screen
    m_screenBlack = false;
    menu_pages::postFade(0.0f, 0, 0, -1.0f);
  }
  if ((appState == 2 || appState == 3) && getState() != kIdle && !m_backdropLeft) {
    // nor under the backdrop and the legal screen the boot put up: a race is no front end (the
    // watermark shows the logos again where it is on)
    m_backdropLeft = true;
    OverlayPageManager::get().hideMainMenuBackground();
    for (UiControl* child : m_children) ui_children::show(child, false);
  }
  // A leave begun in the front end still ends when the race's loading overtakes it: a page left
  // going off would keep its screen (the title) over the loading page and the race.
  if ((appState == 2 || appState == 3) && getState() == kOff && !BootServices::get().isWatermarkOn()) return updateSequence(dt);
  if (appState == 2 || appState == 3) return updateWatermark(appState);
  updateSequence(dt);
}

bool MP_Boot::showsScreen() const {
  // A race is no front end: the boot's title stays off it (a race loaded under a boot that has
  // not finished keeps the page up), unless the watermark puts the logos over the race.
  if (BootServices::get().appState() == 3 && !BootServices::get().isWatermarkOn()) return false;
  return MenuPage::showsScreen();
}

void MP_Boot::updateWatermark(uint32_t appState) {
  if (!BootServices::get().isWatermarkOn()) return;
  if (appState == 2) {
    if (getState() == kOn) setState(kActive);
    else if (getState() == kOff) setState(kIdle);
    else if (getState() == kActive) MenuPage::deactivate(-1, 1);
    return;
  }
  if (getState() == kIdle) MenuPage::activate(-1, 1);
  if (getState() == kOff) {
    setState(kIdle);
    return;
  }
  if (getState() == kOn) setState(kActive);
  ui_children::show(m_children[kLegal], false);
  ui_children::show(m_children[kLegalAnim], false);
  ui_children::show(m_children[kSpinner], false);
  showLogos();  // at full opacity for the whole race
}

void MP_Boot::updateSequence(float dt) {
  if (getState() == kIdle) return;
  m_frameDt = dt;
  if (m_subState >= 1) m_subTimer += dt;
  switch (getState()) {
    case kOn:
      setState(kActive);
      setSpinnerStep(0);
      return;
    case kOff: {
      addStateTime(dt);
      const int32_t next = getNextPage();
      bool done = true;
      if (next == MenuPageHistory::kLoading) done = getStateTime() >= kLoadingLeaveDelay;
      else if (next == MenuPageHistory::kEventSelect || next == MenuPageHistory::kDriverSelect)
        done = OverlayPageManager::get().isScreenWipeCovered();
      setSpinnerStep(14);
      if (done) onTransitionOffComplete();
      return;
    }
    default:
      break;
  }
  switch (m_subState) {
    case 0: subStateShowLegal(); break;
    case 1: subStateLoadGroups(); break;
    case 2: subStateWaitSave(); break;
    case 3: subStateLegalTime(); break;
    case 4: setSpinnerStep(12); break;  // the gems gift's button moves on
    case 5: subStateFadeOff(); break;
    default: setSpinnerStep(0); break;
  }
}

void MP_Boot::prepareLegalText() {
  const char* source = UiCommon::localised("lng_boot_legal");
  UiCommon::substitutePlaceholders(source != nullptr ? source : "lng_boot_legal", 3, kLegalPlaceholders, kLegalGlyphs,
                                   m_legalText, static_cast<int32_t>(sizeof(m_legalText)));
}

void MP_Boot::subStateShowLegal() {
  BootServices& services = BootServices::get();
  startWatch(1);
  setSpinnerStep(0);
  if (!services.isGroupLoaded(0)) {
    // asked again while it is not loading: a request made while another batch loads is dropped
    if (m_groupsRequested && services.isGroupUnloaded(0)) services.requestGroup(0);
    if (!m_groupsRequested) {
      services.requestGroup(0);
      services.requestFrontEndBanks();
      OverlayPageManager::get().showMainMenuBackground(1, 0);
      m_groupsRequested = true;
    }
    return;
  }
  // The backdrop is decoration: pictures that never come (missing, or no device to load them)
  // must not hold the boot, so it is waited for a little only.
  if (!services.isBackgroundReady()) {
    m_backdropWait += m_frameDt;
    if (m_backdropWait < kBackdropWait) return;
    KtLog::warning("GAME", "mp_boot: the main-menu backdrop is not ready after %g s; going on without it\n", kBackdropWait);
  }
  menu_pages::postBare("UiMessageFEActive");
  prepareLegalText();
  ui_children::show(m_children[kLegalAnim], true);
  ui_children::frame(m_children[kLegalAnim], 1.0f);
  ui_children::show(m_children[kLegal], true);
  ui_children::text(m_children[kLegal], m_legalText, false);
  showLogos();
  if (UiControl* spinner = m_children[kSpinner]) {
    spinner->setShown(1);
    spinner->setOverrideName("Spinner.Boot");
  }
  setSpinnerStep(0);
  menu_pages::postFade(0.0f, 0, 0, -1.0f);  // the screen clears at once
  m_screenBlack = false;
  KtLog::outputArgs("GAME", "mp_boot: legal screen shown\n");
  m_subState = 1;
}

void MP_Boot::subStateLoadGroups() {
  BootServices& services = BootServices::get();
  startWatch(2);
  if (!services.stepPerkLoad()) return setSpinnerStep(0);
  const bool skip = services.isSkipFrontEnd();
  for (int32_t group = 0; group < BootServices::kFrontEndGroups; ++group) {
    if (group == 2 && skip) {
      if (services.isGroupLoaded(2)) services.releaseGroup(2);
    } else if (services.isGroupUnloaded(group)) {
      services.requestGroup(group);
    }
  }
  for (int32_t group = 0; group < BootServices::kFrontEndGroups; ++group) {
    const bool wanted = group == 2 && skip ? services.isGroupUnloaded(2) : services.isGroupLoaded(group);
    if (!wanted) return setSpinnerStep(group);
  }
  if (services.areBankLoadsPending()) return setSpinnerStep(5);
  if (!services.areGameValuesReady()) return setSpinnerStep(6);
  setSpinnerStep(7);
  services.createLeadPlayer();
  if (!services.isAutomationRunning()) services.loadSave();
  KtLog::outputArgs("GAME", "mp_boot: front-end groups loaded, loading the save\n");
  m_subState = 2;
}

void MP_Boot::subStateWaitSave() {
  BootServices& services = BootServices::get();
  startWatch(3);
  if (services.isSaveLoading()) return setSpinnerStep(7);
  // A save that cannot be read must not hold the boot for ever: the player goes on with the
  // default profile, told once, and the failed save system keeps the damaged file as it is.
  if (services.hasSaveFailed() && !m_saveReported) {
    m_saveReported = true;
    KtLog::warning("GAME", "mp_boot: the save could not be loaded; going on with the default profile, saving off\n");
    services.showSaveFailed();
  }
  if (services.isUnlockSystemBusy()) return setSpinnerStep(9);
  services.primeProfile();
  setSpinnerStep(10);
  m_subState = 3;
}

void MP_Boot::subStateLegalTime() {
  BootServices& services = BootServices::get();
  startWatch(4);
  setSpinnerStep(11);
  if (m_subTimer < menu_pages::tweak(m_minimumTimeOnLegal)) return;
  m_subTimer = 0.0f;
  m_subState = 5;
  if (!services.takePrompt(27, true)) return;
  const int32_t gift = services.gemsGift();
  if (gift == 0) return;
  m_subState = 4;
  services.showGemsGift(gift, &MP_Boot::onGemsGiftClosed, this);
}

void MP_Boot::onGemsGiftClosed(void* page) {
  auto* boot = static_cast<MP_Boot*>(page);
  if (boot->m_subState != 4) return;
  boot->m_subState = 5;
  boot->m_subTimer = 0.0f;
}

void MP_Boot::subStateFadeOff() {
  m_watchActive = false;
  setSpinnerStep(13);
  const float length = menu_pages::tweak(m_transitionOffTime);
  UiControl* const fading[3] = {m_children[kLogoAAnim], m_children[kLogoBAnim], m_children[kLegalAnim]};
  if (m_subTimer < length) {
    for (UiControl* child : fading) ui_children::frame(child, 1.0f - m_subTimer / length);
    return;
  }
  for (UiControl* child : fading) ui_children::frame(child, 0.0f);
  m_subState = 6;
  m_subTimer = 0.0f;
  leave();
}

void MP_Boot::leave() {
  BootServices& services = BootServices::get();
  MenuPageHistory& pages = MenuPageHistory::instance();
  if (services.isBootCompletedElsewhere()) {
    // the console took the player's part: its own lines choose the pages from here
    KtLog::outputArgs("GAME", "mp_boot: boot completed by the console; no page chosen\n");
    return;
  }
  menu_pages::fireUiEvent("OnEnterFrontendOnBoot");
  if (services.isSkipFrontEnd()) {
    if (services.isSkipFrontEndNetworked()) services.startSkippedFrontEndNetwork();
    else services.launchEvent(), (void)pages.pushPage(MenuPageHistory::kLoading, 0);
    OverlayPageManager::get().hideMainMenuBackground();
  } else {
    services.saveGame();
    if (services.isTutorialDone(0)) {
      const char* payload = services.pendingPayload();
      if (payload != nullptr) services.reportNotificationOpened(payload);
      if (payload != nullptr && services.isTutorialDone(0) && KtString::compare(payload, "to_single_player") == 0) {
        OverlayPageManager::get().showScreenWipe(true);
        m_toDriverSelect = services.isSelectedDriverLocked() ? 1 : 0;
        (void)pages.pushPage(m_toDriverSelect != 0 ? MenuPageHistory::kDriverSelect : MenuPageHistory::kEventSelect, 0);
      } else if (services.isSessionGathering()) {
        // the session's own screen while its players gather: no main menu under a LAN race
        OverlayPageManager::get().hideMainMenuBackground();
        (void)pages.pushPage(MenuPageHistory::kLobby, 0);
      } else {
        (void)pages.pushPage(MenuPageHistory::kFrontEndMainMenu, 0);
      }
    } else {
      // a first run goes straight to the first career race
      services.reportCareerMarker();
      services.setPlayMode(1);
      services.ensureSelectedDriver();
      menu_pages::postFade(0.5f, 1, 255, -1.0f);
      services.launchFirstEvent();
      (void)pages.pushPage(MenuPageHistory::kLoading, 0);
    }
  }
  KtLog::outputArgs("GAME", "mp_boot: boot complete\n");
  menu_pages::fireUiEvent("BootComplete");
}

void MP_Boot::deactivate(int32_t nextPage, uint8_t forward) {
  BootServices& services = BootServices::get();
  MenuPageHistory& pages = MenuPageHistory::instance();
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (services.isSkipFrontEnd()) {
    const int32_t stack[2] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu};
    (void)pages.replaceStack(stack, 2);
  }
  if (nextPage == MenuPageHistory::kEventSelect || nextPage == MenuPageHistory::kDriverSelect) {
    // back from the page the notification opened reaches cup select and the main menu
    const int32_t stack[4] = {MenuPageHistory::kBoot, MenuPageHistory::kFrontEndMainMenu, MenuPageHistory::kCupSelect,
                              MenuPageHistory::kEventSelect};
    if (m_toDriverSelect != 0) {
      services.rememberSelectedDriver();
      (void)pages.replaceStack(stack, 4);
      m_toDriverSelect = 0;
    } else {
      (void)pages.replaceStack(stack, 3);
    }
    overlays.showFeBackground();
    overlays.hideMainMenuBackground();
  }
  if (nextPage == MenuPageHistory::kLoading) overlays.hideMainMenuBackground();
  services.reportBootLeft();
  MenuPage::deactivate(nextPage, forward);
  KtLog::outputArgs("GAME", "mp_boot: left for page %d\n", static_cast<int>(nextPage));
}
