// mp_fe_driver_summary: the panel's results, the use-or-buy flow and the tutorial hints.
#include "frontend/mp_driver_summary.h"

#include "base/text/kt_hash.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "frontend/menu_page_manager.h"
#include "frontend/mp_driver_perks.h"
#include "overlays/op_driver_panel.h"
#include "overlays/op_driver_portrait.h"
#include "overlays/op_powerups_list.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_tutorial_flags.h"

// Runs the page on which the viewed driver is inspected, bought or taken into use. activate opens
// the shared panel and portrait overlays, and update holds the page in its arriving or leaving
// state until they settle. Once the page is active, preUpdate turns help buttons and panel results
// into page changes through MenuPageHistory. Most decisions rest on m_viewingChosen, worked out
// once per activation, on whether the driver is locked, and on the tutorial steps UiTutorials
// reports.
MENU_PAGE_DEFINE_TYPE(MP_DriverSummary);

namespace {
namespace dp = driver_pages;
constexpr int32_t kDriverPackPurchase = 6;
constexpr int32_t kDriverShopRequest = 8;
constexpr int32_t kDriverBoughtTrigger = 51;

const UiPageName kSummaryChildren[MP_DriverSummary::kChildren] = {
    {"tutorial_point_outfit", KtHash::djb2("tutorial_point_outfit")},
    {"tutorial_point_kart", KtHash::djb2("tutorial_point_kart")},
    {"tutorial_point_perk", KtHash::djb2("tutorial_point_perk")}};

bool sessionOpen() { return NetworkMessaging::get().isSessionActive(); }

// Takes the cue as a member pointer so that the null check lives in one place; with no audio cues
// object the sound is simply skipped.
void summaryCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// The cast is unchecked, so the kPowerupsList slot must hold an OP_PowerupsList. A null overlay
// stays null, and callers test for it.
OP_PowerupsList* powerupsList() {
  return static_cast<OP_PowerupsList*>(OverlayPageManager::get().getOverlay(OverlayPageManager::kPowerupsList));
}
} // namespace

MP_DriverSummary::MP_DriverSummary(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kSummaryChildren);
}

void MP_DriverSummary::init() {
  MenuPage::init();
  m_panel = dp::panel();
}

void MP_DriverSummary::loadTweakables() {
  UiCommon* common = UiCommon::instance();
  m_perkRarity.load(common != nullptr ? &common->random : nullptr);
}

void MP_DriverSummary::shutdown() {
  // The panel is only borrowed from the overlays: the pointer is dropped here, not deleted.
  m_panel = nullptr;
  MenuPage::shutdown();
}

// The first match wins: an open session suppresses highlights, then the perk tutorial outranks the
// first-driver one. With perk step 0 and driver step 2, viewing the chosen driver gives 5 and
// viewing another gives 0.
int32_t MP_DriverSummary::chooseHighlight(bool viewingChosen) {
  if (sessionOpen()) return 0;
  const int32_t perk = UiTutorials::shouldShow(dp::kPerkTutorial);
  if (perk == 1) return 4;
  if (perk == 2) return 5;
  const int32_t driver = UiTutorials::shouldShow(dp::kFirstDriverTutorial);
  if (driver == 1) return viewingChosen ? 6 : 0;
  if (driver == 2) return viewingChosen ? 5 : 0;
  return 0;
}

void MP_DriverSummary::activate(int32_t fromPage, int32_t forward) {
  MenuPage::activate(fromPage, forward);
  // the early-game funnel moves on as the page is shown
  if (Player* lead = UiCommon::getLeadPlayer(); lead != nullptr && lead->profile != nullptr)
    lead->profile->analytics.onDriverSummaryPage(lead->profile->tutorials);
  // The highlight and help-button choices below read this, so it comes first. It keeps its value
  // until the next activation, even after takeViewedDriver has written a new driver to the
  // profile.
  m_viewingChosen = dp::chosenDriver() == dp::viewedDriver();
  dp::showPageFurniture("lng_fe_driver_summary_title");
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (OP_DriverPortrait* image = dp::portrait()) {
    // The portrait can still be up from the driver list or the outfit page, because transitionOff
    // leaves it showing for those two. Only an idle one is brought on.
    if (image->getState() == kIdle) {
      image->animate = 1;
      overlays.showOverlay(OverlayPageManager::kDriverPortrait);
    }
    image->setLayer(false);
  }
  if (m_panel != nullptr) m_panel->show(dp::kDriverSummaryPage, chooseHighlight(m_viewingChosen));
  summaryCue(&UiAudioCues::playPanelOpen);
  const int32_t perk = UiTutorials::shouldShow(dp::kPerkTutorial);
  const int32_t driver = UiTutorials::shouldShow(dp::kFirstDriverTutorial);
  // The first match wins. Steps whose hint points at the back button switch all help buttons off
  // and then back on again for that one, in that order. Driver step 1 leaves back enabled only
  // while another driver is viewed; on the chosen driver the hint points at the panel's button
  // instead.
  if (UiTutorials::shouldShow(dp::kSessionsTutorial) == 1 || perk == 1) {
    overlays.setHelpButtonsEnabled(false);
  } else if (perk == 2 || driver == 2 || (driver == 1 && !m_viewingChosen)) {
    overlays.setHelpButtonsEnabled(false);
    overlays.setHelpButtonEnabled(dp::kBackButton, true);
  } else if (driver == 1) {
    overlays.setHelpButtonsEnabled(false);
  }
}

void MP_DriverSummary::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  // On the way to the main menu the panel and portrait stay up under the wipe, and update hides
  // them once the screen is covered.
  if (nextPage == dp::kMainMenuPage) {
    overlays.showScreenWipe(false);
  } else {
    summaryCue(&UiAudioCues::playPanelClose);
    if (m_panel != nullptr) m_panel->close(nextPage);
    OP_DriverPortrait* image = dp::portrait();
    if (image != nullptr && nextPage != dp::kDriverSelectPage && nextPage != dp::kOutfitPage) {
      image->animate = 1;
      overlays.hideOverlay(OverlayPageManager::kDriverPortrait);
    }
  }
  overlays.hideHelp();
}

void MP_DriverSummary::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  // Posted whenever the page is left during a session, whether or not the driver was changed here.
  if (sessionOpen()) {
    MessageRecord header;
    if (MessageSystem* bus = MessageSystem::get()) bus->post(&header, "NetworkEntrantsChanged", sizeof(header));
  }
  if (nextPage == dp::kOutfitPage || nextPage == dp::kKartPage) overlays.hideHelp();
  MenuPage::deactivate(nextPage, forward);
}

void MP_DriverSummary::closeDetails() {
  summaryCue(&UiAudioCues::playPanelClose);
  if (m_panel != nullptr) m_panel->setMode(OP_DriverPanel::kDetailsClosing);
}

void MP_DriverSummary::preUpdate() {
  MenuPage::preUpdate();
  // This guard also lets handlePanelResult and the handlers below it use m_panel without testing
  // it again.
  if (getState() != kActive || m_panel == nullptr || m_panel->isBusy()) return;
  // While the power-ups list is anything but idle it takes all input, so neither the help buttons
  // nor the panel are read in that frame.
  if (OP_PowerupsList* list = powerupsList(); list != nullptr && list->getState() != kIdle) {
    list->handleInput();
    return;
  }
  OverlayPageManager& overlays = OverlayPageManager::get();
  const bool locked = UiCommon::isDriverLocked(dp::viewedDriver());
  switch (overlays.getPressedHelpButton()) {
  case dp::kShopButton:
    dp::openShop(0);
    return;
  case dp::kBackButton:
    // For an unlocked driver, back first folds the details away and a second press leaves the
    // page. A locked driver's details are not folded, so back leaves at once.
    if (!locked && m_panel->getMode() == OP_DriverPanel::kDetails) {
      closeDetails();
      return;
    }
    overlays.hideHelp();
    MenuPageHistory::instance().popPage(m_viewingChosen ? dp::kEventSelectPage : -1, 0);
    return;
  default:
    handlePanelResult(m_panel->pollInput(dp::kDriverSummaryPage));
    return;
  }
}

// Call only with m_panel set, as preUpdate does. Layout and lock state are read once up front,
// before any branch changes the panel or the page.
void MP_DriverSummary::handlePanelResult(int32_t result) {
  MenuPageHistory& pages = MenuPageHistory::instance();
  const int32_t layout = m_panel->getMode();
  const bool locked = UiCommon::isDriverLocked(dp::viewedDriver());
  switch (result) {
  case OP_DriverPanel::kNamePill:
    if (m_viewingChosen) {
      pages.pushPage(dp::kDriverSelectPage, 1);
    } else if (layout == OP_DriverPanel::kDetails) {
      closeDetails();
    } else {
      OverlayPageManager::get().hideHelp();
      pages.popPage(-1, 0);
    }
    return;
  case OP_DriverPanel::kMainButton:
    if (m_viewingChosen) pages.pushPage(dp::kDriverSelectPage, 1);
    else useOrBuy();
    return;
  case OP_DriverPanel::kPerkSlot0:
  case OP_DriverPanel::kPerkSlot0 + 1:
  case OP_DriverPanel::kPerkSlot2:
    // The subtraction turns the result into a slot index: kPerkSlot0 + 1 opens slot 1.
    openPerkSlot(result - OP_DriverPanel::kPerkSlot0);
    return;
  case OP_DriverPanel::kOutfitArea:
  case OP_DriverPanel::kKartArea:
    // the outfit and kart belong to the driver in use
    if (m_viewingChosen && !locked) pages.pushPage(result == OP_DriverPanel::kOutfitArea ? dp::kOutfitPage : dp::kKartPage, 1);
    return;
  case OP_DriverPanel::kTapOutside:
    if (layout == OP_DriverPanel::kDetails && !locked) closeDetails();
    return;
  case OP_DriverPanel::kPowerup:
    if (OP_PowerupsList* list = powerupsList()) {
      // Written before the list is shown. Outside the details layout nothing is selected, so -1
      // replaces whatever an earlier opening left.
      list->preselectedId = layout == OP_DriverPanel::kDetails ? m_panel->getSelectedPowerup() : -1;
      OverlayPageManager::get().showOverlay(OverlayPageManager::kPowerupsList);
    }
    return;
  // Every result without a case of its own lands here, so the handler must check for itself that
  // the portrait was tapped.
  default:
    onPortraitTapped();
    return;
  }
}

void MP_DriverSummary::onPortraitTapped() {
  const OP_DriverPortrait* image = dp::portrait();
  // During either tutorial the portrait is inert, so a stray tap cannot leave the page past the
  // step being taught.
  if (UiTutorials::shouldShow(dp::kPerkTutorial) != 0 || UiTutorials::shouldShow(dp::kFirstDriverTutorial) != 0) return;
  if (image == nullptr || !image->isTapped()) return;
  MenuPageHistory& pages = MenuPageHistory::instance();
  const int32_t layout = m_panel->getMode();
  const bool locked = UiCommon::isDriverLocked(dp::viewedDriver());
  if (layout == OP_DriverPanel::kSummary) {
    if (m_viewingChosen) pages.pushPage(dp::kDriverSelectPage, 1);
    else pages.popPage(-1, 0);
  } else if (layout == OP_DriverPanel::kDetails) {
    if (locked || !m_viewingChosen) pages.popPage(-1, 0);
    else pages.pushPage(dp::kDriverSelectPage, 1);
  }
}

void MP_DriverSummary::openPerkSlot(int32_t slot) {
  const int32_t viewed = dp::viewedDriver();
  if (UiCommon::isDriverLocked(viewed)) {
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestPerkUnowned();
    return;
  }
  if (UiTutorials::shouldShow(dp::kPerkTutorial) == 1) {
    // the first-perk tutorial needs a perk to equip
    Player* lead = UiCommon::getLeadPlayer();
    // Only a player who owns no perks gets the award, and it is made before the perks page opens.
    if (lead != nullptr && lead->profile != nullptr && lead->profile->unlocks.getTotalCount(kUnlockPerks) == 0)
      (void)m_perkRarity.awardRandomPerk(lead, 0, 0);
    OverlayPageManager::get().hideHelp();
  }
  MenuPageManager* manager = getManager();
  // The slot is set before the push so the page opens on it. If the page is absent or of another
  // type, the push still happens without a target slot.
  if (auto* perks = manager != nullptr ? dynamic_cast<MP_DriverPerks*>(manager->getPage(dp::kPerksPage)) : nullptr)
    perks->setTargetSlot(slot);
  MenuPageHistory::instance().pushPage(dp::kPerksPage, 1);
}

void MP_DriverSummary::useOrBuy() {
  const int32_t viewed = dp::viewedDriver();
  UiCommon* common = UiCommon::instance();
  if (common == nullptr) return;
  if (UiCommon::isDriverLocked(viewed)) {
    const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(viewed);
    const int32_t pack = driver != nullptr ? driver->getShopPackRow() : -1;
    // A driver with no database row or no shop pack cannot be bought, so the button does nothing.
    if (pack < 0) return;
    if (UiTutorials::shouldShow(dp::kFirstDriverTutorial) != 0) {
      // The tutorial purchase goes through buyPack, without the upsell used below. The tutorial is
      // marked done only after the purchase succeeds, so a failed one leaves the step standing.
      if (!common->buyPack(kDriverPackPurchase, pack)) return;
      UiTutorials::markDone(dp::kFirstDriverTutorial);
      takeViewedDriver();
      AnalyticsSystem::postTrigger(kDriverBoughtTrigger);
      return;
    }
    // the shop or a shortfall pop-up shows when nothing was bought
    if (!common->buyWithUpsell(kDriverPackPurchase, pack, kDriverShopRequest)) return;
  }
  takeViewedDriver();
}

void MP_DriverSummary::takeViewedDriver() {
  summaryCue(&UiAudioCues::playCue230);
  Player* lead = UiCommon::getLeadPlayer();
  if (lead != nullptr && lead->profile != nullptr) {
    // Read before the overwrite, because the analytics event reports the driver being replaced.
    const int32_t previous = lead->profile->driver.driver;
    lead->profile->driver.driver = dp::viewedDriver();
    AnalyticsEvents::logDriverSelected(lead, previous);
  }
  dp::saveProfile();
  MenuPageHistory::instance().popPage(dp::kEventSelectPage, 1);
}

void MP_DriverSummary::update(float dt) {
  MenuPage::update(dt);
  const bool panelBusy = m_panel != nullptr && m_panel->isBusy();
  const OP_DriverPortrait* image = dp::portrait();
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (getState() == kOff && getNextPage() == dp::kMainMenuPage) {
    // The overlays are removed only behind a fully covered screen, so their disappearance is not
    // seen.
    if (!overlays.isScreenWipeCovered()) return;
    if (OP_DriverPortrait* shown = dp::portrait()) shown->animate = 0;
    overlays.hideOverlay(OverlayPageManager::kDriverPortrait);
    overlays.hideOverlay(OverlayPageManager::kDriverPanel);
    onTransitionOffComplete();
  } else if (getState() == kOff) {
    // kOff is the leaving state, not the idle one: the page waits while the portrait is still on
    // its way out, and a portrait that stays up does not hold it back.
    if (!panelBusy && (image == nullptr || image->getState() != kOff)) onTransitionOffComplete();
  } else if (getState() == kOn) {
    if (panelBusy || (image != nullptr && image->getState() == kOn)) return;
    // The state moves to kActive right after this, so the hint is shown once per arrival and input
    // opens only then.
    showTutorialHint();
    setState(kActive);
  }
}

void MP_DriverSummary::showTutorialHint() {
  const int32_t perk = UiTutorials::shouldShow(dp::kPerkTutorial);
  const int32_t driver = UiTutorials::shouldShow(dp::kFirstDriverTutorial);
  // The sessions tutorial's first step suppresses every hint here. Otherwise perk step 1 outranks
  // the driver steps, and driver step 1 on a driver not in use shows no hint.
  if (UiTutorials::shouldShow(dp::kSessionsTutorial) == 1 || m_panel == nullptr) return;
  if (perk == 1) {
    dp::showHint("lng_fe_tutorial_first_perk_goto_perks", m_panel->getPerkTutorialPoint(0), m_panel->getPerkTutorialPoint(1), 0, 6);
  } else if (driver == 1) {
    if (m_viewingChosen)
      dp::showHint("lng_fe_tutorial_update_sessions_2", m_panel->getButtonTutorialPoint(0), m_panel->getButtonTutorialPoint(1), 0, 4);
  } else if (perk == 2 || driver == 2) {
    const OverlayPageManager& overlays = OverlayPageManager::get();
    dp::showHint("lng_fe_tutorial_first_perk_backto_driver_select", overlays.getHelpButtonScreenPosition(dp::kBackButton, 0),
                 overlays.getHelpButtonScreenPosition(dp::kBackButton, 1), 1, 0);
  }
}
