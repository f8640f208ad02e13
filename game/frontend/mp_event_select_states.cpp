// The event-select page's sub-state machine: the entry action of every sub-state, the per-frame
// work in the transition on, active and transition off page states, the trophy awards, the
// licence trophy ceremony and the globe's spin sound.
#include "frontend/mp_event_select.h"

#include "framework/player.h"
#include "frontend/mp_event_select_cups.h"
#include "frontend/mp_event_select_values.h"
#include "overlays/overlay_page_manager.h"
#include "platform/ios/analytics_interface.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cmath>

namespace {
namespace values = event_select_values;
// Timeline positions are written as frames and divided by this before they go to the control, so
// frame 30 is sent as 0.5.
constexpr float kFramesPerSecond = 60.0f;
constexpr int32_t kEventSelectPage = 10;

using event_select_common::cues;

float clamp01(float s) { return s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s; }

// A frame along a timeline from a to b over a duration; b once the duration is over (or none).
float along(float from, float to, float t, float duration) {
  // Only the end is limited. A negative time would run past the start value, so callers with a
  // delay first check that it is over. From 50 to 30 over 1 second, a time of 0.25 gives 45.
  return duration > 0.0f && t < duration ? from + (to - from) * t / duration : to;
}
} // namespace

void MP_EventSelect::cardFrame(float frame) { ui_children::frame(getControl(kEventInfo), frame / kFramesPerSecond); }

void MP_EventSelect::panelFrame(float frame) { ui_children::frame(getControl(kMultiplayerInfo), frame / kFramesPerSecond); }

// The time by which a slide should be finished, earlier than the turn's own approach by a tuned
// delay. It can come out zero or negative, so each caller tests it before dividing and then treats
// the slide as complete.
float MP_EventSelect::settleTime(float duration, float overshoot) const {
  return globeApproach(duration, overshoot, false) - value(values::kGlobeBounceTimeDelay);
}

// Runs the entry action of the new state and records the state only afterwards. Code called from
// an entry action, such as markPin through refreshEventPins, therefore still sees the old
// subState, while refreshRaceButtons at the end sees the new one.
void MP_EventSelect::setSubState(int32_t state) {
  const int32_t previous = subState;
  const int32_t spins = static_cast<int32_t>(value(values::kSpinsScreenTransition));
  OverlayPageManager& overlays = OverlayPageManager::get();
  // This is a reference, so assigning to it in a case changes the page's selected event at once,
  // before the globe is told to focus on it.
  int32_t& e = selectedEvent;
  const auto showGlobe = [&overlays] { overlays.showGlobe(), overlays.setGlobeLobbyMode(0); };
  switch (state) {
  case 0:
    for (int32_t child : {kEventInfo, kMultiplayerInfo, kTrophyBarRewardAnim}) ui_children::show(getControl(child), false);
    placeGlobe(kGlobeMiddle);
    break;
  case 1:
    if (UiAudioCues* c = cues()) c->playCue377();
    focusGlobeOnEvent(0, 1, 0, e, 0, 0, 0, 0, 0);
    break;
  // The three arrivals differ in where the globe starts: in the middle, off the left or off the
  // right. The pins are rebuilt before the focus call, since the focus needs the records of the
  // selected event.
  case 2: case 3: case 4:
    showGlobe();
    placeGlobe(state == 2 ? kGlobeMiddle : state == 3 ? kGlobeOffscreenLeft : kGlobeOffscreenRight);
    refreshEventPins(1, 0, 0, 0, 0);
    focusGlobeOnEvent(state == 4 ? 1 : 0, 0, spins, e, 1, 0, 0, 0, 0);
    break;
  // On the way out no event is the target, hence the -1.
  case 5: case 6:
    placeGlobe(kGlobeMiddle);
    focusGlobeOnEvent(state == 5 ? 1 : 0, 0, spins, -1, 0, 0, 0, 0, 0);
    break;
  case 7: {
    refreshEventPins(1, 0, 0, 0, 0);
    // special and unlocked first, then unlocked, then any valid one
    int32_t candidates[10];
    int32_t count = 0;
    // A later pass runs only if the earlier ones found nothing, so a locked event can be picked
    // only when no valid event is open. With no candidate at all the selection stays as it was.
    for (int32_t pass = 0; pass < 3 && count == 0; ++pass)
      for (int32_t i = 0; i < 10; ++i) {
        const EventLocation& l = location(0, i);
        if (l.valid != 0 && (pass == 2 || l.locked == 0) && (pass != 0 || l.special != 0)) candidates[count++] = i;
      }
    if (count > 0) {
      UiCommon* common = UiCommon::instance();
      const int32_t pick = common != nullptr ? common->random.rangeInt(0, count) : 0;
      // A pick outside the list falls back to the first candidate, so the index is always one that
      // was filled. With candidates 2 and 5, a pick of 1 selects event 5.
      e = candidates[pick >= 0 && pick < count ? pick : 0];
    }
    pulseTime = 0.0f;
    focusGlobeOnEvent(0, 0, 1, e, 0, 0, 0, 0, 0);
    break;
  }
  // The new events go into set B so that the pins in set A can still be seen shrinking while the
  // globe turns. From here on the selection is an index into set B, and the focus call is given
  // that set as well.
  case 8:
    if (UiAudioCues* c = cues()) c->playCue295();
    refreshEventPins(1, 1, 0, 0, 0);
    e = nextEventOf(currentCup);
    focusGlobeOnEvent(0, 0, 1, e, 0, 0, 0, 0, 1);
    break;
  case 9:
    if (previous == 8) adoptSecondLocationSet();
    break;
  // These two are 7 and 8 with a different choice of event: the remembered one if the set has it,
  // otherwise the present selection. They are recorded as 7 and 8 at the end of the method, so the
  // update needs no cases for them.
  case 10: case 11: {
    const int32_t set = state == 10 ? 0 : 1;
    refreshEventPins(1, static_cast<uint8_t>(set), 0, 0, 0);
    const int32_t found = findLocationByEventId(set, rememberedEventId);
    if (found >= 0) e = found;
    focusGlobeOnEvent(0, 0, 1, e, 0, 0, 0, 0, static_cast<uint8_t>(set));
    break;
  }
  case 12:
    if (UiAudioCues* c = cues()) c->playCue295();
    placeGlobe(kGlobeMiddle);
    focusGlobeOnEvent(cupForward, 0, spins, -1, 0, 0, 0, 0, 0);
    break;
  case 14:
    // The cup must change before the rebuild and before nextEventOf, as both work from currentCup.
    currentCup = pendingCup;
    refreshEventPins(1, 0, 0, 0, 0);
    e = nextEventOf(currentCup);
    showGlobe();
    // The new cup comes in from the side opposite to the one where the old globe left: going
    // forward, sub-state 12 slides out to the left and this one comes in from the right.
    placeGlobe(cupForward != 0 ? kGlobeOffscreenRight : kGlobeOffscreenLeft);
    focusGlobeOnEvent(cupForward, 0, spins, e, 1, 0, 0, 0, 0);
    break;
  case 15: enterLicenceTrophyCeremony(); break;
  case 16:
    // The award index counts trophies from 1 and the cue steps from 0, so the first trophy plays
    // step 0.
    if (UiAudioCues* c = cues()) c->playSequenceStep(trophyAwardIndex - 1);
    break;
  case 19:
    // The same page stands on both sides because the card opens within the page. The last value is
    // 0 for opening and 1 for closing, as in states 22 and 23.
    if (UiAudioCues* c = cues()) c->playPageTransition(kEventSelectPage, kEventSelectPage, 0);
    placeGlobe(kGlobeMiddle);
    // The card is set to frame 0 as it is shown, so it starts at the beginning of its timeline and
    // not where it stopped last time.
    ui_children::show(getControl(kEventInfo), true), cardFrame(0.0f);
    refreshEventCard();
    focusGlobeOnEvent(1, 0, 1, e, 0, 1, 1, 0, 0);
    upgradeAnimState = 1, upgradeAnimTime = 0.0f;
    break;
  case 20: placeGlobe(kGlobeEventCard), cardFrame(20.0f); break;
  case 21:
    if (UiAudioCues* c = cues()) c->playCue377();
    refreshEventCard();
    focusGlobeOnEvent(0, 1, 0, e, 0, 0, 1, 0, 0);
    break;
  case 22: case 23:
    if (UiAudioCues* c = cues()) c->playPageTransition(kEventSelectPage, kEventSelectPage, 1);
    placeGlobe(kGlobeEventCard), cardFrame(20.0f);
    focusGlobeOnEvent(0, 0, 1, -1, 0, 0, 0, 1, 0);
    upgradeAnimState = 3, upgradeAnimTime = 0.0f;
    break;
  case 24: case 25:
    showGlobe();
    placeGlobe(state == 24 ? kGlobeOffscreenLeft : kGlobeOffscreenRight);
    ui_children::show(getControl(kEventInfo), false), cardFrame(state == 24 ? 50.0f : 0.0f);
    pulseTime = 0.0f;
    refreshEventPins(1, 0, 0, 0, 0);
    refreshEventCard();
    focusGlobeOnEvent(state == 24 ? 0 : 1, 0, spins, e, 0, 0, 1, 0, 0);
    upgradeAnimState = state == 24 ? 2 : 1, upgradeAnimTime = 0.0f;
    if (state == 24) ui_children::frame(getControl(kUpgradeButtonAnim), 10.0f / kFramesPerSecond);
    break;
  case 26: case 27:
    placeGlobe(kGlobeMiddle);
    cardFrame(state == 26 ? 50.0f : 20.0f);
    focusGlobeOnEvent(state == 26 ? 1 : 0, 0, spins, -1, 0, 0, 0, 0, 0);
    if (state == 27) upgradeAnimState = 3, upgradeAnimTime = 0.0f;
    break;
  case 28: case 29:
    // The multiplayer screens do not use the globe. Only the first of the two panels is shown
    // here, the card for 28 and the player panel for 29; updateTransitionOn shows the other after
    // the stagger time.
    overlays.hideGlobe(), overlays.setGlobeLobbyMode(0);
    ui_children::show(getControl(kEventInfo), state == 28), cardFrame(state == 28 ? 50.0f : 0.0f);
    if (state == 29) ui_children::show(getControl(kMultiplayerInfo), true);
    panelFrame(state == 28 ? 50.0f : 0.0f);
    // During a session buildNetworkLocations fills record 0 only, so that is the one event that
    // can be selected.
    e = 0, pulseTime = 0.0f;
    refreshEventPins(1, 0, 0, 0, 0);
    refreshEventCard();
    refreshPlayerPills();
    break;
  case 30: case 32: cardFrame(20.0f), panelFrame(20.0f); break;
  case 31: cardFrame(30.0f), panelFrame(30.0f); break;
  default: break;  // 13, 17, 18: nothing on entry
  }
  subState = state == 10 ? 7 : state == 11 ? 8 : state;
  // Both clocks go back to zero together. An old previous time would upset the test in
  // pinAnimationFactor that looks for the moment a pin starts to pop.
  subStateTime = 0.0f, previousSubStateTime = 0.0f;
  refreshRaceButtons(0);
}

// Goes to browsing by setting state 0 directly. It does the same work as entry action 0, so a
// change to one belongs in the other too. The selected event is kept.
void MP_EventSelect::backToBrowse() {
  for (int32_t child : {kEventInfo, kMultiplayerInfo, kTrophyBarRewardAnim}) ui_children::show(getControl(child), false);
  placeGlobe(kGlobeMiddle);
  subState = 0, subStateTime = 0.0f, previousSubStateTime = 0.0f;
  refreshRaceButtons(0);
}

// While the page is idle only the base update runs and the clocks stand still. Otherwise the
// clocks and helpers go first and the page state last, so the sub-state code works with this
// frame's time.
void MP_EventSelect::update(float dt) {
  UiPage::update(dt);
  if (getState() == kIdle) return;
  // The tuning is read again every frame, so a changed value takes effect at once. The angles are
  // kept in degrees in the table and turned into radians here.
  m_tuning = GlobeTuning{value(values::kFriction),
                         value(values::kThresholdSpeed),
                         EventSelectGlobe::radians(value(values::kMaxIncline)),
                         EventSelectGlobe::radians(value(values::kAbsMaxIncline)),
                         value(values::kSpringConstant),
                         value(values::kClampSpeed),
                         EventSelectGlobe::radians(value(values::kSnapAzimuth)),
                         EventSelectGlobe::radians(value(values::kSnapInclination))};
  // The old time has to be saved before the clock moves on, because cues are triggered by
  // comparing the two.
  previousSubStateTime = subStateTime;
  subStateTime += dt;
  pulseAngle += 2.0f * dt;
  pulse = std::fabs(std::cos(pulseAngle));
  if (UiTutorials::shouldShow(29) == 0) {
    pulseTime += dt;
    // Subtracting the period keeps the remainder, so 2.1 becomes 0.1 and the pulse does not jump.
    // The clock is held while tutorial 29 is to be shown.
    if (pulseTime >= 2.0f) pulseTime -= 2.0f;
  }
  if (m_raceModeList.isActive()) m_raceModeList.animate(dt);
  updateWiggle(dt);
  updateGlobeAudio(dt);
  updateCupPanel(dt);
  updateUpgradeButton(dt);
  updateDailyPanel(dt);
  // The chain runs at most one of the three. If the transition on finishes in this frame, the
  // active work begins in the next one.
  if (getState() == kOn) updateTransitionOn();
  else if (getState() == kActive) updateActiveSubState(dt);
  else if (getState() == kOff) updateTransitionOff();
}

// One clock serves two purposes: the length of a running wiggle and the wait before the next one.
// It goes back to zero at each change between them.
void MP_EventSelect::updateWiggle(float dt) {
  if (wiggleActive != 0) {
    wiggleTime += dt;
    if (wiggleTime >= value(values::kWiggleLength)) wiggleActive = 0, wiggleTime = 0.0f;
    return;
  }
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const bool cardOnNextEvent = (subState == 19 || subState == 20 || subState == 21) && selectedEvent == nextEventOf(currentCup);
  // These conditions stop the clock but do not reset it, so the wait goes on from where it was
  // once they are gone.
  if (trophyAwardPending != 0 || specialAwardPending != 0 || advancePending != 0 || cardOnNextEvent ||
      UiTutorials::shouldShow(5) != 0 || UiTutorials::shouldShow(12) != 0 ||
      (profile != nullptr && profile->unlocks.isLastCupBossBeaten()))
    return;
  wiggleTime += dt;
  if (wiggleTime >= value(values::kWiggleCooldown)) wiggleActive = 1, wiggleTime = 0.0f;
}

void MP_EventSelect::updateTransitionOn() {
  const float T = value(values::kScreenTransitionTime);
  const float B = EventSelectGlobe::radians(value(values::kScreenTransitionGlobeBounce));
  const float t = subStateTime;
  switch (subState) {
  case 2:
    // Returning here skips the pin refresh at the end, since finishing has moved the page on to
    // another state.
    if (t >= T) return finishTransitionOn();
    placeGlobe(kGlobeMiddle), turnGlobe(T, B, false);
    break;
  case 3: case 4: case 24: case 25: {
    if (t >= T) return finishTransitionOn();
    turnGlobe(T, B, false);
    const float settle = settleTime(T, B);
    // States 3 and 24 come from the left, 4 and 25 from the right. The first pair ends in the
    // middle and the second beside the event card.
    const int32_t from = subState == 3 || subState == 24 ? kGlobeOffscreenLeft : kGlobeOffscreenRight;
    const int32_t to = subState <= 4 ? kGlobeMiddle : kGlobeEventCard;
    // The slide reaches its end at the settle time, while the turn goes on until T and swings back
    // after its overshoot.
    slideGlobe(from, to, settle > 0.0f ? t / settle : 1.0f);
    if (subState >= 24) cardFrame(along(50.0f, 30.0f, t, T));
    break;
  }
  case 28: case 29: {
    const float P = value(values::kMultiplayerPillTransitionTime);
    const float S = value(values::kMultiplayerScreenStagger);
    const int32_t first = subState == 28 ? kEventInfo : kMultiplayerInfo;
    const int32_t second = subState == 28 ? kMultiplayerInfo : kEventInfo;
    const float from = subState == 28 ? 50.0f : 0.0f, to = subState == 28 ? 30.0f : 20.0f;
    const auto setFrame = [&](int32_t child, float frame) { ui_children::frame(getControl(child), frame / kFramesPerSecond); };
    setFrame(first, along(from, to, t, P));
    ui_children::show(getControl(second), t >= S);
    if (t >= S) setFrame(second, along(from, to, t - S, P));
    // The second panel starts S later than the first and takes just as long, so the whole takes P
    // + S. With 0.5 and 0.2 the first is done at 0.5 and the second at 0.7.
    if (t >= P + S) {
      // Both panels are put exactly on their last frame, whatever the length of the final step.
      setFrame(kEventInfo, to), setFrame(kMultiplayerInfo, to);
      finishTransitionOn();
    }
    // Everything is rebuilt each frame because the network set-up is the source and may change
    // while the panels move.
    refreshEventPins(1, 0, 0, 0, 0), refreshRaceButtons(0), refreshEventCard(), refreshPlayerPills();
    return;
  }
  default: setState(kActive); return;
  }
  refreshEventPins(0, 0, 0, 0, 0);
}

void MP_EventSelect::finishTransitionOn() {
  // the registration for remote notifications is asked for once per run (the glue holds the
  // run's flag; without analytics there is nobody to ask)
  if (notificationsRequested == 0) ktAnalyticsRegisterForRemoteNotifications();
  notificationsRequested = 1;
  // The page is made active first, as the sub-states entered below are run by the active update.
  setState(kActive);
  switch (subState) {
  case 2: case 3: case 4: return runArrivalChecks();
  case 24: case 25:
    // The globe and card are set to their resting places here because the update returned before
    // its last slide step.
    placeGlobe(kGlobeEventCard), cardFrame(20.0f);
    return setSubState(20);
  case 28: case 29:
    cardFrame(20.0f), panelFrame(20.0f);
    return setSubState(30);
  default: return;
  }
}

// Gives one trophy per stay in sub-state 16 and enters that state again for the next. With three
// trophies and the index at 1 it runs three times, for indices 1, 2 and 3, and then goes to 18.
// The boss award passes through once.
void MP_EventSelect::updateTrophyAward(float dt, bool special) {
  updateGlobeSpin(dt);
  // The refresh must come before the changes to the pin below, because markPin clears the flashes
  // and hides the ring while the award is pending.
  refreshEventPins(0, 0, 0, 0, 0);
  const float awardTime = value(values::kStarAwardTime);
  // An award time of zero counts as finished at once and avoids the division.
  const float s = awardTime > 0.0f ? clamp01(subStateTime / awardTime) : 1.0f;
  auto* pin = dynamic_cast<UiButtonEventSelectNode*>(getButton(1 + selectedEvent));
  if (pin != nullptr) {
    if (special) pin->ringShown = true;
    else pin->setStarFlash(trophyAwardIndex - 1, s < 1.0f, s / 3.0f);
    pin->applyToControl();
  }
  if (s < 1.0f) return;
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t trophies =
      profile != nullptr ? static_cast<int32_t>(profile->unlocks.getEventStars(currentCup, selectedEvent)) : 0;
  if (!special && trophyAwardIndex < trophies) {
    trophyAwardIndex += 1;
    return setSubState(16);
  }
  // the last-trophy cue belongs to the third trophy (and to the boss award)
  if (UiAudioCues* c = cues(); c != nullptr && (special || trophyAwardIndex == 3)) c->playCue408();
  // The pending mark is cleared before the change of state, so later refreshes show the full
  // trophy count or the ring as normal.
  if (special) specialAwardPending = 0;
  else trophyAwardPending = 0;
  setSubState(18);
}

// Cases that break share the pin refresh at the end. Those that return have already refreshed the
// pins in the way their state needs, except the default, which leaves them untouched.
void MP_EventSelect::updateActiveSubState(float dt) {
  const float t = subStateTime;
  const float bounce = EventSelectGlobe::radians(value(values::kBounceAngle));
  uint8_t pop = 0, hidden = 0;
  switch (subState) {
  case 0: case 20:
    updateGlobeSpin(dt);
    placeGlobe(subState == 0 ? kGlobeMiddle : kGlobeEventCard);
    placeCustomEventButton(subState == 0 ? 0.0f : 1.0f);
    refreshEventPins(0, 0, 0, 0, 0);
    // The flag is cleared before the call, so the checks run once per request and the clearing
    // cannot wipe out a request made during them.
    if (arrivalChecksPending != 0) arrivalChecksPending = 0, runArrivalChecks();
    return;
  case 1: {
    const float T = value(values::kChangeEventTime);
    turnGlobe(T, value(values::kChangeEventBounceRatio), true);
    if (t >= T) backToBrowse();
    break;
  }
  case 7: case 8: {
    const float T = value(values::kChangeLicenceTime);
    turnGlobe(T, bounce, false);
    // While the globe turns, state 7 keeps all pins hidden and state 8 lets the old ones shrink
    // away.
    if (t < T) return refreshEventPins(0, 0, subState == 8 ? 1 : 0, 0, subState == 7 ? 1 : 0);
    const bool second = subState == 8;
    if (second) adoptSecondLocationSet();
    setSubState(9);
    return refreshEventPins(0, 0, 0, 1, 0);
  }
  case 9: {
    const int32_t n = countValidLocations();
    // The last of n pins starts after n - 1 stagger times and needs one pin time more. Five pins
    // with a stagger of 0.1 and a pin time of 0.3 take 0.7.
    const float duration = static_cast<float>(n - 1) * value(values::kPopPinsOnStaggerTime) + value(values::kPopPinsOnPinTime);
    if (t < duration) return refreshEventPins(0, 0, 0, 1, 0);
    // One refresh without the pop leaves the pins at their normal scale before browsing begins.
    refreshEventPins(0, 0, 0, 0, 0);
    backToBrowse();
    return;
  }
  case 12: {
    const float T = value(values::kCupSwitchTransition);
    const int32_t to = cupForward != 0 ? kGlobeOffscreenLeft : kGlobeOffscreenRight;
    slideGlobe(kGlobeMiddle, to, T > 0.0f ? t / T : 1.0f);
    turnGlobe(T, 0.0f, false);
    // Sub-state 14 takes over only when the old globe is fully off the screen, since it changes
    // the cup and rebuilds the pins.
    if (t >= T) placeGlobe(to), setSubState(14);
    break;
  }
  case 14: {
    const float T = value(values::kCupSwitchTransition);
    const float B = value(values::kScreenTransitionGlobeBounce);
    const float settle = settleTime(T, B);
    slideGlobe(cupForward != 0 ? kGlobeOffscreenRight : kGlobeOffscreenLeft, kGlobeMiddle, settle > 0.0f ? t / settle : 1.0f);
    turnGlobe(T, B, false);
    // The globe is set to its final place and to the end of its turn before browsing, so a long
    // last frame cannot leave it short of the target.
    if (t >= T) placeGlobe(kGlobeMiddle), animateGlobe(T, T, B, false), backToBrowse();
    break;
  }
  case 15: updateTrophyCeremony(); break;
  case 16: case 17: return updateTrophyAward(dt, subState == 17);
  case 18:
    updateGlobeSpin(dt);
    refreshEventPins(0, 0, 0, 0, 0);
    // The finished pin stays in view for this delay before the arrival checks run again.
    if (t >= value(values::kStarAwardDelay)) runArrivalChecks();
    return;
  // Card and globe overlap on separate timelines: the card moves at once, the globe after the
  // delay. With a delay of 0.2 and a globe time of 0.6 the state ends at 0.8.
  case 19: {
    const float delay = value(values::kCardOnGlobeDelay);
    const float globeOn = value(values::kCardOnGlobeOnTime);
    if (t >= delay) {
      // The turn is timed from the end of the delay, not from the start of the state, so it begins
      // at its first position.
      animateGlobe(globeOn, t - delay, bounce, false);
      const float settle = settleTime(globeOn, bounce);
      const float s = settle > 0.0f ? clamp01((t - delay) / settle) : 1.0f;
      slideGlobe(kGlobeMiddle, kGlobeEventCard, s);
      // The custom event button follows the same fraction as the globe, 0 when browsing and 1
      // beside the card, so the two move together.
      placeCustomEventButton(s);
    } else {
      placeGlobe(kGlobeMiddle);
    }
    cardFrame(along(0.0f, 20.0f, t, value(values::kCardOnCardOnTime)));
    if (t >= delay + globeOn) {
      placeGlobe(kGlobeEventCard), cardFrame(20.0f), placeCustomEventButton(1.0f);
      setSubState(20);
    }
    break;
  }
  case 21: {
    const float T = value(values::kChangeEventTime);
    turnGlobe(T, value(values::kChangeEventBounceRatio), true);
    if (t >= T) placeGlobe(kGlobeEventCard), cardFrame(20.0f), setSubState(20);
    break;
  }
  case 22: case 23: {
    const float T = value(values::kEventCardTransTime);
    turnGlobe(T, bounce, false);
    const float settle = settleTime(T, bounce);
    const float s = settle > 0.0f ? clamp01(t / settle) : 1.0f;
    slideGlobe(kGlobeEventCard, kGlobeMiddle, s);
    placeCustomEventButton(1.0f - s);
    const float cardDelay = value(values::kCardOffCardDelay);
    const float cardOff = value(values::kCardOffCardOffTime);
    // The card waits at frame 120, plays back to 100 and is then put at frame 0. The waiting
    // branch matters because along gives wrong positions for a negative time.
    if (t < cardDelay) cardFrame(120.0f);
    else if (t < cardDelay + cardOff) cardFrame(along(120.0f, 100.0f, t - cardDelay, cardOff));
    else cardFrame(0.0f);
    if (t < T) break;
    // Both states close the card in the same way. 22 ends in browsing, while 23 goes on to a
    // change of licence.
    if (subState == 22) {
      backToBrowse();
      break;
    }
    selectedLicence = std::clamp(rememberedLicence, 0, 7);
    refreshEventPins(1, 1, 0, 0, 0);
    const int32_t found = findLocationByEventId(1, rememberedEventId);
    if (found >= 0) selectedEvent = found;
    focusGlobeOnEvent(0, 0, 1, selectedEvent, 0, 0, 0, 0, 1);
    setSubState(8);
    placeGlobe(kGlobeMiddle);
    break;
  }
  case 30:
    // The players or the host's choice may change at any time in a session, so records, card,
    // pills and buttons are all rebuilt each frame.
    refreshEventPins(1, 0, 0, 0, 0), refreshEventCard(), refreshPlayerPills(), refreshRaceButtons(0);
    return;
  default: return;  // the arriving and leaving states do nothing here
  }
  refreshEventPins(0, 0, 0, pop, hidden);
}

// The slides run on their own times, but the page is finished only when the overlay manager
// reports the screen wipe done. Each movement therefore has to hold its end position when the time
// runs past it.
void MP_EventSelect::updateTransitionOff() {
  const float T = value(values::kScreenTransitionTime);
  const float t = subStateTime;
  switch (subState) {
  case 5: case 6:
    slideGlobe(kGlobeMiddle, subState == 5 ? kGlobeOffscreenLeft : kGlobeOffscreenRight, T > 0.0f ? t / T : 1.0f);
    turnGlobe(T, 0.0f, false);
    break;
  case 26: {
    cardFrame(along(130.0f, 150.0f, t, value(values::kOffLeftCardOffTime)));
    const float delay = value(values::kOffLeftGlobeDelay);
    const float off = value(values::kOffLeftGlobeOffTime);
    if (t < delay) placeGlobe(kGlobeEventCard);
    else slideGlobe(kGlobeEventCard, kGlobeOffscreenLeft, off > delay ? (t - delay) / (off - delay) : 1.0f);
    turnGlobe(T, 0.0f, false);
    break;
  }
  case 27: {
    slideGlobe(kGlobeEventCard, kGlobeOffscreenRight, T > 0.0f ? t / T : 1.0f);
    turnGlobe(T, 0.0f, false);
    const float delay = value(values::kOffRightCardDelay);
    // The end is tested first, so the card goes to frame 0 even when the delay is longer than the
    // transition.
    if (t >= T) cardFrame(0.0f);
    else if (t < delay) cardFrame(120.0f);
    else cardFrame(along(120.0f, 100.0f, t - delay, T - delay));
    break;
  }
  case 31: case 32: {
    const float P = value(values::kMultiplayerPillTransitionTime);
    const float S = value(values::kMultiplayerScreenStagger);
    panelFrame(along(30.0f, 50.0f, t, P));
    // The player panel leaves first and the card follows S later, holding frame 30 until then.
    cardFrame(t < S ? 30.0f : along(30.0f, 50.0f, t - S, P));
    break;
  }
  default: break;
  }
  if (OverlayPageManager::get().isScreenWipeDone()) onTransitionOffComplete();
}

void MP_EventSelect::enterLicenceTrophyCeremony() {
  UiControl* anim = getControl(kTrophyBarRewardAnim);
  // The panel is shown with zero alpha so that it does not flash up before updateTrophyCeremony
  // fades it in.
  ui_children::show(anim, true), ui_children::frame(anim, 0.0f), ui_children::alpha(anim, 0.0f);
  ui_children::show(getControl(kTrophyBarRewardIcon), true);
  ui_children::show(getControl(kTrophyBarRewardVfx), true), ui_children::alpha(getControl(kTrophyBarRewardVfx), 0.0f);
  // Must be zero before the counting starts, because the count cue is played when the shown number
  // differs from this one.
  ceremonyCountShown = 0;
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // The selection is clamped because it is used as an index here and could lie outside the set.
  const int32_t eventId = location(0, std::clamp(selectedEvent, 0, kLocations - 1)).eventId;
  const uint32_t best = profile != nullptr && eventId >= 0 ? profile->stats.getBestPosition(static_cast<uint32_t>(eventId), 0) : 0;
  // Position 1 gives gold, 2 gives silver and everything else bronze, including the 0 used when
  // there is no profile or no valid event.
  const int32_t kind = best == 1 ? 0 : best == 2 ? 1 : 2;
  static const char* const kIcons[3] = {"TrophyIcons.Gold", "TrophyIcons.Silver", "TrophyIcons.Bronze"};
  ui_children::overrideName(getControl(kTrophyBarRewardIcon), kIcons[kind]);
  // The same number picks the icon and the cue, so their order must stay in step.
  if (UiAudioCues* c = cues()) c->playCue382Plus(kind);
}

// Plays fade-in, hold, transition and count one after another, all measured from the state's
// start. With lengths of 0.5, 1, 0.5 and 1 the phases end at 0.5, 1.5, 2 and 3, after which the
// page returns to browsing.
void MP_EventSelect::updateTrophyCeremony() {
  const float t = subStateTime;
  const float A = value(values::kCeremonyAlphaOn), D = value(values::kCeremonyTransition);
  const float H = value(values::kCeremonyHold), C = value(values::kCeremonyCount);
  const float R = value(values::kCeremonyRays), F = value(values::kCeremonyFlash), O = value(values::kCeremonyAlphaOff);
  UiControl* anim = getControl(kTrophyBarRewardAnim);
  UiControl* rays = getControl(kTrophyBarRewardVfx);
  const auto frame = [](UiControl* control, float f) { ui_children::frame(control, f / kFramesPerSecond); };
  if (t < A) {
    ui_children::alpha(rays, R > 0.0f ? clamp01(t / R) : 1.0f);
    ui_children::alpha(anim, A > 0.0f ? t / A : 1.0f), frame(anim, along(0.0f, 20.0f, t, A));
  } else if (t < A + H) {
    ui_children::alpha(anim, 1.0f), frame(anim, 20.0f), ui_children::alpha(rays, 1.0f);
  } else if (t < A + H + D) {
    const float u = t - A - H;
    // The rays fade over their own time and are then hidden, independently of the panel's longer
    // movement.
    if (R > 0.0f && u < R) ui_children::alpha(rays, 1.0f - u / R);
    else ui_children::show(rays, false);
    frame(anim, along(30.0f, 60.0f, u, D));
    // The panel's fade is placed at the end of the transition. With a transition of 0.5 and a fade
    // of 0.2 it starts at 0.3, and at 0.4 the alpha is 0.5.
    ui_children::alpha(anim, u > D - O && O > 0.0f ? 1.0f - (u - (D - O)) / O : 1.0f);
  } else if (t < A + H + D + C) {
    const float u = t - A - H - D;
    UiControl* flash = getControl(kTrophyBarRewardFlash);
    ui_children::show(flash, u < F);
    if (u < F) frame(flash, along(0.0f, 20.0f, u, F));
    const PlayerProfile* profile = UiCommon::getLeadProfile();
    // the licence's trophies as the cup record keeps them until the licence tables land
    const uint32_t to = profile != nullptr ? profile->unlocks.getCupStars(currentCup) : 0;
    const int32_t shown = C > 0.0f ? static_cast<int32_t>(std::floor(static_cast<float>(to) * u / C)) : static_cast<int32_t>(to);
    // The cue plays only when the whole number changes, not every frame. Since the shown count
    // starts at 0, a count of 0 makes no sound.
    if (shown != ceremonyCountShown) {
      ceremonyCountShown = shown;
      if (UiAudioCues* c = cues()) c->playCue382();
    }
    (void)m_countText.format("%u", static_cast<unsigned>(shown));
    ui_children::text(getControl(kTrophyCurrentCount), m_countText.c_str(), false);
    frame(getControl(kTrophyCurrentCountAnim), along(0.0f, 20.0f, u, C));
  } else {
    ceremonyActive = 0;
    backToBrowse();
  }
}

// Works out the globe's speed from how far its angles moved since the last call and turns it into
// the level of a looping sound.
void MP_EventSelect::updateGlobeAudio(float dt) {
  const float twoPi = EventSelectGlobe::kTwoPi;
  float dAzimuth = std::fabs(m_globe.azimuth - previousAzimuth);
  // Takes the short way round when the azimuth wraps. Going from 6.2 to 0.1 gives a difference of
  // 6.1, which becomes about 0.18; without this each wrap would sound like a very fast spin.
  if (dAzimuth > EventSelectGlobe::kPi) dAzimuth = twoPi - dAzimuth;
  const float dInclination = std::fabs(m_globe.inclination - previousInclination);
  const float h = dt > 0.0f ? dAzimuth / dt : 0.0f;
  const float v = dt > 0.0f ? dInclination / dt : 0.0f;
  const float vMin = value(values::kAudioVerticalSpeedMin), vMax = value(values::kAudioVerticalSpeedMax);
  // Equal limits would divide by zero, so the lowest influence is used then.
  const float k = vMax != vMin ? clamp01((v - vMin) / (vMax - vMin)) : 0.0f;
  const float influence = value(values::kAudioVerticalInfluenceMin) +
                          k * (value(values::kAudioVerticalInfluenceMax) - value(values::kAudioVerticalInfluenceMin));
  // The horizontal speed is a factor of the product, so a purely vertical movement is silent.
  // Vertical speed only changes how strongly the horizontal one is heard.
  const float level = influence * std::clamp(h, 0.0f, value(values::kAudioHorizontalSpeedMax)) * value(values::kAudioSpeedModifier);
  previousAzimuth = m_globe.azimuth, previousInclination = m_globe.inclination;
  // The loop is kept alive for 0.2 seconds after the last movement, so a short pause during a drag
  // does not stop and restart it.
  if (level > 0.0f) globeSoundHold = 0.2f;
  else globeSoundHold -= dt;
  UiAudioCues* c = cues();
  // The flag ensures that the loop is started and stopped once per spin. The level is passed on
  // only while it plays, so the first level goes out in the frame after the start.
  if (globeSoundPlaying != 0) {
    if (c != nullptr) c->setEventParameter(level);
    if (level <= 0.0f && globeSoundHold <= 0.0f) {
      globeSoundPlaying = 0;
      if (c != nullptr) c->stopEventLoop();
    }
  } else if (level > 0.0f) {
    globeSoundPlaying = 1;
    if (c != nullptr) c->playEventLoop();
  }
}

// Stops the loop at once without waiting for the hold time, and does so even if the flag says that
// nothing is playing.
void MP_EventSelect::stopGlobeAudio() {
  globeSoundPlaying = 0;
  if (UiAudioCues* c = cues()) c->stopEventLoop();
}

void MP_EventSelect::resetGlobeAudio() {
  if (UiAudioCues* c = cues()) c->setEventParameter(0.0f);
  // Taking the present angles as the previous ones means a globe that was moved to a new place is
  // not heard as a spin in the next update.
  previousAzimuth = m_globe.azimuth, previousInclination = m_globe.inclination;
  globeSoundHold = 0.0f;
}
