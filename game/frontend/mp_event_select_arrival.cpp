// The event-select page once it has arrived: the checks that present awards, cup pop-ups, the
// move to the next cup, tutorial hints and the daily reminder before browsing; and the cup
// carousel with its licence bar, cup switch and the veil over a cup beyond the player's progress.
#include "frontend/mp_event_select.h"

#include "framework/analytics/analytics_system.h"
#include "framework/analytics/kova_promo.h"
#include "framework/analytics_events.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "frontend/mp_event_select_cups.h"
#include "frontend/mp_event_select_values.h"
#include "overlays/op_currency.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_requests.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_debug_options.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cstdio>

namespace {
namespace values = event_select_values;
using event_select_cups::cupOf;

using event_select_common::cues;
UiPopupRequester* popups() { return UiPopupRequester::instance(); }

// Points into the lead profile's own record, so clearing a flag through it changes the profile
// itself. Null when there is no lead profile.
CupProgress* cupRecord() {
  PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr ? &profile->unlocks.currentRecord() : nullptr;
}

// A cup pop-up ("CupUnlocked" or "BossUnlocked") comes before the new-perks hint.
bool cupPopUpWaiting() {
  const CupProgress* record = cupRecord();
  return record != nullptr && (record->cupUnlocked != 0 || record->bossUnlocked != 0);
}
} // namespace

// ----- arrival checks -----

void MP_EventSelect::runArrivalChecks() {
  // The order of the tests is the priority. Most pop-up acknowledgements call this method again,
  // so each pass deals with one item and the next pass finds whatever is still waiting. A flag has
  // to be cleared before that second pass, or the same pop-up would be requested again.
  CupProgress* record = cupRecord();
  const bool automation = UiAutomation::isRunning();
  if (trophyAwardPending != 0) {
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    const int32_t trophies = profile != nullptr ? static_cast<int32_t>(profile->unlocks.getEventStars(currentCup, selectedEvent)) : 0;
    // One trophy is presented per pass. With 2 trophies and the index at -1, the first pass sets
    // it to 1, the next to 2, and the third finds 2 < 2 false and drops the award. Returning here
    // matters because the end of the method would put the page back in sub-state 0.
    if (trophyAwardIndex < trophies) {
      trophyAwardIndex = std::max(trophyAwardIndex, 0) + 1;
      return setSubState(16);
    }
    trophyAwardPending = 0;  // nothing left to count up
  }
  // The flag is only read here, so this branch keeps winning until the flag is cleared elsewhere.
  if (specialAwardPending != 0) return setSubState(17);
  const UiPopupButtonCallback unlocked = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onCupUnlockedAcknowledged);
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t profileCup = profile != nullptr ? profile->unlocks.getCurrentCup() : 0;
  if (firstRunTutorial != 0) {
    // Cleared before the request because the acknowledgement comes back through these checks.
    firstRunTutorial = 0;
    if (UiPopupRequester* p = popups()) p->requestBossWaiting(&unlocked, profileCup);
  } else if (advancePending != 0 && (record == nullptr || (record->cupUnlocked == 0 && record->bossUnlocked == 0))) {
    // Reached only once both cup pop-up flags are down, so the player reads the news before the
    // page moves on. onCupUnlockedAcknowledged and onCupFinalAcknowledged are what set
    // advancePending in this flow.
    advancePending = 0;
    refreshEventPins(1, 0, 0, 0, 0);
    const bool daily = UiTutorials::shouldShow(17) != 0;
    const int32_t cup = daily ? currentCup : profileCup;
    const CupDatabaseEntry* entry = cupOf(cup);
    // The daily challenge sits one past the cup's own events: with 8 events at indices 0 to 7, it
    // is index 8. onDailyTutorialAcknowledged uses the same rule.
    const int32_t event = daily ? (entry != nullptr ? static_cast<int32_t>(entry->events.count()) : 0)
                                : (profile != nullptr ? profile->unlocks.getNextEventInCup(cup) : 0);
    if (cup != currentCup) {
      // Only the carousel is moved. updateCupPanel then sees the centred cup differ from
      // currentCup in sub-state 0 and starts the switch, which is why any other sub-state is left
      // first.
      m_centredCup = cup;  // the carousel scrolls there; the cup switch follows from browsing
      if (subState != 0) backToBrowse();
    } else if (event != selectedEvent) {
      selectedEvent = event;
      setSubState(1);
    }
    // Asks for the checks again later, since the remaining ones were skipped. The return keeps the
    // sub-state just chosen, which the reset at the end would overwrite.
    arrivalChecksPending = 1;
    return;
  } else if (showTutorialPrompt()) {
  } else if (record != nullptr && record->cupUnlocked != 0 && !automation) {
    // cupUnlocked stays set until onCupUnlockedAcknowledged clears it, and while it is set the
    // advance above cannot run.
    if (UiPopupRequester* p = popups()) p->requestBossWaiting(&unlocked, profileCup);
  } else if (record != nullptr && record->bossUnlocked != 0 && !automation) {
    const UiPopupButtonCallback ready = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onCupFinalAcknowledged);
    if (UiPopupRequester* p = popups()) p->requestBossReady(&ready, profileCup);
    AnalyticsSystem::postTrigger(52);
  } else if (UiTutorials::shouldShow(16) != 0) {
    // Marked done before the pop-up is requested, as its acknowledgement does nothing but run
    // these checks again.
    UiTutorials::markDone(16);
    const UiPopupButtonCallback warned = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onBossWarningAcknowledged);
    if (UiPopupRequester* p = popups()) p->requestBossWarning(&warned);
  } else {
    if (marketingPending != 0) {
      // Marketing waits until no award, pop-up or hint took this pass, and clearing the flag shows
      // the placement once.
      marketingPending = 0;
      KovaPromoBridge::showPlacement(marketingPlacement);
    }
    if (isDailyPrizeDue()) {
      const UiCommon* common = UiCommon::instance();
      // Records when the due prize was seen, with a negative clock stored as 0. Without a UiCommon
      // instance the earlier time is kept.
      dailyLastSeen = common != nullptr ? static_cast<uint32_t>(std::max(common->getCurrentTime(), 0)) : dailyLastSeen;
      const UiPopupButtonCallback seen = UiPopupButtonCallback::fromMember(this, &MP_EventSelect::onDailyTutorialAcknowledged);
      if (UiPopupRequester* p = popups()) p->requestDailyChallengeIntro(&seen);
    }
  }
  // Every path except the awards and the advance ends here, including those that have just
  // requested a pop-up or shown a hint, so the page behind them is in its plain browsing state.
  showChildren({"event_info", "multiplayer_info", "licence_trophy_bar_reward_anim"}, false);
  placeGlobe(kGlobeMiddle);
  // Written directly instead of through setSubState, so the entry action of sub-state 0 does not
  // run.
  subState = 0, subStateTime = 0.0f, previousSubStateTime = 0.0f;
  refreshRaceButtons(0);
}

bool MP_EventSelect::showTutorialPrompt() {
  // A hint that is still up counts as shown, so the caller's later pop-ups wait and no second hint
  // is placed over it.
  if (promptShown != 0) return true;
  OverlayPageManager& overlays = OverlayPageManager::get();
  PlayerProfile* profile = UiCommon::getLeadProfile();
  const auto atHelpButton = [&](const char* key, int32_t button) {
    // All help buttons go off first and the target comes back on second; the other order would
    // disable the target too.
    overlays.setHelpButtonsEnabled(false), overlays.setHelpButtonEnabled(button, true);
    overlays.showHelpHint(key, overlays.getHelpButtonScreenPosition(button, 0), overlays.getHelpButtonScreenPosition(button, 1), 0, 3, 1, -1, 0, 0, 10);
    promptShown = 1;
  };
  UiTutorialFlags* flags = UiTutorialFlags::instance();
  // Flags 5 and 12 are tested for exactly 1 here. The value 2 shows no hint and is only cleared in
  // the last branch, when no other hint applied.
  if (UiTutorials::shouldShow(5) == 1) {
    atHelpButton("lng_fe_tutorial_first_perk_return_summary", 5);
    if (profile != nullptr) profile->unlocks.clearPerkUnlocks();
  } else if (UiTutorials::shouldShow(12) == 1) {
    atHelpButton("lng_fe_tutorial_update_sessions_1", 5);
    if (auto* currency = dynamic_cast<OP_Currency*>(overlays.getOverlay(OverlayPageManager::kCurrency)))
      currency->setCounterFlag(2, 1);
    AnalyticsSystem::postTrigger(50);
  } else if (UiTutorials::shouldShow(17) != 0) {
    // Without the marker control the hint is still requested, with null positions. It points at
    // the globe and not at a help button, so promptShown is set by hand below.
    UiControl* point = child("tutorial_point_globe");
    overlays.showHelpHint("lng_fe_tutorial_update_daily", point != nullptr ? point->getNodeScreenPosition(0, false) : nullptr,
                          point != nullptr ? point->getNodeScreenPosition(1, false) : nullptr, 0, 3, 1, -1, 0, 0, 10);
    if (profile != nullptr) profile->unlocks.clearPerkUnlocks();
    promptShown = 1;
  } else if (UiCommon::areNewPerksAvailable() && !cupPopUpWaiting() && !UiAutomation::isRunning() && !isDailyPrizeDue()) {
    // The caller tries hints before cup pop-ups and the daily reminder, so this hint has to step
    // aside for both by its own conditions.
    atHelpButton("lng_new_perks_available", 5);
    if (profile != nullptr) profile->unlocks.clearPerkUnlocks();
    // The caller skips its own marketing step once a hint is shown, so the pending placement is
    // shown from here.
    if (marketingPending != 0) {
      marketingPending = 0;
      KovaPromoBridge::showPlacement(marketingPlacement);
    }
  } else if (UiTutorials::shouldShow(33) != 0) {
    atHelpButton("lng_championships_tutorial", 1);
  } else {
    if (flags != nullptr && UiTutorials::shouldShow(5) == 2) flags->clearPending(5);
    if (flags != nullptr && UiTutorials::shouldShow(12) == 2) flags->clearPending(12);
  }
  return promptShown != 0;
}

void MP_EventSelect::onCupUnlockedAcknowledged(UiPopupButtonAnswer*) {
  if (CupProgress* record = cupRecord()) {
    // cupUnlockedFinal must be read before the next line clears it. When it is set, the page does
    // not advance to another cup.
    if (record->cupUnlockedFinal == 0) advancePending = 1;
    record->cupUnlocked = 0, record->cupUnlockedFinal = 0;
  }
  runArrivalChecks();
  AnalyticsEvents::logCupUnlocked(UiCommon::getLeadPlayer());
}

void MP_EventSelect::onCupFinalAcknowledged(UiPopupButtonAnswer*) {
  CupProgress* record = cupRecord();
  // Both flags go down before the checks run again, otherwise the same pop-up would be requested
  // once more.
  if (record != nullptr) record->bossUnlocked = 0, record->bossUnlockedInstant = 0;
  UiTutorials::markDone(14), UiTutorials::markDone(15);
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const CupDatabaseEntry* cup = cupOf(currentCup);
  // True only when the requirement is known and missed: with 30 stars required, 29 hold the
  // advance back and 30 allow it. A missing cup, requirement or profile counts as met.
  const bool short_ = cup != nullptr && cup->star_requirement != nullptr && profile != nullptr &&
                      static_cast<float>(profile->unlocks.getTotalCupStars()) < GameValueFloat::readEntryNumber(cup->star_requirement);
  if (!short_) advancePending = 1;
  runArrivalChecks();
}

void MP_EventSelect::onBossWarningAcknowledged(UiPopupButtonAnswer*) { runArrivalChecks(); }

void MP_EventSelect::onDailyTutorialAcknowledged(UiPopupButtonAnswer* answer) {
  const CupDatabaseEntry* cup = cupOf(currentCup);
  const int32_t daily = cup != nullptr ? static_cast<int32_t>(cup->events.count()) : 0;
  // Unlike the other acknowledgements this one does not run the arrival checks again. Doing so
  // would reset the sub-state entered here.
  if (daily != selectedEvent) selectedEvent = daily, setSubState(1);
  if (answer != nullptr) answer->close = 1;
}

// ----- cup carousel -----

bool MP_EventSelect::isComingSoonCup(int32_t cup) const {
  // Here -1 means the cup centred in the carousel, while isCupLocked takes -1 as currentCup; the
  // two differ while a cup switch is pending. A cup without a row is never coming soon.
  if (cup == -1) cup = centredCup();
  return cup >= 0 && cup < m_cupRowCount && m_cupComingSoon[cup];
}

// Cups up to the profile's current one are open: with progress at 3, cups 0 to 3 are open and 4 is
// locked. Without a profile, progress counts as 0. The debug option opens every cup.
bool MP_EventSelect::isCupLocked(int32_t cup) const {
  if (cup == -1) cup = currentCup;
  const UiDebugOptions* options = UiDebugOptions::instance();
  if (options != nullptr && options->eventsUnlocked != 0) return false;
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return cup > (profile != nullptr ? profile->unlocks.getCurrentCup() : 0);
}

void MP_EventSelect::buildCupList(uint8_t clearOnly, uint8_t centreOnCurrent) {
  // The rows are emptied even for a plain clear, but m_centredCup keeps its value.
  m_cupRowCount = 0;
  for (bool& soon : m_cupComingSoon) soon = false;
  if (clearOnly != 0) return;
  int32_t count = UiCommon::getCupCount();
  const UiFlowManager* flow = UiFlowManager::instance();
  const UiDebugOptions* options = UiDebugOptions::instance();
  const bool fantasy = flow != nullptr && flow->fantasyCups == 1;
  if (fantasy && (options == nullptr || options->cupsOpen == 0))
    count = static_cast<int32_t>(GameValueFloat::readEntryNumber(GameValueDatabase::findValue("events.FantasyCups.cupBlock")));
  // One slot is held back for the coming-soon row added below. A count of 70 becomes 63, the extra
  // row takes index 63, and the total of 64 just fills m_cupComingSoon.
  count = std::clamp(count, 0, kMaxCupRows - 1);
  m_cupRowCount = count;
  if (fantasy) m_cupComingSoon[m_cupRowCount++] = true;
  // A current cup that has no row leaves the carousel centred where it was.
  if (centreOnCurrent != 0 && currentCup < m_cupRowCount) m_centredCup = currentCup;
}

void MP_EventSelect::updateCupPanel(float dt) {
  if (getState() == kIdle) return;
  ui_children::show(child("licence_bar_panel"), false);
  cupSwitchCooldown = std::max(0.0f, cupSwitchCooldown - dt);
  // Sub-states 5, 6 and those above 18 send the licence bar away.
  const bool browsing = (subState >= 0 && subState <= 4) || (subState >= 7 && subState <= 18);
  const float T = value(values::kShowLicenceBarTime);
  UiControl* barAnim = child("licence_bar_anim");
  // The bar's states are 0 hidden, 1 sliding in, 2 shown and 3 sliding out. A slide always
  // finishes before it can reverse, because browsing is only tested in states 0 and 2.
  switch (licenceBarState) {
  case 1:
    licenceBarTime += dt;
    // Animation positions are in seconds at 60 frames a second, and frame 20 is the bar fully in.
    // If T were 0.5, a time of 0.25 would give frame 10.
    if (licenceBarTime >= T) licenceBarState = 2, licenceBarTime = 0.0f, ui_children::frame(barAnim, 20.0f / 60.0f);
    else ui_children::frame(barAnim, 20.0f * licenceBarTime / T / 60.0f);
    break;
  case 2:
    // Input is released on each update that finds the bar fully in, so a block set elsewhere does
    // not last while this state holds.
    inputBlocked = 0;
    if (!browsing) licenceBarState = 3, licenceBarTime = 0.0f;
    break;
  case 3:
    licenceBarTime += dt;
    if (licenceBarTime >= T) licenceBarState = 0, licenceBarTime = 0.0f, ui_children::frame(barAnim, 0.0f);
    else ui_children::frame(barAnim, 20.0f * (1.0f - licenceBarTime / T) / 60.0f);
    break;
  default:
    if (browsing) licenceBarState = 1;
    break;
  }
  cupArrowPhase += dt * value(values::kCupArrowSpeed);
  // Subtracting keeps the overshoot, so the phase runs on evenly. One subtraction is enough as
  // long as a single frame adds less than a third.
  if (cupArrowPhase >= 1.0f / 3.0f) cupArrowPhase -= 1.0f / 3.0f;
  const bool shown = licenceBarState != 0;
  showChildren({"licence_bar_root", "licence_bar_anim", "cup_panel", "cup_arrow_left_bounce", "cup_arrow_right_bounce"}, shown);
  UiButton* left = getButton(29);
  UiButton* right = getButton(30);
  const bool tutorial = UiTutorials::shouldShow(1) != 0 || UiTutorials::shouldShow(5) != 0 || UiTutorials::shouldShow(12) != 0;
  // The arrows stop at the ends of the list: with 5 rows the left one needs cup 1 or higher and
  // the right one cup 3 or lower.
  if (left != nullptr) left->setShown(shown && !tutorial && centredCup() >= 1);
  if (right != nullptr) right->setShown(shown && !tutorial && centredCup() < m_cupRowCount - 1);
  // The cup switch takes several updates: sub-state 0 notices a new centred cup and enters 13, 13
  // waits for the cooldown, then 12 is entered. Scrolling back to the current cup during the wait
  // returns to 0 without a switch.
  if (browsing && subState == 13) {
    pendingCup = centredCup();
    if (pendingCup == currentCup) {
      setSubState(0);
    } else if (cupSwitchCooldown <= 0.0f) {
      cupForward = currentCup < pendingCup ? 1 : 0;
      setSubState(12);
      // The cue plays only when the number differs from the last one recorded, so re-entering the
      // same cup stays silent.
      if (pendingCup != shownCupNumber) {
        shownCupNumber = pendingCup;
        if (UiAudioCues* c = cues()) c->playCue279();
      }
    }
  } else if (browsing && subState == 0 && centredCup() != currentCup) {
    setSubState(13);
  }
  // Sub-states 5 and 6 still count as active so that the veil can fade out in them instead of
  // vanishing at once.
  updateLockedVeil(dt, browsing || subState == 5 || subState == 6);
}

void MP_EventSelect::updateLockedVeil(float dt, bool active) {
  UiControl* fade = child("screen_fade");
  UiControl* veil = child("world_locked");
  // lockedFade is left as it is, so the veil resumes from that strength when the page becomes
  // active again.
  if (!active) return ui_children::show(fade, false), ui_children::show(veil, false);
  UiControl* text = child("world_locked_text");
  bool veiled = false;
  // Tested before the lock, because a coming-soon cup may also lie beyond the player's progress
  // and this text has to win.
  if (isComingSoonCup(currentCup)) {
    ui_children::text(text, "lng_coming_soon", true);
    veiled = true;
  } else if (isCupLocked(-1)) {
    // The text names the boss of the cup before this one. Cup indices start at 0, so for
    // currentCup 3 the previous cup is index 2 and its number is shown as 3.
    const CupDatabaseEntry* previous = cupOf(std::max(currentCup - 1, 0));
    const Database* database = Database::instance();
    const DriverInfoDatabaseEntry* boss =
        database != nullptr && previous != nullptr && previous->boss != nullptr ? database->findDriverInfo(GameValueString::readEntry(previous->boss)) : nullptr;
    char number[12];
    std::snprintf(number, sizeof(number), "%d", currentCup > 0 ? currentCup : 1);
    const char* name = boss != nullptr ? UiCommon::localised(boss->getNameKey(0)) : "";
    // Names and texts are matched by position, so both arrays must keep the same order.
    const uint32_t hashes[2] = {KtHash::djb2("driver"), KtHash::djb2("x")};
    const char* const texts[2] = {name, number};
    char composed[256];
    UiCommon::substitutePlaceholders(UiCommon::localised("lng_cup_locked"), 2, hashes, texts, composed, sizeof(composed));
    (void)m_cupLockedText.format("%s", composed);
    ui_children::text(text, m_cupLockedText.c_str(), false);
    veiled = true;
  }
  // The veil also falls during sub-state 12, the cup switch, even if the cup is locked. Its text
  // is not cleared when the cup is open, so the old words fade out with it.
  const bool rising = veiled && subState != 12 && subState != 5 && subState != 6;
  // A full fade takes a third of a second; at 60 frames a second each frame adds or removes 0.05.
  lockedFade = std::clamp(lockedFade + (rising ? 3.0f : -3.0f) * dt, 0.0f, 1.0f);
  const bool visible = lockedFade > 0.0f;
  ui_children::show(fade, visible), ui_children::alpha(fade, lockedFade), ui_children::layer(fade, 0);
  ui_children::show(veil, visible), ui_children::alpha(veil, lockedFade);
  ui_children::show(child("world_locked_icon"), visible), ui_children::layer(child("world_locked_icon"), 1);
  ui_children::show(text, visible), ui_children::layer(text, 1);
}

void MP_EventSelect::updateUpgradeButton(float dt) {
  UiControl* anim = getControl(kUpgradeButtonAnim);
  const float T = value(values::kUpgradeButtonShowTime);
  const auto frame = [anim](float f) { ui_children::frame(anim, f / 60.0f); };
  // The states are 0 hidden, 1 coming in, 2 shown and 3 going out. This method only completes a
  // move, from 1 to 2 or from 3 to 0; starting one is left to whoever sets upgradeAnimState.
  switch (upgradeAnimState) {
  case 1:
    upgradeAnimTime += dt;
    if (upgradeAnimTime >= T) frame(10.0f), upgradeAnimTime = 0.0f, upgradeAnimState = 2;
    else frame(10.0f * upgradeAnimTime / T);
    break;
  case 3:
    upgradeAnimTime += dt;
    if (upgradeAnimTime >= T) {
      frame(0.0f), upgradeAnimTime = 0.0f, upgradeAnimState = 0;
      // Returns early because the code after the switch would show the animation again. The button
      // itself is hidden by the default case on the next call.
      return ui_children::show(anim, false);
    }
    frame(10.0f * (1.0f - upgradeAnimTime / T));
    break;
  case 2: break;
  default:
    if (UiButton* upgrade = getButton(26)) upgrade->setShown(false);
    return ui_children::show(anim, false);
  }
  ui_children::show(anim, true);
  // The clamp keeps a selectedEvent outside 0 to 10 from reading beyond the location array.
  const EventLocation& location = m_setA[std::clamp(selectedEvent, 0, kLocations - 1)];
  // the button rides in its animation: shown with it, so a tap can reach it
  if (UiButton* upgrade = getButton(26)) upgrade->setShown(true), upgrade->setEnabled(location.special == 0 && location.locked == 0);
}
