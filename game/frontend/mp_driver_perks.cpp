// mp_fe_driver_perks: the page's life, input and per-frame steps. The list, the information
// panel and the equip, replace and sell steps are in mp_driver_perks_list.cpp.
#include "frontend/mp_driver_perks.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "frontend/menu_page_manager.h"
#include "frontend/ui_perk_controls.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_tutorial_flags.h"
#include "world/ui/kt_ui_module.h"

// Runs a menu page through its states: it comes on with a timed screen animation and a list spin,
// takes input once settled, and goes off by animation or screen wipe. While active, preUpdate
// turns presses into actions and update moves the list and information panel between sub-states.
// m_subState decides which input counts, and m_tutorialStep narrows it further. rebuildList and
// showPerkInfo are the two ways between list and panel. Buttons are made once in init, bound to
// their controls at each activation and freed in shutdown.
MENU_PAGE_DEFINE_TYPE(MP_DriverPerks);

namespace {
namespace dp = driver_pages;
// Both ways of buying perks, the buy-more button and the buy row, open the shop with this value,
// while the shop help button passes 0.
constexpr int32_t kShopPerkPacks = 7;
// The end of the screen clip, about 1.667, where the page is away; frame 0 is the page fully on.
// Coming on plays it backwards and going off plays it forwards.
constexpr float kScreenEndFrame = 100.0f / 60.0f;

// The order must follow the Child enum entry for entry, since m_children is indexed by it. The
// power-ups run 3, 2, 1 in both.
const UiPageName kPerksChildren[MP_DriverPerks::kChildren] = {
    uiPageName("screen_transition_anim"), uiPageName("transistion_anim"), uiPageName("category_all"),
    uiPageName("category_common"), uiPageName("category_uncommon"), uiPageName("category_rare"),
    uiPageName("category_legendary"), uiPageName("scroll_bar_container"), uiPageName("perk_list_count_root"),
    uiPageName("perk_list_count"), uiPageName("perk_list_count_limit"), uiPageName("buy_more_perks"),
    uiPageName("current_slot_perk"), uiPageName("list_background"), uiPageName("perkinfo_icon"),
    uiPageName("perkinfo_title"), uiPageName("perkinfo_desc"), uiPageName("perkinfo_rarity"),
    uiPageName("perkinfo_powerup_3"), uiPageName("perkinfo_powerup_2"), uiPageName("perkinfo_powerup_1"),
    uiPageName("perkinfo_level1text"), uiPageName("perkinfo_level1icon"), uiPageName("perkinfo_level2text"),
    uiPageName("perkinfo_level2icon"), uiPageName("perkinfo_level3text"), uiPageName("perkinfo_level3icon"),
    uiPageName("perkinfo_equip_button"), uiPageName("perkinfo_sell_button"), uiPageName("tutorial_point_list"),
    uiPageName("tutorial_point_equip")};

// The values are positional, so they must keep the field order of UiListOptions; a bool in the
// wrong place would still compile.
constexpr UiListOptions kPerkListOptions{false, true, false, true, false, 0, false, false, false, false, true};

// Which child each of the nine buttons binds to.
constexpr MP_DriverPerks::Child kButtonControls[MP_DriverPerks::kButtons] = {
    MP_DriverPerks::kCategoryAll,         MP_DriverPerks::kCategoryCommon, MP_DriverPerks::kCategoryUncommon,
    MP_DriverPerks::kCategoryRare,        MP_DriverPerks::kCategoryLegendary, MP_DriverPerks::kPerkInfoEquipButton,
    MP_DriverPerks::kPerkInfoSellButton, MP_DriverPerks::kBuyMorePerks,    MP_DriverPerks::kCurrentSlotPerk};

// Takes a member pointer so that the null check on the cue player sits in one place; without one,
// the page is silent.
void perksCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// Children may be null, so the page's animation frames are all set through this check.
void frameOf(UiControl* control, float frame) {
  if (control != nullptr) control->setAnimationFrame(frame);
}
} // namespace

// Room for kMaxRows rows is asked for up front and the result is dropped here; addRow reports a
// row that can't be added.
MP_DriverPerks::MP_DriverPerks(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_list(allocator, kPerkListOptions), m_rows(allocator), m_rowItems(allocator) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kPerksChildren);
  (void)m_rows.setCapacity(0, kMaxRows);
  (void)m_rowItems.setCapacity(0, kMaxRows);
}

// Repeats the release done by shutdown for a page destroyed without it. After shutdown the button
// pointers are null, so none is deleted twice.
MP_DriverPerks::~MP_DriverPerks() {
  releaseRows();
  for (UiButton*& button : m_buttons) {
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
    button = nullptr;
  }
}

// Each button is given its own index in m_buttons as its id, because fired compares the answer of
// update() with that index. A failed allocation leaves a null entry, which is why users of the
// array check for null.
void MP_DriverPerks::init() {
  MenuPage::init();
  static const char* const kTabLabels[kTabs] = {"lng_all", "BTNCommon", "BTNUncommon", "BTNRare", "BTNLegendary"};
  KtIAllocPool* pool = getAllocator();
  for (int32_t tab = 0; tab < kTabs; ++tab) m_buttons[tab] = ktPoolNew<UiButton>(pool, this, uint8_t(tab), kTabLabels[tab], tab == 0);
  m_buttons[kEquipButton] = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(kEquipButton), 5, "lng_fe_perk_equip", true, false, false);
  m_buttons[kSellButton] = ktPoolNew<UiButton>(pool, this, uint8_t(kSellButton), "lng_fe_perk_sell", true);
  m_buttons[kBuyMoreButton] = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(kBuyMoreButton), 3, "lng_fe_perk_buy", true, false, false);
  m_buttons[kCurrentSlotButton] = ktPoolNew<UiPerkButton>(pool, this, uint8_t(kCurrentSlotButton), 0u, 0u, true, UiPerkButton::kPerk);
  for (UiButton* button : m_buttons)
    if (button == nullptr) KtLog::warning("GAME", "mp_fe_driver_perks: no memory for a button; it stays inert\n");
}

// The list lets go of its items before releaseRows frees them, and the base shuts down last
// because the deletes still use the page's allocator.
void MP_DriverPerks::shutdown() {
  m_list.setItems(0, nullptr);
  releaseRows();
  for (UiButton*& button : m_buttons) {
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
    button = nullptr;
  }
  MenuPage::shutdown();
}

void MP_DriverPerks::onUiInit() {
  MenuPage::onUiInit();
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  // All three registrations run before any code is looked at, so one failure doesn't keep the
  // other pools from being registered.
  const KtErrorCode codes[] = {UiControlPerkButton::registerPool(*module), UiControlCategoryButton::registerPool(*module),
                               UiControlPerkSell::registerPool(*module)};
  for (KtErrorCode code : codes)
    if (code != 0) KtError::setLast(code);
}

// Only the entries are kept here. The times are read through them at each use, in the update
// steps.
void MP_DriverPerks::loadTweakables() {
  m_listSettings = GameValueDatabase::findValue("ui.mp_driver_perks.list_settings");
  m_screenTransitionTime = GameValueDatabase::findValue("ui.mp_driver_perks.screenTransitionTime");
  m_infoTransitionTime = GameValueDatabase::findValue("ui.mp_driver_perks.list_info_trans");
  m_equipPlayTime = GameValueDatabase::findValue("ui.mp_driver_perks.perk_equip_play_time");
  m_sortKeys[0] = GameValueDatabase::findValue("ui.mp_driver_perks.sorting.sort_0");
  m_sortKeys[1] = GameValueDatabase::findValue("ui.mp_driver_perks.sorting.sort_1");
  m_sortKeys[2] = GameValueDatabase::findValue("ui.mp_driver_perks.sorting.sort_2");
  m_perkSlots.load();
  UiControlPerkButton::loadTweakables();
}

bool MP_DriverPerks::tutorialDue() const { return UiTutorials::shouldShow(dp::kPerkTutorial) != 0; }

// Touches all nine buttons, so a caller wanting an exception enables that button afterwards, as
// the tutorial does with equip. Whether a button is shown is a separate matter.
void MP_DriverPerks::setButtonsEnabled(bool enabled) {
  for (UiButton* button : m_buttons)
    if (button != nullptr) button->setEnabled(enabled);
}

// The sub-state and tutorial step are reset and the buttons bound before rebuildList runs, so the
// list is built on a fresh page. The tutorial's enabling and hiding come after it and have the
// last word over the loop's settings.
void MP_DriverPerks::activate(int32_t fromPage, int32_t forward) {
  MenuPage::activate(fromPage, forward);
  // the early-game funnel moves on as the page is shown
  if (Player* lead = UiCommon::getLeadPlayer(); lead != nullptr && lead->profile != nullptr)
    lead->profile->analytics.onPerksPage(lead->profile->tutorials);
  OverlayPageManager& overlays = OverlayPageManager::get();
  dp::showPageFurniture("lng_fe_driver_perks_title");
  overlays.hideOverlay(OverlayPageManager::kDriverPanel);
  m_subState = kList, m_subStateTimer = 0.0f, m_tutorialStep = kNoTutorial, m_tappedRow = -1;
  frameOf(m_children[kScreenTransitionAnim], kScreenEndFrame);
  frameOf(m_children[kTransitionAnim], 0.0f);
  for (int32_t id = 0; id < kButtons; ++id) {
    UiButton* button = m_buttons[id];
    if (button == nullptr) continue;
    // The old binding is dropped first. If the child is missing or no button control, the button
    // stays unbound and fired ignores touches for it.
    button->setControl(nullptr);
    button->setShown(false);
    button->setEnabled(true);
    if (auto* control = dynamic_cast<UiControlButton*>(m_children[kButtonControls[id]])) button->setControl(control);
    // the tabs, equip and sell show; buy-more and the current slot wait for the list
    button->setShown(id < kBuyMoreButton);
  }
  rebuildList(0, true, false, false);
  const bool tutorial = tutorialDue();
  setButtonsEnabled(!tutorial);
  // Starts at 1, so the first tab stays visible during the tutorial while the four rarity tabs are
  // hidden.
  for (int32_t tab = 1; tab < kTabs; ++tab)
    if (m_buttons[tab] != nullptr) m_buttons[tab]->setShown(!tutorial);
  if (tutorial) {
    overlays.setHelpButtonsEnabled(false);
  } else if (PlayerProfile* profile = UiCommon::getLeadProfile()) {
    profile->unlocks.clearPerkUnlocks();
  }
}

// The main menu is reached behind a screen wipe, started here; updateGoingOff then waits for it to
// cover the screen instead of playing the page's own animation.
void MP_DriverPerks::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  if (nextPage == dp::kMainMenuPage) OverlayPageManager::get().showScreenWipe(false);
}

void MP_DriverPerks::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideHelp();
  // Empties the list without freeing the row buttons; that is left to releaseRows.
  m_list.reset();
  m_list.setItems(0, nullptr);
  for (bool& selected : m_tabSelected) selected = false;
  for (UiControl* child : m_children)
    if (child != nullptr) child->setShown(0);
  overlays.hideTitle();
  m_selectedTab = 0;
  MenuPage::deactivate(nextPage, forward);
}

// Answers once per press. A press by id is used up whether or not it succeeds, and a disabled or
// hidden button plays the denied cue. Without such a press the button is polled for a touch, which
// needs a bound control.
bool MP_DriverPerks::fired(int32_t id) {
  UiButton* button = getButton(id);
  if (button == nullptr) return false;
  if (m_pressedButton == id) {
    m_pressedButton = -1;
    if (button->isEnabled() && button->isShown()) return true;
    perksCue(&UiAudioCues::playDenied);
    return false;
  }
  return button->getControl() != nullptr && button->update() == id;
}

void MP_DriverPerks::preUpdate() {
  MenuPage::preUpdate();
  // Input counts only once the page has settled. A press or tap by id made while it is coming on
  // or going off is dropped below, not saved for later.
  if (getState() == kActive) handleInput();
  // presses and taps by id last one frame
  m_pressedButton = -1, m_tappedRow = -1;
}

// Takes at most one action a frame, with the help buttons ahead of the tabs and the tabs ahead of
// the list or panel.
void MP_DriverPerks::handleInput() {
  OverlayPageManager& overlays = OverlayPageManager::get();
  const int32_t help = overlays.getPressedHelpButton();
  if (help == dp::kShopButton) {
    dp::openShop(0);
    return;
  }
  if (help == dp::kBackButton) {
    // With the panel open, back returns to the same tab, asking for no rebuild and a kept
    // position. Only from the list does it leave the page. While the panel moves or an equip
    // plays, it does nothing.
    if (m_subState == kInfoOpen) {
      perksCue(&UiAudioCues::playPanelClose);
      rebuildList(m_selectedTab, false, true, false);
    } else if (m_subState == kList) {
      if (m_tutorialStep == kGoBack) overlays.hideHelp();
      MenuPageHistory::instance().popPage(-1, 1);
      dp::saveProfile();
    }
    return;
  }
  // Tabs work from the list and from the open panel; the moving and equipped sub-states take no
  // input.
  if (m_subState != kList && m_subState != kInfoOpen) return;
  for (int32_t tab = 0; tab < kTabs; ++tab) {
    if (!fired(tab)) continue;
    perksCue(&UiAudioCues::playCue279);
    rebuildList(tab, true, false, false);
    return;
  }
  if (m_subState == kList) {
    handleListInput();
    return;
  }
  if (fired(kEquipButton)) onEquipPressed();
  else if (fired(kSellButton)) {
    // Nothing is sold here. The pop-up calls back onConfirmSell on this page, and without a pop-up
    // requester the press has no effect.
    if (UiPopupRequester* popups = UiPopupRequester::instance()) {
      const UiPopupButtonCallback confirm = UiPopupButtonCallback::fromMember(this, &MP_DriverPerks::onConfirmSell);
      popups->requestSellPerk(&confirm);
    }
  }
}

void MP_DriverPerks::handleListInput() {
  if (fired(kBuyMoreButton)) {
    dp::openShop(kShopPerkPacks);
    return;
  }
  if (fired(kCurrentSlotButton)) {
    // A perk id of 0 means the slot is empty, so there is nothing to show and the press is denied.
    if (getCurrentSlotButton() != nullptr && getCurrentSlotButton()->getPerkId() != 0) {
      showPerkInfo(m_list.centredItem(), true);
      perksCue(&UiAudioCues::playPanelOpen);
    } else {
      perksCue(&UiAudioCues::playDenied);
    }
    return;
  }
  // Returning here also skips m_list.update(), so the list takes no touches during these two
  // tutorial steps.
  if (m_tutorialStep == kEquipPerk || m_tutorialStep == kGoBack) return;
  // A tap by row number takes the place of the list's own answer, and the list isn't polled in
  // that frame.
  const int32_t tapped = m_tappedRow >= 0 ? m_tappedRow : m_list.update();
  m_tappedRow = -1;
  const UiPerkButton* row = getRow(tapped);
  if (row == nullptr) return;
  if (row->getKind() == UiPerkButton::kBuy) {
    dp::openShop(kShopPerkPacks);
    return;
  }
  if (m_tutorialStep == kChoosePerk) {
    // The tutorial accepts only the first row: a tap on row 2 is swallowed and the step stays at
    // kChoosePerk.
    if (tapped != 0) return;
    m_tutorialStep = kEquipPerk;
    // Everything is switched off and then equip alone switched on, which leaves the player one way
    // forward. The step is already kEquipPerk, so updateActive shows the equip hint once the panel
    // has opened.
    setButtonsEnabled(false);
    OverlayPageManager::get().setHelpButtonsEnabled(false);
    OverlayPageManager::get().hideHelp();
    if (m_buttons[kEquipButton] != nullptr) m_buttons[kEquipButton]->setEnabled(true);
  }
  showPerkInfo(tapped, false);
  perksCue(&UiAudioCues::playPanelOpen);
}

void MP_DriverPerks::update(float dt) {
  MenuPage::update(dt);
  switch (getState()) {
  case kOn: updateComingOn(dt); break;
  case kActive: updateActive(dt); break;
  case kOff: updateGoingOff(dt); break;
  default: break;
  }
}

void MP_DriverPerks::updateComingOn(float dt) {
  const float total = dp::readNumber(m_screenTransitionTime);
  const float before = getStateTime();
  // True only in the frame that crosses the end: with a total of 0.5, a state time of 0.49 and a
  // dt of 0.016, 0.506 passes it and the spin is told to stop. A total of 0 neither starts nor
  // stops a spin.
  if (before < total && before + dt >= total) m_list.run(UiList::kStopSpin, 0);
  m_list.animate(dt);
  addStateTime(dt);
  const float time = getStateTime();
  if (time < total) {
    // The spin starts in the last 30% of the transition, from 0.35 on for a total of 0.5. The idle
    // check keeps it from being started again each frame.
    if (m_list.isIdle() && total - time <= 0.3f * total) m_list.run(UiList::kSpin, 0);
    frameOf(m_children[kScreenTransitionAnim], (1.0f - time / total) * kScreenEndFrame);
    return;
  }
  frameOf(m_children[kScreenTransitionAnim], 0.0f);
  // The time may be up while the list is still moving. The page stays in kOn, without input, until
  // the list rests, so the hint and first tap meet a settled list.
  if (!m_list.isIdle()) return;
  if (tutorialDue()) {
    UiControl* point = m_children[kTutorialPointList];
    OverlayPageManager::get().showHelpHint("lng_fe_tutorial_first_perk_select_perk", dp::anchorOf(point, 0),
                                           dp::anchorOf(point, 1), 0, 7, 1, -1, 0, 0, dp::kHintLayer);
    m_tutorialStep = kChoosePerk;
  } else {
    (void)UiCommon::checkTooManyPerks();
  }
  setState(kActive);
}

void MP_DriverPerks::updateActive(float dt) {
  const float info = dp::readNumber(m_infoTransitionTime);
  // The panel's clip is used from 0, the list, to one third, the open panel.
  const float third = 1.0f / 3.0f;
  switch (m_subState) {
  case kInfoOpening:
    m_subStateTimer += dt;
    // With info at 0.2 and the timer at 0.1, the frame is about 0.167, half of the third. A time
    // of 0 skips the division and opens the panel in one step.
    frameOf(m_children[kTransitionAnim], info > 0.0f ? m_subStateTimer * (third / info) : third);
    if (m_subStateTimer < info) break;
    // The last step can overshoot, so the frame is set to its exact end; closing does the same
    // with 0.
    frameOf(m_children[kTransitionAnim], third);
    m_subState = kInfoOpen, m_subStateTimer = 0.0f;
    if (m_tutorialStep == kEquipPerk) {
      UiControl* point = m_children[kTutorialPointEquip];
      dp::showHint("lng_fe_tutorial_first_perk_equip_perk", dp::anchorOf(point, 0), dp::anchorOf(point, 1), 0, 6);
    }
    break;
  case kInfoClosing:
    m_subStateTimer += dt;
    frameOf(m_children[kTransitionAnim], info > 0.0f ? (1.0f - m_subStateTimer / info) * third : 0.0f);
    if (m_subStateTimer < info) break;
    frameOf(m_children[kTransitionAnim], 0.0f);
    m_subState = kList, m_subStateTimer = 0.0f;
    if (m_tutorialStep == kGoBack) {
      const OverlayPageManager& overlays = OverlayPageManager::get();
      dp::showHint("lng_fe_tutorial_first_perk_backto_driver_summary", overlays.getHelpButtonScreenPosition(dp::kBackButton, 0),
                   overlays.getHelpButtonScreenPosition(dp::kBackButton, 1), 1, 0);
    }
    break;
  case kEquipped:
    m_subStateTimer += dt;
    if (m_subStateTimer >= dp::readNumber(m_equipPlayTime)) {
      // Leaving kEquipped before the pop keeps the next frame from popping a second page.
      m_subState = kList, m_subStateTimer = 0.0f;
      MenuPageHistory::instance().popPage(-1, 1);
    }
    break;
  default:
    break;
  }
  // Checked each active frame because the row count changes with the tab. A list without momentum
  // leaves the scroll bar as it was.
  if (m_list.getOptions().momentum && m_children[kScrollBarContainer] != nullptr)
    m_children[kScrollBarContainer]->setShown(getRowCount() >= static_cast<int32_t>(m_list.getRowCount()) ? 1 : 0);
}

// Ends the transition by one of two tests: the wipe covering the screen for the main menu, or the
// elapsed time for other pages. The comparison with total also guards the division when total is
// 0.
void MP_DriverPerks::updateGoingOff(float dt) {
  if (getNextPage() == dp::kMainMenuPage) {
    if (OverlayPageManager::get().isScreenWipeCovered()) onTransitionOffComplete();
    return;
  }
  const float total = dp::readNumber(m_screenTransitionTime);
  addStateTime(dt);
  const float time = getStateTime();
  frameOf(m_children[kScreenTransitionAnim], time < total ? time / total * kScreenEndFrame : kScreenEndFrame);
  if (time >= total) onTransitionOffComplete();
}
