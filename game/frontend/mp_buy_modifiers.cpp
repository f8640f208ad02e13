// mp_fe_buy_modifiers: the page's life, the slot and list presses, the race press and the entry
// and exit pills. The daily spinner's sub-states are in mp_buy_modifiers_spinner.cpp.
#include "frontend/mp_buy_modifiers.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/analytics/analytics_save_data.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "frontend/menu_page_manager.h"
#include "frontend/ui_play_assist_controls.h"
#include "network/network_race_setup.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/play_assist_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_tutorial_flags.h"
#include "world/ui/kt_ui_module.h"

#include <algorithm>
#include <cstdio>

// Runs one visit to the page as a state machine. activate() binds the buttons to their controls
// and resets the visit, update() drives the entry, active and exit animations, and preUpdate()
// turns touches into actions while the page is active. What is equipped and what it costs lives in
// PlayAssistTable; the press handlers change the table first and then redraw icons, slots and the
// total from it. m_subState decides who owns the input: the spinner, the currency hint or the
// normal choosing state. transitionOff() records which way the page leaves, and updateExit()
// follows that record until the page may go.
MENU_PAGE_DEFINE_TYPE(MP_BuyModifiers);

namespace {
namespace dp = driver_pages;
constexpr int32_t kShopPage = 20;
constexpr int32_t kCurrencyOverlay = 19;
constexpr int32_t kFirstAssistTutorial = 2;
constexpr int32_t kCurrencyTutorial = 3;
constexpr int32_t kFirstRaceTutorial = 18;
// Frame positions are in seconds at 60 frames a second, so a pill at rest stands at frame 20,
// about 0.333.
constexpr float kPillRest = 20.0f / 60.0f;
constexpr float kContainerOpen = 10.0f / 60.0f;
constexpr float kLoadingWait = 0.5f;

// The order must match enum Child entry for entry, since code reaches a control by its index
// alone. The list blocks lie six apart: row 2 has its button at kListButton0 + 2, its price six
// entries later and its hitbox six after that. A name moved here without moving its enumerator
// binds the wrong control with no compile error.
const UiPageName kBuyChildren[MP_BuyModifiers::kChildren] = {
    uiPageName("timer_text"), uiPageName("transition_anim_slots"), uiPageName("transition_anim_info"),
    uiPageName("transition_anim_cost"), uiPageName("play_assist_slots_anim"), uiPageName("play_assist_slot_button[0]"),
    uiPageName("play_assist_slot_button[1]"), uiPageName("play_assist_slot_button[2]"),
    uiPageName("random_slot_container_anim"), uiPageName("random_slot_highlight"), uiPageName("random_slot_frame"),
    uiPageName("random_slot_shuffle_anim"), uiPageName("random_slot_icon[0]"), uiPageName("random_slot_icon[1]"),
    uiPageName("random_slot_icon_highlight[0]"), uiPageName("random_slot_icon_highlight[1]"),
    uiPageName("random_slot_flash_anim[0]"), uiPageName("random_slot_flash_anim[1]"),
    uiPageName("random_slot_text_container"), uiPageName("random_slot_text_anim"), uiPageName("random_slot_text"),
    uiPageName("random_slot_text_pos_normal"), uiPageName("random_slot_text_pos_end_ipad"),
    uiPageName("random_slot_text_pos_end_iphone"), uiPageName("random_slot_vip_free_top_matrix"),
    uiPageName("random_slot_vip_free_bottom_matrix"), uiPageName("random_slot_vip_free_top"),
    uiPageName("random_slot_vip_free_bottom"), uiPageName("random_slot_vip_free_middle"),
    uiPageName("random_slot_vip_locked"), uiPageName("play_assist_list_button[0]"),
    uiPageName("play_assist_list_button[1]"), uiPageName("play_assist_list_button[2]"),
    uiPageName("play_assist_list_button[3]"), uiPageName("play_assist_list_button[4]"),
    uiPageName("play_assist_list_button[5]"), uiPageName("play_assist_list_cost[0]"),
    uiPageName("play_assist_list_cost[1]"), uiPageName("play_assist_list_cost[2]"), uiPageName("play_assist_list_cost[3]"),
    uiPageName("play_assist_list_cost[4]"), uiPageName("play_assist_list_cost[5]"),
    uiPageName("play_assist_list_button_hitbox[0]"), uiPageName("play_assist_list_button_hitbox[1]"),
    uiPageName("play_assist_list_button_hitbox[2]"), uiPageName("play_assist_list_button_hitbox[3]"),
    uiPageName("play_assist_list_button_hitbox[4]"), uiPageName("play_assist_list_button_hitbox[5]"),
    uiPageName("select_bonuses"), uiPageName("description"), uiPageName("total_cost_text"),
    uiPageName("total_cost_value"), uiPageName("total_cost_value_over"), uiPageName("race_button"),
    uiPageName("tutorial_point_slot1"), uiPageName("tutorial_point_slot2"), uiPageName("tutorial_point_slot3"),
    uiPageName("tutorial_point_list"), uiPageName("tutorial_point_race")};

// Indexed by enum Tweakable, so both lists must keep the same order; loadTweakables() looks the
// names up by position.
const char* const kTweakableNames[MP_BuyModifiers::kTweakables] = {
    "ui.mp_buy_modifiers.random_spin_duration",      "ui.mp_buy_modifiers.number_of_spins",
    "ui.mp_buy_modifiers.random_hold_duration",      "ui.mp_buy_modifiers.expand_random_duration",
    "ui.mp_buy_modifiers.show_random_value_time",    "ui.mp_buy_modifiers.pill_transition_time",
    "ui.mp_buy_modifiers.pill_stagger_time",         "ui.mp_buy_modifiers.random_to_bar_time",
    "ui.mp_buy_modifiers.shrink_random_value_time",  "ui.mp_buy_modifiers.free_spin_bounce_speed",
    "ui.mp_buy_modifiers.transition_to_normal_time", "tutorials.eventsTillShowCoinMultiplier",
    "tutorials.firstEventSpinnerBonus",              "ui.mp_buy_modifiers.equip_duration",
    "ui.mp_buy_modifiers.unequip_duration"};

// Takes the cue as a member pointer so that the null check sits in one place; without an audio cue
// object the page simply stays silent.
void buyCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

bool firstAssistDue() { return UiTutorials::shouldShow(kFirstAssistTutorial) != 0; }

bool inSession() { return NetworkMessaging::get().isSessionActive(); }

UiTutorialFlags* tutorialFlags() { return UiTutorialFlags::instance(); }

void showChild(UiControl* control, bool shown) { ui_children::show(control, shown); }

void frameChild(UiControl* control, float frame) { ui_children::frame(control, frame); }

// The assists the race starts with, for the log.
void logEquipped(const Player* lead, uint32_t total) {
  PlayAssistTable& assists = PlayAssistTable::get();
  char names[160] = {};
  // used is the write position in names. snprintf returns the length it wanted, not the length it
  // wrote, so the sum is clamped to the buffer size: at 150 used, an addition of 22 gives 172 and
  // is stored as 160. The check in the loop then skips the remaining names; without the clamp the
  // unsigned sizeof(names) - used would wrap to a huge size.
  size_t used = 0;
  for (uint32_t slot = 0; slot < PlayAssistTable::kSlots; ++slot) {
    const int32_t row = assists.getEquippedAssist(lead, slot).assist;
    if (row < 0 || row >= assists.getRowCount() || used >= sizeof(names)) continue;
    const char* name = assists.getDisplayName(row);
    const int written = std::snprintf(names + used, sizeof(names) - used, "%s%s", used > 0 ? ", " : "", name != nullptr ? name : "?");
    if (written > 0) used = std::min(sizeof(names), used + size_t(written));
  }
  KtLog::outputArgs("GAME", "mp_fe_buy_modifiers: the race starts with %s (%u Stars)\n", used > 0 ? names : "no assist", total);
}

// A pill's progress x (0..1 of its own time) on the entry timeline.
float entryFrame(bool forward, float x) { return forward ? 20.0f * x / 60.0f : (70.0f - 20.0f * x) / 60.0f; }

// Going forward the pill runs its entry frames in reverse, from 20/60 down to 0; otherwise it runs
// from 50/60 up to 70/60. At x = 0.5 that gives 10/60 forward and 60/60 the other way.
float exitFrame(bool forward, float x) { return forward ? (20.0f - 20.0f * x) / 60.0f : (50.0f + 20.0f * x) / 60.0f; }
} // namespace

MP_BuyModifiers::MP_BuyModifiers(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_ownRandom(KtRandom::kDefaultSeed) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kBuyChildren);
}

// The class name is written out because a virtual call in a destructor does not reach a derived
// class anyway. shutdown() may have run before: it nulls each button pointer, so no button is
// deleted twice.
MP_BuyModifiers::~MP_BuyModifiers() { MP_BuyModifiers::shutdown(); }

// Button ids run on without gaps: slots 0 to 2, list rows 3 to 8, race button 9 (kRaceButtonId).
// An allocation may fail and leave a null pointer, which is why the code that uses these arrays
// tests each entry.
void MP_BuyModifiers::init() {
  MenuPage::init();
  KtIAllocPool* pool = getAllocator();
  for (int32_t slot = 0; slot < kSlots; ++slot)
    m_slotButtons[slot] = ktPoolNew<UiButtonPlayAssist>(pool, this, uint8_t(0), slot);
  for (int32_t row = 0; row < kListRows; ++row)
    m_listButtons[row] = ktPoolNew<UiButtonOverride>(pool, this, uint8_t(kSlots + row), nullptr, "PlayAssistIcons.None", false);
  m_raceButton = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(kRaceButtonId), 8, "lng_race", true, false, false);
  bool missing = m_raceButton == nullptr;
  for (UiButton* button : m_slotButtons) missing |= button == nullptr;
  for (UiButton* button : m_listButtons) missing |= button == nullptr;
  if (missing) KtLog::warning("GAME", "mp_fe_buy_modifiers: no memory for a button; it stays inert\n");
}

// The buttons go back to the pool they were created from, before the base class shuts down.
// Setting each pointer to null makes a second call harmless for them.
void MP_BuyModifiers::shutdown() {
  KtIAllocPool* pool = getAllocator();
  const auto release = [pool](auto*& button) {
    if (button != nullptr) ktPoolDelete(pool, button);
    button = nullptr;
  };
  for (auto*& button : m_slotButtons) release(button);
  for (auto*& button : m_listButtons) release(button);
  release(m_raceButton);
  MenuPage::shutdown();
}

void MP_BuyModifiers::onUiInit() {
  MenuPage::onUiInit();
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  // The initialiser runs all three registrations in order before any code is looked at, so one
  // failure does not keep the others from being tried. These are the control types that
  // slotControl(), listControl() and the price code cast to.
  const KtErrorCode codes[] = {UiControlButtonPlayAssist::registerPool(*module), UiControlPlayAssistCost::registerPool(*module),
                               UiControlButtonPlayAssistList::registerPool(*module)};
  for (KtErrorCode code : codes)
    if (code != 0) KtError::setLast(code);
}

// The search by name happens here only; tweakable() later reads the number through the kept entry.
// The page's own spinner table gets the page's own generator at the same time.
void MP_BuyModifiers::loadTweakables() {
  for (int32_t i = 0; i < kTweakables; ++i) m_values[i] = GameValueDatabase::findValue(kTweakableNames[i]);
  for (UiButtonPlayAssist* button : m_slotButtons)
    if (button != nullptr) button->loadTweakables();
  m_ownSpinner.load(&m_ownRandom);
}

float MP_BuyModifiers::tweakable(Tweakable which) const { return dp::readNumber(m_values[which]); }

// Without a lead profile the balance counts as 0, so any total above 0 shows as too expensive.
uint32_t MP_BuyModifiers::stars() const {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr ? profile->experience.getResource(kStars) : 0;
}

// slot must be 0 to 2, as it is not checked here. The result is null when the child is absent or
// of another type, so callers test it.
UiControlButtonPlayAssist* MP_BuyModifiers::slotControl(int32_t slot) const {
  return dynamic_cast<UiControlButtonPlayAssist*>(m_children[kSlotButton0 + slot]);
}

UiControlButtonPlayAssistList* MP_BuyModifiers::listControl(int32_t row) const {
  return dynamic_cast<UiControlButtonPlayAssistList*>(m_children[kListButton0 + row]);
}

// ----- activation -----

void MP_BuyModifiers::activate(int32_t fromPage, int32_t forward) {
  MenuPage::activate(fromPage, forward);
  Player* lead = UiCommon::getLeadPlayer();
  PlayAssistTable& assists = PlayAssistTable::get();
  // Only a forward entry may empty the slots; a return to the page, for instance from the shop,
  // keeps the player's choice. This has to come before the refresh calls below, which read the
  // slots back from the table.
  if (forward == 1 && dp::readFlag(GameValueDatabase::findValue("ui.system.activeBonusClearout")))
    for (uint32_t slot = 0; slot < uint32_t(kSlots); ++slot) (void)assists.unequipSlot(lead, slot);
  static const int32_t kHelp[2] = {dp::kBackButton, dp::kShopButton};
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showHelpButtons(kHelp, 2);
  overlays.showOverlay(kCurrencyOverlay);
  // Both spend figures start each visit at zero and are filled in by onRacePressed() once the
  // total is affordable, so a visit that ends without a race carries no figure over from an
  // earlier one.
  if (lead != nullptr && lead->profile != nullptr) lead->profile->analytics.bonusSpend = lead->profile->analytics.normalBonusSpend = 0;
  m_subState = kChoosing, m_subStateTime = 0.0f, m_hintShown = false, m_forward = forward == 1;
  m_leaveToLoading = m_leaveToMainMenu = false, m_offWait = 0.0f, m_selectedRow = -1;
  // While the first-assist tutorial is due the player cannot leave through the help buttons;
  // deactivate() enables them again.
  if (firstAssistDue()) overlays.setHelpButtonsEnabled(false);
  else AnalyticsEvents::promptMultiplier(lead);
  showSelectPrompt();
  showChild(m_children[kTotalCostText], true);
  ui_children::text(m_children[kTotalCostText], "lng_total_cost", true);
  refreshCostLabels();
  dressSpinner();
  // Each button is bound to its control before refreshSlot() sets its state, so the state is
  // applied with this visit's control in place.
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    UiButtonPlayAssist* button = m_slotButtons[slot];
    if (button == nullptr) continue;
    button->setEnabled(true);
    button->setControl(dynamic_cast<UiControlButton*>(m_children[kSlotButton0 + slot]));
    button->setShown(true);
    refreshSlot(slot);
  }
  for (int32_t row = 0; row < kListRows; ++row) {
    UiButtonOverride* button = m_listButtons[row];
    if (button == nullptr) continue;
    button->setEnabled(true);
    button->setControl(dynamic_cast<UiControlButton*>(m_children[kListButton0 + row]));
    refreshListEntry(row);
    button->setShown(true);
    showChild(m_children[kListCost0 + row], true);
    button->setHitControl(m_children[kListHitbox0 + row]);
  }
  if (m_raceButton != nullptr) {
    m_raceButton->setControl(dynamic_cast<UiControlButton*>(m_children[kRaceButton]));
    m_raceButton->setText("lng_race", true);
    m_raceButton->setShown(true);
    // the spinner intro enables it when it ends
    m_raceButton->setEnabled(false);
  }
}

// Puts every animated part back to its start, because the previous visit may have stopped
// anywhere; the pills, for example, rest at 20/60 after an entry. The container and the highlights
// start hidden, and the timer text is emptied and hidden.
void MP_BuyModifiers::dressSpinner() {
  UiControl* const* c = m_children;
  showChild(c[kSlotsAnim], true);
  frameChild(c[kSlotsAnim], 0.0f);
  showChild(c[kContainerAnim], false);
  frameChild(c[kContainerAnim], 0.0f);
  for (int32_t child : {kRandomHighlight, kRandomIconHighlight0, kRandomIconHighlight1}) showChild(c[child], false);
  showChild(c[kShuffleAnim], true);
  frameChild(c[kShuffleAnim], 0.0f);
  // Mirrors the frame last given to the shuffle animation, so it must be reset together with it.
  m_shuffleFrame = 0.0f;
  showChild(c[kRandomFrame], true);
  for (int32_t pill : {kTransitionAnimSlots, kTransitionAnimInfo, kTransitionAnimCost}) {
    showChild(c[pill], true);
    frameChild(c[pill], 0.0f);
  }
  ui_children::text(c[kFreeTop], "lng_spinner_free", true);
  ui_children::text(c[kFreeBottom], "lng_spinner_spin", true);
  ui_children::text(c[kFreeMiddle], "lng_spinner_vip_lock", true);
  ui_children::text(c[kVipLocked], "lng_spinner_after_race", true);
  ui_children::text(c[kTimerText], "", false);
  showChild(c[kTimerText], false);
}

// An idle page has nothing on screen to update, and activate() performs the same refresh on the
// next visit.
void MP_BuyModifiers::refreshAssists() {
  if (getState() == kIdle) return;
  for (int32_t row = 0; row < kListRows; ++row) refreshListEntry(row);
  refreshCostLabels();
  for (int32_t slot = 0; slot < kSlots; ++slot) refreshSlot(slot);
}

// Two controls share the place of the total, one for an affordable sum and one for a sum above the
// balance; one is shown and the other hidden. An exact match is affordable: with 500 Stars a total
// of 500 uses the normal label and 501 the other.
void MP_BuyModifiers::refreshCostLabels() {
  const uint32_t total = PlayAssistTable::get().getEquippedCost(UiCommon::getLeadPlayer());
  UiCommon::formatValue(m_totalText, int32_t(sizeof(m_totalText)), float(total), 0);
  const bool over = stars() < total;
  UiControl* shownLabel = m_children[over ? kTotalCostValueOver : kTotalCostValue];
  ui_children::text(shownLabel, m_totalText, false);
  showChild(shownLabel, true);
  showChild(m_children[over ? kTotalCostValue : kTotalCostValueOver], false);
}

// Here pressed means equipped, not touched. The icon name gets the suffix Press, so an icon called
// Boost becomes BoostPress. The text is built in a buffer per row that lives as long as the page;
// a name that does not fit in 64 characters with its terminator is cut. row must be 0 to 5.
void MP_BuyModifiers::setListIcon(int32_t row, bool pressed) {
  const char* icon = PlayAssistTable::get().getAssistIcon(row);
  std::snprintf(m_listIcons[row], sizeof(m_listIcons[row]), pressed ? "%sPress" : "%s", icon != nullptr ? icon : "");
  if (m_listButtons[row] != nullptr) m_listButtons[row]->setOverrideName(m_listIcons[row]);
}

void MP_BuyModifiers::refreshListEntry(int32_t row) {
  PlayAssistTable& assists = PlayAssistTable::get();
  setListIcon(row, assists.isAssistEquipped(UiCommon::getLeadPlayer(), row));
  auto* cost = dynamic_cast<UiControlPlayAssistCost*>(m_children[kListCost0 + row]);
  if (cost == nullptr) return;
  // An unusable assist passes -1 instead of a price, which keeps it apart from a usable one that
  // costs 0. refreshListPrices() applies the same rule and must stay in step with it.
  cost->setCost(assists.isAssistUsable(row) ? float(assists.getAssistCost(row)) : -1.0f, 0);
}

// Touches the prices alone and leaves the icons, and so the equipped look of each row, as they
// are.
void MP_BuyModifiers::refreshListPrices() {
  for (int32_t row = 0; row < kListRows; ++row) {
    auto* cost = dynamic_cast<UiControlPlayAssistCost*>(m_children[kListCost0 + row]);
    PlayAssistTable& assists = PlayAssistTable::get();
    if (cost != nullptr) cost->setCost(assists.isAssistUsable(row) ? float(assists.getAssistCost(row)) : -1.0f, 0);
  }
}

// Sets the slot straight to its settled state, equipped or empty, with no animation. The press
// handlers use kEquipping and kUnequipping instead, so calling this right after a press would cut
// that animation short.
void MP_BuyModifiers::refreshSlot(int32_t slot) {
  PlayAssistTable& assists = PlayAssistTable::get();
  UiButtonPlayAssist* button = m_slotButtons[slot];
  UiControlButtonPlayAssist* control = slotControl(slot);
  const int32_t row = assists.getEquippedAssist(UiCommon::getLeadPlayer(), uint32_t(slot)).assist;
  // a stored row the table no longer has shows as an empty slot
  const bool equipped = row >= 0 && row < assists.getRowCount();
  if (button != nullptr) button->setSlotState(equipped ? UiButtonPlayAssist::kEquipped : UiButtonPlayAssist::kEmpty);
  if (control == nullptr) return;
  // An empty slot keeps its old icon name; that is not seen because the icon child is hidden on
  // the next line.
  if (equipped) control->setOverrideName(assists.getAssistIcon(row));
  showChild(control->getChild(UiControlButtonPlayAssist::kIcon), equipped);
  control->setAnimationFrame(equipped ? UiControlButtonPlayAssist::kEquippedFrame : 0.0f);
  showChild(control->getChild(UiControlButtonPlayAssist::kHighlight), false);
}

// Each flag is part of its loop's condition, so a false flag means that loop does not run at all.
// Controls that are missing are skipped.
void MP_BuyModifiers::hideHighlights(bool slots, bool list) {
  for (int32_t slot = 0; slot < kSlots && slots; ++slot)
    if (UiControlButtonPlayAssist* control = slotControl(slot)) showChild(control->getChild(UiControlButtonPlayAssist::kHighlight), false);
  for (int32_t row = 0; row < kListRows && list; ++row)
    if (UiControlButtonPlayAssistList* control = listControl(row))
      showChild(control->getOwnChild(UiControlButtonPlayAssistList::kHighlight), false);
}

// The prompt and the description take turns: this shows the first and hides the second, and
// equipping an assist in handleListPresses() does the reverse.
void MP_BuyModifiers::showSelectPrompt() {
  showChild(m_children[kSelectBonuses], true);
  ui_children::text(m_children[kSelectBonuses], "lng_fe_buy_modifiers_select_mods", true);
  showChild(m_children[kDescription], false);
}

// ----- leaving -----

void MP_BuyModifiers::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  // There are three ways out, and updateExit() reads the flags set here. The main menu waits for
  // the screen wipe, the loading page waits out a fade, and any other page plays the pill
  // animation.
  if (nextPage == dp::kMainMenuPage) {
    m_leaveToLoading = false, m_leaveToMainMenu = true;
    OverlayPageManager::get().showScreenWipe(false);
  } else if (nextPage == dp::kLoadingPage) {
    if (MessageSystem* bus = MessageSystem::get()) {
      UiFadeRequest fade(kLoadingWait, 1, 255, -1, 0, -1.0f);  // to white
      uiPostRequest(*bus, fade);
    }
    // The wait equals the length of the fade, so the page stays until the screen has had its half
    // second to turn white. It applies even when there is no message system to carry the fade.
    m_offWait = kLoadingWait, m_leaveToLoading = true, m_leaveToMainMenu = false;
  } else {
    m_leaveToLoading = m_leaveToMainMenu = false;
    // Picks the direction for exitFrame(): going to the shop plays the 50/60 to 70/60 range, any
    // other page the 20/60 to 0 range.
    m_forward = nextPage != kShopPage;
  }
}

void MP_BuyModifiers::deactivate(int32_t nextPage, uint8_t forward) {
  buyCue(&UiAudioCues::playSpinCue1);
  for (UiControl* child : m_children) showChild(child, false);
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideHelp();
  m_selectedRow = -1;
  overlays.hideTitle();
  // The overlay manager is shared with other pages, so the lock that activate() may have set must
  // be lifted here or it would outlast this page.
  overlays.setHelpButtonsEnabled(true);
  MenuPage::deactivate(nextPage, forward);
}

// ----- input -----

void MP_BuyModifiers::preUpdate() {
  MenuPage::preUpdate();
  if (getState() != kActive) return;
  UiTouch touch;
  // The tap is looked up once and then used by the spinner, the hints and the frame test, so they
  // all judge the same touch.
  const bool tapped = getInput() != nullptr && getInput()->findTouch(UiInput::kTap, touch, false);
  // While the spinner runs, nothing else on the page receives input. A tap can only shorten the
  // spin itself, and not while the first-assist tutorial is due.
  if (m_subState >= kExpand && m_subState <= kToNormal) {
    if (m_subState == kSpin && tapped && !firstAssistDue()) skipSpin();
    return;
  }
  // This hint holds the spinner back: the first tap closes the hint and starts the spinner, and
  // until then no button is polled.
  if (m_hintShown) {
    if (!tapped) return;
    OverlayPageManager::get().hideHelp();
    OverlayPageManager::get().hideBackingFade();
    AnalyticsSystem::postTrigger(17);
    m_hintShown = false;
    startSpinner();
    return;
  }
  if (m_subState == kCurrencyHint) {
    if (tapped) {
      // Cleared before the return to kChoosing, because in that state update() asks every frame
      // whether the hint should be shown. The same tap may also land on a slot, so it can close
      // the hint and free the slot in one go.
      if (UiTutorialFlags* flags = tutorialFlags()) flags->clearPending(kCurrencyTutorial);
      OverlayPageManager::get().hideHelp();
      setSubState(kChoosing);
    }
    (void)handleSlotPresses();
    return;
  }
  m_offWait = 0.0f;
  const int32_t help = OverlayPageManager::get().getPressedHelpButton();
  if (help == dp::kShopButton || help == dp::kBackButton) return handleHelpButtons(help);
  const int32_t race = m_raceButton != nullptr ? m_raceButton->update() : -1;
  if (race != -1) return onRacePressed();
  // A disabled race button also stops the frame, slot and list presses below. It is disabled until
  // the spinner has ended, and again once the player has reported ready in a session and already
  // paid for the chosen assists.
  if (m_raceButton == nullptr || !m_raceButton->isEnabled()) return;
  bool handled = false;
  // For a player without VIP the spinner frame acts as a button that opens the VIP details. A hit
  // counts as handled, so the same tap does not reach a slot or a list row as well.
  if (!UiCommon::isVip() && !firstAssistDue() && tapped && m_children[kRandomFrame] != nullptr &&
      m_children[kRandomFrame]->hitTest(touch.position.x, touch.position.y)) {
    if (AnalyticsSaveData* save = AnalyticsSaveData::get()) save->vipOfferSource = "Spinner";
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestVipDetails();
    handled = true;
  }
  if (!handled) handled = handleSlotPresses();
  if (!handled) (void)handleListPresses();
}

void MP_BuyModifiers::handleHelpButtons(int32_t help) {
  if (help == dp::kShopButton) {
    dp::openShop(0);
  } else if (help == dp::kBackButton) {
    // Leaving a running session affects the match, so the player is asked first; outside a session
    // the page is simply popped.
    if (inSession()) {
      if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestMultiplayerExitWarning();
    } else {
      (void)MenuPageHistory::instance().popPage(-1, 1);
    }
  }
}

bool MP_BuyModifiers::handleSlotPresses() {
  // every slot is polled; the first press is the one taken
  int32_t pressed = -1;
  // update() stands before the pressed < 0 test on purpose: the other way round, short-circuiting
  // would leave the later buttons unpolled after the first press.
  for (int32_t slot = 0; slot < kSlots; ++slot)
    if (m_slotButtons[slot] != nullptr && m_slotButtons[slot]->update() != -1 && pressed < 0) pressed = slot;
  if (pressed < 0) return false;
  Player* lead = UiCommon::getLeadPlayer();
  PlayAssistTable& assists = PlayAssistTable::get();
  // Read before the slot is emptied, as afterwards the table could no longer tell which list icon
  // has to return to its normal look.
  const int32_t row = assists.getEquippedAssist(lead, uint32_t(pressed)).assist;
  UiTutorials::markDone(kCurrencyTutorial);
  m_selectedRow = -1;
  if (row >= 0 && row < kListRows) setListIcon(row, false);
  hideHighlights(false, true);
  showSelectPrompt();
  (void)assists.unequipSlot(lead, uint32_t(pressed));
  buyCue(&UiAudioCues::playCue227);
  m_slotButtons[pressed]->setSlotState(UiButtonPlayAssist::kUnequipping);
  // The total comes from the table, so this must follow unequipSlot().
  refreshCostLabels();
  hideHighlights(true, false);
  return true;
}

// A press on a row works as a toggle with three outcomes. The assist goes into a free slot if the
// table accepts it; if it already sits in a slot it is taken out; if it is in none and no slot is
// free, nothing changes. In all three the press counts as handled.
bool MP_BuyModifiers::handleListPresses() {
  int32_t pressed = -1;
  for (int32_t row = 0; row < kListRows; ++row)
    if (m_listButtons[row] != nullptr && m_listButtons[row]->update() != -1 && pressed < 0) pressed = row;
  if (pressed < 0) return false;
  Player* lead = UiCommon::getLeadPlayer();
  PlayAssistTable& assists = PlayAssistTable::get();
  if (assists.equipInFreeSlot(lead, pressed) != 0) {
    buyCue(&UiAudioCues::playCue226);
    setListIcon(pressed, true);
    // The table chooses the slot, so it is asked where the assist went before that slot's button
    // and control are updated.
    const uint32_t slot = assists.getSlotOfAssist(lead, pressed);
    if (slot < uint32_t(kSlots) && m_slotButtons[slot] != nullptr) m_slotButtons[slot]->setSlotState(UiButtonPlayAssist::kEquipping);
    UiControlButtonPlayAssist* control = slot < uint32_t(kSlots) ? slotControl(int32_t(slot)) : nullptr;
    if (control != nullptr) {
      control->setOverrideName(assists.getAssistIcon(pressed));
      showChild(control->getChild(UiControlButtonPlayAssist::kIcon), true);
    }
    // All highlights are cleared before the new pair is lit, so only the row just equipped and its
    // slot stand out.
    hideHighlights(true, true);
    if (UiControlButtonPlayAssistList* entry = listControl(pressed))
      showChild(entry->getOwnChild(UiControlButtonPlayAssistList::kHighlight), true);
    if (control != nullptr) showChild(control->getChild(UiControlButtonPlayAssist::kHighlight), true);
    m_selectedRow = pressed;
    ui_children::text(m_children[kDescription], assists.getDescriptionLocTag(pressed), true);
    showChild(m_children[kDescription], true);
    showChild(m_children[kSelectBonuses], false);
    refreshCostLabels();
    return true;
  }
  const uint32_t slot = assists.getSlotOfAssist(lead, pressed);
  // all three slots full: nothing to take it
  if (slot >= uint32_t(kSlots)) return true;
  (void)assists.unequipSlot(lead, slot);
  buyCue(&UiAudioCues::playCue227);
  if (m_slotButtons[slot] != nullptr) m_slotButtons[slot]->setSlotState(UiButtonPlayAssist::kUnequipping);
  hideHighlights(true, true);
  setListIcon(pressed, false);
  m_selectedRow = pressed;
  showSelectPrompt();
  refreshCostLabels();
  return true;
}

// ----- the race -----

bool MP_BuyModifiers::isFirstAssistTutorialDue() const {
  // The stars condition keeps a player who cannot pay from getting stuck: with 150 Stars and a
  // cheapest assist of 200 this is false, and the race may start with empty slots.
  PlayAssistTable& assists = PlayAssistTable::get();
  return firstAssistDue() && stars() >= assists.getCheapestCost() && assists.countEquipped(UiCommon::getLeadPlayer()) == 0;
}

// The checks run from refusal to payment: first the tutorial's demand for an assist, then the
// balance, and only then is the spend recorded. In a session this method pays and reports ready;
// otherwise startRace() pays and launches.
void MP_BuyModifiers::onRacePressed() {
  UiPopupRequester* popups = UiPopupRequester::instance();
  if (isFirstAssistTutorialDue()) {
    if (popups != nullptr) popups->requestPlayAssistNeeded();
    return;
  }
  Player* lead = UiCommon::getLeadPlayer();
  PlayAssistTable& assists = PlayAssistTable::get();
  const uint32_t total = assists.getEquippedCost(lead);
  if (!assists.canAffordEquipped(lead)) {
    // The pop-up gets the missing amount: a total of 900 with 650 Stars asks for 250. The
    // difference is unsigned, so it relies on the balance being below the total here.
    if (popups != nullptr) popups->requestNotEnoughCoins(int32_t(total - stars()), 0);
    UiTutorialFlags* flags = tutorialFlags();
    // Only marks the currency hint as wanted; checkCurrencyHint() shows it later, when no pop-up
    // is in the way.
    if (flags != nullptr && !flags->isDone(kCurrencyTutorial)) flags->setPending(kCurrencyTutorial);
    return;
  }
  if (lead != nullptr && lead->profile != nullptr) lead->profile->analytics.bonusSpend = lead->profile->analytics.normalBonusSpend = int32_t(total);
  if (!inSession()) return startRace();
  UiTutorials::markDone(kFirstAssistTutorial);
  (void)assists.payForEquipped(lead, false);
  // total was taken before the payment. A race with nothing to pay for gets the plain confirm
  // sound.
  buyCue(total == 0 ? &UiAudioCues::playConfirm : &UiAudioCues::playPurchase);
  if (lead != nullptr && lead->profile != nullptr) lead->profile->driver.assistsPaid = 1;
  if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) setup->setReady(1);
  if (m_raceButton != nullptr) {
    m_raceButton->setText("lng_waiting", true);
    // Besides showing the wait, this prevents a second press from paying again.
    m_raceButton->setEnabled(false);
  }
  dp::saveProfile();
}

// Repeats the total and makes the payment itself, so the caller must not have paid already.
void MP_BuyModifiers::startRace() {
  Player* lead = UiCommon::getLeadPlayer();
  PlayAssistTable& assists = PlayAssistTable::get();
  const uint32_t total = assists.getEquippedCost(lead);
  if (UiTutorials::shouldShow(kFirstRaceTutorial) != 0) UiTutorials::markDone(kFirstRaceTutorial);
  UiTutorials::markDone(kFirstAssistTutorial);
  (void)assists.payForEquipped(lead, false);
  buyCue(total == 0 ? &UiAudioCues::playConfirm : &UiAudioCues::playPurchase);
  UiFlowManager* flow = UiFlowManager::instance();
  if (lead != nullptr && lead->profile != nullptr) {
    lead->profile->driver.assistsPaid = 1;
    // Energy is taken only if the flow manager asks for it for this event; without a manager or a
    // lead profile nothing is taken.
    if (flow != nullptr && flow->consumeEnergy != 0) (void)lead->profile->driver.consumeEnergy(-1);
  }
  logEquipped(lead, total);
  (void)MenuPageHistory::instance().pushPage(dp::kLoadingPage, 0);
  if (flow != nullptr) flow->launchEvent();
  else UiFlow::instance().launchEvent();
  // Saved last, so that the payment, the energy and the paid mark go into the same save.
  dp::saveProfile();
}

// ----- per frame -----

void MP_BuyModifiers::update(float dt) {
  MenuPage::update(dt);
  const int32_t state = getState();
  if (state == kOn) {
    updateEntry(dt);
  } else if (state == kOff) {
    updateExit(dt);
  } else if (state == kActive) {
    // This overload advances the slot animations; the one without arguments, used in preUpdate(),
    // polls for a press.
    for (UiButtonPlayAssist* button : m_slotButtons)
      if (button != nullptr) button->update(dt);
    switch (m_subState) {
    case kExpand: updateExpand(dt); break;
    case kSpin: updateSpin(dt); break;
    case kShowValue: updateShowValue(dt); break;
    case kValueToBar: updateValueToBar(dt); break;
    case kToNormal: updateToNormal(dt); break;
    default: break;
    }
  }
  // The state is read again rather than taken from the local copy, because updateEntry() may just
  // have made the page active and a sub-state may have changed above. The bounce covers the
  // spinner up to kValueToBar and leaves out kToNormal.
  if (getState() != kIdle && m_subState >= kExpand && m_subState <= kValueToBar) updateBounce(dt);
  if (getState() == kActive && m_subState == kChoosing) checkCurrencyHint();
}

bool MP_BuyModifiers::isChallengeUnplayable() const {
  // the common answer also holds for any event without a race mode of its own; only a
  // "Challenge" event is sent back
  const UiFlowManager* flow = UiFlowManager::instance();
  const UiCommon* common = UiCommon::instance();
  // kNone has to be ruled out before the comparison: if the table has no challenge mode, an event
  // that carries kNone too would otherwise match.
  const int32_t challenge = RaceModeTable::getCachedIndex(RaceModeTable::kChallengeSlot);
  return flow != nullptr && common != nullptr && challenge != RaceModeTable::kNone && flow->eventRaceMode == challenge &&
         common->isDailyChallengeUnavailable() != 0;
}

// Runs every frame while the player is choosing. An unplayable challenge leaves the page at once,
// before any hint is considered.
void MP_BuyModifiers::checkCurrencyHint() {
  if (isChallengeUnplayable()) {
    (void)MenuPageHistory::instance().popPage(-1, 1);
    return;
  }
  UiTutorialFlags* flags = tutorialFlags();
  if (flags == nullptr || flags->shouldShow(kCurrencyTutorial) == 0) return;
  OverlayPageManager& overlays = OverlayPageManager::get();
  // While one of these pop-ups is up the method returns without clearing the request, so the hint
  // comes once it has closed.
  for (int32_t kind : {2, 4, 7})
    if (overlays.isPopupKindShown(kind)) return;
  const uint32_t total = PlayAssistTable::get().getEquippedCost(UiCommon::getLeadPlayer());
  const KtVector4* a = dp::anchorOf(m_children[kTutorialPointSlot2], 0);
  const KtVector4* b = dp::anchorOf(m_children[kTutorialPointSlot2], 1);
  if (stars() < total && a != nullptr && b != nullptr) {
    overlays.showHelpHint("lng_not_enough_currency_engineer", a, b, 0, 7, 1, -1, 0, 0, 10);
    setSubState(kCurrencyHint);
  } else {
    // The request is dropped if the player can afford the total by now or an anchor is missing;
    // otherwise it would be tested again on every frame.
    flags->clearPending(kCurrencyTutorial);
  }
}

// The three pills start S apart and each takes T. With T = 0.3 and S = 0.1 they run from 0 to 0.3,
// 0.1 to 0.4 and 0.2 to 0.5, and the entry ends at T + 2S = 0.5.
void MP_BuyModifiers::updateEntry(float dt) {
  addStateTime(dt);
  const float t = getStateTime(), T = tweakable(kPillTransitionTime), S = tweakable(kPillStaggerTime);
  // a pill whose time has not come stays at 0; one whose time is over rests at 20/60
  const auto pill = [this, T](int32_t child, float start, float time) {
    float frame = 0.0f;
    if (time >= start + T) frame = kPillRest;
    else if (time >= start) frame = entryFrame(m_forward, T > 0.0f ? (time - start) / T : 1.0f);
    frameChild(m_children[child], frame);
  };
  pill(kTransitionAnimSlots, 0.0f, t);
  pill(kTransitionAnimInfo, S, t);
  pill(kTransitionAnimCost, 2.0f * S, t);
  if (t < T + 2.0f * S) return;
  for (int32_t child : {kTransitionAnimSlots, kTransitionAnimInfo, kTransitionAnimCost}) frameChild(m_children[child], kPillRest);
  // The page must be active before the completion call, since the hint or spinner that starts
  // there is served only in the active state.
  setState(kActive);
  onTransitionOnComplete();
}

void MP_BuyModifiers::updateExit(float dt) {
  addStateTime(dt);
  const float t = getStateTime();
  if (m_leaveToMainMenu) {
    if (OverlayPageManager::get().isScreenWipeDone()) onTransitionOffComplete();
    return;
  }
  if (m_leaveToLoading) {
    if (t >= m_offWait) onTransitionOffComplete();
    return;
  }
  const float T = tweakable(kPillTransitionTime), S = tweakable(kPillStaggerTime), E = tweakable(kExpandDuration);
  // The container closes from 10/60 to 0 over E, standing at 5/60 halfway. Testing t < E first
  // also avoids dividing by zero when E is 0.
  frameChild(m_children[kContainerAnim], t < E ? (1.0f - t / E) * kContainerOpen : 0.0f);
  const auto pill = [this, T](int32_t child, float start, float time) {
    float frame = 0.0f;
    // A pill waiting for its turn holds the rest frame, so the later ones stay in place while the
    // first moves. With T = 0 the running branch is not reached and nothing is divided by it.
    if (time < start) frame = kPillRest;
    else if (time < start + T) frame = exitFrame(m_forward, (time - start) / T);
    frameChild(m_children[child], frame);
  };
  pill(kTransitionAnimSlots, 0.0f, t);
  pill(kTransitionAnimInfo, S, t);
  pill(kTransitionAnimCost, 2.0f * S, t);
  if (t < T + 2.0f * S) return;
  // Ends on exact zeros even if the last frame overshot, and closes the container even if E is
  // longer than the pills' total time.
  for (int32_t child : {kTransitionAnimSlots, kTransitionAnimInfo, kTransitionAnimCost, kContainerAnim}) frameChild(m_children[child], 0.0f);
  showChild(m_children[kContainerAnim], false);
  onTransitionOffComplete();
}
