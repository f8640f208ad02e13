// The event-select page's input pass and what its taps lead to: prompts dismissed, the cup
// arrows, help buttons, pins, difficulty, race, veto and upgrade buttons, the globe drag, the
// start checks and the launch, the session refill, and the arrival checks after a visit starts.
#include "frontend/mp_event_select.h"

#include "framework/analytics/analytics_system.h"
#include "framework/analytics_events.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/driver_pages.h"
#include "frontend/mp_event_select_cups.h"
#include "frontend/mp_event_select_values.h"
#include "network/network_race_setup.h"
#include "overlays/op_currency.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/event_generation_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cmath>

namespace {
namespace values = event_select_values;
using History = MenuPageHistory;
using event_select_cups::cupOf;

using event_select_common::cues;
using event_select_common::multiplayer;
using event_select_common::askForGems;
using event_select_common::payGems;

// The signed result lets a caller subtract it from a price and get a usable shortfall.
int32_t gems(const PlayerProfile& profile) { return static_cast<int32_t>(profile.experience.getResource(kGems)); }

// Reads a tuning number by name and drops any fraction, so a stored 49.9 counts as 49. The prices
// charged by this page all come through here.
int32_t intValue(const char* name) {
  return static_cast<int32_t>(GameValueFloat::readEntryNumber(GameValueDatabase::findValue(name)));
}

// The first local human entrant of the race set-up, or null.
const NetworkRaceSetupEntrant* localEntrant(const NetworkRaceSetup& setup) {
  // The pointer returned is to the set-up's own entrant, not a copy, and AI entrants are passed
  // over even when their peer is local.
  for (uint32_t i = 0; i < setup.getEntrantCount(); ++i)
    if (!setup.getEntrant(i).isAI() && setup.getEntrant(i).peer.isLocal) return &setup.getEntrant(i);
  return nullptr;
}
// Null when the overlay is not there and also when it is of another type, so callers test the
// result before use.
OP_Currency* currencyOverlay() {
  return dynamic_cast<OP_Currency*>(OverlayPageManager::get().getOverlay(OverlayPageManager::kCurrency));
}
} // namespace

// ----- the input pass -----

void MP_EventSelect::preUpdate() {
  // The base pass runs even while the page is not active; only the page's own input handling waits
  // for kActive.
  MenuPage::preUpdate();
  if (getState() != kActive) return;
  UiInput* input = getInput();
  UiTouch touch;
  const bool tapped = input != nullptr && input->findTouch(UiInput::kTap, touch, false);
  OverlayPageManager& overlays = OverlayPageManager::get();
  bool blocked = inputBlocked != 0;
  // The result says whether the rest of this frame's input is withheld. The call may also clear
  // promptShown, which is why the flag is read again further down instead of being remembered from
  // here.
  if (promptShown != 0) blocked |= dismissPrompt(tapped);
  // The second prompt swallows the whole frame whether or not it was tapped, so the tap that
  // closes it cannot also press the button beneath.
  if (secondPromptShown != 0) {
    if (tapped) overlays.hideHelp(), overlays.hideBackingFade(), secondPromptShown = 0;
    return;
  }
  if (blocked || promptShown != 0) return;
  // The cup arrows answer in states 0 to 2 and 7 to 15, a wider range than the other buttons get,
  // so cups can be stepped through while the page is still moving between states.
  const bool cupStates = subState <= 2 || (subState >= 7 && subState <= 15);
  if (cupStates && firstRunTutorial == 0 && pollCupArrows()) return;
  // From here on only the resting states 0, 20 and 30 take input; any other state ignores help
  // buttons, page buttons and drags until it has passed.
  if (subState != 0 && subState != 20 && subState != 30) return;
  if (pollHelpButtons()) return;
  // every button is polled once a frame; the first press taken ends the handling
  bool taken = false;
  // The order of the tests below matters: update() is called before taken is looked at, so the
  // buttons after the accepted one still get their update this frame. Putting taken first would
  // skip them.
  for (int32_t id = 1; id < kButtons; ++id) {
    if (id == 29 || id == 30) continue;  // the cup arrows were polled above
    UiButton* button = getButton(id);
    if (button == nullptr || button->update() < 0 || taken) continue;
    // A handler that returns 0 leaves the loop open, so a press on a later button in the same
    // frame can still be taken.
    taken = takeButton(id) != 0;
  }
  if (taken) return;
  // the card's race-mode carousel takes its own drags and taps unless the event is fixed as special
  if (subState == 20 && m_setA[std::clamp(selectedEvent, 0, kLocations - 1)].special == 0 && m_raceModeList.update() != -1)
    return;
  // State 30 takes buttons but never turns the globe.
  if (subState == 0 || subState == 20) dragGlobe(input);
}

// Returns true when the frame's remaining input must be withheld. With no tap it may return false,
// but promptShown is then still set and the caller stops on that instead.
bool MP_EventSelect::dismissPrompt(bool tapped) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  // Both values are read before anything below marks a tutorial done, so the closing steps act on
  // the prompt that was on screen when the pass began.
  const bool perkOrDriver = UiTutorials::shouldShow(5) != 0 || UiTutorials::shouldShow(12) != 0;
  const bool firstStage = UiTutorials::shouldShow(5) == 1 || UiTutorials::shouldShow(12) == 1;
  if (firstStage) {
    // the hint points at the driver button: only that button leads on
    if (overlays.getPressedHelpButton() != 5) return true;
    // The selected driver is committed before the summary page is pushed, the same pair of steps
    // as help button 5 takes outside the tutorial.
    if (UiCommon* common = UiCommon::instance()) common->committedDriver = common->selectedDriver;
    MenuPageHistory::instance().pushPage(MenuPageHistory::kDriverSummary, 1);
    overlays.clearHelpButtonsPressed();
    return true;
  }
  // In the first stage a tap elsewhere was already refused above; for the other prompts a tap
  // anywhere is enough.
  if (!tapped) return false;
  overlays.hideHelp();
  // Cleared before the arrival checks run, so a prompt they raise in turn is not wiped out here.
  promptShown = 0;
  // This prompt and the next one return false with promptShown cleared, so the tap that closes
  // them goes on to the buttons in the same frame, and the arrival checks are left out.
  if (UiTutorials::shouldShow(17) != 0) {
    UiTutorials::markDone(17);
    return false;
  }
  if (!UiTutorials::isDone(29) && UiTutorials::shouldShow(29) != 0) {
    // Undoes what tryStartEvent set up for the level hint. Once tutorial 29 is marked done, the
    // next press on the race button gets past that check.
    if (OP_Currency* currency = currencyOverlay()) currency->setLevelHintActive(false);
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->clearPending(29);
    UiTutorials::markDone(29);
    return false;
  }
  if (UiTutorials::shouldShow(33) != 0) UiTutorials::markDone(33);
  if (perkOrDriver) overlays.hideBackingFade();
  runArrivalChecks();
  return perkOrDriver;
}

// Both arrows are updated before either result is used, and left wins if both are pressed. A
// missing button counts as not pressed.
bool MP_EventSelect::pollCupArrows() {
  const int32_t left = getButton(29) != nullptr ? getButton(29)->update() : -1;
  const int32_t right = getButton(30) != nullptr ? getButton(30)->update() : -1;
  if (left < 0 && right < 0) return false;
  // At least 1, so an empty cup list does not divide by zero in the next line.
  const int32_t rows = std::max(m_cupRowCount, 1);
  // Brings the centred row into 0 to rows - 1 even when it is negative: with 5 rows, -1 becomes 4
  // and 7 becomes 2.
  const int32_t at = ((centredCup() % rows) + rows) % rows;
  // The target is deliberately left unwrapped. With 5 rows, right from row 4 asks for 5: the first
  // press differs from shownCupNumber and sounds, a repeat asks for 5 again and is silent, and the
  // range test below refuses both.
  const int32_t to = left >= 0 ? at - 1 : at + 1;
  // the cue follows the asked position, so a press at either end still sounds once
  if (to != shownCupNumber) {
    shownCupNumber = to;
    if (UiAudioCues* c = cues()) c->playCue279();
  }
  if (to >= 0 && to < m_cupRowCount) {
    m_centredCup = to;
    // The cooldown restarts only when the row really changes, not on a press against either end.
    cupSwitchCooldown = value(values::kCupSelectCooldown);
  }
  // A press at the end of the list still counts as handled and ends the frame's input.
  return true;
}

bool MP_EventSelect::pollHelpButtons() {
  OverlayPageManager& overlays = OverlayPageManager::get();
  switch (overlays.getPressedHelpButton()) {
  case 1:
    // Back has three meanings: in state 30 it only asks for confirmation, in state 20 it closes
    // the card through state 22, and in state 0 it leaves the page.
    if (subState == 30) {
      if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestMultiplayerExitWarning();
    } else if (subState == 20) {
      if (UiFlowManager* flow = UiFlowManager::instance()) flow->customEventChosen = 0;
      m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
      setSubState(22);
      if (UiAudioCues* c = cues()) c->playBack();
    } else {
      if (UiFlowManager* flow = UiFlowManager::instance()) flow->customEventChosen = 0;
      MenuPageHistory::instance().popPage(-1, 1);
    }
    return true;
  case 2:
    driver_pages::openShop(0);
    overlays.clearHelpButtonsPressed();
    return true;
  case 3:
    overlays.clearHelpButtonsPressed();
    MenuPageHistory::instance().pushPage(History::kMyGoals, 1);
    return true;
  case 5:
    overlays.clearHelpButtonsPressed();
    if (UiCommon* common = UiCommon::instance()) common->committedDriver = common->selectedDriver;
    MenuPageHistory::instance().pushPage(History::kDriverSummary, 1);
    return true;
  case 7: {
    // the special-event timer's skip is offered only over the globe and the card
    if (subState != 0 && subState != 20) return false;
    overlays.clearHelpButtonsPressed();
    const UiPopupButtonCallback skip = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onSkipEventTimer);
    const UiPopupButtonCallback cancel = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::closePopup);
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestSkipEventTimer(&skip, &cancel, 0);
    AnalyticsSystem::postTrigger(20);
    return true;
  }
  default: return false;
  }
}

// Maps a button id to its handler. A nonzero result ends the frame's handling; 0 means the press
// was refused or is meant to let the loop go on.
int32_t MP_EventSelect::takeButton(int32_t id) {
  if (id >= 1 && id <= 10) return onEventTapped(id);
  if (id >= 12 && id <= 18) {
    // Ids 12 to 18 stand for licences 0 to 6. A tap on the licence already selected, or while a
    // card is open, is refused.
    if (subState != 0 || selectedLicence == id - 12) return 0;
    if (UiAudioCues* c = cues()) c->playScrollTick(), c->playCue295();
    m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
    previousLicence = selectedLicence;
    // Must be read before selectedLicence is overwritten. Going from no licence (-1) to one enters
    // state 7, and going from one licence to another enters state 8.
    const bool first = selectedLicence == -1;
    selectedLicence = id - 12;
    setSubState(first ? 7 : 8);
    return 1;
  }
  if (id >= 19 && id <= 21) return onDifficultyTapped(id), 1;
  if (id == 22) {
    const UiPopupButtonCallback refresh = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::refreshAfterPopup);
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestChooseDifficulty(&refresh);
    return 1;
  }
  if (id == 23) return onRaceTapped(), 1;
  if (id == 24) return onVetoTapped();
  if (id == 26) return onUpgradeTapped(), 1;
  if ((id == 27 || id == 28) && m_raceModeList.isActive() && subState == 20) {
    // one item either way; before the first or past the last is the list's to handle
    const int32_t count = std::max(m_raceModeList.getItemCount(), 1);
    // The centred item is the list's main row plus its current item, and the sum can run past the
    // count: main row 1 and current item 3 of 4 give 4, which wraps to 0. Button 27 then asks for
    // -1 and button 28 for 1.
    const int32_t centred = m_raceModeList.getOptions().mainRow + m_raceModeList.getCurrentItem();
    const int32_t at = ((centred % count) + count) % count;
    m_raceModeList.command(UiList::kScrollToItem, id == 27 ? at - 1 : at + 1);
    return 1;
  }
  return 0;  // the eleventh pin and the custom button take nothing here
}

// Handles one of three cases a frame, in this order: a pan inside the hit box, the end of a drag,
// then a held touch that stops the globe.
void MP_EventSelect::dragGlobe(UiInput* input) {
  if (input == nullptr || isComingSoonCup(-1)) return;
  // The hit box depends on whether the card is open. If the control is missing, no drag can begin,
  // yet a drag under way is still released below.
  UiControl* hitBox = child(subState == 0 ? "hit_box_start" : "hit_box_end");
  UiTouch touch;
  const auto inside = [&](const UiTouch& t) { return hitBox != nullptr && hitBox->hitTest(t.position.x, t.position.y); };
  if (input->findTouch(UiInput::kPanning, touch, false) && inside(touch)) {
    OverlayPageManager::get().clearHelpButtonsPressed();
    // Leftover spin is dropped first, so the globe follows the finger alone.
    m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
    m_globe.drag(touch.velocity.x, touch.velocity.y, OverlayPageManager::get().getGlobeRadius(), m_tuning);
    writeGlobeMatrix();
    dragActive = 1;
    input->consumePan(false);
    return;
  }
  // Reached on the first frame without a pan inside the hit box, whether the finger lifted or slid
  // out. Clearing dragActive makes the release happen once, and returning keeps the hold test from
  // zeroing the spin in that same frame.
  if (dragActive != 0) {
    m_globe.release(m_tuning);
    dragActive = 0;
    return;
  }
  if (input->findTouch(UiInput::kHeld, touch, false) && inside(touch)) m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
}

// ----- tap handlers -----

int32_t MP_EventSelect::onEventTapped(int32_t id) {
  if (subState == 30) return 0;
  // The trigger and the session counter come before the pin is checked, so taps on pins without a
  // valid event are counted too.
  AnalyticsSystem::postTrigger(15);
  AnalyticsEvents::addSessionCounter(UiCommon::getLeadPlayer(), 4, 1);
  if (UiFlowManager* flow = UiFlowManager::instance()) flow->customEventChosen = 0;
  const EventLocation& location = m_setA[id - 1];
  // An unusable pin is refused before the selection changes, so the current event stays selected.
  if (location.valid == 0 || location.track == nullptr) return 0;
  m_globe.spinX = 0.0f, m_globe.spinY = 0.0f;
  // The pulse restarts only for a different event; tapping the pin already selected keeps its
  // phase.
  if (id - 1 != selectedEvent) pulseTime = 0.0f;
  // The cue sounds when the tap opens the card or switches it to another event, and stays silent
  // for the event already on the card.
  if (subState == 0 || (subState == 20 && id - 1 != selectedEvent))
    if (UiAudioCues* c = cues()) c->playConfirm();
  selectedEvent = id - 1;
  OverlayPageManager& overlays = OverlayPageManager::get();
  // Marks the tutorial done as soon as the hint is shown, so each hint appears once.
  // secondPromptShown then makes preUpdate hold all other input until a tap closes it.
  const auto hint = [&](const char* key, int32_t tutorial) {
    overlays.showBackingFade(9);
    UiControl* point = child("tutorial_point_globe");
    overlays.showHelpHint(key, point != nullptr ? point->getNodeScreenPosition(0, false) : nullptr,
                          point != nullptr ? point->getNodeScreenPosition(1, false) : nullptr, 0, 3, 1, -1, 1, -1, 10);
    UiTutorials::markDone(tutorial);
    secondPromptShown = 1;
  };
  // At most one hint is shown per tap. An event that is both daily and boss shows the daily one
  // first and the other on a later tap.
  if (location.daily != 0 && !UiTutorials::isDone(17)) hint("lng_fe_tutorial_update_daily", 17);
  else if (location.boss != 0 && !UiTutorials::isDone(14)) hint("lng_fe_tutorial_versus_tapped", 14);
  PlayerProfile* profile = UiCommon::getLeadProfile();
  const UiCommon* common = UiCommon::instance();
  // The daily run is looked at only when server time is known, its timer has run out, no prize is
  // waiting and a run has begun (currentDay is not 0).
  if (location.daily != 0 && common != nullptr && common->hasServerTime() && profile != nullptr &&
      profile->stats.getTimeToNextDailyPrize() <= 0.0f && !profile->stats.canCollectDailyPrize() && profile->stats.currentDay != 0) {
    // In a lapsed day the player chooses between extending and resetting, and the card is not
    // opened by this tap. Otherwise the run is reset at once and the card opens as usual.
    if (profile->stats.isInLapsedDay()) {
      const UiPopupButtonCallback extend = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onExtendDailyChallenge);
      const UiPopupButtonCallback reset = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onCancelDailyExtension);
      if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestDailyChallengeMissed(dailyTitleText, &extend, &reset);
      return 1;
    }
    profile->stats.resetDaily(false);
  }
  reselectEvent();
  return 1;
}

// Picks the state by where the tap came from: 19 opens the card from the globe, 21 swaps the event
// on a card already in use.
void MP_EventSelect::reselectEvent() {
  setSubState(subState != 0 ? 21 : 19);
  refreshEventCard();
  refreshRaceButtons(1);
}

void MP_EventSelect::onDifficultyTapped(int32_t id) {
  // Buttons 19, 20 and 21 become difficulties 0, 1 and 2.
  const int32_t d = id - 19;
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  // The counter and the cue react only to a real change, while the vote below is sent even when
  // the same difficulty is tapped again.
  if (static_cast<int32_t>(profile->difficulty.globalDifficulty) != d) {
    AnalyticsEvents::addSessionCounter(UiCommon::getLeadPlayer(), 3, 1);
    if (UiAudioCues* c = cues()) d == 0 ? c->playCue281() : d == 1 ? c->playCue282() : c->playCue283();
  }
  if (multiplayer())
    if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) setup->voteDifficulty(static_cast<uint32_t>(d));
  // The profile takes the choice in a session as well, whatever the vote comes to.
  profile->difficulty.globalDifficulty = static_cast<uint32_t>(d);
  refreshEventCard();
}

void MP_EventSelect::onRaceTapped() {
  // In a session the button toggles the local player's ready mark and skips the checks in
  // tryStartEvent. Alone, it runs those checks and may launch.
  if (multiplayer()) {
    if (NetworkRaceSetup* setup = NetworkRaceSetup::get()) {
      const NetworkRaceSetupEntrant* local = localEntrant(*setup);
      // With no local entrant found, the tap is treated as not ready yet and sets the mark.
      if (local != nullptr && local->isReady(0)) {
        if (UiAudioCues* c = cues()) c->playBack();
        setup->clearReady(0);
      } else {
        if (UiAudioCues* c = cues()) c->playConfirm();
        setup->setReady(0);
      }
    }
  } else {
    tryStartEvent();
  }
  refreshRaceButtons(1);
}

int32_t MP_EventSelect::onVetoTapped() {
  NetworkRaceSetup* setup = NetworkRaceSetup::get();
  if (!multiplayer() || setup == nullptr) return 0;
  const NetworkRaceSetupEntrant* local = localEntrant(*setup);
  UiCommon* common = UiCommon::instance();
  // A toggle: vetoPending is changed together with the set-up's own veto, so the two stay in step.
  if (local != nullptr && local->isVetoed()) {
    if (UiAudioCues* c = cues()) c->playBack();
    if (common != nullptr) common->vetoPending = 0;
    setup->unveto();
  } else {
    if (UiAudioCues* c = cues()) c->playConfirm();
    if (common != nullptr) common->vetoPending = 1;
    setup->veto();
  }
  return 0;  // the veto never ends the frame's button loop
}

void MP_EventSelect::onUpgradeTapped() {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (multiplayer() || subState != 20 || profile == nullptr) return;
  const int32_t price = intValue("unlocks.parameters.costSpecialEventCreate");
  // Read before the payment, so the purchase log gets the balance held beforehand.
  const int32_t held = gems(*profile);
  if (held >= price) {
    payGems(*profile, price, 24);
    // Besides marking the event, this makes preUpdate stop passing input to the race-mode carousel
    // for it.
    m_setA[std::clamp(selectedEvent, 0, kLocations - 1)].special = 1;
    AnalyticsSystem::postTrigger(27);
    AnalyticsBridge::logVirtualCurrencyPurchase("RaceUpgraded", 1, held, 2);
    driver_pages::saveProfile();
  } else if (UiPopupRequester* popups = UiPopupRequester::instance()) {
    popups->requestNotEnoughGems(price - held, 1);
  }
  refreshRaceButtons(0);
  refreshEventCard();
}

// Runs the start checks in order, and the first that fails shows its prompt and returns: tutorial
// track, level hint, boss driver, then energy. Nothing is launched directly unless all of them
// pass.
void MP_EventSelect::tryStartEvent() {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  UiPopupRequester* popups = UiPopupRequester::instance();
  // The clamp keeps the index inside the array even when no event is selected: -1 reads location
  // 0.
  const EventLocation& location = m_setA[std::clamp(selectedEvent, 0, kLocations - 1)];
  if (UiTutorials::shouldShow(1) != 0 && profile != nullptr && selectedEvent != profile->unlocks.getNextEventInCup(currentCup)) {
    const UiPopupButtonCallback next = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::selectNextEvent);
    if (popups != nullptr) popups->requestWrongTrack(&next);
    return;
  }
  const int32_t level = profile != nullptr ? static_cast<int32_t>(UiCommon::isFantasyMode() ? profile->driver.fantasyLevel.level
                                                                                            : profile->driver.level.level)
                                           : 0;
  // A hint more than a bar: at level 3 an event of level 5 stops here until the hint has been
  // dismissed, after which tutorial 29 is done and the same event can start. Daily events are
  // exempt.
  if (!UiTutorials::isDone(29) && level < static_cast<int32_t>(eventLevel(location.index)) && location.daily == 0) {
    if (OP_Currency* currency = currencyOverlay()) currency->setLevelHintActive(true);
    if (UiTutorialFlags* flags = UiTutorialFlags::instance()) flags->setPending(29);
    UiControl* point = child("tutorial_point_cc");
    OverlayPageManager::get().showHelpHint("lng_fe_tutorial_higher_CC_event",
                                           point != nullptr ? point->getNodeScreenPosition(0, false) : nullptr,
                                           point != nullptr ? point->getNodeScreenPosition(1, false) : nullptr, 0, 2, 1, -1, 0, 0, 10);
    // Hands the hint to dismissPrompt, which from the next frame waits for the tap and clears the
    // flag set here.
    promptShown = 1;
    return;
  }
  if (location.boss != 0 && profile != nullptr) {
    const CupDatabaseEntry* cup = cupOf(currentCup);
    const Database* database = Database::instance();
    const char* boss = cup != nullptr && cup->boss != nullptr ? GameValueString::readEntry(cup->boss) : "";
    const int32_t row = database != nullptr ? database->findDriverInfoIndex(boss) : -1;
    // A boss cannot be raced with that same driver. The row >= 0 test keeps a failed lookup of -1
    // from being taken for a match.
    if (row >= 0 && row == profile->driver.resolveDriver(-1)) {
      if (popups != nullptr) popups->requestBossBlocked(static_cast<uint32_t>(row));
      return;
    }
  }
  // Only an energy of exactly 0 stops the launch; the infinite reading of -1 passes, and so does a
  // missing profile.
  if (profile == nullptr || profile->driver.getEnergy(-1) != 0) return launchEvent();
  const UiPopupButtonCallback buy = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onBuySessions);
  const UiPopupButtonCallback launch = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::launchEvent);
  // The offer can be answered by buying a refill or by launching anyway, in which case launchEvent
  // finds energy 0 and consumes none.
  if (popups != nullptr) popups->requestOutOfEnergy(&buy, &launch, location.daily != 0 || location.boss != 0 ? 1 : 0);
}

// ----- launch and its pop-up answers -----

void MP_EventSelect::launchEvent(UiPopupButtonAnswer*) {
  // Called directly by tryStartEvent and also as a pop-up answer, so it reads everything from the
  // page and ignores the answer.
  const EventLocation& location = m_setA[std::clamp(selectedEvent, 0, kLocations - 1)];
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (UiFlowManager* flow = UiFlowManager::instance()) {
    // The flow manager's fields are filled before the next page is pushed, so the choice is
    // already in place when that page is up.
    flow->cupIndex = currentCup;
    flow->eventInCup = location.index;
    flow->eventRaceMode = location.raceMode;
    flow->trackIndex = location.daily != 0 ? dailyPrizeTrack() : location.eventId;
    const int32_t energy = profile != nullptr ? profile->driver.getEnergy(-1) : 1;
    // infinite energy reads -1: a byte of 255
    flow->consumeEnergy = energy >= 1 || static_cast<uint8_t>(energy) == 255 ? 1 : 0;
  }
  if (UiAudioCues* c = cues()) c->playCue373();
  MenuPageHistory::instance().pushPage(History::kBuyModifiers, 1);
}

void MP_EventSelect::onBuySessions(UiPopupButtonAnswer* answer) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  if (profile == nullptr) return;
  const int32_t cost = intValue("unlocks.parameters.costSpecialEventCreate");
  const int32_t held = gems(*profile);
  if (held >= cost) {
    payGems(*profile, cost, 21);
    // The refill follows the payment and the save comes last, so the saved profile holds both.
    profile->driver.rechargeEnergy(-1);
    driver_pages::saveProfile();
    // Only a completed purchase closes the offer.
    if (answer != nullptr) answer->close = 1;
  } else {
    askForGems(*profile, "Sessions", cost - held);  // the out-of-energy offer stays up behind it
  }
  refreshRaceButtons(0);
  refreshEventCard();
  // Logged whether or not the refill was bought.
  AnalyticsEvents::logOutOfSessionsHit(UiCommon::getLeadPlayer(), static_cast<int32_t>(profile->driver.getRechargeTimeLeft(-1)),
                                       "Buy sessions");
}

// Pays to end the special-event timer, generates new special events and moves the page to the new
// one. Each path through it closes the offer, including a missing profile and too few gems.
void MP_EventSelect::onSkipEventTimer(UiPopupButtonAnswer* answer) {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  Player* lead = UiCommon::getLeadPlayer();
  if (profile == nullptr || lead == nullptr) return closePopup(answer);
  const int32_t cost = intValue("unlocks.parameters.costSpecialEventTimerSkip");
  const int32_t held = gems(*profile);
  if (held < cost) {
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughGems(cost - held, 1);
    return closePopup(answer);
  }
  payGems(*profile, cost, 23);
  AnalyticsBridge::logVirtualCurrencyPurchase("EventTimerSkipped", 1, cost, 2);
  AnalyticsSystem::postTrigger(21);
  // These stand for nothing generated: if there is no table, licence 0 becomes index 0 below and
  // id stays -1.
  int32_t licence = 0, id = -1, mode = -1;
  if (EventGenerationTable* table = EventGenerationTable::get()) {
    // The old timer is expired before new events are generated.
    table->expireTimer(*lead);
    UiCommon::generateSpecialEvents(&licence, &id, &mode);
  }
  // Turns the licence number, counted from 1, into an index from 0: 3 becomes 2, and both 0 and 1
  // become 0.
  const int32_t l = std::max(licence, 1) - 1;
  const auto selectGenerated = [&](int32_t browsingState) {
    // The pins are rebuilt first so that the search runs over the newly generated events. The
    // result is false when the event has no pin, or when its card is the one already open.
    refreshEventPins(0, 0, 0, 0, 0);
    const int32_t at = findLocationByEventId(0, id);
    if (at < 0 || (browsingState == 21 && at == selectedEvent)) return false;
    selectedEvent = at;
    setSubState(browsingState);
    return true;
  };
  if (subState == 20) {
    if (l == selectedLicence) {
      if (selectGenerated(21)) refreshEventCard(), refreshRaceButtons(1);
    } else {
      // With the card open on another licence, the target is only remembered here and state 23 is
      // entered; selectedLicence is not changed yet.
      rememberedLicence = l, rememberedEventId = id;
      setSubState(23);
    }
  } else if (subState == 0) {
    if (l == selectedLicence) {
      (void)selectGenerated(1);
    } else {
      // Read before selectedLicence is overwritten, since it decides between state 10 (no licence
      // was selected) and state 11 (switching from another).
      const bool noTab = selectedLicence == -1;
      selectedLicence = std::clamp(l, 0, 7);
      rememberedEventId = id;
      setSubState(noTab ? 10 : 11);
      refreshEventCard();
      refreshRaceButtons(1);
    }
  }
  closePopup(answer);
}

void MP_EventSelect::closePopup(UiPopupButtonAnswer* answer) {
  // The null test matters because other handlers pass on whatever answer they were given.
  if (answer != nullptr) answer->close = 1;
}

void MP_EventSelect::refreshAfterPopup(UiPopupButtonAnswer*) { refreshRaceButtons(0); }

void MP_EventSelect::selectNextEvent(UiPopupButtonAnswer*) {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // Without a profile the first event is selected. The card and buttons are refreshed after the
  // selection and state are set, as in reselectEvent.
  selectedEvent = profile != nullptr ? profile->unlocks.getNextEventInCup(profile->unlocks.getCurrentCup()) : 0;
  setSubState(21);
  refreshEventCard();
  refreshRaceButtons(1);
}
