// The event-select page object: its named controls and buttons, its tunable values, activation
// (which cup and event, which ceremonies, which arrival), deactivation and the way off, and the
// globe operations over the page's orientation model.
#include "frontend/mp_event_select.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/menu_page_manager.h"
#include "frontend/mp_event_select_cups.h"
#include "frontend/mp_event_select_values.h"
#include "network/network_race_setup.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"
#include "ui/kt_ui_resolution.h"
#include "world/ui/kt_ui_component_type.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Sets up the event-select page, decides on arrival what it shows, and turns and places the globe.
// activate chooses the cup and event, notes which ceremonies or placements are due, binds the
// buttons and ends by entering a numbered sub-state; its steps read flags set by earlier ones, so
// their order matters. transitionOff picks the leaving sub-state, and deactivate records the cup,
// event and trophy count that the next activation compares with the profile to find new trophies.
// The globe's orientation lives in m_globe and is copied to the overlay's matrix after a change.
MENU_PAGE_DEFINE_TYPE(MP_EventSelect);

namespace {
using History = MenuPageHistory;
namespace values = event_select_values;

// The 175 child names, numbered groups expanded, hashed once when the program starts.
class EventSelectElementNames {
public:
  // The order of the add calls is the child index, and activate binds buttons by those indices.
  // Ten names come before event_tag[0], so it gets index 10, which is the control of button 1. A
  // name inserted in the middle shifts every later index, so the button table must move with it.
  EventSelectElementNames() {
    add("screen_fade"), add("timer_text"), add("hit_box_start"), add("hit_box_end"), add("globe_position_middle");
    add("globe_position_eventcard"), add("globe_position_offscreen_left"), add("globe_position_offscreen_right");
    add("custom_event_start"), add("custom_event_end");
    for (int i = 0; i <= 10; ++i) add("event_tag[%d]", i);
    add("licence_bar_node"), add("licence_bar_root"), add("licence_bar_anim"), add("licence_bar_panel");
    for (int i = 1; i <= 7; ++i) add("licence_button_%d", i);
    for (const char* name : {"licence_trophy_bar_anim", "licence_trophy_bar_extra_tracks_top_anim",
                             "licence_trophy_bar_extra_tracks_bottom_anim", "licence_trophy_current_count",
                             "licence_trophy_current_count_anim", "licence_trophy_count_slash", "licence_trophy_total_count",
                             "licence_trophy_bar_class", "licence_trophy_bar_reward_anim", "licence_trophy_bar_reward_icon",
                             "licence_trophy_bar_reward_vfx", "licence_trophy_bar_reward_flash", "cup_panel",
                             "cup_arrow_left_bounce", "cup_arrow_right_bounce", "cup_arrow_left", "cup_arrow_right",
                             "event_info", "info_text", "info_icon", "mode_icon", "mirror_mode_icon", "flip_mode_icon",
                             "track_text", "track_icon", "lock_icon", "bronze_trophy_icon", "silver_trophy_icon",
                             "gold_trophy_icon", "diff_panel", "diff_text", "diff_text_pre", "diff_text_post",
                             "diff_text_post_anim", "diff_easy", "diff_med", "diff_hard"})
      add(name);
    // The level is the outer loop, so the four votes of one difficulty are adjacent: easy, then
    // med, then hard.
    for (const char* level : {"easy", "med", "hard"})
      for (int i = 1; i <= 4; ++i) add("diff_%s_vote_%02d", level, i);
    for (const char* name :
         {"diff_background", "diff_select", "ribbon_base", "ribbon_title", "ribbon_xp", "special_panel_base",
          "special_panel_top", "special_panel_mode_text", "special_panel_mode_icon", "special_panel_bottom",
          "special_panel_event_text", "special_panel_boss_text", "special_panel_event_xp", "special_panel_sparkles",
          "special_panel_difficulty_text", "special_panel_difficulty_easy_text", "special_panel_difficulty_med_text",
          "special_panel_difficulty_hard_text", "special_panel_difficulty_icon", "special_panel_star_icon",
          "special_panel_star_text", "special_panel_unlock_text", "boss_panel_root", "boss_panel_text",
          "boss_panel_image", "boss_panel_lock", "race_mode_panel", "race_mode_text", "race_mode_icon", "race_mode_lock",
          "race_mode_arrow_left", "race_mode_arrow_right", "race_mode_carousel", "locked_panel", "locked_licence",
          "locked_licence_title", "locked_licence_desc", "locked_track_title", "locked_track_desc", "daily_panel",
          "daily_title", "daily_time", "daily_connection"})
      add(name);
    for (int i = 1; i <= 5; ++i) add("daily_day%d_header", i);
    for (int i = 1; i <= 5; ++i) add("daily_day%d_value", i);
    for (int i = 1; i <= 5; ++i) add("daily_day%d_highlight", i);
    add("daily_day5_unhighlight");
    for (int i = 1; i <= 4; ++i) add("daily_question_day%d", i);
    for (int i = 1; i <= 5; ++i) add("daily_tick_day%d", i);
    for (int i = 1; i <= 5; ++i) add("daily_award_day%d", i);
    for (const char* name : {"select_button", "veto_button", "custom_button", "upgrade_button_anim", "upgrade_button",
                             "multiplayer_info"})
      add(name);
    for (int i = 1; i <= 4; ++i) add("player%d_info", i);
    for (const char* name : {"world_locked", "world_locked_text", "world_locked_icon", "tutorial_point_custom_event",
                             "tutorial_point_globe", "tutorial_point_race", "tutorial_point_licence",
                             "tutorial_point_difficulty", "tutorial_point_upgrade", "tutorial_point_trophy",
                             "tutorial_point_cc"})
      add(name);
  }
  const UiPageName* names() const { return m_names; }
  int32_t count() const { return m_count; }

private:
  template <class... A>
  void add(const char* format, A... args) {
    // Names beyond kChildren are dropped, so neither array can be overrun.
    if (m_count >= MP_EventSelect::kChildren) return;
    char* text = m_texts[m_count];
    // A plain name is printed through "%s" so that it is never read as a format itself. Either way
    // the text is cut at 47 characters plus the terminator.
    if constexpr (sizeof...(A) == 0) std::snprintf(text, sizeof(m_texts[0]), "%s", format);
    else std::snprintf(text, sizeof(m_texts[0]), format, args...);
    m_names[m_count] = uiPageName(text);
    ++m_count;
  }
  char m_texts[MP_EventSelect::kChildren][48] = {};
  UiPageName m_names[MP_EventSelect::kChildren];
  int32_t m_count = 0;
};

// Built during static initialisation, whose order between source files is not fixed, so other
// files' static initialisers must not rely on childNames.
const EventSelectElementNames g_elementNames;
// loadTweakables and value run over values::kCount, so the page's own count has to agree with the
// name table.
static_assert(values::kCount == MP_EventSelect::kTweakables);

const PlayerProfile* leadProfile() { return UiCommon::getLeadProfile(); }

using event_select_cups::cupOf;
using event_select_cups::isBossRace;
} // namespace

const UiPageName* MP_EventSelect::childNames() { return g_elementNames.names(); }

MP_EventSelect::MP_EventSelect(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name),
      m_raceModeList(allocator, UiListOptions{true, true, true, false, true, 1, true, true, false, false, true}) {
  setChildTable(kChildren, m_controls, g_elementNames.names());
  setTransition(0, 0);
  for (EventLocation& location : m_setA) location.reset();
  for (EventLocation& location : m_setB) location.reset();
}

// Buttons released by an earlier shutdown left null slots, so running it again here does not
// delete them twice.
MP_EventSelect::~MP_EventSelect() { MP_EventSelect::shutdown(); }

void MP_EventSelect::init() {
  UiPage::init();
  KtIAllocPool* pool = getAllocator();
  // The new button already exists when this runs. If its slot is filled from an earlier init, the
  // old one stays and the new one is deleted. A failed allocation leaves the slot null, which
  // later loops skip.
  auto made = [&](int32_t id, UiButton* button) {
    if (m_buttons[id] == nullptr) m_buttons[id] = button;
    else if (button != nullptr) ktPoolDelete(pool, button);
  };
  // The id passed to each button is also its slot in m_buttons and its row in activate's control
  // table, so the three must stay in step. Ids 1 to 11 are the event tags; 12 to 18 are the
  // licence buttons.
  for (int32_t id = 1; id <= 11; ++id) made(id, ktPoolNew<UiButtonEventSelectNode>(pool, this, static_cast<uint8_t>(id)));
  for (int32_t id = 12; id <= 18; ++id) made(id, ktPoolNew<UiButtonEventSelectLicence>(pool, this, static_cast<uint8_t>(id)));
  made(19, ktPoolNew<UiButtonEventSelectDifficulty>(pool, this, 19, "lng_fe_multiplayer_easy", "DifficultyButtons.Easy", 0.0f));
  made(20, ktPoolNew<UiButtonEventSelectDifficulty>(pool, this, 20, "lng_fe_multiplayer_med", "DifficultyButtons.Medium",
                                                    0.16666667f));
  made(21, ktPoolNew<UiButtonEventSelectDifficulty>(pool, this, 21, "lng_fe_multiplayer_hard", "DifficultyButtons.Hard",
                                                    0.33333334f));
  made(22, ktPoolNew<UiButtonEventSelectDifficulty>(pool, this, 22, "lng_fe_difficulty", nullptr, 0.0f));
  made(23, ktPoolNew<UiButtonDefault>(pool, this, 23, 5, "lng_fe_race", true, true, false));
  made(24, ktPoolNew<UiButtonDefault>(pool, this, 24, 6, "lng_fe_veto", true, false, false));
  made(25, ktPoolNew<UiButton>(pool, this, 25, "lng_fe_custom", false));
  made(26, ktPoolNew<UiButtonDefault>(pool, this, 26, 4, "lng_upgrade_to_special", true, false, false));
  made(27, ktPoolNew<UiButton>(pool, this, 27, "race_mode_left_arrow", false));
  made(28, ktPoolNew<UiButton>(pool, this, 28, "race_mode_right_arrow", false));
  // Buttons 29 and 30 carry the race-mode arrow labels too, but activate binds them to the cup
  // panel's arrows.
  made(29, ktPoolNew<UiButton>(pool, this, 29, "race_mode_left_arrow", false));
  made(30, ktPoolNew<UiButton>(pool, this, 30, "race_mode_right_arrow", false));
}

void MP_EventSelect::shutdown() {
  UiPage::shutdown();
  // Iterates by reference so that the slot itself is cleared after the delete, which init and a
  // repeated shutdown rely on.
  for (UiButton*& button : m_buttons) {
    if (button != nullptr) ktPoolDelete(getAllocator(), button);
    button = nullptr;
  }
}

void MP_EventSelect::loadTweakables() {
  // Only the entries are looked up here; value reads the number from the entry at each call.
  for (int32_t i = 0; i < values::kCount; ++i) m_tweakables[i] = GameValueDatabase::findValue(values::kNames[i]);
}

float MP_EventSelect::value(int32_t tweakable) const {
  // An index outside the table reads as 0 instead of touching memory past it.
  return tweakable >= 0 && tweakable < values::kCount ? GameValueFloat::readEntryNumber(m_tweakables[tweakable]) : 0.0f;
}

KtErrorCode MP_EventSelect::registerControlTypes(KtUIModule& module, uint32_t capacity, KtErrorCode* results) {
  // All the registrations run while the array is being filled, so one refusal does not stop the
  // rest. The caller's results array, if given, needs kControlTypes entries.
  const KtErrorCode codes[] = {module.registerComponentType<UiControlEventSelectNode>(capacity),
                               module.registerComponentType<UiControlEventSelectDifficulty>(capacity),
                               module.registerComponentType<UiControlEventSelectDifficultyVote>(capacity),
                               module.registerComponentType<UiControlEventSelectPlayer>(capacity),
                               module.registerComponentType<UiControlEventSelectLicence>(capacity),
                               module.registerComponentType<UiControlEventSelectCupPanel>(capacity),
                               module.registerComponentType<UiControlEventSelectCupArrow>(capacity)};
  KtErrorCode first = 0;
  for (uint32_t i = 0; i < kControlTypes; ++i) {
    if (results != nullptr) results[i] = codes[i];
    // Keeps the earliest failure: codes 0, 5, 0, 7 return 5, and 0 means that all were accepted.
    if (first == 0) first = codes[i];
  }
  return first;
}

void MP_EventSelect::onUiInit() {
  UiPage::onUiInit();
  KtUIModule* module = getUiModule();
  if (module == nullptr) return;
  // a refused class leaves its controls out of the package; the page skips them
  if (const KtErrorCode code = registerControlTypes(*module, 0); code != 0)
    KtLog::outputArgs("GAME", "mp_fe_event_select: control classes not all registered (%d)\n", static_cast<int>(code));
}

int32_t MP_EventSelect::eventCount(int32_t cup) const {
  const CupDatabaseEntry* entry = cupOf(cup);
  // An unknown cup counts as having no events, so range checks against this count fail for it.
  return entry != nullptr ? static_cast<int32_t>(entry->events.count()) : 0;
}

int32_t MP_EventSelect::nextEventOf(int32_t cup) const {
  const PlayerProfile* profile = leadProfile();
  return profile != nullptr ? profile->unlocks.getNextEventInCup(cup) : 0;
}

void MP_EventSelect::chooseCupAndEvent(int32_t from) {
  const PlayerProfile* profile = leadProfile();
  // currentCup is set first because the next event is looked up in it. Without a profile both fall
  // back to 0.
  const auto fromProfile = [&] {
    currentCup = profile != nullptr ? profile->unlocks.getCurrentCup() : 0;
    selectedEvent = nextEventOf(currentCup);
    shownCupNumber = currentCup;
  };
  if (firstRunTutorial != 0) {
    // The first run forces the trophy ceremony, counting from zero trophies, without consulting
    // the profile.
    shownCupNumber = 0, selectedEvent = 0, trophyAwardIndex = 0, trophyAwardPending = 1;
  } else if (from == History::kFrontEndMainMenu || from == History::kCupSelect || rememberedCup == -1 || rememberedEvent == -1) {
    fromProfile();
  } else {
    currentCup = rememberedCup, selectedEvent = rememberedEvent;
    const CupDatabaseEntry* cup = cupOf(currentCup);
    // A remembered event can lie outside the cup: the daily challenge is stored as the event
    // count. With 5 events it is index 5, fails this test, and raises no ceremony.
    if (cup == nullptr || profile == nullptr || selectedEvent < 0 || selectedEvent >= static_cast<int32_t>(cup->events.count()))
      return;
    if (!isBossRace(cup, selectedEvent)) {
      const int32_t trophies = static_cast<int32_t>(profile->unlocks.getEventStars(currentCup, selectedEvent));
      // trophyAwardIndex still holds the count recorded when the page was last left. Leaving with
      // 1 and returning with 2 makes an award due.
      if (trophies > trophyAwardIndex) trophyAwardPending = 1;
      const int32_t next = selectedEvent + 1;
      // Moving on to the next event is due only for the first trophies on this one, and never onto
      // a boss race. Going from 0 to 3 sets both flags; going from 1 to 2 sets only the award.
      if (trophyAwardIndex == 0 && trophies > 0 && next < static_cast<int32_t>(cup->events.count()) && !isBossRace(cup, next))
        advancePending = 1;
    } else if (trophyAwardIndex == 0 && profile->unlocks.isCupBossBeaten(currentCup)) {
      specialAwardPending = 1;
    }
  }
}

void MP_EventSelect::chooseMarketingPlacement(int32_t from, int32_t forward) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  // a losing streak's placement shown on the way back is this visit's only one
  const bool alreadyShown = profile->analytics.returnPlacementShown != 0;
  // Cleared even when nothing is shown below, so the flag holds back one visit only.
  profile->analytics.returnPlacementShown = 0;
  if (alreadyShown || !UiTutorials::isDone(19)) return;
  const bool fantasy = UiCommon::isFantasyMode();
  const CupProgress& record = fantasy ? profile->unlocks.fantasyCups : profile->unlocks.cups;
  if (record.cupUnlocked != 0) {
    // the placements name the cup just completed (1-22): the newly current cup's index counts
    // them; a progress past them (or a save's stray word) takes the after-race one
    const uint32_t cup = record.progress;
    // The cup's number is added to a base: progress 3 gives 13, or 35 in fantasy mode. The final
    // unlock is tested first and ignores progress; its numbers equal those of progress 22, which
    // are 32 and 54.
    const int32_t first = fantasy ? 32 : 10;
    if (record.cupUnlockedFinal != 0) marketingPlacement = fantasy ? 54 : 32;
    else marketingPlacement = cup <= 22 ? first + static_cast<int32_t>(cup) : 10;
    marketingPending = 1;
  } else if (from == History::kLoading && forward != 0) {
    // after a race the loading page pushes this one; coming back over it is no new arrival
    marketingPlacement = 10;
    marketingPending = 1;
  }
}

// Reads the sub-state of the previous visit, so it must run before activate calls setSubState. An
// active session is tested first and has its own three entry states.
int32_t MP_EventSelect::chooseFirstSubState(int32_t from) const {
  if (NetworkMessaging::get().isSessionActive()) {
    if (from == History::kLobby || from == History::kMyGoals) return 28;
    if (from == History::kDriverSummary || from == History::kShop) return 29;
    return 30;
  }
  // These arrivals start afresh whatever sub-state the last visit ended in.
  if (from == History::kBoot || from == History::kLoading || from == History::kFrontEndMainMenu || from == History::kCupSelect) return 2;
  // the sub-state is still the one the last visit left in
  const bool resume = (subState == 20 || subState == 26 || subState == 27) &&
                      !UiCommon::isEventLaunched();
  // Sub-states 26 and 27 are those transitionOff enters from 20. Returning from the driver summary
  // in 26 gives 24; if an event has been launched meanwhile it gives 3.
  if (from == History::kDriverSelect || from == History::kDriverSummary || from == History::kMyGoals) return resume ? 24 : 3;
  return resume ? 25 : 4;
}

void MP_EventSelect::activate(int32_t from, int32_t forward) {
  UiPage::activate(from, forward);
  cameFrom = from;
  // the custom-event page hands its confirmed choice back through this flag: only that return keeps it
  if (UiFlowManager* flow = UiFlowManager::instance(); flow != nullptr && from != History::kCustomEvent)
    flow->customEventChosen = 0;
  // the driver tab views the driver in use; the driver pages take it as the chosen one
  if (UiCommon* common = UiCommon::instance()) common->resetSelectedDriver();
  resetGlobeAudio();
  // the perk and driver tutorials are due again only while their work is outstanding
  if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->refreshPending();
  wiggleActive = 0, wiggleTime = 0.0f, pulseTime = 0.0f, cupSwitchCooldown = 0.0f;
  // The trophy and special award flags are not cleared here: one still set from an earlier visit
  // stays due.
  advancePending = 0, marketingPending = 0, promptShown = 0, secondPromptShown = 0;
  // Must come before chooseCupAndEvent, which branches on it.
  firstRunTutorial = UiTutorials::shouldShow(1) != 0 ? 1 : 0;
  chooseMarketingPlacement(from, forward);
  chooseCupAndEvent(from);
  // the daily challenge takes the focus only when no ceremony waits
  if (trophyAwardPending == 0 && specialAwardPending == 0 && advancePending == 0) focusDailyChallenge();
  // Stored after the daily challenge had its chance to take the focus, so the memory matches what
  // is actually selected.
  rememberedCup = currentCup, rememberedEvent = selectedEvent;
  selectedLicence = -1, previousLicence = 0, shownCupNumber = currentCup;
  licenceBarState = 0, licenceBarTime = 0.0f;
  placeLicenceBar();
  buildCupList(0, 1);

  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.showTitle("lng_fe_event_select_title");
  overlays.showOverlay(OverlayPageManager::kCurrency);
  const int32_t helpButtons[4] = {1, 2, 3, 5};
  overlays.showHelpButtons(helpButtons, 4);
  overlays.setHelpButtonsEnabled(firstRunTutorial == 0 && UiTutorials::shouldShow(5) != 1 && UiTutorials::shouldShow(12) != 1);
  // Everything starts hidden, so the sub-state entered at the end decides what appears.
  for (UiControl* control : m_controls) ui_children::show(control, false);
  // buttons bound to their controls and hidden until a sub-state shows them
  static const int32_t kButtonControls[kButtons] = {-1,  10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
                                                    20,  25,  26,  27,  28,  29,  30,  31,  66,  67,  68,
                                                    82,  154, 155, 156, 158, 111, 112, 47,  48};
  // Starts at 1 because entry 0 of the table is -1 and would not be a valid control index.
  for (int32_t id = 1; id < kButtons; ++id) {
    if (m_buttons[id] == nullptr) continue;
    // Maps a button id to a child index, for instance button 22 to child 82, diff_select. The cast
    // gives null when that child is missing or is not a button control.
    m_buttons[id]->setControl(dynamic_cast<UiControlButton*>(m_controls[kButtonControls[id]]));
    m_buttons[id]->setShown(false);
  }
  if (from == History::kBoot || from == History::kLoading) {
    if (UiSystem* system = UiSystem::instance()) system->fireUiEvent("OnEnterFrontend", 0);
    overlays.showFeBackground();
  }
  // Taken before setSubState overwrites the previous visit's sub-state, on which the answer
  // depends.
  const int32_t first = chooseFirstSubState(from);
  // back from the lobby the session hears this player's difficulty as its first vote
  if (first == 28 && from == History::kLobby)
    if (NetworkRaceSetup* setup = NetworkRaceSetup::get(); setup != nullptr && leadProfile() != nullptr)
      setup->voteDifficulty(leadProfile()->difficulty.globalDifficulty);
  setSubState(first);
  // a browsing arrival waits for the licence bar to come in; the card and multiplayer have none
  inputBlocked = subState >= 2 && subState <= 4 ? 1 : 0;
}

void MP_EventSelect::focusDailyChallenge() {
  const UiCommon* common = UiCommon::instance();
  const auto focus = [&] {
    // The daily challenge sits one past the cup's last event: with 5 events, numbered 0 to 4, it
    // is selected as 5.
    selectedEvent = eventCount(currentCup);
    // A negative time is raised to 0 first, since the conversion to unsigned would turn it into a
    // huge value.
    dailyLastSeen = common != nullptr ? static_cast<uint32_t>(std::max(common->getCurrentTime(), 0)) : dailyLastSeen;
  };
  // The tutorial takes the focus at once, skipping the server-time and prize checks and leaving
  // dailyPrizePromptShown untouched.
  if (UiTutorials::shouldShow(17) != 0) return focus();
  const PlayerProfile* profile = leadProfile();
  // Without the tutorial, the focus needs an available challenge, server time, a prize whose wait
  // has run out and a current day other than 0.
  if (dailyPrizePromptShown != 0 || !isDailyChallengeAvailable() || common == nullptr || !common->hasServerTime() ||
      profile == nullptr || profile->stats.getTimeToNextDailyPrize() > 0.0f || profile->stats.currentDay == 0)
    return;
  focus();
  // Set after focusing, so later arrivals are not pulled to the daily challenge again while this
  // flag stands.
  dailyPrizePromptShown = 1;
}

void MP_EventSelect::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideHelp();
  overlays.hideBackingFade();
  for (UiButton* button : m_buttons)
    if (button != nullptr) button->setShown(false);
  for (UiControl* control : m_controls) ui_children::show(control, false);
  // Stops leftover momentum, so the globe does not start the next visit already spinning.
  m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
  overlays.hideGlobe();
  overlays.hideTitle();
  stopGlobeAudio();
  rememberedCup = currentCup, rememberedEvent = selectedEvent;
  buildCupList(1, 0);
  m_centredCup = -1;
  // While a ceremony is still waiting, the old count is kept, so the next visit still sees the
  // difference. Otherwise the current result becomes the baseline: 2 trophies now means that only
  // a third raises an award later.
  if (trophyAwardPending == 0 && specialAwardPending == 0) {
    const PlayerProfile* profile = leadProfile();
    const CupDatabaseEntry* cup = cupOf(currentCup);
    if (profile == nullptr) trophyAwardIndex = 0;
    else if (isBossRace(cup, selectedEvent)) trophyAwardIndex = profile->unlocks.isCupBossBeaten(currentCup) ? 1 : 0;
    else trophyAwardIndex = static_cast<int32_t>(profile->unlocks.getEventStars(currentCup, selectedEvent));
  }
  cameFrom = -1;
  UiPage::deactivate(nextPage, forward);
}

void MP_EventSelect::transitionOff(int32_t to, uint8_t forward) {
  // a page already idle or on its way off keeps its way off
  if (getState() == kIdle || getState() == kOff) return;
  UiPage::transitionOff(to, forward);
  const bool driverPages = to == History::kDriverSelect || to == History::kDriverSummary;
  const bool menuPages = to == History::kFrontEndMainMenu || to == History::kCupSelect;
  const auto wipe = [] { OverlayPageManager::get().showScreenWipe(false); };
  // The leaving sub-state depends on the one being left: from 30, the driver list leads to 31,
  // while the cup select gets a wipe and keeps 30. In 31 and 32 the page is already leaving, so at
  // most the wipe is added. Sub-states not listed are left as they are.
  switch (subState) {
  case 0: return menuPages ? wipe() : setSubState(driverPages ? 5 : 6);
  case 20: return setSubState(driverPages ? 26 : 27);
  case 28: case 29: case 30: return menuPages ? wipe() : setSubState(driverPages ? 31 : 32);
  case 31: case 32: if (menuPages) wipe(); return;
  default: return;
  }
}

// ----- globe -----

void MP_EventSelect::writeGlobeMatrix() {
  // Orientation goes to the overlay's matrix 0, while placeGlobe and slideGlobe write position to
  // matrix 1, so turning and moving do not overwrite each other.
  if (KtMatrix4* matrix = OverlayPageManager::get().getGlobeMatrix0()) m_globe.writeMatrix(*matrix);
}

void MP_EventSelect::rotateGlobe(float dx, float dy) {
  m_globe.rotate(dx, dy, OverlayPageManager::get().getGlobeRadius(), m_tuning);
  // m_globe alone changes nothing on screen; the matrix has to be rewritten after each change to
  // it.
  writeGlobeMatrix();
}

void MP_EventSelect::updateGlobeSpin(float dt) {
  // The spin is held while a drag is active, so the two do not turn the globe at once.
  if (dragActive != 0) return;
  m_globe.updateSpin(dt, OverlayPageManager::get().getGlobeRadius(), m_tuning);
  writeGlobeMatrix();
}

void MP_EventSelect::getEventGlobeAngles(float& azimuth, float& inclination, uint32_t pinKey, uint8_t dailyOnly,
                                         uint8_t secondSet) const {
  KtMatrix4 base;
  OverlayPageManager::get().getGlobeLocationPosition(pinKey, base);
  const EventLocation* set = secondSet != 0 ? m_setB : m_setA;
  const EventLocation* found = nullptr;
  // Slot 10 is the daily challenge and is considered only when asked for, and then first. Without
  // the flag, a pin key it shares with an ordinary event resolves to the ordinary one.
  if (dailyOnly != 0 && set[10].track != nullptr && set[10].getPinKey() == pinKey) found = &set[10];
  for (int32_t i = 0; i < 10 && found == nullptr; ++i)
    if (set[i].track != nullptr && set[i].getPinKey() == pinKey) found = &set[i];
  const KtVector4 none{0.0f, 0.0f, 0.0f, 0.0f};
  // When no location has this pin, the angles come from the pin's base position with a zero
  // offset.
  EventSelectGlobe::anglesOf(base.col[3], found != nullptr ? found->offset : none, azimuth, inclination);
}

void MP_EventSelect::focusGlobeOnEvent(uint8_t backwards, uint8_t shortest, int32_t spins, int32_t index, uint8_t placeNow,
                                       uint8_t noExtraTurn, uint8_t addAzimuthAdjustment,
                                       uint8_t subtractAzimuthAdjustment, uint8_t secondSet) {
  const EventLocation* set = secondSet == 1 ? m_setB : m_setA;
  // A negative index and one past the table both give null, but they part below: the first turns
  // the globe in place, the second sets up no turn.
  const EventLocation* record = index >= 0 && index < kLocations ? &set[index] : nullptr;
  const auto eventAngles = [&](float& azimuth, float& inclination) {
    // Dereferences record unchecked, so both calls come after a test that it exists and has a
    // track.
    getEventGlobeAngles(azimuth, inclination, record->getPinKey(), index == 10 ? 1 : 0, secondSet);
  };
  // Places the globe immediately and then carries on, so a turn is still set up from the new
  // orientation.
  if (placeNow == 1) {
    m_globe.azimuth = 0.0f, m_globe.inclination = 0.0f;
    if (record != nullptr && record->track != nullptr) {
      float azimuth = 0.0f, inclination = 0.0f;
      eventAngles(azimuth, inclination);
      m_globe.placeFacing(inclination, m_tuning);
    }
    writeGlobeMatrix();
  }
  const GlobeTurn turn{backwards, shortest, spins, noExtraTurn, addAzimuthAdjustment, subtractAzimuthAdjustment};
  // The turn is only prepared here and in setUpTurnTo, so no matrix is written; animateGlobe
  // applies the movement and writes it.
  if (index < 0) return m_globe.setUpTurnInPlace(turn, m_tuning);
  if (record == nullptr || record->track == nullptr) return;
  float azimuth = 0.0f, inclination = 0.0f;
  eventAngles(azimuth, inclination);
  m_globe.setUpTurnTo(azimuth, inclination, turn, m_tuning);
}

void MP_EventSelect::animateGlobe(float duration, float t, float overshoot, bool proportional) {
  m_globe.animate(duration, t, overshoot, proportional);
  writeGlobeMatrix();
}

float MP_EventSelect::globeApproach(float duration, float overshoot, bool proportional) const {
  return m_globe.approach(duration, overshoot, proportional);
}

void MP_EventSelect::registerControl(uint32_t nameHash, UiControl* control) {
  if (control == nullptr) return;
  MenuPage::registerControl(nameHash, control);
  // A control that already has an owner page is passed over, as is one from any other list.
  if (control->getOwnerPage() != nullptr || control->getListId() != KtHash::djb2("list_racemode")) return;
  // The list's own control is given this page as owner directly, while the entries hand it over
  // through addControl.
  if (control->isListControl()) {
    control->setOwnerPage(this);
    m_raceModeList.setListControl(control);
  } else {
    m_raceModeList.addControl(control, this);
  }
}

void MP_EventSelect::placeLicenceBar() {
  UiControl* root = getControl(kLicenceBarRoot);
  if (root == nullptr) return;
  root->setOverrideName("Licence.Position");
  // Cleared before the resolution test, so when the class is no longer 0 an earlier placement does
  // not linger and the bar returns to its named position.
  root->clearOverrideMatrix();
  // 4:3 and narrower screens have no room beside the card: the bar moves onto its node there
  if (root->getDisplayElement(0) == nullptr || KtUIResolution::getResolutionClass(0) != 0) return;
  UiControl* node = getControl(kLicenceBarNode);
  const KtMatrix4* target = node != nullptr ? node->getNodeWorldMatrix(0) : nullptr;
  // Without the node the bar keeps its named position.
  if (target == nullptr) return;
  KtMatrix4 offset;
  root->getOffsetMatrixForDisplay(offset, target, 0);
  root->setOverrideMatrix(offset);
}

const KtMatrix4* MP_EventSelect::nodeMatrix(int32_t node) const {
  UiControl* control = getControl(node);
  // Null stands for a missing control, and the placing methods then leave the matrices as they
  // were.
  return control != nullptr ? control->getNodeWorldMatrix(0) : nullptr;
}

void MP_EventSelect::placeGlobe(int32_t node) {
  // The node is recorded even when its matrix is missing and the globe stays where it was.
  m_placement = node;
  const KtMatrix4* from = nodeMatrix(node);
  KtMatrix4* placement = OverlayPageManager::get().getGlobeMatrix1();
  if (from != nullptr && placement != nullptr) *placement = *from;
}

void MP_EventSelect::slideGlobe(int32_t fromNode, int32_t toNode, float s) {
  s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
  // The ends go through placeGlobe, which copies the node's matrix exactly and records it as the
  // placement. After clamping, s = 1.3 ends on toNode, while s = 0.25 blends a quarter of the way.
  if (s <= 0.0f) return placeGlobe(fromNode);
  if (s >= 1.0f) return placeGlobe(toNode);
  // Between two nodes the globe rests on neither, so no node is recorded.
  m_placement = kPlacedNowhere;
  const KtMatrix4* from = nodeMatrix(fromNode);
  const KtMatrix4* to = nodeMatrix(toNode);
  KtMatrix4* placement = OverlayPageManager::get().getGlobeMatrix1();
  if (from != nullptr && to != nullptr && placement != nullptr) UiCommon::lerpMatrix(*placement, *from, *to, s);
}

void MP_EventSelect::placeCustomEventButton(float t) {
  const KtMatrix4* start = nodeMatrix(kCustomEventStart);
  const KtMatrix4* end = nodeMatrix(kCustomEventEnd);
  UiControl* button = getControl(kCustomButton);
  if (start == nullptr || end == nullptr || button == nullptr) return;
  KtMatrix4 placed;
  // At or beyond either end the node's own matrix is taken unblended, so t needs no clamping by
  // the caller.
  if (t <= 0.0f) placed = *start;
  else if (t >= 1.0f) placed = *end;
  else UiCommon::lerpMatrix(placed, *start, *end, t);
  button->setOverrideName("DefaultPosition");
  button->setMatrix(placed);
}

int32_t MP_EventSelect::countValidLocations() const {
  int32_t n = 0;
  // Counts the ordinary events of the first set only; the daily challenge in slot 10 is left out.
  for (int32_t i = 0; i < 10; ++i) n += m_setA[i].valid != 0 ? 1 : 0;
  return n;
}

int32_t MP_EventSelect::findLocationByEventId(int32_t set, int32_t eventId) const {
  const EventLocation* locations = set == 0 ? m_setA : m_setB;
  for (int32_t i = 0; i < kLocations; ++i)
    if (locations[i].eventId == eventId && eventId >= 0) return i;
  return -1;
}
