// The race-mode panel: points-gate chain, multiplier clock, gate trigger, star bursts and the
// elimination clock.
#include "hud/osd_control_race_modes.h"

#include "framework/message_subscriptions.h"
#include "hud/op_hud.h"
#include "hud/osd_control_goals.h"
#include "progression/entrants/entrant.h"

#include <algorithm>
#include <cstdio>

namespace {
// Drives the panel as a set of small state machines, stepped once per page update. onPageUpdate
// decides whether the panel is up, hands the frame to updateGates or updateElimination, and
// finishes with applyClearance. A gate collision arrives as a message: its handler only stores
// what was hit and puts the trigger in state 2, and the following updates animate it. The trigger
// starts both the points text and the star bursts, so updateTrigger has to run before updateText
// and updateStars in a frame.
constexpr float kStarDelays[3] = {0.0f, 0.083333336f, 0.16666667f};
constexpr int32_t kGatePips = 5;
}  // namespace

OsdControlRaceModesBase::OsdControlRaceModesBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kOsdRaceModeChildNames) {
  m_gate.callback = MessageDelegate::Callback::fromMember(this, &OsdControlRaceModesBase::onGateCollision);
  m_lost.callback = MessageDelegate::Callback::fromMember(this, &OsdControlRaceModesBase::onMultiplierLost);
}

// The delegates hold a pointer to this object, so the subscriptions are dropped here too, whether
// or not the uninitialise notification came first.
OsdControlRaceModesBase::~OsdControlRaceModesBase() { onRaceFlowUninitialise(); }

// Turns a frame number at 60 a second into animation time: index 2 gives 20 / 60 = 0.333. The
// clamp keeps the table read in bounds, so 5 reads as 2 and -1 as 0.
float OsdControlRaceModesBase::colourFrame(int32_t index) {
  static const float kFrames[3] = {0.0f, 10.0f, 20.0f};
  return kFrames[std::clamp(index, 0, 2)] / 60.0f;
}

void OsdControlRaceModesBase::onRaceFlowInitialise() {
  // Must name the same pairs as the list in onRaceFlowUninitialise; an event added to one list
  // alone would never be dropped, or never heard.
  MessageSubscription list[2] = {{"GATECOLLISION", &m_gate}, {"GATEMULTIPLIERLOST", &m_lost}};
  subscribeMessages(list, 2, true, "OsdControlRaceModesBase");
}

void OsdControlRaceModesBase::onRaceFlowUninitialise() {
  MessageSubscription list[2] = {{"GATECOLLISION", &m_gate}, {"GATEMULTIPLIERLOST", &m_lost}};
  subscribeMessages(list, 2, false, "OsdControlRaceModesBase");
}

void OsdControlRaceModesBase::hideAll() {
  for (int32_t i = 0; i < kChildren; ++i) show(i, false);
}

// Hides the children itself, because onPageUpdate returns before it touches them while m_state is
// 0. The subscriptions stay as they are.
void OsdControlRaceModesBase::onPageReset() {
  m_state = m_clockState = m_triggerState = m_textState = 0;
  m_clockFade = m_clockFill = m_triggerTimer = m_textTimer = 0.0f;
  m_triggerColour = 1;
  m_star = false;
  m_pointsText[0] = '\0';
  for (StarBurst& star : m_stars) star = StarBurst{};
  hideAll();
}

void OsdControlRaceModesBase::onGateCollision(MessageRecord* record) {
  struct Payload {
    MessageRecord header;
    const void* kart;
    int32_t colourKind;
    int32_t points;
    uint8_t star;
  };
  // The size counts the header too, so a record too short for the whole payload is dropped before
  // any field is read.
  if (record == nullptr || record->size < sizeof(Payload)) return;
  const auto* payload = reinterpret_cast<const Payload*>(record);
  const Entrant* entrant = target();
  // Other racers' collisions arrive here as well; only the kart of the entrant this page shows may
  // start the trigger.
  if (entrant == nullptr || entrant->kart == nullptr || payload->kart != static_cast<const void*>(entrant->kart)) return;
  // Restarts a trigger that is still playing. The text's own state is left alone, so a text
  // already on screen takes the new points and colour without starting over.
  m_triggerState = 2;
  m_triggerTimer = 0.0f;
  m_triggerColour = colourIndexOfKind(payload->colourKind);
  std::snprintf(m_pointsText, sizeof(m_pointsText), "%d", payload->points);
  m_star = payload->star != 0;
  text(kTriggerText, m_pointsText);
}

void OsdControlRaceModesBase::onPageUpdate(float dt) {
  const OsdRaceState& state = race();
  const bool running = state.raceFlowState == OsdRaceState::kRaceRunning;
  // Goes 0, 2, 3, 4 and back to 0. The mode flags are tested only on the way in, and state 4 lasts
  // one frame, so the panel is still up in the frame that finds the race no longer running and
  // hidden in the next.
  switch (m_state) {
    case 0: m_state = running && (state.pointsGateMode || state.eliminationMode) ? 2 : 0; break;
    case 2: m_state = 3; break;
    case 3: m_state = running ? 3 : 4; break;
    default: m_state = 0; break;
  }
  OsdControl::setShown(m_state != 0 ? 1 : 0);
  if (m_state == 0) return;
  // Points gates win when both modes are set; without a gate system the elimination branch is
  // still tried.
  if (state.pointsGateMode && state.pointsGateSystem) updateGates(dt);
  else if (state.eliminationMode) updateElimination();
  applyClearance();
}

void OsdControlRaceModesBase::updateGates(float dt) {
  const OsdRaceState& state = race();
  show(kElimBase, false);
  const int32_t colour = std::clamp(state.gateColour, 0, 2);
  const int32_t chain = state.chainCount;
  const float left = std::max(state.multiplierLeft, 0.0f);
  // The pips need both a chain and time left on the multiplier. A chain of 3 then shows all five
  // bases with the first three coloured.
  const bool pips = chain != 0 && left != 0.0f;
  for (int32_t i = 0; i < kGatePips; ++i) {
    show(kGateBase0 + i, pips);
    show(kGateColour0 + i, pips && i < chain);
    if (pips && i < chain) frame(kGateColour0 + i, colourFrame(colour));
  }
  const float duration = state.multiplierDuration;
  // Scales the share of time left to the length of the clock animation: 2.5 of 5 seconds gives 0.5
  // * 1.6667 = 0.833. A zero duration gives an empty clock instead of a division by zero.
  const float fill = left > 0.0f && duration > 0.0f ? std::clamp(left / duration, 0.0f, 1.0f) * kClockFull : 0.0f;
  updateClock(dt, colour, fill, left);
  updateTrigger(dt);
  updateText(dt);
  updateStars(dt);
}

// m_clockFade is both the fade's timer and the frame of the clock's animation: up to kThird in
// state 2, held in state 3, back down to 0 in state 4. A fade once begun runs to its end, whatever
// the multiplier does meanwhile.
void OsdControlRaceModesBase::updateClock(float dt, int32_t colour, float fill, float left) {
  m_clockFill = fill;
  switch (m_clockState) {
    case 0:
      show(kClockBase, false);
      if (left > 0.0f) m_clockState = 2, m_clockFade = 0.0f;
      return;
    case 2:
      m_clockFade += dt;
      if (m_clockFade >= kThird) m_clockState = 3, m_clockFade = kThird;
      break;
    case 3:
      if (left <= 0.0f) m_clockState = 4;
      break;
    default:
      m_clockFade -= dt;
      // the clock's children stay as they are in the frame it ends
      if (m_clockFade <= 0.0f) {
        m_clockState = 0, m_clockFade = 0.0f;
        return;
      }
      break;
  }
  show(kClockBase, true);
  show(kClockAnim, true);
  frame(kClockAnim, m_clockFade);
  // Ordered by colour index (0 blue, 1 red, 2 yellow), which is not the order of the Child enum.
  const int32_t layers[3] = {kClockBlue, kClockRed, kClockYellow};
  for (int32_t c = 0; c < 3; ++c) {
    show(layers[c], colour == c);
    frame(layers[c], m_clockFill);
  }
}

void OsdControlRaceModesBase::updateTrigger(float dt) {
  const int32_t children[4] = {kTriggerGateAnim, kTriggerGateColour, kTriggerArrowAnim, kTriggerArrowColour};
  auto hideTrigger = [&] {
    for (int32_t child : children) show(child, false);
  };
  switch (m_triggerState) {
    case 2:
      // One hidden frame between the message and the animation, which then starts from time zero.
      m_triggerState = 3, m_triggerTimer = 0.0f;
      hideTrigger();
      return;
    case 3: {
      m_triggerTimer += dt;
      // The text comes in a third of a second after the trigger starts, and only if no earlier
      // text is still running.
      if (m_triggerTimer >= kThird && m_textState == 0) m_textState = 2, m_textTimer = 0.0f;
      if (m_triggerTimer >= 0.16666667f && m_star) {
        // The bursts are staggered by 0, 1/12 and 1/6 of a second. Clearing m_star afterwards
        // keeps the following frames from starting them again.
        for (int32_t i = 0; i < 3; ++i) m_stars[i] = StarBurst{1, kStarDelays[i], 0.0f, 0.0f};
        m_star = false;
      }
      // Clamped so that the last frame drawn is the one at 0.5; state 4 hides the children on the
      // next update.
      if (m_triggerTimer >= 0.5f) m_triggerTimer = 0.5f, m_triggerState = 4;
      show(kTriggerGateAnim, true);
      show(kTriggerArrowAnim, true);
      frame(kTriggerGateAnim, m_triggerTimer);
      frame(kTriggerArrowAnim, m_triggerTimer);
      show(kTriggerGateColour, true);
      show(kTriggerArrowColour, true);
      frame(kTriggerGateColour, colourFrame(m_triggerColour));
      frame(kTriggerArrowColour, colourFrame(m_triggerColour));
      return;
    }
    case 4:
      m_triggerState = 0;
      hideTrigger();
      return;
    default:
      hideTrigger();
      m_star = false;
      return;
  }
}

void OsdControlRaceModesBase::updateText(float dt) {
  switch (m_textState) {
    case 2:
      m_textTimer += dt;
      if (m_textTimer >= kThird) m_textTimer = kThird, m_textState = 3;
      break;
    case 3:
      m_textState = 4;
      m_triggerTimer = 0.0f;
      break;
    case 4:
      m_textTimer += dt;
      if (m_textTimer >= kThird) m_textState = 0;
      break;
    default:
      show(kTriggerTextAnim, false);
      show(kTriggerText, false);
      return;
  }
  show(kTriggerTextAnim, true);
  frame(kTriggerTextAnim, m_textTimer);
  show(kTriggerText, true);
  frame(kTriggerText, colourFrame(m_triggerColour));
}

void OsdControlRaceModesBase::updateStars(float dt) {
  for (int32_t i = 0; i < 3; ++i) {
    StarBurst& star = m_stars[i];
    const int32_t child = kStar0 + i;
    if (star.state == 1) {
      star.delay -= dt;
      if (star.delay <= 0.0f) star.state = 3, star.timer = 0.0f, star.opacity = 0.0f;
    } else if (star.state == 3) {
      star.timer += dt;
      if (star.timer >= kThird) {
        star.timer = kThird, star.state = 0, star.opacity = 0.0f;
      } else if (star.timer <= 0.050000004f) {
        // Opacity rises over the first 0.05 seconds, holds at 1, and falls over the last 0.05: a
        // timer of 0.025 gives 0.5, and so does one of 0.3083.
        star.opacity = star.timer / 0.050000004f;
      } else if (star.timer > 0.28333336f) {
        star.opacity = 1.0f - (star.timer - 0.28333336f) / 0.049999982f;
      } else {
        star.opacity = 1.0f;
      }
    }
    if (star.state == 3) {
      show(child, true);
      frame(child, star.timer);
    } else {
      show(child, false);
      frame(child, 0.0f);
      star.opacity = 0.0f;
    }
    alpha(child, star.opacity);
  }
}

void OsdControlRaceModesBase::updateElimination() {
  const OsdRaceState& state = race();
  show(kClockBase, false);
  for (int32_t i = kGateBase0; i <= kTriggerText; ++i) show(i, false);
  if (!state.eliminationSystem) return;
  // A negative countdown takes the clock down, while zero still draws it, with an empty fill.
  if (state.eliminationCountdown < 0.0f) {
    for (int32_t child : {kElimBase, kElimAnim, kElimRed, kElimBlue, kElimYellow}) show(child, false);
    return;
  }
  show(kElimBase, true);
  show(kElimAnim, true);
  frame(kElimAnim, kThird);
  const float interval = state.eliminationInterval;
  const float fill = interval > 0.0f ? std::clamp(state.eliminationCountdown / interval, 0.0f, 1.0f) * kClockFull : 0.0f;
  const Entrant* entrant = target();
  // Positions count from 0: with 8 racers in, position 7 is last and turns the clock red.
  const bool last = entrant != nullptr && entrant->score.position + 1 == state.racersIn;
  show(kElimRed, last);
  show(kElimWhite, !last);
  frame(kElimRed, fill);
  frame(kElimWhite, fill);
}

void OsdControlRaceModesBase::applyClearance() {
  const auto* hud = dynamic_cast<const OP_Hud*>(getOsdPage());
  // A missing page, a page of another class or a control 3 that is not the goals control all end
  // as null, which leaves the bases at full opacity.
  const auto* goals = hud != nullptr ? dynamic_cast<const OsdControlGoalsBase*>(hud->getControl(3)) : nullptr;
  const float clearance = goals != nullptr ? goals->getClearance() : 1.0f;
  alpha(kElimBase, clearance);
  for (int32_t i = 0; i < kGatePips; ++i) alpha(kGateBase0 + i, clearance);
}
